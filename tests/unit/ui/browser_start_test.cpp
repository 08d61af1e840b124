// The browser's start, with and without a cache and a network, and its end.
#include "tests/support/browser_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace browser_testing;

// ------------------------------------------------------------ start and end

TEST_F(BrowserTest, StartShowsTheContentsAndLooksForChanges) {
    fillCache();
    // The block is queued here but runs inside run(), when the keyboard script reaches it, so it
    // sees the browser while it is still open. What the end must leave behind is checked after
    // run() returns.
    keyboard.then([&] {
        EXPECT_TRUE(screen.isOpen());
        EXPECT_TRUE(screen.cursorHidden());
        EXPECT_EQ(" QUARVEL 0.2.0 - Velkarro Wiki", screen.textAt(0, 0, 30));
        EXPECT_EQ("EN  #1  ", titleRight(8));
        EXPECT_EQ(" Page", screen.textAt(1, 0, 5));
        EXPECT_EQ(2, contentsRow("Home"));
        EXPECT_TRUE(screen.rowHasAttribute(2, 0x1F));
        EXPECT_EQ(" /", screen.textAt(22, 0, 2));
        EXPECT_EQ(wiki->numbers.size(), static_cast<size_t>(index.count()));
        // The position starts at column 66. Comparing the rest of the trimmed row, not a fixed
        // width, also catches anything left behind the number.
        EXPECT_EQ("1/" + std::to_string(index.count()), screen.rowTrimmed(22).substr(66));
        EXPECT_EQ(" " + std::to_string(index.count()) + " pages, export #1", status());
        EXPECT_TRUE(screen.rowHasAttribute(23, 0x0F));
        EXPECT_EQ(1, remote.connections());
        EXPECT_STREQ("WIKI.INI", remote.fetchedName(0)) << "a current cache fetches nothing else";
        EXPECT_EQ(1, remote.fetches());
    });
    // The 3 is the number of looks that find no key before Down is delivered, and each such look
    // makes one idle call. The count expected after run() rests on this number, so both must
    // change together.
    keyboard.add(key::down, 3);
    run();
    EXPECT_EQ(3, idle.calls) << "the wait for a key drives the idle task";
    EXPECT_EQ(1, keyboard.begins());
    EXPECT_EQ(1, keyboard.ends());
    EXPECT_EQ(1, keyboard.extraEscapes()) << "one Esc leaves the contents";
    EXPECT_FALSE(screen.isOpen());
    for (int row = 0; row < 25; ++row)
        EXPECT_EQ(std::string(80, ' '), screen.rowText(row)) << row;
    EXPECT_EQ(0, screen.cursorRow());
    EXPECT_EQ(0, screen.cursorColumn());
    EXPECT_EQ(0, document.pageNumber()) << "the page file is closed";
}

TEST_F(BrowserTest, EmptyCacheIsFetchedAtTheStart) {
    keyboard.then([&] {
        EXPECT_EQ(" " + std::to_string(wiki->numbers.size()) + " pages, export #1 (new)", status());
        EXPECT_EQ(2, contentsRow("Home"));
        EXPECT_TRUE(fileExists(cacheFolder + "/EN/INDEX.TXT"));
    });
    run();
}

TEST_F(BrowserTest, StartWithoutNetworkAndCacheShowsAnEmptyListAndTheError) {
    // This must come before run(), because the browser connects as it starts.
    remote.setUnreachable(true, "Cannot connect to 127.0.0.1:21");
    keyboard.then([&] {
        for (int row = 2; row <= 21; ++row)
            EXPECT_EQ(std::string(80, ' '), screen.rowText(row)) << row;
        EXPECT_EQ("0/0", screen.textAt(22, 66, 3));
        EXPECT_EQ("EN  ", titleRight(4));
        EXPECT_EQ(" Error: Cannot connect to 127.0.0.1:21", status());
        EXPECT_TRUE(screen.rowHasAttribute(23, 0x4F)) << screen.rowAttributes(23);
        EXPECT_FALSE(error.isSet()) << "the browser clears the error after showing it";
    });
    // Enter must not leave the contents mode without a page to open, and neither Down nor End may
    // move the position off 0/0.
    keyboard.add({key::enter, key::down, key::end});  // nothing to do on an empty list
    keyboard.then([&] {
        EXPECT_EQ(Browser::contentsMode, browser->currentMode());
        EXPECT_EQ("0/0", screen.textAt(22, 66, 3));
    });
    run();
    EXPECT_EQ(1, keyboard.extraEscapes());
}

}  // namespace
