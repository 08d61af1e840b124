// DosFileSystem on the host's drive C:, in a throw-away folder, with every
// path written the DOS way.
#include "dos/dos_file_system.h"
#include "machine/dos_calls.h"
#include "machine/dos_interrupts.h"
#include "tests/support/scripted_escape.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class DosFileSystemTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(temp.made()); }

    // The DOS path of a name inside the folder ("SUB\\A.TXT").
    std::string dos(const std::string& relative) const { return temp.dosPath(relative); }
    std::string hostPath(const std::string& relative) const { return temp.hostPath(relative); }

    void put(const std::string& relative, const std::string& content) {
        ASSERT_TRUE(temp.write(relative, content)) << relative;
    }
    void folder(const std::string& relative) {
        ASSERT_EQ(0, mkdir(hostPath(relative).c_str(), 0777));
    }
    bool present(const std::string& relative) const {
        struct stat status;
        return lstat(hostPath(relative).c_str(), &status) == 0;
    }
    std::string hostContent(const std::string& relative) const {
        std::string content;
        FILE* file = fopen(hostPath(relative).c_str(), "rb");
        if (file == nullptr)
            return "<missing>";
        char block[4096];
        size_t got;
        while ((got = fread(block, 1, sizeof block, file)) > 0)
            content.append(block, got);
        fclose(file);
        return content;
    }
    std::string readAll(const std::string& dosPath) {
        int16_t handle = files.openRead(dosPath.c_str());
        if (handle < 0)
            return "<cannot open>";
        std::string content;
        char block[1000];
        int32_t got;
        while ((got = files.read(handle, block, sizeof block)) > 0)
            content.append(block, static_cast<size_t>(got));
        EXPECT_TRUE(files.close(handle));
        return content;
    }

    std::vector<std::string> list(const std::string& pattern, uint16_t attributes) {
        struct Collector : FileVisitor {
            std::vector<std::string> names;
            bool visit(const FileEntry& entry) override {
                names.push_back(entry.name);
                return true;
            }
        } collector;
        files.forEach(pattern.c_str(), attributes, collector);
        return collector.names;
    }

    static std::vector<std::string> sorted(std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder temp{"qfs"};
    ScriptedEscape escape;
    DosFileSystem files{escape};
};

TEST_F(DosFileSystemTest, NamesMatchWithoutCaseAndEitherSeparator) {
    folder("Mixed");
    put("Mixed/Data.txt", "contents");
    const std::string spellings[] = {
        dos("MIXED\\DATA.TXT"),
        dos("mixed\\data.txt"),
        dos("Mixed/Data.txt"),
        temp.dos() + "/MIXED/DATA.TXT",
        "c" + temp.dos().substr(1) + "\\\\mIxEd\\\\dAtA.TxT",
    };
    for (const std::string& path : spellings) {
        EXPECT_EQ("contents", readAll(path)) << path;
        EXPECT_TRUE(files.exists(path.c_str())) << path;
    }
    EXPECT_FALSE(files.exists(dos("MIXED\\DATA.TX").c_str()));
    EXPECT_EQ(-1, files.openRead(dos("NOFOLDER\\DATA.TXT").c_str()));
    EXPECT_EQ(-1, files.openRead("D:\\TMP\\DATA.TXT"));
}

TEST_F(DosFileSystemTest, NewNamesAreCreatedAsSpelledInTheFolderFound) {
    folder("Mixed");
    int16_t handle = files.create(dos("MIXED\\NEW.TXT").c_str());
    ASSERT_GE(handle, 0);
    EXPECT_EQ(3, files.write(handle, "abc", 3));
    EXPECT_TRUE(files.close(handle));
    EXPECT_EQ("abc", hostContent("Mixed/NEW.TXT"));
    EXPECT_FALSE(present("MIXED"));
    EXPECT_FALSE(present("Mixed/new.txt"));

    // An existing name keeps its spelling when it is written again.
    put("Mixed/old.txt", "old");
    handle = files.create(dos("MIXED\\OLD.TXT").c_str());
    ASSERT_GE(handle, 0);
    EXPECT_TRUE(files.close(handle));
    EXPECT_EQ("", hostContent("Mixed/old.txt"));
    EXPECT_FALSE(present("Mixed/OLD.TXT"));

    // No folder is made on the way.
    EXPECT_EQ(-1, files.create(dos("NOPE\\A.TXT").c_str()));
    EXPECT_FALSE(present("NOPE"));
}

// The stand-in remembers the names of the folder it read last.  Whatever
// changes the folder, the program's own calls or another program, a name
// looked up in another letter case must be found exactly when the folder
// holds it, under the spelling it has there.
TEST_F(DosFileSystemTest, NamesLookedUpInAnotherCaseFollowEveryChangeOfTheFolder) {
    folder("Lang");
    for (int k = 0; k < 300; ++k)
        put("Lang/P" + std::to_string(1000000 + k) + ".TXT", "page");
    auto lower = [](std::string text) {
        for (char& ch : text)
            ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
        return text;
    };
    // The folder is spelled as the host has it, so that only the names in
    // it are looked for without regard to case.
    // The host's time stamps of a folder move in steps of a few
    // milliseconds; another program's change comes later than that.
    auto otherProgram = [](const std::function<void()>& change) {
        usleep(30000);
        change();
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        std::string asked;     // looked up as, relative to the folder
        std::string hostName;  // what the host holds under it, "" for nothing
    };
    std::vector<Step> steps = {
        {"a name that was never there", [] {}, "Lang\\_new.tmp", ""},
        {"a file the program creates",
         [&] {
             int16_t handle = files.create(dos("Lang\\_NEW.TMP").c_str());
             ASSERT_GE(handle, 0);
             files.close(handle);
         },
         "Lang\\_new.tmp", "_NEW.TMP"},
        {"a file the program renames",
         [&] {
             ASSERT_TRUE(
                 files.rename(dos("Lang\\_NEW.TMP").c_str(), dos("Lang\\P0002000.TXT").c_str()));
         },
         "Lang\\p0002000.txt", "P0002000.TXT"},
        {"the old name of it", [] {}, "Lang\\_new.tmp", ""},
        {"a file the program removes",
         [&] { ASSERT_TRUE(files.remove(dos("Lang\\P1000007.TXT").c_str())); },
         "Lang\\p1000007.txt", ""},
        {"a folder the program makes",
         [&] { ASSERT_TRUE(files.makeFolder(dos("Lang\\SUB").c_str())); }, "Lang\\sub", "SUB"},
        {"and removes", [&] { ASSERT_TRUE(files.removeFolder(dos("Lang\\SUB").c_str())); },
         "Lang\\sub", ""},
        {"a file another program creates",
         [&] { otherProgram([&] { put("Lang/Foreign.Txt", "x"); }); }, "Lang\\FOREIGN.TXT",
         "Foreign.Txt"},
        {"a file another program removes",
         [&] {
             otherProgram([&] { ASSERT_EQ(0, unlink(hostPath("Lang/P1000009.TXT").c_str())); });
         },
         "Lang\\p1000009.txt", ""},
        {"a file another program renames",
         [&] {
             otherProgram([&] {
                 ASSERT_EQ(0, ::rename(hostPath("Lang/P1000010.TXT").c_str(),
                                       hostPath("Lang/moved.txt").c_str()));
             });
         },
         "Lang\\MOVED.TXT", "moved.txt"},
        {"a second spelling of a name",
         [&] { otherProgram([&] { put("Lang/p1000011.txt", "other"); }); }, "Lang\\P1000011.Txt",
         "?"},
    };
    for (const Step& step : steps) {
        step.change();
        std::string path = dos(step.asked);
        bool there = files.exists(path.c_str());
        EXPECT_EQ(!step.hostName.empty(), there) << step.what;
        if (step.hostName.empty() || step.hostName == "?")
            continue;
        EXPECT_TRUE(present("Lang/" + step.hostName)) << step.what;
        // Reading a file reaches the host's file of that spelling.
        struct stat status;
        if (stat(hostPath("Lang/" + step.hostName).c_str(), &status) == 0 &&
            S_ISREG(status.st_mode))
            EXPECT_EQ(hostContent("Lang/" + step.hostName), readAll(path)) << step.what;
    }
    // Every name of the folder, in a letter case of its own, is still found,
    // and each under its spelling.
    for (int k = 0; k < 300; ++k) {
        std::string name = "P" + std::to_string(1000000 + k) + ".TXT";
        bool gone = k == 7 || k == 9 || k == 10;
        EXPECT_EQ(!gone, files.exists(dos("Lang\\" + lower(name)).c_str())) << name;
    }
}

TEST_F(DosFileSystemTest, CreateEmptiesAnExistingFile) {
    put("FULL.TXT", std::string(100, 'x'));
    int16_t handle = files.create(dos("FULL.TXT").c_str());
    ASSERT_GE(handle, 0);
    char byte;
    EXPECT_EQ(0, files.read(handle, &byte, 1));
    EXPECT_TRUE(files.close(handle));
    EXPECT_EQ("", hostContent("FULL.TXT"));
}

TEST_F(DosFileSystemTest, BytesPassUnchangedAndLargeReadsAreCounted) {
    std::string data;
    for (int i = 0; i < 40000; ++i)
        data.push_back(static_cast<char>(i * 7));
    data += std::string("\r\n\n\x1A\0\xFF", 6);
    int16_t handle = files.create(dos("DATA.BIN").c_str());
    ASSERT_GE(handle, 0);
    EXPECT_EQ(static_cast<int32_t>(data.size()),
              files.write(handle, data.data(), static_cast<uint16_t>(data.size())));
    EXPECT_TRUE(files.close(handle));
    EXPECT_EQ(data, hostContent("DATA.BIN"));

    // One read of more than 32767 bytes reports its true count.
    std::vector<char> buffer(data.size());
    handle = files.openRead(dos("DATA.BIN").c_str());
    ASSERT_GE(handle, 0);
    EXPECT_EQ(static_cast<int32_t>(data.size()),
              files.read(handle, buffer.data(), static_cast<uint16_t>(buffer.size())));
    EXPECT_EQ(0, memcmp(buffer.data(), data.data(), data.size()));
    EXPECT_TRUE(files.close(handle));
}

TEST_F(DosFileSystemTest, SeekGoesAnywhereAndReadsPastTheEndGiveNothing) {
    put("TEN.TXT", "0123456789");
    int16_t handle = files.openRead(dos("TEN.TXT").c_str());
    ASSERT_GE(handle, 0);
    char buffer[4];
    EXPECT_TRUE(files.seek(handle, 100000));
    EXPECT_EQ(0, files.read(handle, buffer, sizeof buffer));
    EXPECT_TRUE(files.seek(handle, 6));
    EXPECT_EQ(4, files.read(handle, buffer, sizeof buffer));
    EXPECT_EQ(0, memcmp(buffer, "6789", 4));
    EXPECT_TRUE(files.seek(handle, 0));
    EXPECT_EQ(4, files.read(handle, buffer, sizeof buffer));
    EXPECT_EQ(0, memcmp(buffer, "0123", 4));
    EXPECT_TRUE(files.close(handle));

    // A closed or failed handle is refused, not passed on.
    EXPECT_FALSE(files.seek(handle, 0));
    EXPECT_EQ(-1, files.read(handle, buffer, sizeof buffer));
    EXPECT_FALSE(files.close(handle));
    EXPECT_EQ(-1, files.read(-1, buffer, sizeof buffer));
    EXPECT_EQ(-1, files.write(-1, "x", 1));
    EXPECT_FALSE(files.close(-1));
}

TEST_F(DosFileSystemTest, RenameNeverReplacesAnExistingName) {
    put("A.TXT", "first");
    put("B.TXT", "second");
    EXPECT_FALSE(files.rename(dos("A.TXT").c_str(), dos("B.TXT").c_str()));
    EXPECT_FALSE(files.rename(dos("A.TXT").c_str(), dos("b.txt").c_str()));
    EXPECT_EQ("first", hostContent("A.TXT"));
    EXPECT_EQ("second", hostContent("B.TXT"));

    EXPECT_TRUE(files.rename(dos("a.txt").c_str(), dos("C.TXT").c_str()));
    EXPECT_FALSE(present("A.TXT"));
    EXPECT_EQ("first", hostContent("C.TXT"));
    EXPECT_FALSE(files.rename(dos("A.TXT").c_str(), dos("D.TXT").c_str()));

    folder("OLDDIR");
    EXPECT_TRUE(files.rename(dos("OLDDIR").c_str(), dos("NEWDIR").c_str()));
    EXPECT_TRUE(present("NEWDIR"));
    EXPECT_FALSE(files.rename(dos("NEWDIR").c_str(), dos("C.TXT").c_str()));
    EXPECT_EQ("first", hostContent("C.TXT"));
}

TEST_F(DosFileSystemTest, RemoveAndFolders) {
    put("GONE.TXT", "x");
    EXPECT_TRUE(files.remove(dos("gone.txt").c_str()));
    EXPECT_FALSE(present("GONE.TXT"));
    EXPECT_FALSE(files.remove(dos("GONE.TXT").c_str()));

    EXPECT_TRUE(files.makeFolder(dos("LEVEL").c_str()));
    EXPECT_FALSE(files.makeFolder(dos("level").c_str()));
    EXPECT_FALSE(files.makeFolder(dos("MISSING\\LEVEL").c_str()));
    EXPECT_TRUE(files.exists(dos("LEVEL").c_str()));
    EXPECT_FALSE(files.remove(dos("LEVEL").c_str()));  // delete takes files only
    put("LEVEL/IN.TXT", "x");
    EXPECT_FALSE(files.removeFolder(dos("LEVEL").c_str()));
    EXPECT_FALSE(files.removeFolder(dos("LEVEL\\IN.TXT").c_str()));
    EXPECT_TRUE(files.remove(dos("LEVEL\\IN.TXT").c_str()));
    EXPECT_TRUE(files.removeFolder(dos("LEVEL").c_str()));
    EXPECT_FALSE(present("LEVEL"));
    EXPECT_FALSE(files.removeFolder(dos("LEVEL").c_str()));
}

TEST_F(DosFileSystemTest, ReadOnlyFilesAreKeptUntilTheirAttributesAreCleared) {
    put("LOCKED.TXT", "keep");
    ASSERT_EQ(0, chmod(hostPath("LOCKED.TXT").c_str(), 0444));
    FileEntry entry;
    ASSERT_TRUE(files.find(dos("LOCKED.TXT").c_str(), 0, entry));
    EXPECT_EQ(attrReadOnly, entry.attributes);
    // Refused as DOS refuses them, whoever runs the program.
    EXPECT_EQ(-1, files.create(dos("LOCKED.TXT").c_str()));
    EXPECT_FALSE(files.remove(dos("LOCKED.TXT").c_str()));
    EXPECT_EQ("keep", hostContent("LOCKED.TXT"));
    EXPECT_EQ("keep", readAll(dos("LOCKED.TXT")));

    EXPECT_TRUE(files.clearAttributes(dos("LOCKED.TXT").c_str()));
    ASSERT_TRUE(files.find(dos("LOCKED.TXT").c_str(), 0, entry));
    EXPECT_EQ(0, entry.attributes);
    EXPECT_TRUE(files.remove(dos("LOCKED.TXT").c_str()));
}

TEST_F(DosFileSystemTest, FindReportsAttributesStampAndSize) {
    put("STAMP.TXT", "12345");
    struct tm local = {};
    local.tm_year = 2021 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 4;
    local.tm_hour = 5;
    local.tm_min = 6;
    local.tm_sec = 9;
    local.tm_isdst = -1;
    struct timeval times[2];
    times[0].tv_sec = times[1].tv_sec = mktime(&local);
    times[0].tv_usec = times[1].tv_usec = 0;
    ASSERT_EQ(0, utimes(hostPath("STAMP.TXT").c_str(), times));
    folder("SUB");
    folder(".HIDDIR");
    put(".HIDDEN", "h");

    FileEntry entry;
    ASSERT_TRUE(files.find(dos("stamp.txt").c_str(), 0x16, entry));
    EXPECT_STREQ("STAMP.TXT", entry.name);
    EXPECT_EQ(0, entry.attributes);
    EXPECT_EQ(5u, entry.size);
    EXPECT_EQ((41 << 9) | (3 << 5) | 4, entry.date);
    EXPECT_EQ((5 << 11) | (6 << 5) | 4, entry.time);

    struct Case {
        const char* name;
        uint16_t mask;
        bool found;
        uint8_t attributes;
    } cases[] = {
        {"SUB", 0x16, true, attrFolder},
        {"SUB", 0x00, false, 0},
        {".HIDDIR", 0x16, true, attrFolder | attrHidden},
        {".HIDDIR", 0x10, false, 0},
        {".HIDDEN", 0x02, true, attrHidden},
        {".HIDDEN", 0x00, false, 0},
        {"NOTHERE", 0x16, false, 0},
    };
    for (const Case& c : cases) {
        bool found = files.find(dos(c.name).c_str(), c.mask, entry);
        EXPECT_EQ(c.found, found) << c.name << " mask " << c.mask;
        if (found && c.found)
            EXPECT_EQ(c.attributes, entry.attributes) << c.name;
    }
    // A drive root has no entry of its own.
    EXPECT_FALSE(files.find("C:\\", 0x16, entry));
}

// Stamps one after another, on one day and across days with a change of
// summer time: each as the host's own conversion gives it.  (A program's
// time zone stays what it was at its start; the list begins on another day
// than it ends, so the second zone starts afresh.)
TEST_F(DosFileSystemTest, StampsOfOneDayAndOfDaysThatChangeTheClock) {
    const char* zones[] = {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3"};
    const int stamps[][6] = {
        {2021, 3, 4, 5, 6, 9},   {2021, 3, 4, 23, 59, 58}, {2021, 3, 4, 0, 0, 0},
        {2021, 3, 4, 12, 0, 1},  {2021, 3, 28, 1, 30, 0},  {2021, 3, 28, 3, 30, 0},
        {2021, 3, 28, 23, 0, 0}, {2021, 10, 31, 2, 30, 0}, {2021, 10, 31, 22, 15, 30},
        {2021, 3, 5, 0, 0, 2},
    };
    const char* before = getenv("TZ");
    std::string kept = before != nullptr ? before : "";
    put("STAMP.TXT", "1");
    for (const char* zone : zones) {
        setenv("TZ", zone, 1);
        tzset();
        for (const auto& when : stamps) {
            struct tm local = {};
            local.tm_year = when[0] - 1900;
            local.tm_mon = when[1] - 1;
            local.tm_mday = when[2];
            local.tm_hour = when[3];
            local.tm_min = when[4];
            local.tm_sec = when[5];
            local.tm_isdst = -1;
            time_t stamp = mktime(&local);
            struct tm shown;
            ASSERT_NE(nullptr, localtime_r(&stamp, &shown));
            struct timeval times[2];
            times[0].tv_sec = times[1].tv_sec = stamp;
            times[0].tv_usec = times[1].tv_usec = 0;
            ASSERT_EQ(0, utimes(hostPath("STAMP.TXT").c_str(), times));
            FileEntry entry;
            ASSERT_TRUE(files.find(dos("STAMP.TXT").c_str(), 0, entry));
            SCOPED_TRACE(std::string(zone) + " " + std::to_string(when[1]) + "-" +
                         std::to_string(when[2]) + " " + std::to_string(when[3]) + ":" +
                         std::to_string(when[4]));
            EXPECT_EQ(((shown.tm_year - 80) << 9) | ((shown.tm_mon + 1) << 5) | shown.tm_mday,
                      entry.date);
            EXPECT_EQ((shown.tm_hour << 11) | (shown.tm_min << 5) | (shown.tm_sec / 2), entry.time);
        }
    }
    if (before != nullptr)
        setenv("TZ", kept.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(DosFileSystemTest, ForEachFollowsTheDosWildcardAndAttributeRules) {
    put("P0000001.TXT", "1");
    put("P0000002.TXT", "2");
    put("INDEX.TXT", "i");
    put("README", "r");
    put(".HIDDEN", "h");
    put("A_RATHER_LONG_NAME.TXT", "not 8.3");
    folder("SUB");

    typedef std::vector<std::string> Names;
    struct Case {
        const char* pattern;
        uint16_t mask;
        Names names;
    } cases[] = {
        {"*.*", 0x00, {"INDEX.TXT", "P0000001.TXT", "P0000002.TXT", "README"}},
        {"*.*", 0x10, {".", "..", "INDEX.TXT", "P0000001.TXT", "P0000002.TXT", "README", "SUB"}},
        {"*.*", 0x02, {".HIDDEN", "INDEX.TXT", "P0000001.TXT", "P0000002.TXT", "README"}},
        {"P*.TXT", 0x16, {"P0000001.TXT", "P0000002.TXT"}},
        {"p???????.txt", 0x00, {"P0000001.TXT", "P0000002.TXT"}},
        {"P000000?.*", 0x00, {"P0000001.TXT", "P0000002.TXT"}},
        {"P*1.TXT", 0x00, {"P0000001.TXT", "P0000002.TXT"}},  // after *, the field is ignored
        {"*.T?T", 0x00, {"INDEX.TXT", "P0000001.TXT", "P0000002.TXT"}},
        {"INDEX.TX??", 0x00, {"INDEX.TXT"}},  // ? also stands for nothing at the end
        {"*", 0x00, {"README"}},              // no dot: no extension
        {"S*", 0x10, {"SUB"}},
        {"NOMATCH*.*", 0x16, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.names, sorted(list(dos(c.pattern), c.mask))) << c.pattern << " mask " << c.mask;
    }

    // "." and ".." come first, as in a DOS folder.
    Names withFolders = list(dos("*.*"), 0x10);
    ASSERT_GE(withFolders.size(), 2u);
    EXPECT_EQ(".", withFolders[0]);
    EXPECT_EQ("..", withFolders[1]);

    // A visitor that says stop is not asked again.
    struct StopAtFirst : FileVisitor {
        int visits = 0;
        bool visit(const FileEntry&) override {
            ++visits;
            return false;
        }
    } stopper;
    files.forEach(dos("*.TXT").c_str(), 0, stopper);
    EXPECT_EQ(1, stopper.visits);

    StopAtFirst never;
    files.forEach(dos("MISSING\\*.*").c_str(), 0x16, never);
    files.forEach(dos("*.XYZ").c_str(), 0x16, never);
    EXPECT_EQ(0, never.visits);
}

TEST_F(DosFileSystemTest, SearchesInterleavedBeyondTheOpenStreamsStillSeeEveryEntry) {
    std::vector<std::string> expected;
    for (int i = 0; i < 30; ++i) {
        char name[16];
        snprintf(name, sizeof name, "F%07d.DAT", i);
        put(name, "x");
        expected.push_back(name);
    }
    // More searches than the machine keeps streams for, advanced in turn,
    // so that each one has to find its place again.
    const int searches = 7;
    DosSearchRecord records[searches];
    std::vector<std::string> seen[searches];
    std::string pattern = dos("*.DAT");
    for (int s = 0; s < searches; ++s) {
        ASSERT_FALSE(dosFindFirst(pattern.c_str(), 0, records[s]).carry);
        seen[s].push_back(records[s].name);
    }
    bool progress = true;
    while (progress) {
        progress = false;
        for (int s = 0; s < searches; ++s) {
            if (!dosFindNext(records[s]).carry) {
                seen[s].push_back(records[s].name);
                progress = true;
            }
        }
    }
    for (int s = 0; s < searches; ++s)
        EXPECT_EQ(expected, sorted(seen[s])) << "search " << s;
    // A finished search stays finished.
    EXPECT_TRUE(dosFindNext(records[0]).carry);
}

TEST_F(DosFileSystemTest, RelativePathsAndTheProgramsOwnPathAreDosPaths) {
    folder("Work");
    put("Work/Note.txt", "relative");
    char saved[4096];
    ASSERT_NE(nullptr, getcwd(saved, sizeof saved));
    ASSERT_EQ(0, chdir(hostPath("Work").c_str()));

    char current[256];
    EXPECT_FALSE(dosGetCurrentFolder(0, current, sizeof current).carry);
    EXPECT_EQ(dos("Work"), current);
    EXPECT_TRUE(dosGetCurrentFolder(4, current, sizeof current).carry);
    EXPECT_TRUE(dosGetCurrentFolder(0, current, 4).carry);
    EXPECT_EQ("relative", readAll("NOTE.TXT"));
    EXPECT_EQ("relative", readAll("C:note.txt"));
    EXPECT_EQ("relative", readAll("..\\WORK\\NOTE.TXT"));
    EXPECT_FALSE(files.removeFolder(dos("WORK").c_str()));  // the current folder stays
    ASSERT_EQ(0, chdir(saved));

    char program[512];
    ASSERT_FALSE(dosProgramPath(program, sizeof program).carry);
    std::string path = program;
    EXPECT_EQ("C:\\", path.substr(0, 3));
    EXPECT_EQ(std::string::npos, path.find('/'));
    EXPECT_NE(std::string::npos, path.find("\\dos_file_system_test"));
    // The path names the program itself on this machine.
    EXPECT_TRUE(files.exists(program));
}

// Drive A: is a host folder while the disk is in it.  Without the disk DOS
// raises a critical error; the file system fails the call that met it and
// says so, and no path climbs from the disk onto drive C:.
TEST_F(DosFileSystemTest, AnEmptyDriveFailsTheCallAndNeverAsks) {
    folder("Disk");
    folder("Disk/Wiki");
    put("Disk/Wiki/WIKI.INI", "FORMAT=1");
    put("Outside.txt", "not on the disk");
    ASSERT_EQ(0, setenv("QUARVEL_PC_DRIVE_A", hostPath("Disk").c_str(), 1));

    EXPECT_EQ("FORMAT=1", readAll("A:\\WIKI\\wiki.ini"));
    EXPECT_EQ("FORMAT=1", readAll("a:wiki/WIKI.INI"));
    EXPECT_TRUE(files.exists("A:\\"));
    EXPECT_FALSE(files.driveNotReady("A:\\WIKI"));
    EXPECT_EQ("<cannot open>", readAll("A:\\..\\OUTSIDE.TXT"));
    EXPECT_EQ("<cannot open>", readAll("A:\\WIKI\\..\\..\\OUTSIDE.TXT"));
    EXPECT_EQ("FORMAT=1", readAll("A:\\WIKI\\..\\WIKI\\WIKI.INI"));
    // No such drive is no critical error.
    EXPECT_FALSE(files.exists("B:\\WIKI"));
    EXPECT_FALSE(files.driveNotReady("B:\\WIKI"));

    ASSERT_EQ(0, rename(hostPath("Disk").c_str(), hostPath("Out").c_str()));
    EXPECT_EQ("<cannot open>", readAll("A:\\WIKI\\WIKI.INI"));
    EXPECT_FALSE(files.exists("A:\\WIKI"));
    EXPECT_TRUE(files.driveNotReady("A:\\WIKI\\WIKI.INI"));
    FileEntry entry;
    EXPECT_FALSE(files.find("A:\\WIKI", attrFolder, entry));
    EXPECT_FALSE(files.driveNotReady("C:\\"));
    DosResult result = dosOpen("A:\\WIKI\\WIKI.INI", dosOpenRead);
    EXPECT_TRUE(result.carry);
    EXPECT_EQ(dosErrorFailOnCritical, result.ax);

    // The disk back in: the next call finds it.
    ASSERT_EQ(0, rename(hostPath("Out").c_str(), hostPath("Disk").c_str()));
    EXPECT_EQ("FORMAT=1", readAll("A:\\WIKI\\WIKI.INI"));
    unsetenv("QUARVEL_PC_DRIVE_A");
    EXPECT_FALSE(files.exists("A:\\WIKI"));
}

// While watched, Ctrl-C (SIGINT here) sets the break flag and the program
// goes on; afterwards it does what it did before.
TEST_F(DosFileSystemTest, CtrlBreakIsAFlagWhileWatched) {
    struct sigaction before;
    ASSERT_EQ(0, sigaction(SIGINT, nullptr, &before));
    files.clearInterrupt();
    files.watchBreak(true);
    EXPECT_FALSE(files.interrupted());
    raise(SIGINT);
    EXPECT_TRUE(files.interrupted());
    files.clearInterrupt();
    EXPECT_FALSE(files.interrupted());
    files.watchBreak(false);
    struct sigaction after;
    ASSERT_EQ(0, sigaction(SIGINT, nullptr, &after));
    EXPECT_EQ(before.sa_handler, after.sa_handler);
}

// The cache's lock as SHARE keeps it: one holder at a time, a second one
// refused after a short wait, and the lock gone with its program however
// that program ends, so that no file left behind can block a later run.
TEST_F(DosFileSystemTest, ALockHasOneHolderAndEndsWithItsProgram) {
    const std::string lock = dos("QUARVEL.LCK");
    const int16_t inUse = FileSystem::lockInUse;
    int16_t held = files.openLock(lock.c_str());
    ASSERT_GE(held, 0);
    EXPECT_TRUE(present("QUARVEL.LCK")) << "made when missing";
    const time_t before = time(nullptr);
    EXPECT_EQ(inUse, files.openLock(lock.c_str()));
    const time_t waited = time(nullptr) - before;
    EXPECT_GE(waited, 1) << "the holder is given a moment";
    EXPECT_LE(waited, 4) << "but not more";
    EXPECT_TRUE(files.close(held));
    held = files.openLock(lock.c_str());
    EXPECT_GE(held, 0) << "free again once closed";
    EXPECT_TRUE(files.close(held));

    // Another program that takes the lock and dies without a word.
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ScriptedEscape childEscape;
        DosFileSystem childFiles(childEscape);
        char taken = childFiles.openLock(lock.c_str()) >= 0 ? 'y' : 'n';
        if (write(ready[1], &taken, 1) != 1)
            _exit(2);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char taken = '?';
    ASSERT_EQ(1, read(ready[0], &taken, 1));
    close(ready[0]);
    EXPECT_EQ('y', taken);
    EXPECT_EQ(inUse, files.openLock(lock.c_str()));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    held = files.openLock(lock.c_str());
    EXPECT_GE(held, 0) << "the lock went with the program that held it";
    EXPECT_TRUE(files.close(held));
    EXPECT_TRUE(present("QUARVEL.LCK")) << "the file stays, and blocks nobody";
}

// A batch command watches for its whole run, a copy from a folder for its
// part: the copy's end leaves the command's watch in force.
TEST_F(DosFileSystemTest, WatchesOfCtrlBreakNest) {
    struct sigaction before;
    ASSERT_EQ(0, sigaction(SIGINT, nullptr, &before));
    files.clearInterrupt();
    files.watchBreak(true);
    files.watchBreak(true);
    files.watchBreak(false);
    raise(SIGINT);
    EXPECT_TRUE(files.interrupted()) << "the outer watch still takes the key";
    files.clearInterrupt();
    files.watchBreak(false);
    files.watchBreak(false);  // one end too many changes nothing
    struct sigaction after;
    ASSERT_EQ(0, sigaction(SIGINT, nullptr, &after));
    EXPECT_EQ(before.sa_handler, after.sa_handler);
    files.watchBreak(true);
    raise(SIGINT);
    EXPECT_TRUE(files.interrupted()) << "a watch after too many ends still takes the key";
    files.clearInterrupt();
    files.watchBreak(false);
}

// Esc typed during a copy stops it as Ctrl-Break does, and the flag holds
// until cleared without another look at the keyboard.  Once Ctrl-Break is
// seen the keyboard is not looked at: what was typed is left where it is.
TEST_F(DosFileSystemTest, EscSeenByTheKeyboardIsABreak) {
    struct Case {
        const char* name;
        bool breakBefore;
        bool escapeTyped;
        bool interrupted;
        int looks;  // by the two questions together
        bool escapeLeft;
    } const cases[] = {
        {"nothing typed", false, false, false, 2, false},
        {"Esc typed", false, true, true, 1, false},
        {"Ctrl-Break seen first", true, true, true, 0, true},
    };
    struct sigaction before;
    ASSERT_EQ(0, sigaction(SIGINT, nullptr, &before));
    for (const Case& c : cases) {
        files.clearInterrupt();
        escape = ScriptedEscape();
        files.watchBreak(true);
        if (c.breakBefore)
            raise(SIGINT);
        escape.typed = c.escapeTyped;
        EXPECT_EQ(c.interrupted, files.interrupted()) << c.name;
        EXPECT_EQ(c.interrupted, files.interrupted()) << c.name << ", asked again";
        EXPECT_EQ(c.looks, escape.tickLooks) << c.name;
        EXPECT_EQ(0, escape.nowLooks) << c.name << ": a copy looks once a tick at most";
        EXPECT_EQ(c.escapeLeft, escape.typed) << c.name;
        escape.typed = false;
        files.clearInterrupt();
        EXPECT_FALSE(files.interrupted()) << c.name << ", cleared";
        files.watchBreak(false);
    }
    struct sigaction after;
    ASSERT_EQ(0, sigaction(SIGINT, nullptr, &after));
    EXPECT_EQ(before.sa_handler, after.sa_handler);
}

}  // namespace

// --- Writes held back, as DOS buffers them -----------------------------------

namespace {

std::string pattern(size_t size, int seed) {
    std::string data;
    for (size_t i = 0; i < size; ++i)
        data.push_back(static_cast<char>((i * 31 + static_cast<size_t>(seed)) & 0xFF));
    return data;
}

}  // namespace

TEST_F(DosFileSystemTest, BytesHeldBackAreSeenByEveryOtherCall) {
    const std::string data = pattern(300000, 1);
    int16_t handle = files.create(dos("BIG.BIN").c_str());
    ASSERT_GE(handle, 0);
    size_t written = 0;
    for (size_t step = 0; written < data.size(); ++step) {
        uint16_t count = static_cast<uint16_t>(std::min<size_t>(2048, data.size() - written));
        ASSERT_EQ(count, files.write(handle, data.data() + written, count));
        written += count;
        if (step % 37 == 5) {
            // Another call that names the file, and a second handle's read,
            // see every byte written so far.
            FileEntry entry;
            ASSERT_TRUE(files.find(dos("BIG.BIN").c_str(), 0, entry));
            EXPECT_EQ(written, entry.size);
            EXPECT_EQ(data.substr(0, written), readAll(dos("BIG.BIN")));
        }
    }
    EXPECT_TRUE(files.close(handle));
    EXPECT_EQ(data, hostContent("BIG.BIN"));
}

TEST_F(DosFileSystemTest, HeldWritesToTwoFilesAndOverAnEarlierPartLandWhereTheyBelong) {
    std::string first = pattern(120000, 2);
    const std::string second = pattern(90000, 3);
    int16_t a = files.create(dos("A.BIN").c_str());
    int16_t b = files.create(dos("B.BIN").c_str());
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    size_t doneA = 0;
    size_t doneB = 0;
    while (doneA < first.size() || doneB < second.size()) {
        if (doneA < first.size()) {
            uint16_t count = static_cast<uint16_t>(std::min<size_t>(2048, first.size() - doneA));
            ASSERT_EQ(count, files.write(a, first.data() + doneA, count));
            doneA += count;
        }
        // Every third round B writes twice, so the two run out of step.
        for (int k = 0; k < (doneA % 3 == 0 ? 2 : 1) && doneB < second.size(); ++k) {
            uint16_t count = static_cast<uint16_t>(std::min<size_t>(1500, second.size() - doneB));
            ASSERT_EQ(count, files.write(b, second.data() + doneB, count));
            doneB += count;
        }
    }
    // Back to an earlier part of A, then on at the end again.
    ASSERT_TRUE(files.seek(a, 5000));
    ASSERT_EQ(3, files.write(a, "XYZ", 3));
    first.replace(5000, 3, "XYZ");
    ASSERT_TRUE(files.seek(a, static_cast<uint32_t>(first.size())));
    const std::string tail = pattern(20000, 4);
    for (size_t at = 0; at < tail.size(); at += 2000)
        ASSERT_EQ(2000, files.write(a, tail.data() + at, 2000));
    first += tail;
    EXPECT_TRUE(files.close(a));
    EXPECT_TRUE(files.close(b));
    EXPECT_EQ(first, hostContent("A.BIN"));
    EXPECT_EQ(second, hostContent("B.BIN"));
}

TEST_F(DosFileSystemTest, AFileThatCannotGrowIsNeverReportedWhole) {
    // A limit on the file size stands in for a full disk: the program must
    // learn of it, at a short write or at the close, and what it was told
    // went out is on the disk.
    const std::string path = dos("LIMIT.BIN");
    const std::string host = hostPath("LIMIT.BIN");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct rlimit limit = {30000, 30000};
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, SIG_IGN);
        DosFileSystem fs(escape);
        int16_t handle = fs.create(path.c_str());
        if (handle < 0)
            _exit(10);
        const std::string data = pattern(100000, 5);
        size_t told = 0;
        bool shortWrite = false;
        while (told < data.size()) {
            int32_t put = fs.write(handle, data.data() + told, 2048);
            if (put < 0)
                break;
            told += static_cast<size_t>(put);
            if (put < 2048) {
                shortWrite = true;
                break;
            }
        }
        bool closed = fs.close(handle);
        if (!shortWrite && closed)
            _exit(11);  // a failure nobody heard of
        struct stat status;
        if (stat(host.c_str(), &status) != 0 || static_cast<size_t>(status.st_size) > 30000)
            _exit(12);
        if (shortWrite && static_cast<size_t>(status.st_size) != told)
            _exit(13);  // the count told is not what is on the disk
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}

// --- Links, pipes, commits, free space and slow drives ------------------------

namespace {

TEST_F(DosFileSystemTest, ALinkIsReplacedNeverWrittenThrough) {
    TempFolder outside{"qout"};
    ASSERT_TRUE(outside.made());
    ASSERT_TRUE(outside.write("VICTIM.TXT", "not the program's"));
    ASSERT_EQ(0, symlink(outside.hostPath("VICTIM.TXT").c_str(), hostPath("_NEW.TMP").c_str()));
    ASSERT_EQ(0, symlink(outside.hostPath("MADE.TXT").c_str(), hostPath("WIKI.NEW").c_str()));
    for (const char* name : {"_NEW.TMP", "WIKI.NEW"}) {
        SCOPED_TRACE(name);
        int16_t handle = files.create(dos(name).c_str());
        ASSERT_GE(handle, 0);
        EXPECT_EQ(3, files.write(handle, "new", 3));
        EXPECT_TRUE(files.close(handle));
        struct stat status;
        ASSERT_EQ(0, lstat(hostPath(name).c_str(), &status));
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ("new", hostContent(name));
    }
    FILE* victim = fopen(outside.hostPath("VICTIM.TXT").c_str(), "rb");
    ASSERT_NE(victim, nullptr);
    char kept[64] = {0};
    EXPECT_EQ(17u, fread(kept, 1, sizeof kept, victim));
    fclose(victim);
    EXPECT_STREQ("not the program's", kept);
    struct stat status;
    EXPECT_NE(0, lstat(outside.hostPath("MADE.TXT").c_str(), &status));
}

TEST_F(DosFileSystemTest, APipeIsNeitherFoundNorOpened) {
    ASSERT_EQ(0, mkfifo(hostPath("P0000001.TXT").c_str(), 0666));
    FileEntry entry;
    EXPECT_FALSE(files.find(dos("P0000001.TXT").c_str(), attrHidden | attrSystem, entry));
    // Nobody writes into it: an open that waited for a writer would never end.
    EXPECT_LT(files.openRead(dos("P0000001.TXT").c_str()), 0);
}

TEST_F(DosFileSystemTest, CommitPutsTheHeldBytesOnTheDisk) {
    const std::string data = pattern(100000, 3);
    int16_t handle = files.create(dos("BIG.TXT").c_str());
    ASSERT_GE(handle, 0);
    for (size_t at = 0; at < data.size(); at += 2048) {
        size_t part = std::min<size_t>(2048, data.size() - at);
        ASSERT_EQ(static_cast<int32_t>(part),
                  files.write(handle, data.data() + at, static_cast<uint16_t>(part)));
    }
    EXPECT_TRUE(files.commit(handle));
    EXPECT_EQ(data, hostContent("BIG.TXT")) << "nothing held back after a commit";
    EXPECT_TRUE(files.close(handle));
    EXPECT_FALSE(files.commit(handle));
    EXPECT_FALSE(files.commit(-1));
}

TEST_F(DosFileSystemTest, FreeSpaceIsTheDrivesUpToTwoGigabytes) {
    struct statvfs status;
    ASSERT_EQ(0, statvfs(temp.hostPath("").c_str(), &status));
    const unsigned long long available =
        static_cast<unsigned long long>(status.f_bavail) * status.f_frsize;
    const unsigned long long largest = 64ull * 512 * 65535;
    for (const char* name : {"", "NOT-YET.TXT"}) {
        SCOPED_TRACE(name);
        uint32_t bytes = 0;
        ASSERT_TRUE(files.freeSpace(dos(name).c_str(), bytes));
        const unsigned long long wanted = std::min(available, largest);
        // Whole clusters of at most 32 KB, and the disk may change a little.
        EXPECT_LE(bytes, wanted + 1048576);
        EXPECT_GE(bytes + 32768ull + 1048576, wanted);
    }
    uint32_t bytes = 0;
    EXPECT_FALSE(files.freeSpace(dos("NO-FOLDER\\X.TXT").c_str(), bytes));
}

TEST_F(DosFileSystemTest, ASlowDriveTakesItsTimeAndCtrlBreakEndsTheWait) {
    put("SLOW.TXT", pattern(4000, 5));
    setenv("QUARVEL_PC_DRIVE_Q", temp.hostPath("").c_str(), 1);
    setenv("QUARVEL_PC_DRIVE_Q_RATE", "2000", 1);
    char block[2048];
    int16_t handle = files.openRead("Q:\\SLOW.TXT");
    ASSERT_GE(handle, 0);
    auto seconds = [] {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    };
    double start = seconds();
    EXPECT_EQ(500, files.read(handle, block, 500));
    EXPECT_GE(seconds() - start, 0.24);

    // The key 100 ms into a read that takes a second.
    files.clearInterrupt();
    files.watchBreak(true);
    pthread_t reader = pthread_self();
    pthread_t presser;
    ASSERT_EQ(0, pthread_create(
                     &presser, nullptr,
                     [](void* target) -> void* {
                         usleep(100000);
                         pthread_kill(*static_cast<pthread_t*>(target), SIGINT);
                         return nullptr;
                     },
                     &reader));
    start = seconds();
    EXPECT_EQ(2048, files.read(handle, block, sizeof block));
    double waited = seconds() - start;
    pthread_join(presser, nullptr);
    EXPECT_TRUE(files.interrupted());
    EXPECT_LT(waited, 0.6);
    files.watchBreak(false);
    files.clearInterrupt();
    EXPECT_TRUE(files.close(handle));
    unsetenv("QUARVEL_PC_DRIVE_Q_RATE");
    unsetenv("QUARVEL_PC_DRIVE_Q");
}

}  // namespace
