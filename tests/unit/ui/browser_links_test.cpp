// Links on a page: Tab and Shift+Tab, following them and going back.
#include "tests/support/browser_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace browser_testing;

// ------------------------------------------------------------ links

struct LinkStep {
    // Each step sends one key and states the whole selection expected after it, so a step's result
    // depends on the ones before it and the table cannot be reordered freely.
    uint16_t key;
    int16_t line;  // selected link afterwards
    // Counted from 0 in the text of the page, which is drawn one cell further right: column 4
    // appears in screen column 5.
    int16_t column;
    int16_t top;  // first visible line afterwards
    // Borrowed from a std::string of the test, which has to live until run() has returned.
    const char* status;
};

TEST_F(BrowserTest, TabAndShiftTabWalkTheLinksOfThePageAndWrap) {
    fillCache();
    openByTitle("long page");
    const std::string toAlpha = std::string(" ") + arrow + " Alpha";
    // The hex escape ends at the t because that is no hex digit; a following letter from a to f
    // would be taken into the escape.
    const std::string toBeta = std::string(" ") + arrow + " B\x82ta";
    const std::string toChain = std::string(" ") + arrow + " Chain 01";
    const std::string toWeb = " Web: https://example.org/x";
    const LinkStep steps[] = {
        {key::tab, 5, 4, 0, toAlpha.c_str()},        {key::tab, 5, 15, 0, toBeta.c_str()},
        {key::tab, 40, 4, 29, toWeb.c_str()},    // below the screen: centred
        {key::tab, 97, 4, 78, toChain.c_str()},  // as near the centre as the end allows
        {key::tab, 5, 4, 0, toAlpha.c_str()},    // wraps to the first link
        {key::shiftTab, 97, 4, 78, toChain.c_str()}, {key::shiftTab, 40, 4, 29, toWeb.c_str()},
        {key::shiftTab, 5, 15, 0, toBeta.c_str()},   {key::shiftTab, 5, 4, 0, toAlpha.c_str()},
    };
    for (const LinkStep& step : steps) {
        keyboard.add(step.key);
        // The step is captured by copy because the loop is long over when the check executes; a
        // reference to the loop variable would dangle.
        keyboard.then([&, step] {
            const LinkSelection& link = browser->linkSelection();
            EXPECT_EQ(step.line, link.line) << step.status;
            EXPECT_EQ(step.column, link.column) << step.status;
            EXPECT_EQ(step.top, browser->topLine()) << step.status;
            EXPECT_EQ(step.status, status());
            int row = step.line - step.top + 1;
            int length = link.length;
            EXPECT_TRUE(
                screen.rowHasAttribute(row, 0x70, 1 + step.column, 1 + step.column + length))
                << step.status << ": " << screen.rowAttributes(row);
            // The text is drawn one cell to the right, so the screen column with the link's own
            // number is the cell just before it.
            EXPECT_EQ(0x07, screen.attrAt(row, step.column)) << "only the link is grey";
        });
    }
    run();
}

TEST_F(BrowserTest, LinkSearchStartsFromTheVisibleLines) {
    fillCache();
    openByTitle("long page");
    keyboard.add(key::shiftTab);
    keyboard.then([&] {
        EXPECT_EQ(5, browser->linkSelection().line) << "the last link on or above the last row";
        EXPECT_EQ(15, browser->linkSelection().column);
    });
    keyboard.add(key::escape);
    keyboard.add(key::enter);  // the same page again, from the top, nothing selected
    keyboard.add(key::pageDown);
    keyboard.add(key::tab);
    keyboard.then([&] {
        EXPECT_EQ(40, browser->linkSelection().line) << "the first link at or below line 21";
        EXPECT_EQ(21, browser->topLine()) << "a visible link does not scroll";
    });
    // A web address is only reported on the status line: the title stays and no history entry is
    // made, since no page was left.
    keyboard.add(key::enter);
    keyboard.then([&] {
        EXPECT_EQ(" A web page, open it in a browser: https://example.org/x", status());
        EXPECT_EQ(" Long page", screen.textAt(0, 0, 10));
        EXPECT_EQ(0, browser->backHistory().size());
    });
    run();
}

TEST_F(BrowserTest, ScrollingTheSelectedLinkOutOfViewClearsIt) {
    fillCache();
    openByTitle("long page");
    keyboard.add(key::tab);
    keyboard.repeat(key::down, 5);
    keyboard.then([&] {
        EXPECT_EQ(5, browser->topLine());
        EXPECT_EQ(5, browser->linkSelection().line);
        EXPECT_EQ(std::string(" ") + arrow + " Alpha", status());
        EXPECT_EQ(0x70, screen.attrAt(1, 5));
    });
    keyboard.add(key::down);
    keyboard.then([&] {
        EXPECT_EQ(-1, browser->linkSelection().line);
        EXPECT_EQ("", status());
        EXPECT_TRUE(screen.rowHasAttribute(23, 0x0F));
    });
    // The selection is really gone and not just undrawn: Enter has no link to follow and asks for
    // one.
    keyboard.add(key::enter);
    keyboard.then([&] { EXPECT_EQ(" Select a link with Tab first", status()); });
    run();
}

// From a lone link the search wraps round to the same link in both directions. The length of 8 is
// that of "Chain 06".
TEST_F(BrowserTest, TheOnlyLinkOfAPageIsFoundAgain) {
    fillCache();
    openByTitle("chain 05");
    for (uint16_t key : {key::tab, key::tab, key::shiftTab, key::shiftTab}) {
        keyboard.add(key);
        keyboard.then([&] {
            EXPECT_EQ(0, browser->linkSelection().line);
            EXPECT_EQ(5, browser->linkSelection().column);
            EXPECT_EQ(8, browser->linkSelection().length);
            EXPECT_EQ(std::string(" ") + arrow + " Chain 06", status());
        });
    }
    run();
}

TEST_F(BrowserTest, FollowingThirtyThreeLinksKeepsThirtyTwoToGoBack) {
    fillCache();
    openByTitle("chain");  // Chain 01, the first match
    // Tab is needed before each Enter because a followed page opens with nothing selected. One Tab
    // picks the first link, which leads to the next page of the chain.
    for (int i = 0; i < 33; ++i)
        keyboard.add({key::tab, key::enter});
    keyboard.then([&] {
        EXPECT_EQ(" Chain 34", screen.textAt(0, 0, 9));
        EXPECT_EQ(32, browser->backHistory().size());
    });
    // Leaving Chain 01 to Chain 33 makes 33 entries for 32 places, so the oldest, Chain 01, is
    // dropped and the way back ends at Chain 02.
    for (int page = 33; page >= 2; --page) {
        keyboard.add(key::backspace);
        keyboard.then([&, page] {
            EXPECT_EQ(" Chain " + twoDigits(page), screen.textAt(0, 0, 9));
            EXPECT_EQ(Browser::pageMode, browser->currentMode());
            // The followed link is selected again and its target shown.
            EXPECT_EQ(0, browser->linkSelection().line);
            EXPECT_EQ(5, browser->linkSelection().column);
            EXPECT_EQ(std::string(" ") + arrow + " Chain " + twoDigits(page + 1), status());
        });
    }
    keyboard.add(key::backspace);
    keyboard.then([&] {
        EXPECT_EQ(Browser::contentsMode, browser->currentMode()) << "Chain 01 is not shown again";
        // The contents select the page that was last on the screen, not Chain 01 from which the
        // walk began.
        EXPECT_EQ("Chain 02", selectedTitle());
        EXPECT_EQ("", status());
    });
    run();
}

TEST_F(BrowserTest, BackRestoresTheFirstLineAndTheFollowedLink) {
    fillCache();
    openByTitle("long page");
    keyboard.add({key::end, key::tab});
    keyboard.then([&] {
        EXPECT_EQ(97, browser->linkSelection().line) << "the first link at or below line 78";
    });
    keyboard.add(key::enter);
    keyboard.then([&] {
        EXPECT_EQ(" Chain 01", screen.textAt(0, 0, 9));
        EXPECT_EQ(1, browser->backHistory().size());
        EXPECT_EQ(-1, browser->linkSelection().line);
    });
    // Left goes back just as Backspace does.
    keyboard.add(key::left);
    keyboard.then([&] {
        EXPECT_EQ(" Long page", screen.textAt(0, 0, 10));
        EXPECT_EQ(78, browser->topLine());
        EXPECT_EQ(97, browser->linkSelection().line);
        EXPECT_EQ(std::string(" ") + arrow + " Chain 01", status());
        EXPECT_TRUE(screen.rowHasAttribute(20, 0x70, 5, 10)) << screen.rowAttributes(20);
    });
    keyboard.add(key::backspace);
    keyboard.then([&] {
        EXPECT_EQ(Browser::contentsMode, browser->currentMode()) << "an empty history: contents";
        EXPECT_EQ("Long page", selectedTitle());
    });
    run();
}

TEST_F(BrowserTest, FailedFollowKeepsThePageAndTheHistory) {
    fillCache();
    removeCached("/gone");
    openByTitle("chain 01");
    // The second link of Chain 02 is the missing page. One successful step comes first so that the
    // history has an entry which the failure could damage.
    keyboard.add({key::tab, key::enter, key::tab, key::tab});
    keyboard.then([&] {
        EXPECT_EQ(std::string(" ") + arrow + " Gone page", status());
        EXPECT_EQ(1, browser->backHistory().size());
    });
    keyboard.add(key::enter);
    keyboard.then([&] {
        EXPECT_EQ(" Chain 02", screen.textAt(0, 0, 9)) << "the page stays on the screen";
        EXPECT_EQ(" Error: Cannot download /EN/" + pageName(number("/gone")) + ": 550 No such file",
                  status());
        EXPECT_TRUE(screen.rowHasAttribute(23, 0x4F));
        EXPECT_EQ(1, browser->backHistory().size());
        // The title alone would not prove this: the screen could still show Chain 02 while the
        // document had no page or another one open.
        EXPECT_EQ(number("/c02"), document.pageNumber()) << "the page is open again";
    });
    keyboard.add(key::pageDown);  // still a working page
    keyboard.add(key::tab);
    keyboard.then([&] { EXPECT_EQ(std::string(" ") + arrow + " Chain 03", status()); });
    keyboard.add(key::backspace);
    keyboard.then(
        [&] { EXPECT_EQ(" Chain 01", screen.textAt(0, 0, 9)) << "back to the page before"; });
    run();
}

TEST_F(BrowserTest, AFailedFollowWithAFullHistoryKeepsEveryEntry) {
    fillCache();
    openByTitle("chain 01");
    for (int i = 0; i < 32; ++i)
        keyboard.add({key::tab, key::enter});
    // The cache and the server are changed from within the queue, after the 32 steps have been
    // made. The ASSERT leaves only this lambda; the keys queued after it are still sent.
    keyboard.then([&] {
        EXPECT_EQ(" Chain 33", screen.textAt(0, 0, 9));
        ASSERT_EQ(32, browser->backHistory().size());
        // The next page can now come from nowhere.
        removeCached("/c34");
        remote.setUnreachable(true, "Cannot connect to 127.0.0.1:21");
    });
    keyboard.add({key::tab, key::enter});
    keyboard.then([&] {
        EXPECT_EQ(" Chain 33", screen.textAt(0, 0, 9)) << "the page stays on the screen";
        EXPECT_EQ(" Error: Cannot connect to 127.0.0.1:21", status());
        EXPECT_EQ(32, browser->backHistory().size())
            << "a failed step leaves the history as it was";
    });
    // Going all the way down to Chain 01 shows that the failed step did not push out the oldest
    // entry to make room for a new one.
    for (int page = 32; page >= 1; --page) {
        keyboard.add(key::backspace);
        keyboard.then([&, page] {
            EXPECT_EQ(" Chain " + twoDigits(page), screen.textAt(0, 0, 9));
            EXPECT_EQ(Browser::pageMode, browser->currentMode());
        });
    }
    keyboard.add(key::backspace);
    keyboard.then([&] { EXPECT_EQ(Browser::contentsMode, browser->currentMode()); });
    run();
}

TEST_F(BrowserTest, KeysOnThePageScreen) {
    fillCache();
    openByTitle("long page");
    long presents = 0;
    int connections = 0;
    // The counters are read once the page is open, so that opening it is not counted against the
    // keys that follow.
    keyboard.then([&] {
        presents = screen.presents();
        connections = remote.connectAttempts();
    });
    // F6, Right, a letter and a key with character 0xE0 do nothing here.
    keyboard.add({key::f6, key::right, 'x', 0x00E0, 0x0001});
    keyboard.then([&] {
        EXPECT_EQ(presents, screen.presents());
        EXPECT_EQ(connections, remote.connectAttempts()) << "F6 downloads nothing on a page";
        EXPECT_EQ(Browser::pageMode, browser->currentMode());
    });
    // This key has 0xE0 in its low byte like the ignored 0x00E0 above, but a high byte of 0x50, so
    // the low byte alone must not decide that a key is dropped.
    keyboard.add(0x50E0);  // the grey Down key scrolls
    keyboard.then([&] { EXPECT_EQ(1, browser->topLine()); });
    // Esc, Enter, Esc goes to the contents, into the page again and out again; the second Esc must
    // also end at the contents and not close the browser.
    keyboard.add({key::escape, key::enter, key::escape});
    keyboard.then([&] {
        EXPECT_EQ(Browser::contentsMode, browser->currentMode()) << "Esc never leaves from a page";
        EXPECT_TRUE(screen.isOpen());
    });
    run();
}

}  // namespace
