/*
 * Feeds short settings texts to parseSettings and checks the fields and the result it leaves in a
 * Settings object. Each case starts from a new object, so a line that is ignored shows up as the
 * default value. Text fields, folder lengths, numbers and the code page have their own tests,
 * because each kind is cut, converted or refused by different rules.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <string>

#include "text/line_reader.h"

namespace {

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
    const char* file;
    const char* field;  // which field to look at
    const char* expected;
};

// Lets one table check different fields by name. An unknown name gives "?", which no case expects,
// so a misspelt field fails instead of passing unnoticed.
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
    if (field == "login")
        return s.loginGiven ? "given" : "not given";
    return "?";
}

TEST(Settings, TextValues) {
    // Among the rules shown: LANG is put in capitals and cut to three letters, a lone quote is
    // kept as text, a later line wins over an earlier one, and byte 0x1A ends the file. A closing
    // backslash is dropped from a folder unless it is the root. USER keeps 39 of the 43 characters
    // given.
    const TextCase cases[] = {
        {"Lang=hu\n", "lang", "HU"},
        {"LANG=english\n", "lang", "ENG"},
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
         "012345678901234567890123456789012345678"},
    };
    for (const TextCase& c : cases) {
        Settings settings;
        // Unknown keys, section headings and lines without an equals sign are skipped and do not
        // make the result false.
        EXPECT_TRUE(parseSettings(settings, c.file)) << c.file;
        EXPECT_EQ(fieldOf(settings, c.field), c.expected) << c.file;
    }
}

TEST(Settings, FoldersAreKeptAsLongAsTheirUsersKeepThem) {
    // The cache store keeps 79 characters of its folder: CACHE keeps one
    // more, so that the start can refuse a longer folder instead of using
    // it cut, which would name another one.
    for (size_t length : {63u, 64u, 79u, 80u, 120u}) {
        // The drive prefix takes three characters, so the whole string is exactly the wanted
        // length.
        std::string folder = "C:\\" + std::string(length - 3, 'C');
        Settings settings;
        EXPECT_TRUE(parseSettings(settings, ("CACHE=" + folder + "\nSOURCE=" + folder).c_str()));
        EXPECT_EQ(settings.cache, folder.substr(0, 80)) << length;
        EXPECT_EQ(settings.source, folder.substr(0, 79)) << length;
    }
}

TEST(Settings, Numbers) {
    // An empty value gives 0, not the default 21. A minus sign is accepted and -1 becomes 65535 in
    // 16 bits; 1234567 less 18 times 65536 leaves 54919.
    struct Case {
        const char* file;
        uint16_t port;
    } const cases[] = {
        {"  port = 2121  \n", 2121}, {"PORT=\n", 0},      {"PORT=65535\n", 65535},
        {"PORT=-1\n", 65535},        {"PORT=21 x\n", 21}, {"PORT=+80\n", 80},
        {"PORT=12345678\n", 54919},  // only "1234567" is read; it wraps in 16 bits
    };
    for (const Case& c : cases) {
        Settings settings;
        parseSettings(settings, c.file);
        EXPECT_EQ(settings.port, c.port) << c.file;
    }
}

TEST(Settings, CodePage) {
    // A refused code page leaves the earlier value in place, and the false result sticks: 850
    // followed by 852 ends with 852 but still returns false.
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
    };
    for (const Case& c : cases) {
        Settings settings;
        EXPECT_EQ(parseSettings(settings, c.file), c.valid) << c.file;
        EXPECT_EQ(settings.codePage, c.codePage) << c.file;
    }
}

}  // namespace
