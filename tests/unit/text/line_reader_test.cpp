#include "text/line_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// One line as the tests see it: key and value as strings, or "no key".
struct Seen {
    bool hasKey;
    std::string key;
    std::string value;
};

std::vector<Seen> readAll(const char* text) {
    std::vector<Seen> lines;
    LineReader reader;
    reader.start(text);
    KeyValueLine line;
    while (reader.next(line)) {
        Seen seen;
        seen.hasKey = line.keyStart != nullptr;
        if (seen.hasKey) {
            EXPECT_NE(nullptr, line.valueStart);
            EXPECT_GE(line.valueLength, 0);
            seen.key.assign(line.keyStart, line.keyEnd);
            seen.value.assign(line.valueStart, static_cast<size_t>(line.valueLength));
        } else {
            EXPECT_EQ(nullptr, line.valueStart);
            EXPECT_EQ(0, line.valueLength);
        }
        lines.push_back(seen);
        if (lines.size() > 100)
            break;  // a reader that never ends is a failure, not a hang
    }
    return lines;
}

struct SingleLineCase {
    const char* text;
    const char* key;  // null: the line holds no key
    const char* value;
};

TEST(LineReader, OneLineInEveryForm) {
    const SingleLineCase cases[] = {
        {"KEY=value\r\n", "KEY", "value"},
        {"KEY=value\n", "KEY", "value"},
        {"KEY=value\r", "KEY", "value"},
        {"KEY=value", "KEY", "value"},
        {"\xEF\xBB\xBFKEY=value", "KEY", "value"},
        {"  \tSERVER \t= \t\"ftp.example.org\"  \r\n", "SERVER", "ftp.example.org"},
        {"KEY = \"  padded  \"", "KEY", "  padded  "},
        {"KEY=\"", "KEY", "\""},
        {"KEY=\"\"", "KEY", ""},
        {"KEY=\"open", "KEY", "\"open"},
        {"KEY=a\"b\"", "KEY", "a\"b\""},
        {"KEY=a=b=c", "KEY", "a=b=c"},
        {"PORT=", "PORT", ""},
        {"PORT =   \t", "PORT", ""},
        {"=value", "", "value"},
        {"ONE TWO = x", "ONE TWO", "x"},
        {"; KEY=value", nullptr, nullptr},
        {"  # KEY=value", nullptr, nullptr},
        {"[section]", nullptr, nullptr},
        {"no equals sign", nullptr, nullptr},
        {"   ", nullptr, nullptr},
        {"KEY;=v", "KEY;", "v"},
    };
    for (const SingleLineCase& c : cases) {
        std::vector<Seen> lines = readAll(c.text);
        ASSERT_EQ(1u, lines.size()) << '"' << c.text << '"';
        EXPECT_EQ(c.key != nullptr, lines[0].hasKey) << '"' << c.text << '"';
        if (c.key != nullptr) {
            EXPECT_EQ(c.key, lines[0].key) << '"' << c.text << '"';
            EXPECT_EQ(c.value, lines[0].value) << '"' << c.text << '"';
        }
    }
}

struct CountCase {
    const char* text;
    size_t lines;
};

TEST(LineReader, LineEndsAndTextEnds) {
    const CountCase cases[] = {
        {"", 0},
        {"\xEF\xBB\xBF", 0},
        {"\x1A", 0},
        {"\xEF\xBB\xBF\x1A"
         "A=1",
         0},
        {"\n", 1},
        {"\r\n\r\n", 2},
        {"\n\r", 2},  // LF then a lone CR: two empty lines
        {"\r\r\n", 2},
        {"A=1\r\nB=2\nC=3\rD=4", 4},
        {"A=1\x1A"
         "B=2\r\n",
         1},
        {"A=1\r\n\x1A\r\nB=2", 1},
        {"A=1\x1A", 1},
    };
    for (const CountCase& c : cases)
        EXPECT_EQ(c.lines, readAll(c.text).size()) << '"' << c.text << '"';

    // A NUL inside a buffer ends the text just as Ctrl-Z does.
    const char withNul[] = "A=1\nB=2\0C=3\n";
    std::vector<Seen> lines = readAll(withNul);
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("B", lines[1].key);
    EXPECT_EQ("2", lines[1].value);
}

TEST(LineReader, ByteOrderMarkNeedsAllThreeBytes) {
    std::vector<Seen> lines = readAll(
        "\xEF\xBB"
        "A=1");
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(
        "\xEF\xBB"
        "A",
        lines[0].key);
}

TEST(LineReader, PointersDescribeTheLine) {
    const char text[] = "K=v\r\n; note\nX=1";
    LineReader reader;
    reader.start(text);
    KeyValueLine line;
    ASSERT_TRUE(reader.next(line));
    EXPECT_EQ(text, line.lineStart);
    EXPECT_EQ(text + 3, line.lineEnd);
    EXPECT_EQ(text, line.keyStart);
    EXPECT_EQ(text + 1, line.keyEnd);
    EXPECT_EQ(text + 2, line.valueStart);
    ASSERT_TRUE(reader.next(line));
    EXPECT_EQ(text + 5, line.lineStart);
    EXPECT_EQ(text + 11, line.lineEnd);
    EXPECT_EQ(nullptr, line.keyStart);
    ASSERT_TRUE(reader.next(line));
    EXPECT_EQ(text + 12, line.lineStart);
    EXPECT_EQ(text + 15, line.lineEnd);
    EXPECT_FALSE(reader.next(line));
    EXPECT_FALSE(reader.next(line));  // stays at the end
}

struct KeyCase {
    const char* text;
    const char* name;
    bool matches;
};

TEST(LineReader, KeyIsIgnoresTheKeysCase) {
    const KeyCase cases[] = {
        {"server=x", "SERVER", true},
        {"SeRvEr = x", "SERVER", true},
        {"SERVER=x", "SERVER", true},
        {"SERVERX=x", "SERVER", false},
        {"SERV=x", "SERVER", false},
        {"PORT=", "PORT", true},
        {"=x", "", true},  // an empty key only equals an empty name
        {"=x", "PORT", false},
        {"; SERVER=x", "SERVER", false},
        {"SERVER", "SERVER", false},
        {"server=x", "server", false},  // the name is given in capitals
    };
    for (const KeyCase& c : cases) {
        LineReader reader;
        reader.start(c.text);
        KeyValueLine line;
        ASSERT_TRUE(reader.next(line)) << c.text;
        EXPECT_EQ(c.matches, line.keyIs(c.name)) << c.text << " / " << c.name;
    }
}

TEST(LineReader, CopyValueCutsToTheBuffer) {
    LineReader reader;
    reader.start("PATH = 01234567890123456789\r\n");
    KeyValueLine line;
    ASSERT_TRUE(reader.next(line));
    ASSERT_EQ(20, line.valueLength);

    char small[10];
    memset(small, 'X', sizeof small);
    line.copyValue(small, 8);
    EXPECT_STREQ("0123456", small);
    EXPECT_EQ('X', small[8]);

    char large[32];
    line.copyValue(large, sizeof large);
    EXPECT_STREQ("01234567890123456789", large);

    char exact[21];
    line.copyValue(exact, sizeof exact);
    EXPECT_STREQ("01234567890123456789", exact);

    char one[1] = {'X'};
    line.copyValue(one, 1);
    EXPECT_EQ('\0', one[0]);

    // A line without a key copies as an empty value.
    reader.start("# comment");
    ASSERT_TRUE(reader.next(line));
    char none[4] = "abc";
    line.copyValue(none, sizeof none);
    EXPECT_STREQ("", none);
}

}  // namespace

// A value past 32767 characters keeps its first 32767, quoted or not; the
// quotes of a long value are taken off like those of a short one.
TEST(LineReader, ValuesPastTheirLimitKeepTheirStart) {
    struct Case {
        size_t length;
        bool quoted;
    };
    const Case cases[] = {{32767, false}, {32768, false}, {32766, true}, {40000, true}};
    for (const Case& c : cases) {
        std::string value;
        for (size_t i = 0; i < c.length; ++i)
            value.push_back(static_cast<char>('a' + i % 26));
        std::string text = "KEY = " + (c.quoted ? "\"" + value + "\"" : value) + "\nNEXT=1\n";
        std::vector<Seen> lines = readAll(text.c_str());
        ASSERT_EQ(2u, lines.size()) << c.length;
        size_t kept = c.length < 32767 ? c.length : 32767;
        EXPECT_EQ(value.substr(0, kept), lines[0].value) << c.length;
        EXPECT_EQ("1", lines[1].value) << c.length;
    }
}
