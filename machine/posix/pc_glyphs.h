// What the PC's character generator draws for each byte.  The PC shows a
// picture for every one of the 256 byte values, the control range included
// (0x10 is a right-pointing triangle, 0x1A an arrow); a host terminal needs
// the Unicode character of that picture.  The table follows the machine's
// active code page: 437, or another the program takes (852, 737, 866, ...)
// when QUARVEL_PC_CODEPAGE names it.
#ifndef QUARVEL_MACHINE_POSIX_PC_GLYPHS_H
#define QUARVEL_MACHINE_POSIX_PC_GLYPHS_H

#include <cstdint>

// The active code page of the machine.  Read once from the environment, as
// DOS fixes its code page at start-up.
uint16_t pcActiveCodePage();
// The code page a value of QUARVEL_PC_CODEPAGE gives (null for none): one
// CODEPAGE takes, else 437.
uint16_t pcMachineCodePage(const char* value);
// The code page itself when the program takes it, else 437.
uint16_t pcKnownCodePage(uint16_t page);

// Unicode code point of the glyph a code page (one with a glyph table; any
// other value is treated as 437) shows for a byte (0x00 shows as a blank, 0x7F as the
// house), and the byte whose glyph is the given code point, or -1 when the
// code page has no such glyph.
uint16_t pcGlyphIn(uint16_t codePage, uint8_t byte);
int16_t pcByteForGlyphIn(uint16_t codePage, uint16_t codePoint);

// Writes the UTF-8 form of a code point into out (room for 3 bytes, since
// every glyph lies in the Basic Multilingual Plane) and returns its length.
int pcEncodeUtf8(uint16_t codePoint, char* out);

#endif
