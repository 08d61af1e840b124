// The fake file system the other tests stand on: if it is wrong, their
// verdicts are too.
#include "tests/support/memory_file_system.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(MemoryFileSystemTest, PathsAreCaseBlindAndTakeEitherSeparator) {
    MemoryFileSystem fs;
    // The folders on the way come into being with the file, which the hasFolder() check below
    // relies on.
    fs.addFile("C:\\Cache\\en\\Index.txt", "abc");
    EXPECT_TRUE(fs.exists("c:/CACHE//EN/INDEX.TXT"));
    EXPECT_TRUE(fs.hasFolder("C:\\CACHE\\EN\\"));
    // The folder X does not exist: ".." takes it out of the path before anything is looked up.
    EXPECT_EQ("abc", fs.content("C:\\CACHE\\X\\..\\EN\\.\\INDEX.TXT"));
    ASSERT_EQ(1u, fs.fileNames().size());
    EXPECT_EQ("C:\\CACHE\\EN\\INDEX.TXT", fs.fileNames()[0]);
}

TEST(MemoryFileSystemTest, BehavesLikeDosOnCreateRenameAndFolders) {
    MemoryFileSystem fs;
    EXPECT_LT(fs.create("C:\\NONE\\A.TXT"), 0) << "the parent folder is missing";
    EXPECT_TRUE(fs.makeFolder("C:\\A"));
    // Fails because the folder is there already; the next call fails because its parent X is not.
    EXPECT_FALSE(fs.makeFolder("C:\\A"));
    EXPECT_FALSE(fs.makeFolder("C:\\X\\Y"));
    fs.addFile("C:\\A\\OLD.TXT", "old");
    fs.addFile("C:\\A\\NEW.TXT", "new");
    EXPECT_FALSE(fs.rename("C:\\A\\NEW.TXT", "C:\\A\\OLD.TXT")) << "rename never overwrites";
    EXPECT_EQ("old", fs.content("C:\\A\\OLD.TXT"));
    // Replacing a file takes two steps, since rename refuses a name in use: remove the old file,
    // then rename the new one.
    EXPECT_TRUE(fs.remove("C:\\A\\OLD.TXT"));
    EXPECT_TRUE(fs.rename("C:\\A\\NEW.TXT", "C:\\A\\OLD.TXT"));
    EXPECT_EQ("new", fs.content("C:\\A\\OLD.TXT"));
    EXPECT_FALSE(fs.remove("C:\\A")) << "remove takes files only";

    FileEntry entry;
    // The mask 0x16 includes the folder bit 0x10, so the folder itself can be found.
    EXPECT_TRUE(fs.find("C:\\A", 0x16, entry));
    EXPECT_EQ(0x10, entry.attributes & 0x10);
    EXPECT_FALSE(fs.find("C:\\A", 0, entry)) << "a mask without the folder bit finds files only";
    EXPECT_TRUE(fs.find("C:\\A\\*.*", 0, entry));
    EXPECT_STREQ("OLD.TXT", entry.name);
}

TEST(MemoryFileSystemTest, ReadsWritesSeeksAndCounts) {
    MemoryFileSystem fs;
    fs.addFolder("C:\\D");
    int16_t out = fs.create("C:\\D\\F.BIN");
    ASSERT_GE(out, 0);
    EXPECT_EQ(5, fs.write(out, "hello", 5));
    EXPECT_TRUE(fs.close(out));
    int16_t in = fs.openRead("C:\\D\\F.BIN");
    char buffer[8];
    EXPECT_TRUE(fs.seek(in, 3));
    EXPECT_EQ(2, fs.read(in, buffer, 8));
    EXPECT_EQ(0, std::memcmp(buffer, "lo", 2));
    // Seeking past the end succeeds, and the read that follows gives 0 bytes, not an error. That
    // read still counts as a call, hence two calls but only two bytes read.
    EXPECT_TRUE(fs.seek(in, 100));
    EXPECT_EQ(0, fs.read(in, buffer, 8));
    EXPECT_EQ(1u, fs.openHandles());
    EXPECT_TRUE(fs.close(in));
    EXPECT_EQ(0u, fs.openHandles());
    EXPECT_EQ(2u, fs.readCalls);
    EXPECT_EQ(2u, fs.bytesRead);
    EXPECT_EQ(5u, fs.bytesWritten);
    EXPECT_EQ(2u, fs.closeCalls);
    EXPECT_FALSE(fs.close(in)) << "a handle closes once";
    EXPECT_EQ(3u, fs.closeCalls) << "every close is counted, the failed ones too";
    fs.resetCounters();
    EXPECT_EQ(0u, fs.closeCalls);
}

TEST(MemoryFileSystemTest, InjectsFaults) {
    MemoryFileSystem fs;
    fs.addFile("C:\\D\\F.BIN", "abcdef");
    // This is the room left for new bytes: the six already in F.BIN do not use it up. Three of the
    // five bytes fit, and the next write gets 0.
    fs.diskSpace = 3;
    int16_t out = fs.create("C:\\D\\G.BIN");
    EXPECT_EQ(3, fs.write(out, "12345", 5)) << "a full disk gives a short write";
    EXPECT_EQ(0, fs.write(out, "6", 1));
    fs.failClose = true;
    EXPECT_FALSE(fs.close(out));
    EXPECT_EQ(0u, fs.openHandles()) << "a failed close still frees the handle";

    // Files outlive the reset: F.BIN, added before it, is read right after.
    fs.reset();
    fs.readsBeforeFailure = 1;
    int16_t in = fs.openRead("C:\\D\\F.BIN");
    char buffer[4];
    EXPECT_EQ(4, fs.read(in, buffer, 4));
    // Two bytes of the file are still unread, so -1 is the injected fault; the end of a file would
    // give 0.
    EXPECT_EQ(-1, fs.read(in, buffer, 4));
    fs.seeksBeforeFailure = 0;
    EXPECT_FALSE(fs.seek(in, 0));
    fs.close(in);

    fs.reset();
    fs.failCreate = true;
    // Written in lower case to show that the fault path is matched as blindly to case as other
    // paths are.
    fs.faultPath = "c:\\d\\bad.txt";
    EXPECT_LT(fs.create("C:\\D\\BAD.TXT"), 0);
    int16_t good = fs.create("C:\\D\\GOOD.TXT");
    EXPECT_GE(good, 0) << "faultPath limits the fault to one path";
    fs.close(good);
    fs.failRename = true;
    // With no path set, the fault is no longer tied to BAD.TXT and strikes this rename too.
    // GOOD.TXT exists and OTHER.TXT does not, so nothing else could make it fail.
    fs.faultPath.clear();
    EXPECT_FALSE(fs.rename("C:\\D\\GOOD.TXT", "C:\\D\\OTHER.TXT"));
}

}  // namespace
