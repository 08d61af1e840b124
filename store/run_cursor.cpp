#include "store/run_cursor.h"

#include <string.h>

#include "base/portability.h"
#include "text/text_tools.h"

static_assert(markStyle == 1 && markLink == 2 && markLinkNumberEnd == 3 && markLinkEnd == 4,
              "the code bytes are 1 to 4");

const char* passOtherCode(const char* p, RunCursor& cursor) {
    if (*p == markLink) {
        // The number as the export writes it, digits and its end, read in
        // one go; anything else as parseDecimal reads it.
        const char* digit = p + 1;
        uint32_t value = 0;
        while (*digit >= '0' && *digit <= '9') {
            value = value * 10u + static_cast<uint32_t>(*digit - '0');
            ++digit;
        }
        if (*digit == markLinkNumberEnd) {
            cursor.link = static_cast<uint16_t>(value);
            return digit + 1;
        }
        cursor.link = static_cast<uint16_t>(parseDecimal(p + 1));
        ++p;
        while (*p != '\0' && *p != markLinkNumberEnd) {
            ++p;
        }
        return *p == markLinkNumberEnd ? p + 1 : p;
    }
    if (*p == markLinkEnd) {
        cursor.link = 0;
    }
    // A 0x03 that closes no link number, or a 0x01 with no style byte
    // after it, is a stray control byte, not text: it is skipped silently,
    // as drawing it would put a glyph on the screen that the page's author
    // never wrote.
    return p + 1;
}

bool nextRun(RunCursor& cursor, TextRun& run) {
    const char* p = cursor.position;
    while (isCode(*p)) {
        p = passCode(p, cursor);
    }
    cursor.position = p;
    if (*p == '\0') {
        return false;
    }
    const char* start = p;
    // The end of the line and the four code bytes are the bytes 0 to 4.
#if QUARVEL_WIDE_PATHS
    // The host's library looks for them many bytes a step; a 16-bit one
    // would try the four codes at every byte, slower than the loop.
    p += strcspn(p, "\x01\x02\x03\x04");
#else
    while (static_cast<uint8_t>(*p) > 4) {
        ++p;
    }
#endif
    run.text = start;
    run.length = static_cast<uint16_t>(p - start);
    run.column = cursor.column;
    run.style = cursor.style;
    run.link = cursor.link;
    cursor.position = p;
    cursor.column = static_cast<uint16_t>(cursor.column + run.length);
    return true;
}
