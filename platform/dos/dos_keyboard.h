// Keys through the BIOS keyboard services.
#ifndef QUARVEL_PLATFORM_DOS_DOS_KEYBOARD_H
#define QUARVEL_PLATFORM_DOS_DOS_KEYBOARD_H

#include <stdint.h>

#include "platform/services.h"

class DosKeyboard : public Keyboard {
public:
    void begin() override;
    void end() override;
    bool keyReady() override;
    uint16_t readKey() override;
    bool shiftDown() override;
    bool isConsole() override;
};

// True between begin and end: the browser reads keys, and a key pressed
// during a long operation is meant for it (Esc stops the operation).
bool dosKeyboardInUse();

#endif
