// The glyphs of the PC's code pages and how the console shows a byte on a
// UTF-8 terminal.
#include "machine/posix/pc_glyphs.h"
#include "machine/posix/pc_console_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PcConsoleText, BytesBecomeTheirGlyphsExceptTheConsoleControls) {
    struct Case {
        uint16_t codePage;
        uint8_t byte;
        const char* shown;
    } cases[] = {
        {437, 'A', "A"},
        {437, 0x0A, "\n"},
        {437, 0x0D, "\r"},
        {437, 0x09, "\t"},
        {437, 0x07, "\a"},
        {437, 0x08, "\b"},
        {437, 0x00, " "},
        {437, 0x01, "\xE2\x98\xBA"},  // ☺
        {437, 0x10, "\xE2\x96\xBA"},  // ►
        {437, 0x1A, "\xE2\x86\x92"},  // →
        {437, 0x1B, "\xE2\x86\x90"},  // ←, never an escape sequence
        {437, 0x7F, "\xE2\x8C\x82"},  // ⌂
        {437, 0x80, "\xC3\x87"},      // Ç
        {437, 0x85, "\xC3\xA0"},      // à
        {852, 0x85, "\xC5\xAF"},      // ů
        {852, 0xA5, "\xC4\x85"},      // ą
        {437, 0xDB, "\xE2\x96\x88"},  // █
        {852, 0x10, "\xE2\x96\xBA"},  // the control glyphs are the same in 852
        {437, 0xFF, "\xC2\xA0"},      // no-break space
    };
    for (const Case& c : cases) {
        char out[3];
        int length = pcConsoleText(c.codePage, c.byte, out);
        EXPECT_EQ(std::string(c.shown), std::string(out, static_cast<size_t>(length)))
            << "code page " << c.codePage << " byte " << static_cast<int>(c.byte);
    }
}

TEST(PcGlyphs, EveryPrintableGlyphLeadsBackToItsByte) {
    for (uint16_t codePage : {uint16_t(437), uint16_t(852)}) {
        for (int byte = 0x20; byte <= 0xFF; ++byte) {
            uint16_t glyph = pcGlyphIn(codePage, static_cast<uint8_t>(byte));
            EXPECT_EQ(byte, pcByteForGlyphIn(codePage, glyph)) << codePage << " " << byte;
        }
    }
    struct Case {
        uint16_t codePage;
        uint16_t codePoint;
        int16_t byte;
    } cases[] = {
        {437, 0x00A7, 0x15},                     // § only in the control range of 437
        {852, 0x00A7, 0xF5},                     // 852 has it as a character too, which wins
        {437, 0x25BA, 0x10}, {437, 0x0105, -1},  // ą is not in 437
        {852, 0x0105, 0xA5}, {437, 0x0000, -1}, {437, 0x20AC, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.byte, pcByteForGlyphIn(c.codePage, c.codePoint))
            << c.codePage << " " << c.codePoint;
    }
    // The active code page is one of the two.
    uint16_t active = pcActiveCodePage();
    EXPECT_TRUE(active == 437 || active == 852);
}

TEST(PcGlyphs, TheOtherCodePagesShowTheirOwnLetters) {
    struct Case {
        uint16_t codePage;
        uint8_t byte;
        uint16_t glyph;
    } cases[] = {
        {737, 0x80, 0x0391}, {737, 0xE1, 0x03AC},
        {866, 0x80, 0x0410}, {866, 0xF1, 0x0451},
        {857, 0x8D, 0x0131}, {857, 0xD5, 0x0020},  // a byte 857 leaves empty is blank
        {775, 0xD0, 0x0105}, {855, 0x80, 0x0452},
        {869, 0xD6, 0x03B1}, {866, 0x10, 0x25BA},  // the control glyphs are the same everywhere
        {851, 0x80, 0x00C7},                       // an unknown code page is 437
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.glyph, pcGlyphIn(c.codePage, c.byte)) << c.codePage << " " << int(c.byte);
        if (c.glyph != 0x0020)
            EXPECT_EQ(c.byte, pcByteForGlyphIn(c.codePage, c.glyph)) << c.codePage;
    }
}

TEST(PcGlyphs, TheMachineTakesTheCodePagesTheProgramTakes) {
    struct Case {
        const char* value;
        uint16_t codePage;
    } cases[] = {
        {nullptr, 437}, {"", 437},     {"852", 852},  {"737", 737},   {"866", 866},
        {"857", 857},   {"775", 775},  {"855", 855},  {"869", 869},   {"850", 437},
        {"851", 437},   {"852x", 437}, {" 866", 437}, {"66388", 437}, {"000852", 437},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.codePage, pcMachineCodePage(c.value)) << (c.value ? c.value : "(none)");
}

}  // namespace
