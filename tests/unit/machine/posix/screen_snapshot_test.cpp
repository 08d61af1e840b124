// The screen snapshot over the machine's real video memory, drawn through
// DosScreen as the program draws: the file must hold what the adapter holds
// (the cells byte for byte, the mode, the cursor) under a header that says
// what it is.
#include "machine/posix/screen_snapshot.h"

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "dos/dos_screen.h"
#include "machine/machine.h"
#include "machine/posix/terminal_session.h"

namespace {

uint16_t wordAt(const uint8_t* bytes, size_t offset) {
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

class ScreenSnapshotTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        unsetenv("NO_COLOR");
        setenv("TERM", "xterm-256color", 1);
        terminalUseOutput(-1);
    }
};

TEST_F(ScreenSnapshotTest, HoldsTheVideoMemoryAndTheCursorOfEitherAdapter) {
    struct Case {
        uint8_t mode;
        uint16_t codePage;
        bool cursorShown;
        uint8_t row, column;
        uint8_t attribute;        // as the program asks for it
        uint8_t storedAttribute;  // as the adapter keeps it
    };
    const Case cases[] = {
        {videoModeColourText, 437, true, 24, 79, 0x1E, 0x1E},
        {videoModeColourText, 852, false, 0, 0, 0x9F, 0x9F},
        {videoModeMonoText, 437, true, 12, 40, 0x1F, 0x70},
        {videoModeMonoText, 852, false, 3, 7, 0x01, 0x01},
    };
    for (const Case& c : cases) {
        DosScreen screen(true);
        biosSetVideoMode(c.mode);
        screen.open();
        for (uint16_t index = 0; index < videoCells; ++index) {
            screen.putCell(index, static_cast<uint8_t>(index * 7), c.attribute);
        }
        screen.putCell(81, 0xC4, c.attribute);  // a line-drawing byte
        if (c.cursorShown) {
            screen.setCursor(c.row, c.column);
        } else {
            screen.hideCursor();
            biosSetCursorPosition(0, c.row, c.column);
        }
        VideoHostState video;
        videoHostState(video);
        uint8_t file[snapshotSize];
        std::memset(file, 0xAA, sizeof file);

        snapshotEncode(video, c.codePage, file);

        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << ", code page " << c.codePage);
        EXPECT_EQ(0, std::memcmp("QVSCREEN", file, 8));
        EXPECT_EQ(1, file[8]);
        EXPECT_EQ(20, file[9]);
        EXPECT_EQ(c.codePage, wordAt(file, 10));
        EXPECT_EQ(c.mode, file[12]);
        EXPECT_EQ(80, file[13]);
        EXPECT_EQ(25, file[14]);
        EXPECT_EQ(c.row, file[15]);
        EXPECT_EQ(c.column, file[16]);
        EXPECT_EQ(0, file[17]);
        const uint16_t normalShape =
            c.mode == videoModeMonoText ? cursorShapeMono : cursorShapeColour;
        EXPECT_EQ(c.cursorShown ? normalShape : cursorShapeOff, wordAt(file, 18));
        EXPECT_EQ(0, std::memcmp(videoMemory(videoSegmentColour), file + 20, videoMemorySize));
        // Row by row, the character before its attribute.
        EXPECT_EQ(0xC4, file[20 + 2 * 81]);
        EXPECT_EQ(c.storedAttribute, file[20 + 2 * 81 + 1]);
        EXPECT_EQ(static_cast<uint8_t>(1999 * 7), file[20 + 2 * 1999]);
        EXPECT_EQ(c.storedAttribute, file[snapshotSize - 1]);
    }
}

}  // namespace
