/*
 * Drives a ScreenFrame over an in-memory screen of 25 rows and 80 columns and reads back what the
 * calls left there: text, attributes, cursor and the number of presents. The frame draws through a
 * ScreenPainter, which writes its cells to the MemoryScreen. The fixture first fills the screen
 * with dots of attribute 0x00, so a cell that nobody drew differs from one that was blanked. Two
 * tests look at no cells: they ask the frame whose drawing is still there and whether everything
 * was forgotten.
 */
#include "ui/screen_frame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/error_text.h"
#include "store/page_index.h"
#include "store/run_cursor.h"
#include "tests/support/memory_screen.h"
#include "text/code_page.h"
#include "ui/colours.h"
#include "ui/list_view.h"
#include "ui/screen_painter.h"

namespace {

class ScreenFrameTest : public ::testing::Test {
protected:
    ScreenFrameTest() : painter(&screen), frame(&painter, "0.2.0") { screen.fill('.', 0x00); }

    // The order of these members matters: C++ builds them as declared, and painter takes the
    // address of screen, frame that of painter.
    MemoryScreen screen;
    ScreenPainter painter;
    ScreenFrame frame;
};

TEST_F(ScreenFrameTest, StatusShowsABlankAndAtMost78Characters) {
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += static_cast<char>('A' + i % 26);
    long presents = screen.presents();
    frame.status(text.c_str());
    // The row is full: one blank, 78 of the 100 characters and one blank make 80. Rows 22 and 24
    // must keep their dots, so a text that ran out of its row would show.
    EXPECT_EQ(" " + text.substr(0, 78) + " ", screen.rowText(23));
    EXPECT_TRUE(screen.rowHasAttribute(23, 0x0F));
    EXPECT_EQ(presents + 1, screen.presents());
    EXPECT_EQ(std::string(80, '.'), screen.rowText(22));
    EXPECT_EQ(std::string(80, '.'), screen.rowText(24));
}

TEST_F(ScreenFrameTest, EmptyStatusIsTheSameAsClearStatus) {
    frame.status("");
    EXPECT_EQ(std::string(80, ' '), screen.rowText(23));
    EXPECT_TRUE(screen.rowHasAttribute(23, 0x0F));

    screen.fill('.', 0x00);
    frame.clearStatus();
    EXPECT_EQ(std::string(80, ' '), screen.rowText(23));
    EXPECT_TRUE(screen.rowHasAttribute(23, 0x0F));
}

TEST_F(ScreenFrameTest, ErrorWithoutTextSaysFailedWhiteOnRed) {
    ErrorText error;
    frame.showError(error);
    EXPECT_EQ(" Error: failed", screen.rowTrimmed(23));
    EXPECT_TRUE(screen.rowHasAttribute(23, 0x4F)) << screen.rowAttributes(23);
}

TEST_F(ScreenFrameTest, ErrorTextIsCutAfterSeventyCharacters) {
    ErrorText error;
    error.set("%s", std::string(79, 'x').c_str());
    frame.showError(error);
    // The prefix takes 8 cells and the cut text 70, which leaves the last two of the 80 blank; 79
    // characters went in.
    EXPECT_EQ(" Error: " + std::string(70, 'x'), screen.rowTrimmed(23));
    EXPECT_TRUE(screen.rowHasAttribute(23, 0x4F));
}

TEST_F(ScreenFrameTest, TitleBarPutsTheRightTextBeforeTheLastColumn) {
    frame.drawTitleBar(std::string(90, 'L').c_str(), "RIGHT9CHR");
    // The 9 characters on the right stand in columns 70 to 78 and column 79 stays blank, so 70
    // columns are left for the 90 L's.
    EXPECT_EQ(std::string(70, 'L'), screen.textAt(0, 0, 70));
    EXPECT_EQ("RIGHT9CHR", screen.textAt(0, 70, 9));
    EXPECT_EQ(' ', screen.charAt(0, 79));
    EXPECT_TRUE(screen.rowHasAttribute(0, 0x1F));
    EXPECT_EQ(std::string(80, '.'), screen.rowText(1));
}

TEST_F(ScreenFrameTest, TitleBarFillsAShortLeftTextWithBlanks) {
    frame.drawTitleBar(" Left", "EN ");
    EXPECT_EQ(" Left" + std::string(71, ' ') + "EN  ", screen.rowText(0));
    EXPECT_TRUE(screen.rowHasAttribute(0, 0x1F));
}

TEST_F(ScreenFrameTest, OpenHidesTheCursorAndCloseBlanksTheScreen) {
    frame.open();
    EXPECT_TRUE(screen.isOpen());
    EXPECT_TRUE(screen.cursorHidden());
    frame.status("something");
    frame.close();
    EXPECT_FALSE(screen.isOpen());
    EXPECT_EQ(std::string(80, ' '), screen.rowText(23));
    EXPECT_TRUE(screen.rowHasAttribute(23, 0x07));
    EXPECT_EQ(0, screen.cursorRow());
    EXPECT_EQ(0, screen.cursorColumn());
}

TEST_F(ScreenFrameTest, ADrawerKeepsTheScreenUntilAnotherDrawsOrItIsForgotten) {
    // Each step: what happens, then whether the drawer that takes the
    // screen finds its own last drawing still there.
    enum Step { contents, page, forget, forgetAll, prompt, open, close };
    const struct {
        const char* name;
        std::vector<Step> steps;
        bool kept;
    } cases[] = {
        {"the first drawing", {contents}, false},
        {"the same drawer again", {contents, contents}, true},
        {"the page after the contents", {contents, page}, false},
        {"the contents back after the page", {contents, page, contents}, false},
        {"after forgetDrawing", {page, forget, page}, false},
        {"after forgetEverything", {page, forgetAll, page}, false},
        {"after the find prompt", {contents, prompt, contents}, false},
        {"after open", {page, open, page}, false},
        {"after close", {contents, close, contents}, false},
    };
    for (const auto& c : cases) {
        // A new frame for each case starts with no drawer on record; the painter and the screen
        // are shared, as the cells do not matter here.
        ScreenFrame fresh(&painter, "0.2.0");
        // Each take overwrites the answer, so the last take of a case is the one compared; a case
        // must therefore end in contents or page.
        bool kept = false;
        for (Step step : c.steps) {
            switch (step) {
                case contents:
                    kept = fresh.take(ScreenFrame::contentsDrawer);
                    break;
                case page:
                    kept = fresh.take(ScreenFrame::pageDrawer);
                    break;
                case forget:
                    fresh.forgetDrawing();
                    break;
                case forgetAll:
                    fresh.forgetEverything();
                    break;
                case prompt:
                    fresh.showFindPrompt("x", true);
                    break;
                case open:
                    fresh.open();
                    break;
                case close:
                    fresh.close();
                    break;
            }
        }
        EXPECT_EQ(c.kept, kept) << c.name;
    }
}

TEST_F(ScreenFrameTest, OnlyForgetEverythingCountsAsAForgetting) {
    uint16_t before = frame.forgettings();
    frame.forgetDrawing();
    frame.showFindPrompt("x", false);
    EXPECT_EQ(before, frame.forgettings());
    frame.forgetEverything();
    EXPECT_NE(before, frame.forgettings());
}

}  // namespace
