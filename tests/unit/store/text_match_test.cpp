/*
 * Checks the two halves of a text search: displayText() turns a marked-up UTF-8 line into the
 * folded bytes of a code page, and findFoldedFrom() and findFoldedBefore() look for a folded
 * needle in such text. Both sides have to be folded with the same code page to meet.
 */
#include "store/text_match.h"

#include <gtest/gtest.h>

#include <string>

#include "store/display_text.h"
#include "store/folded_needle.h"
#include "text/code_page.h"

namespace {

std::string folded(const std::string& line, uint16_t codePage = 437) {
    std::string copy = line;
    CharacterMemo memo;
    // Source and destination are the same buffer, so the line is rewritten in place. The room is
    // one more than the size, for the terminator.
    uint16_t length = displayText(&copy[0], static_cast<uint16_t>(copy.size()), &copy[0],
                                  static_cast<uint16_t>(copy.size() + 1), codePageMapOf(codePage),
                                  searchFoldTable(codePage), memo);
    // The copy keeps its old size, so the result ends at the NUL, and the returned length must
    // agree with that place.
    EXPECT_EQ(length, std::string(copy.c_str()).size());
    return std::string(copy.c_str(), length);
}

TEST(TextMatchTest, DisplayTextLeavesTheCodesOutAndFolds) {
    const struct {
        const char* line;
        const char* expected;
    } cases[] = {
        {"plain text", "PLAIN TEXT"},
        {"old \x01"
         "bstone\x01"
         "0 bridge",
         "OLD STONE BRIDGE"},
        {"the \x02"
         "12\x03"
         "lake\x04 shore",
         "THE LAKE SHORE"},
        {"\x02"
         "7\x03"
         "\x01"
         "pA\x01"
         "1b\x04",
         "AB"},
        // Stray codes are skipped as the page screen skips them.
        {"a\x03"
         "b\x01",
         "AB"},
        // a with diaeresis, e with acute, N with tilde.
        {"\xC3\xA4\xC3\xA9\xC3\x91", "AEN"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, folded(c.line)) << c.line;
    // o with double acute is 0x8B in code page 852 and folds to O there.
    EXPECT_EQ("O", folded("\xC5\x91", 852));
    // The same byte 0x8B folds to O in 852, so the fold table must belong to the page the text was
    // converted to.
    EXPECT_EQ("I", folded("\xC3\xAF", 437)) << "i with diaeresis is 0x8B in 437";
    EXPECT_EQ("\x91", folded("\xC3\xA6", 437)) << "ae has no decomposition and stays";
}

TEST(TextMatchTest, FindsForwardsAndBackwards) {
    // AB starts at 0, 2 and 5, ABA at 0 and 5. The forward search takes the first start at or
    // after the column, the backward one the last start before it: AB from column 3 gives 5 and 2.
    // A column past the end is allowed, and a needle longer than the text gives -1.
    const std::string text = "ABAB ABA";
    const struct {
        const char* needle;
        uint16_t column;
        int16_t from;
        int16_t before;
    } cases[] = {
        {"AB", 0, 0, -1},   {"AB", 1, 2, 0},   {"AB", 3, 5, 2},  {"AB", 6, -1, 5},
        {"AB", 400, -1, 5}, {"ABA", 0, 0, -1}, {"ABA", 1, 5, 0}, {"ABA", 6, -1, 5},
        {"B ", 0, 3, -1},   {"B ", 4, -1, 3},  {"X", 0, -1, -1}, {"ABAB ABAX", 0, -1, -1},
    };
    for (const auto& c : cases) {
        // The needles are folded already: the fold leaves them as they are.
        FoldedNeedle needle(c.needle, 437);
        uint16_t textLength = static_cast<uint16_t>(text.size());
        EXPECT_EQ(c.from, findFoldedFrom(text.c_str(), textLength, needle, c.column))
            << c.needle << " from " << c.column;
        EXPECT_EQ(c.before, findFoldedBefore(text.c_str(), textLength, needle, c.column))
            << c.needle << " before " << c.column;
    }
    EXPECT_EQ(-1, findFoldedFrom("AB", 2, FoldedNeedle("", 437), 0))
        << "an empty needle is found nowhere";
}

}  // namespace
