// The browser as the reader meets it, for the browser's tests: the real wiki
// core, page document and cache on a temporary folder, an export built by
// the project's own builder and served from disk, an in-memory screen read
// back cell by cell and a keyboard that types a script.
#ifndef QUARVEL_TESTS_SUPPORT_BROWSER_FIXTURE_H
#define QUARVEL_TESTS_SUPPORT_BROWSER_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/error_text.h"
#include "base/idle_task.h"
#include "base/status_relay.h"
#include "dos/dos_file_system.h"
#include "settings/settings.h"
#include "store/cache_store.h"
#include "store/page_document.h"
#include "store/page_index.h"
#include "tests/support/folder_remote_source.h"
#include "tests/support/memory_screen.h"
#include "tests/support/offline_services.h"
#include "tests/support/scripted_escape.h"
#include "tests/support/scripted_keyboard.h"
#include "tests/support/temp_folder.h"
#include "ui/browser.h"
#include "ui/screen_frame.h"
#include "ui/screen_painter.h"
#include "wiki/wiki_core.h"

namespace browser_testing {

// ------------------------------------------------------------ files

bool shell(const std::string& command);
std::string shellQuoted(const std::string& text);
void writeFile(const std::string& path, const std::string& text);
bool fileExists(const std::string& path);

// ------------------------------------------------------------ the test wiki

// A page of the builder's source.
std::string sourcePage(const std::string& title, const std::string& route, const std::string& body);
std::string twoDigits(int n);
// The page numbers of an INDEX.TXT, by route.
std::map<std::string, uint16_t> readNumbers(const std::string& indexPath);
// The name of a page file.
std::string pageName(uint16_t number);

// Built once for the tests of a suite: the first export, the same with one
// page more and one changed (a new generation), and what a full cache of
// the first export holds; for the find tests also the exports to find words
// in.  The page /gone is listed in the first export but its file is missing
// on the server.
struct TestWiki {
    TempFolder folder{"quarvel-browser-"};
    std::string export1;
    std::string export2;
    std::string fullEnglish;  // EN folder of a complete cache of export 1
    std::string exportOne;    // a wiki of one language
    std::string findExport;   // 40 pages to find words in (BrowserFindTest)
    std::string bigExport;    // 600 pages of 2 KiB (BrowserFindTest)
    std::map<std::string, uint16_t> numbers;
    bool built = false;
};

extern TestWiki* wiki;

// The picks of the random key tests: the same sequence on every run, so
// that a failure can be replayed.
class RandomPicks {
public:
    explicit RandomPicks(uint32_t start) : seed(start) {}
    // A number from 0 to range - 1.
    uint32_t operator()(uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    }

private:
    uint32_t seed;
};

// ------------------------------------------------------------ the fixture

class CountingIdle : public IdleTask {
public:
    void idle() override { ++calls; }
    long calls = 0;
};

class BrowserTest : public ::testing::Test {
protected:
    // The test wiki's exports, built once for the tests of a suite.
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    BrowserTest()
        : indexText(PageIndex::bufferSize),
          fileList(WikiCore::listSize),
          transfer(WikiCore::listSize),
          exportText(WikiCore::exportTextSize),
          lineStarts(6000),
          linkLines(751),
          index(indexText.data()),
          remote(&net, &clock, &settings, &relay, &error),
          cache(&files, &error),
          document(&files, &cache, &error, lineStarts.data(), linkLines.data(), 6000),
          core(&remote, &cache, &index, buffers(), &settings, &relay, &error),
          painter(&screen),
          frame(&painter, "0.2.0") {
        std::snprintf(settings.server, sizeof settings.server, "127.0.0.1");
        core.chooseLanguage(settings.lang);
        document.setCodePage(settings.codePage);
        cacheFolder = folder.hostPath("CACHE");
        cache.setFolder(dosPathOf(cacheFolder).c_str());
        browser.reset(
            new Browser(&core, &document, &index, &frame, &keyboard, &idle, &settings, &error));
    }

    void SetUp() override {
        ASSERT_TRUE(wiki != nullptr && wiki->built) << "the test wiki could not be built";
        ASSERT_TRUE(folder.made());
        remote.serve(wiki->export1.c_str());
    }

    WikiBuffers buffers() {
        WikiBuffers group;
        group.fileList = fileList.data();
        group.transfer = transfer.data();
        group.exportText = exportText.data();
        return group;
    }

    // A cache that holds every file of the first export's EN folder.
    void fillCache() {
        ASSERT_TRUE(shell("mkdir -p " + shellQuoted(cacheFolder) + " && cp -r " +
                          shellQuoted(wiki->fullEnglish) + " " + shellQuoted(cacheFolder + "/EN")));
    }

    void removeCached(const std::string& route) {
        ASSERT_TRUE(shell("rm " + shellQuoted(cachedPath(route))));
    }

    std::string cachedPath(const std::string& route, const std::string& lang = "EN") {
        return cacheFolder + "/" + lang + "/" + pageName(number(route));
    }

    uint16_t number(const std::string& route) { return wiki->numbers.at(route); }

    void run() {
        relay.setTarget(&frame);
        browser->runLoop();
        relay.setTarget(nullptr);
    }

    // Opens a page from the contents by searching for its title.
    void openByTitle(const std::string& title) {
        keyboard.type(title);
        keyboard.add(key::enter);
    }

    // The screen as it stands is the one a whole redraw from fresh reads
    // gives; else the first cell that differs.
    ::testing::AssertionResult sameAsWholeRedraw() {
        std::vector<uint16_t> before(MemoryScreen::cellCount);
        for (int cell = 0; cell < MemoryScreen::cellCount; ++cell)
            before[cell] = screen.getCell(static_cast<uint16_t>(cell));
        frame.forgetEverything();
        browser->redraw();
        for (int cell = 0; cell < MemoryScreen::cellCount; ++cell) {
            uint16_t whole = screen.getCell(static_cast<uint16_t>(cell));
            if (whole != before[cell])
                return ::testing::AssertionFailure()
                       << "row " << cell / 80 << " column " << cell % 80 << " is " << std::hex
                       << before[cell] << ", a whole redraw gives " << whole << std::dec;
        }
        return ::testing::AssertionSuccess();
    }

    // What the screen shows.
    std::string title() const { return screen.rowTrimmed(0); }
    // The last columns of the title bar, column 79 included.
    std::string titleRight(int length) const { return screen.textAt(0, 80 - length, length); }
    std::string status() const { return screen.rowTrimmed(23); }
    // Screen row (2 to 21) of the contents row that starts with the title,
    // or -1.
    int contentsRow(const std::string& text) const {
        for (int row = 2; row <= 21; ++row) {
            std::string shown = screen.rowText(row);
            size_t start = shown.find_first_not_of(' ');
            if (start != std::string::npos && shown.compare(start, text.size(), text) == 0)
                return row;
        }
        return -1;
    }
    // The title on the selected contents row, without the blanks around it.
    std::string selectedTitle() const {
        for (int row = 2; row <= 21; ++row) {
            if (screen.attrAt(row, 0) != 0x1F)
                continue;
            std::string text = screen.textAt(row, 0, 66);
            size_t start = text.find_first_not_of(' ');
            size_t end = text.find_last_not_of(' ');
            return start == std::string::npos ? "" : text.substr(start, end - start + 1);
        }
        return "";
    }
    // The page line shown in a screen row, as text.
    std::string pageRow(int row) const { return screen.rowTrimmed(row); }

    MemoryScreen screen;
    ScriptedKeyboard keyboard;
    OfflineNetwork net;
    StoppedClock clock;
    ScriptedEscape escape;
    DosFileSystem files{escape};
    CountingIdle idle;
    ErrorText error;
    Settings settings;
    StatusRelay relay;
    std::vector<char> indexText;
    std::vector<char> fileList;
    std::vector<char> transfer;
    std::vector<char> exportText;
    std::vector<uint32_t> lineStarts;
    std::vector<uint8_t> linkLines;
    PageIndex index;
    FolderRemoteSource remote;
    CacheStore cache;
    PageDocument document;
    WikiCore core;
    ScreenPainter painter;
    ScreenFrame frame;
    std::unique_ptr<Browser> browser;
    TempFolder folder{"quarvel-browser-cache-"};
    std::string cacheFolder;
};

const char arrow = '\x1A';

// ------------------------------------------------------------ finding text

const uint16_t f3Key = 0x3D00;
const uint16_t shiftF3Key = 0x5600;
const uint16_t ctrlBreakKey = 0x0000;  // what the BIOS buffers for Ctrl-Break
const uint8_t matchAttribute = 0x30;

class BrowserFindTest : public BrowserTest {
protected:
    // The exports of the wiki and those to find words in.
    static void SetUpTestSuite();

    // The export served and, whole, in the cache.
    void useExport(const std::string& exportFolder) {
        remote.serve(exportFolder.c_str());
        numbers = readNumbers(exportFolder + "/EN/INDEX.TXT");
        ASSERT_TRUE(shell("mkdir -p " + shellQuoted(cacheFolder) + " && cp -r " +
                          shellQuoted(exportFolder + "/EN") + " " +
                          shellQuoted(cacheFolder + "/EN") + " && cp " +
                          shellQuoted(exportFolder + "/WIKI.INI") + " " +
                          shellQuoted(cacheFolder + "/EN/WIKI.INI")));
    }

    std::string cachedFile(const std::string& route) {
        return cacheFolder + "/EN/" + pageName(numbers.at(route));
    }

    // F3, the text and Enter.
    void ask(const std::string& text, uint16_t key = f3Key) {
        keyboard.add(key);
        keyboard.type(text);
        keyboard.add(key::enter);
    }

    // Keys typed during a search of the cache are taken by it; a key that
    // does nothing on the contents, long in coming, lets it run to its end
    // and keeps the checks after it for afterwards.
    void letTheSearchRun(int looks = 100000) { keyboard.add(key::right, looks); }

    // The cells of a screen row from column from on that show the match.
    int highlighted(int row) const {
        int count = 0;
        for (int column = 0; column < 80; ++column)
            if (screen.attrAt(row, column) == matchAttribute)
                ++count;
        return count;
    }

    std::map<std::string, uint16_t> numbers;
};

}  // namespace browser_testing

#endif
