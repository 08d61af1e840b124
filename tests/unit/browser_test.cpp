// The browser as the reader meets it: the real wiki core, page document and
// cache on a temporary folder, an export built by the project's own
// builder and served from disk, an in-memory screen read back cell by cell
// and a keyboard that types a script.
#include "ui/browser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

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
#include "tests/support/scripted_keyboard.h"
#include "tests/support/temp_folder.h"
#include "ui/browser_view.h"
#include "ui/screen_painter.h"
#include "wiki/page_navigator.h"
#include "wiki/wiki_core.h"

// ------------------------------------------------------------ heap counting
//
// Every heap allocation of the process is counted, whatever asks for it:
// operator new ends in malloc, and malloc is either replaced here (plain
// builds) or watched through the sanitizer's hooks (ASan builds, whose
// allocator cannot be replaced).

namespace {
// Zero is a static initial value, so the counter is ready even for allocations made before main.
// volatile makes the compiler carry out each increment and each read, so the differences taken
// around runLoop are real.
volatile long heapAllocations = 0;
}

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a macro, Clang through __has_feature. The inner #if stays
// nested because a compiler without __has_feature could not parse the expression on the #elif
// line.
#define QUARVEL_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUARVEL_SANITIZER_HEAP 1
#endif
#endif

#ifdef QUARVEL_SANITIZER_HEAP
// The sanitizer runtime's own hook interface (declared here: the compiler
// does not always ship its header).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*,
                                                                            size_t),
                                                         void (*freeHook)(const volatile void*));
namespace {
// Runs inside the allocator, so it must not allocate anything itself. Pointer and size are ignored
// because the tests compare numbers of allocations, not bytes.
void countAllocation(const volatile void*, size_t) {
    heapAllocations = heapAllocations + 1;
}
// The hooks are installed as a pair, so the release side needs a function too. Releases are not
// counted.
void ignoreRelease(const volatile void*) {}
// The constructor of the global object installs the hooks during static initialisation, before
// main and so before any test takes a first reading of the counter.
struct HookInstaller {
    HookInstaller() { __sanitizer_install_malloc_and_free_hooks(countAllocation, ignoreRelease); }
} hookInstaller;
}  // namespace
#else
extern "C" {
// glibc's own entry points. The replacements below have to forward to these names, since a call to
// malloc from inside malloc would recurse without end. This ties the plain build to glibc.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
// free is not replaced: the blocks still come from glibc's allocator, so its free can take them
// back.
void* malloc(size_t size) {
    heapAllocations = heapAllocations + 1;
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    heapAllocations = heapAllocations + 1;
    return __libc_calloc(count, size);
}
// One call counts as one allocation even when the block can grow in place, so a container or
// buffer resized during a measured session shows up in the count.
void* realloc(void* pointer, size_t size) {
    heapAllocations = heapAllocations + 1;
    return __libc_realloc(pointer, size);
}
}
#endif

namespace {

// ------------------------------------------------------------ files

std::string sourceRoot() {
    // The variable helps when the binary was built from a path that no longer leads to the
    // sources. Without it, /work/q/tests/unit/browser_test.cpp is cut to /work/q, where
    // tools/build_export.py is looked for.
    const char* fromEnvironment = std::getenv("QUARVEL_SOURCE");
    if (fromEnvironment != nullptr && fromEnvironment[0] != '\0')
        return fromEnvironment;
    std::string file = __FILE__;
    return file.substr(0, file.rfind("/tests/unit/"));
}

// system() returns the wait status, which is 0 just when the shell ran and the command ended with
// exit code 0. A shell that could not be started gives another value and counts as a failure.
bool shell(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// Paths go through here before they join a command line. A single quote inside the text would
// close the quoting, so the callers use names without one.
std::string shellQuoted(const std::string& text) {
    return "'" + text + "'";
}

// The parent folders are made on the way, so a page can be written without preparing its language
// folder. Binary mode keeps the line ends and the UTF-8 bytes exactly as they are given.
void writeFile(const std::string& path, const std::string& text) {
    shell("mkdir -p " + shellQuoted(path.substr(0, path.rfind('/'))));
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A file that cannot be opened reads as an empty string, not as an error. readNumbers then returns
// an empty map, and a later at() on it throws.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// stat answers for folders as well as files, so this tells that the path exists, not what it is.
bool fileExists(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

// ------------------------------------------------------------ the test wiki

std::string sourcePage(const std::string& title, const std::string& route,
                       const std::string& body) {
    // Three header lines, a blank line and the body. The body may be empty: /empty is made that
    // way to get a page with no lines to show.
    return "title: " + title + "\nroute: " + route + "\nupdated: 2024-05-17\n\n" + body;
}

// Lines that stay lines: a backslash at the end of a source line breaks the
// paragraph there.
std::string brokenLines(const std::vector<std::string>& lines) {
    // The last line gets a plain line end: {"a", "b"} becomes a, backslash, newline, b, newline. A
    // backslash there would ask for a break with nothing after it.
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += lines[i] + (i + 1 < lines.size() ? "\\\n" : "\n");
    return text;
}

std::string twoDigits(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

// The body lines of the long page: links at known places.
//   line 5:  "Alpha" at column 4 (to /a) and "Beta" at column 15 (to second)
//   line 40: "web" at column 4 (a web address)
//   line 97: "Chain" at column 4 (to last)
std::vector<std::string> longPageLines(const char* word, const char* second, const char* last) {
    std::vector<std::string> lines;
    for (int i = 0; i < 100; ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "%s %03d", word, i);
        lines.push_back(text);
    }
    // The three links are put over numbered lines, so the page keeps its 100 lines. In "L05 Alpha
    // then Beta" the first link starts after 4 characters and the second after 4 + 5 + 6 = 15.
    lines[5] = std::string("L05 [[/a|Alpha]] then [[") + second + "|Beta]]";
    lines[40] = "L40 [[https://example.org/x|web]]";
    lines[97] = std::string("L97 [[") + last + "|Chain]]";
    return lines;
}

// English gets 42 pages: home, long, a, b, 34 of the chain, big, plain, gone and empty. Hungarian
// gets 4. Tests state these numbers directly ("1/4", and 43 after one page is added), so a new
// page here changes their expectations.
void writeWikiSource(const std::string& source) {
    writeFile(source + "/wiki.conf",
              "name = Test Wiki\nlanguages = EN, HU\nweb = https://wiki.example/{lang}{route}\n");
    const std::string en = source + "/EN/";
    writeFile(
        en + "home.txt",
        sourcePage("Home", "/", "Start with [[/c01|the chain]] or [[/long|the long page]].\n"));
    writeFile(en + "long.txt",
              sourcePage("Long page", "/long", brokenLines(longPageLines("Line", "/b", "/c01"))));
    writeFile(en + "a.txt", sourcePage("Alpha", "/a", "The first letter.\n"));
    writeFile(en + "b.txt", sourcePage("B\xC3\xA9ta", "/b", "The second letter.\n"));
    for (int i = 1; i <= 34; ++i) {
        // Page 34 keeps this body and has no link. Page 2 has a second link to /gone, which the
        // server cannot deliver, for the test of a failed follow.
        std::string body = "The end.\n";
        if (i == 2)
            body = "Next [[/c03]] or [[/gone]]\n";
        else if (i < 34)
            body = "Next [[/c" + twoDigits(i + 1) + "]]\n";
        writeFile(en + "c" + twoDigits(i) + ".txt",
                  sourcePage("Chain " + twoDigits(i), "/c" + twoDigits(i), body));
    }
    std::string big = "```\n";
    // 6010 lines are more than the 6000 line starts the fixture gives the document, so the page
    // has to be cut. The fence keeps each source line a line of its own.
    for (int i = 0; i < 6010; ++i)
        big += "big " + std::to_string(i) + "\n";
    big += "```\n";
    writeFile(en + "big.txt", sourcePage("Big page", "/big", big));
    std::vector<std::string> plain;
    for (int i = 0; i < 10; ++i)
        plain.push_back("Plain " + std::to_string(i));
    writeFile(en + "plain.txt", sourcePage("Plain page", "/plain", brokenLines(plain)));
    writeFile(en + "gone.txt", sourcePage("Gone page", "/gone", "Not on the server.\n"));
    writeFile(en + "empty.txt", sourcePage("Empty page", "/empty", ""));

    // Hungarian lacks /b and has /bolt instead. Switching the language while /b is open therefore
    // finds no counterpart, while /, /a and /long exist on both sides.
    const std::string hu = source + "/HU/";
    writeFile(hu + "home.txt", sourcePage("Kezd\xC5\x91lap", "/", "[[/long|Hossz\xC3\xBA]]\n"));
    writeFile(hu + "a.txt", sourcePage("Alfa", "/a", "Az els\xC5\x91 bet\xC5\xB1.\n"));
    writeFile(hu + "long.txt", sourcePage("Hossz\xC3\xBA oldal", "/long",
                                          brokenLines(longPageLines("Sor", "/bolt", "/"))));
    writeFile(hu + "bolt.txt", sourcePage("Bolt", "/bolt", "Bolt.\n"));
}

// Forty pages of one language to find words in: "lantern" is in the text
// of /p07 in capitals and of /p23 with an accent, and in the title (not the
// text) of /p05; "old bridge" is split by a bold "old" in /p12; /p30 has
// 100 lines with "marker" in lines 10 and 80 (counted from 0); /p39 has
// 5996 lines of 78 characters, near the most the reader shows of a page.
void writeFindSource(const std::string& source) {
    // Most pages keep the plain body; the special ones each try one rule of the search: capitals,
    // accents, a word in the title alone, a phrase across a style change, two matches far apart
    // and a very long page.
    writeFile(source + "/wiki.conf", "name = Find\nlanguages = EN\n");
    for (int i = 1; i <= 40; ++i) {
        std::string body = "Plain words of page " + twoDigits(i) + ".\n";
        std::string title = "Page " + twoDigits(i);
        if (i == 5)
            title = "Lantern shop";
        if (i == 7)
            body = "First line.\\\nThe LANTERN hangs by the door.\n";
        if (i == 23)
            body = "A l\xC3\xA1ntern in the window.\n";
        if (i == 12)
            body = "Over the **old** bridge we go.\n";
        if (i == 30) {
            std::vector<std::string> rows;
            for (int k = 0; k < 100; ++k)
                rows.push_back("Row " + std::to_string(k) + (k == 10 || k == 80 ? " marker" : ""));
            body = brokenLines(rows);
        }
        if (i == 39) {
            std::vector<std::string> rows;
            for (int k = 0; k < 5996; ++k) {
                // "Row 0000 " is 9 characters and 69 more make 78. Four digits are enough for the
                // 5996 rows, so the width stays the same on each of them.
                char row[16];
                std::snprintf(row, sizeof row, "Row %04d ", k);
                rows.push_back(row + std::string(69, 'x'));
            }
            body = brokenLines(rows);
        }
        writeFile(source + "/EN/p" + twoDigits(i) + ".txt",
                  sourcePage(title, "/p" + twoDigits(i), body));
    }
}

// 600 pages of about 2 KiB; "needle" is in the last line of /q100, /q300
// and /q599.
void writeBigSource(const std::string& source) {
    // A row is 15 times "word " and "end", 78 characters; with the backslash and the line end 80
    // bytes, and 26 rows give 2080 bytes. The needle sits in the last row, so a page has to be
    // read to its end to be counted as a match.
    writeFile(source + "/wiki.conf", "name = Big\nlanguages = EN\n");
    std::string line;
    for (int k = 0; k < 15; ++k)
        line += "word ";
    std::vector<std::string> rows(26, line + "end");
    for (int i = 1; i <= 600; ++i) {
        char route[8];
        std::snprintf(route, sizeof route, "q%03d", i);
        std::vector<std::string> page = rows;
        if (i == 100 || i == 300 || i == 599)
            page.back() = line + "needle";
        // route + 1 skips the letter q, so q100 gets the title "Q 100", which the stop tests read
        // from the first list row.
        writeFile(source + "/EN/" + route + ".txt",
                  sourcePage(std::string("Q ") + (route + 1), std::string("/") + route,
                             brokenLines(page)));
    }
}

// Maps a route to its page number, fields six and one of a tab-separated index line. An unreadable
// first field makes stoi throw.
std::map<std::string, uint16_t> readNumbers(const std::string& indexPath) {
    std::map<std::string, uint16_t> numbers;
    std::istringstream lines(readFile(indexPath));
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        size_t start = 0;
        for (int k = 0; k < 6; ++k) {
            // The sixth field may be the last on its line. find then returns npos and substr takes
            // everything up to the end.
            size_t tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        numbers[fields[5]] = static_cast<uint16_t>(std::stoi(fields[0]));
    }
    return numbers;
}

// The names of cached and served page files alike: 7 becomes P0000007.TXT. The tests need it to
// delete a single page and to predict the file name in an error message.
std::string pageName(uint16_t number) {
    char name[16];
    std::snprintf(name, sizeof name, "P%07u.TXT", static_cast<unsigned>(number));
    return name;
}

// Built once for all tests: the first export, the same with one page more
// and one changed (a new generation), and what a full cache of the first
// export holds.  The page /gone is listed in the first export but its
// file is missing on the server.
struct TestWiki {
    TempFolder folder{"quarvel-browser-"};
    std::string export1;
    std::string export2;
    std::string fullEnglish;  // EN folder of a complete cache of export 1
    std::string exportOne;    // a wiki of one language
    std::string findExport;   // 40 pages to find words in
    std::string bigExport;    // 600 pages of 2 KiB
    std::map<std::string, uint16_t> numbers;
    // Set at the very end of SetUpTestSuite. A fatal assertion there merely leaves that function,
    // so SetUp looks at this flag and fails with a clear message instead of running on a
    // half-built wiki.
    bool built = false;
};

// Made and deleted by the static functions of BrowserTest. BrowserFindTest inherits them, so the
// wiki is built once for each of the two suites, and the pointer is null in between.
TestWiki* wiki = nullptr;

// The builder's output goes to a log beside the export and is printed only on failure. The closing
// "false" matters: without it the success of cat would become the exit code and hide the failed
// build.
bool buildExport(const std::string& source, const std::string& output) {
    return shell("/usr/bin/python3 " + shellQuoted(sourceRoot() + "/tools/build_export.py") + " " +
                 shellQuoted(source) + " " + shellQuoted(output) + " > " +
                 shellQuoted(output + ".log") + " 2>&1 || (cat " + shellQuoted(output + ".log") +
                 "; false)");
}

// ------------------------------------------------------------ the fixture

class CountingIdle : public IdleTask {
public:
    // Counts how often the browser hands over control while it waits for a key; the start test
    // compares it with a known number of looks at the keyboard.
    void idle() override { ++calls; }
    long calls = 0;
};

class BrowserTest : public ::testing::Test {
protected:
    // The order carries meaning: the full cache is copied before /gone is deleted from the first
    // export, and the source is altered only after that export is finished. The exports are shared
    // between tests, so a test must change its own cache folder and never these.
    static void SetUpTestSuite() {
        wiki = new TestWiki;
        ASSERT_TRUE(wiki->folder.made());
        std::string source = wiki->folder.hostPath("source");
        writeWikiSource(source);
        wiki->export1 = wiki->folder.hostPath("export1");
        ASSERT_TRUE(buildExport(source, wiki->export1));
        wiki->numbers = readNumbers(wiki->export1 + "/EN/INDEX.TXT");
        wiki->fullEnglish = wiki->folder.hostPath("full-EN");
        // full-EN does not exist yet, so cp -r makes it a copy of EN itself. WIKI.INI is added
        // because the cache keeps the descriptor inside the language folder.
        ASSERT_TRUE(shell("cp -r " + shellQuoted(wiki->export1 + "/EN") + " " +
                          shellQuoted(wiki->fullEnglish) + " && cp " +
                          shellQuoted(wiki->export1 + "/WIKI.INI") + " " +
                          shellQuoted(wiki->fullEnglish + "/WIKI.INI")));
        // From here on the server lists /gone without having its file, while full-EN still holds
        // it. A test gets the failing download by removing the cached copy as well.
        std::string gone = pageName(wiki->numbers["/gone"]);
        ASSERT_TRUE(shell("rm " + shellQuoted(wiki->export1 + "/EN/" + gone)));

        // The same source folder is built a second time, with one page added and one rewritten.
        // The refresh tests expect the result to show as export #2 with 42 + 1 = 43 pages; /long
        // is unchanged in it.
        writeFile(source + "/EN/new.txt", sourcePage("New page", "/new", "Fresh.\n"));
        writeFile(source + "/EN/a.txt", sourcePage("Alpha", "/a", "Rewritten.\n"));
        wiki->export2 = wiki->folder.hostPath("export2");
        ASSERT_TRUE(buildExport(source, wiki->export2));

        std::string one = wiki->folder.hostPath("source-one");
        writeFile(one + "/wiki.conf", "name = One\nlanguages = EN\n");
        writeFile(one + "/EN/home.txt", sourcePage("Only home", "/", "Alone.\n"));
        wiki->exportOne = wiki->folder.hostPath("export-one");
        ASSERT_TRUE(buildExport(one, wiki->exportOne));

        std::string find = wiki->folder.hostPath("source-find");
        writeFindSource(find);
        wiki->findExport = wiki->folder.hostPath("export-find");
        ASSERT_TRUE(buildExport(find, wiki->findExport));
        std::string big = wiki->folder.hostPath("source-big");
        writeBigSource(big);
        wiki->bigExport = wiki->folder.hostPath("export-big");
        ASSERT_TRUE(buildExport(big, wiki->bigExport));
        wiki->built = true;
    }

    // Resetting the pointer keeps SetUp's null check meaningful should building for the next suite
    // fail.
    static void TearDownTestSuite() {
        delete wiki;
        wiki = nullptr;
    }

    // Initialisers follow the declaration order of the members, not this list: the vectors have to
    // exist before index, document and core take their data() pointers, and the remote, cache and
    // document before core. 6000 is both the length of lineStarts and the limit told to the
    // document.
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
          navigator(&core, &document),
          painter(&screen),
          view(&painter, "0.2.0") {
        std::snprintf(settings.server, sizeof settings.server, "127.0.0.1");
        // Language and code page are taken from the default settings, which is why tests that say
        // nothing about them start in English and compare titles in code page 437.
        core.chooseLanguage(settings.lang);
        document.setCodePage(settings.codePage);
        cacheFolder = folder.hostPath("CACHE");
        // The tests handle the cache by its host path, the cache store by a DOS path. dosPathOf
        // translates, so both sides reach the same folder.
        cache.setFolder(dosPathOf(cacheFolder).c_str());
        browser.reset(
            new Browser(&core, &navigator, &index, &view, &keyboard, &idle, &settings, &error));
    }

    // Serves the first export by default. A test that wants another one calls remote.serve again,
    // before run() for the start or inside a script step to change it under a running browser.
    void SetUp() override {
        ASSERT_TRUE(wiki != nullptr && wiki->built) << "the test wiki could not be built";
        ASSERT_TRUE(folder.made());
        remote.serve(wiki->export1.c_str());
    }

    // Called from the constructor's initialiser list while core is being built. It may touch
    // nothing but the three vectors, which are complete by then.
    WikiBuffers buffers() {
        WikiBuffers group;
        group.fileList = fileList.data();
        group.transfer = transfer.data();
        group.exportText = exportText.data();
        return group;
    }

    // A cache that holds every file of the first export's EN folder.
    void fillCache() {
        // The cache's EN folder must not exist yet, or cp -r would nest the copy inside it. A
        // failed assertion here ends this helper, not the test that called it.
        ASSERT_TRUE(shell("mkdir -p " + shellQuoted(cacheFolder) + " && cp -r " +
                          shellQuoted(wiki->fullEnglish) + " " + shellQuoted(cacheFolder + "/EN")));
    }

    void removeCached(const std::string& route) {
        ASSERT_TRUE(shell("rm " + shellQuoted(cachedPath(route))));
    }

    // English is the default; the language tests pass "HU" to see whether a page of the other
    // language was downloaded. The number is the same in both, as it is looked up by route in the
    // English index.
    std::string cachedPath(const std::string& route, const std::string& lang = "EN") {
        return cacheFolder + "/" + lang + "/" + pageName(number(route));
    }

    // at() throws on an unknown route. The [] operator would quietly insert number 0 and send the
    // test after a file that does not exist.
    uint16_t number(const std::string& route) { return wiki->numbers.at(route); }

    // Plays the whole script. Keys and checks are only queued before this call, so a test must
    // call it last and may look at the final state afterwards. The relay points at the view just
    // for this time.
    void run() {
        relay.setTarget(&view);
        browser->runLoop();
        relay.setTarget(nullptr);
    }

    // Opens a page from the contents by searching for its title.
    void openByTitle(const std::string& title) {
        // Enter opens the first match, so "chain" leads to Chain 01. The search text stays: after
        // returning, the contents are still narrowed, and it takes one more Esc to see the whole
        // list.
        keyboard.type(title);
        keyboard.add(key::enter);
    }

    // What the screen shows.
    std::string title() const { return screen.rowTrimmed(0); }
    // The last columns of the title bar, column 79 included.
    std::string titleRight(int length) const { return screen.textAt(0, 80 - length, length); }
    std::string status() const { return screen.rowTrimmed(23); }
    // Screen row (2 to 21) of the contents row that starts with the title,
    // or -1.
    int contentsRow(const std::string& text) const {
        // Leading blanks are skipped because the contents may indent a title. The text is compared
        // as a prefix, so the first of several titles that begin alike is the one returned.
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
        // The selection bar is recognised by its attribute in column 0, bright white on blue. Only
        // the first 66 columns are read as the title. An empty result means that no row is
        // selected.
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
    DosFileSystem files;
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
    PageNavigator navigator;
    ScreenPainter painter;
    BrowserView view;
    std::unique_ptr<Browser> browser;
    // A folder of its own for each test object, so removing or downloading pages in one test
    // cannot influence another. The shared wiki is only copied from.
    TempFolder folder{"quarvel-browser-cache-"};
    std::string cacheFolder;
};

// In code page 437 the code 0x1A is drawn as an arrow to the right; the status line puts it before
// the title of a link's target.
const char arrow = '\x1A';

// ------------------------------------------------------------ start and end

TEST_F(BrowserTest, StartShowsTheContentsAndLooksForChanges) {
    // With the served export complete in the cache, the start compares the descriptor and finds
    // nothing to fetch, which the two counters at the end of the check confirm.
    fillCache();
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
        EXPECT_EQ("1/" + std::to_string(index.count()), screen.rowTrimmed(22).substr(66));
        EXPECT_EQ(" " + std::to_string(index.count()) + " pages, export #1", status());
        EXPECT_TRUE(screen.rowHasAttribute(23, 0x0F));
        EXPECT_EQ(1, remote.connections());
        EXPECT_STREQ("WIKI.INI", remote.fetchedName(0)) << "a current cache fetches nothing else";
        EXPECT_EQ(1, remote.fetches());
    });
    // The second argument is a delay: the key arrives after three looks at the keyboard, and each
    // of them has to call the idle task. Use repeat() for several presses.
    keyboard.add(key::down, 3);
    run();
    EXPECT_EQ(3, idle.calls) << "the wait for a key drives the idle task";
    EXPECT_EQ(1, keyboard.begins());
    EXPECT_EQ(1, keyboard.ends());
    EXPECT_EQ(1, keyboard.extraEscapes()) << "one Esc leaves the contents";
    EXPECT_FALSE(screen.isOpen());
    // Leaving wipes all 25 rows and puts the cursor in the corner, so that DOS continues on an
    // empty screen.
    for (int row = 0; row < 25; ++row)
        EXPECT_EQ(std::string(80, ' '), screen.rowText(row)) << row;
    EXPECT_EQ(0, screen.cursorRow());
    EXPECT_EQ(0, screen.cursorColumn());
    EXPECT_EQ(0, document.pageNumber()) << "the page file is closed";
}

TEST_F(BrowserTest, EmptyCacheIsFetchedAtTheStart) {
    // The count comes from the test wiki, not from the browser's own index, so a partly read index
    // would be noticed.
    keyboard.then([&] {
        EXPECT_EQ(" " + std::to_string(wiki->numbers.size()) + " pages, export #1 (new)", status());
        EXPECT_EQ(2, contentsRow("Home"));
        EXPECT_TRUE(fileExists(cacheFolder + "/EN/INDEX.TXT"));
    });
    run();
}

TEST_F(BrowserTest, StartWithoutNetworkAndCacheShowsAnEmptyListAndTheError) {
    remote.setUnreachable(true, "Cannot connect to 127.0.0.1:21");
    keyboard.then([&] {
        // The twenty list rows are checked one by one and the row number is printed on failure.
        for (int row = 2; row <= 21; ++row)
            EXPECT_EQ(std::string(80, ' '), screen.rowText(row)) << row;
        EXPECT_EQ("0/0", screen.textAt(22, 66, 3));
        EXPECT_EQ("EN  ", titleRight(4));
        EXPECT_EQ(" Error: Cannot connect to 127.0.0.1:21", status());
        EXPECT_TRUE(screen.rowHasAttribute(23, 0x4F)) << screen.rowAttributes(23);
        EXPECT_FALSE(error.isSet()) << "the browser clears the error after showing it";
    });
    keyboard.add({key::enter, key::down, key::end});  // nothing to do on an empty list
    keyboard.then([&] {
        EXPECT_EQ(Browser::contentsMode, browser->currentMode());
        EXPECT_EQ("0/0", screen.textAt(22, 66, 3));
    });
    run();
    EXPECT_EQ(1, keyboard.extraEscapes());
}

// ------------------------------------------------------------ contents keys

TEST_F(BrowserTest, MovingTheSelectionScrollsTheList) {
    fillCache();
    int16_t total = static_cast<int16_t>(wiki->numbers.size());
    // The steps below need more than two screens of twenty rows, or Home, End and the page keys
    // would meet each other's limits.
    ASSERT_GT(total, 40);
    // Twenty rows are visible, so item 19 stands in row 2 + 19 = 21, the last one, and nothing has
    // scrolled yet.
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
    // A page step is 19 items, one less than the screen shows, so one row of the old screen stays
    // in sight.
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
    // With 42 pages, End selects item 41 with item 22 on top. A step of 19 back lands on 41 - 19 =
    // 22, the first visible row.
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
    // A random walk over the contents keys. After about a third of the steps the screen as drawn
    // piece by piece is compared with one drawn afresh; any cell the partial drawing forgot to
    // update shows up as a difference.
    fillCache();
    // Keys in pairs and runs that can never leave the browser: Esc only
    // after a letter (it clears the search) or after Enter (it returns from
    // the page, or clears the search that emptied the list).
    const uint16_t moves[] = {key::up, key::down, key::pageUp, key::pageDown, key::home, key::end};
    const char letters[] = "aeoprlt /";
    // A fixed seed gives the same keys in each run, so a failure can be repeated. The generator
    // returns its upper bits, which vary better than the low ones when a small remainder is taken.
    uint32_t seed = 20261224;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    std::vector<uint16_t> before(MemoryScreen::cellCount);
    int compared = 0;
    std::string history;
    for (int step = 0; step < 1500; ++step) {
        uint32_t choice = next(20);
        // Of 20 equally likely values 11 move the selection, 5 type a character, 2 delete one, and
        // one each is left for the two pairs ending in Esc.
        if (choice < 11) {
            uint16_t key = moves[next(6)];
            keyboard.add(key);
            history += "m" + std::to_string(key >> 8) + " ";
        } else if (choice < 16) {
            // sizeof counts the terminator of the string as well; taking one off keeps a zero byte
            // from being typed.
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
        // The screen is copied first, then the view is made to forget what it has drawn so that
        // the redraw reaches every cell. A failed comparison leaves the lambda before compared is
        // raised.
        keyboard.then([&, step] {
            ASSERT_EQ(Browser::contentsMode, browser->currentMode());
            for (int cell = 0; cell < MemoryScreen::cellCount; ++cell)
                before[cell] = screen.getCell(static_cast<uint16_t>(cell));
            view.forgetEverything();
            browser->drawContentsScreen();
            for (int cell = 0; cell < MemoryScreen::cellCount; ++cell)
                ASSERT_EQ(screen.getCell(static_cast<uint16_t>(cell)), before[cell])
                    << "row " << cell / 80 << " column " << cell % 80 << " after step " << step
                    << ", keys: " << history;
            ++compared;
        });
    }
    run();
    // Guards against a walk that checks nothing. With one comparison in three steps, 1500 steps
    // should give about 500.
    EXPECT_GT(compared, 400);
}

TEST_F(BrowserTest, LinesKeptAcrossScrollingShowWhatAFreshReadShows) {
    // The same comparison for pages, where lines already read are kept while scrolling. There is
    // no Esc or Backspace among the keys, so the browser has to stay on a page throughout,
    // whatever it follows.
    fillCache();
    // Scrolling, link selection and following links to other pages:
    // every page screen must be what reading its lines afresh gives.
    const uint16_t pageKeys[] = {key::up,  key::down, key::pageUp,   key::pageDown, key::home,
                                 key::end, key::tab,  key::shiftTab, key::enter};
    uint32_t seed = 77;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    openByTitle("long page");
    std::vector<uint16_t> before(MemoryScreen::cellCount);
    int compared = 0;
    for (int step = 0; step < 800; ++step) {
        keyboard.add(pageKeys[next(sizeof pageKeys / sizeof pageKeys[0])]);
        keyboard.then([&, step] {
            ASSERT_EQ(Browser::pageMode, browser->currentMode()) << "step " << step;
            for (int cell = 0; cell < MemoryScreen::cellCount; ++cell)
                before[cell] = screen.getCell(static_cast<uint16_t>(cell));
            // Two memories have to be dropped: the lines held by the browser and the cells known
            // to the view. With one of them left, a stale line could be compared with itself.
            browser->forgetBufferedLines();
            view.forgetEverything();
            browser->drawPageScreen();
            for (int cell = 0; cell < MemoryScreen::cellCount; ++cell)
                ASSERT_EQ(screen.getCell(static_cast<uint16_t>(cell)), before[cell])
                    << "row " << cell / 80 << " column " << cell % 80 << " after step " << step;
            ++compared;
        });
    }
    run();
    // Each step is compared here, so a smaller number means that the loop ended early.
    EXPECT_EQ(compared, 800);
}

TEST_F(BrowserTest, KeysThatDoNothingOnTheContents) {
    fillCache();
    std::string before;
    long presents = 0;
    // Moves to the second item first, so a key that wrongly acts like Home or Up would change the
    // selection as well.
    keyboard.add(key::down);
    keyboard.then([&] {
        before = screen.rowText(3) + screen.rowText(22);
        presents = screen.presents();
    });
    // Tab and other control characters are not typed; Shift+Tab, Left and
    // a key with the character 0xE0 are keys without a character that do
    // not move the selection.
    keyboard.add({key::tab, key::shiftTab, key::left, 0x00E0, 0x0001, key::right});
    keyboard.then([&] {
        EXPECT_STREQ("", browser->searchText());
        EXPECT_EQ(1, browser->listView().selected);
        EXPECT_EQ(before, screen.rowText(3) + screen.rowText(22));
        EXPECT_EQ(presents, screen.presents()) << "nothing was redrawn";
    });
    // 0xE0 with the scan code of Down is the grey Down key.
    keyboard.add(0x50E0);
    keyboard.then([&] { EXPECT_EQ(2, browser->listView().selected); });
    run();
}

TEST_F(BrowserTest, TypingNarrowsTheListByTitleAndRoute) {
    fillCache();
    // "chain 0" fits Chain 01 to Chain 09, nine titles in rows 2 to 10, which leaves row 11 blank.
    // The underscore after the text stands for the cursor.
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
    // Replacing the last character must widen the list again before it narrows: "chain 1" fits ten
    // titles that were not in the list of nine.
    keyboard.add(key::backspace);
    keyboard.type("1");
    keyboard.then([&] {
        EXPECT_STREQ("chain 1", browser->searchText());
        EXPECT_EQ(10, browser->listView().count) << "Chain 10 to Chain 19";
    });
    run();
}

TEST_F(BrowserTest, SearchFindsRoutesAndAccentedTitles) {
    fillCache();
    // None of the titles holds "c34", so the single match comes from the route, and a capital
    // letter finds a small one.
    keyboard.type("C34");
    keyboard.then([&] {
        EXPECT_EQ(1, browser->listView().count) << "the route /c34 matches";
        EXPECT_EQ(" Chain 34", screen.textAt(2, 0, 9));
    });
    keyboard.add(key::escape);
    // Plain letters find the accented title, and further down the accented letter finds it too.
    // Esc in between empties the search; it does not leave the browser, as there is text to clear.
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
    // How many Hungarian titles the text finds, 0 or 1. The last case is the one that must find
    // nothing.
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
    // Chosen before the loop starts, with an empty cache, so the first index read is the Hungarian
    // one.
    core.chooseLanguage("HU");
    uint16_t current = 437;
    // The cases are sorted by code page, so it changes twice: from 437 to 852 before the first
    // case and back before the fourth. The change is a script step because the cases before it
    // must still run under the old code page.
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
            // Only the letters before the accented one are compared, since its code depends on the
            // code page.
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
    // Both keys meet an empty search: Backspace has nothing to remove and a blank may not come
    // first. Neither may cost a redraw.
    keyboard.add({key::backspace, ' '});
    keyboard.then([&] {
        EXPECT_STREQ("", browser->searchText()) << "no leading blank";
        EXPECT_EQ(presents, screen.presents()) << "and no redraw";
    });
    // A blank at the end counts as part of the text and is shown before the cursor. Nothing holds
    // "ab ", so the list empties and the counter falls to "0/0".
    keyboard.type("ab ");
    keyboard.then([&] {
        EXPECT_STREQ("ab ", browser->searchText());
        EXPECT_EQ(" Search: ab _", screen.textAt(22, 0, 13));
        EXPECT_EQ(0, browser->listView().count);
        EXPECT_EQ("0/0", screen.textAt(22, 66, 3));
        EXPECT_EQ(std::string(80, ' '), screen.rowText(2));
    });
    keyboard.add({key::backspace, key::backspace, key::backspace});
    // 31 characters, the longest text that is taken. The X after it must be dropped without a
    // redraw; once one is deleted, the heading, 30 characters and the cursor mark fill 9 + 30 + 1
    // = 40 columns.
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
    // This step can run only if the browser still asks for keys after the second Esc. That no Esc
    // had to be supplied afterwards proves the same from the other side.
    keyboard.then([&] { ADD_FAILURE() << "the browser should have ended"; });
    run();
    EXPECT_FALSE(screen.isOpen());
    EXPECT_EQ(0, keyboard.extraEscapes());
}

// ------------------------------------------------------------ finding text

const uint16_t f3Key = 0x3D00;
// High byte the BIOS scan code, low byte zero because the key has no character.
const uint16_t shiftF3Key = 0x5600;
const uint16_t ctrlBreakKey = 0x0000;  // what the BIOS buffers for Ctrl-Break
// Black on cyan, used here for nothing but the found text, so counting cells with this attribute
// measures the match.
const uint8_t matchAttribute = 0x30;

// Adds to BrowserTest an export of the test's choice and its own map of page numbers, because the
// inherited number() and cachedPath() know the first export only.
class BrowserFindTest : public BrowserTest {
protected:
    // The export served and, whole, in the cache.
    void useExport(const std::string& exportFolder) {
        // Server and cache get the same export, so the start finds nothing to update and a find
        // meets the complete set of pages. The cache may not hold an EN folder yet; a test that
        // switches exports deletes it first.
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
        // The text is typed anew each time. To repeat the last one, a test presses F3 and Enter
        // without text.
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
        // Counts over the whole row, so a mark that is too long or stands in a second place is
        // noticed, not merely a missing one.
        int count = 0;
        for (int column = 0; column < 80; ++column)
            if (screen.attrAt(row, column) == matchAttribute)
                ++count;
        return count;
    }

    std::map<std::string, uint16_t> numbers;
};

TEST_F(BrowserFindTest, TheContentsFindListsThePagesWhoseTextHoldsTheWord) {
    useExport(wiki->findExport);
    // Three pages are taken out of the cache while the server still has them. The find must report
    // them as not searched and must not fetch them, which the fetch counter and the missing file
    // check below.
    for (const char* route : {"/p02", "/p03", "/p40"})
        ASSERT_TRUE(shell("rm " + shellQuoted(cachedFile(route))));
    int fetches = 0;
    keyboard.then([&] { fetches = remote.fetches(); });
    // Typed in two parts so that the prompt can be read halfway. "lan" and "tern" join to one
    // text.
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
    letTheSearchRun();
    // 40 pages are counted as searched, the 3 absent ones included. /p07 matches despite its
    // capitals and /p23 despite its accent; /p05 has the word in its title, which is not part of
    // the text.
    keyboard.then([&] {
        EXPECT_EQ(Browser::contentsMode, browser->currentMode());
        EXPECT_EQ(2, browser->listView().count) << "not /p05, which has it in its title only";
        EXPECT_EQ(" Page 07", screen.textAt(2, 0, 8));
        EXPECT_EQ(" Page 23", screen.textAt(3, 0, 8));
        EXPECT_EQ(std::string(80, ' '), screen.rowText(4));
        std::string heading = " Found in 2 pages: lantern  (3 not in the cache, not searched)";
        EXPECT_EQ(heading + std::string(66 - heading.size(), ' '), screen.textAt(1, 0, 66));
        EXPECT_TRUE(screen.rowHasAttribute(1, 0x70));
        EXPECT_EQ(" Found in 2 pages: lantern  (3 not in the cache, not searched)", status());
        EXPECT_EQ("1/2", screen.textAt(22, 66, 3));
        EXPECT_EQ(fetches, remote.fetches()) << "nothing is downloaded for a find";
        EXPECT_FALSE(fileExists(cachedFile("/p02")));
        EXPECT_EQ(40, browser->findState().searched);
        EXPECT_EQ(3, browser->findState().notCached);
        EXPECT_TRUE(screen.rowTrimmed(24).find("F3 Find") != std::string::npos);
    });
    // Enter opens the page with the line in view and the word marked.
    keyboard.add(key::enter);
    // The word stands in the second line, so in row 2. Column 0 is the margin and "The " takes
    // columns 1 to 4, which puts the first of the 7 marked cells in column 5.
    keyboard.then([&] {
        EXPECT_EQ(Browser::pageMode, browser->currentMode());
        EXPECT_EQ(" Page 07", screen.textAt(0, 0, 8));
        EXPECT_EQ(" The LANTERN hangs by the door.", pageRow(2));
        EXPECT_EQ(7, highlighted(2));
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
        EXPECT_EQ(" A l\xA0ntern in the window.", pageRow(1)) << "a with acute in 437";
        EXPECT_EQ(7, highlighted(1));
        EXPECT_EQ(matchAttribute, screen.attrAt(1, 3));
    });
    // Typing narrows the pages found; Esc clears that, then the find.
    keyboard.add(key::escape);
    // The search text works within the pages found. Three layers are then taken off one Esc at a
    // time: the typed text, the list of found pages and at last the browser itself.
    keyboard.type("23");
    keyboard.then([&] { EXPECT_EQ(1, browser->listView().count); });
    keyboard.add(key::escape);
    keyboard.then([&] { EXPECT_EQ(2, browser->listView().count); });
    keyboard.add(key::escape);
    keyboard.then([&] {
        EXPECT_EQ(index.count(), browser->listView().count);
        EXPECT_EQ(" Page", screen.rowTrimmed(1).substr(0, 5));
        EXPECT_EQ("Page 23", selectedTitle()) << "the page selected stays selected";
        EXPECT_FALSE(browser->findState().listing);
    });
    keyboard.add(key::escape);
    keyboard.then([&] { ADD_FAILURE() << "the browser should have ended"; });
    run();
    EXPECT_FALSE(screen.isOpen());
}

TEST_F(BrowserFindTest, AContentsFindWithoutAMatchKeepsTheContents) {
    useExport(wiki->findExport);
    // The whole cache is searched in vain; the contents must not be replaced by an empty list.
    ask("nowhere to be seen");
    letTheSearchRun();
    keyboard.then([&] {
        EXPECT_EQ(" Not found: nowhere to be seen", status());
        EXPECT_EQ(index.count(), browser->listView().count);
        EXPECT_FALSE(browser->findState().listing);
    });
    // Enter alone searches for the last text again; Esc gives up.
    keyboard.add({f3Key, key::enter});
    letTheSearchRun();
    keyboard.then([&] { EXPECT_EQ(" Not found: nowhere to be seen", status()); });
    // Giving up the prompt discards the typed x, so the text to repeat is still the one searched
    // for before.
    keyboard.add({f3Key, 'x', key::escape});
    keyboard.then([&] {
        EXPECT_EQ("", status());
        EXPECT_EQ(
            " Enter Read  Type Search  F2 Language  F3 Find  F5 Refresh  F6 Get all  Esc Quit",
            screen.rowTrimmed(24));
        EXPECT_STREQ("nowhere to be seen", browser->findState().text);
    });
    run();
}

TEST_F(BrowserFindTest, FindOnAPageWrapsOnceAndGoesBothWays) {
    useExport(wiki->findExport);
    openByTitle("page 30");
    // Shift+F3 asks for no text, so without an earlier find it has nothing to look for and says
    // so.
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
        // F3 opens the prompt and needs Enter to go on, while Shift+F3 searches at once.
        keyboard.add(step.key);
        if (step.key == f3Key)
            keyboard.add(key::enter);  // Enter alone: the next one
        keyboard.then([&, step] {
            EXPECT_EQ(step.top, browser->topLine()) << step.status;
            EXPECT_EQ(step.status, status());
            // Turns a line into its screen row: 80 - 69 + 1 = 12 and 10 - 0 + 1 = 11.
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
    // The bold word ends at column 12 and the blank after it is in the normal colour, so the
    // phrase really crosses a change of style.
    keyboard.then([&] {
        EXPECT_EQ(0x0F, screen.attrAt(1, 10)) << "the bold word";
        EXPECT_EQ(0x07, screen.attrAt(1, 13));
    });
    ask("old BRIDGE");
    keyboard.then([&] {
        EXPECT_EQ(" Over the old bridge we go.", pageRow(1));
        // "old bridge" is 10 characters from column 10 on, so columns 10 to 19; the end given to
        // rowHasAttribute is not included.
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
        for (int row = 1; row <= 22; ++row)
            EXPECT_EQ(0, highlighted(row)) << row;
    });
    // Back in English the mark is there again; after a new export it is not.
    keyboard.add(key::f2);
    keyboard.then([&] {
        EXPECT_EQ(8, highlighted(11));
        // The text of /long is the same in both exports. The mark must still go, since after a
        // refresh the page may have different lines.
        remote.serve(wiki->export2.c_str());
    });
    keyboard.add(key::f5);
    keyboard.then([&] {
        EXPECT_EQ(" Line 010", pageRow(11));
        EXPECT_EQ(0, highlighted(11));
    });
    run();
}

// One way of stopping a search, with the number of pages the browser should report afterwards.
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
    // All cases run in one session. Each must therefore leave no break flag, pending key or found
    // list behind for the next.
    for (const StopCase& c : cases) {
        ask("needle");
        if (c.byNetwork) {
            letTheSearchRun(7);
            keyboard.then([&] { net.breakFlag = true; });
            letTheSearchRun();
        } else {
            keyboard.add(c.key, 7);
            letTheSearchRun();
        }
        keyboard.then([&, c] {
            // /q100 lies within the pages searched and /q300 does not, so exactly one page is
            // found in each case.
            EXPECT_EQ(c.searched, browser->findState().searched) << c.name;
            EXPECT_TRUE(browser->findState().stopped) << c.name;
            EXPECT_EQ(1, browser->listView().count) << c.name << ": q100 was found already";
            EXPECT_EQ(" Q 100", screen.textAt(2, 0, 6)) << c.name;
            // Each stop number has three digits, so the heading is 52 characters long in all three
            // cases.
            EXPECT_EQ(" Found in 1 page: needle  (stopped after " + std::to_string(c.searched) +
                          " of 600)",
                      screen.rowTrimmed(1).substr(0, 52))
                << c.name;
            EXPECT_EQ(" Stopped after " + std::to_string(c.searched) +
                          " of 600 pages, found in 1 page so far: needle",
                      status())
                << c.name;
            EXPECT_FALSE(net.breakFlag) << "the break is used up";
        });
        // Esc gives up the found pages and brings all 600 back, which the next search starts from.
        keyboard.add(key::escape);
        keyboard.then([&] { EXPECT_EQ(600, browser->listView().count); });
    }
    // Left alone, the search finds all three.
    ask("needle");
    letTheSearchRun();
    keyboard.then([&] {
        EXPECT_EQ(3, browser->listView().count);
        EXPECT_EQ(" Found in 3 pages: needle", status());
        EXPECT_FALSE(browser->findState().stopped);
    });
    run();
}

TEST_F(BrowserFindTest, FindingAllocatesNothingAndWhatItCosts) {
    // A search over the 600 pages, twice (the first meets whatever the C
    // library sets up on first use), and one through the page of 6000 lines.
    // The checks of a measured session must not allocate themselves: they
    // only take the time, in a lambda small enough to be stored in place.
    struct Marks {
        // Room for a start and an end, filled by two script steps. milliseconds() needs both to
        // have been taken.
        std::chrono::steady_clock::time_point at[2];
        int count = 0;
        double milliseconds() const {
            return std::chrono::duration<double, std::milli>(at[1] - at[0]).count();
        }
    };
    // Reads the counter directly around runLoop, so the memory used for building the script and
    // the browser stays out of the result.
    auto measured = [&](ScriptedKeyboard& script, Browser& fresh) {
        relay.setTarget(&view);
        long before = heapAllocations;
        fresh.runLoop();
        long used = heapAllocations - before;
        relay.setTarget(nullptr);
        return used;
    };

    useExport(wiki->bigExport);
    long allocations[2] = {0, 0};
    Marks contents;
    // A fresh browser and script in each round, on the same core and view. The second round
    // repeats the first exactly, so it should meet a C library that is already warmed up.
    for (int round = 0; round < 2; ++round) {
        ScriptedKeyboard script;
        Browser fresh(&core, &navigator, &index, &view, &script, &idle, &settings, &error);
        // Captured by value, the pointer is all that the lambda holds. Capturing more could move
        // the stored function to the heap.
        Marks* marks = &contents;
        marks->count = 0;
        script.then([marks] { marks->at[marks->count++] = std::chrono::steady_clock::now(); });
        script.add(f3Key);
        script.type("needle");
        script.add(key::enter);
        // One look after 16 pages makes 37 looks in 600 pages, so a delay of 40 outlasts the
        // search and the second time is taken after it.
        script.add(key::right, 40);  // more than the looks at the keyboard in 600 pages
        script.then([marks] { marks->at[marks->count++] = std::chrono::steady_clock::now(); });
        // Opens the first found page, repeats the find there and leaves with three Esc: to the
        // found pages, to the whole contents, and out.
        script.add({key::enter, f3Key, key::enter, key::escape, key::escape, key::escape});
        allocations[round] = measured(script, fresh);
        EXPECT_EQ(3, fresh.findState().foundPages);
        EXPECT_EQ(600, fresh.findState().searched);
        EXPECT_EQ(0, script.extraEscapes());
    }
    // Only the second round has to be free of allocations; the first is measured but not judged.
    EXPECT_EQ(0, allocations[1]) << "a search of 600 pages allocates nothing";

    // The page of 6000 lines of 78 characters, searched through.
    ASSERT_TRUE(shell("rm -rf " + shellQuoted(cacheFolder + "/EN")));
    useExport(wiki->findExport);
    Marks page;
    Marks* marks = &page;
    ScriptedKeyboard script;
    Browser fresh(&core, &navigator, &index, &view, &script, &idle, &settings, &error);
    script.type("page 39");
    script.add(key::enter);
    script.then([marks] { marks->at[marks->count++] = std::chrono::steady_clock::now(); });
    script.add(f3Key);
    script.type("nowhere");
    script.add(key::enter);
    script.then([marks] { marks->at[marks->count++] = std::chrono::steady_clock::now(); });
    // Back from the page, clear the search "page 39", leave. The count of extra Esc below confirms
    // that these three were enough.
    script.add({key::escape, key::escape, key::escape});
    long pageAllocations = measured(script, fresh);
    // -1 stands for no match. The text occurs nowhere, so the search had to go through the whole
    // page, the costliest case.
    EXPECT_EQ(-1, fresh.findState().matchLine) << "not found, after every line";
    EXPECT_STREQ("nowhere", fresh.findState().text);
    EXPECT_EQ(0, pageAllocations);
    EXPECT_EQ(0, script.extraEscapes());
    double contentsMs = contents.milliseconds();
    double pageMs = page.milliseconds();
    // The times are printed and not compared with a limit, since they depend on the machine.
    std::printf(
        "find: the contents search of 600 cached pages of 2 KiB took %.1f ms, the search of a "
        "page of 6000 lines of 78 characters %.1f ms; heap allocations %ld and %ld\n",
        contentsMs, pageMs, allocations[1], pageAllocations);
}

// ------------------------------------------------------------ pages

TEST_F(BrowserTest, EnterOpensThePageAndEscReturnsToTheContents) {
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
        EXPECT_EQ(0x09, screen.attrAt(6, 5)) << "a link is light blue";
        EXPECT_EQ(0x07, screen.attrAt(6, 1));
        EXPECT_EQ(" Tab Next link  Enter Follow  Bksp Back  F2 Language  F3 Find  Esc Contents",
                  screen.rowTrimmed(24));
        EXPECT_EQ("", status()) << "a page opened normally clears the status line";
        // The one fetch is WIKI.INI at the start; the page itself came from the cache.
        EXPECT_EQ(0, remote.fetches() - 1) << "a cached page needs no transfer";
    });
    keyboard.add(key::escape);
    keyboard.then([&] {
        EXPECT_EQ(Browser::contentsMode, browser->currentMode());
        EXPECT_EQ(" Search: long page_", screen.textAt(22, 0, 19)) << "the search survives";
        EXPECT_EQ(" Long page", screen.textAt(2, 0, 10));
        EXPECT_TRUE(screen.rowHasAttribute(2, 0x1F));
    });
    // The list was narrowed to one page. When Esc widens it, the selection must follow that page
    // to its new place and not return to the top.
    keyboard.add(key::escape);
    keyboard.then([&] {
        EXPECT_EQ("Long page", selectedTitle()) << "Esc after a search keeps the page selected";
        EXPECT_EQ(" /long", screen.textAt(22, 0, 6));
    });
    run();
}

TEST_F(BrowserTest, PageMissingEverywhereShowsTheErrorAndStaysOnTheContents) {
    fillCache();
    // Neither side has the file now: the server lost it when the wiki was built, the cache loses
    // it here. The open fails with the FTP reply for a missing file.
    removeCached("/gone");
    openByTitle("gone page");
    keyboard.then([&] {
        EXPECT_EQ(Browser::contentsMode, browser->currentMode());
        EXPECT_EQ(" Error: Cannot download /EN/" + pageName(number("/gone")) + ": 550 No such file",
                  status());
        EXPECT_TRUE(screen.rowHasAttribute(23, 0x4F));
        EXPECT_EQ(" Gone page", screen.textAt(2, 0, 10)) << "the contents stay as they were";
        EXPECT_FALSE(error.isSet());
    });
    run();
}

TEST_F(BrowserTest, MissingPageIsDownloadedWhenOpened) {
    fillCache();
    removeCached("/a");
    // Switched on before the start, because the messages of a download are replaced one after
    // another and the final screen shows none of them.
    screen.recordStatusLines(true);
    openByTitle("alpha");
    keyboard.then([&] {
        EXPECT_EQ(" Alpha", screen.textAt(0, 0, 6));
        EXPECT_TRUE(fileExists(cachedPath("/a")));
        const std::vector<std::string>& lines = screen.statusLines();
        std::string joined;
        for (const std::string& line : lines)
            joined += line + "|";
        EXPECT_NE(std::string::npos, joined.find(" Opening the page...|")) << joined;
        EXPECT_NE(std::string::npos, joined.find(" Downloading EN " + pageName(number("/a"))))
            << joined;
        // The last status line is empty: the progress text may not stay behind once the page is
        // shown.
        EXPECT_EQ("", lines.back());
    });
    run();
}

TEST_F(BrowserTest, ScrollingALongPage) {
    fillCache();
    openByTitle("long page");
    long presents = 0;
    keyboard.then([&] { presents = screen.presents(); });
    // The page is at its top already, so the three keys have nothing to move.
    keyboard.add({key::up, key::home, key::pageUp});
    keyboard.then([&] {
        EXPECT_EQ(0, browser->topLine());
        EXPECT_EQ(presents, screen.presents()) << "nothing moved, nothing redrawn";
    });
    keyboard.add(key::down);
    keyboard.then([&] {
        EXPECT_EQ(1, browser->topLine());
        EXPECT_EQ(" Line 001", pageRow(1));
        EXPECT_EQ("EN  2-23/100  ", titleRight(14));
    });
    // 22 lines are visible and a page step is 21, so the last line of one screen becomes the first
    // of the next.
    keyboard.add({key::home, key::pageDown});
    keyboard.then([&] {
        EXPECT_EQ(21, browser->topLine());
        EXPECT_EQ("EN  22-43/100  ", titleRight(15));
        EXPECT_EQ(" Line 021", pageRow(1));
        EXPECT_EQ(" Line 042", pageRow(22));
    });
    keyboard.add(key::pageUp);
    keyboard.then([&] { EXPECT_EQ(0, browser->topLine()); });
    // 100 lines less 22 rows give 78, the largest first line; the page cannot be scrolled to leave
    // blank rows below its end.
    keyboard.add(key::end);
    keyboard.then([&] {
        EXPECT_EQ(78, browser->topLine());
        EXPECT_EQ("EN  79-100/100  ", titleRight(16));
        EXPECT_EQ(" Line 099", pageRow(22));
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

TEST_F(BrowserTest, ShortPageNeverScrolls) {
    fillCache();
    openByTitle("plain page");
    long presents = 0;
    keyboard.then([&] {
        EXPECT_EQ("EN  1-10/10  ", titleRight(13));
        EXPECT_EQ(" Plain 9", pageRow(10));
        for (int row = 11; row <= 22; ++row)
            EXPECT_EQ(std::string(80, ' '), screen.rowText(row)) << row;
        presents = screen.presents();
    });
    // Ten lines fit on the screen, so the only possible first line is 0 and none of the keys may
    // redraw.
    keyboard.add({key::down, key::pageDown, key::end, key::up, key::home, key::pageUp});
    keyboard.then([&] {
        EXPECT_EQ(0, browser->topLine());
        EXPECT_EQ(presents, screen.presents());
    });
    // With no links Tab explains itself and selects nothing, so Enter still has no link to follow
    // and asks for one.
    keyboard.add(key::tab);
    keyboard.then([&] { EXPECT_EQ(" There are no links on this page", status()); });
    keyboard.add(key::enter);
    keyboard.then([&] { EXPECT_EQ(" Select a link with Tab first", status()); });
    run();
}

TEST_F(BrowserTest, PageWithoutBodyLines) {
    fillCache();
    // A page of no lines is a valid page: it opens, its range reads 0-0/0, and searching it for
    // links in either direction must end.
    openByTitle("empty page");
    keyboard.then([&] {
        EXPECT_EQ(" Empty page", screen.textAt(0, 0, 11));
        EXPECT_EQ("EN  0-0/0  ", titleRight(11));
        for (int row = 1; row <= 22; ++row)
            EXPECT_EQ(std::string(80, ' '), screen.rowText(row)) << row;
    });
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
        // The address is made from the "web" pattern in the wiki's configuration, with the
        // language in small letters and the route.
        EXPECT_EQ(" The page is too long, the end is left out: https://wiki.example/en/big",
                  status());
        EXPECT_EQ("EN  1-22/5997  ", titleRight(15));
        EXPECT_EQ(0x17, screen.attrAt(1, 2));
        EXPECT_EQ(0x10, screen.attrAt(1, 79)) << "a shaded line is blue to the edge";
    });
    // The lines kept are 0 to 5996. At the end the top is 5997 - 22 = 5975, and row 22 shows the
    // last of them.
    keyboard.add(key::end);
    keyboard.then([&] { EXPECT_EQ("  big 5996", pageRow(22)); });
    run();
}

// ------------------------------------------------------------ links

struct LinkStep {
    uint16_t key;
    int16_t line;  // selected link afterwards
    int16_t column;
    int16_t top;  // first visible line afterwards
    const char* status;
};

TEST_F(BrowserTest, TabAndShiftTabWalkTheLinksOfThePageAndWrap) {
    fillCache();
    openByTitle("long page");
    // The status line shows the title of the target page and not the link's own text: the link
    // says Beta, the message has the accented title. These strings must outlive run(), because the
    // table holds pointers into them.
    const std::string toAlpha = std::string(" ") + arrow + " Alpha";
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
            // The cell just before the link, since screen columns are one higher than those of the
            // line. It must keep its normal colour.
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
    // Esc returns to the list still narrowed to this page, so Enter opens it again. That drops the
    // selection, and the next Tab starts from the visible lines instead of from the old link.
    keyboard.add(key::escape);
    keyboard.add(key::enter);  // the same page again, from the top, nothing selected
    keyboard.add(key::pageDown);
    keyboard.add(key::tab);
    keyboard.then([&] {
        EXPECT_EQ(40, browser->linkSelection().line) << "the first link at or below line 21";
        EXPECT_EQ(21, browser->topLine()) << "a visible link does not scroll";
    });
    // A web address cannot be opened here. The message shows it, the page stays, and nothing goes
    // into the history.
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
    keyboard.add(key::enter);
    keyboard.then([&] { EXPECT_EQ(" Select a link with Tab first", status()); });
    run();
}

TEST_F(BrowserTest, TheOnlyLinkOfAPageIsFoundAgain) {
    fillCache();
    openByTitle("chain 05");
    // In both directions the search has to come round to the link it started from, instead of
    // reporting that there is none. The link shows the target's title, 8 characters, after "Next
    // ".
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
    // 33 follows would need 33 entries, and 32 are kept. The oldest, Chain 01, is dropped, so
    // going back ends at Chain 02.
    for (int i = 0; i < 33; ++i)
        keyboard.add({key::tab, key::enter});
    keyboard.then([&] {
        EXPECT_EQ(" Chain 34", screen.textAt(0, 0, 9));
        EXPECT_EQ(32, browser->backHistory().size());
    });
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
        // The contents select the page that was last on the screen, not the one the session began
        // with.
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
    // Follows the link of Chain 01, then moves to the second link of Chain 02, the one to /gone.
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
        // The attempt had to let go of the page to open another. Its file must be open again, or
        // the next scroll would have no lines to read.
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
    // 32 follows from Chain 01 reach Chain 33 with pages 1 to 32 in the history, which is exactly
    // full.
    for (int i = 0; i < 32; ++i)
        keyboard.add({key::tab, key::enter});
    keyboard.then([&] {
        EXPECT_EQ(" Chain 33", screen.textAt(0, 0, 9));
        ASSERT_EQ(32, browser->backHistory().size());
        // The next page can now come from nowhere.
        removeCached("/c34");
        remote.setUnreachable(true, "Cannot connect to 127.0.0.1:21");
    });
    // A follow adds an entry and a full history loses its oldest one for it. The failure must not
    // cost that entry, which the size alone cannot show; the walk back to Chain 01 does.
    keyboard.add({key::tab, key::enter});
    keyboard.then([&] {
        EXPECT_EQ(" Chain 33", screen.textAt(0, 0, 9)) << "the page stays on the screen";
        EXPECT_EQ(" Error: Cannot connect to 127.0.0.1:21", status());
        EXPECT_EQ(32, browser->backHistory().size())
            << "a failed step leaves the history as it was";
    });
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
    keyboard.add(0x50E0);  // the grey Down key scrolls
    keyboard.then([&] { EXPECT_EQ(1, browser->topLine()); });
    // Esc is pressed twice, but from the page each time, so both lead to the contents and neither
    // ends the browser.
    keyboard.add({key::escape, key::enter, key::escape});
    keyboard.then([&] {
        EXPECT_EQ(Browser::contentsMode, browser->currentMode()) << "Esc never leaves from a page";
        EXPECT_TRUE(screen.isOpen());
    });
    run();
}

// ------------------------------------------------------------ F2, F5, F6

TEST_F(BrowserTest, LanguageSwitchOnTheContents) {
    fillCache();
    // Hungarian is not in the cache, so the switch has to fetch its index. The selected page is
    // carried over by its route: the home page, under another title.
    keyboard.add(key::f2);
    keyboard.then([&] {
        EXPECT_STREQ("HU", core.language());
        EXPECT_EQ(" Language: HU", status());
        EXPECT_EQ("HU  #1  ", titleRight(8));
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
    // 21 lines for the page step and 9 single ones make 30 the first line, shown as 31 because the
    // title bar counts from 1.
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
    // This export lists English alone, so F2 has no language to go to. One redraw is allowed, for
    // the message.
    remote.serve(wiki->exportOne.c_str());
    long presents = 0;
    keyboard.then([&] {
        EXPECT_EQ("Only home", selectedTitle());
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
    // With neither a server nor a cached WIKI.INI the browser does not know the languages of the
    // wiki and falls back on a fixed pair.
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
    // A language outside that pair is set by hand to see where F2 leads from it.
    keyboard.then([&] { core.chooseLanguage("DE"); });
    keyboard.add(key::f2);
    keyboard.then([&] { EXPECT_STREQ("EN", core.language()) << "any other code goes to EN"; });
    run();
}

TEST_F(BrowserTest, LanguageSwitchOfflineReopensTheCachedPage) {
    fillCache();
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
    // The newer export appears on the server after the start, so it is F5 that finds it. The
    // second F5 meets an up-to-date cache and drops the "(new)".
    keyboard.then([&] { remote.serve(wiki->export2.c_str()); });
    keyboard.add(key::f5);
    keyboard.then([&] {
        EXPECT_EQ(" 43 pages, export #2 (new)", status());
        EXPECT_EQ("EN  #2  ", titleRight(8));
        EXPECT_EQ("1/43", screen.textAt(22, 66, 4));
    });
    keyboard.add(key::f5);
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
        EXPECT_EQ(21, browser->topLine());
        EXPECT_EQ(-1, browser->linkSelection().line);
        EXPECT_EQ(" 43 pages, export #2 (new)", status());
    });
    run();
}

TEST_F(BrowserTest, RefreshWhileTheServerIsUnreachable) {
    fillCache();
    // The start still reached the server; the failure belongs to F5 alone. Down before it selects
    // Alpha, so a selection lost in the redraw would be seen.
    keyboard.then([&] { remote.setUnreachable(true, "Cannot resolve wiki.example"); });
    keyboard.add({key::down, key::f5});
    keyboard.then([&] {
        EXPECT_EQ(" Error: Cannot resolve wiki.example", status());
        EXPECT_TRUE(screen.rowHasAttribute(23, 0x4F)) << screen.rowAttributes(23);
        EXPECT_EQ("Alpha", selectedTitle()) << "the contents redrawn from the cached index";
        EXPECT_EQ(" Home", screen.textAt(2, 0, 5));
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
    keyboard.then([&] {
        // After the refresh fails, the page can come neither from the cache nor from the server.
        // Two things go wrong in a row, and the status line must give the first reason.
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
    // Taken after the start, which connects once itself. F6 has to see from the cache alone that
    // nothing is missing.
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
        // Recording begins after the start, so the first line recorded belongs to F6.
        screen.recordStatusLines(true);
        before = screen.rowText(2) + screen.rowText(22);
    });
    keyboard.add(key::f6);
    keyboard.then([&] {
        std::vector<std::string> progress;
        for (const std::string& line : screen.statusLines()) {
            // Other messages may also begin with "Downloading"; the progress lines are told apart
            // by their " of ".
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
    // The second transfer from here on fails: /a arrives, /b breaks off, and /c01 is not tried.
    // The connection is closed as well.
    keyboard.then([&] { remote.failFetch(2, "Server closed the connection"); });
    keyboard.add(key::f6);
    keyboard.then([&] {
        EXPECT_EQ(" Error: Server closed the connection", status());
        EXPECT_TRUE(screen.rowHasAttribute(23, 0x4F));
        EXPECT_TRUE(fileExists(cachedPath("/a"))) << "the first download is kept";
        EXPECT_FALSE(fileExists(cachedPath("/b")));
        EXPECT_FALSE(fileExists(cachedPath("/c01")));
        EXPECT_FALSE(remote.isConnected());
        EXPECT_FALSE(error.isSet());
    });
    // The failure was set for one transfer. The second attempt continues with the two pages still
    // missing and does not load /a again.
    keyboard.add(key::f6);
    keyboard.then(
        [&] { EXPECT_EQ(" Downloaded 2 pages: every EN page can be read offline", status()); });
    run();
}

// ------------------------------------------------------------ memory

// A tour of everything the browser does on a cache that holds both
// languages: search, movement, pages, links, back, refresh, download of
// every page and the language switch.  24 keys.
void addTour(ScriptedKeyboard& keyboard) {
    keyboard.type("ch");
    keyboard.add({key::backspace, key::backspace, key::down, key::pageDown, key::end,
                  key::home,      key::enter,     key::tab,  key::enter,    key::tab,
                  key::enter,     key::pageDown,  key::home, key::shiftTab, key::backspace,
                  key::backspace, key::escape,    key::f5,   key::f6,       key::f2,
                  key::f2,        key::up});
}

TEST_F(BrowserTest, TheBrowserAllocatesNothingWhileItRuns) {
    fillCache();
    ASSERT_TRUE(shell("mkdir -p " + shellQuoted(cacheFolder + "/HU") + " && cp " +
                      shellQuoted(wiki->export1) + "/HU/* " + shellQuoted(wiki->export1) +
                      "/WIKI.INI " + shellQuoted(cacheFolder + "/HU")));
    // The counter sees every allocation of the process.
    long probe = heapAllocations;
    // The volatile pointer keeps the compiler from removing an allocation that is freed unused. If
    // the count did not rise here, the zeros below would mean nothing.
    void* volatile block = std::malloc(24);
    std::free(block);
    ASSERT_GT(heapAllocations, probe);

    // Counts from the start of the loop to its end. The browser is built before the first reading,
    // so its own storage is not included.
    auto session = [&](ScriptedKeyboard& script) {
        Browser fresh(&core, &navigator, &index, &view, &script, &idle, &settings, &error);
        relay.setTarget(&view);
        long before = heapAllocations;
        fresh.runLoop();
        long used = heapAllocations - before;
        relay.setTarget(nullptr);
        return used;
    };
    // The first session meets whatever the C library sets up on first use.
    ScriptedKeyboard warm;
    addTour(warm);
    ScriptedKeyboard few;
    // Five keys: down, open a page, look for a link, back, out. It is the short session that the
    // long one is compared with.
    few.add({key::down, key::enter, key::tab, key::escape, key::escape});
    ScriptedKeyboard many;
    // 20 tours of 24 keys are 480; with 19 times Down and the last Esc the session has 500 keys.
    for (int i = 0; i < 20; ++i)
        addTour(many);
    many.repeat(key::down, 19);
    many.add(key::escape);

    // The order matters: the warm-up has to come first to take over what the C library allocates
    // once. Its count is printed but not checked.
    long warmUp = session(warm);
    long forFive = session(few);
    int fetchesBefore = remote.fetches();
    long forFiveHundred = session(many);

    std::printf(
        "heap allocations while the browser ran: %ld in a session of %d keys, "
        "%ld in one of %d keys (%ld in a first session of %d keys)\n",
        forFive, few.keysRead(), forFiveHundred, many.keysRead(), warmUp, warm.keysRead());
    EXPECT_EQ(5, few.keysRead());
    EXPECT_EQ(500, many.keysRead());
    EXPECT_EQ(0, few.extraEscapes());
    EXPECT_EQ(0, many.extraEscapes()) << "the long session ended by its own last Esc";
    // One fetch at the start, then three in a tour, for F5 and the two presses of F2. This proves
    // that the refreshes and switches took place and were part of what was measured.
    EXPECT_GE(remote.fetches() - fetchesBefore, 1 + 20 * 3) << "it refreshed on the way";
    // Equal counts for 5 and 500 keys show that nothing grows with use; the zero after it is the
    // stricter demand.
    EXPECT_EQ(forFive, forFiveHundred);
    EXPECT_EQ(0, forFiveHundred) << "not even the services allocated";
}

}  // namespace
