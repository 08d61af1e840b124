// The bytes that bring a terminal up to date with the PC's video memory.
#include "machine/posix/terminal_renderer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "machine/posix/terminal_kind.h"
#include "machine/posix/terminal_session.h"

namespace {

class TerminalRendererTest : public ::testing::Test {
protected:
    TerminalRendererTest() : cells(4000), output(TerminalRenderer::outputCapacity) {
        for (size_t i = 0; i < cells.size(); i += 2) {
            cells[i] = ' ';
            cells[i + 1] = 0x07;
        }
        cursor.visible = false;
        cursor.row = 0;
        cursor.column = 0;
    }

    std::string render() {
        const size_t length = renderer.render(cells.data(), cursor, output.data());
        EXPECT_LE(length, TerminalRenderer::outputCapacity);
        return std::string(output.data(), length);
    }

    // The first picture, after which only changes are sent.
    void settle() {
        render();
        ASSERT_EQ("", render());
    }

    void put(int row, int column, uint8_t character, uint8_t attribute) {
        cells[2 * (row * 80 + column)] = character;
        cells[2 * (row * 80 + column) + 1] = attribute;
    }

    void putText(int row, int column, const char* text, uint8_t attribute) {
        for (; *text != '\0'; ++text, ++column) {
            put(row, column, static_cast<uint8_t>(*text), attribute);
        }
    }

    TerminalRenderer renderer;
    std::vector<uint8_t> cells;
    std::vector<char> output;
    TerminalCursor cursor;
};

TEST_F(TerminalRendererTest, FirstPictureClearsAndDrawsEveryCell) {
    putText(0, 0, "Top", 0x1F);
    put(24, 79, 'Z', 0x07);
    const std::string bytes = render();
    EXPECT_EQ(0u, bytes.find("\x1b[0m\x1b[2J"));
    EXPECT_NE(std::string::npos, bytes.find("\x1b[0;97;44mTop"));
    EXPECT_EQ('Z', bytes.back()) << "the bottom-right cell is drawn last";
    EXPECT_NE(std::string::npos, bytes.find("\x1b[?25l")) << "the cursor is switched off";
    EXPECT_EQ(std::string::npos, bytes.find("\x1b[?25h"));
}

TEST_F(TerminalRendererTest, OnlyChangedCellsAreSent) {
    settle();

    put(2, 5, 'X', 0x07);
    EXPECT_EQ("\x1b[3;6HX", render()) << "one cell: a move and the character";

    put(2, 5, 'X', 0x07);
    EXPECT_EQ("", render()) << "writing the same cell again changes nothing";

    // Two changes close together on a row: the cell between them is sent
    // again instead of a second move.
    put(4, 10, 'a', 0x07);
    put(4, 12, 'c', 0x07);
    EXPECT_EQ("\x1b[5;11Ha c", render());

    // Far apart: two moves.
    put(4, 0, 'L', 0x07);
    put(4, 70, 'R', 0x07);
    EXPECT_EQ("\x1b[5HL\x1b[5;71HR", render());
}

TEST_F(TerminalRendererTest, OneRowChangeIsSmall) {
    settle();
    // A status message over the whole row, as the browser writes it.
    for (int column = 0; column < 80; ++column) {
        put(23, column, ' ', 0x0F);
    }
    putText(23, 1, "Downloading P0000042.TXT  12345 bytes", 0x0F);
    const std::string bytes = render();
    EXPECT_LE(bytes.size(), 100u) << "80 characters, one move, one colour change";
    EXPECT_EQ(0u, bytes.find("\x1b[24H\x1b[0;97;40m "));

    // The next progress figure changes a few cells only.
    putText(23, 27, "23456", 0x0F);
    EXPECT_EQ("\x1b[24;28H23456", render());
}

TEST_F(TerminalRendererTest, PcColoursBecomeAnsiColours) {
    struct Case {
        uint8_t attribute;
        const char* sgr;
    };
    const Case cases[] = {
        {0x07, "\x1b[0;37;40m"},   {0x08, "\x1b[0;90;40m"}, {0x0F, "\x1b[0;97;40m"},
        {0x01, "\x1b[0;34;40m"},   {0x02, "\x1b[0;32;40m"}, {0x03, "\x1b[0;36;40m"},
        {0x04, "\x1b[0;31;40m"},   {0x05, "\x1b[0;35;40m"}, {0x06, "\x1b[0;33;40m"},
        {0x0E, "\x1b[0;93;40m"},   {0x09, "\x1b[0;94;40m"}, {0x0C, "\x1b[0;91;40m"},
        {0x1F, "\x1b[0;97;44m"},   {0x4F, "\x1b[0;97;41m"}, {0x70, "\x1b[0;30;47m"},
        {0x74, "\x1b[0;31;47m"},   {0x30, "\x1b[0;30;46m"}, {0x60, "\x1b[0;30;43m"},
        {0x8F, "\x1b[0;5;97;40m"},  // the high bit blinks, as in the PC's text mode
    };
    settle();
    for (const Case& c : cases) {
        put(1, 1, 'c', 0x00);
        render();
        put(1, 1, 'c', c.attribute);
        EXPECT_EQ(std::string("\x1b[2;2H") + c.sgr + "c", render())
            << std::hex << "attribute " << int(c.attribute);
    }
}

TEST_F(TerminalRendererTest, MonochromeShowsNormalInverseBrightUnderline) {
    struct Case {
        uint8_t attribute;
        const char* sgr;
        char shown;
    };
    const Case cases[] = {
        {0x07, "\x1b[0m", 'm'},   {0x70, "\x1b[0;7m", 'm'}, {0x0F, "\x1b[0;1m", 'm'},
        {0x01, "\x1b[0;4m", 'm'}, {0x00, "\x1b[0m", ' '},  // black on black hides
    };
    renderer.configure(80, 25, true, 437);
    settle();
    for (const Case& c : cases) {
        put(1, 1, 'n', 0x02);
        render();
        put(1, 1, 'm', c.attribute);
        EXPECT_EQ(std::string("\x1b[2;2H") + c.sgr + c.shown, render())
            << std::hex << "attribute " << int(c.attribute);
    }
    // No colour at all on a monochrome picture.
    put(0, 0, 'x', 0x70);
    put(0, 1, 'y', 0x07);
    renderer.invalidate();
    const std::string all = render();
    EXPECT_EQ(std::string::npos, all.find(";3")) << "no foreground colour";
    EXPECT_EQ(std::string::npos, all.find(";4")) << "no background colour";
}

TEST_F(TerminalRendererTest, BytesAreDrawnAsTheirPcGlyphs) {
    // In UTF-8 unless the case names another set: there a glyph the set
    // lacks is its look-alike, the frame + - |.
    struct Case {
        uint8_t byte;
        uint16_t codePage;
        const char* utf8;
        HostCharset charset = HostCharset::utf8;
    };
    const Case cases[] = {
        {0xC4, 437, "-", HostCharset::ascii},
        {0xB3, 437, "|", HostCharset::ascii},
        {0xDA, 437, "+", HostCharset::ascii},
        {0x10, 437, ">", HostCharset::ascii},  // the link marker
        {0x82, 437, "e", HostCharset::ascii},  // é: its base letter
        {0x82, 437, "\xe9", HostCharset::latin1},
        {0x8B, 852, "o", HostCharset::latin1},  // ő, which Latin-1 lacks
        {0x8B, 852, "\xf5", HostCharset::latin2},
        {0x10, 437, "\xe2\x96\xba"},  // ►
        {0x1A, 437, "\xe2\x86\x92"},  // →
        {0x1B, 437, "\xe2\x86\x90"},  // ← , not an ESC sent to the terminal
        {0x00, 437, " "},
        {0xC4, 437, "\xe2\x94\x80"},  // ─
        {0x82, 437, "\xc3\xa9"},      // é
        {0x85, 437, "\xc3\xa0"},      // à
        {0x85, 852, "\xc5\xaf"},      // ů
        {0x8B, 852, "\xc5\x91"},      // ő
        {'A', 852, "A"},
    };
    for (const Case& c : cases) {
        TerminalRenderer fresh;
        fresh.configure(80, 25, false, c.codePage, c.charset);
        put(0, 0, 'x', 0x07);
        fresh.render(cells.data(), cursor, output.data());
        put(0, 0, c.byte, 0x07);
        const size_t length = fresh.render(cells.data(), cursor, output.data());
        EXPECT_EQ(std::string("\x1b[1H") + c.utf8, std::string(output.data(), length))
            << std::hex << "byte " << int(c.byte) << " in " << std::dec << c.codePage;
    }
}

TEST_F(TerminalRendererTest, CursorFollowsTheBios) {
    settle();
    cursor.visible = true;
    cursor.row = 3;
    cursor.column = 4;
    EXPECT_EQ("\x1b[4;5H\x1b[?25h", render());
    EXPECT_EQ("", render());

    cursor.column = 5;
    EXPECT_EQ("\x1b[4;6H", render());

    // Drawing moves the terminal's cursor: it is hidden meanwhile and put
    // back afterwards.
    put(10, 0, 'd', 0x07);
    EXPECT_EQ("\x1b[?25l\x1b[11Hd\x1b[4;6H\x1b[?25h", render());

    cursor.visible = false;
    EXPECT_EQ("\x1b[?25l", render());

    // A cursor beyond the screen is not shown.
    cursor.visible = true;
    cursor.row = 25;
    EXPECT_EQ("", render());
}

TEST_F(TerminalRendererTest, SmallTerminalKeepsTheStatusLineAndShowsANotice) {
    putText(0, 0, "Title", 0x1F);
    putText(23, 0, " Error: no server", 0x4F);
    putText(24, 0, " Legend", 0x70);
    renderer.configure(60, 20, false, 437);
    const std::string first = render();
    // The notice at the right end of the title bar, the status line in the
    // terminal's last row, the legend nowhere.
    EXPECT_NE(std::string::npos,
              first.find("\x1b[1;27H\x1b[0;7mMake the terminal at least 80 x 25"))
        << first;
    EXPECT_NE(std::string::npos, first.find("Title"));
    EXPECT_NE(std::string::npos, first.find("\x1b[20H\x1b[0;97;41m Error: no server"));
    EXPECT_EQ(std::string::npos, first.find("Legend"));
    EXPECT_EQ(std::string::npos, first.find("\x1b[21")) << "nothing below the terminal";
    EXPECT_EQ(20, renderer.visibleRows()) << "rows 0 to 18 and the status line";
    EXPECT_EQ(60, renderer.visibleColumns());

    // Cells that the terminal cannot show send nothing: beyond the last
    // column, the rows cut out, the legend, the title under the notice.
    put(0, 70, '!', 0x07);
    put(19, 0, '!', 0x07);
    put(22, 0, '!', 0x07);
    put(24, 79, '!', 0x07);
    put(0, 30, '!', 0x07);
    EXPECT_EQ("", render());
    put(18, 59, '!', 0x07);
    EXPECT_EQ("\x1b[19;60H\x1b[0;37;40m!", render()) << "the notice left plain attributes";
    put(23, 3, '?', 0x4F);
    EXPECT_EQ("\x1b[20;4H\x1b[0;97;41m?", render()) << "the status line in the last row";

    // One row short of 25 (most terminals open at 80 x 24): every row but
    // the legend, in its own place.
    renderer.configure(80, 24, false, 437);
    const std::string oneShort = render();
    EXPECT_NE(std::string::npos,
              oneShort.find("\x1b[1;47H\x1b[0;7mMake the terminal at least 80 x 25"));
    EXPECT_NE(std::string::npos, oneShort.find("\x1b[24H\x1b[0;97;41m Er?or: no server"));
    EXPECT_NE(std::string::npos, oneShort.find("\x1b[23H!"));
    EXPECT_EQ(std::string::npos, oneShort.find("Legend"));
    EXPECT_EQ(24, renderer.visibleRows());

    // Full height but too narrow: the legend stays, the notice in the title.
    renderer.configure(70, 25, false, 437);
    const std::string narrowFull = render();
    EXPECT_NE(std::string::npos, narrowFull.find(" Legend"));
    EXPECT_NE(std::string::npos, narrowFull.find("\x1b[1;37H\x1b[0;7mMake"));

    // A spare row below the picture takes the notice.
    renderer.configure(70, 30, false, 437);
    EXPECT_NE(std::string::npos,
              render().find("\x1b[30H\x1b[0;7mMake the terminal at least 80 x 25"));

    // A very narrow terminal cuts the notice too.
    renderer.configure(10, 3, false, 437);
    const std::string narrow = render();
    EXPECT_NE(std::string::npos, narrow.find("Make the t\x1b[0m"));
    EXPECT_EQ(std::string::npos, narrow.find("Make the te"));
}

TEST_F(TerminalRendererTest, ResizeRedrawsEverything) {
    renderer.configure(100, 30, false, 437);
    settle();
    EXPECT_FALSE(renderer.noticeShown());

    renderer.configure(100, 30, false, 437);
    EXPECT_EQ("", render()) << "the same size again is no change";

    renderer.configure(80, 25, false, 437);
    const std::string bytes = render();
    EXPECT_EQ(0u, bytes.find("\x1b[0m\x1b[2J"));
    EXPECT_GT(bytes.size(), 2000u);

    // A size the terminal does not tell is taken as 80 x 25.
    renderer.configure(0, 0, false, 437);
    EXPECT_EQ("", render());
}

TEST(TerminalColour, FromNoColorAndTerm) {
    struct Case {
        const char* noColor;
        const char* term;
        bool colour;
    };
    const Case cases[] = {
        {nullptr, "xterm-256color", true},  {nullptr, "linux", true},
        {nullptr, "screen-256color", true}, {nullptr, "tmux-256color", true},
        {nullptr, "vte-256color", true},    {"", "xterm", true},
        {"1", "xterm-256color", false},     {"0", "xterm", false},
        {nullptr, nullptr, false},          {nullptr, "", false},
        {nullptr, "dumb", false},           {nullptr, "vt100", false},
        {nullptr, "vt220", false},          {nullptr, "xterm-mono", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.colour, terminalShowsColour(c.noColor, c.term))
            << (c.noColor ? c.noColor : "(unset)") << " / " << (c.term ? c.term : "(unset)");
    }
}

}  // namespace
