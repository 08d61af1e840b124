// The one-pass walk from a stored body line to its display text, against
// the conversion of the whole line followed by a walk of its runs.
#include "store/display_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/display_reference.h"

namespace {

std::vector<uint8_t> identityTable() {
    std::vector<uint8_t> table(256);
    for (int c = 0; c < 256; ++c)
        table[c] = static_cast<uint8_t>(c);
    return table;
}

std::string walked(const std::string& stored, uint16_t codePage, const uint8_t* table,
                   uint16_t size) {
    std::vector<char> out(size + 1u, '#');
    CharacterMemo memo;
    uint16_t length = displayText(stored.c_str(), static_cast<uint16_t>(stored.size()), out.data(),
                                  size, codePageMapOf(codePage), table, memo);
    EXPECT_EQ('#', out[size]) << "nothing is written past size bytes";
    if (size == 0)
        return "(none)";
    EXPECT_EQ(length, std::strlen(out.data()));
    return std::string(out.data(), length);
}

const std::vector<uint8_t> identity = identityTable();

TEST(DisplayTextTest, StripsTheCodesConvertsAndCuts) {
    const struct {
        const char* line;
        uint16_t size;
        const char* text;
    } cases[] = {
        {"abc\x02"
         "12\x03"
         "link\x04 end",
         100, "abclink end"},
        {"abc\x02"
         "12\x03"
         "link",
         5, "abcl"},
        {"\x01"
         "bab\x01"
         "0cd",
         5, "abcd"},
        {"\x01"
         "bab\x01"
         "0cd",
         4, "abc"},
        {"abc", 1, ""},
        {"\x02"
         "12\x03\x04\x03",
         10, ""},
        // A bullet and an arrow are glyphs of the control range in 437.
        {"\xE2\x80\xA2 Z\xC3\xBCrich \xE2\x86\x92", 100, "\x07 Z\x81rich \x1A"},
        // The cut counts characters shown, not bytes stored.
        {"\xC3\xBC\xC3\xBC\xC3\xBC", 3, "\x81\x81"},
        {"\xEF\xBB\xBF"
         "a\xEF\xBB\xBF"
         "b",
         100, "ab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, walked(c.line, 437, identity.data(), c.size)) << c.line;
    EXPECT_EQ("(none)", walked("abc", 437, identity.data(), 0));
}

TEST(DisplayTextTest, GivesWhatConvertingTheWholeLineFirstGave) {
    std::string longLine;
    for (int i = 0; i < 60; ++i)
        longLine +=
            "\x01"
            "b\xE2\x80\xA2 w\xC3\xB6rd\x02"
            "7\x03";
    const std::string lines[] = {
        "plain text",
        "old \x01"
        "bstone\x01"
        "0 bridge",
        "the \x02"
        "12\x03"
        "lake\x04 shore",
        // Stray codes: a 0x03 or 0x04 alone, a style code at the end, a
        // link number that does not end.
        "a\x03"
        "b\x04"
        "c\x01",
        "a\x02"
        "12 no end",
        "a\x02x9\x03"
        "b",
        // A style code takes the whole character after it.
        "\x01\xC3\xA9sz\xC3\xA9p",
        // Broken UTF-8: a lead without its continuation, a lone
        // continuation, a sequence cut by the line's end.
        "\xC3 x \xA9 y \xE2\x80",
        "\xE2\x80\xA2",
        "\xF0\x9F\x98\x80 four bytes",
        // A byte-order mark, at the start and glued inside.
        "\xEF\xBB\xBF"
        "start\xEF\xBB\xBF"
        "mid",
        "\x01\xEF\xBB\xBF"
        "xy",
        // Overlong forms that spell code bytes are read as codes, as the
        // whole-line conversion made them.
        "a\xE0\x80\x82"
        "5\x03"
        "b\xE0\x80\x81"
        "cd",
        "\xE0\x80\x80 nul",
        // Characters that become the control glyphs of 437.
        "\xE2\x80\xA2 item \xE2\x96\xB6 \xE2\x86\x90\xE2\x86\x91",
        // Letters of 852 and 437.
        "\xC5\x91r\xC5\xB1 \xC3\x84rv\xC3\xADzt\xC5\xB1r\xC5\x91",
        longLine,
    };
    const uint16_t codePages[] = {437, 852};
    const uint16_t sizes[] = {400, 256, 7, 1};
    for (const std::string& line : lines) {
        for (uint16_t codePage : codePages) {
            const uint8_t* tables[] = {identity.data(), searchFoldTable(codePage)};
            for (const uint8_t* table : tables) {
                for (uint16_t size : sizes) {
                    EXPECT_EQ(displayReference(line.c_str(), codePage, table, size),
                              walked(line, codePage, table, size))
                        << line << " in " << codePage << ", size " << size;
                }
                // In place, as a find folds a line.
                std::string copy = line;
                CharacterMemo memo;
                uint16_t length = displayText(&copy[0], static_cast<uint16_t>(copy.size()),
                                              &copy[0], static_cast<uint16_t>(copy.size() + 1),
                                              codePageMapOf(codePage), table, memo);
                EXPECT_EQ(displayReference(line.c_str(), codePage, table, copy.size() + 1),
                          std::string(copy.c_str(), length))
                    << line << " in place";
            }
        }
    }
}

TEST(DisplayTextTest, TheMemoFollowsTheCodePage) {
    // The same bytes read through another map are another character.
    CharacterMemo memo;
    char out[8];
    const char* line = "\xC5\x91";
    displayText(line, 2, out, sizeof out, codePageMapOf(852), identity.data(), memo);
    EXPECT_STREQ("\x8B", out);
    displayText(line, 2, out, sizeof out, codePageMapOf(437), identity.data(), memo);
    EXPECT_STREQ("\x94", out) << "o with diaeresis stands in for it in 437";
}

}  // namespace
