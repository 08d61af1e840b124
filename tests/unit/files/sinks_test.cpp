#include "base/error_text.h"
#include "files/file_sink.h"
#include "text/memory_sink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(MemorySink, KeepsCapacityLessOneAndNeverFails) {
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
    EXPECT_EQ(511, sink.usedBytes());
    EXPECT_EQ(511u, strlen(buffer));
    EXPECT_EQ('a', buffer[199]);
    EXPECT_EQ('b', buffer[200]);
    EXPECT_EQ('c', buffer[510]);
    EXPECT_EQ('X', buffer[512]);  // nothing beyond the capacity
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

    char one[1] = {'X'};
    MemorySink tiny(one, 1);
    EXPECT_TRUE(tiny.write("abc", 3, error));
    EXPECT_EQ('\0', one[0]);
    EXPECT_EQ(0, tiny.usedBytes());
}

// A file system with one file in memory and a disk that can fill up.
class FakeFiles : public FileSystem {
public:
    std::string createdPath;
    std::string content;
    int32_t room = 1 << 30;  // bytes the disk still takes
    bool failCreate = false;
    bool failClose = false;
    int opened = 0;
    int closed = 0;

    void forEach(const char*, uint16_t, FileVisitor&) override {}
    bool find(const char*, uint16_t, FileEntry&) override { return false; }
    bool exists(const char*) override { return false; }
    int16_t openRead(const char*) override { return -1; }
    int16_t create(const char* path) override {
        if (failCreate)
            return -1;
        createdPath = path;
        content.clear();
        ++opened;
        return 5;
    }
    int32_t read(int16_t, void*, uint16_t) override { return -1; }
    int32_t write(int16_t handle, const void* data, uint16_t count) override {
        if (handle != 5)
            return -1;
        int32_t taken = count < room ? count : room;
        content.append(static_cast<const char*>(data), static_cast<size_t>(taken));
        room -= taken;
        return taken;
    }
    bool seek(int16_t, uint32_t) override { return false; }
    bool commit(int16_t handle) override { return handle == 5; }
    bool close(int16_t handle) override {
        EXPECT_EQ(5, handle);
        ++closed;
        return !failClose;
    }
    bool remove(const char*) override { return false; }
    bool rename(const char*, const char*) override { return false; }
    bool makeFolder(const char*) override { return false; }
    bool removeFolder(const char*) override { return false; }
    bool clearAttributes(const char*) override { return false; }
    bool freeSpace(const char*, uint32_t&) override { return false; }
};

TEST(FileSink, MeasuresWhatItWrites) {
    FakeFiles files;
    FileSink sink(&files);
    EXPECT_FALSE(sink.isOpen());
    EXPECT_TRUE(sink.close());  // nothing open: nothing to do
    EXPECT_EQ(0, files.closed);

    ASSERT_TRUE(sink.open("C:\\CACHE\\EN\\_NEW.TMP"));
    EXPECT_TRUE(sink.isOpen());
    EXPECT_EQ("C:\\CACHE\\EN\\_NEW.TMP", files.createdPath);
    ErrorText error;
    EXPECT_TRUE(sink.write("1234", 4, error));
    EXPECT_TRUE(sink.write("56789", 5, error));
    EXPECT_EQ(9u, sink.byteCount());
    EXPECT_EQ(0xCBF43926u, sink.crcValue());
    EXPECT_TRUE(sink.close());
    EXPECT_FALSE(sink.isOpen());
    EXPECT_EQ(1, files.closed);
    EXPECT_EQ("123456789", files.content);
    EXPECT_FALSE(error.isSet());

    // The sink is reused for the next download and starts from zero.
    ASSERT_TRUE(sink.open("C:\\CACHE\\EN\\_NEW.TMP"));
    EXPECT_EQ(0u, sink.byteCount());
    EXPECT_EQ(0u, sink.crcValue());
    EXPECT_TRUE(sink.write("abc", 3, error));
    EXPECT_EQ(0x352441C2u, sink.crcValue());
    EXPECT_TRUE(sink.close());
}

TEST(FileSink, ShortWriteMeansDiskFull) {
    FakeFiles files;
    files.room = 6;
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
    FakeFiles files;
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
    EXPECT_EQ(1, files.closed);
}

}  // namespace
