// The page screen: opening a page, downloading it when it is missing, and
// scrolling.
#include "tests/support/browser_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace browser_testing;

// ------------------------------------------------------------ pages

TEST_F(BrowserTest, EnterOpensThePageAndEscReturnsToTheContents) {
    // The cached page is reached by a search, so leaving it takes two steps: the first Esc returns
    // to the contents with the search still in place, the second ends the search and keeps its
    // result selected.
    fillCache();
    openByTitle("long page");
    keyboard.then([&] {
        EXPECT_EQ(Browser::pageMode, browser->currentMode());
        EXPECT_EQ(" Long page", screen.textAt(0, 0, 10));
        EXPECT_EQ("EN  1-22/100  ", titleRight(14));
        EXPECT_TRUE(screen.rowHasAttribute(0, 0x1F));
        EXPECT_EQ(" Line 000", pageRow(1));
        EXPECT_EQ(" Line 021", pageRow(22));
        EXPECT_EQ(" L05 Alpha then Beta", pageRow(6));
        // Alpha begins at text column 4, hence screen column 5; column 1 belongs to the plain text
        // before it.
        EXPECT_EQ(0x09, screen.attrAt(6, 5)) << "a link is light blue";
        EXPECT_EQ(0x07, screen.attrAt(6, 1));
        EXPECT_EQ(" Tab Next link  Enter Follow  Bksp Back  F2 Language  F3 Find  Esc Contents",
                  screen.rowTrimmed(24));
        EXPECT_EQ("", status()) << "a page opened normally clears the status line";
        // One fetch has already been counted by the time the page is shown, so it is taken off;
        // downloading the page would leave 1 here.
        EXPECT_EQ(0, remote.fetches() - 1) << "a cached page needs no transfer";
    });
    keyboard.add(key::escape);
    keyboard.then([&] {
        EXPECT_EQ(Browser::contentsMode, browser->currentMode());
        EXPECT_EQ(" Search: long page_", screen.textAt(22, 0, 19)) << "the search survives";
        EXPECT_EQ(" Long page", screen.textAt(2, 0, 10));
        EXPECT_TRUE(screen.rowHasAttribute(2, 0x1F));
    });
    keyboard.add(key::escape);
    keyboard.then([&] {
        EXPECT_EQ("Long page", selectedTitle()) << "Esc after a search keeps the page selected";
        EXPECT_EQ(" /long", screen.textAt(22, 0, 6));
    });
    run();
}

TEST_F(BrowserTest, PageMissingEverywhereShowsTheErrorAndStaysOnTheContents) {
    // The page is in neither place: its cached copy is removed and the server answers 550. The
    // browser must then stay in the contents mode it came from.
    fillCache();
    removeCached("/gone");
    openByTitle("gone page");
    keyboard.then([&] {
        EXPECT_EQ(Browser::contentsMode, browser->currentMode());
        EXPECT_EQ(" Error: Cannot download /EN/" + pageName(number("/gone")) + ": 550 No such file",
                  status());
        EXPECT_TRUE(screen.rowHasAttribute(23, 0x4F));
        EXPECT_EQ(" Gone page", screen.textAt(2, 0, 10)) << "the contents stay as they were";
        // Once its message is on the status line the error is cleared, so it cannot be mistaken
        // for the failure of a later action.
        EXPECT_FALSE(error.isSet());
    });
    run();
}

TEST_F(BrowserTest, MissingPageIsDownloadedWhenOpened) {
    fillCache();
    removeCached("/a");
    // The progress messages are replaced before the check executes, so status() would see only the
    // last one. Recording has to begin before run() to catch them all.
    screen.recordStatusLines(true);
    openByTitle("alpha");
    keyboard.then([&] {
        EXPECT_EQ(" Alpha", screen.textAt(0, 0, 6));
        EXPECT_TRUE(fileExists(cachedPath("/a")));
        const std::vector<std::string>& lines = screen.statusLines();
        // The bar marks the end of each recorded line: the first search below therefore matches a
        // line up to its end, while the second leaves open what follows the page name.
        std::string joined;
        for (const std::string& line : lines)
            joined += line + "|";
        EXPECT_NE(std::string::npos, joined.find(" Opening the page...|")) << joined;
        EXPECT_NE(std::string::npos, joined.find(" Downloading EN " + pageName(number("/a"))))
            << joined;
        EXPECT_EQ("", lines.back());
    });
    run();
}

TEST_F(BrowserTest, ScrollingALongPage) {
    fillCache();
    openByTitle("long page");
    long presents = 0;
    keyboard.then([&] { presents = screen.presents(); });
    keyboard.add({key::up, key::home, key::pageUp});
    keyboard.then([&] {
        EXPECT_EQ(0, browser->topLine());
        EXPECT_EQ(presents, screen.presents()) << "nothing moved, nothing redrawn";
    });
    keyboard.add(key::down);
    keyboard.then([&] {
        EXPECT_EQ(1, browser->topLine());
        EXPECT_EQ(" Line 001", pageRow(1));
        // The title counts lines from 1: a first line of 1 on 22 rows reads 2-23.
        EXPECT_EQ("EN  2-23/100  ", titleRight(14));
    });
    keyboard.add({key::home, key::pageDown});
    keyboard.then([&] {
        EXPECT_EQ(21, browser->topLine());
        EXPECT_EQ("EN  22-43/100  ", titleRight(15));
        EXPECT_EQ(" Line 021", pageRow(1));
        EXPECT_EQ(" Line 042", pageRow(22));
    });
    keyboard.add(key::pageUp);
    keyboard.then([&] { EXPECT_EQ(0, browser->topLine()); });
    keyboard.add(key::end);
    keyboard.then([&] {
        EXPECT_EQ(78, browser->topLine());
        EXPECT_EQ("EN  79-100/100  ", titleRight(16));
        EXPECT_EQ(" Line 099", pageRow(22));
        // Taken afresh because the moves since the first reading have presented the screen; only
        // the keys after End are to be measured.
        presents = screen.presents();
    });
    keyboard.add({key::down, key::pageDown, key::end});
    keyboard.then([&] {
        EXPECT_EQ(78, browser->topLine()) << "the last screen is always full";
        EXPECT_EQ(presents, screen.presents());
    });
    keyboard.add(key::up);
    keyboard.then([&] { EXPECT_EQ(77, browser->topLine()); });
    run();
}

// Ten lines fit on the 22 rows, so the first line can only be 0 and every movement key is without
// effect.
TEST_F(BrowserTest, ShortPageNeverScrolls) {
    fillCache();
    openByTitle("plain page");
    long presents = 0;
    keyboard.then([&] {
        EXPECT_EQ("EN  1-10/10  ", titleRight(13));
        EXPECT_EQ(" Plain 9", pageRow(10));
        // The rows below the last line must be blank across all 80 columns, or remains of the
        // contents would show through.
        for (int row = 11; row <= 22; ++row)
            EXPECT_EQ(std::string(80, ' '), screen.rowText(row)) << row;
        presents = screen.presents();
    });
    keyboard.add({key::down, key::pageDown, key::end, key::up, key::home, key::pageUp});
    keyboard.then([&] {
        EXPECT_EQ(0, browser->topLine());
        EXPECT_EQ(presents, screen.presents());
    });
    keyboard.add(key::tab);
    keyboard.then([&] { EXPECT_EQ(" There are no links on this page", status()); });
    // Enter has its own message, which replaces the one Tab left even though there is nothing to
    // select.
    keyboard.add(key::enter);
    keyboard.then([&] { EXPECT_EQ(" Select a link with Tab first", status()); });
    run();
}

TEST_F(BrowserTest, PageWithoutBodyLines) {
    fillCache();
    openByTitle("empty page");
    keyboard.then([&] {
        EXPECT_EQ(" Empty page", screen.textAt(0, 0, 11));
        // With no lines the range is 0-0 and not 1-0, so the usual counting from 1 needs a case of
        // its own.
        EXPECT_EQ("EN  0-0/0  ", titleRight(11));
        for (int row = 1; row <= 22; ++row)
            EXPECT_EQ(std::string(80, ' '), screen.rowText(row)) << row;
    });
    // Shift+Tab has to come before Tab here: after it, the message Tab leaves on the status line
    // would hide whether Shift+Tab had shown anything.
    keyboard.add(key::shiftTab);
    keyboard.then([&] { EXPECT_EQ("", status()) << "Shift+Tab shows nothing"; });
    keyboard.add(key::tab);
    keyboard.then([&] { EXPECT_EQ(" There are no links on this page", status()); });
    run();
}

TEST_F(BrowserTest, TruncatedPageSaysWhereTheRestIs) {
    fillCache();
    openByTitle("big page");
    keyboard.then([&] {
        // Unlike a page that opens normally, this one leaves a message on the status line, with
        // the address of the full text.
        EXPECT_EQ(" The page is too long, the end is left out: https://wiki.example/en/big",
                  status());
        EXPECT_EQ("EN  1-22/5997  ", titleRight(15));
        EXPECT_EQ(0x17, screen.attrAt(1, 2));
        // Column 79 lies beyond the text and still has the blue background, so the shading fills
        // the row and does not end with the words.
        EXPECT_EQ(0x10, screen.attrAt(1, 79)) << "a shaded line is blue to the edge";
    });
    keyboard.add(key::end);
    // Lines are numbered from 0, so the last of 5997 is 5996.
    keyboard.then([&] { EXPECT_EQ("  big 5996", pageRow(22)); });
    run();
}

// ------------------------------------------------------------ partial redraws

TEST_F(BrowserTest, DownScrollsTheScreenAndDrawsOneRow) {
    fillCache();
    openByTitle("long page");
    long scrolls = 0;
    long writes = 0;
    keyboard.then([&] {
        scrolls = screen.scrolls();
        writes = screen.cellWrites();
    });
    keyboard.add(key::down);
    keyboard.then([&] {
        // One scroll and 80 + 14 = 94 cells replace the 22 * 80 = 1760 cells of a complete redraw
        // of the page rows.
        EXPECT_EQ(scrolls + 1, screen.scrolls());
        // The row that came into view and the position on the title bar
        // ("EN  2-23/100 " and the blank column after it).
        EXPECT_EQ(80 + 14, screen.cellWrites() - writes);
        EXPECT_EQ(" Line 001", pageRow(1));
        EXPECT_EQ(" Line 022", pageRow(22));
        EXPECT_EQ("EN  2-23/100  ", titleRight(14));
        scrolls = screen.scrolls();
    });
    keyboard.add(key::end);
    keyboard.then([&] {
        EXPECT_EQ(scrolls, screen.scrolls()) << "a jump past a screen draws every row";
        EXPECT_EQ(" Line 099", pageRow(22));
    });
    run();
}

TEST_F(BrowserTest, PartialPageRedrawsLeaveTheScreenAsAWholeRedrawWould) {
    fillCache();
    // Scrolls of every size, link selections and finds (a match marked,
    // moved and gone) follow one another for a few keys between the
    // comparisons, as they do when someone reads.
    const uint16_t pageKeys[] = {key::up,   key::down, key::pageUp, key::pageDown,
                                 key::home, key::end,  key::tab,    key::shiftTab,
                                 key::f3,   key::f3,   key::shiftF3};
    // The fixed seed gives the same keys on each run, so a failure can be repeated. Adding or
    // removing a call of next changes all the picks after it.
    RandomPicks next(20261225);
    openByTitle("long page");
    int compared = 0;
    std::string history;
    for (int step = 0; step < 2000; ++step) {
        // F3 is in the table twice and so has two chances in eleven. Esc and Backspace are left
        // out because they would leave the page.
        uint16_t key = pageKeys[next(sizeof pageKeys / sizeof pageKeys[0])];
        keyboard.add(key);
        history += std::to_string(key >> 8) + " ";
        if (key == key::f3) {
            // A text on some lines, or Enter alone for the next match.
            char text[16];
            std::snprintf(text, sizeof text, "ne %02u", static_cast<unsigned>(next(12)));
            if (next(2) == 0)
                keyboard.type(text);
            // Enter ends the prompt that F3 opens; without it the next keys would go to the prompt
            // and not to the page.
            keyboard.add(key::enter);
            history += std::string(text) + " ";
        }
        if (next(3) != 0)
            continue;
        // The step is copied, but history is shared and complete by the time the checks execute: a
        // failure prints the keys of all 2000 steps, and the step number tells how far they had
        // been sent.
        keyboard.then([&, step] {
            ASSERT_EQ(Browser::pageMode, browser->currentMode()) << "step " << step;
            ASSERT_TRUE(sameAsWholeRedraw()) << "after step " << step << ", keys: " << history;
            ++compared;
        });
    }
    run();
    // About one step in three is compared, some 667 of 2000. Only comparisons that passed are
    // counted, so this limit and the one on scrolls keep the test from succeeding without having
    // tried much.
    EXPECT_GT(compared, 500);
    EXPECT_GT(screen.scrolls(), 100) << "the keys scrolled the screen";
}

}  // namespace
