/*
 * Runs WikiCore and PageNavigator against an in-memory file system and a fake server, so each test
 * can compare what was asked for with what ended up in the cache. Export builds the server's
 * files, with checksums, from a map of pages; the fixture publishes generation 1 with three pages
 * before each test. Tests then open a language, alter the export or make the fake fail, and call
 * again. The fake and the core write to one shared ErrorText, which is where the tests read the
 * reason for a failure.
 */
#include "wiki/wiki_core.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/error_text.h"
#include "base/status_sink.h"
#include "net/remote_source.h"
#include "settings/settings.h"
#include "store/cache_store.h"
#include "store/page_document.h"
#include "store/page_index.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/offline_services.h"
#include "text/crc32.h"
#include "text/data_sink.h"
#include "wiki/page_navigator.h"

namespace {

// The export on the "server": files by their path relative to the export
// folder, and a record of what was asked for.
class FakeRemote : public RemoteSource {
public:
    FakeRemote(NetService* net, ClockService* clock, Settings* settings, StatusSink* status,
               ErrorText* error)
        : RemoteSource(net, clock, settings, status, error), errorText(error) {}

    bool connect() override {
        // Counted before the reachable check, so a refused attempt counts too. A test that expects
        // zero connects therefore proves that no attempt was made at all.
        ++connects;
        if (!reachable) {
            errorText->set("Cannot connect to %s:%u", "wiki", 21u);
            return false;
        }
        connected = true;
        return true;
    }
    void disconnect() override { connected = false; }
    void shutdown() override { connected = false; }
    bool interrupted() override { return breakPressed; }

    // Returns 0 on success and 1 when the file is missing, with the reason in errorText. snprintf
    // cuts a text longer than size - 1 characters and still ends it with a null.
    int16_t fetchText(const char* name, char* buffer, uint16_t size) override {
        // A fetch without an open connection fails the running test, which makes the
        // connect-before-fetch order a checked rule.
        EXPECT_TRUE(connected) << name;
        fetched.push_back(name);
        auto file = files.find(name);
        if (file == files.end()) {
            errorText->set("/%s is not on the server", name);
            return 1;
        }
        std::snprintf(buffer, size, "%s", file->second.c_str());
        return 0;
    }

    // Hands the file over in parts, as a network would, so the sink has to cope with data split at
    // arbitrary places. An empty file succeeds without a single write.
    bool fetchToSink(const char* name, DataSink& sink, const char* label) override {
        EXPECT_TRUE(connected) << name;
        labels.push_back(label);
        // Recorded before any failure is decided, so refused and missing files show up in fetched
        // as well.
        fetched.push_back(name);
        if (failFetchOf == name) {
            // breakPressed picks the message here but does not make a fetch fail; a test that
            // wants an interrupted download must set failFetchOf too.
            errorText->set(breakPressed ? "Interrupted" : "Data connection error");
            return false;
        }
        auto file = files.find(name);
        if (file == files.end()) {
            errorText->set("Cannot download /%s: 550 No such file", name);
            return false;
        }
        const std::string& data = file->second;
        for (size_t at = 0; at < data.size(); at += 700) {
            // The last part may be shorter: 1500 bytes go out as 700, 700 and 100. No part exceeds
            // 700, so the cast to 16 bits below loses nothing.
            size_t part = std::min<size_t>(700, data.size() - at);
            if (!sink.write(data.data() + at, static_cast<uint16_t>(part), *errorText)) {
                // The sink has already put its reason into errorText, so nothing is set here that
                // would overwrite it.
                return false;
            }
        }
        return true;
    }

    std::map<std::string, std::string> files;
    std::vector<std::string> fetched;
    std::vector<std::string> labels;
    std::string failFetchOf;
    bool reachable = true;
    bool breakPressed = false;
    bool connected = false;
    int connects = 0;
    ErrorText* errorText;
};

class RecordingSink : public StatusSink {
public:
    void status(const char* text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

std::string pageText(const char* title, int lines) {
    std::string text =
        std::string("TITLE=") + title + "\nURL=https://wiki.example/" + title + "\n\n";
    for (int i = 0; i < lines; ++i) {
        text += "line " + std::to_string(i) + "\n";
    }
    return text;
}

// Makes one list line: checksum as eight hex digits, size in bytes, name. The nine bytes 123456789
// named A.TXT give "cbf43926 9 A.TXT". With a ten-digit size, names up to 42 characters fit the
// 64-byte buffer; a longer one would be cut and lose its line end.
std::string listLine(const std::string& name, const std::string& data) {
    Crc32 crc;
    crc.reset();
    crc.update(data.data(), static_cast<uint32_t>(data.size()));
    char line[64];
    std::snprintf(line, sizeof line, "%08x %u %s\n", crc.value(),
                  static_cast<unsigned>(data.size()), name.c_str());
    return line;
}

// An export with the given pages (number to text) in EN, as the builder
// would lay it out.
struct Export {
    uint32_t generation = 1;
    std::string languages = "EN";
    std::map<int, std::string> pages;
    std::string wrongListLineFor;  // a page whose listed checksum is off

    // Replaces the whole EN export on the server, so a page erased from the map vanishes there
    // too. Changes to the fields have no effect on the remote until this is called again.
    void publish(FakeRemote& remote) const {
        for (auto it = remote.files.begin(); it != remote.files.end();) {
            // rfind with position 0 is a prefix test. erase returns the iterator after the removed
            // entry, which keeps the loop valid while it deletes.
            it = it->first.rfind("EN/", 0) == 0 || it->first == "WIKI.INI" ? remote.files.erase(it)
                                                                           : std::next(it);
        }
        std::string index;
        std::string list;
        for (const auto& page : pages) {
            // A number of up to seven digits gives twelve characters and a null: page 1 becomes
            // P0000001.TXT.
            char name[16];
            std::snprintf(name, sizeof name, "P%07d.TXT", page.first);
            index += std::to_string(page.first) + "\t0\t0\t1700000000\tEN\t/page/" +
                     std::to_string(page.first) + "\tPage " + std::to_string(page.first) + "\n";
            remote.files[std::string("EN/") + name] = page.second;
            // The extra "x" puts both the size and the checksum of the line out of step with the
            // file, while the file on the server stays intact.
            list += listLine(name, name == wrongListLineFor ? page.second + "x" : page.second);
        }
        remote.files["EN/INDEX.TXT"] = index;
        // The index needs its own line in the list, and its checksum can be taken only now that
        // all page lines have been added to it.
        list = listLine("INDEX.TXT", index) + list;
        remote.files["EN/FILES.LST"] = list;
        remote.files["WIKI.INI"] = "FORMAT=1\nGENERATION=" + std::to_string(generation) +
                                   "\nLANGUAGES=" + languages + "\n";
    }
};

// Members are built in the order they are declared, whatever the initializer list says. The
// strings and vectors must stay above the objects that receive pointers into them, and must not be
// resized afterwards, since that could leave those pointers dangling.
class WikiCoreTest : public ::testing::Test {
protected:
    WikiCoreTest()
        : indexText(40000, '\0'),
          fileList(WikiCore::listSize, '\0'),
          transfer(WikiCore::listSize, '\0'),
          exportText(512, '\0'),
          lineStarts(6000),
          linkLines(751),
          pageIndex(&indexText[0]),
          remote(&network, &clock, &settings, &status, &error),
          store(&files, &error),
          document(&files, &store, &error, lineStarts.data(), linkLines.data(), 6000),
          core(&remote, &store, &pageIndex, buffers(), &settings, &status, &error),
          navigator(&core, &document, &settings) {
        store.setFolder("C:\\CACHE");
        files.addFolder("C:\\CACHE");
        exported.pages = {
            {1, pageText("One", 3)}, {2, pageText("Two", 5)}, {3, pageText("Three", 2)}};
        exported.publish(remote);
    }

    // Called while core is being initialized, which works because fileList, transfer and
    // exportText are already built by then. The group holds bare pointers; the fixture keeps
    // ownership.
    WikiBuffers buffers() {
        WikiBuffers group;
        group.fileList = &fileList[0];
        group.transfer = &transfer[0];
        group.exportText = &exportText[0];
        return group;
    }

    std::string cached(const char* name) const {
        return files.content((std::string("C:\\CACHE\\EN\\") + name).c_str());
    }
    bool isCached(const char* name) const {
        return files.hasFile((std::string("C:\\CACHE\\EN\\") + name).c_str());
    }
    // Every file the cache holds equals the export's file of that name.
    void expectCacheEqualsExport() {
        // Cutting off a fixed prefix assumes that every file lies in the EN cache folder. WIKI.INI
        // is handled apart because the server keeps it at the export root while the cache keeps it
        // with the language.
        for (const std::string& path : files.fileNames()) {
            std::string name = path.substr(std::string("C:\\CACHE\\EN\\").size());
            if (name == "WIKI.INI") {
                EXPECT_EQ(files.content(path.c_str()), remote.files["WIKI.INI"]);
            } else {
                // A leftover such as _NEW.TMP has no counterpart in the export and fails here. The
                // ASSERT leaves just this helper; the calling test runs on.
                ASSERT_TRUE(remote.files.count("EN/" + name)) << name;
                EXPECT_EQ(files.content(path.c_str()), remote.files["EN/" + name]) << name;
            }
        }
    }

    OfflineNetwork network;
    StoppedClock clock;
    MemoryFileSystem files;
    ErrorText error;
    Settings settings;
    RecordingSink status;
    std::string indexText, fileList, transfer, exportText;
    std::vector<uint32_t> lineStarts;
    std::vector<uint8_t> linkLines;
    PageIndex pageIndex;
    FakeRemote remote;
    CacheStore store;
    PageDocument document;
    WikiCore core;
    PageNavigator navigator;
    Export exported;
};

TEST_F(WikiCoreTest, AnEmptyCacheFetchesTheExportFilesAndNoPages) {
    EXPECT_FALSE(core.openCached("EN"));
    EXPECT_EQ(pageIndex.count(), 0);
    EXPECT_EQ(core.openLanguage("EN"), SyncResult::Fetched);
    EXPECT_EQ(pageIndex.count(), 3);
    EXPECT_EQ(core.descriptor().generation, 1u);
    // The order matters as well as the set: the descriptor first, then the list, then the index.
    // No page file is among them.
    const std::vector<std::string> fetched = {"WIKI.INI", "EN/FILES.LST", "EN/INDEX.TXT"};
    EXPECT_EQ(remote.fetched, fetched);
    EXPECT_EQ(files.fileNames(),
              (std::vector<std::string>{"C:\\CACHE\\EN\\FILES.LST", "C:\\CACHE\\EN\\INDEX.TXT",
                                        "C:\\CACHE\\EN\\WIKI.INI"}));
    expectCacheEqualsExport();
    EXPECT_FALSE(remote.connected);
}

TEST_F(WikiCoreTest, TheSameGenerationIsCurrentAndWritesNothing) {
    ASSERT_EQ(core.openLanguage("EN"), SyncResult::Fetched);
    remote.fetched.clear();
    files.resetCounters();
    EXPECT_EQ(core.openLanguage("EN"), SyncResult::Current);
    // Asking for the descriptor is enough to learn that generation 1 is already cached.
    EXPECT_EQ(remote.fetched, std::vector<std::string>{"WIKI.INI"});
    EXPECT_EQ(files.createCalls, 0u);
    EXPECT_EQ(files.removeCalls, 0u);
}

TEST_F(WikiCoreTest, AMissingCachedFileFetchesTheExportAgain) {
    const char* const missing[] = {"FILES.LST", "INDEX.TXT", "WIKI.INI"};
    for (const char* name : missing) {
        // The first pass fetches; later passes find the cache restored by the pass before and
        // report Current. Both are fine as a start, so just Failed is ruled out.
        ASSERT_NE(core.openLanguage("EN"), SyncResult::Failed);
        files.remove((std::string("C:\\CACHE\\EN\\") + name).c_str());
        EXPECT_EQ(core.openLanguage("EN"), SyncResult::Fetched) << name;
        expectCacheEqualsExport();
    }
    // An empty list counts as none.
    files.addFile("C:\\CACHE\\EN\\FILES.LST", "");
    EXPECT_EQ(core.openLanguage("EN"), SyncResult::Fetched);
}

// The three cases are a foreign format number, a missing language line and a language list without
// EN. All carry generation 5, so a descriptor taken over before the checks would show up as 5
// instead of 1.
TEST_F(WikiCoreTest, RefusedExportsKeepTheCachedDescriptor) {
    ASSERT_EQ(core.openLanguage("EN"), SyncResult::Fetched);
    struct Case {
        const char* wikiIni;
        const char* message;
    } const cases[] = {
        {"FORMAT=2\nGENERATION=5\nLANGUAGES=EN\n", "WIKI.INI is not a QUARVEL export"},
        {"FORMAT=1\nGENERATION=5\n", "WIKI.INI is not a QUARVEL export"},
        {"FORMAT=1\nGENERATION=5\nLANGUAGES=HU,DE\n", "The wiki has no EN pages"},
    };
    for (const Case& c : cases) {
        remote.files["WIKI.INI"] = c.wikiIni;
        // Without this, a message left by the previous case could satisfy the comparison, as the
        // first two cases expect the same text.
        error.clear();
        EXPECT_EQ(core.openLanguage("EN"), SyncResult::Failed) << c.wikiIni;
        EXPECT_STREQ(error.text(), c.message);
        EXPECT_EQ(core.descriptor().generation, 1u);
        EXPECT_EQ(pageIndex.count(), 3) << "the cached index stays in use";
    }
}

TEST_F(WikiCoreTest, AnUnreachableServerLeavesTheCachedIndex) {
    remote.reachable = false;
    EXPECT_EQ(core.openLanguage("EN"), SyncResult::Failed);
    EXPECT_STREQ(error.text(), "Cannot connect to wiki:21");
    // Nothing was cached or opened before, so the index is still empty.
    EXPECT_EQ(pageIndex.count(), 0);
}

TEST_F(WikiCoreTest, ANewExportSweepsExactlyTheStaleFiles) {
    ASSERT_EQ(core.openLanguage("EN"), SyncResult::Fetched);
    ASSERT_EQ(core.downloadMissingPages("EN"), 3);
    expectCacheEqualsExport();

    exported.generation = 2;
    exported.pages[2] = pageText("Two changed", 6);  // changed
    exported.pages.erase(3);                         // removed
    exported.pages[4] = pageText("Four", 1);         // added
    exported.publish(remote);
    EXPECT_EQ(core.openLanguage("EN"), SyncResult::Fetched);
    EXPECT_TRUE(isCached("P0000001.TXT")) << "unchanged pages stay";
    EXPECT_FALSE(isCached("P0000002.TXT"));
    EXPECT_FALSE(isCached("P0000003.TXT"));
    // Page 2 was swept as changed and page 4 is new, while page 1 is still cached: two downloads.
    EXPECT_EQ(core.downloadMissingPages("EN"), 2);
    expectCacheEqualsExport();
    EXPECT_FALSE(isCached("P0000003.TXT"));
}

TEST_F(WikiCoreTest, AFailedIndexAfterTheSweepKeepsTheOldGenerationCached) {
    ASSERT_EQ(core.openLanguage("EN"), SyncResult::Fetched);
    std::string oldWikiIni = cached("WIKI.INI");
    exported.generation = 2;
    exported.publish(remote);
    remote.failFetchOf = "EN/INDEX.TXT";
    EXPECT_EQ(core.openLanguage("EN"), SyncResult::Failed);
    EXPECT_STREQ(error.text(), "Data connection error");
    // The cached descriptor must stay at generation 1 until the index has arrived. Had generation
    // 2 been stored already, the retry below would see equal generations and report Current with
    // an incomplete cache.
    EXPECT_EQ(cached("WIKI.INI"), oldWikiIni);
    EXPECT_FALSE(isCached("_NEW.TMP"));
    remote.failFetchOf.clear();
    EXPECT_EQ(core.openLanguage("EN"), SyncResult::Fetched);
    expectCacheEqualsExport();
}

TEST_F(WikiCoreTest, ADownloadIsKeptOnlyWhenItMatchesItsLine) {
    exported.wrongListLineFor = "P0000002.TXT";
    exported.publish(remote);
    ASSERT_EQ(core.openLanguage("EN"), SyncResult::Fetched);
    files.addFile("C:\\CACHE\\EN\\P0000002.TXT", "the old copy");
    // openLanguage has closed the connection, so fetchPageFile has to open its own.
    // fetchListedFile below is called with a connection the test opens itself.
    EXPECT_TRUE(core.fetchPageFile("EN", 1));
    ASSERT_TRUE(remote.connect());
    EXPECT_FALSE(core.fetchListedFile("EN", "P0000002.TXT", &fileList[0]));
    EXPECT_STREQ(error.text(), "EN/P0000002.TXT: bad checksum");
    // A refused download must leave an existing copy untouched, which is why one was planted
    // above.
    EXPECT_EQ(cached("P0000002.TXT"), "the old copy");
    EXPECT_FALSE(isCached("_NEW.TMP"));
    EXPECT_FALSE(core.fetchListedFile("EN", "P0000099.TXT", &fileList[0]));
    EXPECT_STREQ(error.text(), "EN\\P0000099.TXT is not in the export");
}

TEST_F(WikiCoreTest, AListedNameInSmallLettersIsFetchedUnderTheNameAskedFor) {
    ASSERT_EQ(core.openLanguage("EN"), SyncResult::Fetched);
    // The nine bytes 123456789 with their check value, listed in small
    // letters; the server holds the file under its page file name.
    remote.files["EN/P0000005.TXT"] = "123456789";
    std::string list = "cbf43926 9 p0000005.txt\n";
    remote.fetched.clear();
    ASSERT_TRUE(remote.connect());
    EXPECT_TRUE(core.fetchListedFile("EN", "P0000005.TXT", list.c_str())) << error.text();
    EXPECT_EQ(remote.fetched, std::vector<std::string>{"EN/P0000005.TXT"});
    EXPECT_EQ(remote.labels.back(), "EN P0000005.TXT");
    EXPECT_EQ(cached("P0000005.TXT"), "123456789");
    EXPECT_FALSE(isCached("_NEW.TMP"));
}

TEST_F(WikiCoreTest, HostileListNamesAreRefusedBeforeAnyFileIsMade) {
    ASSERT_EQ(core.openLanguage("EN"), SyncResult::Fetched);
    const char* const names[] = {"..\\X.TXT", "CON", "A\\B.TXT", "NUL.TXT"};
    for (const char* name : names) {
        // Each name gets a valid line of its own, so the refusal comes from the name and not from
        // a missing entry.
        std::string list = listLine(name, "data");
        // openLanguage and earlier rounds may have created files; the count has to start at zero
        // for each name.
        files.resetCounters();
        ASSERT_TRUE(remote.connect());
        EXPECT_FALSE(core.fetchListedFile("EN", name, list.c_str())) << name;
        EXPECT_NE(std::string(error.text()).find("Bad file name"), std::string::npos)
            << error.text();
        EXPECT_EQ(files.createCalls, 0u) << name;
        EXPECT_FALSE(isCached("_NEW.TMP"));
    }
}

TEST_F(WikiCoreTest, AListTooLongForItsBufferIsRefused) {
    std::string list = remote.files["EN/FILES.LST"];
    // Each padding line is 23 bytes, so the list ends between 21000 and 21022 bytes, past the
    // 20502 named in the message.
    while (list.size() < 21000) {
        list += "00000000 0 PADDING.TXT\n";
    }
    remote.files["EN/FILES.LST"] = list;
    EXPECT_EQ(core.openLanguage("EN"), SyncResult::Failed);
    EXPECT_STREQ(error.text(), "EN/FILES.LST is longer than 20502 bytes");
    EXPECT_FALSE(isCached("FILES.LST"));
}

TEST_F(WikiCoreTest, DownloadMissingPagesUsesOneConnectionAndReportsEachFile) {
    ASSERT_EQ(core.openLanguage("EN"), SyncResult::Fetched);
    remote.connects = 0;
    status.lines.clear();
    EXPECT_EQ(core.downloadMissingPages("EN"), 3);
    EXPECT_EQ(remote.connects, 1);
    EXPECT_EQ(status.lines, (std::vector<std::string>{"Downloading 1 of 3", "Downloading 2 of 3",
                                                      "Downloading 3 of 3"}));
    remote.connects = 0;
    EXPECT_EQ(core.downloadMissingPages("EN"), 0);
    EXPECT_EQ(remote.connects, 0) << "nothing missing, no connection";
}

TEST_F(WikiCoreTest, AFailureOnTheSecondDownloadKeepsTheFirst) {
    ASSERT_EQ(core.openLanguage("EN"), SyncResult::Fetched);
    remote.failFetchOf = "EN/P0000002.TXT";
    // The result is -1 even though one page was stored, so a caller cannot read a partial count
    // from it.
    EXPECT_EQ(core.downloadMissingPages("EN"), -1);
    EXPECT_STREQ(error.text(), "Data connection error");
    EXPECT_TRUE(isCached("P0000001.TXT"));
    EXPECT_FALSE(isCached("P0000002.TXT"));
    EXPECT_FALSE(isCached("_NEW.TMP"));
    EXPECT_FALSE(remote.connected);
}

TEST_F(WikiCoreTest, ACachedPageOpensWithoutTheNetwork) {
    ASSERT_EQ(core.openLanguage("EN"), SyncResult::Fetched);
    ASSERT_TRUE(navigator.load(2));
    remote.connects = 0;
    // Both changes would be noticed by any look at the server: it refuses connections and its
    // generation has moved on. The second load must succeed from the cache regardless.
    remote.reachable = false;
    exported.generation = 7;
    exported.publish(remote);
    EXPECT_TRUE(navigator.load(2));
    EXPECT_EQ(remote.connects, 0);
    EXPECT_STREQ(navigator.title(), "Two");
    EXPECT_EQ(navigator.bodyLineCount(), 5);
}

TEST_F(WikiCoreTest, APageOfANewerExportIsFetchedAfterARefresh) {
    ASSERT_EQ(core.openLanguage("EN"), SyncResult::Fetched);
    exported.generation = 2;
    exported.pages[9] = pageText("Nine", 4);
    exported.publish(remote);
    // Page 9 is not in the index opened above. The test does not call openLanguage again, so load
    // itself has to bring in generation 2 before it can find the page.
    EXPECT_TRUE(navigator.load(9));
    EXPECT_STREQ(navigator.title(), "Nine");
    EXPECT_EQ(core.descriptor().generation, 2u);
}

TEST_F(WikiCoreTest, AFailedDownloadOfAnUnchangedExportKeepsItsOwnReason) {
    exported.wrongListLineFor = "P0000003.TXT";
    exported.publish(remote);
    ASSERT_EQ(core.openLanguage("EN"), SyncResult::Fetched);
    ASSERT_TRUE(navigator.load(1));
    EXPECT_FALSE(navigator.load(3));
    // The generation has not changed, so a refresh cannot help, and the checksum message must
    // survive as the reason shown.
    EXPECT_STREQ(error.text(), "EN/P0000003.TXT: bad checksum");
    EXPECT_EQ(navigator.pageNumber(), 1) << "the page open before stays open";
}

}  // namespace

namespace {

TEST_F(WikiCoreTest, ACtrlBreakDuringAPageDownloadLooksNoFurther) {
    ASSERT_EQ(core.openLanguage("EN"), SyncResult::Fetched);
    remote.failFetchOf = "EN/P0000002.TXT";
    remote.breakPressed = true;
    remote.fetched.clear();
    EXPECT_FALSE(core.ensurePageFile("EN", 2));
    EXPECT_STREQ(error.text(), "Interrupted");
    // A refresh would begin with WIKI.INI, so a second name in fetched would give it away.
    EXPECT_EQ(remote.fetched, std::vector<std::string>{"EN/P0000002.TXT"})
        << "no refresh of the export after the key press";
}

}  // namespace
