// DosScreen over the machine's real video memory and BIOS video services.
// The terminal is not drawn on (the output is switched off before the first
// video call); the adapter is a colour one, switched to mode 7 where a test
// needs the monochrome adapter's behaviour.
#include "dos/dos_screen.h"

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "machine/machine.h"
#include "machine/posix/terminal_session.h"
#include "machine/posix/video_host.h"

namespace {

class DosScreenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The adapter is chosen from the environment on the first video
        // call: make it a colour one whatever terminal runs the tests.
        unsetenv("NO_COLOR");
        setenv("TERM", "xterm-256color", 1);
        terminalUseOutput(-1);
    }

    // A screen opened on the adapter in the given text mode.
    static void openIn(DosScreen& screen, uint8_t mode) {
        biosSetVideoMode(mode);
        screen.open();
    }

    static const uint8_t* memoryAt(uint16_t segment) { return videoMemory(segment); }
};

TEST_F(DosScreenTest, ColourCellHoldsCharacterThenAttribute) {
    DosScreen screen(true);
    openIn(screen, videoModeColourText);
    ASSERT_EQ(videoModeColourText, biosGetVideoMode());

    screen.putCell(0, 'A', 0x1F);
    EXPECT_EQ(0x1F41, screen.getCell(0));
    const uint8_t* video = memoryAt(videoSegmentColour);
    EXPECT_EQ('A', video[0]);
    EXPECT_EQ(0x1F, video[1]);

    // Colours pass unchanged on a colour adapter.
    screen.putCell(81, 'b', 0x74);
    EXPECT_EQ(0x7462, screen.getCell(81));
}

TEST_F(DosScreenTest, MonochromeAdapterShowsNormalInverseAndUnderlined) {
    DosScreen screen(true);
    openIn(screen, videoModeMonoText);
    ASSERT_EQ(videoModeMonoText, biosGetVideoMode());

    struct Case {
        uint8_t given;
        uint8_t stored;
    };
    const Case cases[] = {
        {0x1F, 0x70},
        {0x4F, 0x70},
        {0x70, 0x70},
        {0x74, 0x70},
        {0x10, 0x70},
        {0x07, 0x07},
        {0x0F, 0x07},
        {0x0E, 0x07},
        {0x08, 0x07},
        {0x00, 0x07},
        // Blue on black is what the adapter underlines: a link stays marked.
        {0x01, 0x01},
        {0x09, 0x09},
        {0x19, 0x70},
        {0x0B, 0x07},
        {0x03, 0x07},
    };
    for (const Case& c : cases) {
        screen.putCell(5, 'x', c.given);
        EXPECT_EQ(c.stored, screen.getCell(5) >> 8) << std::hex << "attribute " << int(c.given);
        EXPECT_EQ('x', screen.getCell(5) & 0xFF);
    }
    // The monochrome adapter's memory is the one written.
    EXPECT_EQ('x', memoryAt(videoSegmentMono)[10]);
}

TEST_F(DosScreenTest, IndexesOutsideTheScreenChangeNothing) {
    DosScreen screen(true);
    openIn(screen, videoModeColourText);

    screen.putCell(1999, 'Z', 0x4F);
    const uint8_t* video = memoryAt(videoSegmentColour);
    EXPECT_EQ('Z', video[3998]);
    EXPECT_EQ(0x4F, video[3999]);
    EXPECT_EQ(0x4F5A, screen.getCell(1999));

    uint8_t before[videoMemorySize];
    std::memcpy(before, video, sizeof before);
    const uint16_t outside[] = {2000, 2001, 32767, 32768, 65535};
    for (uint16_t index : outside) {
        screen.putCell(index, '!', 0x1F);
        EXPECT_EQ(0, std::memcmp(before, video, sizeof before)) << "index " << index;
    }
}

TEST_F(DosScreenTest, ARunOfCellsLeavesWhatOneCellAtATimeLeaves) {
    // Runs wholly on the screen, cut at either end, and wholly outside it,
    // on both adapters: the video memory after putCells must be the one
    // that putCell for each cell leaves.
    struct Case {
        uint16_t index;
        uint16_t count;
    };
    const Case cases[] = {{0, 80},     {1920, 80},  {1990, 20}, {65530, 12}, {65535, 1},  {2000, 5},
                          {32767, 40}, {32768, 40}, {400, 0},   {0, 2000},   {65436, 200}};
    uint16_t cells[2000];
    for (uint16_t i = 0; i < 2000; ++i)
        cells[i] = static_cast<uint16_t>(('a' + i % 26) | ((0x10 + i % 0xE0) << 8));
    const uint8_t modes[] = {videoModeColourText, videoModeMonoText};
    for (uint8_t mode : modes) {
        DosScreen screen(true);
        openIn(screen, mode);
        const uint8_t* video =
            memoryAt(mode == videoModeMonoText ? videoSegmentMono : videoSegmentColour);
        for (const Case& c : cases) {
            for (uint16_t index = 0; index < videoCells; ++index)
                screen.putCell(index, '.', 0x07);
            for (uint16_t i = 0; i < c.count; ++i)
                screen.putCell(static_cast<uint16_t>(c.index + i), static_cast<uint8_t>(cells[i]),
                               static_cast<uint8_t>(cells[i] >> 8));
            uint8_t expected[videoMemorySize];
            std::memcpy(expected, video, sizeof expected);
            for (uint16_t index = 0; index < videoCells; ++index)
                screen.putCell(index, '.', 0x07);
            screen.putCells(c.index, cells, c.count);
            EXPECT_EQ(0, std::memcmp(expected, video, 2 * videoCells))
                << "mode " << int(mode) << ", " << c.count << " cells at " << c.index;
        }
    }
}

TEST_F(DosScreenTest, AScrollMovesWholeRowsAndBlanksTheRowsThatComeFree) {
    // Each row of the screen starts with its own letter; after the scroll
    // row r holds the letter of the row it came from, '.' for a blank.
    struct Case {
        uint8_t top;
        uint8_t bottom;
        int16_t lines;
        const char* rows;  // the 25 rows' letters afterwards
    };
    const Case cases[] = {
        {1, 22, 1, "acdefghijklmnopqrstuvw.xy"},   // Down on a page
        {1, 22, -1, "a.bcdefghijklmnopqrstuvxy"},  // Up
        {1, 22, 21, "aw.....................xy"},  // PgDn keeps one row
        {1, 22, -21, "a.....................bxy"},
        {1, 22, 22, "a......................xy"},  // the whole window
        {1, 22, -40, "a......................xy"},
        {0, 24, 24, "y........................"},
        {5, 5, 1, "abcde.ghijklmnopqrstuvwxy"},
        {3, 7, 0, "abcdefghijklmnopqrstuvwxy"},    // nothing to move
        {7, 3, 1, "abcdefghijklmnopqrstuvwxy"},    // no window
        {20, 30, 1, "abcdefghijklmnopqrstuvwxy"},  // past the screen
    };
    const uint8_t modes[] = {videoModeColourText, videoModeMonoText};
    for (uint8_t mode : modes) {
        DosScreen screen(true);
        openIn(screen, mode);
        // The blanks take the attribute as a cell of it would show it.
        screen.putCell(0, ' ', 0x17);
        const uint8_t blank = static_cast<uint8_t>(screen.getCell(0) >> 8);
        for (const Case& c : cases) {
            for (uint16_t row = 0; row < 25; ++row)
                for (uint16_t column = 0; column < 80; ++column)
                    screen.putCell(static_cast<uint16_t>(row * 80 + column),
                                   static_cast<uint8_t>('a' + row), 0x1E);
            screen.scroll(c.top, c.bottom, c.lines, 0x17);
            for (uint16_t row = 0; row < 25; ++row) {
                uint16_t first = screen.getCell(static_cast<uint16_t>(row * 80));
                uint16_t last = screen.getCell(static_cast<uint16_t>(row * 80 + 79));
                EXPECT_EQ(first, last) << "row " << row << " moves whole";
                char expected = c.rows[row];
                uint8_t attribute = static_cast<uint8_t>(first >> 8);
                if (expected == '.') {
                    EXPECT_EQ(' ', static_cast<char>(first)) << "row " << row;
                    EXPECT_EQ(blank, attribute) << "row " << row;
                } else {
                    EXPECT_EQ(expected, static_cast<char>(first))
                        << "mode " << int(mode) << ", rows " << int(c.top) << "-" << int(c.bottom)
                        << " by " << c.lines << ", row " << row;
                }
            }
        }
    }
}

TEST_F(DosScreenTest, CloseLeavesABlankScreenWithTheCursorHome) {
    const uint8_t modes[] = {videoModeColourText, videoModeMonoText};
    for (uint8_t mode : modes) {
        DosScreen screen(true);
        openIn(screen, mode);
        screen.hideCursor();
        screen.setCursor(12, 40);
        for (uint16_t index = 0; index < videoCells; ++index) {
            screen.putCell(index, static_cast<uint8_t>('A' + index % 26), 0x1F);
        }

        screen.close();

        for (uint16_t index = 0; index < videoCells; ++index) {
            ASSERT_EQ(0x0720, screen.getCell(index)) << "mode " << int(mode) << " cell " << index;
        }
        VideoHostState state;
        videoHostState(state);
        EXPECT_EQ(0, state.cursorShape & cursorShapeOff) << "mode " << int(mode);
        EXPECT_EQ(mode == videoModeMonoText ? cursorShapeMono : cursorShapeColour,
                  state.cursorShape);
        EXPECT_EQ(0, state.cursorRow);
        EXPECT_EQ(0, state.cursorColumn);
    }
}

TEST_F(DosScreenTest, CursorGoesThroughTheBios) {
    DosScreen screen(true);
    openIn(screen, videoModeColourText);
    VideoHostState state;

    screen.hideCursor();
    videoHostState(state);
    EXPECT_EQ(cursorShapeOff, state.cursorShape);

    screen.setCursor(24, 79);
    videoHostState(state);
    EXPECT_EQ(24, state.cursorRow);
    EXPECT_EQ(79, state.cursorColumn);
}

TEST_F(DosScreenTest, WithoutDetectionOpenSetsColourTextMode) {
    biosSetVideoMode(videoModeMonoText);
    DosScreen screen(false);
    screen.putCell(7, 'q', 0x1F);

    screen.open();

    EXPECT_EQ(videoModeColourText, biosGetVideoMode());
    EXPECT_EQ(0x0720, screen.getCell(7)) << "setting the mode clears the screen";
    screen.putCell(7, 'q', 0x1F);
    EXPECT_EQ(0x1F71, screen.getCell(7)) << "colours are kept";
}

}  // namespace
