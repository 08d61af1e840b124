// The markup of body lines: runs and link spans.
#include "store/run_cursor.h"
#include "store/link_span.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Every run of a line as "text|column|style|link;".
std::string runsOf(const char* line) {
    RunCursor cursor(line);
    TextRun run;
    std::string all;
    while (nextRun(cursor, run)) {
        all += std::string(run.text, run.length) + "|" + std::to_string(run.column) + "|" +
               std::string(1, run.style) + "|" + std::to_string(run.link) + ";";
    }
    return all;
}

TEST(RunCursorTest, SplitsALineIntoRuns) {
    const struct {
        const char* line;
        const char* runs;
    } cases[] = {
        {"", ""},
        {"plain text", "plain text|0|0|0;"},
        {"\x02"
         "7\x03"
         "Home\x04"
         " more",
         "Home|0|0|7; more|4|0|0;"},
        {"\x01"
         "bWord\x01"
         "0 rest",
         "Word|0|b|0; rest|4|0|0;"},
        {"a\x01"
         "h\x02"
         "12\x03"
         "b\x01"
         "ic\x04"
         "d",
         "a|0|0|0;b|1|h|12;c|2|i|12;d|3|i|0;"},
        // Everything between 0x02 and 0x03 is the link number's.
        {"\x02"
         "5 junk\x03"
         "x",
         "x|0|0|5;"},
        {"\x02"
         "x\x03"
         "T",
         "T|0|0|0;"},
        {"\x02"
         "12abc",
         ""},
        {"\x01"
         "b\x04",
         ""},
        // Stray control bytes are skipped, not shown and not counted.
        {"ab\x03"
         "cd",
         "ab|0|0|0;cd|2|0|0;"},
        {"ab\x01", "ab|0|0|0;"},
        {"\x03\x03", ""},
        {"\x01\x01"
         "x",
         "x|0|\x01|0;"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.runs, runsOf(c.line)) << "line of " << std::strlen(c.line) << " bytes";
    }
}

TEST(RunCursorTest, EveryLineStartsInStyleZeroWithoutALink) {
    const char* first =
        "\x01"
        "b\x02"
        "3\x03"
        "open";
    RunCursor a(first);
    TextRun run;
    ASSERT_TRUE(nextRun(a, run));
    EXPECT_EQ('b', run.style);
    RunCursor b("next");
    ASSERT_TRUE(nextRun(b, run));
    EXPECT_EQ('0', run.style);
    EXPECT_EQ(0, run.link);
}

TEST(RunCursorTest, WalkEndsWhateverTheLineHolds) {
    // Every line of up to five bytes drawn from the code bytes, a digit and
    // a letter: the walk ends, runs hold no code byte, and the runs' bytes
    // never exceed the line.
    const char alphabet[] = {'\x01', '\x02', '\x03', '\x04', '5', 'a'};
    const int symbols = sizeof alphabet;
    for (int length = 1; length <= 5; ++length) {
        int combinations = 1;
        for (int i = 0; i < length; ++i) {
            combinations *= symbols;
        }
        for (int k = 0; k < combinations; ++k) {
            char line[6] = {};
            for (int i = 0, v = k; i < length; ++i, v /= symbols) {
                line[i] = alphabet[v % symbols];
            }
            RunCursor cursor(line);
            TextRun run;
            int runs = 0;
            int bytes = 0;
            while (nextRun(cursor, run)) {
                ASSERT_LE(++runs, length) << "the walk does not end";
                ASSERT_GT(run.length, 0);
                ASSERT_EQ(bytes, run.column);
                for (uint16_t i = 0; i < run.length; ++i) {
                    ASSERT_TRUE(run.text[i] == '5' || run.text[i] == 'a');
                }
                bytes += run.length;
            }
            ASSERT_LE(bytes, length);
            ASSERT_EQ('\0', *cursor.position) << "the cursor stops at the end of the line";
        }
    }
}

// Links at columns 3 and 20: "abc", link 1 "link1" (3..7), twelve bytes
// of text, link 2 "two" at 20, "end".
const char* const twoLinks =
    "abc\x02"
    "1\x03"
    "link1\x04"
    "............\x02"
    "2\x03"
    "two\x04"
    "end";

TEST(LinkSpanTest, FindsTheLinkFromAColumn) {
    const struct {
        uint16_t column;
        bool found;
        uint16_t at;
        uint16_t number;
    } cases[] = {
        {0, true, 3, 1}, {3, true, 3, 1}, {4, true, 20, 2}, {20, true, 20, 2}, {21, false, 0, 0}};
    for (const auto& c : cases) {
        LinkSpan span = {99, 99, 99};
        ASSERT_EQ(c.found, findLinkFrom(twoLinks, c.column, span)) << c.column;
        if (c.found) {
            EXPECT_EQ(c.at, span.column);
            EXPECT_EQ(c.number, span.number);
            EXPECT_EQ(c.number == 1 ? 5 : 3, span.length);
        }
    }
}

TEST(LinkSpanTest, FindsTheLinkBeforeAColumn) {
    const struct {
        uint16_t column;
        bool found;
        uint16_t at;
    } cases[] = {{20, true, 3}, {21, true, 20}, {100, true, 20},
                 {4, true, 3},  {3, false, 0},  {0, false, 0}};
    for (const auto& c : cases) {
        LinkSpan span = {99, 99, 99};
        ASSERT_EQ(c.found, findLinkBefore(twoLinks, c.column, span)) << c.column;
        if (c.found) {
            EXPECT_EQ(c.at, span.column);
        }
    }
}

TEST(LinkSpanTest, AdjacentRunsOfOneLinkAreOneSpan) {
    const struct {
        const char* line;
        uint16_t from;
        uint16_t column;
        uint16_t length;
        uint16_t number;
    } cases[] = {
        // Same link, the style changes inside it.
        {"\x02"
         "5\x03"
         "ab\x01"
         "bcd\x04"
         "xy",
         0, 0, 4, 5},
        // Closed and opened again at once: still one span.
        {"\x02"
         "1\x03"
         "ab\x04\x02"
         "1\x03"
         "cd",
         0, 0, 4, 1},
        // A different link right after it is a span of its own.
        {"\x02"
         "1\x03"
         "ab\x02"
         "2\x03"
         "cd",
         1, 2, 2, 2},
        // Text between two parts of the same link separates them.
        {"\x02"
         "1\x03"
         "ab\x04"
         "x\x02"
         "1\x03"
         "cd",
         1, 3, 2, 1},
        // A link that runs to the end of the line.
        {"xy\x02"
         "9\x03"
         "tail",
         0, 2, 4, 9},
    };
    for (const auto& c : cases) {
        LinkSpan span;
        ASSERT_TRUE(findLinkFrom(c.line, c.from, span));
        EXPECT_EQ(c.column, span.column);
        EXPECT_EQ(c.length, span.length);
        EXPECT_EQ(c.number, span.number);
    }
    LinkSpan span;
    EXPECT_FALSE(
        findLinkFrom("no links \x01"
                     "b here",
                     0, span));
    EXPECT_FALSE(findLinkBefore("no links", 50, span));
}

}  // namespace
