#include "store/display_text.h"

#include <string.h>

#include "store/run_cursor.h"

namespace {

// The byte of the converted line at p into c, 0 at its end; where the line
// goes on after it.  A character that converts to nothing (a byte-order
// mark) is passed over.
const uint8_t* nextConverted(const uint8_t* p, uint8_t& c, const CodePageMap& map,
                             CharacterMemo& memo) {
    for (;;) {
        c = *p;
        if (c < 0x80) {
            return c != 0 ? p + 1 : p;
        }
        p = reinterpret_cast<const uint8_t*>(
            convertCharacter(reinterpret_cast<const char*>(p), map, c, &memo));
        if (c != 0) {
            return p;
        }
    }
}

// Steps over what the code c, which ends at p, takes after it.  The codes
// are read in the converted line, as the walk of its runs reads them there:
// a style code takes the whole character after it, a link code everything
// up to and with the end of its number.  A lone 0x03 or 0x04 takes nothing.
const uint8_t* passConvertedCode(uint8_t c, const uint8_t* p, const CodePageMap& map,
                                 CharacterMemo& memo) {
    if (c == static_cast<uint8_t>(markStyle)) {
        return nextConverted(p, c, map, memo);
    }
    if (c == static_cast<uint8_t>(markLink)) {
        do {
            p = nextConverted(p, c, map, memo);
        } while (c != 0 && c != static_cast<uint8_t>(markLinkNumberEnd));
    }
    return p;
}

// cut: the text may come out longer than size - 1 bytes, so that the room
// is looked at before each byte; a line shorter than that never needs it.
template <bool cut>
uint16_t walk(const uint8_t* p, uint8_t* out, uint16_t size, const CodePageMap& map,
              const uint8_t* table, CharacterMemo& memo) {
    uint8_t* w = out;
    uint8_t* const last = out + (size - 1u);
    for (;;) {
        uint8_t c = *p;
        // Most of a line is stretches of ASCII text, taken here without a
        // call: read as signed bytes, the text bytes 5 to 0x7F are the ones
        // above 4, one test each.  Read and written bytes keep their
        // distance over a stretch, so that one count steps both.
        if (static_cast<int8_t>(c) > 4) {
            const int8_t* text = reinterpret_cast<const int8_t*>(p);
            intptr_t ascii = text[0];
            size_t i = 0;
            if (cut) {
                size_t room = static_cast<size_t>(last - w);
                do {
                    if (i == room) {
                        w[i] = 0;
                        return static_cast<uint16_t>(w + i - out);
                    }
                    w[i] = table[ascii];
                    ascii = text[++i];
                } while (ascii > 4);
            } else {
                do {
                    w[i] = table[ascii];
                    ascii = text[++i];
                } while (ascii > 4);
            }
            w += i;
            p += i;
            continue;
        }
        if (c == 0) {
            break;
        }
        if (c <= 4) {
            ++p;
            // The codes as the export writes them, a style code with its
            // ASCII style byte and a link code with its digits and their
            // end, are taken here; anything else the long way.
            if (c == static_cast<uint8_t>(markStyle)) {
                if (*p - 1u < 0x7Fu) {
                    ++p;
                    continue;
                }
            } else if (c == static_cast<uint8_t>(markLink)) {
                const uint8_t* digit = p;
                while (*digit - static_cast<unsigned>('0') < 10u) {
                    ++digit;
                }
                if (*digit == static_cast<uint8_t>(markLinkNumberEnd)) {
                    p = digit + 1;
                    continue;
                }
            } else {
                continue;
            }
            p = passConvertedCode(c, p, map, memo);
            continue;
        }
        // Its own variable: c stays in a register for the loop above.
        uint8_t shown;
        p = reinterpret_cast<const uint8_t*>(
            convertCharacter(reinterpret_cast<const char*>(p), map, shown, &memo));
        if (shown > 4) {
            if (cut && w == last) {
                break;
            }
            *w++ = table[shown];
        } else if (shown != 0) {
            p = passConvertedCode(shown, p, map, memo);
        }
    }
    *w = 0;
    return static_cast<uint16_t>(w - out);
}

}  // namespace

uint16_t displayText(const char* stored, uint16_t storedLength, char* out, uint16_t size,
                     const CodePageMap& map, const uint8_t* table, CharacterMemo& memo) {
    if (size == 0) {
        return 0;
    }
    const uint8_t* p = reinterpret_cast<const uint8_t*>(stored);
    uint8_t* w = reinterpret_cast<uint8_t*>(out);
    // No character comes out longer than it is stored.
    if (storedLength < size) {
        return walk<false>(p, w, size, map, table, memo);
    }
    return walk<true>(p, w, size, map, table, memo);
}
