#include "store/file_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "text/crc32.h"

namespace {

// Every entry of a list, one "NAME crc size" per entry, in order.
std::string walk(const char* text) {
    FileList list(text);
    const char* position = list.start();
    FileListEntry entry;
    std::string all;
    while (list.nextEntry(position, entry)) {
        char line[64];
        std::snprintf(line, sizeof line, "%s %08x %u;", entry.name,
                      static_cast<unsigned>(entry.crc), static_cast<unsigned>(entry.size));
        all += line;
    }
    EXPECT_FALSE(list.nextEntry(position, entry)) << "the end stays the end";
    return all;
}

TEST(FileListTest, ReadsItsLines) {
    const struct {
        const char* text;
        const char* entries;
    } cases[] = {
        {"cbf43926 9 p0000001.txt\n", "p0000001.txt cbf43926 9;"},
        {"CBF43926\t9\tINDEX.TXT\r\nabc 0 B\r\n", "INDEX.TXT cbf43926 9;B 00000abc 0;"},
        {"\n\n  \r\n1 2 A.TXT\n\n", "A.TXT 00000001 2;"},
        {"1 2 LAST.TXT", "LAST.TXT 00000001 2;"},           // no final LF
        {"xyz 9 A.TXT\n1 1 B.TXT\n", "B.TXT 00000001 1;"},  // checksum not hex
        {"12zz 9 A.TXT\n", ""},                             // nor is this
        // The forms the C conversions take: a sign, and 0x before the digits.
        {"0x12 9 A.TXT\n", "A.TXT 00000012 9;"},
        {"0X1A2B3C4D +9 A.TXT\n+1a 09 B.TXT\n+0xF +0 C.TXT\n",
         "A.TXT 1a2b3c4d 9;B.TXT 0000001a 9;C.TXT 0000000f 0;"},
        {"0x 9 A.TXT\n0x0x1 9 B.TXT\n++1 9 C.TXT\n1 ++9 D.TXT\n1 + E.TXT\n-1 9 F.TXT\n", ""},
        {"0x100000000 1 A.TXT\n", ""},
        {"1 9k A.TXT\n1 -9 B.TXT\n", ""},                 // sizes not decimal
        {"100000000 1 A.TXT\n1 4294967296 B.TXT\n", ""},  // beyond 32 bits
        {"0000000ffffffff 4294967295 A.TXT\n", "A.TXT ffffffff 4294967295;"},
        // The last digit decides at the edge of 32 bits, and a tenth more
        // is always too much.
        {"1 4294967289 A.TXT\n1 4294967299 B.TXT\n1 4294967300 C.TXT\n1 42949672950 D.TXT\n",
         "A.TXT 00000001 4294967289;"},
        {"1 0004294967295 A.TXT\n", "A.TXT 00000001 4294967295;"},
        {"1 2 ABCDEFGH.TXTX\n", ""},  // 13 characters: no 8.3 name
        {"1 2 ABCDEFGH.TXT\n", "ABCDEFGH.TXT 00000001 2;"},
        // The fields are a word stream: a line without its name takes it
        // from the next line, which then reads on its own (P1 is no hex).
        {"cbf43926 9\nP1.TXT\n2 3 C.TXT\n", "P1.TXT cbf43926 9;C.TXT 00000002 3;"},
        {"1 2 A.TXT extra words\n", "A.TXT 00000001 2;"},
        {"1 2\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.entries, walk(c.text)) << c.text;
    }
}

TEST(FileListTest, WithoutTextIsEmpty) {
    FileList list;
    FileListEntry entry;
    const char* position = list.start();
    EXPECT_FALSE(list.nextEntry(position, entry));
    EXPECT_FALSE(list.find("A.TXT", entry));
    list.setText("1 2 A.TXT\n");
    EXPECT_TRUE(list.find("A.TXT", entry));
    list.setText(nullptr);
    EXPECT_FALSE(list.find("A.TXT", entry));
}

TEST(FileListTest, NeverReadsPastTheTerminator) {
    // Each text sits in a heap block of exactly its size, so the sanitizer
    // build sees any read beyond the NUL.
    const char* texts[] = {"1 2", "1",  "cbf43926 9 P", "1 2 ABCDEFGHIJKLM",
                           " ",   "\n", "1 2 A.TXT\r"};
    for (const char* text : texts) {
        size_t size = std::strlen(text) + 1;
        std::unique_ptr<char[]> exact(new char[size]);
        std::memcpy(exact.get(), text, size);
        FileList list(exact.get());
        FileListEntry entry;
        list.find("NONE", entry);
        walk(exact.get());
    }
}

TEST(FileListTest, FindsNamesWithoutRegardToCase) {
    FileList list("cbf43926 9 p0000001.txt\n1 5 INDEX.TXT\n2 6 index.txt\n");
    FileListEntry entry;
    ASSERT_TRUE(list.find("P0000001.TXT", entry));
    EXPECT_STREQ("p0000001.txt", entry.name);
    EXPECT_EQ(0xCBF43926u, entry.crc);
    EXPECT_EQ(9u, entry.size);
    ASSERT_TRUE(list.find("Index.Txt", entry));
    EXPECT_EQ(5u, entry.size) << "the first line of a name counts";
    EXPECT_FALSE(list.find("P0000002.TXT", entry));
    EXPECT_FALSE(list.find("P0000001", entry));

    // The checksum of the listed file is the usual CRC-32.
    Crc32 crc;
    crc.reset();
    crc.update("123456789", 9);
    EXPECT_EQ(0xCBF43926u, crc.value());
}

TEST(FileListTest, ContainsSameWantsNameCrcAndSize) {
    FileList list("cbf43926 9 P0000001.TXT\n");
    const struct {
        FileListEntry entry;
        bool same;
    } cases[] = {
        {{"p0000001.txt", 0xCBF43926u, 9}, true},
        {{"P0000001.TXT", 0xCBF43927u, 9}, false},
        {{"P0000001.TXT", 0xCBF43926u, 10}, false},
        {{"P0000002.TXT", 0xCBF43926u, 9}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.same, list.containsSame(c.entry)) << c.entry.name;
    }
}

}  // namespace

namespace {

TEST(FileListTest, FindFromGoesOnFromTheLastMatchAndRoundToIt) {
    const char* text = "1 1 A.TXT\n2 2 B.TXT\n\n3 3 C.TXT\n4 4 b.txt\n";
    FileList list(text);
    FileListEntry entry;
    const char* hint = list.start();
    // In order: each search ends at the next line.
    ASSERT_TRUE(list.findFrom(hint, "a.txt", entry));
    EXPECT_EQ(entry.size, 1u);
    ASSERT_TRUE(list.findFrom(hint, "B.TXT", entry));
    EXPECT_EQ(entry.size, 2u);
    ASSERT_TRUE(list.findFrom(hint, "C.TXT", entry));
    EXPECT_EQ(entry.size, 3u);
    // Behind the hint: found going round from the start.
    ASSERT_TRUE(list.findFrom(hint, "A.TXT", entry));
    EXPECT_EQ(entry.size, 1u);
    // After a match the next one of the same name is found.
    ASSERT_TRUE(list.findFrom(hint, "B.TXT", entry));
    EXPECT_EQ(entry.size, 2u);
    ASSERT_TRUE(list.findFrom(hint, "B.TXT", entry));
    EXPECT_EQ(entry.size, 4u);
    const char* before = hint;
    EXPECT_FALSE(list.findFrom(hint, "D.TXT", entry));
    EXPECT_EQ(hint, before) << "a name not listed leaves the hint";
    // From the end of the text, the whole list is searched once.
    ASSERT_TRUE(list.findFrom(hint, "C.TXT", entry));
    EXPECT_EQ(entry.size, 3u);

    FileList empty;
    hint = empty.start();
    EXPECT_FALSE(empty.findFrom(hint, "A.TXT", entry));
}

}  // namespace

namespace {

TEST(FileListTest, SortedListsAreMergedInOnePass) {
    const struct {
        const char* text;
        bool sorted;
    } orders[] = {
        {"", true},
        {"1 1 INDEX.TXT\n1 1 P0000001.TXT\n1 1 p0000002.txt\n1 1 P0000010.TXT\n", true},
        {"1 1 P0000002.TXT\n1 1 P0000001.TXT\n", false},
        {"1 1 A.TXT\n1 1 a.txt\n", false},  // the same name twice
    };
    for (const auto& order : orders) {
        EXPECT_EQ(FileList(order.text).isSorted(), order.sorted) << order.text;
    }

    FileList list("1 1 B.TXT\n2 2 D.TXT\n\n3 3 F.TXT\n");
    FileListEntry entry;
    const char* hint = list.start();
    EXPECT_FALSE(list.findSorted(hint, "A.TXT", entry));
    EXPECT_EQ(hint, list.start()) << "the greater name stays to be found";
    ASSERT_TRUE(list.findSorted(hint, "b.txt", entry));
    EXPECT_EQ(entry.size, 1u);
    EXPECT_FALSE(list.findSorted(hint, "C.TXT", entry));
    ASSERT_TRUE(list.findSorted(hint, "D.TXT", entry));
    EXPECT_EQ(entry.size, 2u);
    ASSERT_TRUE(list.findSorted(hint, "F.TXT", entry));
    EXPECT_EQ(entry.size, 3u);
    EXPECT_FALSE(list.findSorted(hint, "G.TXT", entry));
    EXPECT_FALSE(list.findSorted(hint, "H.TXT", entry));
}

}  // namespace
