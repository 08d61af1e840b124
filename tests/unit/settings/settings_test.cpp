/*
 * Feeds short settings texts to parseSettings and checks the fields it fills, its true or false
 * result and the notes it leaves about lines it could not use. A Settings object starts with
 * defaults, and each accepted line overwrites one field, so every case begins with a new object
 * and a refused value shows as a field that kept its earlier content. Refusals are described in an
 * optional SettingsProblem, while lines that are no setting are noted in the Settings object
 * itself. SettingsTail is tested apart: it takes text in pieces and judges whether a setting or a
 * zero byte occurs in it.
 */
#include "settings/settings.h"
#include "settings/settings_tail.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "text/line_reader.h"

namespace {

// No parsing happens here: the constructor alone supplies these values. The refusal tests below
// lean on them, for instance on port 21 and code page 437.
TEST(Settings, DefaultsStandWithoutAFile) {
    Settings settings;
    EXPECT_STREQ(settings.server, "ftp.velkarro.example");
    EXPECT_EQ(settings.port, 21);
    EXPECT_STREQ(settings.user, "anonymous");
    EXPECT_STREQ(settings.password, "dosview@");
    EXPECT_STREQ(settings.path, "/WIKI");
    EXPECT_STREQ(settings.lang, "EN");
    EXPECT_EQ(settings.codePage, 437);
    EXPECT_STREQ(settings.cache, "");
    EXPECT_STREQ(settings.source, "");
}

struct TextCase {
    // The text of a settings file, not its path.
    const char* file;
    const char* field;  // which field to look at
    const char* expected;
};

std::string fieldOf(const Settings& s, const std::string& field) {
    if (field == "server")
        return s.server;
    if (field == "user")
        return s.user;
    if (field == "password")
        return s.password;
    if (field == "path")
        return s.path;
    if (field == "lang")
        return s.lang;
    if (field == "cache")
        return s.cache;
    if (field == "source")
        return s.source;
    if (field == "proxy")
        return s.proxy;
    // Not a text field but a flag, put into words so that the same table can check it. USER or
    // PASSWORD sets it, even with an empty value; SERVER does not.
    if (field == "login")
        return s.loginGiven ? "given" : "not given";
    // No row of TextValues expects this, so a misspelt field name there fails instead of passing
    // unnoticed.
    return "?";
}

TEST(Settings, TextValues) {
    // Keys match in either case but as a whole, so SERVERS and SERV leave SERVER alone. A
    // semicolon starts a remark at the head of a line, not inside a value. A pair of quotes is
    // removed and protects a trailing blank, while a single quote is kept as text. A folder loses
    // its last backslash unless it is a root such as D:\. Of two lines with the same key the later
    // one wins, and the byte 0x1A ends the text.
    const TextCase cases[] = {
        {"Lang=hu\n", "lang", "HU"},
        {"PASSWORD=\"secret \"\n", "password", "secret "},
        {"PASSWORD=\"\n", "password", "\""},
        {"SERVER\n", "server", "ftp.velkarro.example"},
        {"; SERVER=a\n# SERVER=b\n", "server", "ftp.velkarro.example"},
        {"[net]\nSERVER=c\n", "server", "c"},
        {"USER=bob ; x\n", "user", "bob ; x"},
        {"SERVERS=x\nSERV=y\n", "server", "ftp.velkarro.example"},
        {"SERVER=a\nSERVER=b\n", "server", "b"},
        {"CACHE=D:\\WIKI\\\n", "cache", "D:\\WIKI"},
        {"CACHE=D:\\\n", "cache", "D:\\"},
        {"source = A:\\VELKARRO\\\n", "source", "A:\\VELKARRO"},
        {"SOURCE=A:\\\n", "source", "A:\\"},
        {"SOURCE=\n", "source", ""},
        {"SOURCE=http://wiki.example.org/\n", "source", "http://wiki.example.org/"},
        {"proxy = 10.0.0.1:3128\n", "proxy", "10.0.0.1:3128"},
        {"SERVER=x\n", "login", "not given"},
        {"USER=reader\n", "login", "given"},
        {"password=\n", "login", "given"},
        {"\xEF\xBB\xBFUSER=first\n", "user", "first"},
        {"USER=a\x1AUSER=b\n", "user", "a"},
        {"PATH=/export\r\nUSER=x\r\n", "path", "/export"},
        {"USER=0123456789012345678901234567890123456789ABC\n", "user",
         "0123456789012345678901234567890123456789ABC"},
        // The longest values that fit, whole.
        {"PASSWORD=\"012345678901234567890123456789012345678901234567890123456789 !\"\n",
         "password", "012345678901234567890123456789012345678901234567890123456789 !"},
        {"CACHE=C:\\0123456789012345678901234567890123456789012345678901234567890123456789abcdef\n",
         "cache",
         "C:\\0123456789012345678901234567890123456789012345678901234567890123456789abcdef"},
    };
    for (const TextCase& c : cases) {
        Settings settings;
        // True for each row: an unknown key or a line without an equals sign is passed over, not
        // refused.
        EXPECT_TRUE(parseSettings(settings, c.file)) << c.file;
        EXPECT_EQ(fieldOf(settings, c.field), c.expected) << c.file;
    }
}

TEST(Settings, FoldersAreKeptAsLongAsTheirUsersKeepThem) {
    // The cache store keeps 79 characters of its folder: CACHE keeps one
    // more, so that the start can refuse a longer folder instead of using
    // it cut, which would name another one.
    for (size_t length : {63u, 64u, 79u, 80u, 120u}) {
        // The drive prefix takes 3 characters, so the folder comes out exactly length characters
        // long.
        std::string folder = "C:\\" + std::string(length - 3, 'C');
        Settings settings;
        EXPECT_TRUE(parseSettings(settings, ("CACHE=" + folder + "\nSOURCE=" + folder).c_str()));
        // Where the folder is shorter than the limit, substr returns it whole, so one check serves
        // both cases. At length 80, CACHE still holds everything and SOURCE has lost its last
        // character.
        EXPECT_EQ(settings.cache, folder.substr(0, 80)) << length;
        EXPECT_EQ(settings.source, folder.substr(0, 79)) << length;
    }
}

TEST(Settings, Numbers) {
    struct Case {
        const char* file;
        bool valid;
        // The port after parsing. For a refused value this is the default, or what another line of
        // the same text set.
        uint16_t port;
    } const cases[] = {
        {"  port = 2121  \n", true, 2121},
        {"PORT=65535\n", true, 65535},
        {"PORT=1\n", true, 1},
        {"PORT=21 x\n", true, 21},
        {"PORT=+80\n", true, 80},
        {"PORT=00000000021\n", true, 21},
        // No number that could name a port, and none that wraps into one.
        {"PORT=\n", false, 21},
        {"PORT=0\n", false, 21},
        {"PORT=-1\n", false, 21},
        {"PORT=65536\n", false, 21},
        {"PORT=99561\n", false, 21},
        {"PORT=65557\n", false, 21},
        {"PORT=12345678\n", false, 21},
        {"PORT=ftp\n", false, 21},
        // Either half of a number cut by a blank could be the port meant.
        {"PORT=2 1\n", false, 21},
        {"PORT=21\t 8\n", false, 21},
        {"PORT=99561\nPORT=2121\n", false, 2121},
    };
    for (const Case& c : cases) {
        Settings settings;
        SettingsProblem problem;
        // One bad line makes the result false for good: PORT=99561 followed by PORT=2121 ends with
        // port 2121 but still reports the port problem. PORT=65557 would wrap to 21 in 16 bits,
        // which is also the default, so the result and the problem tell it apart, not the port.
        EXPECT_EQ(parseSettings(settings, c.file, &problem), c.valid) << c.file;
        EXPECT_EQ(settings.port, c.port) << c.file;
        EXPECT_EQ(problem.kind, c.valid ? SettingsProblem::none : SettingsProblem::port) << c.file;
    }
}

TEST(Settings, ValuesTooLongAreRefusedWhole) {
    struct Case {
        const char* key;
        const char* field;
        size_t longest;
    } const cases[] = {
        {"SERVER", "server", 79},
        {"USER", "user", 63},
        {"PASSWORD", "password", 63},
        {"PATH", "path", 79},
    };
    // CACHE and SOURCE are the start-up's to refuse, in words of its own;
    // LANG is cut to the three letters of a code (LanguageIsCutToItsCode).
    for (const Case& c : cases) {
        // A line after the refused one still counts.
        const bool server = std::string(c.key) == "SERVER";
        // The extra line must set another key than the one under test, or it would overwrite the
        // value being checked.
        const std::string after = server ? "PATH=/after\n" : "SERVER=after\n";
        // The limit itself, one past it and far past it: for SERVER these are 79, 80 and 119
        // characters.
        for (size_t length : {c.longest, c.longest + 1, c.longest + 40}) {
            std::string value(length, 'X');
            std::string file = std::string(c.key) + "=" + value + "\n" + after;
            Settings settings;
            SettingsProblem problem;
            const bool fits = length <= c.longest;
            EXPECT_EQ(parseSettings(settings, file.c_str(), &problem), fits) << file;
            // Checked for both outcomes, since a refusal must not end the parsing.
            EXPECT_EQ(fieldOf(settings, server ? "path" : "server"), server ? "/after" : "after");
            if (fits) {
                EXPECT_EQ(problem.kind, SettingsProblem::none) << file;
                EXPECT_EQ(fieldOf(settings, c.field), value) << file;
                continue;
            }
            EXPECT_EQ(problem.kind, SettingsProblem::tooLong) << file;
            EXPECT_STREQ(problem.key, c.key) << file;
            EXPECT_EQ(problem.longest, c.longest) << file;
            // Compared with a new Settings object: the refused value leaves the default in place,
            // not a shortened copy of itself.
            EXPECT_EQ(fieldOf(settings, c.field), fieldOf(Settings(), c.field)) << file;
        }
    }
}

TEST(Settings, LanguageIsCutToItsCode) {
    Settings settings;
    SettingsProblem problem;
    // Cutting is no refusal here: the result stays true and no problem is noted, unlike a USER or
    // PATH that is too long.
    EXPECT_TRUE(parseSettings(settings, "LANG=english\n", &problem));
    EXPECT_EQ(problem.kind, SettingsProblem::none);
    EXPECT_STREQ(settings.lang, "ENG");
}

TEST(Settings, TheFirstProblemIsTheOneDescribed) {
    Settings settings;
    SettingsProblem problem;
    // Three lines that are each refused; the user name, with 64 characters, is one over its limit.
    // The problem describes the port alone, but the other two fields keep their defaults as well.
    const std::string file = "PORT=0\nCODEPAGE=850\nUSER=" + std::string(64, 'u') + "\n";
    EXPECT_FALSE(parseSettings(settings, file.c_str(), &problem));
    EXPECT_EQ(problem.kind, SettingsProblem::port);
    EXPECT_EQ(settings.codePage, 437);
    EXPECT_STREQ(settings.user, "anonymous");
}

TEST(Settings, ASourceIsCutForTheStartUpToRefuse) {
    Settings settings;
    std::string file = "SOURCE=A:\\" + std::string(100, 'v') + "\n";
    SettingsProblem problem;
    EXPECT_TRUE(parseSettings(settings, file.c_str(), &problem));
    // The value has 3 + 100 = 103 characters and fills the field up to its terminator. A
    // completely full field is the sign of a possible cut, as parseSettings itself returns true.
    EXPECT_EQ(std::strlen(settings.source), sizeof settings.source - 1);
}

TEST(Settings, CodePage) {
    struct Case {
        const char* file;
        bool valid;
        uint16_t codePage;
    } const cases[] = {
        {"CODEPAGE=852\n", true, 852},
        {"CODEPAGE=437\n", true, 437},
        {"CODEPAGE=852abc\n", true, 852},
        {"CODEPAGE=850\n", false, 437},
        {"CODEPAGE=\n", false, 437},
        {"CODEPAGE=850\nCODEPAGE=852\n", false, 852},
        {"CODEPAGE=852\nCODEPAGE=850\n", false, 852},
        // 852 and 437 past 16 bits: no number wraps into a code page.
        {"CODEPAGE=66388\n", false, 437},
        {"CODEPAGE=65973\n", false, 437},
    };
    for (const Case& c : cases) {
        Settings settings;
        // The result remembers a refusal even when another line is accepted: 850 and then 852
        // gives false with code page 852, and the reverse order gives the same. For 65973, which
        // is 65536 + 437, the field would look right after wrapping, so the false result is what
        // counts.
        EXPECT_EQ(parseSettings(settings, c.file), c.valid) << c.file;
        EXPECT_EQ(settings.codePage, c.codePage) << c.file;
    }
}

}  // namespace

TEST(SettingsTail, TellsARemarkFromASettingInPiecesOfAnySize) {
    struct TailCase {
        // A std::string and not a char pointer, because two rows contain a zero byte and need
        // their length given.
        std::string text;
        SettingsTail::Verdict verdict;
    };
    using V = SettingsTail::Verdict;
    // A line counts as a setting when it is no remark and has a key before the equals sign, so
    // "=5" does not count. The line need not be finished, and a lone CR ends a line just as LF
    // does. A zero byte gets its own verdict, but not after 0x1A, where reading stops.
    const TailCase cases[] = {
        {"", V::remarksOnly},
        {"; a remark\r\n# another\n[section]\r\n\r\n  \t \n", V::remarksOnly},
        {"no key on this line\r\n=5\r\n  = 6\n", V::remarksOnly},
        {"ND OF A CUT REMARK\r\n; more\r\n", V::remarksOnly},
        {"; remark\r\nSERVER=x\r\n", V::setting},
        {"  port = 21", V::setting},
        {"; remark = with an equals sign\r\n", V::remarksOnly},
        {std::string("; x\0 y", 6), V::zeroByte},
        {std::string("; x\x1A\0SERVER=x", 13), V::remarksOnly},
        {"; x\rPORT=2", V::setting},
    };
    for (const TailCase& c : cases) {
        SettingsTail whole;
        // The length is passed in 16 bits, so a row has to stay below 65536 bytes.
        whole.take(c.text.data(), static_cast<uint16_t>(c.text.size()));
        EXPECT_EQ(c.verdict, whole.verdict()) << c.text;
        // The same text again, one byte per call. This fails if the state of a line, such as a
        // remark or a key already begun, is lost between calls. For the empty row take() is never
        // called, and the verdict must still be remarksOnly.
        SettingsTail bytes;
        for (char ch : c.text) {
            bytes.take(&ch, 1);
        }
        EXPECT_EQ(c.verdict, bytes.verdict()) << c.text;
    }
}

TEST(Settings, TheFirstLineThatIsNoSettingIsNotedByItsFirstWord) {
    struct StrayCase {
        const char* file;
        // Lines count from 1; 0 means that no stray line was found.
        uint16_t line;
        const char* word;
    };
    const StrayCase cases[] = {
        {"SERVER=x\r\nPORT=21\r\n; remark\r\n[section]\r\n\r\n", 0, ""},
        {"SERVER=x\r\nSERVR = 127.0.0.1\r\nUSR=y\r\n", 2, "SERVR"},
        // The word only: what follows may be a password.
        {"\n\n\tPASSWORD secret\n", 3, "PASSWORD"},
        {"=5\r\n", 1, ""},
        {"A_KEY_FAR_LONGER_THAN_FIFTEEN=1\n", 1, "A_KEY_FAR_LONGE"},
        {"\r\r\nX=1\n", 3, "X"},
    };
    for (const StrayCase& c : cases) {
        Settings settings;
        parseSettings(settings, c.file);
        EXPECT_EQ(c.line, settings.strayLine) << c.file;
        EXPECT_STREQ(c.word, settings.strayWord) << c.file;
    }
}
