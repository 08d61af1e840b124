#include "text/code_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "tests/unit/text/code_page_results.h"
#include "text/crc32.h"

namespace {

std::string hex(const std::string& bytes) {
    std::string out;
    char cell[4];
    for (unsigned char ch : bytes) {
        snprintf(cell, sizeof cell, "%02X ", ch);
        out += cell;
    }
    return out;
}

struct ConversionCase {
    const char* input;
    const char* in437;
    const char* in852;
};

TEST(CodePage, ConvertsUtf8InPlace) {
    const ConversionCase cases[] = {
        {"Plain ASCII, 0-9 ~", "Plain ASCII, 0-9 ~", "Plain ASCII, 0-9 ~"},
        {"", "", ""},
        {"\xC3\xA4", "\x84", "\x84"},  // a with diaeresis
        {"\xC5\x91", "\x94", "\x8B"},  // o with double acute
        {"\xC5\x90\xC5\xB0\xC5\xB1", "\x99\x9A\x81", "\x8A\xEB\xFB"},
        {"\xE2\x80\x9C"
         "x"
         "\xE2\x80\x9D",
         "\"x\"", "\"x\""},
        {"\xE2\x80\xA6", ".", "."},
        {"\xEF\xBB\xBFTitle", "Title", "Title"},
        {"ab\xEF\xBB\xBF"
         "cd",
         "abcd", "abcd"},
        {"\xF0\x9F\x98\x80!", "?!", "?!"},  // beyond U+FFFF
        {"\xC3"
         "A",
         "\xC3"
         "A",
         "\xC3"
         "A"},                                 // lead without continuation
        {"\xA9", "\xA9", "\xA9"},              // stray continuation
        {"\xE2\x82", "\xE2\x82", "\xE2\x82"},  // cut short by the end
        {"\xE2\x82"
         "x",
         "\xE2\x82"
         "x",
         "\xE2\x82"
         "x"},
        {"\xF0\x9F\x98"
         "x",
         "\xF0\x9F\x98"
         "x",
         "\xF0\x9F\x98"
         "x"},
        {"\xC0\x80\xC1\xBF\xF5\x80\xFF", "\xC0\x80\xC1\xBF\xF5\x80\xFF",
         "\xC0\x80\xC1\xBF\xF5\x80\xFF"},  // never lead bytes
        {"\xE0\x81\x81", "A", "A"},        // overlong, not rejected
        {"\xED\xA0\x80", "?", "?"},        // a surrogate
        {"\xE1\xBA\xA1", "?", "?"},        // U+1EA1, beyond U+024F
        {"\xC4\x90", "?", "\xD1"},         // D with stroke
        {"\xC4\x87\xC5\xA0\xC3\x83", "cSA",
         "\x86\xE6"
         "A"},  // bare letters where missing
        {"\xC3\x85\xC3\xB1", "\x8F\xA4", "An"},
        {"\xC5\x81\xC4\xB1\xC3\x90", "???", "\x9D??"},  // no decomposition
        {"e\xCC\x81", "e?", "e?"},                      // combining mark
        {"\xC2\xA0\xE2\x95\x94", "\xFF\xC9", "\xFF\xC9"},
        {"\xC2\xA4\xC2\xA6", "??", "\xCF?"},
        {"\xCE\xB1\xE2\x88\x9E", "\xE0\xEC", "??"},  // Greek and maths of 437
        {"\xC2\x85", "?", "?"},                      // C1 control
        {"\xE2\x80\x93\xE2\x80\x94\xE2\x88\x92", "---", "---"},
        {"\xE2\x80\x98\xE2\x80\x99\xC2\xB4", "'''", "''\xEF"},
        {"\xC2\xA8\xCB\x9D", "\"\"", "\xF9\xF1"},
        {"\xE2\x80\x9A\xC2\xB8", ",,", ",\xF7"},
        {"\xE2\x89\xA4\xE2\x89\xA5\xE2\x89\x88", "\xF3\xF2\xF7", "<>~"},
        {"\xC2\xB7\xC3\x97",
         "\xFA"
         "x",
         ".\x9E"},
        {"\xC2\xA9\xC2\xAE\xE2\x84\xA2\xE2\x89\xA0", "crT#", "crT#"},
        {"\xE2\x80\xA2\xE2\x86\x92\xE2\x87\x92\xE2\x86\x90", "\x07\x1A\x1A\x1B",
         "\x07\x1A\x1A\x1B"},
        {"\xE2\x9C\x93\xE2\x9C\x97", "vx", "vx"},
        {"\xE2\x94\x83\xE2\x94\x81", "\xB3\xC4", "\xB3\xC4"},  // heavy lines
        {"\xE2\x95\x9E\xE2\x95\xA4", "\xC6\xD1", "\xB3\xC4"},  // mixed double lines
        {"\xE2\x80\x82\xE2\x80\xAF", "  ", "  "},
        {"\xEF\xBF\xBD", "?", "?"},
    };
    for (const ConversionCase& c : cases) {
        const uint16_t pages[] = {437, 852};
        const char* expected[] = {c.in437, c.in852};
        for (int i = 0; i < 2; ++i) {
            char buffer[64];
            strcpy(buffer, c.input);
            int32_t length = convertUtf8(buffer, pages[i]);
            EXPECT_EQ(static_cast<int32_t>(strlen(expected[i])), length)
                << pages[i] << ": " << hex(c.input);
            EXPECT_EQ(hex(expected[i]), hex(std::string(buffer, strlen(buffer))))
                << pages[i] << ": " << hex(c.input);
        }
    }
}

// A text longer than 32767 bytes, with its first accented letter far in,
// gives its whole new length.
TEST(CodePage, LongTextsGiveTheirWholeLength) {
    for (size_t ascii : {size_t(32766), size_t(32768), size_t(39000)}) {
        std::string text(ascii, 'a');
        for (int i = 0; i < 500; ++i)
            text += "\xC3\xA9";
        std::string expected = std::string(ascii, 'a') + std::string(500, '\x82');
        EXPECT_EQ(static_cast<int32_t>(expected.size()), convertUtf8(&text[0], 437)) << ascii;
        EXPECT_EQ(expected, text.c_str()) << ascii;
    }
}

TEST(CodePage, AnyOtherPageUsesThe437Tables) {
    char buffer[] = "\xC5\x91";
    EXPECT_EQ(1, convertUtf8(buffer, 850));
    EXPECT_EQ('\x94', buffer[0]);
}

TEST(CodePage, NothingIsReadPastTheTerminator) {
    // Each text sits at the very end of its own allocation, so a read past
    // the NUL is caught by the address sanitizer.
    struct Case {
        const char* text;
        const char* result;
    };
    const Case cases[] = {
        {"\xC3", "\xC3"},
        {"\xE2", "\xE2"},
        {"\xE2\x82", "\xE2\x82"},
        {"\xF0\x9F", "\xF0\x9F"},
        {"\xF0\x9F\x98", "\xF0\x9F\x98"},
        {"\xF4", "\xF4"},
        {"ab\xEF\xBB", "ab\xEF\xBB"},
        {"\xEF\xBB\xBF", ""},
        {"\xC3\xA4", "\x84"},
    };
    for (const Case& c : cases) {
        size_t size = strlen(c.text) + 1;
        std::unique_ptr<char[]> buffer(new char[size]);
        memcpy(buffer.get(), c.text, size);
        EXPECT_EQ(static_cast<int32_t>(strlen(c.result)), convertUtf8(buffer.get(), 852))
            << hex(c.text);
        EXPECT_STREQ(c.result, buffer.get()) << hex(c.text);
    }
}

TEST(CodePage, DecodeReportsTheBytesItUsed) {
    struct Case {
        uint8_t lead;
        const char* following;
        uint16_t codePoint;
        uint16_t length;
    };
    const Case cases[] = {
        {0xC3, "\xA4", 0x00E4, 1},
        {0xDF, "\xBF", 0x07FF, 1},
        {0xE2, "\x80\xA6", 0x2026, 2},
        {0xEF, "\xBF\xBF", 0xFFFF, 2},
        {0xF0, "\x9F\x98\x80", 0xFFFD, 3},
        {0xF4, "\x8F\xBF\xBF", 0xFFFD, 3},
        {0xE2,
         "\x80"
         "A",
         0, 0},
        {0xE2, "\x80", 0, 0},
        {0xF0, "\x9F\x98", 0, 0},
        {0xC3, "A", 0, 0},
    };
    for (const Case& c : cases) {
        uint16_t length = 99;
        EXPECT_EQ(c.codePoint, decodeUtf8Sequence(c.lead, c.following, length)) << int(c.lead);
        EXPECT_EQ(c.length, length) << int(c.lead);
    }
}

bool sortedWithoutDuplicates(const CodePageMap& map) {
    for (uint16_t i = 1; i < map.count; ++i)
        if (map.pairs[i - 1].codePoint >= map.pairs[i].codePoint)
            return false;
    return true;
}

TEST(CodePage, MapsAreSortedAndComplete) {
    // The generator's 422 and 384 characters, Latin-1 and Latin
    // Extended-A by place and the rest as pairs.
    const struct {
        const CodePageMap* map;
        uint16_t characters;
    } maps[] = {{&codePageMap437, 422}, {&codePageMap852, 384}};
    for (const auto& entry : maps) {
        const CodePageMap& map = *entry.map;
        EXPECT_TRUE(sortedWithoutDuplicates(map));
        ASSERT_NE(nullptr, map.latin);
        // Every character is found, the first and the last pair included,
        // and every byte of the upper half is reachable from its own
        // character.
        bool native[128] = {};
        uint16_t characters = 0;
        for (uint16_t place = 0; place < CodePageMap::latinCount; ++place) {
            const uint16_t codePoint = static_cast<uint16_t>(CodePageMap::latinFirst + place);
            const uint8_t byte = map.latin[place];
            EXPECT_EQ(byte, mapCodePoint(codePoint, map)) << codePoint;
            if (byte == '?')
                continue;
            ++characters;
            if (byte >= 0x80)
                native[byte - 0x80] = true;
        }
        for (uint16_t i = 0; i < map.count; ++i) {
            const CodePagePair& pair = map.pairs[i];
            EXPECT_GE(pair.codePoint, CodePageMap::latinFirst + CodePageMap::latinCount);
            EXPECT_EQ(pair.byte, mapCodePoint(pair.codePoint, map)) << pair.codePoint;
            ++characters;
            if (pair.byte >= 0x80)
                native[pair.byte - 0x80] = true;
        }
        EXPECT_EQ(entry.characters, characters);
        for (int b = 0; b < 128; ++b)
            EXPECT_TRUE(native[b]) << b;
    }
}

TEST(CodePage, MapCodePoint) {
    EXPECT_EQ('A', mapCodePoint('A', codePageMap437));
    EXPECT_EQ(0x7F, mapCodePoint(0x7F, codePageMap852));
    EXPECT_EQ('?', mapCodePoint(0x0080, codePageMap437));
    EXPECT_EQ('?', mapCodePoint(0xFFFF, codePageMap437));
    EXPECT_EQ('?', mapCodePoint(0x0081, codePageMap852));
    EXPECT_EQ(0x8B, mapCodePoint(0x0151, codePageMap852));
    EXPECT_EQ(0xC9, mapCodePoint(0x2554, codePageMap437));
    EXPECT_EQ(0xC9, mapCodePoint(0x2554, codePageMap852));
    // Some Latin letters, by place, and a code point just past them.
    EXPECT_EQ(0x84, mapCodePoint(0x00E4, codePageMap437));
    EXPECT_EQ(0x94, mapCodePoint(0x0151, codePageMap437));
    EXPECT_EQ(0x8B, mapCodePoint(0x0151, codePageMap852));
    EXPECT_EQ(0x9F, mapCodePoint(0x0192, codePageMap437));
    const CodePageMap empty = {nullptr, 0, nullptr};
    EXPECT_EQ('?', mapCodePoint(0x00E4, empty));
    EXPECT_EQ('?', mapCodePoint(0x2554, empty));
}

struct FoldCase {
    uint8_t character;
    uint8_t in437;
    uint8_t in852;
};

TEST(CodePage, FoldForSearch) {
    const FoldCase cases[] = {
        {'a', 'A', 'A'},    {'z', 'Z', 'Z'},    {'A', 'A', 'A'},    {'0', '0', '0'},
        {'[', '[', '['},    {0x7F, 0x7F, 0x7F}, {0x81, 'U', 'U'},   {0x84, 'A', 'A'},
        {0x8E, 'A', 'A'},   {0x9A, 'U', 'U'},   {0xA0, 'A', 'A'},   {0xA4, 'N', 'A'},
        {0xA5, 'N', 'A'},   {0x8A, 'E', 'O'},   {0x8B, 'I', 'O'},   {0xA7, 0xA7, 'Z'},
        {0xE7, 0xE7, 'S'},  {0x91, 0x91, 'L'},  {0x92, 0x92, 'L'},  {0xE1, 0xE1, 0xE1},
        {0x88, 'E', 0x88},  {0x9D, 0x9D, 0x9D}, {0xD0, 0xD0, 0xD0}, {0xD1, 0xD1, 0xD1},
        {0xC9, 0xC9, 0xC9}, {0xE0, 0xE0, 'O'},  {0xFF, 0xFF, 0xFF},
    };
    for (const FoldCase& c : cases) {
        EXPECT_EQ(c.in437, foldForSearch(c.character, 437)) << int(c.character);
        EXPECT_EQ(c.in852, foldForSearch(c.character, 852)) << int(c.character);
        EXPECT_EQ(c.in437, foldForSearch(c.character, 0)) << int(c.character);
    }
}

TEST(CodePage, AcceptCodePage) {
    struct Case {
        uint16_t value;
        bool accepted;
    };
    const Case cases[] = {{437, true}, {852, true}, {850, false}, {0, false}, {65535, false}};
    for (const Case& c : cases) {
        uint16_t out = 1234;
        EXPECT_EQ(c.accepted, acceptCodePage(c.value, out)) << c.value;
        EXPECT_EQ(c.accepted ? c.value : 1234, out) << c.value;
    }
}

}  // namespace

TEST(CodePage, HighBytesAreFoundAtEveryPlaceOfTheLength) {
    // Every length up to a few words and a high byte at every place, the
    // word steps and the tail alike; a byte past the length never counts.
    for (uint16_t length = 0; length <= 20; ++length) {
        char text[24];
        std::memset(text, 'a', sizeof text);
        EXPECT_FALSE(hasHighBytes(text, length)) << "length " << length;
        text[length] = static_cast<char>(0x80);
        EXPECT_FALSE(hasHighBytes(text, length)) << "byte after length " << length;
        for (uint16_t at = 0; at < length; ++at) {
            std::memset(text, 'a', sizeof text);
            text[at] = static_cast<char>(at % 2 == 0 ? 0x80 : 0xFF);
            EXPECT_TRUE(hasHighBytes(text, length)) << "length " << length << " at " << at;
        }
    }
    // Control bytes and NUL are ASCII: a line of them needs no conversion.
    const char controls[] = {'\x01', 'c', '\x02', '1', '\x03', '\0', '\x7F', '\x04'};
    EXPECT_FALSE(hasHighBytes(controls, sizeof controls));
}

namespace {

// The code points U+0080..U+FFFF in UTF-8, as convertUtf8 reads them.
std::string utf8Of(uint32_t codePoint) {
    std::string out;
    if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
    } else {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
    return out;
}

}  // namespace

// What each code point shows, for every code page, against the figures the
// generator works out by itself from the codecs and its fallback rules: a
// step the program follows wrongly, or one too many, changes the CRC.
TEST(CodePage, EveryCharacterShowsWhatTheGeneratorSays) {
    ASSERT_EQ(sizeof codePageResults / sizeof codePageResults[0], size_t(codePageCount));
    for (const CodePageResult& expected : codePageResults) {
        std::string shown;
        std::string converted;
        for (uint32_t codePoint = 0x80; codePoint <= 0xFFFF; ++codePoint) {
            if (codePoint >= 0xD800 && codePoint < 0xE000) {
                shown += '?';  // surrogates are in no map, as the generator counts them
                converted += '?';
                continue;
            }
            const uint16_t point = static_cast<uint16_t>(codePoint);
            shown += static_cast<char>(mapCodePoint(point, codePageMapOf(expected.codePage)));
            std::string text = utf8Of(codePoint);
            int32_t length = convertUtf8(&text[0], expected.codePage);
            // A byte-order mark takes no room; the map still says '?'.
            converted +=
                length == 0 ? std::string("?") : text.substr(0, static_cast<size_t>(length));
        }
        Crc32 crc;
        crc.reset();
        crc.update(shown.data(), static_cast<uint32_t>(shown.size()));
        EXPECT_EQ(expected.crc, crc.value()) << expected.codePage;
        EXPECT_EQ(expected.shown,
                  static_cast<uint32_t>(shown.size() -
                                        size_t(std::count(shown.begin(), shown.end(), '?'))))
            << expected.codePage;
        EXPECT_EQ(shown, converted) << expected.codePage;
    }
}

struct TextCase {
    uint16_t codePage;
    const char* utf8;
    const char* shown;  // in the code page's bytes
};

// Real text in each script, on its own code page and on the others.
TEST(CodePage, FallbacksKeepTextReadable) {
    const TextCase cases[] = {
        // Vietnamese: one accent fewer where the page has that letter.
        {850, "Ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t", "Ti\x88ng Vi\x88t"},
        {857, "Ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t", "Ti\x88ng Vi\x88t"},
        {866, "Ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t", "Tieng Viet"},
        {737, "H\xC3\xA0 N\xE1\xBB\x99i, \xC4\x90\xC3\xA0 N\xE1\xBA\xB5ng", "Ha Noi, Da Nang"},
        {850, "N\xE1\xBA\xB5ng", "N\xC6ng"},  // a with tilde, not a with breve
        // Greek on its own pages, polytonic marks dropped to what 737 holds.
        {737, "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1", "\x84\xA2\xA2\xE1\x9B\x98"},
        {737, "\xE1\xBC\x80\xCE\x90", "\x98\xE4"},  // alpha with psili, iota dialytika tonos
        {869, "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1", "\xA8\xE5\xE5\x9B\xDD\xD6"},
        // Greek transliterated on Latin and Cyrillic pages (ISO 843).
        {850, "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1", "Ellada"},
        {866, "\xCE\xA3\xCF\x89\xCE\xBA\xCF\x81\xCE\xAC\xCF\x84\xCE\xB7\xCF\x82", "Sokratis"},
        {775, "\xCF\x89\xCE\xB7", "\x93\x8C"},  // omega and eta as o and i with macron
        // Russian on 866 and 855, and in ISO 9 elsewhere.
        {866, "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0, \xD1\x91",
         "\x8C\xAE\xE1\xAA\xA2\xA0, \xF1"},
        {850, "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", "Moskva"},
        {850, "\xD0\xA9\xD1\x8E \xD1\x8F \xD1\x91", "S\x96 \x83 \x89"},
        {857, "\xD0\x96\xD1\x83\xD0\xBA", "Zuk"},
        {775, "\xD0\x96\xD1\x83\xD0\xBA \xD1\x87",
         "\xCF"
         "uk \xD1"},
        // Romanian comma below as the cedilla where the page has it.
        {857, "\xC8\x99\xC8\x9B \xC8\x98\xC8\x9A", "\x9Ft \x9ET"},
        {850, "\xC8\x99\xC8\x9B", "st"},
        // Turkish dotless i, Maltese h with stroke.
        {857, "I\xC5\x9F\xC4\xB1k", "I\x9F\x8Dk"},
        {866, "I\xC5\x9F\xC4\xB1k \xC4\xA7", "Isik h"},
        {850, "\xC5\x91\xC5\xB1", "\x94\x81"},  // double acute as diaeresis
        // Symbols: dashes and quotes as ASCII, super two where the page has it.
        {866, "\xE2\x80\x94\xE2\x80\x9Cx\xE2\x80\x9D \xC2\xAB\xC2\xBB", "-\"x\" \"\""},
        {737, "a\xC2\xB2", "a\xFD"},
        // No fallback: '?' stays.
        {850, "\xCE\xB8\xE4\xB8\xAD", "??"},
    };
    for (const TextCase& c : cases) {
        std::string text(c.utf8);
        int32_t length = convertUtf8(&text[0], c.codePage);
        EXPECT_EQ(hex(c.shown), hex(text.substr(0, static_cast<size_t>(length))))
            << c.codePage << ": " << c.utf8;
    }
}

struct PageFoldCase {
    uint16_t codePage;
    uint8_t character;
    uint8_t folded;
};

TEST(CodePage, FoldsOfTheOtherPages) {
    const PageFoldCase cases[] = {
        {737, 0x98, 0x80},  // alpha to capital alpha
        {737, 0xE1, 0x80},  // alpha with tonos as well
        {737, 0xEA, 0x80},  // capital alpha with tonos
        {737, 0xAA, 0x91},  // final sigma to capital sigma
        {737, 0xA9, 0x91},  // sigma
        {737, 0xE4, 0x88},  // iota with dialytika to capital iota
        {737, 0xB3, 0xB3},  // box drawing stays
        {866, 0xF1, 0x85},  // yo as capital ye
        {866, 0xF0, 0x85},  // capital yo
        {866, 0xA0, 0x80},  // a to capital a
        {866, 0xA9, 0x89},  // short i to its own capital, not to i
        {866, 0xEF, 0x9F},  // ya
        {850, 0x82, 'E'},   // e acute
        {850, 0x9B, 0x9D},  // o with stroke to its capital
        {850, 0x91, 0x92},  // ae to its capital
        {850, 0xE1, 0xE1},  // sharp s stays
        {857, 0x8D, 'I'},   // dotless i
        {857, 0x98, 'I'},   // capital i with dot
        {857, 0x9F, 'S'},   // s cedilla
        {775, 0xD6, 'U'},   // u with ogonek
        {775, 0xD8, 'Z'},   // z with caron
        {855, 0x9C, 0x9D},  // small yu to capital yu
        {869, 0xD6, 0xA4},  // alpha
        {869, 0xD7, 0xA5},  // beta
    };
    for (const PageFoldCase& c : cases) {
        EXPECT_EQ(c.folded, foldForSearch(c.character, c.codePage))
            << c.codePage << ": " << int(c.character);
        EXPECT_EQ(c.folded, searchFoldTable(c.codePage)[c.character])
            << c.codePage << ": " << int(c.character);
    }
}

TEST(CodePage, AcceptsTheCodePagesWithTables) {
    struct Case {
        uint16_t value;
        bool accepted;
    };
    const Case cases[] = {{737, true},  {857, true},   {866, true},  {775, true},
                          {855, true},  {869, true},   {850, false}, {851, false},
                          {860, false}, {1252, false}, {8859, false}};
    for (const Case& c : cases) {
        uint16_t out = 1234;
        EXPECT_EQ(c.accepted, acceptCodePage(c.value, out)) << c.value;
        EXPECT_EQ(c.accepted ? c.value : 1234, out) << c.value;
    }
}

struct SearchCase {
    uint16_t codePage;
    const char* title;  // UTF-8, as the index holds it
    const char* typed;  // UTF-8, each character typed as the screen shows it
    bool found;
};

// What the screen shows is what is searched: a title converted and a
// needle typed on the same code page, both folded, meet where a reader
// would expect them to.
TEST(CodePage, TypedTextFindsWhatTheScreenShows) {
    const SearchCase cases[] = {
        {737, "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1",
         "\xCE\xB5\xCE\xBB\xCE\xBB\xCE\xB1", true},  // "ella" finds Greece without its tonos
        {737, "\xCE\x9F\xCE\xB4\xCF\x8C\xCF\x82", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83",
         true},  // final sigma typed as sigma
        {866, "\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0", "\xD0\xB5\xD0\xBB", true},  // yo as ye
        {866, "\xD0\x99\xD0\xBE\xD0\xB3", "\xD0\xB8\xD0\xBE", false},         // short i is not i
        {850, "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1", "ellada", true},
        {857, "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", "moskva", true},
        {850, "Ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t", "tieng v", true},
        {857, "Ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t", "Ti\xC3\xAAng", true},
        {857, "I\xC5\x9F\xC4\xB1k", "isik", true},
        {857, "Rom\xC3\xA2ne\xC8\x99te", "romaneste", true},
        {775, "\xC5\xBDu\xC4\x8Dok", "zucok", true},
        {869, "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1", "\xCE\xB1\xCE\xB8\xCE\xB7\xCE\xBD", true},
        {737, "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1", "\xCE\xB5\xCE\xBB\xCE\xB1",
         false},
    };
    for (const SearchCase& c : cases) {
        std::string title(c.title);
        title.resize(static_cast<size_t>(convertUtf8(&title[0], c.codePage)));
        std::string typed(c.typed);
        typed.resize(static_cast<size_t>(convertUtf8(&typed[0], c.codePage)));
        const uint8_t* fold = searchFoldTable(c.codePage);
        for (char& ch : title)
            ch = static_cast<char>(fold[static_cast<uint8_t>(ch)]);
        for (char& ch : typed)
            ch = static_cast<char>(fold[static_cast<uint8_t>(ch)]);
        EXPECT_EQ(c.found, title.find(typed) != std::string::npos)
            << c.codePage << ": " << c.title << " / " << c.typed;
    }
}

// The code pages after 437 and 852 share one table: asked for in turn, each
// gets its own folds, and those of 437 and 852 stay as they are.
TEST(CodePage, FoldTablesOfEachCodePageInTurn) {
    const uint16_t pages[] = {737, 866, 437, 857, 852, 869, 737};
    const uint8_t* table437 = searchFoldTable(437);
    const uint8_t* table852 = searchFoldTable(852);
    for (uint16_t page : pages) {
        const uint8_t* table = searchFoldTable(page);
        for (int c = 0; c < 256; ++c)
            ASSERT_EQ(foldForSearch(static_cast<uint8_t>(c), page), table[c]) << page << " " << c;
        for (int c = 0; c < 256; ++c) {
            ASSERT_EQ(foldForSearch(static_cast<uint8_t>(c), 437), table437[c]) << c;
            ASSERT_EQ(foldForSearch(static_cast<uint8_t>(c), 852), table852[c]) << c;
        }
    }
}
