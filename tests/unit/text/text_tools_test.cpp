#include "text/text_tools.h"
#include "text/path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct CompareCase {
    const char* a;
    const char* b;
    int16_t expected;
};

TEST(TextTools, CompareNoCaseFoldsAsciiOnly) {
    const CompareCase cases[] = {
        {"abc", "ABD", -1},
        {"ABC", "ab", 1},
        {"server", "SERVER", 0},
        {"", "", 0},
        {"", "a", -1},
        {"a", "", 1},
        // Bytes above 127 compare as unsigned and are not folded.
        {"\x84", "\x8E", -1},
        {"\xE4", "\xC4", 1},
        {"\x80", "z", 1},
        {"[", "a", 1},  // '[' sits after 'A'..'Z' once 'a' is folded to 'A'
    };
    for (const CompareCase& c : cases)
        EXPECT_EQ(c.expected, compareNoCase(c.a, c.b)) << c.a << " / " << c.b;
}

TEST(TextTools, UpcaseChangesOnlyAsciiLetters) {
    char text[] = "abz AZ 09 {\x84\xE4}";
    upcase(text);
    EXPECT_STREQ("ABZ AZ 09 {\x84\xE4}", text);
}

TEST(TextTools, CopyBoundedCutsAndClearsTheRest) {
    char buffer[8];
    memset(buffer, 'X', sizeof buffer);
    copyBounded(buffer, "abc", sizeof buffer);
    EXPECT_STREQ("abc", buffer);
    for (size_t i = 3; i < sizeof buffer; ++i)
        EXPECT_EQ('\0', buffer[i]) << i;

    copyBounded(buffer, "0123456789", sizeof buffer);
    EXPECT_STREQ("0123456", buffer);

    char guarded[6];
    memset(guarded, 'X', sizeof guarded);
    copyBounded(guarded, "long text", 4);
    EXPECT_STREQ("lon", guarded);
    EXPECT_EQ('X', guarded[4]);  // nothing past the given size is touched

    copyBounded(guarded, "anything", 1);
    EXPECT_EQ('\0', guarded[0]);
}

TEST(TextTools, ShortenInMiddleKeepsBothEnds) {
    struct Case {
        const char* source;
        uint16_t width;
        const char* shortened;
    };
    const Case cases[] = {
        {"https://wiki/a", 20, "https://wiki/a"},
        {"https://wiki/a", 14, "https://wiki/a"},
        {"https://wiki.example/a/long/page", 20, "https://...long/page"},
        {"abcdefghij", 7, "ab...ij"},
        {"abcdefghij", 8, "ab...hij"},
    };
    for (const Case& c : cases) {
        char out[64];
        shortenInMiddle(out, c.source, c.width);
        EXPECT_STREQ(c.shortened, out) << c.source << " in " << c.width;
    }
}

TEST(TextTools, BlanksAreSpacesAndTabsOnly) {
    const char text[] = " \t x \t\r";
    EXPECT_EQ(text + 3, skipBlanks(text));
    EXPECT_EQ(text + 7, skipBlanks(text + 7));  // NUL stops it
    const char crFirst[] = "\r x";
    EXPECT_EQ(crFirst, skipBlanks(crFirst));

    const char value[] = "ab \t ";
    EXPECT_EQ(value + 2, trimEnd(value, value + 5));
    const char blanks[] = "   ";
    EXPECT_EQ(blanks + 1, trimEnd(blanks + 1, blanks + 3));  // never before start
    EXPECT_EQ(blanks, trimEnd(blanks, blanks));
}

TEST(TextTools, LineEndsAndByteOrderMark) {
    const char ends[] = {'\0', '\r', '\n', 26};
    for (char ch : ends)
        EXPECT_TRUE(isLineEnd(ch)) << int(ch);
    const char others[] = {' ', '\t', 'a', 27, 12, '\x8A'};
    for (char ch : others)
        EXPECT_FALSE(isLineEnd(ch)) << int(ch);

    const char bom[] = "\xEF\xBB\xBFKEY";
    EXPECT_EQ(bom + 3, skipByteOrderMark(bom));
    const char partial[] =
        "\xEF\xBB"
        "xKEY";
    EXPECT_EQ(partial, skipByteOrderMark(partial));
    const char shortText[] = "\xEF";
    EXPECT_EQ(shortText, skipByteOrderMark(shortText));
    const char empty[] = "";
    EXPECT_EQ(empty, skipByteOrderMark(empty));
}

struct DecimalCase {
    const char* text;
    uint32_t value;
    int consumed;  // characters up to the end position
};

TEST(TextTools, ParseDecimalBehavesLikeAtol) {
    const DecimalCase cases[] = {
        {"42", 42, 2},
        {"  \t\r\n 17 rest", 17, 8},
        {"+5", 5, 2},
        {"-1", 0xFFFFFFFFu, 2},
        {"-0", 0, 2},
        {"0042x", 42, 4},
        {"4294967295", 4294967295u, 10},
        {"4294967296", 0, 10},  // wraps in 32 bits
        {"4294967297", 1, 10},
        {"", 0, 0},
        {"abc", 0, 0},
        {"   ", 0, 0},  // no digits: end stays at the start
        {"-", 0, 0},
        {"+-3", 0, 0},  // one sign only
        {"- 3", 0, 0},
        {"12 34", 12, 2},
    };
    for (const DecimalCase& c : cases) {
        const char* end = nullptr;
        EXPECT_EQ(c.value, parseDecimal(c.text, &end)) << '"' << c.text << '"';
        EXPECT_EQ(c.text + c.consumed, end) << '"' << c.text << '"';
        EXPECT_EQ(c.value, parseDecimal(c.text)) << '"' << c.text << '"';
    }
}

struct HexCase {
    const char* text;
    bool ok;
    uint32_t value;
    int consumed;
};

TEST(TextTools, ParseHex32ReadsDigitsAfterWhiteSpace) {
    const HexCase cases[] = {
        {"cbf43926", true, 0xCBF43926u, 8},
        {"CBF43926 9 P0000001.TXT", true, 0xCBF43926u, 8},
        {"\r\n  \t352441c2\n", true, 0x352441C2u, 13},
        {"0", true, 0, 1},
        {"fFaA09", true, 0xFFAA09u, 6},
        {"12g", true, 0x12u, 2},
        {"xyz", false, 0, 0},
        {"", false, 0, 0},
        {" \r\n", false, 0, 0},
        {"g1", false, 0, 0},
        {"00000000CBF43926", true, 0xCBF43926u, 16},
        {"1CBF43926", false, 0, 0},
    };
    for (const HexCase& c : cases) {
        uint32_t value = 0x5A5A5A5Au;
        const char* end = nullptr;
        EXPECT_EQ(c.ok, parseHex32(c.text, value, &end)) << '"' << c.text << '"';
        EXPECT_EQ(c.ok ? c.value : 0x5A5A5A5Au, value) << '"' << c.text << '"';
        EXPECT_EQ(c.text + c.consumed, end) << '"' << c.text << '"';
    }
}

struct JoinCase {
    const char* folder;
    const char* part;
    const char* local;
    const char* remote;
};

TEST(TextTools, JoinPathAddsOneSeparator) {
    const JoinCase cases[] = {
        {"C:", "CACHE", "C:\\CACHE", "C:/CACHE"},
        {"C:\\", "CACHE", "C:\\CACHE", "C:\\/CACHE"},
        {"", "CACHE", "\\CACHE", "/CACHE"},
        {"C:\\QUARVEL\\CACHE\\EN", "P0000042.TXT", "C:\\QUARVEL\\CACHE\\EN\\P0000042.TXT",
         "C:\\QUARVEL\\CACHE\\EN/P0000042.TXT"},
        {"wiki/", "EN", "wiki/\\EN", "wiki/EN"},
        {"wiki", "EN", "wiki\\EN", "wiki/EN"},
        {"/", "WIKI.INI", "/\\WIKI.INI", "/WIKI.INI"},
        {"EN", "", "EN\\", "EN/"},
    };
    for (const JoinCase& c : cases) {
        char out[64];
        memset(out, 'X', sizeof out);
        joinPath(out, c.folder, c.part);
        EXPECT_STREQ(c.local, out);
        memset(out, 'X', sizeof out);
        joinRemotePath(out, c.folder, c.part);
        EXPECT_STREQ(c.remote, out);
    }
}

TEST(TextTools, JoinPathInPlace) {
    char path[64] = "C:\\CACHE";
    joinPath(path, path, "EN");
    EXPECT_STREQ("C:\\CACHE\\EN", path);
    joinPath(path, path, "INDEX.TXT");
    EXPECT_STREQ("C:\\CACHE\\EN\\INDEX.TXT", path);

    char remote[64] = "";
    joinRemotePath(remote, remote, "EN");
    EXPECT_STREQ("/EN", remote);

    char mixed[64] = "a;";
    appendPathPart(mixed, mixed, "b", ';');
    EXPECT_STREQ("a;b", mixed);
}

}  // namespace

#include "base/notify.h"

namespace {

class Recorder : public StatusSink {
public:
    std::string last;
    int calls = 0;
    void status(const char* text) override {
        last = text;
        ++calls;
    }
};

TEST(Notify, FormatsAndCutsAt159Characters) {
    Recorder sink;
    notify(sink, "Downloading %s %s", "EN", "P0000042.TXT");
    EXPECT_EQ("Downloading EN P0000042.TXT", sink.last);
    EXPECT_EQ(1, sink.calls);

    std::string longText(300, 'x');
    notify(sink, "%s", longText.c_str());
    EXPECT_EQ(std::string(159, 'x'), sink.last);
    EXPECT_EQ(2, sink.calls);
}

}  // namespace
