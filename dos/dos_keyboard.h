// Keys through the BIOS keyboard services.
#ifndef QUARVEL_DOS_DOS_KEYBOARD_H
#define QUARVEL_DOS_DOS_KEYBOARD_H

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
    bool escapeMeant() override;
};

// True between begin and end: the browser reads keys, or a command at the
// console (SYNC) watches them, and a key pressed during a long operation
// is meant for it (Esc stops the operation).
bool dosKeyboardInUse();

// While the browser waits for a long operation (a download, a copy from a
// folder), the keyboard is the user's way to stop it: Esc counts as
// Ctrl-Break.  Every other key pressed meanwhile is taken off the keyboard
// and dropped, so that nothing typed blind acts once the operation is over
// (an Esc meant for a transfer must not leave the program afterwards).
//
// Takes the keys typed so far; true when one of them was Esc.
bool dosTakeTypedKeys();
// The same while the browser has the keyboard, at most once per timer
// tick, which costs a transfer nothing; false at once otherwise.
bool dosEscapeTyped();

#endif
