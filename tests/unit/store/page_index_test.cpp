/*
 * Feeds tab-separated index text to PageIndex and checks the entries, lookups, page counts and
 * checksum that come out, then checks the helpers that write dates and page file names. The
 * fixture owns the buffer it lends to the index: load() puts the text there and parse() rewrites
 * it in place, so a text to be parsed again has to be copied in again. Entries are read after a
 * parse, and clear() brings the index back to empty. The helper tests at the end need no index and
 * look for writes past the end of the output.
 */
#include "store/page_index.h"

#include "text/code_page.h"
#include "text/crc32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class PageIndexTest : public ::testing::Test {
protected:
    // The fill of 'x' leaves no NUL in the buffer, so StartsEmpty proves that constructing the
    // index puts the terminator at its start.
    PageIndexTest() : text(PageIndex::bufferSize, 'x'), index(text.data()) {}

    // Copies the text with its terminator, hence the size must stay strictly below the buffer's,
    // and returns the number of entries that parse() kept.
    int16_t load(const std::string& content, uint16_t codePage = 437) {
        EXPECT_LT(content.size(), text.size());
        std::memcpy(index.buffer(), content.c_str(), content.size() + 1);
        return index.parse(codePage);
    }

    // Must stay declared before index: members are built in this order, and index takes
    // text.data() in its constructor. Resizing the vector later could move the bytes away from
    // under the index.
    std::vector<char> text;
    PageIndex index;
};

TEST_F(PageIndexTest, StartsEmpty) {
    EXPECT_EQ(0, index.count());
    EXPECT_EQ('\0', index.buffer()[0]);
    EXPECT_EQ(0, index.parse(437));
}

TEST_F(PageIndexTest, ReadsTheFieldsOfALine) {
    // The order of the fields in all the lines here: number, second number, level, time in seconds
    // since 1970, language, route, title.
    ASSERT_EQ(1, load("12\t3\t1\t1700000000\tEN\t/dos/zorda\tMenu\n"));
    const PageIndexEntry& e = index.entry(0);
    EXPECT_EQ(12, e.number);
    EXPECT_EQ(3, e.auxNumber);
    EXPECT_EQ(1, e.level);
    EXPECT_EQ(1700000000u, e.updated);
    EXPECT_STREQ("EN", e.language);
    EXPECT_STREQ("/dos/zorda", e.route);
    EXPECT_STREQ("Menu", e.title);
    char date[dateTextSize];
    formatDate(e.updated, date);
    EXPECT_STREQ("2023-11-14", date);
}

TEST_F(PageIndexTest, SkipsMalformedLinesAndKeepsTheRest) {
    // Three of these lines are kept: 3, 65539 and 4. The second line fails because it has six
    // fields, with no TAB after the route. The line of 65539 shows that empty language, route and
    // title fields are accepted, and the last one that the end of the text ends a line too.
    const std::string content =
        "\xEF\xBB\xBF"
        "1\t0\t0\t0\tEN\t/bom\tBOM makes the number 0\n"
        "2\t0\t0\t0\tEN\t/six fields only\n"
        "0\t0\t0\t0\tEN\t/zero\tZero\n"
        "abc\t0\t0\t0\tEN\t/text\tNot a number\n"
        "\r\n\r\n\n"
        "3\t0\t2\t0\tHU\t/tab\tA\tB\r\n"
        "65539\t70000\t257\t5\t\t\t\n"
        "4\t0\t0\t0\tEN\t /blank\t Title ";  // no final line end
    ASSERT_EQ(3, load(content));
    EXPECT_EQ(3, index.entry(0).number);
    EXPECT_STREQ("A\tB", index.entry(0).title) << "the title keeps its TAB";
    EXPECT_STREQ("HU", index.entry(0).language);
    const PageIndexEntry& wrapped = index.entry(1);
    EXPECT_EQ(3, wrapped.number) << "65539 modulo 65536";
    // 70000 - 65536 = 4464: the second number wraps at 16 bits like the first.
    EXPECT_EQ(70000 % 65536, wrapped.auxNumber);
    EXPECT_EQ(1, wrapped.level) << "the low 8 bits of 257";
    EXPECT_STREQ("", wrapped.route);
    EXPECT_STREQ("", wrapped.title);
    EXPECT_STREQ(" /blank", index.entry(2).route) << "fields are not trimmed";
    EXPECT_STREQ(" Title ", index.entry(2).title);
}

TEST_F(PageIndexTest, ConvertsTitlesToTheCodePage) {
    const std::string line = "5\t0\t0\t0\tHU\t/h\tF\xC5\x91 \xC3\xA4\n";
    ASSERT_EQ(1, load(line, 437));
    EXPECT_STREQ("F\x94 \x84", index.entry(0).title);
    // Loaded afresh because the first parse left the title in the bytes of 437. Only the first
    // accented letter tells the pages apart: 0x94 in 437 and 0x8B in 852, while the second is 0x84
    // in both.
    ASSERT_EQ(1, load(line, 852));
    EXPECT_STREQ("F\x8B \x84", index.entry(0).title);
    EXPECT_STREQ("/h", index.entry(0).route) << "routes are not converted";
}

TEST_F(PageIndexTest, HoldsSixHundredEntries) {
    std::string content;
    // One line more than fits. Entries count from 0, so page 600 sits at 599 and page 601 can be
    // found neither by number nor by route.
    for (int i = 1; i <= 601; ++i) {
        content += std::to_string(i) + "\t0\t0\t0\tEN\t/p" + std::to_string(i) + "\tPage\n";
    }
    ASSERT_EQ(600, load(content));
    EXPECT_EQ(599, index.findByNumber(600));
    EXPECT_EQ(-1, index.findByNumber(601));
    EXPECT_EQ(-1, index.findByRoute("/p601"));
}

TEST_F(PageIndexTest, TellsWhetherLinesWereLeftOut) {
    std::string six;
    for (int i = 1; i <= 600; ++i) {
        six += std::to_string(i) + "\t0\t0\t0\tEN\t/p" + std::to_string(i) + "\tPage\n";
    }
    // The flag concerns a full index only: after 600 entries any line that is not blank sets it,
    // even a malformed one, but the same malformed line after a single entry does not.
    const struct {
        std::string content;
        int16_t count;
        bool leftOut;
    } cases[] = {
        {six, 600, false},
        {six + "\r\n\n", 600, false},
        {six + "601\t0\t0\t0\tEN\t/p601\tPage\n", 600, true},
        // Whatever follows: the reader cannot tell it from a page.
        {six + "not a line\n", 600, true},
        {"1\t0\t0\t0\tEN\t/\tHome\nnot a line\n", 1, false},
        {"", 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.count, load(c.content))
            << c.content.substr(c.content.size() > 40 ? c.content.size() - 40 : 0);
        EXPECT_EQ(c.leftOut, index.leftLinesOut()) << c.content.size();
        // clear() has to drop the flag as well, or a full text would still be reported after the
        // index was emptied.
        index.clear();
        EXPECT_FALSE(index.leftLinesOut());
    }
}

TEST_F(PageIndexTest, TheChecksumOfTheParseIsThatOfTheTextAsItWas) {
    // The parse checksums the bytes while it rewrites them: what it comes
    // to must be the CRC-32 of the text before, however the walk ends.
    std::string lines;
    for (int k = 1; k <= 605; ++k) {
        lines += std::to_string(k) + "\t0\t0\t1\tEN\t/p" + std::to_string(k) + "\tP\xc3\xa1ge\n";
    }
    // The explicit length 30 carries the embedded NUL into the string: 18 bytes of line, the NUL
    // and the 11 bytes after it. Those last bytes belong to the checksum although they come after
    // a terminator.
    const std::string cases[] = {
        "",
        "1\t0\t0\t1\tEN\t/\tHome\n",
        "1\t0\t0\t1\tEN\t/\tK\xc5\x91szeg \xc3\xb6reg\tand a tab\r\n\r\n2\t0\t0\t1\tEN\t/b\tB",
        "malformed\x01\x0b line\n\n1\t0\t0\t1\tEN\t/\tHome\r",
        std::string("1\t0\t0\t1\tEN\t/\tHome\n\0after a NUL\t\n", 30),
        lines,  // past the capacity
    };
    for (const std::string& content : cases) {
        ASSERT_LT(content.size(), text.size());
        Crc32 expected;
        expected.reset();
        expected.update(content.data(), static_cast<uint32_t>(content.size()));
        std::memcpy(index.buffer(), content.data(), content.size());
        index.buffer()[content.size()] = '\0';
        Crc32 crc;
        crc.reset();
        // Seeding the checksum with other bytes first shows that parse() continues a running value
        // and does not reset it.
        crc.update("before", 6);
        Crc32 whole;
        whole.reset();
        whole.update("before", 6);
        whole.update(content.data(), static_cast<uint32_t>(content.size()));
        index.parse(437, static_cast<uint32_t>(content.size()), crc);
        EXPECT_EQ(whole.value(), crc.value()) << content.substr(0, 40);
        // The parse above changed the buffer, so the original bytes are put back before the second
        // run, which starts from a freshly reset checksum.
        std::memcpy(index.buffer(), content.data(), content.size());
        index.buffer()[content.size()] = '\0';
        Crc32 fresh;
        fresh.reset();
        index.parse(437, static_cast<uint32_t>(content.size()), fresh);
        EXPECT_EQ(expected.value(), fresh.value()) << content.substr(0, 40);
    }
}

TEST_F(PageIndexTest, LooksUpByNumberAndExactRoute) {
    // The two lines numbered 7 have routes that differ only in the case of one letter, so a lookup
    // by number gives the first and a lookup by exact route can reach either.
    ASSERT_EQ(3, load("7\t0\t0\t0\tEN\t/dos/Zorda\tFirst\n"
                      "8\t0\t0\t0\tEN\t/b\tB\n"
                      "7\t0\t0\t0\tEN\t/dos/zorda\tSecond\n"));
    EXPECT_EQ(0, index.findByNumber(7)) << "the first match wins";
    EXPECT_EQ(1, index.findByNumber(8));
    EXPECT_EQ(-1, index.findByNumber(9));
    EXPECT_EQ(2, index.findByRoute("/dos/zorda"));
    EXPECT_EQ(0, index.findByRoute("/dos/Zorda"));
    EXPECT_EQ(-1, index.findByRoute("/DOS/ZORDA")) << "case matters in routes";
    // The start of a route is not a match; the whole route has to be equal.
    EXPECT_EQ(-1, index.findByRoute("/dos"));
    index.clear();
    EXPECT_EQ(0, index.count());
    EXPECT_EQ(-1, index.findByNumber(7));
    EXPECT_EQ('\0', index.buffer()[0]);
}

TEST_F(PageIndexTest, CountsOtherNamesOfAPageApart) {
    // A line whose second number is its own opens that page under another name.
    ASSERT_EQ(4, load("4\t0\t0\t0\tEN\t/Analysis_of_variance\tAnalysis of variance\n"
                      "4\t4\t0\t0\tEN\t/ANOVA\tANOVA\n"
                      "5\t4\t1\t0\tEN\t/Analysis_of_variance/Two\tTwo ways\n"
                      "6\t0\t0\t0\tEN\t/b\tB\n"));
    EXPECT_EQ(3, index.pageCount());
    EXPECT_EQ(1, index.findByRoute("/ANOVA"));
    EXPECT_EQ(4, index.entry(index.findByRoute("/ANOVA")).number);
    index.clear();
    EXPECT_EQ(0, index.pageCount());
}

// Each page once, whatever the second field says: an export that writes
// every line's own number there (the format leaves the field free) counts
// all its pages, and other names of a page never count.
TEST_F(PageIndexTest, CountsEachPageNumberOnce) {
    struct CountCase {
        const char* what;
        std::string lines;
        int16_t pages;
    };
    std::string own;
    for (int number = 1; number <= 45; ++number) {
        own += std::to_string(number) + "\t" + std::to_string(number) + "\t0\t0\tEN\t/p" +
               std::to_string(number) + "\tP\n";
    }
    // What is counted is distinct first numbers. In the redirect case the lines are numbered 3, 3
    // and 4, which gives 2, and the order of a redirect and its page makes no difference. A number
    // that occurs only on redirect lines still counts once.
    const CountCase cases[] = {
        {"every second field the line's own number", own, 45},
        {"every second field zero", "1\t0\t0\t0\tEN\t/a\tA\n2\t0\t0\t0\tEN\t/b\tB\n", 2},
        {"a redirect line before its page",
         "3\t3\t0\t0\tEN\t/c-old\tC\n3\t0\t0\t0\tEN\t/c\tC\n4\t3\t1\t0\tEN\t/c/d\tD\n", 2},
        {"two names of a page and no line of its own",
         "7\t7\t0\t0\tEN\t/x\tX\n7\t7\t0\t0\tEN\t/y\tY\n", 1},
        {"a redirect to a page the index lacks", "9\t9\t0\t0\tEN\t/z\tZ\n", 1},
    };
    for (const CountCase& c : cases) {
        ASSERT_GT(load(c.lines), 0) << c.what;
        EXPECT_EQ(c.pages, index.pageCount()) << c.what;
    }
}

TEST(FormatDateTest, GivesTheCivilDate) {
    // The values sit on edges: the last second of a day and the first of the next, 29 February in
    // 2000, which is a leap year, and 1 March 2100, which comes 59 days after New Year because
    // 2100 is not one. The last is the largest 32-bit value.
    const struct {
        uint32_t seconds;
        const char* date;
    } cases[] = {
        {0, "1970-01-01"},          {86399, "1970-01-01"},       {86400, "1970-01-02"},
        {951782400, "2000-02-29"},  {951868800, "2000-03-01"},   {946684799, "1999-12-31"},
        {1700000000, "2023-11-14"}, {4107542400u, "2100-03-01"}, {4294967295u, "2106-02-07"},
    };
    for (const auto& c : cases) {
        // One byte more than the function may use, filled with '#', so that a write past the end
        // shows up.
        char out[dateTextSize + 1];
        std::memset(out, '#', sizeof out);
        formatDate(c.seconds, out);
        EXPECT_STREQ(c.date, out) << c.seconds;
        EXPECT_EQ('#', out[dateTextSize]) << "nothing beyond 11 bytes is written";
    }
}

// The name is 'P', the number padded with zeros to seven digits and ".TXT": eight characters and
// three, which fits a DOS file name. The largest 16-bit number has five digits, so the width never
// changes.
TEST(PageFileNameTest, NamesThePageFile) {
    const struct {
        uint16_t number;
        const char* name;
    } cases[] = {
        {1, "P0000001.TXT"}, {42, "P0000042.TXT"}, {65535, "P0065535.TXT"}, {0, "P0000000.TXT"}};
    for (const auto& c : cases) {
        char out[pageFileNameSize + 1];
        std::memset(out, '#', sizeof out);
        pageFileName(c.number, out);
        EXPECT_STREQ(c.name, out);
        EXPECT_EQ('#', out[pageFileNameSize]);
    }
}

}  // namespace
