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
const uint8_t space = 0x39;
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

// The keys without a character, each as the BIOS reports it alone (Shift
// alone gives the same code for all but the function keys), with Shift,
// with Ctrl and with Alt: what the keyboard of the stand-in PC makes of the
// keys a terminal reports.
struct KeyVariants {
    uint16_t plain;
    uint16_t shift;
    uint16_t ctrl;
    uint16_t alt;
};

namespace keyVariants {
const KeyVariants up = {key::up, key::up, 0x8D00, 0x9800};
const KeyVariants down = {key::down, key::down, 0x9100, 0xA000};
const KeyVariants right = {key::right, key::right, 0x7400, 0x9D00};
const KeyVariants left = {key::left, key::left, 0x7300, 0x9B00};
const KeyVariants home = {key::home, key::home, 0x7700, 0x9700};
const KeyVariants end = {key::end, key::end, 0x7500, 0x9F00};
const KeyVariants pageUp = {key::pageUp, key::pageUp, 0x8400, 0x9900};
const KeyVariants pageDown = {key::pageDown, key::pageDown, 0x7600, 0xA100};
const KeyVariants insert = {0x5200, 0x5200, 0x9200, 0xA200};
const KeyVariants del = {0x5300, 0x5300, 0x9300, 0xA300};
const KeyVariants keypadCentre = {0x4C00, 0x4C00, 0x8F00, 0x4C00};  // keypad 5
const KeyVariants f1 = {0x3B00, 0x5400, 0x5E00, 0x6800};
const KeyVariants f2 = {key::f2, 0x5500, 0x5F00, 0x6900};
const KeyVariants f3 = {key::f3, key::shiftF3, 0x6000, 0x6A00};
const KeyVariants f4 = {0x3E00, 0x5700, 0x6100, 0x6B00};
const KeyVariants f5 = {key::f5, 0x5800, 0x6200, 0x6C00};
const KeyVariants f6 = {key::f6, 0x5900, 0x6300, 0x6D00};
const KeyVariants f7 = {0x4100, 0x5A00, 0x6400, 0x6E00};
const KeyVariants f8 = {0x4200, 0x5B00, 0x6500, 0x6F00};
const KeyVariants f9 = {0x4300, 0x5C00, 0x6600, 0x7000};
const KeyVariants f10 = {0x4400, 0x5D00, 0x6700, 0x7100};
const KeyVariants f11 = {0x8500, 0x8700, 0x8900, 0x8B00};
const KeyVariants f12 = {0x8600, 0x8800, 0x8A00, 0x8C00};
}  // namespace keyVariants

// Alt with a key that has a character: the BIOS reports the key's scan code
// alone, but for these, which have codes of their own.
namespace altKey {
const uint16_t tab = 0xA500;
// The digit row 1 to 0 is 0x7800 to 0x8100: the scan code plus this.
const uint8_t digitScanShift = 0x76;
const uint16_t minus = 0x8200;
const uint16_t equals = 0x8300;
// Alt+Space keeps its character.
const uint16_t space = (scan::space << 8) | ' ';
}  // namespace altKey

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
