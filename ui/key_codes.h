// The BIOS key codes the browser tells apart: scan code in the high byte,
// character in the low byte.
#ifndef QUARVEL_UI_KEY_CODES_H
#define QUARVEL_UI_KEY_CODES_H

#include <stdint.h>

namespace scan {
const uint8_t f2 = 0x3C;
const uint8_t f3 = 0x3D;
const uint8_t f5 = 0x3F;
const uint8_t f6 = 0x40;
const uint8_t up = 0x48;
const uint8_t down = 0x50;
const uint8_t pageUp = 0x49;
const uint8_t pageDown = 0x51;
const uint8_t home = 0x47;
const uint8_t end = 0x4F;
const uint8_t left = 0x4B;
const uint8_t shiftF3 = 0x56;
}  // namespace scan

namespace character {
const uint8_t tab = 0x09;
const uint8_t enter = 0x0D;
const uint8_t backspace = 0x08;
const uint8_t escape = 0x1B;
}  // namespace character

// Shift+Tab has neither character nor a scan code of its own kind: it is
// known by its whole code.
const uint16_t shiftTabKey = 0x0F00;

// What the BIOS puts into the keyboard buffer for Ctrl-Break.
const uint16_t breakKey = 0x0000;

inline uint8_t keyScanCode(uint16_t key) {
    return static_cast<uint8_t>(key >> 8);
}

inline uint8_t keyCharacter(uint16_t key) {
    return static_cast<uint8_t>(key & 0xFF);
}

// 0xE0 is what the extended cursor keys carry, so it never counts as typed.
inline bool keyHasCharacter(uint16_t key) {
    uint8_t ch = keyCharacter(key);
    return ch != 0 && ch != 0xE0;
}

#endif
