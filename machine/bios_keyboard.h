// The PC's BIOS keyboard services (INT 16h) and the keyboard buffer in the
// BIOS data area, in the shape the DOS program calls them.  A DOS build maps
// each call onto int86() and the buffer onto a far pointer; the POSIX host
// reads the keys from its terminal.
#ifndef QUARVEL_MACHINE_BIOS_KEYBOARD_H
#define QUARVEL_MACHINE_BIOS_KEYBOARD_H

#include <stdint.h>

// INT 16h AH=01h: true (ZF clear) when a key is waiting.  The key stays in
// the keyboard buffer.
bool biosKeystrokeStatus();

// The keyboard buffer in the BIOS data area (head at 0040:001Ah, tail at
// 0040:001Ch): true when a key is waiting.  A look at two words of memory,
// for a program that checks the keyboard in the middle of work (is Esc
// pressed?) and must not lose time doing so.
bool biosKeyBuffered();

// INT 16h AH=00h: takes the next key and returns AX, the scan code in AH
// and the character in AL.  Waits when no key is waiting.
uint16_t biosReadKeystroke();

// Whether the Esc key just taken stands: on a PC always.  A host terminal
// sends Esc and the start of other keys as the same byte, told apart by a
// pause; over a slow link a key's sequence can come after that pause, and
// then the Esc was not meant.  Waits at most the longest such pause.
bool biosEscapeMeant();

// INT 16h AH=02h: the shift flags in AL (bit 0 right Shift, bit 1 left
// Shift, bit 2 Ctrl, bit 3 Alt).
const uint8_t shiftFlagRight = 0x01;
const uint8_t shiftFlagLeft = 0x02;
uint8_t biosShiftFlags();

#endif
