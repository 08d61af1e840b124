/*
 * Two byte-for-byte searches over an already folded line, one walking forward, the other backward,
 * both giving a column or -1. The text must have gone through the same fold as the needle, since
 * nothing is folded here. The length alone bounds the reads; no terminator is looked for.
 */
#include "store/text_match.h"

#include <string.h>

#include "store/folded_needle.h"

namespace {

bool matchesAt(const char* text, const char* needle, uint16_t needleLength, uint16_t at) {
    return memcmp(text + at, needle, needleLength) == 0;
}

}  // namespace

int16_t findFoldedFrom(const char* text, uint16_t length, const FoldedNeedle& folded,
                       uint16_t from) {
    const char* const needle = folded.text();
    const uint16_t needleLength = folded.size();
    // The length test comes first so that the subtraction cannot go below zero. With length 10 and
    // a needle of 3, from may be at most 7.
    if (needleLength == 0 || needleLength > length || from > length - needleLength) {
        return -1;
    }
    const char first = needle[0];
    const char* p = text + from;
    // Past the last place a match can start.
    const char* const end = text + (length - needleLength) + 1;
    for (;;) {
        // The first character alone rules out nearly every place; four are
        // looked at a round, with one test of the end for them all.
        while (end - p >= 4 && p[0] != first && p[1] != first && p[2] != first && p[3] != first) {
            p += 4;
        }
        // Finds the exact place within the four that stopped the loop above, or tries the last one
        // to three places.
        while (p < end && *p != first) {
            ++p;
        }
        if (p == end) {
            return -1;
        }
        if (memcmp(p, needle, needleLength) == 0) {
            return static_cast<int16_t>(p - text);
        }
        ++p;
    }
}

int16_t findFoldedBefore(const char* text, uint16_t length, const FoldedNeedle& folded,
                         uint16_t before) {
    const char* const needle = folded.text();
    const uint16_t needleLength = folded.size();
    if (needleLength == 0 || needleLength > length || before == 0) {
        return -1;
    }
    // The start is the nearer of the last place that fits and before - 1: length 10, needle 3 and
    // before 5 give min(7, 4) = 4. The match itself may run past before.
    uint16_t at = static_cast<uint16_t>(length - needleLength);
    if (at > before - 1u) {
        at = static_cast<uint16_t>(before - 1u);
    }
    for (;;) {
        if (matchesAt(text, needle, needleLength, at)) {
            return static_cast<int16_t>(at);
        }
        // Tested before the step down, as at is unsigned and would wrap to 65535.
        if (at == 0) {
            return -1;
        }
        --at;
    }
}
