/*
 * Checks two sinks that take blocks through the same kind of write call, with a length and an
 * ErrorText for failures. The memory sink fills a caller's buffer as a terminated string and drops
 * what does not fit without an error. The file sink passes blocks to a file system, here one in
 * memory with switches for failures, and keeps a byte count and CRC that start over at each open.
 */
#include "base/error_text.h"
#include "files/file_sink.h"
#include "tests/support/memory_file_system.h"
#include "text/memory_sink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(MemorySink, KeepsCapacityLessOneAndNeverFails) {
    // The 8 bytes past the capacity given to the sink are a guard: filled with X, they show a
    // terminator or data written too far.
    char buffer[512 + 8];
    memset(buffer, 'X', sizeof buffer);
    MemorySink sink(buffer, 512);
    EXPECT_EQ('\0', buffer[0]);
    EXPECT_EQ(0, sink.usedBytes());

    char block[200];
    ErrorText error;
    for (int i = 0; i < 3; ++i) {
        memset(block, 'a' + i, sizeof block);
        EXPECT_TRUE(sink.write(block, sizeof block, error));
    }
    // Of the 600 bytes offered, the third block fits only in part: 511 - 400 = 111 bytes, and the
    // last place holds the terminator.
    EXPECT_EQ(511, sink.usedBytes());
    EXPECT_EQ(511u, strlen(buffer));
    EXPECT_EQ('a', buffer[199]);
    EXPECT_EQ('b', buffer[200]);
    EXPECT_EQ('c', buffer[510]);
    EXPECT_EQ('X', buffer[512]);  // nothing beyond the capacity
    // A full sink still reports success, so a caller cannot learn of the cut from the result.
    EXPECT_TRUE(sink.write(block, sizeof block, error));
    EXPECT_EQ(511, sink.usedBytes());
    EXPECT_FALSE(error.isSet());
}

TEST(MemorySink, TerminatesAfterEveryBlock) {
    char buffer[16];
    MemorySink sink(buffer, sizeof buffer);
    ErrorText error;
    EXPECT_TRUE(sink.write("WIKI", 4, error));
    EXPECT_STREQ("WIKI", buffer);
    EXPECT_TRUE(sink.write(".INI", 4, error));
    EXPECT_STREQ("WIKI.INI", buffer);
    EXPECT_TRUE(sink.write("", 0, error));
    EXPECT_EQ(8, sink.usedBytes());

    // With a capacity of 1 there is room for the terminator alone.
    char one[1] = {'X'};
    MemorySink tiny(one, 1);
    EXPECT_TRUE(tiny.write("abc", 3, error));
    EXPECT_EQ('\0', one[0]);
    EXPECT_EQ(0, tiny.usedBytes());
}

TEST(FileSink, MeasuresWhatItWrites) {
    MemoryFileSystem files;
    files.addFolder("C:\\CACHE\\EN");
    FileSink sink(&files);
    EXPECT_FALSE(sink.isOpen());
    EXPECT_TRUE(sink.close());  // nothing open: nothing to do
    EXPECT_EQ(0u, files.closeCalls);

    ASSERT_TRUE(sink.open("C:\\CACHE\\EN\\_NEW.TMP"));
    EXPECT_TRUE(sink.isOpen());
    EXPECT_EQ(std::vector<std::string>{"create C:\\CACHE\\EN\\_NEW.TMP"}, files.journal);
    ErrorText error;
    EXPECT_TRUE(sink.write("1234", 4, error));
    EXPECT_TRUE(sink.write("56789", 5, error));
    EXPECT_EQ(9u, sink.byteCount());
    // The standard CRC-32 check value of "123456789": the sum runs on across both blocks.
    EXPECT_EQ(0xCBF43926u, sink.crcValue());
    EXPECT_TRUE(sink.close());
    EXPECT_FALSE(sink.isOpen());
    EXPECT_EQ(1u, files.closeCalls);
    // The handle closed is the one the sink created.
    EXPECT_EQ(0u, files.openHandles());
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ((std::vector<std::string>{"create C:\\CACHE\\EN\\_NEW.TMP",
                                        "close C:\\CACHE\\EN\\_NEW.TMP"}),
              files.journal);
    EXPECT_EQ("123456789", files.content("C:\\CACHE\\EN\\_NEW.TMP"));
    EXPECT_FALSE(error.isSet());

    // The sink is reused for the next download and starts from zero.
    ASSERT_TRUE(sink.open("C:\\CACHE\\EN\\_NEW.TMP"));
    EXPECT_EQ(0u, sink.byteCount());
    EXPECT_EQ(0u, sink.crcValue());
    EXPECT_TRUE(sink.write("abc", 3, error));
    // CRC-32 of "abc" alone, so nothing of the first file is left in the sum.
    EXPECT_EQ(0x352441C2u, sink.crcValue());
    EXPECT_TRUE(sink.close());
}

TEST(FileSink, ShortWriteMeansDiskFull) {
    MemoryFileSystem files;
    // Room for the first block of 4 but not for all of the next 5.
    files.diskSpace = 6;
    FileSink sink(&files);
    ASSERT_TRUE(sink.open("OUT"));
    ErrorText error;
    EXPECT_TRUE(sink.write("1234", 4, error));
    EXPECT_FALSE(error.isSet());
    EXPECT_FALSE(sink.write("56789", 5, error));
    EXPECT_STREQ("Disk full?", error.text());
    // The counts already include the block that did not fit.
    EXPECT_EQ(9u, sink.byteCount());
    EXPECT_EQ(0xCBF43926u, sink.crcValue());
    EXPECT_TRUE(sink.close());
}

TEST(FileSink, FailuresOfCreateAndClose) {
    MemoryFileSystem files;
    files.failCreate = true;
    FileSink sink(&files);
    EXPECT_FALSE(sink.open("OUT"));
    EXPECT_FALSE(sink.isOpen());
    EXPECT_TRUE(sink.close());

    files.failCreate = false;
    files.failClose = true;
    ASSERT_TRUE(sink.open("OUT"));
    EXPECT_FALSE(sink.close());
    EXPECT_FALSE(sink.isOpen());  // the handle is gone even when close failed
    EXPECT_TRUE(sink.close());
    // Of the three closes asked of the sink, only the one with an open handle reached the file
    // system.
    EXPECT_EQ(1u, files.closeCalls);
}

}  // namespace
