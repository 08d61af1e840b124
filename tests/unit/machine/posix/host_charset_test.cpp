// The host terminal's character set: named by the locale, and every glyph
// of the PC's code pages drawn in it.
#include "machine/posix/host_charset.h"

#include <gtest/gtest.h>

#include <string>

#include "machine/posix/pc_glyphs.h"

namespace {

TEST(HostCharset, FromTheLocale) {
    struct Case {
        const char* lcAll;
        const char* lcCtype;
        const char* lang;
        HostCharset charset;
    };
    const Case cases[] = {
        {nullptr, nullptr, "C.UTF-8", HostCharset::utf8},
        {nullptr, nullptr, "en_US.utf8", HostCharset::utf8},
        {nullptr, nullptr, "C", HostCharset::ascii},
        {nullptr, nullptr, "POSIX", HostCharset::ascii},
        {nullptr, nullptr, nullptr, HostCharset::ascii},
        {"", "", "", HostCharset::ascii},
        {nullptr, nullptr, "de_DE.ISO-8859-1", HostCharset::latin1},
        {nullptr, nullptr, "fr_FR.ISO-8859-15@euro", HostCharset::latin1},
        {nullptr, nullptr, "de_DE", HostCharset::latin1},
        {nullptr, nullptr, "hu_HU.ISO-8859-2", HostCharset::latin2},
        {nullptr, nullptr, "en_US.ANSI_X3.4-1968", HostCharset::ascii},
        // LC_ALL wins over LC_CTYPE, which wins over LANG; empty ones do
        // not count.
        {"C", nullptr, "en_US.UTF-8", HostCharset::ascii},
        {nullptr, "hu_HU.ISO-8859-2", "C.UTF-8", HostCharset::latin2},
        {"", "C.UTF-8", "C", HostCharset::utf8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.charset, hostCharsetOf(c.lcAll, c.lcCtype, c.lang))
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCtype ? c.lcCtype : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

TEST(HostCharset, GlyphsInEachSet) {
    struct Case {
        HostCharset charset;
        uint16_t codePoint;
        const char* bytes;
    };
    const Case cases[] = {
        {HostCharset::utf8, 0x2500, "\xe2\x94\x80"}, {HostCharset::latin1, 0x00E9, "\xe9"},  // é
        {HostCharset::latin1, 0x0151, "o"},     // ő: the base letter
        {HostCharset::latin2, 0x0151, "\xf5"},  // ő
        {HostCharset::latin2, 0x00E0, "a"},     // à is not in Latin-2
        {HostCharset::ascii, 0x00E9, "e"},           {HostCharset::ascii, 0x00C1, "A"},
        {HostCharset::ascii, 0x00DF, "s"},  // ß
        {HostCharset::ascii, 0x2500, "-"},  // the frame
        {HostCharset::ascii, 0x2550, "-"},           {HostCharset::ascii, 0x2502, "|"},
        {HostCharset::ascii, 0x2551, "|"},           {HostCharset::ascii, 0x250C, "+"},
        {HostCharset::ascii, 0x256C, "+"},           {HostCharset::ascii, 0x2588, "#"},  // a block
        {HostCharset::ascii, 0x25BA, ">"},  // the link marker
        {HostCharset::ascii, 0x2192, ">"},           {HostCharset::latin1, 0x2502, "|"},
        {HostCharset::ascii, 0x20AC, "?"},  // € has no likeness
    };
    for (const Case& c : cases) {
        char out[4];
        const int length = hostEncode(c.charset, c.codePoint, out);
        EXPECT_EQ(std::string(c.bytes), std::string(out, static_cast<size_t>(length)))
            << std::hex << c.codePoint;
    }
}

TEST(HostCharset, NoGlyphBecomesAControlByteOfAnEightBitTerminal) {
    // C1 bytes (80h to 9Fh) would be obeyed as controls by an 8-bit
    // terminal, and ASCII has no byte beyond 7Fh: every glyph of both code
    // pages comes out as one printable byte of the set.
    const HostCharset sets[] = {HostCharset::ascii, HostCharset::latin1, HostCharset::latin2};
    const uint16_t pages[] = {437, 852};
    for (HostCharset charset : sets) {
        for (uint16_t page : pages) {
            for (int byte = 0x20; byte <= 0xFF; ++byte) {
                char out[4];
                const uint16_t glyph = pcGlyphIn(page, static_cast<uint8_t>(byte));
                ASSERT_EQ(1, hostEncode(charset, glyph, out));
                const uint8_t sent = static_cast<uint8_t>(out[0]);
                EXPECT_TRUE((sent >= 0x20 && sent < 0x7F) ||
                            (sent >= 0xA0 && charset != HostCharset::ascii))
                    << std::hex << "byte " << byte << " of " << std::dec << page << " gave "
                    << int(sent);
            }
        }
    }
}

TEST(HostCharset, EightBitInput) {
    EXPECT_EQ(0x00E1, hostDecodeByte(HostCharset::latin1, 0xE1));
    EXPECT_EQ(0x0151, hostDecodeByte(HostCharset::latin2, 0xF5));
    EXPECT_EQ(0, hostDecodeByte(HostCharset::latin1, 0x85));
    EXPECT_EQ('a', hostDecodeByte(HostCharset::latin2, 'a'));
}

}  // namespace
