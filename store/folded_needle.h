// The one needle of every search: the contents search through the titles
// and routes, and F3 through the display text of a page.  The needle and
// the text are compared through the search fold of the code page, so that
// case and accents do not matter; an empty needle is found everywhere by
// foundIn.  It is folded once, for a search through many texts.
#ifndef QUARVEL_STORE_FOLDED_NEEDLE_H
#define QUARVEL_STORE_FOLDED_NEEDLE_H

#include <stdint.h>

class FoldedNeedle {
public:
    static const uint16_t capacity = 64;

    FoldedNeedle(const char* needle, uint16_t codePage);
    // In a text that has not been folded: each byte of it goes through the
    // fold as it is compared.
    bool foundIn(const char* text) const;
    // Where the needle is first found in the text at or after from, or -1;
    // a needle longer than its folded copy is never found this way.
    int16_t findIn(const char* text, int16_t from) const;
    // The needle less its last character was found at that place of the
    // text: whether the whole needle is, which its last character tells
    // alone.  A search that grows a character at a time keeps each
    // text's place and pays one comparison where it still holds.
    bool extendsAt(const char* text, int16_t at) const {
        return fits && length > 0 &&
               fold[static_cast<uint8_t>(text[at + length - 1])] == folded[length - 1];
    }

    // The folded copy, terminated, for a text folded beforehand (the
    // display text of a line, store/display_text.h).  It holds the first
    // capacity - 1 characters of a longer needle; what F3 takes is far
    // shorter.
    const char* text() const { return reinterpret_cast<const char*>(folded); }
    // The folded copy holds the whole needle: findIn and extendsAt serve.
    bool whole() const { return fits; }
    uint16_t size() const { return length; }

    // The bit of a folded character in a set of the characters a text
    // holds: one bit of its own for each letter, a shared one for the rest.
    static uint8_t characterBitNumber(uint8_t folded) {
        if (folded >= 'A' && folded <= 'Z')
            return static_cast<uint8_t>(folded - 'A');
        return static_cast<uint8_t>(26u + folded % 6u);
    }
    static uint32_t characterBit(uint8_t folded) {
        return static_cast<uint32_t>(1) << characterBitNumber(folded);
    }
    // The bits of all the needle's characters: a text whose set lacks one
    // of them cannot hold it.
    uint32_t characterSet() const { return set; }
    // The needle is one letter: a text holds it exactly when its set has
    // the letter's bit.
    bool oneLetter() const { return letter; }

private:
    const uint8_t* fold;
    const char* original;  // for a needle longer than the folded copy holds
    uint16_t length;
    bool fits;
    bool letter;
    uint32_t set;
    uint8_t folded[capacity];
};

#endif
