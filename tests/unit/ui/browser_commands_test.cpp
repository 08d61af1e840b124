// The commands on the server's export: the language switch (F2), the
// refresh (F5) and the download of every page (F6).
#include "tests/support/browser_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace browser_testing;

// ------------------------------------------------------------ F2, F5, F6

TEST_F(BrowserTest, LanguageSwitchOnTheContents) {
    fillCache();
    keyboard.add(key::f2);
    // Keys and blocks are only queued here and run() plays them in order, so this one sees the
    // screen after the first F2 and before the second. Whatever a block captures by reference has
    // to live until run() returns.
    keyboard.then([&] {
        EXPECT_STREQ("HU", core.language());
        EXPECT_EQ(" Language: HU", status());
        EXPECT_EQ("HU  #1  ", titleRight(8));
        // 0x94 is o with diaeresis in code page 437, which has no o with double acute for the
        // Hungarian title.
        EXPECT_EQ("Kezd\x94lap", selectedTitle()) << "the selected page in the new language";
        EXPECT_EQ("1/4", screen.textAt(22, 66, 3));
        EXPECT_TRUE(fileExists(cacheFolder + "/HU/INDEX.TXT"));
    });
    keyboard.add(key::f2);
    keyboard.then([&] {
        EXPECT_STREQ("EN", core.language());
        EXPECT_EQ(" Language: EN", status());
        EXPECT_EQ("EN  #1  ", titleRight(8));
        EXPECT_EQ("Home", selectedTitle());
    });
    run();
}

TEST_F(BrowserTest, LanguageSwitchKeepsThePageAndItsLine) {
    fillCache();
    openByTitle("long page");
    keyboard.add(key::pageDown);
    keyboard.repeat(key::down, 9);
    keyboard.add(key::f2);
    keyboard.then([&] {
        EXPECT_STREQ("HU", core.language());
        EXPECT_EQ(Browser::pageMode, browser->currentMode());
        EXPECT_EQ(" Hossz\xA3 oldal", screen.textAt(0, 0, 13));
        EXPECT_EQ("HU  31-52/100  ", titleRight(15));
        EXPECT_EQ(" Sor 030", pageRow(1));
        EXPECT_EQ("", status()) << "no language message after the page reopened";
        EXPECT_TRUE(fileExists(cachedPath("/long", "HU")));
    });
    // Back in English on a page that Hungarian lacks: the contents.
    keyboard.add({key::f2, key::escape, key::escape});
    // Of the two Escs before this, the first leaves the page and the second clears the search that
    // opened it. One more would end the browser, as nothing would be left to clear.
    keyboard.type("beta");
    keyboard.add({key::enter, key::f2});
    keyboard.then([&] {
        EXPECT_STREQ("HU", core.language());
        EXPECT_EQ(Browser::contentsMode, browser->currentMode());
        EXPECT_EQ(" Language: HU", status());
        EXPECT_EQ(" Search: beta_", screen.textAt(22, 0, 14));
    });
    run();
}

TEST_F(BrowserTest, LanguageSwitchWithOneLanguageOnly) {
    remote.serve(wiki->exportOne.c_str());
    long presents = 0;
    keyboard.then([&] {
        EXPECT_EQ("Only home", selectedTitle());
        // Counted once the first screen is up, so that the drawing at the start does not enter the
        // comparison.
        presents = screen.presents();
    });
    keyboard.add(key::f2);
    keyboard.then([&] {
        EXPECT_EQ(" The wiki has one language only", status());
        EXPECT_STREQ("EN", core.language());
        EXPECT_EQ(presents + 1, screen.presents()) << "only the status line changed";
    });
    run();
}

TEST_F(BrowserTest, LanguageSwitchWithoutAnyDescriptor) {
    // With no server and no cache there is no list of languages to step through, and F2 falls back
    // on a fixed rule: EN goes to HU, everything else to EN.
    remote.setUnreachable(true, "Cannot connect to 127.0.0.1:21");
    keyboard.add(key::f2);
    keyboard.then([&] {
        EXPECT_STREQ("HU", core.language()) << "EN goes to HU";
        EXPECT_EQ(" Error: Cannot connect to 127.0.0.1:21", status());
        EXPECT_TRUE(screen.rowHasAttribute(23, 0x4F));
        EXPECT_EQ("HU  ", titleRight(4));
    });
    keyboard.add(key::f2);
    keyboard.then([&] { EXPECT_STREQ("EN", core.language()); });
    // Set directly, not by F2, to reach the rule's other branch with a code that is neither EN nor
    // HU.
    keyboard.then([&] { core.chooseLanguage("DE"); });
    keyboard.add(key::f2);
    keyboard.then([&] { EXPECT_STREQ("EN", core.language()) << "any other code goes to EN"; });
    run();
}

TEST_F(BrowserTest, LanguageSwitchOfflineReopensTheCachedPage) {
    fillCache();
    // This runs at once, not from the queue, so the Hungarian pages and WIKI.INI lie in the cache
    // before the browser starts.
    ASSERT_TRUE(shell("mkdir -p " + shellQuoted(cacheFolder + "/HU") + " && cp " +
                      shellQuoted(wiki->export1) + "/HU/* " + shellQuoted(wiki->export1) +
                      "/WIKI.INI " + shellQuoted(cacheFolder + "/HU")));
    openByTitle("long page");
    keyboard.then([&] { remote.setUnreachable(true); });
    keyboard.add(key::f2);
    keyboard.then([&] {
        EXPECT_EQ(" Hossz\xA3 oldal", screen.textAt(0, 0, 13));
        EXPECT_EQ("", status()) << "the page came from the cache: no error";
    });
    keyboard.add(key::f2);
    keyboard.then([&] { EXPECT_EQ(" Long page", screen.textAt(0, 0, 10)); });
    run();
}

TEST_F(BrowserTest, RefreshFindsANewExport) {
    fillCache();
    keyboard.then([&] { remote.serve(wiki->export2.c_str()); });
    keyboard.add(key::f5);
    keyboard.then([&] {
        EXPECT_EQ(" 43 pages, export #2 (new)", status());
        EXPECT_EQ("EN  #2  ", titleRight(8));
        EXPECT_EQ("1/43", screen.textAt(22, 66, 4));
    });
    keyboard.add(key::f5);
    // (new) marks a change of export number: the second refresh meets #2 again and leaves the word
    // out.
    keyboard.then([&] { EXPECT_EQ(" 43 pages, export #2", status()); });
    run();
}

TEST_F(BrowserTest, RefreshOnAPageReopensItAtTheSameLine) {
    fillCache();
    openByTitle("long page");
    keyboard.add({key::pageDown, key::tab});
    keyboard.then([&] { remote.serve(wiki->export2.c_str()); });
    keyboard.add(key::f5);
    keyboard.then([&] {
        EXPECT_EQ(Browser::pageMode, browser->currentMode());
        EXPECT_EQ(" Long page", screen.textAt(0, 0, 10));
        // The top line survives the refresh, 21 after one Page Down, but no link is selected
        // afterwards: -1 stands for no link.
        EXPECT_EQ(21, browser->topLine());
        EXPECT_EQ(-1, browser->linkSelection().line);
        EXPECT_EQ(" 43 pages, export #2 (new)", status());
    });
    run();
}

TEST_F(BrowserTest, RefreshWhileTheServerIsUnreachable) {
    fillCache();
    keyboard.then([&] { remote.setUnreachable(true, "Cannot resolve wiki.example"); });
    keyboard.add({key::down, key::f5});
    keyboard.then([&] {
        EXPECT_EQ(" Error: Cannot resolve wiki.example", status());
        EXPECT_TRUE(screen.rowHasAttribute(23, 0x4F)) << screen.rowAttributes(23);
        EXPECT_EQ("Alpha", selectedTitle()) << "the contents redrawn from the cached index";
        EXPECT_EQ(" Home", screen.textAt(2, 0, 5));
        // The failure has been shown and cleared, so the next command does not start with it.
        EXPECT_FALSE(error.isSet());
    });
    // A page on the disk still opens, and a refresh on it keeps it.
    keyboard.add({key::enter, key::f5});
    keyboard.then([&] {
        EXPECT_EQ(" Alpha", screen.textAt(0, 0, 6));
        EXPECT_EQ(" Error: Cannot resolve wiki.example", status());
    });
    run();
}

TEST_F(BrowserTest, RefreshOnAPageThatCannotBeReopenedShowsTheRefreshError) {
    fillCache();
    openByTitle("alpha");
    // Both sources go while the page is open: its file is removed and the server is out of reach.
    // The refresh fails first, then the reopening, and the browser falls back to the contents with
    // the page's entry selected.
    keyboard.then([&] {
        removeCached("/a");
        remote.setUnreachable(true, "Cannot resolve wiki.example");
    });
    keyboard.add(key::f5);
    keyboard.then([&] {
        EXPECT_EQ(Browser::contentsMode, browser->currentMode());
        EXPECT_EQ("Alpha", selectedTitle());
        EXPECT_EQ(" Error: Cannot resolve wiki.example", status())
            << "the reason of the refresh, not a bare failure";
    });
    run();
}

TEST_F(BrowserTest, DownloadAllWithNothingMissing) {
    fillCache();
    int connections = 0;
    keyboard.then([&] { connections = remote.connectAttempts(); });
    keyboard.add(key::f6);
    keyboard.then([&] {
        EXPECT_EQ(" Every EN page is on the disk already", status());
        EXPECT_EQ(connections, remote.connectAttempts()) << "no connection";
    });
    run();
}

TEST_F(BrowserTest, DownloadAllFetchesTheMissingPages) {
    fillCache();
    removeCached("/a");
    removeCached("/b");
    removeCached("/c01");
    std::string before;
    keyboard.then([&] {
        // Recording begins just before F6, which makes its opening message entry 0 of the list
        // checked below.
        screen.recordStatusLines(true);
        before = screen.rowText(2) + screen.rowText(22);
    });
    keyboard.add(key::f6);
    keyboard.then([&] {
        std::vector<std::string> progress;
        // Keeps the counting lines only. The prefix has 13 characters, and the opening message,
        // "Downloading the pages...", shares it but lacks the "of".
        for (const std::string& line : screen.statusLines()) {
            if (line.compare(0, 13, " Downloading ") == 0 && line.find(" of ") != std::string::npos)
                progress.push_back(line);
        }
        EXPECT_EQ((std::vector<std::string>{" Downloading 1 of 3", " Downloading 2 of 3",
                                            " Downloading 3 of 3"}),
                  progress);
        EXPECT_EQ(" Downloading the pages...", screen.statusLines().at(0));
        EXPECT_EQ(" Downloaded 3 pages: every EN page can be read offline", status());
        EXPECT_TRUE(fileExists(cachedPath("/a")));
        EXPECT_TRUE(fileExists(cachedPath("/b")));
        EXPECT_TRUE(fileExists(cachedPath("/c01")));
        EXPECT_EQ(before, screen.rowText(2) + screen.rowText(22)) << "the screen stays as it was";
    });
    run();
}

TEST_F(BrowserTest, DownloadAllStopsAtAFailure) {
    fillCache();
    removeCached("/a");
    removeCached("/b");
    removeCached("/c01");
    // The fetches go /a, /b, /c01: the first is stored, the second fails and ends the command, so
    // the third page stays missing.
    keyboard.then([&] { remote.failFetch(2, "Server closed the connection"); });
    keyboard.add(key::f6);
    keyboard.then([&] {
        EXPECT_EQ(" Error: Server closed the connection", status());
        EXPECT_TRUE(screen.rowHasAttribute(23, 0x4F));
        EXPECT_TRUE(fileExists(cachedPath("/a"))) << "the first download is kept";
        EXPECT_FALSE(fileExists(cachedPath("/b")));
        EXPECT_FALSE(fileExists(cachedPath("/c01")));
        // A failed download leaves no connection open, so the next F6 begins with a fresh one.
        EXPECT_FALSE(remote.isConnected());
        EXPECT_FALSE(error.isSet());
    });
    // The second F6 looks again at what is missing: three pages less the stored /a make the two
    // reported.
    keyboard.add(key::f6);
    keyboard.then(
        [&] { EXPECT_EQ(" Downloaded 2 pages: every EN page can be read offline", status()); });
    run();
}

}  // namespace
