// The inline codes of a page's body line, walked run by run.  A run is text
// of one style and one link; the codes themselves are never part of a run.
//
//   0x01 c        from here on the text has style c (every line starts in '0')
//   0x02 n 0x03   from here on the text belongs to link n
//   0x04          end of the current link
#ifndef QUARVEL_STORE_RUN_CURSOR_H
#define QUARVEL_STORE_RUN_CURSOR_H

#include <stdint.h>

const char markStyle = 0x01;
const char markLink = 0x02;
const char markLinkNumberEnd = 0x03;
const char markLinkEnd = 0x04;

// One run of a line, as nextRun finds it.
struct TextRun {
    const char* text;  // into the line; not terminated
    uint16_t length;   // bytes
    uint16_t column;   // text bytes before the run on this line, codes not counted
    char style;
    uint16_t link;  // 0 outside links
};

// Where the walk over one NUL-terminated line stands; a small value on the
// caller's stack.
struct RunCursor {
    const char* position;
    uint16_t column;
    char style;
    uint16_t link;

    explicit RunCursor(const char* line) : position(line), column(0), style('0'), link(0) {}
};

// The bytes 1 to 4 are codes.
inline bool isCode(char c) {
    return static_cast<uint8_t>(c) - 1u < 4u;
}
// passCode for all but a whole style code.
const char* passOtherCode(const char* p, RunCursor& cursor);
// Steps over the code at p (isCode), noting in the cursor what it sets;
// where the text goes on.  The style codes, the most of all, are taken
// here where the call costs nothing.
inline const char* passCode(const char* p, RunCursor& cursor) {
    if (*p == markStyle && p[1] != '\0') {
        cursor.style = p[1];
        return p + 2;
    }
    return passOtherCode(p, cursor);
}

// The next run of the line, false at its end.  Every call moves the cursor
// forward, so a walk ends whatever bytes the line holds.
bool nextRun(RunCursor& cursor, TextRun& run);

#endif
