/*
 * Runs a FolderSource against an in-memory file system and a fake clock, so that slow reads, a
 * missing disk and Ctrl-Break can be staged without a drive. The fixture hands the source pointers
 * to its own settings, clock, message list and error text; a test changes those objects and then
 * looks at what the source left in them. A test connects first, since the folder in the settings
 * is taken up by connect, and then fetches a text into a buffer or a file into a sink. The last
 * two tests need no connection: they check the static helpers that shorten a path and compare two
 * paths.
 */
#include "net/folder_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/error_text.h"
#include "base/status_sink.h"
#include "settings/settings.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/scripted_network.h"
#include "text/data_sink.h"

namespace {

// Drive A: holds a disk or not; a read takes the time a floppy takes, and
// the user may press Ctrl-Break after some of them.
class FloppyFiles : public MemoryFileSystem {
public:
    explicit FloppyFiles(FakeClock& clockToAdvance) : clock(clockToAdvance) {}

    // Only drive A: can be empty, in either letter case; paths on C: go on working with the disk
    // out, so the cache folder stays reachable. The && chain stops at the first mismatch, so an
    // empty path is never indexed past its terminator.
    bool onEmptyDrive(const char* path) const {
        return diskOut && (path[0] == 'A' || path[0] == 'a') && path[1] == ':';
    }
    bool find(const char* path, uint16_t attributes, FileEntry& entry) override {
        return !onEmptyDrive(path) && MemoryFileSystem::find(path, attributes, entry);
    }
    bool exists(const char* path) override {
        return !onEmptyDrive(path) && MemoryFileSystem::exists(path);
    }
    // Fails with -1 before the base class sees the call, so an attempt on an empty drive opens no
    // handle there.
    int16_t openRead(const char* path) override {
        return onEmptyDrive(path) ? static_cast<int16_t>(-1) : MemoryFileSystem::openRead(path);
    }
    // The time passes before the data is returned, so the first read at 200 ms each ends at 200,
    // not at 0. The size recorded is the one asked for, not the one delivered, and the read that
    // finds the end of the file is recorded too.
    int32_t read(int16_t handle, void* buffer, uint16_t count) override {
        clock.advance(msPerRead);
        readSizes.push_back(count);
        // Equality, not "at least": the key is pressed once, during that read, and later reads do
        // not raise the flag again after clearInterrupt. The read itself still delivers its data,
        // so dropping it is up to the source.
        if (breakAfterReads > 0 && static_cast<int>(readSizes.size()) == breakAfterReads) {
            breakFlag = true;
        }
        return MemoryFileSystem::read(handle, buffer, count);
    }
    bool driveNotReady(const char* path) override { return onEmptyDrive(path); }
    void watchBreak(bool on) override { watching = on; }
    bool interrupted() override { return breakFlag; }
    void clearInterrupt() override { breakFlag = false; }

    FakeClock& clock;
    bool diskOut = false;
    uint32_t msPerRead = 0;
    int breakAfterReads = 0;
    // Stays set until clearInterrupt; neither opening a file nor watchBreak resets it.
    bool breakFlag = false;
    bool watching = false;
    std::vector<uint16_t> readSizes;
};

class Messages : public StatusSink {
public:
    void status(const char* text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

class Collected : public DataSink {
public:
    // Appends, so the chunks of one copy join up, and a sink used for a second fetch would still
    // hold the bytes of the first.
    bool write(const void* data, uint16_t length, ErrorText&) override {
        bytes.append(static_cast<const char*>(data), length);
        return true;
    }
    std::string bytes;
};

class FolderSourceTest : public ::testing::Test {
protected:
    // The source receives addresses of members, so they must outlive it: it is declared last and
    // therefore destroyed first. The clock stands before the files because they are built with a
    // reference to it.
    FolderSourceTest() : files(clock), source(&files, &clock, &settings, &messages, &error) {
        std::snprintf(settings.source, sizeof settings.source, "%s", "A:\\VELKARRO");
        // The cache lies on another drive than the source, as connect refuses a source inside the
        // cache folder.
        source.setCacheFolder("C:\\QUARVEL\\CACHE");
        files.addFile("A:\\VELKARRO\\WIKI.INI", "FORMAT=1\r\nGENERATION=4\r\nLANGUAGES=EN\r\n");
        files.addFile("A:\\VELKARRO\\EN\\FILES.LST", "00000000 0 INDEX.TXT\n");
        files.addFolder("C:\\QUARVEL\\CACHE");
    }

    FakeClock clock;
    FloppyFiles files;
    Settings settings;
    Messages messages;
    ErrorText error;
    FolderSource source;
};

TEST_F(FolderSourceTest, ACopyReadsInDownloadChunksAndReportsAtMostEveryHalfSecond) {
    std::string page(30000, 'x');
    // A repeating alphabet instead of one letter, so a chunk lost, doubled or out of order shows
    // in the comparison: 2048 is no multiple of 26.
    for (size_t i = 0; i < page.size(); ++i) {
        page[i] = static_cast<char>('a' + i % 26);
    }
    files.addFile("A:\\VELKARRO\\EN\\P0000042.TXT", page);
    files.msPerRead = 200;
    ASSERT_TRUE(source.connect()) << error.text();
    EXPECT_TRUE(files.watching);
    Collected sink;
    ASSERT_TRUE(source.fetchToSink("EN/P0000042.TXT", sink, "EN P0000042.TXT"));
    EXPECT_EQ(sink.bytes, page);
    // Fourteen full chunks, the rest, and the read that finds the end.
    EXPECT_EQ(files.readSizes, std::vector<uint16_t>(16, 2048));
    // Reads end at 200, 400, ... ms: a report once more than 500 ms passed
    // since the last one, as a download reports.
    EXPECT_EQ(messages.lines, (std::vector<std::string>{
                                  "EN P0000042.TXT  6144 bytes", "EN P0000042.TXT  12288 bytes",
                                  "EN P0000042.TXT  18432 bytes", "EN P0000042.TXT  24576 bytes",
                                  "EN P0000042.TXT  30000 bytes"}));
    EXPECT_EQ(files.openHandles(), 0u);
    source.shutdown();
    EXPECT_FALSE(files.watching);
}

TEST_F(FolderSourceTest, TextsAreCutAtTheBufferAndNamedByTheirDosPath) {
    ASSERT_TRUE(source.connect());
    // Room for 11 characters and the terminator: the 8 of FORMAT=1, the line end and the G. A text
    // that does not fit still counts as fetched.
    char text[12];
    EXPECT_EQ(source.fetchText("WIKI.INI", text, sizeof text), Outcome::fetched);
    EXPECT_STREQ(text, "FORMAT=1\r\nG");
    char shown[80];
    source.describe("EN/FILES.LST", shown, sizeof shown);
    EXPECT_STREQ(shown, "A:\\VELKARRO\\EN\\FILES.LST");
    EXPECT_STREQ(source.transferWord(), "Copying");
    EXPECT_STREQ(source.transferredWord(), "Copied");
}

TEST_F(FolderSourceTest, EveryFailureNamesThePath) {
    files.addFolder("A:\\VELKARRO\\EN\\P0000007.TXT");  // no file DOS can open
    ASSERT_TRUE(source.connect());
    char text[64];
    Collected sink;
    // A file that is not there is missing, while a drive without a disk further down gives failed,
    // so a caller can tell the two apart.
    EXPECT_EQ(source.fetchText("EN/INDEX.TXT", text, sizeof text), Outcome::missing);
    EXPECT_STREQ(error.text(), "Cannot find A:\\VELKARRO\\EN\\INDEX.TXT");
    EXPECT_FALSE(source.fetchToSink("EN/P0000007.TXT", sink, "EN P0000007.TXT"));
    EXPECT_STREQ(error.text(), "Cannot read A:\\VELKARRO\\EN\\P0000007.TXT");

    // 5000 bytes take more than two chunks of 2048, so a failure after the first read falls in the
    // middle of the copy.
    files.addFile("A:\\VELKARRO\\EN\\P0000008.TXT", std::string(5000, 'p'));
    files.readsBeforeFailure = 1;
    EXPECT_FALSE(source.fetchToSink("EN/P0000008.TXT", sink, "EN P0000008.TXT"));
    EXPECT_STREQ(error.text(), "Cannot read A:\\VELKARRO\\EN\\P0000008.TXT");
    files.readsBeforeFailure = -1;

    // The disk taken out between two files.
    files.diskOut = true;
    EXPECT_EQ(source.fetchText("EN/FILES.LST", text, sizeof text), Outcome::failed);
    EXPECT_STREQ(error.text(), "A:\\VELKARRO\\EN\\FILES.LST: drive not ready (no disk in it?)");
    source.disconnect();
    EXPECT_FALSE(source.connect());
    EXPECT_STREQ(error.text(), "A:\\VELKARRO: drive not ready (no disk in it?)");

    files.diskOut = false;
    // The source holds a pointer to the settings, so the new folder counts from the next connect
    // without building another source.
    std::snprintf(settings.source, sizeof settings.source, "%s", "A:\\OLD");
    EXPECT_FALSE(source.connect());
    EXPECT_STREQ(error.text(), "Cannot find the folder A:\\OLD");

    // The refresh would sweep the source's own files away.
    files.addFile("C:\\QUARVEL\\CACHE\\EN\\WIKI.INI", "FORMAT=1\r\n");
    std::snprintf(settings.source, sizeof settings.source, "%s", "C:\\QUARVEL\\CACHE\\EN");
    // Counting starts afresh here, so the zero below speaks for the refused connect alone. The
    // folder exists and holds a WIKI.INI, so its place is the one reason to refuse it.
    files.resetCounters();
    EXPECT_FALSE(source.connect());
    EXPECT_STREQ(error.text(), "SOURCE C:\\QUARVEL\\CACHE\\EN is inside the cache folder");
    EXPECT_EQ(files.openReadCalls, 0u);
    EXPECT_EQ(files.openHandles(), 0u);
}

TEST_F(FolderSourceTest, CtrlBreakEndsACopyAndLastsUntilTheNextCommand) {
    files.addFile("A:\\VELKARRO\\EN\\P0000042.TXT", std::string(9000, 'q'));
    // Connect reads no file, so the second read is the second chunk of the page.
    files.breakAfterReads = 2;
    ASSERT_TRUE(source.connect());
    Collected sink;
    EXPECT_FALSE(source.fetchToSink("EN/P0000042.TXT", sink, "EN P0000042.TXT"));
    EXPECT_STREQ(error.text(), "Interrupted");
    EXPECT_TRUE(source.interrupted());
    // The read during which the key came is not passed on: on a slow
    // drive the key ends that read.
    EXPECT_EQ(sink.bytes.size(), 2048u);
    EXPECT_EQ(files.openHandles(), 0u);
    source.disconnect();
    // A second connection of the same command still sees the key.
    ASSERT_TRUE(source.connect());
    EXPECT_TRUE(source.interrupted());
    source.disconnect();
    // Disconnecting leaves the key standing; this call, made between commands, is what lets the
    // next one start anew.
    source.clearInterrupt();
    ASSERT_TRUE(source.connect());
    EXPECT_FALSE(source.interrupted());
}

TEST_F(FolderSourceTest, OnlyPlainFilesAreOpened) {
    // A folder named like a page (on the stand-in a pipe is skipped by the
    // directory search as well): found by name, never opened.
    files.addFolder("A:\\VELKARRO\\EN\\P0000042.TXT");
    ASSERT_TRUE(source.connect());
    // Set to zero after connect, so the counts below belong to the fetch.
    files.resetCounters();
    Collected sink;
    EXPECT_FALSE(source.fetchToSink("EN/P0000042.TXT", sink, "EN P0000042.TXT"));
    EXPECT_STREQ(error.text(), "Cannot read A:\\VELKARRO\\EN\\P0000042.TXT");
    EXPECT_EQ(files.openReadCalls, 0u);
    EXPECT_EQ(files.readCalls, 0u);
}

TEST_F(FolderSourceTest, NamesThatCouldLeaveTheFolderNeverReachTheFileSystem) {
    ASSERT_TRUE(source.connect());
    // Each part between slashes must be a plain 8.3 name: no drive, backslash, wildcard, blank,
    // empty part or leading or trailing dot, and no device name, whatever its case or extension.
    const char* names[] = {"..",
                           "../WIKI.INI",
                           "EN/../../X.TXT",
                           "EN/..\\X.TXT",
                           "EN\\X.TXT",
                           "C:X.TXT",
                           "EN/C:X.TXT",
                           "EN/CON",
                           "EN/con.txt",
                           "EN/LPT1.TXT",
                           "EN/AUX",
                           "EN/A*.TXT",
                           "EN/A?.TXT",
                           "",
                           "EN/",
                           "/EN/INDEX.TXT",
                           "EN//X.TXT",
                           "EN/.TXT",
                           "EN/X.",
                           "EN/TOOLONGNAME.TXT",
                           "EN/X.TEXT",
                           "EN/A B.TXT",
                           "EN/X.TXT."};
    for (const char* name : names) {
        files.resetCounters();
        char text[16];
        // Failed, not missing: the name is turned down before any lookup.
        EXPECT_EQ(source.fetchText(name, text, sizeof text), Outcome::failed) << name;
        EXPECT_EQ(files.openReadCalls, 0u) << name;
        EXPECT_EQ(std::string(error.text()).find("Bad file name: "), 0u) << name;
    }
    // A source path too long for DOS to take whole is refused, not cut.
    std::snprintf(settings.source, sizeof settings.source, "A:\\%s", std::string(76, 'D').c_str());
    files.addFolder(settings.source);
    source.disconnect();
    ASSERT_TRUE(source.connect());
    files.resetCounters();
    Collected sink;
    // Each part is a valid 8.3 name, so only the length can be at fault: 79 characters of folder,
    // a backslash and these 51 make 131. The message shows the first 40 characters of the name.
    const char* deep = "ABCDEFGH.TXT/ABCDEFGH.TXT/ABCDEFGH.TXT/ABCDEFGH.TXT";
    EXPECT_FALSE(source.fetchToSink(deep, sink, "deep"));
    EXPECT_STREQ(error.text(), "The path of ABCDEFGH.TXT/ABCDEFGH.TXT/ABCDEFGH.TXT/A is too long");
    EXPECT_EQ(files.openReadCalls, 0u);
}

TEST_F(FolderSourceTest, ALongPathGivesWayToTheReasonAndTheFileName) {
    std::string folder = "A:\\" + std::string(60, 'N');
    std::snprintf(settings.source, sizeof settings.source, "%s", folder.c_str());
    files.addFolder((folder + "\\EN\\P0000007.TXT").c_str());
    ASSERT_TRUE(source.connect());
    Collected sink;
    EXPECT_FALSE(source.fetchToSink("EN/P0000007.TXT", sink, "EN P0000007.TXT"));
    std::string full = folder + "\\EN\\P0000007.TXT";
    // The whole path has 63 + 16 = 79 characters, too many after the 12 of "Cannot read ". Three
    // dots and its last 64 bring the message to 79, which keeps the file name in sight.
    EXPECT_EQ(std::string(error.text()), "Cannot read ..." + full.substr(full.size() - 64));
    EXPECT_EQ(std::string(error.text()).size(), 79u);
    // 19 characters fit: the dots and the 16 of \EN\P0000007.TXT.
    char shown[20];
    source.describe("EN/P0000007.TXT", shown, sizeof shown);
    EXPECT_STREQ(shown, "...\\EN\\P0000007.TXT");
}

TEST(ExportSourceKeepEnd, KeepsTheEndOfWhatDoesNotFit) {
    struct Case {
        const char* text;
        uint16_t size;
        const char* kept;
    };
    // The size counts the terminator: 15 characters fit whole in 16, while 15 leaves room for the
    // dots and the last 11. Below 4 the dots themselves do not fit, and the start of the text is
    // kept instead.
    const Case cases[] = {
        {"EN/P0000042.TXT", 16, "EN/P0000042.TXT"},
        {"EN/P0000042.TXT", 15, "...0000042.TXT"},
        {"EN/P0000042.TXT", 5, "...T"},
        {"EN/P0000042.TXT", 4, "..."},
        {"EN/P0000042.TXT", 3, "EN"},
        {"", 1, ""},
    };
    for (const Case& c : cases) {
        char out[32];
        ExportSource::keepEnd(c.text, out, c.size);
        EXPECT_STREQ(out, c.kept) << c.text << " in " << c.size;
    }
}

TEST(FolderSourceWithin, ComparesDosPathsNotSpellings) {
    struct Case {
        const char* folder;
        const char* path;
        bool within;
    };
    // A folder is within itself, and a root holds all of its drive. Letter case, slash direction,
    // doubled or trailing slashes and dot parts make no difference, and a path without a drive is
    // taken here as on C:. Whole names are compared, so CACHE2 is not inside CACHE, and CACHE\..
    // is its parent and lies outside.
    const Case cases[] = {
        {"C:\\QUARVEL\\CACHE", "C:\\QUARVEL\\CACHE", true},
        {"c:/quarvel/cache/", "C:\\QUARVEL\\CACHE", true},
        {"C:\\QUARVEL\\CACHE\\EN", "C:\\QUARVEL\\CACHE", true},
        {"C:\\QUARVEL\\.\\X\\..\\CACHE\\\\EN", "C:\\QUARVEL\\CACHE", true},
        {"\\QUARVEL\\CACHE", "C:\\QUARVEL\\CACHE", true},
        {"C:\\", "C:\\", true},
        {"C:\\ANY", "C:\\", true},
        {"C:\\QUARVEL", "C:\\QUARVEL\\CACHE", false},
        {"C:\\QUARVEL\\CACHE2", "C:\\QUARVEL\\CACHE", false},
        {"C:\\QUARVEL\\CACHE\\..", "C:\\QUARVEL\\CACHE", false},
        {"A:\\QUARVEL\\CACHE", "C:\\QUARVEL\\CACHE", false},
        {"A:\\VELKARRO", "C:\\QUARVEL\\CACHE", false},
        {"D:\\", "C:\\", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FolderSource::isWithin(c.folder, c.path), c.within)
            << c.folder << " in " << c.path;
    }
}

}  // namespace
