// Keys through the BIOS keyboard services.
#ifndef QUARVEL_DOS_DOS_KEYBOARD_H
#define QUARVEL_DOS_DOS_KEYBOARD_H

#include <stdint.h>

#include "platform/services.h"

// Also the watch for Esc that the file system and the network service ask
// during a long operation: a key pressed then is meant for whoever has the
// keyboard (the browser, or SYNC at the console), and only they know
// whether they have it.
class DosKeyboard : public Keyboard, public EscapeWatch {
public:
    DosKeyboard();
    void begin() override;
    void end() override;
    bool keyReady() override;
    uint16_t readKey() override;
    bool shiftDown() override;
    bool isConsole() override;
    bool escapeMeant() override;
    bool escapeTyped() override;
    bool escapeTypedNow() override;

private:
    // True between begin and end.
    bool inUse;
    // The timer tick of the last look for Esc, shared by every service that
    // asks, so that together they look no more than once a tick.
    uint32_t lastLookTick;
};

#endif
