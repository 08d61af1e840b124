#include "store/folded_needle.h"

#include "text/code_page.h"

FoldedNeedle::FoldedNeedle(const char* needle, uint16_t page)
    : fold(searchFoldTable(page)), original(needle), length(0), fits(true), letter(false), set(0) {
    while (needle[length] != '\0') {
        if (length == capacity - 1) {
            fits = false;
            break;
        }
        folded[length] = fold[static_cast<uint8_t>(needle[length])];
        set |= characterBit(folded[length]);
        ++length;
    }
    folded[fits ? length : capacity - 1] = 0;
    // The characters past the folded copy count too.
    for (const char* rest = needle + length; *rest != '\0'; ++rest)
        set |= characterBit(fold[static_cast<uint8_t>(*rest)]);
    letter = length == 1 && folded[0] >= 'A' && folded[0] <= 'Z';
}

int16_t FoldedNeedle::findIn(const char* text, int16_t from) const {
    if (!fits) {
        return -1;
    }
    if (length == 0) {
        return from;
    }
    // Only where the first character matches is the rest compared; a NUL
    // in the text folds to 0, which no character of the needle is.
    const uint8_t* start = reinterpret_cast<const uint8_t*>(text);
    uint8_t first = folded[0];
    for (const uint8_t* t = start + from; *t != 0; ++t) {
        if (fold[*t] != first) {
            continue;
        }
        uint16_t i = 1;
        while (i < length && fold[t[i]] == folded[i]) {
            ++i;
        }
        if (i == length) {
            return static_cast<int16_t>(t - start);
        }
    }
    return -1;
}

bool FoldedNeedle::foundIn(const char* text) const {
    if (length == 0) {
        return true;
    }
    const uint8_t* t = reinterpret_cast<const uint8_t*>(text);
    if (!fits) {
        // Compared pair by pair, each side folded as it comes.
        for (; *t != 0; ++t) {
            const uint8_t* a = t;
            const char* n = original;
            while (*a != 0 && *n != '\0' && fold[*a] == fold[static_cast<uint8_t>(*n)]) {
                ++a;
                ++n;
            }
            if (*n == '\0') {
                return true;
            }
        }
        return false;
    }
    return findIn(text, 0) >= 0;
}
