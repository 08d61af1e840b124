/*
 * Drives CacheStore over a MemoryFileSystem, so that disk faults and power cuts can be staged and
 * each file operation read back from a journal. A download goes through beginWrite, the returned
 * sink's write, and finishWrite, which either gives the temporary file its cached name or discards
 * it. Between beginBatch and endBatch that naming waits for one common flush. Store and tests
 * share one ErrorText, so a test that expects a message clears an earlier one first where the two
 * could be confused. Faults are switched on in the file system just before the step that should
 * meet them, and the tests then look at the result, the message, and the files left behind.
 */
#include "store/cache_store.h"
#include "store/own_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/error_text.h"
#include "tests/support/memory_file_system.h"
#include "text/crc32.h"
#include "text/dos_names.h"

namespace {

const char* const folder = "C:\\WIKI\\CACHE";
const char* const target = "C:\\WIKI\\CACHE\\EN\\P0000042.TXT";
const char* const temporary = "C:\\WIKI\\CACHE\\EN\\_NEW.TMP";

// The constructor only sets the folder path and creates no directory; a test that needs the
// language folder calls prepareLanguage or adds files or folders to the file system itself.
class CacheStoreTest : public ::testing::Test {
protected:
    CacheStoreTest() : store(&fs, &error) { store.setFolder(folder); }

    // A download through the store, as the remote source makes it.
    bool download(const std::string& bytes, bool keep) {
        // The sink belongs to the store, so nothing here deletes it. A null sink means the
        // download never began, and finishWrite is then not called.
        FileSink* sink = store.beginWrite("EN");
        if (sink == nullptr) {
            return false;
        }
        // The length goes through a 16-bit cast, so one call can carry at most 65535 bytes; the
        // tests stay far below that.
        bool complete = sink->write(bytes.data(), static_cast<uint16_t>(bytes.size()), error);
        // finishWrite runs even after a failed write, with false for keep, because it is the call
        // that closes the handle and removes the partial file. The result is true only when every
        // byte was written and the file also got its name.
        return store.finishWrite("EN", "P0000042.TXT", keep && complete);
    }

    // The order of these three members matters: the store is given the addresses of the file
    // system and the error text, so both are declared first, are built before it and are destroyed
    // after it.
    MemoryFileSystem fs;
    ErrorText error;
    CacheStore store;
};

// A batch of downloads is committed with one flush before any of them takes
// its name: a power cut before it leaves only the downloads' own names, one
// after it whole files; a flush that fails places none of them.
TEST_F(CacheStoreTest, ABatchIsCommittedAtOnceBeforeItsFilesTakeTheirNames) {
    ASSERT_TRUE(store.prepareLanguage("EN"));
    auto page = [](int number) {
        // Thirteen bytes hold the longest DOS name: 8 characters, the dot, 3 for the extension and
        // the terminator. Number 1 becomes P0000001.TXT, which fills them exactly.
        char name[13];
        std::snprintf(name, sizeof name, "P%07d.TXT", number);
        return std::string(name);
    };
    // Unlike download(), this takes the name as a parameter and always asks to keep the file, so a
    // true result inside a batch means accepted, not yet placed.
    auto fetch = [this](const std::string& name, const std::string& bytes) {
        FileSink* sink = store.beginWrite("EN");
        return sink != nullptr &&
               sink->write(bytes.data(), static_cast<uint16_t>(bytes.size()), error) &&
               store.finishWrite("EN", name.c_str(), true);
    };
    auto cached = [this](const std::string& name) {
        return fs.hasFile(("C:\\WIKI\\CACHE\\EN\\" + name).c_str());
    };
    store.beginBatch();
    fs.journal.clear();
    ASSERT_TRUE(fetch(page(1), "one"));
    // Both calls succeed although neither page has its name yet: within a batch, finishWrite only
    // queues the rename.
    ASSERT_TRUE(fetch(page(2), "two"));
    EXPECT_FALSE(cached(page(1))) << "no name before the flush";
    fs.powerCut();
    EXPECT_FALSE(cached(page(1)));
    EXPECT_FALSE(cached(page(2)));
    EXPECT_EQ(2u, fs.namesWhere(OwnFiles::isDownload).size()) << "left for the next run";

    // The batch before was never ended. Starting another one forgets its two downloads, which is
    // why placedInBatch gives 2 below and not 4.
    store.beginBatch();
    fs.journal.clear();
    ASSERT_TRUE(fetch(page(1), "one"));
    ASSERT_TRUE(fetch(page(2), "two"));
    EXPECT_TRUE(store.endBatch());
    EXPECT_EQ(2u, store.placedInBatch());
    fs.powerCut();
    EXPECT_EQ("one", fs.content("C:\\WIKI\\CACHE\\EN\\P0000001.TXT"));
    EXPECT_EQ("two", fs.content("C:\\WIKI\\CACHE\\EN\\P0000002.TXT"));
    // A batch flush is journalled as "commit all", while a single download outside a batch is
    // journalled as "commit" with its path. Finding this entry shows that one flush served both
    // files.
    const auto flush = std::find(fs.journal.begin(), fs.journal.end(), "commit all");
    ASSERT_NE(fs.journal.end(), flush);
    for (auto step = fs.journal.begin(); step != flush; ++step) {
        // rfind with position 0 can match only at the start of the string, so a result of 0 means
        // that the step begins with "rename"; any other step gives npos.
        EXPECT_NE(0u, step->rfind("rename", 0)) << "a name taken before the flush: " << *step;
    }

    // The batch is committed when it is full, without waiting for its end.
    store.beginBatch();
    fs.journal.clear();
    // The last round brings the batch to batchFiles downloads, and its finishWrite flushes and
    // renames them all. With one round fewer, the page checked after the loop would still be
    // without its name.
    for (int number = 1; number <= CacheStore::batchFiles; ++number) {
        ASSERT_TRUE(fetch(page(number), "page")) << number;
    }
    EXPECT_TRUE(cached(page(CacheStore::batchFiles)));
    EXPECT_EQ(1, std::count(fs.journal.begin(), fs.journal.end(), "commit all"));
    EXPECT_TRUE(store.endBatch());
    EXPECT_EQ(1, std::count(fs.journal.begin(), fs.journal.end(), "commit all"))
        << "nothing left to flush";

    // A flush that fails: no file takes its name, none is left behind.
    const size_t leftBefore = fs.namesWhere(OwnFiles::isDownload).size();
    // The number of downloads lying about was taken before this batch and is compared with the
    // number after it, not with zero, because the batch cut off at the start may still have files
    // there.
    store.beginBatch();
    ASSERT_TRUE(fetch(page(40), "forty"));
    // The fault is set after the fetch, so the download itself is accepted and the failure first
    // shows in endBatch.
    fs.failCommit = true;
    EXPECT_FALSE(store.endBatch());
    EXPECT_EQ(0u, store.placedInBatch());
    EXPECT_FALSE(cached(page(40)));
    EXPECT_EQ(leftBefore, fs.namesWhere(OwnFiles::isDownload).size());
    // The message names the page that was to be written, not the temporary file that holds its
    // bytes.
    EXPECT_STREQ("Cannot write C:\\WIKI\\CACHE\\EN\\P0000040.TXT (disk full?)", error.text());
}

TEST_F(CacheStoreTest, BuildsPaths) {
    char path[CacheStore::pathSize];
    ASSERT_TRUE(store.makePath("EN", "INDEX.TXT", path));
    EXPECT_STREQ("C:\\WIKI\\CACHE\\EN\\INDEX.TXT", path);
    ASSERT_TRUE(store.makePath("EN", "", path));
    EXPECT_STREQ("C:\\WIKI\\CACHE\\EN", path);
    // A folder that already ends in a backslash gets no second one, so a drive's root gives C:\hu
    // and not C:\\hu. The case of the language and the name is kept as given.
    store.setFolder("C:\\");
    ASSERT_TRUE(store.makePath("hu", "p0000001.txt", path));
    EXPECT_STREQ("C:\\hu\\p0000001.txt", path);
    store.setFolder("");
    ASSERT_TRUE(store.makePath("EN", "A.TXT", path));
    EXPECT_STREQ("\\EN\\A.TXT", path);
}

TEST_F(CacheStoreTest, SetFolderKeepsSeventyNineCharacters) {
    // The folder is 3 + 97 = 100 characters long, so setFolder has to cut 21 of them.
    std::string longFolder = "C:\\" + std::string(97, 'F');
    store.setFolder(longFolder.c_str());
    EXPECT_EQ(longFolder.substr(0, 79), store.cacheFolder());
    char path[CacheStore::pathSize];
    ASSERT_TRUE(store.makePath("ENG", "ABCDEFGH.TXT", path));
    // The sum is folder, backslash, three-letter language, backslash and an 8.3 name: 96
    // characters, or 97 bytes with the terminator. A pathSize below that could not hold the path.
    EXPECT_EQ(79u + 1 + 3 + 1 + 12, std::strlen(path))
        << "the longest path fits the caller's buffer";
}

TEST_F(CacheStoreTest, PrepareLanguageCreatesEveryLevel) {
    ASSERT_TRUE(store.prepareLanguage("EN"));
    EXPECT_TRUE(fs.hasFolder("C:\\WIKI"));
    EXPECT_TRUE(fs.hasFolder("C:\\WIKI\\CACHE"));
    EXPECT_TRUE(fs.hasFolder("C:\\WIKI\\CACHE\\EN"));
    EXPECT_TRUE(store.prepareLanguage("EN")) << "an existing folder is fine";
    EXPECT_FALSE(error.isSet());

    // A plain file already has the name the folder needs. prepareLanguage must not take "exists"
    // for success here, because nothing could be stored under it.
    fs.addFile("C:\\WIKI\\CACHE\\HU", "a file in the way");
    EXPECT_FALSE(store.prepareLanguage("HU"));
    EXPECT_STREQ("Cannot create C:\\WIKI\\CACHE\\HU", error.text());
}

TEST_F(CacheStoreTest, ReadsCachedTexts) {
    fs.addFile("C:\\WIKI\\CACHE\\EN\\INDEX.TXT", "0123456789");
    error.set("earlier message");
    char buffer[8];
    // The filler shows whether a failed read touches the caller's buffer: its first byte must
    // still be '#'.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(-1, store.readCached("EN", "FILES.LST", buffer, sizeof buffer));
    EXPECT_STREQ("earlier message", error.text()) << "a missing file sets no message";
    EXPECT_EQ('#', buffer[0]);
    // One of the 8 bytes is kept for the terminator, so 7 of the file's 10 are read. A text that
    // is too long is cut without an error, and the result counts the bytes delivered, not the
    // file's size.
    EXPECT_EQ(7, store.readCached("en", "index.txt", buffer, sizeof buffer));
    EXPECT_STREQ("0123456", buffer);
}

TEST_F(CacheStoreTest, ReadsPastSixteenBitCounts) {
    // INDEX.TXT is read into 40000 bytes: a count above 32767 is no error.
    std::string big(39999, 'i');
    fs.addFile("C:\\WIKI\\CACHE\\EN\\INDEX.TXT", big);
    std::vector<char> buffer(40000);
    // As a signed 16-bit number 39999 would turn into -25537 and look like a failure. The buffer
    // has one byte more than the text, which takes the terminator checked next.
    EXPECT_EQ(39999, store.readCached("EN", "INDEX.TXT", buffer.data(), 40000));
    EXPECT_EQ('\0', buffer[39999]);
}

TEST_F(CacheStoreTest, WritesTextsInPlace) {
    ASSERT_TRUE(store.prepareLanguage("EN"));
    ASSERT_TRUE(store.writeCached("EN", "WIKI.INI", "FORMAT=1\n"));
    EXPECT_EQ("FORMAT=1\n", fs.content("C:\\WIKI\\CACHE\\EN\\WIKI.INI"));
    EXPECT_TRUE(store.isCached("EN", "wiki.ini"));
    EXPECT_EQ(0u, fs.renameCalls) << "small texts do not go through the temporary file";

    // The text is 10 bytes long and only 3 fit, so the write comes up short; a partial write has
    // to count as a failure.
    fs.diskSpace = 3;
    EXPECT_FALSE(store.writeCached("EN", "FILES.LST", "1 2 A.TXT\n"));
    EXPECT_STREQ("Cannot write C:\\WIKI\\CACHE\\EN\\FILES.LST", error.text());

    fs.reset();
    error.clear();
    // Here the bytes are accepted and only the close fails. Data may reach the disk as late as
    // that, so the close result must decide the outcome too.
    fs.failClose = true;
    EXPECT_FALSE(store.writeCached("EN", "FILES.LST", "1 2 A.TXT\n"));
    EXPECT_STREQ("Cannot write C:\\WIKI\\CACHE\\EN\\FILES.LST", error.text());

    // This takes the close fault back, so the next failure comes from the absent folder alone.
    fs.reset();
    EXPECT_FALSE(store.writeCached("XX", "WIKI.INI", "x")) << "the folder does not exist";
}

TEST_F(CacheStoreTest, RemovesAndTellsWhatIsCached) {
    fs.addFile(target, "old");
    EXPECT_TRUE(store.isCached("EN", "P0000042.TXT"));
    EXPECT_TRUE(store.removeCached("EN", "P0000042.TXT"));
    EXPECT_FALSE(store.isCached("EN", "P0000042.TXT"));
    // Removing a file that is not there gives false but sets no message, so callers can tell it
    // from a refused name, which does set one.
    EXPECT_FALSE(store.removeCached("EN", "P0000042.TXT"));
    EXPECT_FALSE(error.isSet());
}

TEST_F(CacheStoreTest, KeptDownloadReplacesTheTarget) {
    fs.addFile(target, "old page");
    ASSERT_TRUE(download("new page", true));
    EXPECT_EQ("new page", fs.content(target));
    EXPECT_FALSE(fs.hasFile(temporary));
    EXPECT_EQ(0u, fs.openHandles());
    EXPECT_FALSE(error.isSet());

    // The sink's measurements stay readable after finishWrite.
    FileSink* sink = store.beginWrite("EN");
    ASSERT_NE(nullptr, sink);
    ASSERT_TRUE(sink->write("123456789", 9, error));
    ASSERT_TRUE(store.finishWrite("EN", "P0000001.TXT", true));
    // The counters describe the last download and are read here after its handle is closed.
    // 0xCBF43926 is the well-known CRC-32 check value for the digits 1 to 9.
    EXPECT_EQ(9u, sink->byteCount());
    EXPECT_EQ(0xCBF43926u, sink->crcValue());
    EXPECT_EQ("123456789", fs.content("C:\\WIKI\\CACHE\\EN\\P0000001.TXT"));
}

TEST_F(CacheStoreTest, DiscardedDownloadLeavesTheTarget) {
    fs.addFile(target, "old page");
    // finishWrite answers false although nothing went wrong: true is kept for a file that was put
    // in place.
    EXPECT_FALSE(download("new page", false));
    EXPECT_EQ("old page", fs.content(target));
    EXPECT_FALSE(fs.hasFile(temporary));
    EXPECT_EQ(0u, fs.openHandles());
}

TEST_F(CacheStoreTest, FullDiskLeavesTheOldFile) {
    fs.addFile(target, "old page");
    fs.diskSpace = 4;
    EXPECT_FALSE(download("a new page longer than the disk", true));
    // This message comes from the sink's write. The discard that follows leaves it alone, so the
    // caller sees the real cause.
    EXPECT_STREQ("Disk full?", error.text());
    EXPECT_EQ("old page", fs.content(target));
    EXPECT_FALSE(fs.hasFile(temporary));
}

TEST_F(CacheStoreTest, CloseFailureOfAKeptDownloadIsReported) {
    fs.addFile(target, "old page");
    FileSink* sink = store.beginWrite("EN");
    ASSERT_NE(nullptr, sink);
    ASSERT_TRUE(sink->write("new", 3, error));
    // The fault is set only after the write, so it hits the close inside finishWrite. The old page
    // survives because the target is not removed until the new file is committed and closed.
    fs.failClose = true;
    EXPECT_FALSE(store.finishWrite("EN", "P0000042.TXT", true));
    EXPECT_STREQ("Cannot write C:\\WIKI\\CACHE\\EN\\P0000042.TXT (disk full?)", error.text());
    EXPECT_EQ("old page", fs.content(target));
    EXPECT_FALSE(fs.hasFile(temporary));
}

TEST_F(CacheStoreTest, RenameFailureIsReported) {
    fs.addFile(target, "old page");
    fs.failRename = true;
    EXPECT_FALSE(download("new page", true));
    // The message has no "(disk full?)" here: commit and close have succeeded by then, so lack of
    // space is not the likely cause.
    EXPECT_STREQ("Cannot write C:\\WIKI\\CACHE\\EN\\P0000042.TXT", error.text());
    EXPECT_FALSE(fs.hasFile(temporary));
    EXPECT_FALSE(fs.hasFile(target)) << "the old file was removed before the rename";
}

// A cache folder as long as the store takes: every message still names the
// file and keeps its reason, and gives up the start of the path instead.
TEST_F(CacheStoreTest, MessagesOfALongPathKeepTheFileName) {
    // 3 + 60 + 1 + 15 makes 79 characters, the most that setFolder keeps, so the folder is used
    // uncut.
    std::string longFolder = "C:\\" + std::string(60, 'F') + "\\" + std::string(15, 'G');
    ASSERT_EQ(longFolder.size(), 79u);
    store.setFolder(longFolder.c_str());
    fs.addFolder(longFolder.c_str());
    // Each case switches on one fault, runs one operation that must fail, and gives the fixed
    // start and end of the message. What stands between them is the shortened path.
    struct Case {
        const char* name;
        std::function<void()> fault;
        std::function<bool()> operation;
        const char* before;
        const char* end;
    };
    // The order of the cases matters. The store numbers its temporary files and keeps counting
    // when the file system is reset: the first three cases use up 0000 to 0002, so the create case
    // expects _NEW0003.TMP. A download case added before it shifts that number.
    const std::vector<Case> cases = {
        {"close of a kept download", [this] { fs.failClose = true; },
         [this] { return download("page", true); }, "Cannot write ...",
         "\\EN\\P0000042.TXT (disk full?)"},
        {"commit of a kept download", [this] { fs.failCommit = true; },
         [this] { return download("page", true); }, "Cannot write ...",
         "\\EN\\P0000042.TXT (disk full?)"},
        {"rename", [this] { fs.failRename = true; }, [this] { return download("page", true); },
         "Cannot write ...", "\\EN\\P0000042.TXT"},
        {"create", [this] { fs.failCreate = true; },
         [this] { return store.beginWrite("EN") != nullptr; }, "Cannot write ...",
         "\\EN\\_NEW0003.TMP"},
        {"text", [this] { fs.failCreate = true; },
         [this] { return store.writeCached("EN", "FILES.NEW", "x"); }, "Cannot write ...",
         "\\EN\\FILES.NEW"},
        {"folder", [this] { fs.failMakeFolder = true; },
         [this] { return store.prepareLanguage("HU"); }, "Cannot create ...", "G\\HU"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs.reset();
        // The language folder has to be made again after the reset, and before the fault is set,
        // or the operation would fail for another reason than the one under test.
        ASSERT_TRUE(store.prepareLanguage("EN"));
        error.clear();
        c.fault();
        EXPECT_FALSE(c.operation());
        std::string text = error.text();
        // Messages are filled to exactly 79 characters. For the first case the start takes 16 and
        // the end 29, which leaves 34 for the folder: its last 34 characters stay and the first 45
        // are dropped.
        EXPECT_EQ(text.size(), 79u) << text;
        EXPECT_EQ(text.compare(0, std::strlen(c.before), c.before), 0) << text;
        // Without this check a short message would make the unsigned subtraction below wrap, and
        // substr would throw instead of reporting a failed expectation.
        ASSERT_GE(text.size(), std::strlen(c.end));
        EXPECT_EQ(text.substr(text.size() - std::strlen(c.end)), c.end) << text;
    }
}

TEST_F(CacheStoreTest, AKeptDownloadIsCommittedBeforeItTakesItsName) {
    ASSERT_TRUE(store.prepareLanguage("EN"));
    fs.addFile(target, "old");
    // The folders made and the file added above must not count: the journal is compared as a
    // whole, so one extra step would fail the test.
    fs.journal.clear();
    EXPECT_TRUE(download("new page", true));
    // Commit and close come before the remove, so the old page goes only once the new one is on
    // the disk. DOS does not rename onto an existing name, hence the remove before the rename.
    const std::vector<std::string> steps = {
        "create C:\\WIKI\\CACHE\\EN\\_NEW0000.TMP", "commit C:\\WIKI\\CACHE\\EN\\_NEW0000.TMP",
        "close C:\\WIKI\\CACHE\\EN\\_NEW0000.TMP", "remove C:\\WIKI\\CACHE\\EN\\P0000042.TXT",
        "rename C:\\WIKI\\CACHE\\EN\\_NEW0000.TMP C:\\WIKI\\CACHE\\EN\\P0000042.TXT"};
    EXPECT_EQ(fs.journal, steps);
    fs.powerCut();
    EXPECT_EQ(fs.content(target), "new page");

    // A commit that fails keeps the old file's place empty of the new one.
    fs.failCommit = true;
    EXPECT_FALSE(download("newer page", true));
    EXPECT_STREQ(error.text(), "Cannot write C:\\WIKI\\CACHE\\EN\\P0000042.TXT (disk full?)");
    EXPECT_EQ(fs.content(target), "new page");
    EXPECT_FALSE(fs.hasFile(temporary));
}

TEST_F(CacheStoreTest, RoomAndSizesComeFromTheDrive) {
    ASSERT_TRUE(store.prepareLanguage("EN"));
    fs.addFile(target, "12345");
    uint32_t size = 0;
    EXPECT_TRUE(store.cachedSize("EN", "P0000042.TXT", size));
    EXPECT_EQ(size, 5u);
    // A missing page gives false rather than a size of 0, so an empty file and an absent one can
    // be told apart.
    EXPECT_FALSE(store.cachedSize("EN", "P0000043.TXT", size));
    fs.addFolder("C:\\WIKI\\CACHE\\EN\\P0000044.TXT");
    EXPECT_FALSE(store.cachedSize("EN", "P0000044.TXT", size)) << "a folder is no cached page";

    // No disk space has been set yet, so the drive reports no figure. An unknown amount counts as
    // enough, even for the largest 32-bit size, and a really full disk is then noticed by the
    // write.
    EXPECT_TRUE(store.hasRoomFor("EN", 0xFFFFFFFFu)) << "a drive that cannot tell";
    fs.diskSpace = 1000;
    // The limit is inclusive: 1000 bytes fit into 1000 free ones, and 1001 do not.
    EXPECT_TRUE(store.hasRoomFor("EN", 1000));
    EXPECT_FALSE(error.isSet());
    EXPECT_FALSE(store.hasRoomFor("EN", 1001));
    EXPECT_STREQ(error.text(), "Disk full?");
}

TEST_F(CacheStoreTest, CreateFailureGivesNoSink) {
    fs.addFolder("C:\\WIKI\\CACHE\\EN");
    fs.failCreate = true;
    EXPECT_EQ(nullptr, store.beginWrite("EN"));
    // The message can name only the temporary file, because beginWrite is told the language and
    // learns the final name no earlier than finishWrite.
    EXPECT_STREQ("Cannot write C:\\WIKI\\CACHE\\EN\\_NEW0000.TMP", error.text());
    fs.reset();
    EXPECT_EQ(nullptr, store.beginWrite("HU")) << "no language folder";
}

TEST_F(CacheStoreTest, ABeginWithoutFinishDoesNotLeakItsHandle) {
    fs.addFolder("C:\\WIKI\\CACHE\\EN");
    ASSERT_NE(nullptr, store.beginWrite("EN"));
    ASSERT_NE(nullptr, store.beginWrite("EN"));
    // The second beginWrite closes the handle of the first download, so at most one is open
    // however often a caller gives up halfway.
    EXPECT_EQ(1u, fs.openHandles());
    store.finishWrite("EN", "P0000042.TXT", false);
    EXPECT_EQ(0u, fs.openHandles());
}

TEST(DosNamesTest, AcceptsTheNamesOfAnExport) {
    // LPT0, COM10, CONSOLE and NULL come close to DOS device names without being any, so a check
    // that compares only the first letters would wrongly refuse them.
    const char* names[] = {"P0000042.TXT", "INDEX.TXT", "FILES.LST",  "WIKI.INI", "_NEW.TMP",
                           "p0065535.txt", "README",    "A",          "LPT0.TXT", "COM10",
                           "CONSOLE.TXT",  "NULL",      "A-B_C~1.$$$"};
    for (const char* name : names) {
        EXPECT_TRUE(isPlainFileName(name)) << name;
    }
    const char* codes[] = {"EN", "hu", "DE1", "X", "123"};
    for (const char* code : codes) {
        EXPECT_TRUE(isLanguageCode(code)) << code;
    }
}

// Language codes and file names come from the user and the server: none of
// these may reach the file system.
TEST_F(CacheStoreTest, RefusesBadLanguagesAndNamesWithoutTouchingAFile) {
    // The list covers each way to fail: empty, longer than three characters, path and wildcard
    // characters, blanks, control and high bytes, and device names in either case, which DOS would
    // open as devices instead of folders.
    const char* badLanguages[] = {"",    "..",  ".",   "ENGL", "E N", "E\\N", "E/N", "C:", "CON",
                                  "nul", "Aux", "PRN", "E*",   "E?",  "\x90", "E\t", "-"};
    // A device name stays reserved with an extension, so con.txt and Nul.Lst are refused like CON.
    // Others break the 8.3 form: nine characters before the dot, four after it, two dots, or
    // nothing on one side of the dot.
    const char* badNames[] = {
        "",         "..",    ".",         "..\\..\\X.EXE", "..\\X.TXT",     "CON",    "con.txt",
        "LPT1.TXT", "com9",  "Nul.Lst",   "CLOCK$",        "A/B",           "A\\B",   "C:X",
        "C:",       "*.TXT", "?.TXT",     "A B.TXT",       "ABCDEFGHI.TXT", "A.TEXT", "A.B.C",
        "A.",       ".TXT",  "X\x01.TXT", "\xC9T.TXT",     "A;B",           "A+B",    "A\"B",
        "A<B",      "A|B"};
    fs.addFile(target, "old page");
    fs.addFile(temporary, "download in progress");
    const std::vector<std::string> before = fs.fileNames();

    // In each call just one of the two arguments is bad, so the expected message also shows which
    // of them was refused.
    struct Call {
        const char* language;
        const char* name;
        bool badLanguage;
        const char* message;
    };
    std::vector<Call> calls;
    for (const char* language : badLanguages) {
        calls.push_back({language, "P0000042.TXT", true, "Bad language code: "});
    }
    for (const char* name : badNames) {
        calls.push_back({"EN", name, false, "Bad file name: "});
    }
    for (const Call& call : calls) {
        SCOPED_TRACE(std::string("language '") + call.language + "' name '" + call.name + "'");
        fs.resetCounters();
        char path[CacheStore::pathSize];
        char buffer[16];
        // The filler makes the later comparison with "" meaningful: makePath must itself empty the
        // path it refuses.
        std::memset(path, '#', sizeof path);
        const size_t messageLength = std::strlen(call.message);
        // Clearing the text after each check forces the next method to set its own message; one
        // left over from the method before cannot pass for it.
        auto refused = [&](const char* what) {
            EXPECT_EQ(0, std::strncmp(call.message, error.text(), messageLength))
                << what << ": " << error.text();
            error.clear();
        };
        // An empty name asks makePath for the language folder itself.
        if (call.badLanguage || *call.name != '\0') {
            EXPECT_FALSE(store.makePath(call.language, call.name, path));
            EXPECT_STREQ("", path);
            refused("makePath");
        }
        EXPECT_EQ(-1, store.readCached(call.language, call.name, buffer, sizeof buffer));
        refused("readCached");
        EXPECT_FALSE(store.writeCached(call.language, call.name, "evil"));
        refused("writeCached");
        EXPECT_FALSE(store.isCached(call.language, call.name));
        refused("isCached");
        EXPECT_FALSE(store.removeCached(call.language, call.name));
        refused("removeCached");
        // These methods are tried with bad languages only. The first two take no file name, and
        // finishWrite with a bad name has to clean up an open download, which the next test
        // covers.
        if (call.badLanguage) {
            EXPECT_FALSE(store.prepareLanguage(call.language));
            refused("prepareLanguage");
            EXPECT_EQ(nullptr, store.beginWrite(call.language));
            refused("beginWrite");
            EXPECT_FALSE(store.finishWrite(call.language, call.name, true));
            refused("finishWrite");
        }
        // The counters were set to zero for this call, so a sum of 0 proves that the refusal came
        // before any file operation, even a harmless one such as opening to read.
        EXPECT_EQ(0u, fs.openReadCalls + fs.createCalls + fs.removeCalls + fs.renameCalls +
                          fs.makeFolderCalls);
        EXPECT_EQ(before, fs.fileNames());
    }
}

TEST_F(CacheStoreTest, ADownloadForARefusedNameIsDiscarded) {
    fs.addFile(target, "old page");
    FileSink* sink = store.beginWrite("EN");
    ASSERT_NE(nullptr, sink);
    ASSERT_TRUE(sink->write("evil", 4, error));
    // The name is first seen here, after the bytes are on the disk, so a refusal has to close and
    // delete the download as well as report the name.
    EXPECT_FALSE(store.finishWrite("EN", "..\\..\\X.EXE", true));
    EXPECT_STREQ("Bad file name: \"..\\..\\X.EXE\"", error.text());
    EXPECT_FALSE(fs.hasFile(temporary));
    EXPECT_FALSE(fs.hasFile("C:\\WIKI\\X.EXE"));
    EXPECT_EQ(0u, fs.openHandles());
    EXPECT_EQ("old page", fs.content(target));
}

TEST_F(CacheStoreTest, RefusalMessagesStayShortAndShowNoControlBytes) {
    std::string longName(200, 'N');
    EXPECT_FALSE(store.isCached("EN", longName.c_str()));
    EXPECT_LT(std::strlen(error.text()), 80u);
    // The escape byte is shown as '?', so a code taken from outside cannot send control bytes to
    // the screen through a message.
    EXPECT_FALSE(store.isCached("E\x1B", "A.TXT"));
    EXPECT_STREQ("Bad language code: \"E?\"", error.text());
}

}  // namespace
