// The text of a body line as a reader sees it, made in one pass over the
// line as the page file stores it: the codes are stepped over, each
// character is converted to the code page on the way, and every byte then
// goes through a table of the caller's (look-alikes for the control glyphs
// on paper, the search fold for a find).  Byte k of the result is text
// column k of the line, the column the page screen counts.
#ifndef QUARVEL_STORE_DISPLAY_TEXT_H
#define QUARVEL_STORE_DISPLAY_TEXT_H

#include <stdint.h>

#include "text/code_page.h"

// The display text of the stored line (storedLength bytes before its NUL)
// into out, at most size - 1 bytes and a NUL; returns its length.  out may
// be the stored line itself: the text is never written past where it is
// read.  The memo keeps the last character converted from line to line.
uint16_t displayText(const char* stored, uint16_t storedLength, char* out, uint16_t size,
                     const CodePageMap& map, const uint8_t* table, CharacterMemo& memo);

#endif
