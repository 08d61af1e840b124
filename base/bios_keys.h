// The BIOS key codes: the scan code in the high byte, the character in the
// low byte, as INT 16h hands them out.  The keyboard of the stand-in PC
// makes them, the browser tells them apart, the tests type them: this is
// the one place they are written down.
#ifndef QUARVEL_BASE_BIOS_KEYS_H
#define QUARVEL_BASE_BIOS_KEYS_H

#include <stdint.h>

namespace scan {
const uint8_t escape = 0x01;
const uint8_t backspace = 0x0E;
const uint8_t tab = 0x0F;
const uint8_t enter = 0x1C;
const uint8_t f2 = 0x3C;
const uint8_t f3 = 0x3D;
const uint8_t f5 = 0x3F;
const uint8_t f6 = 0x40;
const uint8_t home = 0x47;
const uint8_t up = 0x48;
const uint8_t pageUp = 0x49;
const uint8_t left = 0x4B;
const uint8_t right = 0x4D;
const uint8_t end = 0x4F;
const uint8_t down = 0x50;
const uint8_t pageDown = 0x51;
const uint8_t shiftF3 = 0x56;
}  // namespace scan

namespace character {
const uint8_t backspace = 0x08;
const uint8_t tab = 0x09;
const uint8_t enter = 0x0D;
const uint8_t escape = 0x1B;
}  // namespace character

// Whole codes of the keys the program knows by name.
namespace key {
const uint16_t escape = 0x011B;
const uint16_t backspace = 0x0E08;
const uint16_t tab = 0x0F09;
// Shift+Tab has neither character nor a scan code of its own kind: it is
// known by its whole code.
const uint16_t shiftTab = 0x0F00;
const uint16_t enter = 0x1C0D;
const uint16_t f2 = 0x3C00;
const uint16_t f3 = 0x3D00;
const uint16_t f5 = 0x3F00;
const uint16_t f6 = 0x4000;
const uint16_t home = 0x4700;
const uint16_t up = 0x4800;
const uint16_t pageUp = 0x4900;
const uint16_t left = 0x4B00;
const uint16_t right = 0x4D00;
const uint16_t end = 0x4F00;
const uint16_t down = 0x5000;
const uint16_t pageDown = 0x5100;
const uint16_t shiftF3 = 0x5600;
// What the BIOS puts into the keyboard buffer for Ctrl-Break.
const uint16_t ctrlBreak = 0x0000;
}  // namespace key

inline uint8_t keyScanCode(uint16_t code) {
    return static_cast<uint8_t>(code >> 8);
}

inline uint8_t keyCharacter(uint16_t code) {
    return static_cast<uint8_t>(code & 0xFF);
}

// 0xE0 is what the extended cursor keys carry, so it never counts as typed.
inline bool keyHasCharacter(uint16_t code) {
    uint8_t ch = keyCharacter(code);
    return ch != 0 && ch != 0xE0;
}

#endif
