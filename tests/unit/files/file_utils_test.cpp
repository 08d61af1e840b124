// The file utilities over the real DOS file system in a throw-away folder,
// and over the in-memory one where a fault is needed (a full disk).
#include "files/file_utils.h"
#include "dos/dos_file_system.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/scripted_escape.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <dirent.h>
#include <sys/stat.h>

namespace {

// Gives each test a fresh folder that can be reached in two ways: by DOS paths for the functions
// under test and by host paths for checking the outcome independently of them.
class FileUtilsTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without its folder.
    void SetUp() override { ASSERT_TRUE(temp.made()); }
    std::string dos(const std::string& relative) const { return temp.dosPath(relative); }
    std::string hostPath(const std::string& relative) const { return temp.hostPath(relative); }
    // A failed ASSERT leaves only this helper, which has to return void for it; the calling test
    // is marked as failed but runs on.
    void put(const std::string& relative, const std::string& content) {
        ASSERT_TRUE(temp.write(relative, content)) << relative;
    }
    bool isFolder(const std::string& relative) const {
        struct stat status;
        return stat(hostPath(relative).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    }
    // A missing file gives -1, which keeps it apart from an empty one with size 0.
    long sizeOf(const std::string& relative) const {
        struct stat status;
        return stat(hostPath(relative).c_str(), &status) == 0 ? static_cast<long>(status.st_size)
                                                              : -1;
    }
    // The dot entries are skipped so that an empty folder counts 0; a folder that cannot be opened
    // gives -1.
    int entriesIn(const std::string& relative) const {
        DIR* dir = opendir(hostPath(relative).c_str());
        if (dir == nullptr)
            return -1;
        int count = 0;
        while (dirent* entry = readdir(dir)) {
            if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
                ++count;
        }
        closedir(dir);
        return count;
    }

    TempFolder temp{"qfu"};
    ScriptedEscape escape;
    // Built from escape, which must therefore be declared above it: members are initialised in the
    // order of declaration.
    DosFileSystem files{escape};
};

TEST_F(FileUtilsTest, ReadTextFileCutsAtTheBufferLessOne) {
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text.push_back(static_cast<char>('a' + i % 26));
    put("BIG.TXT", text);
    char buffer[2048];
    // The filler shows that the NUL in the last byte was stored by the call and was not there
    // before.
    memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(2047, readTextFile(files, dos("BIG.TXT").c_str(), buffer, sizeof buffer));
    EXPECT_EQ(0, memcmp(buffer, text.data(), 2047));
    EXPECT_EQ('\0', buffer[2047]);

    put("SMALL.TXT", "KEY = value\r\n");
    // The 11 visible characters plus CR and LF make 13. The buffer still holds the long text, so
    // the string comparison also proves that a NUL follows the 13th byte. The lower-case name must
    // find the upper-case file.
    EXPECT_EQ(13, readTextFile(files, dos("small.txt").c_str(), buffer, sizeof buffer));
    EXPECT_STREQ("KEY = value\r\n", buffer);

    // readFile cuts at the capacity and stores no NUL.
    char raw[5];
    memset(raw, '#', sizeof raw);
    EXPECT_EQ(4, readFile(files, dos("SMALL.TXT").c_str(), raw, 4));
    EXPECT_EQ(0, memcmp(raw, "KEY #", 5));
}

TEST_F(FileUtilsTest, AFailedReadLeavesTheBufferAsItWas) {
    char buffer[32];
    strcpy(buffer, "previous text");
    EXPECT_EQ(-1, readTextFile(files, dos("MISSING.TXT").c_str(), buffer, sizeof buffer));
    EXPECT_STREQ("previous text", buffer);
    EXPECT_EQ(-1, readFile(files, dos("NOFOLDER\\X.TXT").c_str(), buffer, sizeof buffer));
    // With a capacity of 0 there is no room even for a NUL, so nothing may be stored.
    EXPECT_EQ(-1, readTextFile(files, dos("MISSING.TXT").c_str(), buffer, 0));
    EXPECT_STREQ("previous text", buffer);
}

TEST_F(FileUtilsTest, WriteFileCreatesOrEmptiesTheFile) {
    EXPECT_TRUE(writeFile(files, dos("EMPTY.TXT").c_str(), "", 0));
    EXPECT_EQ(0, sizeOf("EMPTY.TXT"));

    put("OLD.TXT", std::string(500, 'o'));
    // The size falls from 500 to 3, so the old content is cut off and not just overwritten at its
    // start.
    EXPECT_TRUE(writeFile(files, dos("OLD.TXT").c_str(), "new", 3));
    EXPECT_EQ(3, sizeOf("OLD.TXT"));

    // Missing folders are not created on the way; that is left to makeFolders.
    EXPECT_FALSE(writeFile(files, dos("NOFOLDER\\X.TXT").c_str(), "x", 1));
}

TEST(FileUtilsFaults, AShortWriteOrAFailedCloseIsAFailure) {
    MemoryFileSystem memory;
    memory.addFolder("C:\\CACHE");
    memory.diskSpace = 10;
    // Only 10 of the 20 bytes fit on the disk, and a partial write has to be reported as false.
    EXPECT_FALSE(writeFile(memory, "C:\\CACHE\\FULL.TXT", "0123456789ABCDEFGHIJ", 20));
    EXPECT_EQ("0123456789", memory.content("C:\\CACHE\\FULL.TXT"));  // stays, partly written
    // The handle must be given back on the failing path too.
    EXPECT_EQ(0u, memory.openHandles());

    memory.reset();
    memory.failClose = true;
    EXPECT_FALSE(writeFile(memory, "C:\\CACHE\\CLOSE.TXT", "abc", 3));
}

TEST_F(FileUtilsTest, MakeFoldersCreatesEveryMissingLevel) {
    EXPECT_TRUE(makeFolders(files, dos("A\\B\\C").c_str()));
    EXPECT_TRUE(isFolder("A/B/C"));

    // All levels there already: true, and nothing new.
    EXPECT_TRUE(makeFolders(files, dos("a\\b\\c").c_str()));
    // The lower-case path has to match the existing A; a second folder named "a" on the host would
    // raise this count to 2.
    EXPECT_EQ(1, entriesIn(""));
    EXPECT_EQ(1, entriesIn("A"));
    EXPECT_EQ(0, entriesIn("A/B/C"));

    // A plain file in the way of a level.
    put("A/FILE", "x");
    // The file blocks the path both as a middle level and as the last one: a name that already
    // exists counts as success only when it is a folder. The file itself must keep its one byte.
    EXPECT_FALSE(makeFolders(files, dos("A\\FILE\\D").c_str()));
    EXPECT_FALSE(makeFolders(files, dos("A\\FILE").c_str()));
    EXPECT_EQ(1, sizeOf("A/FILE"));
}

TEST(FileUtilsOrder, MakeFoldersAsksForEachLevelFromTheTop) {
    MemoryFileSystem memory;
    EXPECT_TRUE(makeFolders(memory, "C:\\Q\\R\\S"));
    EXPECT_TRUE(memory.hasFolder("C:\\Q"));
    EXPECT_TRUE(memory.hasFolder("C:\\Q\\R"));
    EXPECT_TRUE(memory.hasFolder("C:\\Q\\R\\S"));
    // One call for each of the three levels, so none is spent on the drive root.
    EXPECT_EQ(3u, memory.makeFolderCalls);
}

TEST_F(FileUtilsTest, FolderExistsOnlyForFolders) {
    put("PLAIN.TXT", "x");
    // The folders are made directly on the host, so the test does not depend on makeFolders. The
    // dot name must be found in either letter case.
    ASSERT_EQ(0, mkdir(hostPath(".HIDDEN").c_str(), 0777));
    ASSERT_EQ(0, mkdir(hostPath("SHOWN").c_str(), 0777));
    struct Case {
        std::string path;
        bool folder;
    } cases[] = {
        {dos("PLAIN.TXT"), false}, {dos(".HIDDEN"), true},  {dos(".hidden"), true},
        {dos("shown"), true},      {dos("MISSING"), false}, {dos("MISSING\\SHOWN"), false},
        {"C:\\", false},
    };
    // The drive root is expected to give false, so a caller cannot use this function to test for a
    // drive.
    for (const Case& c : cases)
        EXPECT_EQ(c.folder, folderExists(files, c.path.c_str())) << c.path;
}

}  // namespace
