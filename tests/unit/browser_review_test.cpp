// The browser's back history at its limit, with the real wiki core, page
// document and cache on a temporary folder, an export built by the
// project's own builder and served from disk, an in-memory screen and a
// keyboard that types a script.
#include "ui/browser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/error_text.h"
#include "app/idle_task.h"
#include "app/status_relay.h"
#include "platform/dos/dos_file_system.h"
#include "settings/settings.h"
#include "store/cache_store.h"
#include "store/page_document.h"
#include "store/page_index.h"
#include "tests/support/folder_remote_source.h"
#include "tests/support/memory_screen.h"
#include "tests/support/offline_services.h"
#include "tests/support/scripted_keyboard.h"
#include "tests/support/temp_folder.h"
#include "ui/browser_view.h"
#include "ui/screen_painter.h"
#include "wiki/page_navigator.h"
#include "wiki/wiki_core.h"

namespace {

// A non-empty QUARVEL_SOURCE wins. Otherwise the root is cut out of __FILE__:
// /src/q/tests/unit/x.cpp gives /src/q, so the path handed to the compiler needs a folder in front
// of /tests/unit/.
std::string sourceRoot()
{
    const char* fromEnvironment = std::getenv("QUARVEL_SOURCE");
    if (fromEnvironment != nullptr && fromEnvironment[0] != '\0')
        return fromEnvironment;
    std::string file = __FILE__;
    return file.substr(0, file.rfind("/tests/unit/"));
}

bool shell(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

// Single quotes keep blanks and dollar signs away from the shell. The text itself must hold no
// single quote, which would end the quoting early.
std::string quoted(const std::string& text)
{
    return "'" + text + "'";
}

// The path needs a slash, since what stands before the last one is created as the folder. A stream
// that could not be opened fails on the write, so that case also comes back as false.
bool writeText(const std::string& path, const std::string& text)
{
    if (!shell("mkdir -p " + quoted(path.substr(0, path.rfind('/')))))
        return false;
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

std::string twoDigits(int n)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

// Seven digits make a DOS 8.3 name: 12 becomes P0000012.TXT, 12 characters and the terminator in a
// buffer of 16. The largest uint16_t has five digits, so the width is constant.
std::string pageName(uint16_t number)
{
    char name[16];
    std::snprintf(name, sizeof name, "P%07u.TXT", static_cast<unsigned>(number));
    return name;
}

// Route to page number, from the export's INDEX.TXT (number first, route
// sixth, tab-separated).
std::map<std::string, uint16_t> readNumbers(const std::string& indexPath)
{
    std::map<std::string, uint16_t> numbers;
    std::ifstream in(indexPath, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        std::string field;
        while (std::getline(parts, field, '\t'))
            fields.push_back(field);
        // Shorter lines are skipped, and a missing file yields an empty map. SetUp catches both by
        // counting the routes.
        if (fields.size() >= 6)
            numbers[fields[5]] = static_cast<uint16_t>(std::stoi(fields[0]));
    }
    return numbers;
}

class BrowserReviewTest : public ::testing::Test {
protected:
    // The initialisers hand out pointers to other members, and buffers() reads the vectors while
    // core is being built, so the vectors must stay declared before index, document and core. The
    // 6000 passed to document is the length of lineStarts; change the two together.
    BrowserReviewTest()
        : indexText(PageIndex::bufferSize), fileList(WikiCore::listSize),
          transfer(WikiCore::listSize), exportText(WikiCore::exportTextSize), lineStarts(6000),
          linkLines(751), index(indexText.data()), remote(&net, &clock, &settings, &relay, &error),
          cache(&files, &error),
          document(&files, &cache, &error, lineStarts.data(), linkLines.data(), 6000),
          core(&remote, &cache, &index, buffers(), &settings, &relay, &error),
          navigator(&core, &document, &settings), painter(&screen), view(&painter, "0.2.0")
    {
        std::snprintf(settings.server, sizeof settings.server, "127.0.0.1");
        document.setCodePage(settings.codePage);
        cache.setFolder(dosPathOf(folder.hostPath("CACHE")).c_str());
        browser.reset(new Browser(&core, &navigator, &index, &view, &keyboard, &idle, &settings,
                                  &error));
    }

    // A chain of 34 pages, each linking to the next, exported and copied
    // whole into the cache.
    void SetUp() override
    {
        ASSERT_TRUE(folder.made());
        const std::string source = folder.hostPath("source");
        ASSERT_TRUE(writeText(source + "/wiki.conf", "name = Chain\nlanguages = EN\n"));
        for (int i = 1; i <= 34; ++i) {
            // Page 34 has no link, so the chain ends there instead of pointing at a page that does
            // not exist.
            std::string body = i < 34 ? "Next [[/c" + twoDigits(i + 1) + "]]\n" : "The end.\n";
            ASSERT_TRUE(writeText(source + "/EN/c" + twoDigits(i) + ".txt",
                                  "title: Chain " + twoDigits(i) + "\nroute: /c" + twoDigits(i)
                                      + "\nupdated: 2024-05-17\n\n" + body));
        }
        const std::string exported = folder.hostPath("export");
        ASSERT_TRUE(shell("/usr/bin/python3 " + quoted(sourceRoot() + "/tools/build_export.py") + " "
                          + quoted(source) + " " + quoted(exported) + " > "
                          + quoted(exported + ".log") + " 2>&1"))
            << "the export builder failed, see " << exported << ".log";
        numbers = readNumbers(exported + "/EN/INDEX.TXT");
        // Counting here also guards the later numbers.at("/c34"), which would throw if the route
        // were missing.
        ASSERT_EQ(34u, numbers.size());
        const std::string cacheFolder = folder.hostPath("CACHE");
        // CACHE must exist and CACHE/EN must not: cp -r into an existing EN would put the pages in
        // EN/EN. The descriptor WIKI.INI lies beside the language folder in the export but inside
        // it in the cache.
        ASSERT_TRUE(shell("mkdir -p " + quoted(cacheFolder) + " && cp -r " + quoted(exported + "/EN")
                          + " " + quoted(cacheFolder + "/EN") + " && cp "
                          + quoted(exported + "/WIKI.INI") + " " + quoted(cacheFolder + "/EN/WIKI.INI")));
        remote.serve(exported.c_str());
    }

    WikiBuffers buffers()
    {
        WikiBuffers group;
        group.fileList = fileList.data();
        group.transfer = transfer.data();
        group.exportText = exportText.data();
        return group;
    }

    // Status messages reach the view only while the loop runs; the target is taken away again
    // before the fixture is torn down.
    void run()
    {
        relay.setTarget(&view);
        browser->runLoop();
        relay.setTarget(nullptr);
    }

    // Nine columns hold a blank, "Chain", a blank and two digits, as in " Chain 33".
    std::string shownTitle() const { return screen.textAt(0, 0, 9); }

    MemoryScreen screen;
    ScriptedKeyboard keyboard;
    OfflineNetwork net;
    StoppedClock clock;
    DosFileSystem files;
    NetworkIdle idle{&net};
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
    PageNavigator navigator;
    ScreenPainter painter;
    BrowserView view;
    std::unique_ptr<Browser> browser;
    TempFolder folder{"quarvel-browser-review-"};
    std::map<std::string, uint16_t> numbers;
};

TEST_F(BrowserReviewTest, AFailedFollowWithAFullHistoryKeepsEveryEntry)
{
    keyboard.type("chain 01");
    keyboard.add(keys::enter);
    // Starting on Chain 01, 32 follows end on Chain 33 and leave pages 1 to 32 in the history,
    // which fills it.
    for (int i = 0; i < 32; ++i)
        keyboard.add({keys::tab, keys::enter});
    // The lambdas are queued here and called while run() plays the script, so the file disappears
    // after Chain 33 has opened. Both the removal and the dead server are needed: either source
    // alone would let the next follow succeed.
    keyboard.then([&] {
        EXPECT_EQ(" Chain 33", shownTitle());
        ASSERT_EQ(32, browser->backHistory().size());
        // The next page can now come from nowhere.
        ASSERT_TRUE(shell("rm " + quoted(folder.hostPath("CACHE/EN/" + pageName(numbers.at("/c34"))))));
        remote.setUnreachable(true);
    });
    keyboard.add({keys::tab, keys::enter});
    keyboard.then([&] {
        EXPECT_EQ(" Chain 33", shownTitle()) << "the page stays on the screen";
        EXPECT_EQ(" Error: Cannot connect to 127.0.0.1:21", screen.rowTrimmed(23));
        EXPECT_EQ(32, browser->backHistory().size()) << "a failed step leaves the history as it was";
    });
    // Walking all the way back shows that the failed follow did not push out the oldest entry: the
    // last of the 32 steps must still reach Chain 01. The page number is captured by value because
    // the loop is over when the check runs.
    for (int page = 32; page >= 1; --page) {
        keyboard.add(keys::backspace);
        keyboard.then([&, page] {
            EXPECT_EQ(" Chain " + twoDigits(page), shownTitle());
            EXPECT_EQ(Browser::pageMode, browser->currentMode());
        });
    }
    // With the history used up, one more Backspace leads to the contents.
    keyboard.add(keys::backspace);
    keyboard.then([&] { EXPECT_EQ(Browser::contentsMode, browser->currentMode()); });
    run();
}

}  // namespace
