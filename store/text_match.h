// Finding a text in the display text of a body line: the characters the
// page screen shows, without the style and link codes, compared through the
// search fold of the code page, so that case and accents do not matter and
// a word that a style change or a link splits is found whole.
#ifndef QUARVEL_STORE_TEXT_MATCH_H
#define QUARVEL_STORE_TEXT_MATCH_H

#include <stdint.h>

// The folded form of a text typed in the display code page, into out (at
// most size - 1 characters); returns its length.
uint16_t foldNeedle(const char* text, char* out, uint16_t size, uint16_t codePage);

// The column of the first occurrence of the folded needle in the folded
// text (displayText through searchFoldTable, store/display_text.h) that
// starts at or after from, or -1.
int16_t findFoldedFrom(const char* text, uint16_t length, const char* needle, uint16_t needleLength,
                       uint16_t from);
// The column of the last occurrence that starts before the column before,
// or -1.
int16_t findFoldedBefore(const char* text, uint16_t length, const char* needle,
                         uint16_t needleLength, uint16_t before);

#endif
