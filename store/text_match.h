// Finding a text in the display text of a body line: the characters the
// page screen shows, without the style and link codes, compared through the
// search fold of the code page, so that case and accents do not matter and
// a word that a style change or a link splits is found whole.  The needle
// is the contents search's own, folded once.
#ifndef QUARVEL_STORE_TEXT_MATCH_H
#define QUARVEL_STORE_TEXT_MATCH_H

#include <stdint.h>

class FoldedNeedle;

// The column of the first occurrence of the needle in the folded text
// (displayText through searchFoldTable, store/display_text.h) that starts
// at or after from, or -1.  An empty needle is found nowhere.
int16_t findFoldedFrom(const char* text, uint16_t length, const FoldedNeedle& needle,
                       uint16_t from);
// The column of the last occurrence that starts before the column before,
// or -1.
int16_t findFoldedBefore(const char* text, uint16_t length, const FoldedNeedle& needle,
                         uint16_t before);

#endif
