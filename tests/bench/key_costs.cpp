// Counts, under callgrind, the instructions of single browser keys over a
// cache that SYNC filled: the key handler only, from the key to the last
// cell drawn, on a screen held in memory.  tests/bench/budgets.sh builds
// the cache and runs this.
//
//     valgrind --tool=callgrind key_costs CACHE-FOLDER ROUTE-OF-LONG-PAGE SEARCH
//                                         [MISS ABSENT-WORD EXPORT-FOLDER]
//
// Each figure goes into a callgrind dump of its own, named by the key.  With
// the last three the keys of the formats' limits are measured too: each
// Backspace of SEARCH and of MISS (a search that matches nothing), Up, End
// and Home on the long page, F3 for a word that is not on it, and F2, with
// the export folder as the server.
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstring>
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
#include "tests/support/offline_services.h"
#include "tests/support/scripted_escape.h"
#include "tests/support/scripted_keyboard.h"
#include "tests/support/temp_folder.h"
#include "ui/browser.h"
#include "ui/screen_frame.h"
#include "ui/screen_painter.h"
#include "wiki/wiki_core.h"

namespace {

class NoIdle : public IdleTask {
public:
    void idle() override {}
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 7) {
        std::fprintf(stderr,
                     "usage: key_costs CACHE-FOLDER ROUTE-OF-LONG-PAGE SEARCH"
                     " [MISS ABSENT-WORD EXPORT-FOLDER]\n");
        return 2;
    }
    const bool limits = argc == 7;
    OfflineNetwork net;
    StoppedClock clock;
    ScriptedEscape escape;
    DosFileSystem files(escape);
    CellScreen screen;
    ScriptedKeyboard keyboard;
    NoIdle idle;
    ErrorText error;
    Settings settings;
    StatusRelay relay;
    std::vector<char> indexText(PageIndex::bufferSize), fileList(WikiCore::listSize),
        transfer(WikiCore::listSize), exportText(WikiCore::exportTextSize);
    std::vector<uint32_t> lineStarts(6000);
    std::vector<uint8_t> linkLines(751);
    PageIndex index(indexText.data());
    FolderRemoteSource remote(&net, &clock, &settings, &relay, &error);
    CacheStore cache(&files, &error);
    PageDocument document(&files, &cache, &error, lineStarts.data(), linkLines.data(), 6000);
    WikiBuffers buffers;
    buffers.fileList = fileList.data();
    buffers.transfer = transfer.data();
    buffers.exportText = exportText.data();
    WikiCore core(&remote, &cache, &index, buffers, &settings, &relay, &error);
    ScreenPainter painter(&screen);
    ScreenFrame frame(&painter, "0.2.0");
    cache.setFolder(dosPathOf(argv[1]).c_str());
    document.setCodePage(settings.codePage);
    Browser browser(&core, &document, &index, &frame, &keyboard, &idle, &settings, &error);
    relay.setTarget(&frame);
    frame.open();
    if (!core.chooseLanguage(settings.lang) || !core.openCached()) {
        std::fprintf(stderr, "no cached %s index in %s\n", settings.lang, argv[1]);
        return 1;
    }
    browser.selectInContents(0);

    struct Key {
        const char* name;
        uint16_t code;
    };
    auto measure = [&](const char* name, uint16_t key) {
        CALLGRIND_ZERO_STATS;
        browser.handleKey(key);
        CALLGRIND_DUMP_STATS_AT(name);
    };
    measure("contents-down", key::down);
    measure("contents-pgdn", key::pageDown);
    const char* search = argv[3];
    for (size_t k = 0; search[k] != '\0'; ++k) {
        std::string name = "search-" + std::to_string(k + 1);
        measure(name.c_str(), static_cast<uint8_t>(search[k]));
    }
    auto backspaces = [&](const char* prefix) {
        for (size_t left = std::strlen(browser.searchText()); left > 0; --left) {
            std::string name = prefix + std::to_string(left);
            if (limits)
                measure(name.c_str(), key::backspace);
            else
                browser.handleKey(key::backspace);
        }
    };
    backspaces("backspace-");
    if (limits) {
        for (const char* c = argv[4]; *c != '\0'; ++c)
            browser.handleKey(static_cast<uint8_t>(*c));
        if (browser.listView().count != 0) {
            std::fprintf(stderr, "the search %s matches some pages\n", argv[4]);
            return 1;
        }
        backspaces("miss-backspace-");
    }

    int16_t at = index.findByRoute(argv[2]);
    if (at < 0) {
        std::fprintf(stderr, "no page %s in the index\n", argv[2]);
        return 1;
    }
    browser.selectInContents(index.entry(at).number);
    measure("open-long-page", key::enter);
    if (browser.currentMode() != Browser::pageMode) {
        std::fprintf(stderr, "the page did not open: %s\n", error.text());
        return 1;
    }
    measure("page-down", key::down);
    measure("page-pgdn", key::pageDown);
    if (limits) {
        measure("page-up", key::up);
        measure("page-end", key::end);
        measure("page-home", key::home);
        keyboard.type(argv[5]);
        keyboard.add(key::enter);
        measure("page-find-absent", key::f3);
        if (browser.topLine() != 0) {
            std::fprintf(stderr, "the search for %s moved the page\n", argv[5]);
            return 1;
        }
        remote.serve(argv[6]);
        measure("f2", key::f2);
        if (std::strcmp(core.language(), "EN") == 0) {
            std::fprintf(stderr, "F2 did not change the language: %s\n", error.text());
            return 1;
        }
    }
    frame.close();
    return 0;
}
