// What the browser reacts to, one event at a time, whatever it came from.
// Today every event is a key; a click is one more kind with its own
// fields, and the screens take it through the same handle call.
#ifndef QUARVEL_UI_INPUT_EVENT_H
#define QUARVEL_UI_INPUT_EVENT_H

#include <stdint.h>

#include "base/bios_keys.h"

struct InputEvent {
    enum Kind : uint8_t { keyPress };

    Kind kind;
    // The BIOS key code of a keyPress: scan code high, character low.
    uint16_t key;

    static InputEvent ofKey(uint16_t code) {
        InputEvent event;
        event.kind = keyPress;
        event.key = code;
        return event;
    }
};

#endif
