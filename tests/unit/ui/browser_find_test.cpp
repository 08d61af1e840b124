// Finding text (F3) on a page and across the cached pages of the contents.
#include "tests/support/browser_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace browser_testing;

TEST_F(BrowserFindTest, TheContentsFindListsThePagesWhoseTextHoldsTheWord) {
    useExport(wiki->findExport);
    // These pages stay in the index but lose their cached text, so the find has to count them as
    // not searched.
    for (const char* route : {"/p02", "/p03", "/p40"})
        ASSERT_TRUE(shell("rm " + shellQuoted(cachedFile(route))));
    int fetches = 0;
    keyboard.then([&] { fetches = remote.fetches(); });
    keyboard.add(f3Key);
    keyboard.type("lan");
    keyboard.then([&] {
        EXPECT_EQ(" Find: lan_", status());
        EXPECT_TRUE(screen.rowHasAttribute(23, 0x0E)) << screen.rowAttributes(23);
        EXPECT_EQ(" Enter Search every cached page  Esc Give up  Enter alone: the last text again",
                  screen.rowTrimmed(24));
    });
    keyboard.type("tern");
    keyboard.add(key::enter);
    // The first look at the keyboard comes after 16 pages.
    keyboard.then([&] { EXPECT_EQ(" Searching 16 of 40", status()); });
    // The check above ran at the look after page 16. The remaining 24 pages have to be gone
    // through before the next block, or it would see a search still under way.
    letTheSearchRun();
    keyboard.then([&] {
        EXPECT_EQ(Browser::contentsMode, browser->currentMode());
        EXPECT_EQ(2, browser->listView().count) << "not /p05, which has it in its title only";
        EXPECT_EQ(" Page 07", screen.textAt(2, 0, 8));
        EXPECT_EQ(" Page 23", screen.textAt(3, 0, 8));
        EXPECT_EQ(std::string(80, ' '), screen.rowText(4));
        // The heading has 62 characters, so four blanks fill it up to 66; remains of an earlier
        // heading in those cells would fail the comparison.
        std::string heading = " Found in 2 pages: lantern  (3 not in the cache, not searched)";
        EXPECT_EQ(heading + std::string(66 - heading.size(), ' '), screen.textAt(1, 0, 66));
        EXPECT_TRUE(screen.rowHasAttribute(1, 0x70));
        EXPECT_EQ(" Found in 2 pages: lantern  (3 not in the cache, not searched)", status());
        EXPECT_EQ("1/2", screen.textAt(22, 66, 3));
        EXPECT_EQ(fetches, remote.fetches()) << "nothing is downloaded for a find";
        EXPECT_FALSE(fileExists(cachedFile("/p02")));
        // searched() counts the entries passed, with or without a file: 40, of which 37 had a text
        // to read.
        EXPECT_EQ(40, browser->contentsScreen().cacheSearch().searched());
        EXPECT_EQ(3, browser->contentsScreen().cacheSearch().notCached());
        EXPECT_TRUE(screen.rowTrimmed(24).find("F3 Find") != std::string::npos);
    });
    // Enter opens the page with the line in view and the word marked.
    keyboard.add(key::enter);
    keyboard.then([&] {
        EXPECT_EQ(Browser::pageMode, browser->currentMode());
        EXPECT_EQ(" Page 07", screen.textAt(0, 0, 8));
        EXPECT_EQ(" The LANTERN hangs by the door.", pageRow(2));
        EXPECT_EQ(7, highlighted(2));
        // The left margin and "The" with its blank take columns 0 to 4, so the word starts at 5.
        EXPECT_EQ(matchAttribute, screen.attrAt(2, 5));
        EXPECT_EQ(" Found in line 2: lantern", status());
    });
    // Esc: the pages found again, the page just read selected.
    keyboard.add(key::escape);
    keyboard.then([&] {
        EXPECT_EQ(2, browser->listView().count);
        EXPECT_EQ("Page 07", selectedTitle());
    });
    keyboard.add({key::down, key::enter});
    keyboard.then([&] {
        EXPECT_EQ(" Page 23", screen.textAt(0, 0, 8));
        // The find folds accents: lantern, typed without one, matches the word spelt with a acute.
        EXPECT_EQ(" A l\xA0ntern in the window.", pageRow(1)) << "a with acute in 437";
        EXPECT_EQ(7, highlighted(1));
        EXPECT_EQ(matchAttribute, screen.attrAt(1, 3));
    });
    // Typing narrows the pages found; Esc clears that, then the find.
    keyboard.add(key::escape);
    keyboard.type("23");
    keyboard.then([&] { EXPECT_EQ(1, browser->listView().count); });
    keyboard.add(key::escape);
    keyboard.then([&] { EXPECT_EQ(2, browser->listView().count); });
    keyboard.add(key::escape);
    keyboard.then([&] {
        EXPECT_EQ(index.count(), browser->listView().count);
        EXPECT_EQ(" Page", screen.rowTrimmed(1).substr(0, 5));
        EXPECT_EQ("Page 23", selectedTitle()) << "the page selected stays selected";
        EXPECT_FALSE(browser->contentsScreen().cacheSearch().listing());
    });
    // Neither a typed search nor a find is left to clear, so this Esc ends the browser and the
    // block after it must not run.
    keyboard.add(key::escape);
    keyboard.then([&] { ADD_FAILURE() << "the browser should have ended"; });
    run();
    EXPECT_FALSE(screen.isOpen());
}

TEST_F(BrowserFindTest, AContentsFindWithoutAMatchKeepsTheContents) {
    useExport(wiki->findExport);
    ask("nowhere to be seen");
    letTheSearchRun();
    keyboard.then([&] {
        EXPECT_EQ(" Not found: nowhere to be seen", status());
        EXPECT_EQ(index.count(), browser->listView().count);
        EXPECT_FALSE(browser->contentsScreen().cacheSearch().listing());
    });
    // Enter alone searches for the last text again; Esc gives up.
    keyboard.add({f3Key, key::enter});
    letTheSearchRun();
    keyboard.then([&] { EXPECT_EQ(" Not found: nowhere to be seen", status()); });
    keyboard.add({f3Key, 'x', key::escape});
    keyboard.then([&] {
        EXPECT_EQ("", status());
        EXPECT_EQ(
            " Enter Read  Type Search  F2 Language  F3 Find  F5 Refresh  F6 Get all  Esc Quit",
            screen.rowTrimmed(24));
        // The x was given up, so it does not replace the last text, and Enter alone would still
        // look for the old one.
        EXPECT_STREQ("nowhere to be seen", browser->findPrompt().text());
    });
    run();
}

TEST_F(BrowserFindTest, FindOnAPageWrapsOnceAndGoesBothWays) {
    useExport(wiki->findExport);
    openByTitle("page 30");
    // No text has been asked for yet, so there is nothing to repeat backwards.
    keyboard.add(shiftF3Key);
    keyboard.then([&] { EXPECT_EQ(" Find a text with F3 first", status()); });
    keyboard.add(f3Key);
    keyboard.type("MARK");
    keyboard.then([&] {
        EXPECT_EQ(" Find: MARK_", status());
        EXPECT_EQ(" Enter Find  Esc Give up  Enter alone: next match  Shift+F3 Previous match",
                  screen.rowTrimmed(24));
    });
    keyboard.type("ER");
    keyboard.add(key::enter);
    keyboard.then([&] {
        EXPECT_EQ(0, browser->topLine()) << "line 10 is in view already";
        EXPECT_EQ(" Found in line 11: MARKER", status());
        EXPECT_EQ(" Row 10 marker", pageRow(11));
        EXPECT_EQ(6, highlighted(11));
        EXPECT_EQ(matchAttribute, screen.attrAt(11, 8));
        EXPECT_EQ(" Tab Next link  Enter Follow  Bksp Back  F2 Language  F3 Find  Esc Contents",
                  screen.rowTrimmed(24));
    });
    const struct {
        uint16_t key;
        int16_t top;
        const char* status;
    } steps[] = {
        {f3Key, 69, " Found in line 81: MARKER"},
        {f3Key, 0, " Passed the end, found from the top in line 11: MARKER"},
        {shiftF3Key, 69, " Passed the top, found from the end in line 81: MARKER"},
        {shiftF3Key, 0, " Found in line 11: MARKER"},
    };
    for (const auto& step : steps) {
        keyboard.add(step.key);
        // F3 opens the prompt and needs Enter to go on; Shift+F3 searches at once.
        if (step.key == f3Key)
            keyboard.add(key::enter);  // Enter alone: the next one
        // step is copied because run() plays the block after the loop has ended.
        keyboard.then([&, step] {
            EXPECT_EQ(step.top, browser->topLine()) << step.status;
            EXPECT_EQ(step.status, status());
            // Row 0 is the title, hence the 1 added: 10 - 0 + 1 is row 11, and 80 - 69 + 1 is row
            // 12.
            int row = (step.top == 0 ? 10 : 80) - step.top + 1;
            EXPECT_EQ(6, highlighted(row)) << step.status;
        });
    }
    // A text that is not there leaves the view where it was.
    keyboard.add(key::pageDown);
    ask("nothing like it");
    keyboard.then([&] {
        EXPECT_EQ(21, browser->topLine());
        EXPECT_EQ(" Not found: nothing like it", status());
        EXPECT_EQ(" Row 21", pageRow(1));
    });
    // Esc gives up the prompt and brings the page's own legend back.
    keyboard.add({f3Key, 'a', key::escape});
    keyboard.then([&] {
        EXPECT_EQ("", status());
        EXPECT_EQ(21, browser->topLine());
        EXPECT_EQ(" Tab Next link  Enter Follow  Bksp Back  F2 Language  F3 Find  Esc Contents",
                  screen.rowTrimmed(24));
    });
    run();
}

TEST_F(BrowserFindTest, APhraseSplitByAStyleIsFoundWhole) {
    useExport(wiki->findExport);
    openByTitle("page 12");
    keyboard.then([&] {
        // The bold style ends with "old" at column 12, so the phrase asked for below runs across a
        // change of attribute.
        EXPECT_EQ(0x0F, screen.attrAt(1, 10)) << "the bold word";
        EXPECT_EQ(0x07, screen.attrAt(1, 13));
    });
    ask("old BRIDGE");
    keyboard.then([&] {
        EXPECT_EQ(" Over the old bridge we go.", pageRow(1));
        // The end column is not included: "old" fills 10 to 12, the blank 13 and "bridge" 14 to
        // 19, ten cells in all.
        EXPECT_TRUE(screen.rowHasAttribute(1, matchAttribute, 10, 20)) << screen.rowAttributes(1);
        EXPECT_EQ(10, highlighted(1));
        EXPECT_EQ(" Found in line 1: old BRIDGE", status());
    });
    // The same again: once round the page to the same place.
    keyboard.add({f3Key, key::enter});
    keyboard.then([&] { EXPECT_EQ(" The only match in line 1: old BRIDGE", status()); });
    run();
}

TEST_F(BrowserFindTest, TheMarkStaysWithItsPageLanguageAndExport) {
    fillCache();
    openByTitle("long page");
    ask("line 010");
    keyboard.then([&] { EXPECT_EQ(8, highlighted(11)); });
    // The same page in Hungarian has other lines: nothing is marked there.
    keyboard.add(key::f2);
    keyboard.then([&] {
        EXPECT_STREQ("HU", core.language());
        EXPECT_EQ(" Sor 000", pageRow(1));
        // All 22 text rows are looked at, so a mark that moved elsewhere would be noticed as well.
        for (int row = 1; row <= 22; ++row)
            EXPECT_EQ(0, highlighted(row)) << row;
    });
    // Back in English the mark is there again; after a new export it is not.
    keyboard.add(key::f2);
    keyboard.then([&] {
        EXPECT_EQ(8, highlighted(11));
        remote.serve(wiki->export2.c_str());
    });
    keyboard.add(key::f5);
    keyboard.then([&] {
        // The line reads the same in both exports, so the missing mark comes from the change of
        // export and not from a changed text.
        EXPECT_EQ(" Line 010", pageRow(11));
        EXPECT_EQ(0, highlighted(11));
    });
    run();
}

// One way to stop a running search, with the number of pages that must be counted by then.
struct StopCase {
    const char* name;
    bool byNetwork;  // Ctrl-Break as the TCP/IP stack reports it
    uint16_t key;    // else this key, after seven looks
    int16_t searched;
};

TEST_F(BrowserFindTest, EscAndCtrlBreakStopTheSearchAndKeepWhatWasFound) {
    useExport(wiki->bigExport);
    // Looks at the keyboard after pages 16, 32, ... 112 find nothing; the
    // eighth, after page 128, finds the key.  Ctrl-Break from the stack is
    // seen at the next page.
    const StopCase cases[] = {
        {"Esc", false, key::escape, 127},
        {"Ctrl-Break key", false, ctrlBreakKey, 127},
        {"Ctrl-Break of the stack", true, 0, 128},
    };
    for (const StopCase& c : cases) {
        ask("needle");
        // Both ways act at the eighth look, 8 * 16 = 128. A key stops the search there, before
        // page 128 is counted, which leaves 127; the flag set there is noticed one page later,
        // with 128 counted.
        if (c.byNetwork) {
            // Seven looks find nothing, and the eighth plays the block that sets the flag.
            letTheSearchRun(7);
            keyboard.then([&] { net.breakFlag = true; });
            letTheSearchRun();
        } else {
            keyboard.add(c.key, 7);
            letTheSearchRun();
        }
        keyboard.then([&, c] {
            EXPECT_EQ(c.searched, browser->contentsScreen().cacheSearch().searched()) << c.name;
            EXPECT_TRUE(browser->contentsScreen().cacheSearch().stopped()) << c.name;
            EXPECT_EQ(1, browser->listView().count) << c.name << ": q100 was found already";
            EXPECT_EQ(" Q 100", screen.textAt(2, 0, 6)) << c.name;
            // 52 is the length of this heading with a three-digit count; what follows in the row
            // is left out of the comparison.
            EXPECT_EQ(" Found in 1 page: needle  (stopped after " + std::to_string(c.searched) +
                          " of 600)",
                      screen.rowTrimmed(1).substr(0, 52))
                << c.name;
            EXPECT_EQ(" Stopped after " + std::to_string(c.searched) +
                          " of 600 pages, found in 1 page so far: needle",
                      status())
                << c.name;
            // A flag left set would stop the search of the next round too.
            EXPECT_FALSE(net.breakFlag) << "the break is used up";
        });
        // Esc drops the pages found and brings back all 600 entries, so each round starts from the
        // same contents.
        keyboard.add(key::escape);
        keyboard.then([&] { EXPECT_EQ(600, browser->listView().count); });
    }
    // Left alone, the search finds all three.
    ask("needle");
    letTheSearchRun();
    // The three matches include the two that the stopped searches had not reached, and stopped()
    // no longer tells of the earlier round.
    keyboard.then([&] {
        EXPECT_EQ(3, browser->listView().count);
        EXPECT_EQ(" Found in 3 pages: needle", status());
        EXPECT_FALSE(browser->contentsScreen().cacheSearch().stopped());
    });
    run();
}

}  // namespace
