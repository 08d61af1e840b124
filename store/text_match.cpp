#include "store/text_match.h"

#include <string.h>

#include "base/portability.h"
#include "store/run_cursor.h"
#include "text/code_page.h"

namespace {

// foldForSearch as one table of all 256 bytes per code page, made on first
// use: a whole page goes through it for every page searched, and a lookup
// is all a character then costs.
class Fold {
public:
    explicit Fold(uint16_t codePage) : table(codePage == 852 ? table852 : table437) {
        if (!table[0x100]) {
            for (uint16_t c = 0; c < 0x100; ++c) {
                table[c] = foldForSearch(static_cast<uint8_t>(c), codePage == 852 ? 852 : 437);
            }
            table[0x100] = 1;
        }
    }
    char operator()(char c) const { return static_cast<char>(table[static_cast<uint8_t>(c)]); }

private:
    // The last byte says whether the table is made.
    static uint8_t table437[0x101];
    static uint8_t table852[0x101];
    uint8_t* table;
};

uint8_t Fold::table437[0x101];
uint8_t Fold::table852[0x101];

}  // namespace

uint16_t foldNeedle(const char* text, char* out, uint16_t size, uint16_t codePage) {
    if (size == 0) {
        return 0;
    }
    Fold fold(codePage);
    uint16_t length = 0;
    while (text[length] != '\0' && length < size - 1u) {
        out[length] = fold(text[length]);
        ++length;
    }
    out[length] = '\0';
    return length;
}

uint16_t foldDisplayText(char* line, uint16_t codePage) {
    // One pass: the text moves down over the codes, folded on the way; it
    // is never written past the place it is read from.
    Fold fold(codePage);
    uint16_t written = 0;
    RunCursor cursor(line);
    const char* p = line;
    for (;;) {
        if (static_cast<uint8_t>(*p) > 4) {
            line[written++] = fold(*p++);
        } else if (*p == '\0') {
            break;
        } else {
            p = passCode(p, cursor);
        }
    }
    line[written] = '\0';
    return written;
}

namespace {

bool matchesAt(const char* text, const char* needle, uint16_t needleLength, uint16_t at) {
    return memcmp(text + at, needle, needleLength) == 0;
}

}  // namespace

int16_t findFoldedFrom(const char* text, uint16_t length, const char* needle, uint16_t needleLength,
                       uint16_t from) {
    if (needleLength == 0 || needleLength > length) {
        return -1;
    }
    uint16_t last = static_cast<uint16_t>(length - needleLength);
    char first = needle[0];
    for (uint16_t at = from; at <= last; ++at) {
        // The first character alone rules out nearly every place.
        const char* hit = findByte(text + at, first, static_cast<size_t>(last - at) + 1u);
        if (hit == nullptr) {
            return -1;
        }
        at = static_cast<uint16_t>(hit - text);
        if (matchesAt(text, needle, needleLength, at)) {
            return static_cast<int16_t>(at);
        }
    }
    return -1;
}

int16_t findFoldedBefore(const char* text, uint16_t length, const char* needle,
                         uint16_t needleLength, uint16_t before) {
    if (needleLength == 0 || needleLength > length || before == 0) {
        return -1;
    }
    uint16_t at = static_cast<uint16_t>(length - needleLength);
    if (at > before - 1u) {
        at = static_cast<uint16_t>(before - 1u);
    }
    for (;;) {
        if (matchesAt(text, needle, needleLength, at)) {
            return static_cast<int16_t>(at);
        }
        if (at == 0) {
            return -1;
        }
        --at;
    }
}
