#include "base/format_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct CutCase {
    uint16_t size;
    const char* expected;
};

TEST(FormatText, CutsToTheBufferAndAlwaysTerminates) {
    const CutCase cases[] = {
        {1, ""}, {2, "a"}, {6, "ab 12"}, {7, "ab 123"}, {8, "ab 123"},
    };
    for (const CutCase& c : cases) {
        char out[16];
        std::memset(out, 'x', sizeof out);
        formatText(out, c.size, "%s %d", "ab", 123);
        EXPECT_STREQ(c.expected, out) << c.size;
        EXPECT_EQ('x', out[c.size]) << "nothing is written past the buffer, size " << c.size;
    }
}

TEST(FormatText, ARefusedFormatLeavesAnEmptyText) {
    // A wide character the C locale cannot write makes the C library refuse
    // the whole format; what it may have written before must not show.
    char out[16];
    std::memset(out, 'x', sizeof out);
    formatText(out, sizeof out, "abc%ls", L"\u00e9");
    EXPECT_STREQ("", out);
}

TEST(FormatText, AnEmptyBufferIsLeftAlone) {
    char out[2] = {'x', 'y'};
    formatText(out, 0, "%s", "abc");
    EXPECT_EQ('x', out[0]);
}

}  // namespace
