// Small tools over NUL-terminated 8-bit texts.  None allocates; the caller
// owns every buffer.
#ifndef QUARVEL_TEXT_TEXT_TOOLS_H
#define QUARVEL_TEXT_TEXT_TOOLS_H

#include <stdint.h>

char toUpperAscii(char ch);
void upcase(char* text);
// -1, 0 or 1, comparing unsigned bytes after toUpperAscii.
int16_t compareNoCase(const char* a, const char* b);
// text starts with prefix, the letters a to z in either case.
bool startsNoCase(const char* text, const char* prefix);
// Copies at most size - 1 characters, zero-fills the rest of the buffer.
void copyBounded(char* destination, const char* source, uint16_t size);
// The same without the clearing: for copies that are made for every file
// of a transfer and never written to disk.
void copyText(char* destination, const char* source, uint16_t size);
// Copies source into out (room for width + 1) whole when it has at most
// width characters, else its start and its end with "..." between, so that
// both ends of an address stay readable.  width is 5 at least.
void shortenInMiddle(char* out, const char* source, uint16_t width);
const char* skipBlanks(const char* p);
const char* trimEnd(const char* start, const char* end);
// NUL, CR, LF and Ctrl-Z.
bool isLineEnd(char ch);
const char* skipByteOrderMark(const char* text);

// The usual decimal conversion: leading white space skipped, one optional
// sign, digits up to the first other character; no digits give 0.  The
// value wraps in 32 bits.  When end is given it receives the position after
// the last digit (or the start when there were none).
uint32_t parseDecimal(const char* text, const char** end = nullptr);
// The same for a number that must fit 32 bits as it is written: false for
// a minus sign or digits past 4294967295 (value is then left alone).
bool parseUnsigned32(const char* text, uint32_t& value, const char** end = nullptr);
// Hexadecimal digits after leading white space; false when there are none
// or their value does not fit 32 bits.
bool parseHex32(const char* text, uint32_t& value, const char** end = nullptr);

#endif
