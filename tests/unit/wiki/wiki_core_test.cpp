/*
 * Runs WikiCore against a server and a disk that both live in memory, and checks which files a
 * refresh, a download, a page open and a check fetch, keep, remove or refuse. Export lays out a
 * wiki and publishes it into FakeRemote; openLanguage takes the export files from there into the
 * cache, and downloadMissingPages and openPage then bring the pages. The tests change the server,
 * the cached files or the faults of the file system between such calls and compare the cache with
 * the export. FreezingFileSystem adds a stop after a chosen number of changes, for the power cuts.
 */
#include "wiki/wiki_core.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/error_text.h"
#include "base/status_sink.h"
#include "net/remote_source.h"
#include "settings/settings.h"
#include "store/cache_store.h"
#include "store/file_list.h"
#include "store/own_files.h"
#include "store/page_document.h"
#include "store/page_index.h"
#include "tests/support/list_line.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/offline_services.h"
#include "text/crc32.h"
#include "text/data_sink.h"

namespace {

// The pages a download fetched, or -1 when it failed.
int fetchedPages(const PageDownload& download) {
    // A download that fails part way reads as -1 even if pages arrived before the failure, so a
    // test cannot take a partial result for a complete one.
    return download.done ? download.fetched : -1;
}

// The export on the "server": files by their path relative to the export
// folder, and a record of what was asked for.
class FakeRemote : public RemoteSource {
public:
    // The base class gets the network objects it asks for, but the overrides below answer from the
    // files map. The pointer to the error text is kept as well, because the overrides must put
    // their reasons into the same ErrorText that the core and the tests read.
    FakeRemote(NetService* net, ClockService* clock, Settings* settings, StatusSink* status,
               ErrorText* error)
        : RemoteSource(net, clock, settings, status, error), errorText(error) {}

    bool connect() override {
        // Failed attempts count too: a test that expects 0 connects proves that the server was not
        // even tried.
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

    // The name is recorded before it is looked up, so a request for a file the server lacks still
    // shows in fetched. Such a file gives Outcome::missing, which is kept apart from a failure. A
    // text longer than the buffer is cut to size - 1 bytes and ended with a zero.
    Outcome fetchText(const char* name, char* buffer, uint16_t size) override {
        EXPECT_TRUE(connected) << name;
        fetched.push_back(name);
        auto file = files.find(name);
        if (file == files.end()) {
            errorText->set("/%s is not on the server", name);
            return Outcome::missing;
        }
        std::snprintf(buffer, size, "%s", file->second.c_str());
        return Outcome::fetched;
    }

    // Hands a file to the sink in parts, as a transfer would, so that the receiving side has to
    // add up its checksum and size over several writes. The failure set by failFetchOf comes
    // before the lookup and before the first byte: the sink has then received nothing.
    bool fetchToSink(const char* name, DataSink& sink, const char* label) override {
        EXPECT_TRUE(connected) << name;
        labels.push_back(label);
        fetched.push_back(name);
        if (failFetchOf == name) {
            // With breakPressed set, the same failure is reported as the key press would be; the
            // core can also ask interrupted() for it.
            errorText->set(breakPressed ? "Interrupted" : "Data connection error");
            return false;
        }
        auto file = files.find(name);
        if (file == files.end()) {
            errorText->set("Cannot download /%s: 550 No such file", name);
            return false;
        }
        const std::string& data = file->second;
        // A file of 1500 bytes arrives as 700, 700 and 100. An empty file makes no write at all
        // and still counts as fetched.
        for (size_t at = 0; at < data.size(); at += 700) {
            size_t part = std::min<size_t>(700, data.size() - at);
            // The sink may refuse a part, and then it has set the error text itself; the transfer
            // stops there and adds no reason of its own.
            if (!sink.write(data.data() + at, static_cast<uint16_t>(part), *errorText)) {
                return false;
            }
        }
        return true;
    }

    // Keys are paths below the export folder, such as WIKI.INI or EN/P0000001.TXT. Tests edit the
    // entries directly to publish something that Export would not make.
    std::map<std::string, std::string> files;
    std::vector<std::string> fetched;
    std::vector<std::string> labels;
    // One path at a time can be made to fail, in fetchToSink but not in fetchText; the setting
    // stays until a test clears it.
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

// Two header lines and an empty line come before the body, so lines is also the number of body
// lines that a PageDocument counts. Another title or another number of lines gives another text,
// and with it another line in the list; the tests make a page "changed" that way.
std::string pageText(const char* title, int lines) {
    std::string text =
        std::string("TITLE=") + title + "\nURL=https://wiki.example/" + title + "\n\n";
    for (int i = 0; i < lines; ++i) {
        text += "line " + std::to_string(i) + "\n";
    }
    return text;
}

// An export with the given pages (number to text) in EN, as the builder
// would lay it out.
struct Export {
    // A refresh compares generations, so a test that changes the pages also raises this number;
    // otherwise a sound cache would count as current and the new pages would not be noticed.
    uint32_t generation = 1;
    std::string languages = "EN";
    std::map<int, std::string> pages;
    // The checksum and size of this page are taken from its text with an x added, so the file that
    // is served can never match its line: each download of it ends as a bad checksum.
    std::string wrongListLineFor;  // a page whose listed checksum is off
    bool listCheck = true;         // WIKI.INI gives the list's CRC-32 and size

    // The second generation of the fixtures: page 2 changed, 3 removed, 4
    // added.
    void moveToSecondGeneration() {
        // Page 1 is left alone on purpose: from pages 1, 2 and 3 the export goes to 1, 2 and 4,
        // which gives one unchanged, one changed, one removed and one new page. A refresh and
        // download after it therefore fetch two pages.
        generation = 2;
        pages[2] = pageText("Two changed", 6);
        pages.erase(3);
        pages[4] = pageText("Four", 1);
    }

    // Replaces the whole export on the server. It can be called again after each change of the
    // fields, and it undoes edits that a test made to the published files. Nothing in the cache is
    // touched.
    void publish(FakeRemote& remote) const {
        // The old export is taken away first, or a page erased from pages would still be served.
        // erase returns the next entry, so the loop steps on by itself just when nothing was
        // erased.
        for (auto it = remote.files.begin(); it != remote.files.end();) {
            it = it->first.rfind("EN/", 0) == 0 || it->first == "WIKI.INI" ? remote.files.erase(it)
                                                                           : std::next(it);
        }
        std::string index;
        std::string list;
        for (const auto& page : pages) {
            char name[16];
            // Seven digits with leading zeros, so page 42 is P0000042.TXT: 12 characters, which
            // fit the 16 bytes with their final zero.
            std::snprintf(name, sizeof name, "P%07d.TXT", page.first);
            index += std::to_string(page.first) + "\t0\t0\t1700000000\tEN\t/page/" +
                     std::to_string(page.first) + "\tPage " + std::to_string(page.first) + "\n";
            remote.files[std::string("EN/") + name] = page.second;
            list += listLine(name, name == wrongListLineFor ? page.second + "x" : page.second);
        }
        remote.files["EN/INDEX.TXT"] = index;
        // INDEX.TXT must be the first line of the list, with the pages after it in rising order;
        // some tests cut or replace the first line and rely on finding the index there.
        list = listLine("INDEX.TXT", index) + list;
        remote.files["EN/FILES.LST"] = list;
        remote.files["WIKI.INI"] = "FORMAT=1\nGENERATION=" + std::to_string(generation) +
                                   "\nLANGUAGES=" + languages + "\n";
        // This has to follow the writing of WIKI.INI, because the line is added to that text.
        if (listCheck) {
            setListCheck(remote, list);
        }
    }

    // The FILES_EN line of the server's WIKI.INI, made to describe list.
    static void setListCheck(FakeRemote& remote, const std::string& list) {
        // An older FILES_EN line is removed before the new one is added, so the line can be
        // brought up to date as often as the list is edited. A test that edits the list and does
        // not call this gets a list that its line does not describe, and the refresh refuses it.
        std::string& ini = remote.files["WIKI.INI"];
        size_t at = ini.find("FILES_EN=");
        if (at != std::string::npos) {
            ini.erase(at, ini.find('\n', at) + 1 - at);
        }
        // listLine is borrowed for its checksum and size; the cut at the last blank drops the name
        // X. A list of the nine bytes 123456789 would give FILES_EN=cbf43926 9.
        std::string line = listLine("X", list);
        ini += "FILES_EN=" + line.substr(0, line.rfind(' ')) + "\n";
    }
};

// A file system that stops changing after a given number of changes, as a
// machine does when the power goes: the change at that moment is left half
// done (a write keeps half its bytes), every later one fails.
class FreezingFileSystem : public MemoryFileSystem {
public:
    // Spends one change, and answers -1, as for a file that cannot be created, once the changes
    // are used up.
    int16_t create(const char* path) override {
        return spend() ? MemoryFileSystem::create(path) : static_cast<int16_t>(-1);
    }
    int32_t write(int16_t handle, const void* data, uint16_t count) override {
        // The write at the moment of the cut keeps half its bytes: of 2048 bytes 1024 reach the
        // file. It must come before spend(), which sets frozen and refuses the call; the later
        // writes then leave nothing at all.
        if (!frozen && changesLeft == 0) {
            MemoryFileSystem::write(handle, data, static_cast<uint16_t>(count / 2));
        }
        return spend() ? MemoryFileSystem::write(handle, data, count) : -1;
    }
    // Removing, renaming and the two calls after it are all or nothing: the change either happens
    // whole or, once the limit is reached, not at all. The short circuit keeps the call from
    // reaching the files.
    bool remove(const char* path) override { return spend() && MemoryFileSystem::remove(path); }
    bool rename(const char* from, const char* to) override {
        return spend() && MemoryFileSystem::rename(from, to);
    }
    bool makeFolder(const char* path) override {
        return spend() && MemoryFileSystem::makeFolder(path);
    }
    bool clearAttributes(const char* path) override {
        return spend() && MemoryFileSystem::clearAttributes(path);
    }

    // -1: no limit.
    void freezeAfter(int32_t changes) {
        // Starts a new count and thaws the files again. With 0 the very first change fails; with
        // -1 the disk works without limit, as after a restart.
        changesLeft = changes;
        frozen = false;
    }
    int32_t changesLeft = -1;
    bool frozen = false;

private:
    // Says whether one more change may happen. With 2 left, two calls return true and the third
    // sets frozen and returns false. So frozen means that a change was really refused, not merely
    // that the count has come down to 0.
    bool spend() {
        if (frozen) {
            return false;
        }
        if (changesLeft == 0) {
            frozen = true;
            return false;
        }
        if (changesLeft > 0) {
            --changesLeft;
        }
        return true;
    }
};

class WikiCoreTest : public ::testing::Test {
protected:
    // The core works with plain pointers into the strings and vectors made here, so none of them
    // may be resized while the fixture lives. The server already has generation 1 with three pages
    // when a test starts; the cache has its folder and no files.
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
          core(&remote, &store, &pageIndex, buffers(), &settings, &status, &error) {
        core.chooseLanguage("EN");
        store.setFolder("C:\\CACHE");
        files.addFolder("C:\\CACHE");
        exported.pages = {
            {1, pageText("One", 3)}, {2, pageText("Two", 5)}, {3, pageText("Three", 2)}};
        exported.publish(remote);
    }

    // Called while the members are still being built, as an argument for core. That works because
    // the three strings are declared, and so made, before core; moving them below it would hand
    // out pointers into strings that do not exist yet.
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
    // The files of the cache, less its lock, which is no part of an export.
    std::vector<std::string> cacheFiles() const {
        std::vector<std::string> names = files.fileNames();
        // The lock file may or may not be there after a command. With it left out, the tests can
        // count the cached files and compare their names exactly.
        names.erase(std::remove(names.begin(), names.end(), "C:\\CACHE\\QUARVEL.LCK"), names.end());
        return names;
    }
    bool isCached(const char* name) const {
        return files.hasFile((std::string("C:\\CACHE\\EN\\") + name).c_str());
    }
    // No download file is left in the cache, under any of its names.
    bool noDownloadLeft() const { return files.namesWhere(OwnFiles::isDownload).empty(); }
    // Every file the cache holds equals the export's file of that name.
    void expectCacheEqualsExport() {
        // Looks from the cache to the export and not back: a stale or foreign file fails, but a
        // page that is not cached yet goes unnoticed. Tests that need the pages to be complete
        // check the number of files as well. All cached files must lie in the EN folder, as its
        // path is cut off by length.
        for (const std::string& path : cacheFiles()) {
            std::string name = path.substr(std::string("C:\\CACHE\\EN\\").size());
            if (name == "WIKI.INI") {
                // The server has WIKI.INI above the language folders, while the cache keeps it
                // inside EN, so its name gets no EN/ in front.
                EXPECT_EQ(files.content(path.c_str()), remote.files["WIKI.INI"]);
            } else {
                ASSERT_TRUE(remote.files.count("EN/" + name)) << name;
                EXPECT_EQ(files.content(path.c_str()), remote.files["EN/" + name]) << name;
            }
        }
    }

    // Every cached file with its bytes, read-only ones marked.
    std::map<std::string, std::string> snapshot() const {
        // Path and bytes together: two equal snapshots mean that no file was added, removed,
        // renamed or rewritten with other bytes in between.
        std::map<std::string, std::string> all;
        for (const std::string& path : cacheFiles()) {
            all[path] = files.content(path.c_str());
        }
        return all;
    }
    // Number, route and title of every entry of the index in use.
    std::vector<std::string> indexInUse() const {
        // Reads the index in memory and not INDEX.TXT, so a test can tell whether a refused
        // refresh disturbed the index that the program is using while the files stayed as they
        // were.
        std::vector<std::string> entries;
        for (int16_t i = 0; i < pageIndex.count(); ++i) {
            const PageIndexEntry& e = pageIndex.entry(i);
            entries.push_back(std::to_string(e.number) + " " + e.route + " " + e.title);
        }
        return entries;
    }
    // Generation 1 with its three pages cached, and generation 2 on the
    // server: page 2 changed, page 3 gone, page 4 new.
    void cacheTheFirstAndPublishTheSecond() {
        // An ASSERT that fails here leaves this helper and not the test that called it.
        ASSERT_EQ(core.openLanguage(), Outcome::fetched);
        ASSERT_EQ(fetchedPages(core.downloadMissingPages()), 3);
        exported.moveToSecondGeneration();
        exported.publish(remote);
    }
    void syncAndExpectTheExport() {
        // Both fetched and current will do: after some faults the cached export is still good and
        // just its pages need repair.
        EXPECT_NE(core.openLanguage(), Outcome::failed) << error.text();
        EXPECT_GE(fetchedPages(core.downloadMissingPages()), 0) << error.text();
        expectCacheEqualsExport();
        // FILES.LST, INDEX.TXT and WIKI.INI besides the pages. The count finds the missing pages
        // that the comparison before it does not look for.
        EXPECT_EQ(cacheFiles().size(), 3 + exported.pages.size());
    }

    OfflineNetwork network;
    StoppedClock clock;
    // Without a call of freezeAfter it lets each change through, so the other tests see an
    // ordinary memory file system.
    FreezingFileSystem files;
    ErrorText error;
    Settings settings;
    RecordingSink status;
    // These buffers stand before pageIndex, document and core because those take their addresses
    // on construction.
    std::string indexText, fileList, transfer, exportText;
    std::vector<uint32_t> lineStarts;
    std::vector<uint8_t> linkLines;
    PageIndex pageIndex;
    FakeRemote remote;
    CacheStore store;
    PageDocument document;
    WikiCore core;
    Export exported;
};

TEST_F(WikiCoreTest, TheOpenLanguageIsCheckedAsItIsChosen) {
    const struct {
        const char* code;
        const char* open;  // afterwards
        const char* error;
    } cases[] = {
        {"hu", "HU", ""},
        {"english", "ENG", ""},
        {"..", "ENG", "Bad language code: \"..\""},
        {"", "ENG", "Bad language code: \"\""},
        {"nul", "ENG", "Bad language code: \"NUL\""},
        {"de", "DE", ""},
    };
    // The cases build on each other: a refused code must leave the language that an earlier case
    // opened, so "..", "" and "nul" still find ENG. The codes are put in capitals and cut to three
    // letters, which turns english into ENG, and nul is refused because NUL names a device.
    for (const auto& c : cases) {
        error.clear();
        EXPECT_EQ(core.chooseLanguage(c.code), c.error[0] == '\0') << c.code;
        EXPECT_STREQ(c.open, core.language()) << c.code;
        EXPECT_STREQ(c.error, error.text()) << c.code;
    }
    EXPECT_TRUE(remote.fetched.empty()) << "choosing reads and fetches nothing";
}

TEST_F(WikiCoreTest, AnEmptyCacheFetchesTheExportFilesAndNoPages) {
    EXPECT_FALSE(core.openCached());
    EXPECT_EQ(pageIndex.count(), 0);
    EXPECT_EQ(core.openLanguage(), Outcome::fetched);
    EXPECT_EQ(pageIndex.count(), 3);
    EXPECT_EQ(core.descriptor().generation, 1u);
    // The order is part of the check: WIKI.INI tells whether there is anything new, the list
    // describes the index, and the index is fetched last and can then be checked against its line.
    const std::vector<std::string> fetched = {"WIKI.INI", "EN/FILES.LST", "EN/INDEX.TXT"};
    EXPECT_EQ(remote.fetched, fetched);
    EXPECT_EQ(cacheFiles(),
              (std::vector<std::string>{"C:\\CACHE\\EN\\FILES.LST", "C:\\CACHE\\EN\\INDEX.TXT",
                                        "C:\\CACHE\\EN\\WIKI.INI"}));
    expectCacheEqualsExport();
    // Without keepSession a refresh closes its own connection.
    EXPECT_FALSE(remote.connected);
}

TEST_F(WikiCoreTest, TheSameGenerationIsCurrentAndWritesNothing) {
    ASSERT_EQ(core.openLanguage(), Outcome::fetched);
    remote.fetched.clear();
    files.resetCounters();
    EXPECT_EQ(core.openLanguage(), Outcome::current);
    // One small file is enough to find the cache current; the list and the index are not asked for
    // again.
    EXPECT_EQ(remote.fetched, std::vector<std::string>{"WIKI.INI"});
    EXPECT_EQ(files.createCalls, 0u);
    EXPECT_EQ(files.removeCalls, 0u);
}

TEST_F(WikiCoreTest, AMissingCachedFileFetchesTheExportAgain) {
    const char* const missing[] = {"FILES.LST", "INDEX.TXT", "WIKI.INI"};
    for (const char* name : missing) {
        // The first round fills the cache and the later ones find it current, so either outcome is
        // accepted here. What counts is the refresh after the removal: it must say fetched
        // although the generation has not changed.
        ASSERT_NE(core.openLanguage(), Outcome::failed);
        files.remove((std::string("C:\\CACHE\\EN\\") + name).c_str());
        EXPECT_EQ(core.openLanguage(), Outcome::fetched) << name;
        expectCacheEqualsExport();
    }
    // An empty list counts as none.
    files.addFile("C:\\CACHE\\EN\\FILES.LST", "");
    EXPECT_EQ(core.openLanguage(), Outcome::fetched);
}

TEST_F(WikiCoreTest, RefusedExportsKeepTheCachedDescriptor) {
    ASSERT_EQ(core.openLanguage(), Outcome::fetched);
    struct Case {
        const char* wikiIni;
        const char* message;
    } const cases[] = {
        {"FORMAT=2\nGENERATION=5\nLANGUAGES=EN\n", "WIKI.INI is not a QUARVEL export"},
        {"FORMAT=1\nGENERATION=5\n", "WIKI.INI is not a QUARVEL export"},
        {"FORMAT=1\nGENERATION=5\nLANGUAGES=HU,DE\n", "The wiki has no EN pages"},
    };
    // The three texts fail for different reasons: another format, no languages at all, and
    // languages without EN. Each offers generation 5, so a descriptor that still says 1 afterwards
    // proves that nothing of the refused file was taken over.
    for (const Case& c : cases) {
        remote.files["WIKI.INI"] = c.wikiIni;
        error.clear();
        EXPECT_EQ(core.openLanguage(), Outcome::failed) << c.wikiIni;
        EXPECT_STREQ(error.text(), c.message);
        EXPECT_EQ(core.descriptor().generation, 1u);
        EXPECT_EQ(pageIndex.count(), 3) << "the cached index stays in use";
    }
}

TEST_F(WikiCoreTest, AnUnreachableServerLeavesTheCachedIndex) {
    remote.reachable = false;
    EXPECT_EQ(core.openLanguage(), Outcome::failed);
    EXPECT_STREQ(error.text(), "Cannot connect to wiki:21");
    // Nothing was cached in this test, so there is no index to fall back on and the count stays 0.
    EXPECT_EQ(pageIndex.count(), 0);
}

TEST_F(WikiCoreTest, ANewExportSweepsExactlyTheStaleFiles) {
    ASSERT_EQ(core.openLanguage(), Outcome::fetched);
    ASSERT_EQ(fetchedPages(core.downloadMissingPages()), 3);
    expectCacheEqualsExport();

    exported.moveToSecondGeneration();
    exported.publish(remote);
    EXPECT_EQ(core.openLanguage(), Outcome::fetched);
    EXPECT_TRUE(isCached("P0000001.TXT")) << "unchanged pages stay";
    // Page 2 goes during the refresh, before its new text is fetched: the cache must not hold a
    // page that the new list describes otherwise. The download after it brings pages 2 and 4.
    EXPECT_FALSE(isCached("P0000002.TXT"));
    EXPECT_FALSE(isCached("P0000003.TXT"));
    EXPECT_EQ(fetchedPages(core.downloadMissingPages()), 2);
    expectCacheEqualsExport();
    EXPECT_FALSE(isCached("P0000003.TXT"));
}

TEST_F(WikiCoreTest, ListsInAnyOrderAreSweptAlike) {
    // The builder's lists are sorted and merged; any other order takes the
    // searches that go round, with the same result.
    for (int reversed = 0; reversed < 2; ++reversed) {
        // The second round has to start from an empty cache, or the pages of the first round would
        // already be there and the downloads would count fewer than four.
        for (const std::string& path : cacheFiles()) {
            files.remove(path.c_str());
        }
        exported = Export();
        exported.pages = {{1, pageText("One", 3)},
                          {2, pageText("Two", 5)},
                          {3, pageText("Three", 2)},
                          {5, pageText("Five", 2)}};
        exported.publish(remote);
        ASSERT_EQ(core.openLanguage(), Outcome::fetched);
        ASSERT_EQ(fetchedPages(core.downloadMissingPages()), 4);
        exported.moveToSecondGeneration();
        exported.publish(remote);
        if (reversed) {
            std::string& list = remote.files["EN/FILES.LST"];
            std::vector<std::string> lines;
            for (size_t at = 0; at < list.size();) {
                // Lines are cut behind their line feed and put in front of those before them, so
                // INDEX.TXT ends up last. The last line needs its line feed too: without one, find
                // gives npos and end wraps to 0.
                size_t end = list.find('\n', at) + 1;
                lines.insert(lines.begin(), list.substr(at, end - at));
                at = end;
            }
            list.clear();
            for (const std::string& line : lines) {
                list += line;
            }
            // The turned list has the same lines but another checksum, so WIKI.INI has to describe
            // it anew; otherwise the refresh would refuse it before any sweep.
            Export::setListCheck(remote, list);
        }
        ASSERT_EQ(core.openLanguage(), Outcome::fetched) << error.text();
        EXPECT_TRUE(isCached("P0000001.TXT")) << reversed;
        EXPECT_FALSE(isCached("P0000002.TXT")) << reversed;
        EXPECT_FALSE(isCached("P0000003.TXT")) << reversed;
        EXPECT_TRUE(isCached("P0000005.TXT")) << reversed;
        // The changed page 2 and the new page 4, in either order of the list.
        EXPECT_EQ(fetchedPages(core.downloadMissingPages()), 2);
        expectCacheEqualsExport();
    }
}

TEST_F(WikiCoreTest, EachListPairSweepsItsStaleFilesInTheOrderOfEachList) {
    // Pairs of a cached list and a new one: the files kept, and which
    // read-only file stops the sweep.  The current list's stale files are
    // looked at before the new one's, whatever their names, and lists in
    // reverse order come to the same.
    struct Case {
        // Page numbers with their texts, published as generations 1 and 2. Equal texts give equal
        // lines, and a page whose line is the same in both lists is not stale.
        std::map<int, std::string> before;
        std::map<int, std::string> after;
        std::vector<int> leftovers;  // cached beside the first list, not named in it
        // These files are protected after the first download. One that is not stale, such as page
        // 2 in the pair without changes, must not stop the refresh.
        std::vector<int> readOnly;
        std::vector<int> kept;  // page files cached after the refresh
        const char* refusal;    // or null
    };
    const std::string a = pageText("A", 2), b = pageText("B", 3), c = pageText("C", 2);
    const std::string changed = pageText("Changed", 4);
    // A refusal leaves all files in place. With pages 1 and 7 cached, a leftover 2, and just 2
    // read-only, page 7 is stale too and could be deleted, yet it is kept: the whole sweep is
    // checked before the first removal.
    const Case cases[] = {
        // Changed, gone, new and unchanged pages.
        {{{1, a}, {2, b}, {3, c}, {5, a}},
         {{1, a}, {2, changed}, {4, c}, {5, a}},
         {},
         {},
         {1, 5},
         nullptr},
        // A leftover of a page only the new list names is stale there; one
        // that neither list names is no business of the sweep.
        {{{1, a}, {2, b}}, {{1, a}, {2, b}, {3, c}, {6, a}}, {3, 4}, {}, {1, 2, 4}, nullptr},
        // Every line changed, first and last too.
        {{{1, a}, {2, b}, {3, c}}, {{1, b}, {2, c}, {3, a}}, {}, {}, {}, nullptr},
        // Nothing changed: nothing is touched.
        {{{1, a}, {2, b}}, {{1, a}, {2, b}}, {}, {2}, {1, 2}, nullptr},
        // Two read-only stale files: the gone page of the current list is
        // named before the leftover of the new one, although its name
        // comes later.
        {{{1, a}, {7, b}},
         {{1, a}, {2, c}},
         {2},
         {2, 7},
         {1, 2, 7},
         "Cannot delete the cached file EN\\P0000007.TXT"},
        {{{1, a}, {7, b}},
         {{1, a}, {2, c}},
         {2},
         {2},
         {1, 2, 7},
         "Cannot delete the cached file EN\\P0000002.TXT"},
        {{{1, a}, {2, b}, {3, c}},
         {{1, a}, {2, changed}},
         {},
         {2},
         {1, 2, 3},
         "Cannot delete the cached file EN\\P0000002.TXT"},
    };
    // Turns the published list round and lets WIKI.INI describe the result, so that the order is
    // the one thing that differs from the first pass.
    auto reverseList = [this]() {
        std::string& list = remote.files["EN/FILES.LST"];
        std::string reversed;
        for (size_t at = 0; at < list.size();) {
            size_t end = list.find('\n', at) + 1;
            reversed.insert(0, list.substr(at, end - at));
            at = end;
        }
        list = reversed;
        Export::setListCheck(remote, list);
    };
    auto pageName = [](int number) {
        char name[13];
        std::snprintf(name, sizeof name, "P%07d.TXT", number);
        return std::string(name);
    };
    for (int reversed = 0; reversed < 2; ++reversed) {
        int at = 0;
        for (const Case& c : cases) {
            std::string label = "case " + std::to_string(at++) + (reversed ? " reversed" : "");
            for (const std::string& path : cacheFiles()) {
                // The case before may have left read-only pages, and those would resist the
                // removal.
                files.setAttributes(path.c_str(), 0);
                files.remove(path.c_str());
            }
            exported = Export();
            exported.pages = c.before;
            exported.publish(remote);
            if (reversed) {
                reverseList();
            }
            ASSERT_EQ(core.openLanguage(), Outcome::fetched) << error.text();
            ASSERT_EQ(fetchedPages(core.downloadMissingPages()), static_cast<int>(c.before.size()));
            // Leftovers are put in after the first download, so their bytes are not those of any
            // list line and no download replaces them before the sweep.
            for (int number : c.leftovers) {
                files.addFile(("C:\\CACHE\\EN\\" + pageName(number)).c_str(), "old bytes");
            }
            for (int number : c.readOnly) {
                files.setAttributes(("C:\\CACHE\\EN\\" + pageName(number)).c_str(), attrReadOnly);
            }
            // The new generation makes the refresh read the list again; in the pair without
            // changes it is all that differs.
            exported.generation = 2;
            exported.pages = c.after;
            exported.publish(remote);
            if (reversed) {
                reverseList();
            }
            if (c.refusal != nullptr) {
                EXPECT_EQ(core.openLanguage(), Outcome::failed) << label;
                EXPECT_STREQ(error.text(), c.refusal) << label;
            } else {
                EXPECT_EQ(core.openLanguage(), Outcome::fetched) << label << ": " << error.text();
            }
            std::vector<int> kept;
            // The cases use page numbers from 1 to 7, so looking at 1 to 9 finds each page file
            // they can leave, in the rising order of kept.
            for (int number = 1; number <= 9; ++number) {
                if (isCached(pageName(number).c_str())) {
                    kept.push_back(number);
                }
            }
            EXPECT_EQ(kept, c.kept) << label;
        }
    }
}

TEST_F(WikiCoreTest, ManyStaleFilesAreEachRemovedOnceOrNoneWhenOneIsReadOnly) {
    // Few changed pages and more than the sweep notes while it checks; a
    // read-only one among them, first or last, stops the sweep before any
    // file is removed.
    struct Case {
        int pages;
        int changed;     // pages 1..changed get a new text
        int readOnlyAt;  // 0: none
    };
    // From one changed page to all 40, with counts on both sides of 16. In the last two cases the
    // read-only page is the last and the first of the 20 stale ones, so the sweep meets it after
    // all the others or before them.
    const Case cases[] = {{30, 1, 0},  {30, 16, 0},  {30, 17, 0},
                          {40, 40, 0}, {40, 20, 20}, {40, 20, 1}};
    for (const Case& c : cases) {
        for (const std::string& path : cacheFiles()) {
            files.setAttributes(path.c_str(), 0);
            files.remove(path.c_str());
        }
        exported = Export();
        exported.pages.clear();
        // Pages are numbered from 1 without gaps, so those up to changed are exactly the stale
        // ones and the ones above it must survive.
        for (int k = 1; k <= c.pages; ++k)
            exported.pages[k] = pageText(("Page " + std::to_string(k)).c_str(), 2);
        exported.publish(remote);
        ASSERT_EQ(core.openLanguage(), Outcome::fetched) << error.text();
        ASSERT_EQ(fetchedPages(core.downloadMissingPages()), c.pages);

        exported.generation = 2;
        for (int k = 1; k <= c.changed; ++k)
            exported.pages[k] = pageText(("Page " + std::to_string(k) + " changed").c_str(), 3);
        exported.publish(remote);
        char name[13];
        if (c.readOnlyAt != 0) {
            std::snprintf(name, sizeof name, "P%07d.TXT", c.readOnlyAt);
            files.setAttributes((std::string("C:\\CACHE\\EN\\") + name).c_str(), attrReadOnly);
            EXPECT_EQ(core.openLanguage(), Outcome::failed);
            EXPECT_EQ(std::string("Cannot delete the cached file EN\\") + name, error.text());
        } else {
            EXPECT_EQ(core.openLanguage(), Outcome::fetched) << error.text();
        }
        for (int k = 1; k <= c.pages; ++k) {
            std::snprintf(name, sizeof name, "P%07d.TXT", k);
            // With a read-only page among the stale ones nothing may be gone, so all pages are
            // kept. Otherwise the unchanged ones stay: of 30 pages with 17 changed, 18 to 30.
            bool kept = c.readOnlyAt != 0 || k > c.changed;
            EXPECT_EQ(kept, isCached(name)) << name << ", " << c.changed << " changed";
        }
        if (c.readOnlyAt == 0) {
            // The refresh removed the stale pages and no others, so the number fetched now is the
            // number that changed.
            EXPECT_EQ(fetchedPages(core.downloadMissingPages()), c.changed);
            expectCacheEqualsExport();
        }
    }
}

TEST_F(WikiCoreTest, AFailedIndexAfterTheSweepKeepsTheOldGenerationCached) {
    ASSERT_EQ(core.openLanguage(), Outcome::fetched);
    std::string oldWikiIni = cached("WIKI.INI");
    // The pages are the same and just the generation is new, so the failure of the index is the
    // one thing that stops this refresh.
    exported.generation = 2;
    exported.publish(remote);
    remote.failFetchOf = "EN/INDEX.TXT";
    EXPECT_EQ(core.openLanguage(), Outcome::failed);
    EXPECT_STREQ(error.text(), "Data connection error");
    // The old WIKI.INI must stay in the cache. It still gives generation 1, so the next refresh
    // sees that the server is ahead and starts over; with the new one in place, the failed refresh
    // could pass for a finished one.
    EXPECT_EQ(cached("WIKI.INI"), oldWikiIni);
    EXPECT_TRUE(noDownloadLeft());
    remote.failFetchOf.clear();
    EXPECT_EQ(core.openLanguage(), Outcome::fetched);
    expectCacheEqualsExport();
}

TEST_F(WikiCoreTest, ADownloadIsKeptOnlyWhenItMatchesItsLine) {
    exported.wrongListLineFor = "P0000002.TXT";
    exported.publish(remote);
    ASSERT_EQ(core.openLanguage(), Outcome::fetched);
    // An older copy under the final name shows whether a failed download harms it. The new bytes
    // must be checked before they take that name, or this text would be lost.
    files.addFile("C:\\CACHE\\EN\\P0000002.TXT", "the old copy");
    EXPECT_TRUE(core.fetchPageFile(1));
    // fetchListedFile expects an open session, while fetchPageFile opens and closes its own;
    // FakeRemote fails the test when a file is asked for without a connection.
    ASSERT_TRUE(remote.connect());
    EXPECT_FALSE(core.fetchListedFile("P0000002.TXT", &fileList[0]));
    EXPECT_STREQ(error.text(), "EN/P0000002.TXT: bad checksum");
    EXPECT_EQ(cached("P0000002.TXT"), "the old copy");
    EXPECT_TRUE(noDownloadLeft());
    // A name without a line in the list is refused, since there would be no checksum to hold the
    // download against.
    EXPECT_FALSE(core.fetchListedFile("P0000099.TXT", &fileList[0]));
    EXPECT_STREQ(error.text(), "EN\\P0000099.TXT is not in the export");
}

TEST_F(WikiCoreTest, AListedNameInSmallLettersIsAskedForAsListedAndStoredAsAskedFor) {
    ASSERT_EQ(core.openLanguage(), Outcome::fetched);
    // The nine bytes 123456789 with their check value, listed in small
    // letters; the server holds the file under the listed name.
    remote.files["EN/p0000005.txt"] = "123456789";
    std::string list = "cbf43926 9 p0000005.txt\n";
    remote.fetched.clear();
    ASSERT_TRUE(remote.connect());
    // The name is looked up without regard to capitals. The request then uses the spelling of the
    // list, because the server may tell them apart, while the label and the cached file take the
    // spelling of the caller.
    EXPECT_TRUE(core.fetchListedFile("P0000005.TXT", list.c_str())) << error.text();
    EXPECT_EQ(remote.fetched, std::vector<std::string>{"EN/p0000005.txt"});
    EXPECT_EQ(remote.labels.back(), "EN P0000005.TXT");
    EXPECT_EQ(cached("P0000005.TXT"), "123456789");
    EXPECT_TRUE(noDownloadLeft());
}

TEST_F(WikiCoreTest, HostileListNamesAreRefusedBeforeAnyFileIsMade) {
    ASSERT_EQ(core.openLanguage(), Outcome::fetched);
    const char* const names[] = {"..\\X.TXT", "CON", "A\\B.TXT", "NUL.TXT"};
    for (const char* name : names) {
        // The list does hold a line for the name, so the refusal comes from the name itself and
        // not from a failed lookup. The names would leave the folder or mean a device.
        std::string list = listLine(name, "data");
        files.resetCounters();
        ASSERT_TRUE(remote.connect());
        EXPECT_FALSE(core.fetchListedFile(name, list.c_str())) << name;
        EXPECT_NE(std::string(error.text()).find("Bad file name"), std::string::npos)
            << error.text();
        // No create call at all: the name is judged before even the temporary file of the download
        // is made.
        EXPECT_EQ(files.createCalls, 0u) << name;
        EXPECT_TRUE(noDownloadLeft());
    }
}

TEST_F(WikiCoreTest, AListTooLongForItsBufferIsRefused) {
    std::string list = remote.files["EN/FILES.LST"];
    // Each padding line has 23 bytes, and the loop ends with at least 21000, above the 20502 that
    // the message gives as the limit. WIKI.INI still describes the shorter list, but the error
    // must name the length and not the checksum.
    while (list.size() < 21000) {
        list += "00000000 0 PADDING.TXT\n";
    }
    remote.files["EN/FILES.LST"] = list;
    EXPECT_EQ(core.openLanguage(), Outcome::failed);
    EXPECT_STREQ(error.text(), "EN/FILES.LST is longer than 20502 bytes");
    EXPECT_FALSE(isCached("FILES.LST"));
}

TEST_F(WikiCoreTest, DownloadMissingPagesUsesOneConnectionAndReportsEachFile) {
    ASSERT_EQ(core.openLanguage(), Outcome::fetched);
    remote.connects = 0;
    status.lines.clear();
    EXPECT_EQ(fetchedPages(core.downloadMissingPages()), 3);
    EXPECT_EQ(remote.connects, 1);
    // The total stands in the first message already, so the missing pages are counted before the
    // first of them is fetched.
    EXPECT_EQ(status.lines, (std::vector<std::string>{"Downloading 1 of 3", "Downloading 2 of 3",
                                                      "Downloading 3 of 3"}));
    remote.connects = 0;
    // The second call finds the three pages in the cache. It must succeed with 0, which
    // fetchedPages keeps apart from the -1 of a failure.
    EXPECT_EQ(fetchedPages(core.downloadMissingPages()), 0);
    EXPECT_EQ(remote.connects, 0) << "nothing missing, no connection";
}

TEST_F(WikiCoreTest, LinesThatNameNoPageAreSkippedAndTheRestIsFetched) {
    const struct {
        std::vector<std::string> names;
        const char* first;
    } cases[] = {
        {{".."}, ".."},
        {{"CON"}, "CON"},
        {{"../X.TXT"}, "../X.TXT"},
        {{"..\\X.TXT"}, "..\\X.TXT"},
        {{"C:X.TXT"}, "C:X.TXT"},
        {{"_NEW.TMP"}, "_NEW.TMP"},
        {{"_NEW0000.TMP", "QUARVEL.LCK"}, "_NEW0000.TMP"},
        {{"wiki.new", "FILES.NEW", "INDEX.NEW", "FILES.LST", "WIKI.INI"}, "wiki.new"},
        {{"LPT1.TXT", "a\x01b"}, "LPT1.TXT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        for (const std::string& path : cacheFiles()) {
            // The cache is emptied for each case, and openCached then makes the core see that it
            // is empty; without that it would go on with the list of the case before.
            files.remove(path.c_str());
        }
        core.openCached();
        exported.generation++;
        exported.publish(remote);
        std::string& list = remote.files["EN/FILES.LST"];
        for (const std::string& name : c.names) {
            list += "00000000 0 " + name + "\n";
        }
        // The added lines belong to the published list here, so the list passes its checksum and
        // the names alone decide what is skipped.
        Export::setListCheck(remote, list);
        ASSERT_EQ(core.openLanguage(), Outcome::fetched) << error.text();
        char first[16];
        // Each added line counts as skipped, and the first name is handed back as the list spells
        // it, so that it can be shown to the user.
        EXPECT_EQ(core.skippedLines(first, sizeof first), c.names.size());
        EXPECT_STREQ(first, c.first);
        status.lines.clear();
        remote.fetched.clear();
        // The skipped lines are left out of the total as well, so the messages count to 3 and not
        // to 3 plus the bad lines.
        EXPECT_EQ(core.downloadMissingPages().fetched, 3) << error.text();
        EXPECT_EQ(status.lines,
                  (std::vector<std::string>{"Downloading 1 of 3", "Downloading 2 of 3",
                                            "Downloading 3 of 3"}));
        EXPECT_EQ(remote.fetched, (std::vector<std::string>{"EN/P0000001.TXT", "EN/P0000002.TXT",
                                                            "EN/P0000003.TXT"}));
        // Nothing but the export is in the cache, and the next SYNC is
        // as good.
        EXPECT_EQ(cacheFiles().size(), 3u + 3u);
        // The skipped names must not make the cached list look damaged; otherwise each later SYNC
        // would fetch the export again.
        EXPECT_EQ(core.openLanguage(), Outcome::current);
        EXPECT_EQ(core.downloadMissingPages().fetched, 0);
    }
}

TEST_F(WikiCoreTest, ANameListedTwiceIsCountedOnce) {
    std::string& list = remote.files["EN/FILES.LST"];
    // Out of order, so that no sorted walk could tell.
    list +=
        listLine("P0000002.TXT", exported.pages[2]) + listLine("P0000001.TXT", exported.pages[1]);
    Export::setListCheck(remote, list);
    ASSERT_EQ(core.openLanguage(), Outcome::fetched) << error.text();
    status.lines.clear();
    EXPECT_EQ(core.downloadMissingPages().fetched, 3);
    EXPECT_EQ(status.lines, (std::vector<std::string>{"Downloading 1 of 3", "Downloading 2 of 3",
                                                      "Downloading 3 of 3"}));
    char first[16];
    // A repeated name is a good name, so it is counted neither as another page nor as a skipped
    // line.
    EXPECT_EQ(core.skippedLines(first, sizeof first), 0u);
}

TEST_F(WikiCoreTest, NamesOfTheSameHashAreNoRepeats) {
    // XAAO.TXT and XAB0.TXT share a hash: both are fetched and counted.
    std::string& list = remote.files["EN/FILES.LST"];
    // Each file has its own name as its content, which gives the two different checksums.
    for (const char* name : {"XAB0.TXT", "XAAO.TXT"}) {
        remote.files[std::string("EN/") + name] = name;
        list += listLine(name, name);
    }
    // The name XAB0.TXT again in small letters, with the same content. It is a repeat, as capitals
    // do not matter, so the total is the three pages and two more files: 5.
    list += listLine("xab0.txt", "XAB0.TXT");
    Export::setListCheck(remote, list);
    ASSERT_EQ(core.openLanguage(), Outcome::fetched) << error.text();
    status.lines.clear();
    EXPECT_EQ(core.downloadMissingPages().fetched, 5) << error.text();
    ASSERT_EQ(status.lines.size(), 5u);
    EXPECT_EQ(status.lines.back(), "Downloading 5 of 5");
    EXPECT_TRUE(isCached("XAAO.TXT"));
    EXPECT_TRUE(isCached("XAB0.TXT"));
}

TEST_F(WikiCoreTest, AFolderNamedLikeAPageIsNoCachedPage) {
    ASSERT_EQ(core.openLanguage(), Outcome::fetched);
    files.addFolder("C:\\CACHE\\EN\\P0000002.TXT");
    // A folder of that name is not taken for a cached page, so the page is asked for; the download
    // then cannot take its name, and the temporary file has to go as well.
    EXPECT_FALSE(store.isCached("EN", "P0000002.TXT"));
    EXPECT_FALSE(core.openPage(2, &document));
    EXPECT_STREQ(error.text(), "Cannot write C:\\CACHE\\EN\\P0000002.TXT");
    EXPECT_TRUE(noDownloadLeft());
}

TEST_F(WikiCoreTest, AFailureOnTheSecondDownloadKeepsTheFirst) {
    ASSERT_EQ(core.openLanguage(), Outcome::fetched);
    remote.failFetchOf = "EN/P0000002.TXT";
    // The result is a failure as a whole, though page 1 arrived and stays. The next run will not
    // need to fetch it again.
    EXPECT_EQ(fetchedPages(core.downloadMissingPages()), -1);
    EXPECT_STREQ(error.text(), "Data connection error");
    EXPECT_TRUE(isCached("P0000001.TXT"));
    EXPECT_FALSE(isCached("P0000002.TXT"));
    EXPECT_TRUE(noDownloadLeft());
    EXPECT_FALSE(remote.connected);
}

TEST_F(WikiCoreTest, ACachedPageOpensWithoutTheNetwork) {
    ASSERT_EQ(core.openLanguage(), Outcome::fetched);
    ASSERT_TRUE(core.openPage(2, &document));
    remote.connects = 0;
    // A server out of reach with a newer generation on it: neither may matter for a page that is
    // cached with the size its line gives.
    remote.reachable = false;
    exported.generation = 7;
    exported.publish(remote);
    EXPECT_TRUE(core.openPage(2, &document));
    EXPECT_EQ(remote.connects, 0);
    EXPECT_STREQ(document.title(), "Two");
    EXPECT_EQ(document.bodyLineCount(), 5);
}

// Another program writing the cache holds its lock: nothing is fetched or
// written, the reason is said, and the cached language stays readable.
TEST_F(WikiCoreTest, ACacheLockedByAnotherProgramIsReadButNeverWritten) {
    ASSERT_EQ(core.openLanguage(), Outcome::fetched);
    ASSERT_EQ(fetchedPages(core.downloadMissingPages()), 3);
    const std::map<std::string, std::string> before = snapshot();
    files.removeCalls = 0;
    exported.generation = 2;
    exported.pages[2] = pageText("Two again", 3);
    exported.publish(remote);
    files.lockedElsewhere = true;
    // The counters are cleared after the new export is published, so that the sum checked below
    // covers just what happens while the other program holds the lock.
    files.resetCounters();
    remote.connects = 0;
    EXPECT_EQ(core.openLanguage(), Outcome::failed);
    EXPECT_STREQ(error.text(), "The cache is in use by another QUARVEL");
    EXPECT_TRUE(core.cacheBusy());
    EXPECT_EQ(remote.connects, 0) << "the source is not even asked";
    EXPECT_EQ(core.descriptor().generation, 1u);
    EXPECT_EQ(pageIndex.count(), 3) << "the cached index is in use";
    error.clear();
    // With no page missing the download has nothing to write, so it succeeds even without the
    // lock.
    EXPECT_EQ(fetchedPages(core.downloadMissingPages()), 0) << "nothing is missing";
    EXPECT_TRUE(core.openPage(2, &document)) << "a cached page opens";
    EXPECT_EQ(files.createCalls + files.removeCalls + files.renameCalls, 0u);
    EXPECT_EQ(snapshot(), before);

    // The other program is done: the next command takes the lock and
    // lets it go at its end.
    files.lockedElsewhere = false;
    error.clear();
    // beginCommand and keepSession together make the lock last: taken by the refresh, it is still
    // held between the refresh and the download, so no other program can change the list in
    // between. endCommand lets it go.
    core.beginCommand();
    core.keepSession();
    EXPECT_EQ(core.openLanguage(), Outcome::fetched) << error.text();
    EXPECT_FALSE(core.cacheBusy());
    EXPECT_EQ(files.locksHeld(), 1u) << "held for the whole command";
    EXPECT_GE(fetchedPages(core.downloadMissingPages()), 1) << error.text();
    core.endCommand();
    EXPECT_EQ(files.locksHeld(), 0u);
    expectCacheEqualsExport();
}

// A fetch that cannot reach the source, outside a kept session (a page
// opened in the browser), lets the lock go at once: a browser left open
// offline must not keep every other program from the cache.
TEST_F(WikiCoreTest, AFetchThatCannotConnectLetsTheLockGo) {
    ASSERT_EQ(core.openLanguage(), Outcome::fetched);
    remote.reachable = false;
    EXPECT_FALSE(core.fetchPageFile(2));
    EXPECT_EQ(0u, files.locksHeld());
    EXPECT_FALSE(core.openPage(3, &document));
    EXPECT_EQ(0u, files.locksHeld());
    EXPECT_EQ(fetchedPages(core.downloadMissingPages()), -1);
    EXPECT_EQ(0u, files.locksHeld());
    // A kept session holds it to the command's end.
    core.keepSession();
    EXPECT_FALSE(core.fetchPageFile(2));
    EXPECT_EQ(1u, files.locksHeld());
    core.endCommand();
    EXPECT_EQ(0u, files.locksHeld());
}

// A page is only written against the list that the cache holds: when
// another program has put a new list in the cache since this one read it,
// the download is refused until the cache is read again.
TEST_F(WikiCoreTest, APageIsNotFetchedAgainstAListAnotherProgramReplaced) {
    ASSERT_EQ(core.openLanguage(), Outcome::fetched);
    const std::string list = cached("FILES.LST");
    // The added line end names no file and changes no entry. The refusal shows that the cached
    // list is compared by its content as a whole, not by the line of the page asked for.
    files.addFile("C:\\CACHE\\EN\\FILES.LST", list + "\r\n");
    files.resetCounters();
    EXPECT_FALSE(core.fetchPageFile(2));
    EXPECT_STREQ(error.text(), "Another QUARVEL changed the cache: F5 reads it again");
    EXPECT_FALSE(isCached("P0000002.TXT"));
    // The list is compared before a temporary file is made, and for the download of all pages as
    // well as for a single one.
    EXPECT_EQ(files.createCalls, 0u);
    EXPECT_EQ(fetchedPages(core.downloadMissingPages()), -1);
    EXPECT_FALSE(isCached("P0000001.TXT"));
    // Reading the cache again (F5) reads the list as it now is.
    error.clear();
    EXPECT_NE(core.openLanguage(), Outcome::failed) << error.text();
    EXPECT_TRUE(core.fetchPageFile(2)) << error.text();
    EXPECT_TRUE(isCached("P0000002.TXT"));
}

// Download files that a crash or a power cut left are removed by the next
// run that writes the language; every download has a name of its own.
TEST_F(WikiCoreTest, DownloadFilesLeftByAnEarlierRunAreRemoved) {
    ASSERT_EQ(core.openLanguage(), Outcome::fetched);
    // Names with and without a number, and one in small letters: all four count as download files.
    // NEWS.TMP below begins much alike but does not, and has to survive.
    for (const char* name : {"_NEW.TMP", "_NEW0000.TMP", "_NEW00A1.TMP", "_new0002.tmp"}) {
        files.addFile((std::string("C:\\CACHE\\EN\\") + name).c_str(), "left over");
    }
    files.addFile("C:\\CACHE\\EN\\NEWS.TMP", "not the program's");
    ASSERT_FALSE(noDownloadLeft());
    // The journal is emptied so that it holds the steps of the coming download and none of the
    // refresh.
    files.journal.clear();
    EXPECT_EQ(fetchedPages(core.downloadMissingPages()), 3) << error.text();
    EXPECT_TRUE(noDownloadLeft());
    EXPECT_TRUE(isCached("NEWS.TMP"));
    std::vector<std::string> made;
    for (const std::string& step : files.journal) {
        if (step.compare(0, 7, "create ") == 0) {
            // What stands behind the last backslash, so that the names can be compared without the
            // folder.
            made.push_back(step.substr(step.rfind('\\') + 1));
        }
    }
    // The index took the first name, at the refresh.
    EXPECT_EQ(made, (std::vector<std::string>{"_NEW0001.TMP", "_NEW0002.TMP", "_NEW0003.TMP"}));
    // A foreign file is no part of the export, and the comparison that follows would fail on it.
    files.remove("C:\\CACHE\\EN\\NEWS.TMP");
    expectCacheEqualsExport();
}

// A stop between the removal of INDEX.TXT and the rename of INDEX.NEW:
// the next start takes up INDEX.NEW when it is the index the cached list
// names, and the language reads offline; another index is not taken.
TEST_F(WikiCoreTest, AnIndexLeftAsIndexNewIsTakenUpWhenItMatchesTheList) {
    ASSERT_EQ(core.openLanguage(), Outcome::fetched);
    const std::string index = cached("INDEX.TXT");
    // An index with one entry more still reads as an index, but its checksum is not the one in the
    // list, which is what decides.
    const std::string other = index + "9\t/nine\tNine\n";
    struct Case {
        const char* what;
        std::string leftIndex;
        bool lockedElsewhere;
        bool readable;
        bool inPlace;  // INDEX.TXT is the index afterwards, INDEX.NEW gone
    } const cases[] = {
        {"the list's index", index, false, true, true},
        {"the cache in use by another program", index, true, true, false},
        {"another index", other, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rebuilds the state in the middle of a replacement: the old index is gone and the new one
        // still has its other name. The server is out of reach, so what openCached finds can come
        // from the disk alone.
        files.remove("C:\\CACHE\\EN\\INDEX.TXT");
        files.addFile("C:\\CACHE\\EN\\INDEX.NEW", c.leftIndex);
        files.lockedElsewhere = c.lockedElsewhere;
        remote.reachable = false;
        error.clear();
        EXPECT_EQ(c.readable, core.openCached());
        EXPECT_EQ(c.readable ? 3 : 0, pageIndex.count());
        // While another program holds the lock, the index is used from INDEX.NEW and the file
        // keeps that name, since a rename would be a write. So the language is readable but not in
        // place.
        EXPECT_EQ(c.inPlace, isCached("INDEX.TXT"));
        EXPECT_EQ(!c.inPlace, isCached("INDEX.NEW"));
        if (c.inPlace) {
            EXPECT_EQ(cached("INDEX.TXT"), index);
        }
        EXPECT_EQ(0u, files.locksHeld()) << "a lock taken for the rename is let go";
        // Puts INDEX.TXT back for the next case, whatever this one left.
        files.lockedElsewhere = false;
        files.remove("C:\\CACHE\\EN\\INDEX.NEW");
        files.addFile("C:\\CACHE\\EN\\INDEX.TXT", index);
    }
}

// CHECK reads every cached file whole: a page of the right size but other
// bytes, which a SYNC trusts, is found and fetched again; offline it is
// named and left.
TEST_F(WikiCoreTest, ACheckFindsDamageTheSizeDoesNotShowAndFetchesItAgain) {
    ASSERT_EQ(core.openLanguage(), Outcome::fetched);
    ASSERT_EQ(fetchedPages(core.downloadMissingPages()), 3);
    // Flips one bit in the middle of the file. The size stays the same, so a comparison of sizes
    // cannot notice it, but the checksum does.
    auto damage = [this](const char* name) {
        std::string bytes = cached(name);
        bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x20);
        files.addFile((std::string("C:\\CACHE\\EN\\") + name).c_str(), bytes);
    };
    struct CheckCase {
        const char* what;
        std::vector<const char*> damaged;
        bool reachable;
        int16_t fetched;
        std::vector<std::string> left;
    } const cases[] = {
        {"nothing damaged", {}, true, 0, {}},
        {"two pages", {"P0000001.TXT", "P0000003.TXT"}, true, 2, {}},
        {"the index", {"INDEX.TXT"}, true, 1, {}},
        {"two pages offline",
         {"P0000001.TXT", "P0000003.TXT"},
         false,
         0,
         {"P0000001.TXT", "P0000003.TXT"}},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : c.damaged) {
            damage(name);
        }
        remote.reachable = c.reachable;
        error.clear();
        // checkCache may fetch several files, so it runs as a command with a kept session, which
        // gives up the lock and the connection at endCommand.
        core.beginCommand();
        core.keepSession();
        CheckReport report = core.checkCache();
        core.endCommand();
        EXPECT_TRUE(report.done) << error.text();
        // checked counts the three pages. A damaged index raises damaged and fetched to 1 and
        // leaves this number alone.
        EXPECT_EQ(3, report.checked);
        EXPECT_EQ(static_cast<int16_t>(c.damaged.size()), report.damaged);
        EXPECT_EQ(c.fetched, report.fetched);
        EXPECT_EQ(static_cast<int16_t>(c.left.size()), report.left);
        for (size_t i = 0; i < c.left.size(); ++i) {
            EXPECT_EQ(c.left[i], report.leftNames[i]);
        }
        // A check that had to leave files damaged is still done, but it sets an error text with
        // the reason; with nothing left the text must stay unset.
        EXPECT_EQ(c.left.empty(), !error.isSet()) << error.text();
        EXPECT_EQ(0u, files.locksHeld());
        remote.reachable = true;
        // Once the server is back, a second check has to find the same pages again and fetch them,
        // so the check offline must not have marked them as good.
        if (!c.left.empty()) {
            error.clear();
            core.beginCommand();
            core.keepSession();
            EXPECT_EQ(static_cast<int16_t>(c.left.size()), core.checkCache().fetched);
            core.endCommand();
        }
        expectCacheEqualsExport();
    }
    // Another program writing the cache: nothing is read or fetched.
    files.lockedElsewhere = true;
    error.clear();
    EXPECT_FALSE(core.checkCache().done);
    EXPECT_STREQ(error.text(), "The cache is in use by another QUARVEL");
    files.lockedElsewhere = false;
}

TEST_F(WikiCoreTest, APageOfANewerExportIsFetchedAfterARefresh) {
    ASSERT_EQ(core.openLanguage(), Outcome::fetched);
    exported.generation = 2;
    exported.pages[9] = pageText("Nine", 4);
    exported.publish(remote);
    // The cached index knows no page 9. The open has to refresh the export first and then fetch
    // the page by the new list, which is why the generation is 2 afterwards.
    EXPECT_TRUE(core.openPage(9, &document));
    EXPECT_STREQ(document.title(), "Nine");
    EXPECT_EQ(core.descriptor().generation, 2u);
}

TEST_F(WikiCoreTest, AFailedDownloadOfAnUnchangedExportKeepsItsOwnReason) {
    exported.wrongListLineFor = "P0000003.TXT";
    exported.publish(remote);
    ASSERT_EQ(core.openLanguage(), Outcome::fetched);
    // This page is opened first so that the failure has something to harm: the document must still
    // hold page 1 after page 3 could not be fetched.
    ASSERT_TRUE(core.openPage(1, &document));
    EXPECT_FALSE(core.openPage(3, &document));
    // The export on the server has not changed, so looking there for a newer one brings nothing,
    // and the reason given is the one from the download itself.
    EXPECT_STREQ(error.text(), "EN/P0000003.TXT: bad checksum");
    EXPECT_EQ(document.pageNumber(), 1) << "the page open before stays open";
}

}  // namespace

namespace {

TEST_F(WikiCoreTest, ACtrlBreakDuringAPageDownloadLooksNoFurther) {
    ASSERT_EQ(core.openLanguage(), Outcome::fetched);
    remote.failFetchOf = "EN/P0000002.TXT";
    // Set together with failFetchOf, this makes the transfer end with "Interrupted". An ordinary
    // failure may lead to a look at the server for a newer export; after a key press the one
    // request must remain the last.
    remote.breakPressed = true;
    remote.fetched.clear();
    EXPECT_FALSE(core.ensurePageFile(2));
    EXPECT_STREQ(error.text(), "Interrupted");
    EXPECT_EQ(remote.fetched, std::vector<std::string>{"EN/P0000002.TXT"})
        << "no refresh of the export after the key press";
}

}  // namespace

namespace {

// What a server can do to a refresh that must leave the cache as it was.
enum class Refusal {
    // Four refusals come from the index: it breaks off, is not there, does not match its line, or
    // matches it and still holds no pages.
    IndexTransferFails,
    IndexRefused,
    IndexCutShort,
    IndexWithoutPages,
    // In the next three the list itself is at fault: empty but described correctly, longer than
    // its line says, or longer with a second line in WIKI.INI that does not read.
    EmptyList,
    ListUnlikeItsLine,
    ListLineMalformed,
    // The last two lie outside the list and the index: a stale page that cannot be deleted, and a
    // generation too large for 32 bits.
    StalePageReadOnly,
    GenerationPast32Bits,
};

struct RefusalCase {
    Refusal refusal;
    const char* message;
};

// GoogleTest finds this function by the type of its argument and uses it to print the parameter,
// so a failing case shows its message instead of raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << '"' << c.message << '"';
}

// WikiCoreTest is an ordinary fixture without a parameter, so the interface that gives GetParam is
// added here; TEST_P needs both.
class RefusedRefreshTest : public WikiCoreTest, public ::testing::WithParamInterface<RefusalCase> {
protected:
    // Spoils one thing on the server, or in the cache for the read-only page, after the second
    // generation was published. What it changes must be put back by the test, which keeps the good
    // texts for that.
    void apply(Refusal refusal) {
        std::string& list = remote.files["EN/FILES.LST"];
        std::string& index = remote.files["EN/INDEX.TXT"];
        switch (refusal) {
            case Refusal::IndexTransferFails:
                remote.failFetchOf = "EN/INDEX.TXT";
                break;
            case Refusal::IndexRefused:
                remote.files.erase("EN/INDEX.TXT");
                break;
            case Refusal::IndexCutShort:
                // The list keeps the line of the whole index, so the half that arrives fails its
                // checksum.
                index.resize(index.size() / 2);
                break;
            case Refusal::IndexWithoutPages:
                index = "not an index\n";
                // The first line of the list, that of the index, is replaced and WIKI.INI follows.
                // All checksums fit then, so the refusal can come just from reading the index.
                list = listLine("INDEX.TXT", index) + list.substr(list.find('\n') + 1);
                Export::setListCheck(remote, list);
                break;
            case Refusal::EmptyList:
                list.clear();
                Export::setListCheck(remote, list);
                break;
            case Refusal::ListUnlikeItsLine:
                // No setListCheck here: the list is now longer than the line in WIKI.INI says.
                list += "00000000 0 EXTRA.TXT\n";
                break;
            case Refusal::ListLineMalformed:
                // A line that does not read takes nothing from the good one
                // before it: the list is checked all the same.
                list += "00000000 0 EXTRA.TXT\n";
                remote.files["WIKI.INI"] += "FILES_EN=not a checksum\n";
                break;
            case Refusal::StalePageReadOnly:
                // Page 3 is not in the second generation, so the sweep has to delete it and
                // cannot.
                files.setAttributes("C:\\CACHE\\EN\\P0000003.TXT", attrReadOnly);
                break;
            case Refusal::GenerationPast32Bits: {
                // 2 to the 32nd and one: wrapped, it is the cached generation.
                std::string& ini = remote.files["WIKI.INI"];
                const size_t at = ini.find("GENERATION=2\n");
                ASSERT_NE(at, std::string::npos);
                // The 13 characters are GENERATION=2 with its line feed. A reader that kept just
                // the low 32 bits would see 4294967297 as 1, take the cache for current and miss
                // the refusal.
                ini.replace(at, 13, "GENERATION=4294967297\n");
                break;
            }
        }
    }
};

TEST_P(RefusedRefreshTest, ChangesNothingAndTheNextGoodRefreshRepairs) {
    cacheTheFirstAndPublishTheSecond();
    ASSERT_TRUE(core.openCached());
    const auto before = snapshot();
    const auto indexBefore = indexInUse();
    // The good texts are copied before apply changes them in place, so that the server can be
    // mended without publishing again.
    const std::string goodWikiIni = remote.files["WIKI.INI"];
    const std::string goodList = remote.files["EN/FILES.LST"];
    const std::string goodIndex = remote.files["EN/INDEX.TXT"];
    apply(GetParam().refusal);

    error.clear();
    EXPECT_EQ(core.openLanguage(), Outcome::failed);
    EXPECT_STREQ(error.text(), GetParam().message);
    // Sizes and dates are not enough here: names and bytes of all cached files are compared, so a
    // file replaced and put back differently would show.
    EXPECT_EQ(snapshot(), before) << "not a file changed";
    EXPECT_EQ(indexInUse(), indexBefore) << "the index in use is the cached one";
    // Offline, every page reads as before.
    remote.reachable = false;
    // The three pages of generation 1, page 3 among them although the server no longer has it: a
    // refused refresh must not have begun to delete.
    for (int number = 1; number <= 3; ++number) {
        EXPECT_TRUE(core.openPage(static_cast<uint16_t>(number), &document)) << number;
    }
    EXPECT_STREQ(document.title(), "Three");

    remote.reachable = true;
    remote.failFetchOf.clear();
    remote.files["WIKI.INI"] = goodWikiIni;
    remote.files["EN/FILES.LST"] = goodList;
    remote.files["EN/INDEX.TXT"] = goodIndex;
    files.setAttributes("C:\\CACHE\\EN\\P0000003.TXT", 0);
    // After the obstacle is gone an ordinary refresh must go through, with no help from the test
    // to clear the cache.
    syncAndExpectTheExport();
    EXPECT_TRUE(core.cachedExportSound());
}

// Each value of Refusal appears once, with the exact error text. A new kind of refusal needs its
// value, its case in apply and its line here.
INSTANTIATE_TEST_SUITE_P(
    EveryRefusal, RefusedRefreshTest,
    ::testing::Values(
        RefusalCase{Refusal::IndexTransferFails, "Data connection error"},
        RefusalCase{Refusal::IndexRefused, "Cannot download /EN/INDEX.TXT: 550 No such file"},
        RefusalCase{Refusal::IndexCutShort, "EN/INDEX.TXT: bad checksum"},
        RefusalCase{Refusal::IndexWithoutPages, "Cannot read the EN index"},
        RefusalCase{Refusal::EmptyList, "EN/FILES.LST does not list INDEX.TXT"},
        RefusalCase{Refusal::ListUnlikeItsLine, "EN/FILES.LST: bad checksum"},
        RefusalCase{Refusal::ListLineMalformed, "EN/FILES.LST: bad checksum"},
        RefusalCase{Refusal::StalePageReadOnly, "Cannot delete the cached file EN\\P0000003.TXT"},
        RefusalCase{Refusal::GenerationPast32Bits,
                    "GENERATION in WIKI.INI must be 0 to 4294967295"}));

// A page that the index lists and the list lacks fails alone, when it is
// opened; the refresh takes the export and the other pages are fetched.
TEST_F(WikiCoreTest, APageTheListLacksFailsAloneWhenOpened) {
    exported.publish(remote);
    std::string& list = remote.files["EN/FILES.LST"];
    const std::string line = listLine("P0000002.TXT", exported.pages[2]);
    // The line is built again from the same name and text, so it is found exactly as publish wrote
    // it. The index still lists page 2, and the new check line makes the shortened list a good
    // one.
    list.erase(list.find(line), line.size());
    Export::setListCheck(remote, list);
    EXPECT_EQ(core.openLanguage(), Outcome::fetched) << error.text();
    EXPECT_EQ(pageIndex.count(), 3);
    // The download goes by the list, so it knows of two pages and succeeds; the gap shows up when
    // page 2 is opened from the index.
    EXPECT_EQ(fetchedPages(core.downloadMissingPages()), 2) << error.text();
    EXPECT_TRUE(core.openPage(1, &document)) << error.text();
    EXPECT_FALSE(core.openPage(2, &document));
    EXPECT_STREQ(error.text(), "EN\\P0000002.TXT is not in the export");
    EXPECT_FALSE(isCached("P0000002.TXT"));
    error.clear();
    EXPECT_TRUE(core.openPage(3, &document)) << error.text();
}

TEST_F(WikiCoreTest, AnExportWithoutListLinesStillRefreshes) {
    exported.listCheck = false;
    exported.publish(remote);
    ASSERT_EQ(remote.files["WIKI.INI"].find("FILES_"), std::string::npos);
    ASSERT_EQ(core.openLanguage(), Outcome::fetched);
    // A cached WIKI.INI without the line must count as sound too, or the next refresh would fetch
    // the export again each time.
    EXPECT_TRUE(core.cachedExportSound());
    EXPECT_EQ(core.openLanguage(), Outcome::current);
    // Without the line, a list that differs from what was published is
    // taken as it comes; with it, the same list is refused.
    exported.generation = 2;
    exported.publish(remote);
    // Generation 2 has no line for the list, so the extra entry goes unnoticed. In generation 3
    // publish writes the line again, and the same addition fails.
    remote.files["EN/FILES.LST"] += "00000000 0 EXTRA.TXT\n";
    EXPECT_EQ(core.openLanguage(), Outcome::fetched);
    exported.generation = 3;
    exported.listCheck = true;
    exported.publish(remote);
    remote.files["EN/FILES.LST"] += "00000000 0 EXTRA.TXT\n";
    EXPECT_EQ(core.openLanguage(), Outcome::failed);
    EXPECT_STREQ(error.text(), "EN/FILES.LST: bad checksum");
}

TEST_F(WikiCoreTest, AListLineThatDoesNotReadIsIgnored) {
    exported.listCheck = false;
    exported.publish(remote);
    // The one FILES_EN line does not read, and there is no good one beside it, so the list is
    // taken as if there were no line at all. With a good line before it the list would still be
    // checked.
    remote.files["WIKI.INI"] += "FILES_EN=see the list\n";
    ASSERT_EQ(core.openLanguage(), Outcome::fetched) << error.text();
    EXPECT_TRUE(core.cachedExportSound());
    EXPECT_EQ(core.openLanguage(), Outcome::current);
    EXPECT_EQ(core.downloadMissingPages().fetched, 3) << error.text();
}

TEST_F(WikiCoreTest, ADamagedCachedExportFileIsFetchedAgainAtTheSameGeneration) {
    struct Damage {
        const char* file;
        // Makes the damaged text from the good one, which is read from the cache just before, so
        // the damage always starts from whole files.
        std::function<std::string(const std::string&)> edit;
    };
    // Some of these files still read well. An index whose first digit became 9 keeps its size and
    // its form, and a list with one line more is a good list; they are found by checksum. Others
    // no longer read at all, or describe another language or list.
    const Damage damages[] = {
        {"INDEX.TXT", [](const std::string& t) { return "9" + t.substr(1); }},
        {"INDEX.TXT", [](const std::string&) { return std::string("no index here\n"); }},
        {"INDEX.TXT", [](const std::string& t) { return t.substr(0, t.size() - 3); }},
        {"FILES.LST", [](const std::string& t) { return t.substr(0, t.size() / 2); }},
        {"FILES.LST", [](const std::string& t) { return t.substr(t.find('\n') + 1); }},
        {"FILES.LST", [](const std::string& t) { return t + "00000000 0 EXTRA.TXT\n"; }},
        {"FILES.LST", [](const std::string& t) { return t + std::string(17000, 'x'); }},
        {"WIKI.INI", [](const std::string&) { return std::string("\x01\x02garbage"); }},
        {"WIKI.INI", [](const std::string&) { return std::string("FORMAT=1\nLANGUAGES=HU\n"); }},
        {"WIKI.INI", [](const std::string& t) { return t + "FILES_EN=0 0\n"; }},
    };
    ASSERT_EQ(core.openLanguage(), Outcome::fetched);
    ASSERT_EQ(fetchedPages(core.downloadMissingPages()), 3);
    for (const Damage& damage : damages) {
        const std::string path = std::string("C:\\CACHE\\EN\\") + damage.file;
        files.addFile(path.c_str(), damage.edit(files.content(path.c_str())));
        // The result is not checked, as some damaged caches still open and others do not. What
        // they share is that cachedExportSound must say no.
        core.openCached();
        EXPECT_FALSE(core.cachedExportSound()) << damage.file;
        remote.fetched.clear();
        // The generation on the server is the one cached, so it is the damage alone that makes the
        // refresh fetch all three files.
        EXPECT_EQ(core.openLanguage(), Outcome::fetched) << damage.file;
        EXPECT_EQ(remote.fetched,
                  (std::vector<std::string>{"WIKI.INI", "EN/FILES.LST", "EN/INDEX.TXT"}));
        EXPECT_TRUE(core.cachedExportSound()) << damage.file;
        EXPECT_GE(fetchedPages(core.downloadMissingPages()), 0);
        expectCacheEqualsExport();
        EXPECT_EQ(core.openLanguage(), Outcome::current) << damage.file;
    }
}

TEST_F(WikiCoreTest, APageOpenRepairsADamagedIndexBeforeItDownloads) {
    ASSERT_EQ(core.openLanguage(), Outcome::fetched);
    files.addFile("C:\\CACHE\\EN\\INDEX.TXT", "1\t0\t0\t0\tEN\t/page/1\tOld title\n");
    // The old index reads well and can be opened, but the cached list describes another one, so
    // the cache opens without being sound.
    ASSERT_TRUE(core.openCached());
    remote.fetched.clear();
    EXPECT_TRUE(core.openPage(3, &document)) << error.text();
    // The export comes before the page: the page has to be checked against a list that is known to
    // be good.
    EXPECT_EQ(remote.fetched, (std::vector<std::string>{"WIKI.INI", "EN/FILES.LST", "EN/INDEX.TXT",
                                                        "EN/P0000003.TXT"}));
    EXPECT_EQ(cached("INDEX.TXT"), remote.files["EN/INDEX.TXT"]);
    EXPECT_EQ(pageIndex.count(), 3);
    // A sound cache opens a missing page with one transfer.
    remote.fetched.clear();
    // The same request on a sound cache shows that the three transfers above were made for the
    // damage and are no part of an ordinary page open.
    files.remove("C:\\CACHE\\EN\\P0000003.TXT");
    EXPECT_TRUE(core.openPage(3, &document));
    EXPECT_EQ(remote.fetched, std::vector<std::string>{"EN/P0000003.TXT"});
}

// The power goes at every change the refresh and the downloads of a SYNC
// make to the cache.  Whatever is left must open, show its pages or say
// why not, never hold a page that its cached list does not describe, and
// be repaired by the next SYNC.
TEST_F(WikiCoreTest, APowerCutAtAnyChangeLeavesACacheTheNextSyncRepairs) {
    int killPoints = 0;
    for (int coldCache = 0; coldCache < 2; ++coldCache) {
        for (int32_t changes = 0;; ++changes) {
            // The cache before the SYNC: empty, or generation 1 whole.
            for (const std::string& path : cacheFiles()) {
                files.remove(path.c_str());
            }
            files.freezeAfter(-1);
            exported = Export();
            exported.pages = {
                {1, pageText("One", 3)}, {2, pageText("Two", 5)}, {3, pageText("Three", 2)}};
            exported.publish(remote);
            if (coldCache == 0) {
                ASSERT_EQ(core.openLanguage(), Outcome::fetched);
                ASSERT_EQ(fetchedPages(core.downloadMissingPages()), 3);
            }
            exported.moveToSecondGeneration();
            exported.publish(remote);

            // The SYNC may make this many changes and the next one is refused. As the count rises
            // by one in each round, the cut moves through the steps of the SYNC one by one.
            files.freezeAfter(changes);
            // As in a real SYNC, the pages are fetched just when the refresh has not failed.
            if (core.openLanguage() != Outcome::failed) {
                core.downloadMissingPages();
            }
            // frozen is set when a change is refused, so a run that was never refused has finished
            // and there is no later point to cut at. This is the way out of a loop that has no
            // limit of its own.
            if (!files.frozen) {
                break;  // the SYNC made fewer changes than that
            }
            ++killPoints;
            // Lifts the limit before the restart; from here the disk takes changes again and holds
            // what the cut left.
            files.freezeAfter(-1);
            SCOPED_TRACE("cut after " + std::to_string(changes) + " changes, " +
                         (coldCache ? "empty cache" : "generation 1 cached"));

            // The next start: a new program over the same disk.
            std::string indexText2(40000, '\0'), fileList2(WikiCore::listSize, '\0'),
                transfer2(WikiCore::listSize, '\0'), exportText2(512, '\0');
            WikiBuffers group{&fileList2[0], &transfer2[0], &exportText2[0]};
            // The second core gets an index, a store and buffers of its own. What it knows can
            // come just from the files, while anything still in the memory of the first core would
            // have been lost with the power.
            PageIndex index2(&indexText2[0]);
            CacheStore store2(&files, &error);
            store2.setFolder("C:\\CACHE");
            std::vector<uint32_t> starts2(6000);
            std::vector<uint8_t> links2(751);
            PageDocument document2(&files, &store2, &error, starts2.data(), links2.data(), 6000);
            WikiCore core2(&remote, &store2, &index2, group, &settings, &status, &error);
            core2.chooseLanguage("EN");
            core2.openCached();

            // Every cached page matches its line in the cached list.
            FileList list(fileList2.c_str());
            FileListEntry entry;
            const char* position = list.start();
            while (list.nextEntry(position, entry)) {
                // The list also names INDEX.TXT, which may rightly differ after a cut between two
                // replacements. Pages that are not cached are no fault either; the next SYNC
                // fetches them.
                if (entry.name[0] != 'P' || !isCached(entry.name)) {
                    continue;
                }
                const std::string data = cached(entry.name);
                Crc32 crc;
                crc.reset();
                crc.update(data.data(), static_cast<uint32_t>(data.size()));
                EXPECT_EQ(crc.value(), entry.crc) << entry.name;
                EXPECT_EQ(data.size(), entry.size) << entry.name;
            }
            // Offline, each page of the index opens or says why not.
            remote.reachable = false;
            for (int16_t i = 0; i < index2.count(); ++i) {
                error.clear();
                if (!core2.openPage(index2.entry(i).number, &document2)) {
                    // A page may fail to open after a cut, but never without a reason for the
                    // user.
                    EXPECT_STRNE(error.text(), "") << index2.entry(i).number;
                }
            }
            remote.reachable = true;
            error.clear();
            EXPECT_NE(core2.openLanguage(), Outcome::failed) << error.text();
            EXPECT_GE(fetchedPages(core2.downloadMissingPages()), 0) << error.text();
            expectCacheEqualsExport();
            EXPECT_EQ(cacheFiles().size(), 3 + exported.pages.size());
            // The second core has repaired the files behind the back of the first one, which has
            // to read the cache again before the next round uses it.
            core.openCached();
        }
    }
    std::printf("power cuts tried: %d\n", killPoints);
    // Guards the test itself: if the limit never took hold, the loops would end at once and the
    // checks above would pass without having run.
    EXPECT_GT(killPoints, 20);
}

}  // namespace

namespace {

TEST_F(WikiCoreTest, EveryFileASyncWroteIsOnTheDiskBeforeItTakesItsName) {
    ASSERT_EQ(core.openLanguage(), Outcome::fetched);
    ASSERT_EQ(fetchedPages(core.downloadMissingPages()), 3);
    // Each rename into place comes after the commit of what was written
    // under the first name, since it was last created.
    std::map<std::string, bool> committed;
    int renames = 0;
    for (const std::string& step : files.journal) {
        // A step is a word and its paths, such as "create" and one path or "rename" and two,
        // divided by blanks. The paths used here have no blanks, so the first one ends at the
        // first blank.
        std::string what = step.substr(0, step.find(' '));
        std::string path = step.substr(what.size() + 1);
        if (what == "create") {
            // Creating a file again takes back its earlier commit, since new bytes are about to be
            // written under the same name.
            committed[path] = false;
        } else if (step == "commit all") {
            // A batch's one flush puts every file written so far on the disk.
            for (auto& file : committed) {
                file.second = true;
            }
        } else if (what == "commit") {
            // The step "commit all" also begins with this word, so its own branch has to stand
            // before this one.
            committed[path] = true;
        } else if (what == "rename") {
            std::string from = path.substr(0, path.find(' '));
            EXPECT_TRUE(committed[from]) << step;
            // The new name takes over the state of the old one. INDEX.NEW is renamed a second
            // time, and that rename is checked by this entry.
            committed[path.substr(from.size() + 1)] = committed[from];
            ++renames;
        }
    }
    // The index into INDEX.NEW and on into INDEX.TXT, FILES.NEW, WIKI.NEW,
    // and the three pages.
    EXPECT_EQ(renames, 4 + 3);

    // The power goes: what was not committed is lost.  Nothing is.
    files.powerCut();
    expectCacheEqualsExport();
    EXPECT_EQ(cacheFiles().size(), 6u);
}

TEST_F(WikiCoreTest, ACachedPageOfAnotherSizeThanItsLineIsFetchedAgain) {
    ASSERT_EQ(core.openLanguage(), Outcome::fetched);
    ASSERT_EQ(fetchedPages(core.downloadMissingPages()), 3);
    // Pages left empty or cut short by a power cut on a disk that wrote
    // the names before the data.
    files.addFile("C:\\CACHE\\EN\\P0000002.TXT", "");
    // The first 9 bytes of a longer page. The name is there and looks cached, and just the size in
    // the list tells that the page is not whole.
    files.addFile("C:\\CACHE\\EN\\P0000003.TXT", exported.pages[3].substr(0, 9));
    remote.fetched.clear();
    files.resetCounters();
    EXPECT_EQ(fetchedPages(core.downloadMissingPages()), 2);
    EXPECT_EQ(remote.fetched, (std::vector<std::string>{"EN/P0000002.TXT", "EN/P0000003.TXT"}));
    // No file is opened for reading, so looking for missing pages stays cheap with many pages
    // cached. Damage that keeps the size is left to checkCache.
    EXPECT_EQ(files.readCalls, 0u) << "the sizes come from the directory";
    expectCacheEqualsExport();

    // A page open: fetched again when the server can be reached, never
    // shown as it is when it cannot.
    files.addFile("C:\\CACHE\\EN\\P0000002.TXT", "TITLE=Cut\n");
    remote.reachable = false;
    EXPECT_FALSE(core.openPage(2, &document));
    // The message names both the damaged page and the reason why it could not be replaced.
    EXPECT_STREQ(error.text(), "EN\\P0000002.TXT is damaged: Cannot connect to wiki:21");
    remote.reachable = true;
    error.clear();
    ASSERT_TRUE(core.openPage(2, &document)) << error.text();
    EXPECT_STREQ(document.title(), "Two");
    EXPECT_EQ(cached("P0000002.TXT"), exported.pages[2]);
}

TEST_F(WikiCoreTest, AListedSizeTheDiskCannotTakeIsRefusedBeforeTheDownload) {
    ASSERT_EQ(core.openLanguage(), Outcome::fetched);
    // Room for exactly the first two pages. When they are written nothing is left, and the size in
    // the list tells that page 3 cannot fit before a byte of it is asked for.
    files.diskSpace = static_cast<int64_t>(exported.pages[1].size() + exported.pages[2].size());
    remote.fetched.clear();
    files.resetCounters();
    EXPECT_EQ(fetchedPages(core.downloadMissingPages()), -1);
    EXPECT_STREQ(error.text(), "Disk full?");
    EXPECT_EQ(remote.fetched, (std::vector<std::string>{"EN/P0000001.TXT", "EN/P0000002.TXT"}))
        << "the third page is never asked for";
    EXPECT_EQ(files.createCalls, 2u) << "no temporary file for the third";
    // The pages that did fit are kept, so once there is room the next download has one page left
    // to fetch.
    EXPECT_TRUE(isCached("P0000002.TXT"));
    EXPECT_FALSE(isCached("P0000003.TXT"));
    EXPECT_TRUE(noDownloadLeft());
    EXPECT_FALSE(remote.connected);
}

TEST_F(WikiCoreTest, AKeptSessionServesTheWholeCommandAndAFailureEndsIt) {
    core.beginCommand();
    core.keepSession();
    ASSERT_EQ(core.openLanguage(), Outcome::fetched);
    // Outside a kept session the refresh would have closed the connection by now; the downloads
    // after it would have had to log in again.
    EXPECT_TRUE(remote.connected) << "kept for the downloads";
    EXPECT_EQ(fetchedPages(core.downloadMissingPages()), 3);
    EXPECT_TRUE(core.openPage(2, &document));
    core.endCommand();
    // The refresh, three downloads and a page open have shared one login.
    EXPECT_EQ(remote.connects, 1);
    EXPECT_FALSE(remote.connected);

    // A failed download ends the session; the next fetch logs in anew.
    files.addFile("C:\\CACHE\\EN\\P0000001.TXT", "");
    files.addFile("C:\\CACHE\\EN\\P0000003.TXT", "");
    remote.failFetchOf = "EN/P0000001.TXT";
    remote.connects = 0;
    core.beginCommand();
    core.keepSession();
    EXPECT_EQ(fetchedPages(core.downloadMissingPages()), -1);
    // After a failed transfer the state of the connection is unknown, so it is closed even though
    // the session was to be kept.
    EXPECT_FALSE(remote.connected);
    remote.failFetchOf.clear();
    EXPECT_EQ(fetchedPages(core.downloadMissingPages()), 2);
    EXPECT_TRUE(remote.connected);
    core.endCommand();
    // One login for the download that failed and one for the repeat, which stays open until
    // endCommand.
    EXPECT_EQ(remote.connects, 2);
    EXPECT_FALSE(remote.connected);
}

TEST_F(WikiCoreTest, AReplacementThatFailsHalfWayIsRepairedByTheNextRefresh) {
    const char* const targets[] = {"FILES.LST", "INDEX.TXT", "WIKI.INI"};
    for (const char* target : targets) {
        for (const std::string& path : cacheFiles()) {
            files.remove(path.c_str());
        }
        exported = Export();
        exported.pages = {
            {1, pageText("One", 3)}, {2, pageText("Two", 5)}, {3, pageText("Three", 2)}};
        exported.publish(remote);
        cacheTheFirstAndPublishTheSecond();
        // The old file goes, the new one cannot be renamed into its place.
        files.failRename = true;
        // The fault is tied to the final name of one file, so each round breaks another of the
        // three replacements while the other renames work.
        files.faultPath = std::string("C:\\CACHE\\EN\\") + target;
        EXPECT_EQ(core.openLanguage(), Outcome::failed) << target;
        EXPECT_EQ(error.text(), std::string("Cannot write C:\\CACHE\\EN\\") + target);
        // The worst moment of a replacement: the old file has been removed and the new one has not
        // taken its name. The cache must then not count as sound, so that the next refresh fetches
        // the export again.
        EXPECT_FALSE(isCached(target));
        EXPECT_TRUE(noDownloadLeft());
        EXPECT_FALSE(core.cachedExportSound()) << target;
        // Takes the faults away and leaves the files, so the refresh that follows has to start
        // from the half replaced cache.
        files.reset();
        syncAndExpectTheExport();
    }
}

}  // namespace
