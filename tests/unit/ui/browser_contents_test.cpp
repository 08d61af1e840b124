// The contents screen: moving the selection, what a partial redraw leaves
// on the screen, and the search by title and route.
#include "tests/support/browser_fixture.h"

#include <gtest/gtest.h>

#include "store/folded_needle.h"

namespace {

using namespace browser_testing;

// ------------------------------------------------------------ contents keys

TEST_F(BrowserTest, MovingTheSelectionScrollsTheList) {
    fillCache();
    int16_t total = static_cast<int16_t>(wiki->numbers.size());
    ASSERT_GT(total, 40);
    keyboard.repeat(key::down, 19);
    keyboard.then([&] {
        EXPECT_EQ(19, browser->listView().selected);
        EXPECT_EQ(0, browser->listView().top);
        EXPECT_TRUE(screen.rowHasAttribute(21, 0x1F));
    });
    keyboard.add(key::down);
    keyboard.then([&] {
        EXPECT_EQ(1, browser->listView().top) << "one row further scrolls by one";
        EXPECT_TRUE(screen.rowHasAttribute(21, 0x1F));
        EXPECT_EQ("21/" + std::to_string(total), screen.rowTrimmed(22).substr(66));
    });
    keyboard.add({key::home, key::pageDown});
    keyboard.then([&] {
        EXPECT_EQ(19, browser->listView().selected);
        EXPECT_EQ(0, browser->listView().top);
    });
    keyboard.add(key::end);
    keyboard.then([&] {
        EXPECT_EQ(total - 1, browser->listView().selected);
        EXPECT_EQ(total - 20, browser->listView().top);
        EXPECT_TRUE(screen.rowHasAttribute(21, 0x1F));
    });
    keyboard.add(key::pageUp);
    keyboard.then([&] { EXPECT_EQ(total - 20, browser->listView().selected); });
    keyboard.add(key::home);
    keyboard.then([&] {
        EXPECT_EQ(0, browser->listView().selected);
        EXPECT_EQ(0, browser->listView().top);
        EXPECT_TRUE(screen.rowHasAttribute(2, 0x1F));
    });
    long presents = 0;
    keyboard.then([&] { presents = screen.presents(); });
    keyboard.add(key::up);
    keyboard.then([&] {
        EXPECT_EQ(0, browser->listView().selected);
        EXPECT_GT(screen.presents(), presents) << "Up on the first item still redraws";
    });
    run();
}

TEST_F(BrowserTest, PartialRedrawsLeaveTheScreenAsAWholeRedrawWould) {
    fillCache();
    // Keys in pairs and runs that can never leave the browser: Esc only
    // after a letter (it clears the search) or after Enter (it returns from
    // the page, or clears the search that emptied the list).
    const uint16_t moves[] = {key::up, key::down, key::pageUp, key::pageDown, key::home, key::end};
    const char letters[] = "aeoprlt /";
    RandomPicks next(20261224);
    int compared = 0;
    std::string history;
    for (int step = 0; step < 1500; ++step) {
        uint32_t choice = next(20);
        if (choice < 11) {
            uint16_t key = moves[next(6)];
            keyboard.add(key);
            history += "m" + std::to_string(key >> 8) + " ";
        } else if (choice < 16) {
            char letter = letters[next(sizeof letters - 1)];
            keyboard.add(static_cast<uint16_t>(static_cast<uint8_t>(letter)));
            history += std::string(1, letter) + " ";
        } else if (choice < 18) {
            keyboard.add(key::backspace);
            history += "bs ";
        } else if (choice == 18) {
            keyboard.add({static_cast<uint16_t>('e'), key::escape});
            history += "e esc ";
        } else {
            keyboard.add({key::enter, key::escape});
            history += "enter esc ";
        }
        // Partial drawings follow one another for a few keys between the
        // comparisons, as they do when someone types.
        if (next(3) != 0)
            continue;
        keyboard.then([&, step] {
            ASSERT_EQ(Browser::contentsMode, browser->currentMode());
            ASSERT_TRUE(sameAsWholeRedraw()) << "after step " << step << ", keys: " << history;
            ++compared;
        });
    }
    run();
    EXPECT_GT(compared, 400);
}

TEST_F(BrowserTest, LinesKeptAcrossScrollingShowWhatAFreshReadShows) {
    fillCache();
    // Scrolling, link selection and following links to other pages:
    // every page screen must be what reading its lines afresh gives.
    const uint16_t pageKeys[] = {key::up,  key::down, key::pageUp,   key::pageDown, key::home,
                                 key::end, key::tab,  key::shiftTab, key::enter};
    RandomPicks next(77);
    openByTitle("long page");
    int compared = 0;
    for (int step = 0; step < 800; ++step) {
        keyboard.add(pageKeys[next(sizeof pageKeys / sizeof pageKeys[0])]);
        keyboard.then([&, step] {
            ASSERT_EQ(Browser::pageMode, browser->currentMode()) << "step " << step;
            ASSERT_TRUE(sameAsWholeRedraw()) << "after step " << step;
            ++compared;
        });
    }
    run();
    EXPECT_EQ(compared, 800);
}

TEST_F(BrowserTest, KeysThatDoNothingOnTheContents) {
    fillCache();
    std::string before;
    long presents = 0;
    keyboard.add(key::down);
    keyboard.then([&] {
        before = screen.rowText(3) + screen.rowText(22);
        presents = screen.presents();
    });
    // Tab and other control characters are not typed; Shift+Tab, Left and
    // Alt+Up are keys without a character that do not move the selection.
    keyboard.add({key::tab, key::shiftTab, key::left, keyVariants::up.alt, 0x0001, key::right});
    keyboard.then([&] {
        EXPECT_STREQ("", browser->searchText());
        EXPECT_EQ(1, browser->listView().selected);
        EXPECT_EQ(before, screen.rowText(3) + screen.rowText(22));
        EXPECT_EQ(presents, screen.presents()) << "nothing was redrawn";
    });
    // 0xE0 with the scan code of Down is the grey Down key; without a scan
    // code it is a letter typed (O acute in code page 852).
    keyboard.add(0x50E0);
    keyboard.then([&] { EXPECT_EQ(2, browser->listView().selected); });
    keyboard.add(0x00E0);
    keyboard.then([&] { EXPECT_STREQ("\xE0", browser->searchText()); });
    run();
}

TEST_F(BrowserTest, TypingNarrowsTheListByTitleAndRoute) {
    fillCache();
    keyboard.type("chain 0");
    keyboard.then([&] {
        EXPECT_STREQ("chain 0", browser->searchText());
        EXPECT_EQ(9, browser->listView().count);
        EXPECT_EQ(" Search: chain 0_", screen.textAt(22, 0, 17));
        EXPECT_TRUE(screen.rowHasAttribute(22, 0x0E, 0, 66));
        EXPECT_EQ(" Chain 01", screen.textAt(2, 0, 9)) << "matches are listed flush";
        EXPECT_TRUE(screen.rowHasAttribute(2, 0x1F));
        EXPECT_EQ(" Chain 09", screen.textAt(10, 0, 9));
        EXPECT_EQ(std::string(80, ' '), screen.rowText(11));
        EXPECT_EQ("1/9", screen.textAt(22, 66, 3));
    });
    keyboard.add(key::backspace);
    keyboard.type("1");
    keyboard.then([&] {
        EXPECT_STREQ("chain 1", browser->searchText());
        EXPECT_EQ(10, browser->listView().count) << "Chain 10 to Chain 19";
    });
    run();
}

// The list a character more narrows to, and the one Backspace brings back,
// are always those a look at every title and route from the start gives,
// however the search got there.
TEST_F(BrowserTest, NarrowingAndBackspaceListWhatAFreshSearchLists) {
    fillCache();
    // Letters of the fixture's titles ("Chain 01" ...), so that most
    // searches still hold entries when the next character comes.
    const char letters[] = "chain 0123";
    RandomPicks next(31);
    std::string typed;
    int compared = 0;
    for (int step = 0; step < 600; ++step) {
        if (typed.empty() || next(4) != 0) {
            const char letter = letters[next(sizeof letters - 1)];
            if (typed.empty() && letter == ' ')
                continue;
            if (typed.size() >= 9)
                continue;
            typed += letter;
            keyboard.add(static_cast<uint16_t>(static_cast<uint8_t>(letter)));
        } else {
            typed.pop_back();
            keyboard.add(key::backspace);
        }
        const std::string expected = typed;
        keyboard.then([&, expected, step] {
            ASSERT_EQ(expected, browser->searchText()) << "step " << step;
            FoldedNeedle needle(expected.c_str(), settings.codePage);
            int16_t holding = 0;
            for (int16_t i = 0; i < index.count(); ++i) {
                if (needle.foundIn(index.entry(i).title) || needle.foundIn(index.entry(i).route))
                    ++holding;
            }
            ASSERT_EQ(holding, browser->listView().count) << "search '" << expected << "'";
            ++compared;
        });
    }
    run();
    EXPECT_GT(compared, 250);
}

TEST_F(BrowserTest, SearchFindsRoutesAndAccentedTitles) {
    fillCache();
    keyboard.type("C34");
    keyboard.then([&] {
        EXPECT_EQ(1, browser->listView().count) << "the route /c34 matches";
        EXPECT_EQ(" Chain 34", screen.textAt(2, 0, 9));
    });
    keyboard.add(key::escape);
    keyboard.type("BETA");
    keyboard.then([&] {
        EXPECT_EQ(1, browser->listView().count);
        EXPECT_EQ(" B\x82ta", screen.textAt(2, 0, 5)) << "the title in code page 437";
    });
    keyboard.add(key::escape);
    // e with acute, as the keyboard delivers it in code page 437.
    keyboard.type("b\x82t");
    keyboard.then([&] {
        EXPECT_EQ(1, browser->listView().count);
        EXPECT_EQ(" Search: b\x82t_", screen.textAt(22, 0, 13));
    });
    run();
}

struct CodePageCase {
    uint16_t codePage;
    const char* typed;
    int16_t matches;
};

TEST_F(BrowserTest, SearchFoldsAccentsOfTheDisplayCodePage) {
    // o with double acute is 0x8B in code page 852; in 437 the title holds
    // o with diaeresis (0x94) instead, and 0x8B is i with diaeresis.
    const CodePageCase cases[] = {
        {852, "kezdo", 1},       {852, "kezd\x8Blap", 1},
        {852, "kezd\x94lap", 1},  // o with diaeresis folds to O as well
        {437, "kezdo", 1},       {437, "kezd\x94lap", 1},
        {437, "kezd\x8Blap", 0},
    };
    core.chooseLanguage("HU");
    uint16_t current = 437;
    for (const CodePageCase& c : cases) {
        if (c.codePage != current) {
            current = c.codePage;
            // The refresh parses the index again in the new code page.
            keyboard.then([&, c] { settings.codePage = c.codePage; });
            keyboard.add(key::f5);
        }
        keyboard.type(c.typed);
        keyboard.then([&, c] {
            EXPECT_EQ(c.matches, browser->listView().count) << c.codePage << " " << c.typed;
            if (c.matches == 1) {
                EXPECT_EQ(" Kezd", screen.textAt(2, 0, 5));
            }
        });
        keyboard.add(key::escape);
    }
    run();
}

TEST_F(BrowserTest, SearchTextRules) {
    fillCache();
    long presents = 0;
    keyboard.then([&] { presents = screen.presents(); });
    keyboard.add({key::backspace, ' '});
    keyboard.then([&] {
        EXPECT_STREQ("", browser->searchText()) << "no leading blank";
        EXPECT_EQ(presents, screen.presents()) << "and no redraw";
    });
    keyboard.type("ab ");
    keyboard.then([&] {
        EXPECT_STREQ("ab ", browser->searchText());
        EXPECT_EQ(" Search: ab _", screen.textAt(22, 0, 13));
        EXPECT_EQ(0, browser->listView().count);
        EXPECT_EQ("0/0", screen.textAt(22, 66, 3));
        EXPECT_EQ(std::string(80, ' '), screen.rowText(2));
    });
    keyboard.add({key::backspace, key::backspace, key::backspace});
    keyboard.type("0123456789012345678901234567890");
    keyboard.then([&] {
        EXPECT_EQ(31u, std::strlen(browser->searchText()));
        presents = screen.presents();
    });
    keyboard.type("X");
    keyboard.then([&] {
        EXPECT_STREQ("0123456789012345678901234567890", browser->searchText())
            << "a 32nd character is not taken";
        EXPECT_EQ(presents, screen.presents());
    });
    keyboard.add(key::backspace);
    keyboard.then([&] {
        EXPECT_STREQ("012345678901234567890123456789", browser->searchText());
        EXPECT_EQ(" Search: 012345678901234567890123456789_", screen.rowTrimmed(22).substr(0, 40));
    });
    // Esc clears the search, the second leaves.
    keyboard.add(key::escape);
    keyboard.then([&] {
        EXPECT_STREQ("", browser->searchText());
        EXPECT_EQ(Browser::contentsMode, browser->currentMode());
        EXPECT_EQ(" /", screen.textAt(22, 0, 2));
        EXPECT_TRUE(screen.isOpen());
    });
    keyboard.add(key::escape);
    keyboard.then([&] { ADD_FAILURE() << "the browser should have ended"; });
    run();
    EXPECT_FALSE(screen.isOpen());
    EXPECT_EQ(0, keyboard.extraEscapes());
}

}  // namespace
