/*
 * Builds on disk the wikis that the browser tests read. Page sources are written as text files,
 * the Python builder turns them into exports through the shell, and the exports are then copied or
 * trimmed into the states the tests need. The suite set-ups do this once and leave the paths and
 * page numbers in the global wiki, which the fixture in the header reads. Its built flag goes up
 * last, so a step that fails on the way makes every test of the suite fail in SetUp.
 */
#include "tests/support/browser_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace browser_testing {

// ------------------------------------------------------------ files

namespace {

// An empty variable counts as unset. The fallback cuts this file's own path as the compiler was
// given it, so /x/tests/support/browser_fixture.cpp gives /x; a path without a folder before tests
// needs the variable.
std::string sourceRoot() {
    const char* fromEnvironment = std::getenv("QUARVEL_SOURCE");
    if (fromEnvironment != nullptr && fromEnvironment[0] != '\0')
        return fromEnvironment;
    std::string file = __FILE__;
    return file.substr(0, file.rfind("/tests/support/"));
}

}  // namespace

bool shell(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// Within single quotes the shell leaves blanks and dollar signs alone. The text itself must hold
// no single quote, which would end the quoting.
std::string shellQuoted(const std::string& text) {
    return "'" + text + "'";
}

// The folder is made first because a stream creates only the file. The path needs a slash, and a
// file already there is replaced, which the second export relies on.
void writeFile(const std::string& path, const std::string& text) {
    shell("mkdir -p " + shellQuoted(path.substr(0, path.rfind('/'))));
    std::ofstream out(path, std::ios::binary);
    out << text;
}

namespace {

// A file that cannot be opened reads as empty text.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

bool fileExists(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

// ------------------------------------------------------------ the test wiki

std::string sourcePage(const std::string& title, const std::string& route,
                       const std::string& body) {
    return "title: " + title + "\nroute: " + route + "\nupdated: 2024-05-17\n\n" + body;
}

namespace {

// Lines that stay lines: a backslash at the end of a source line breaks the
// paragraph there.
std::string brokenLines(const std::vector<std::string>& lines) {
    std::string text;
    // The last line gets no backslash, as nothing follows it to be kept apart.
    for (size_t i = 0; i < lines.size(); ++i)
        text += lines[i] + (i + 1 < lines.size() ? "\\\n" : "\n");
    return text;
}

}  // namespace

std::string twoDigits(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

namespace {

// The body lines of the long page: links at known places.
//   line 5:  "Alpha" at column 4 (to /a) and "Beta" at column 15 (to second)
//   line 40: "web" at column 4 (a web address)
//   line 97: "Chain" at column 4 (to last)
std::vector<std::string> longPageLines(const char* word, const char* second, const char* last) {
    std::vector<std::string> lines;
    for (int i = 0; i < 100; ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "%s %03d", word, i);
        lines.push_back(text);
    }
    // The reader sees "L05 Alpha then Beta": 4 characters before Alpha, then 5 for the word and 6
    // for " then " put Beta at column 15. A change of wording here moves the columns the tests may
    // count on.
    lines[5] = std::string("L05 [[/a|Alpha]] then [[") + second + "|Beta]]";
    lines[40] = "L40 [[https://example.org/x|web]]";
    lines[97] = std::string("L97 [[") + last + "|Chain]]";
    return lines;
}

void writeWikiSource(const std::string& source) {
    writeFile(source + "/wiki.conf",
              "name = Test Wiki\nlanguages = EN, HU\nweb = https://wiki.example/{lang}{route}\n");
    const std::string en = source + "/EN/";
    writeFile(
        en + "home.txt",
        sourcePage("Home", "/", "Start with [[/c01|the chain]] or [[/long|the long page]].\n"));
    writeFile(en + "long.txt",
              sourcePage("Long page", "/long", brokenLines(longPageLines("Line", "/b", "/c01"))));
    writeFile(en + "a.txt", sourcePage("Alpha", "/a", "The first letter.\n"));
    // A hex escape runs on over every hex digit after it, so the letter that follows one in these
    // strings must not be 0 to 9 or a to f, unless the string is split there.
    writeFile(en + "b.txt", sourcePage("B\xC3\xA9ta", "/b", "The second letter.\n"));
    for (int i = 1; i <= 34; ++i) {
        std::string body = "The end.\n";
        // Each chain page links to the next, up to /c34, which has no link. Only /c02 has a second
        // one, to the page that the first export lists but lacks.
        if (i == 2)
            body = "Next [[/c03]] or [[/gone]]\n";
        else if (i < 34)
            body = "Next [[/c" + twoDigits(i + 1) + "]]\n";
        writeFile(en + "c" + twoDigits(i) + ".txt",
                  sourcePage("Chain " + twoDigits(i), "/c" + twoDigits(i), body));
    }
    std::string big = "```\n";
    // With 6010 lines the page has more than the 6000 line starts the fixture gives the document.
    for (int i = 0; i < 6010; ++i)
        big += "big " + std::to_string(i) + "\n";
    big += "```\n";
    writeFile(en + "big.txt", sourcePage("Big page", "/big", big));
    std::vector<std::string> plain;
    for (int i = 0; i < 10; ++i)
        plain.push_back("Plain " + std::to_string(i));
    writeFile(en + "plain.txt", sourcePage("Plain page", "/plain", brokenLines(plain)));
    // The source keeps this page, so the builder lists it; its file is deleted from the first
    // export only after the build.
    writeFile(en + "gone.txt", sourcePage("Gone page", "/gone", "Not on the server.\n"));
    writeFile(en + "empty.txt", sourcePage("Empty page", "/empty", ""));

    const std::string hu = source + "/HU/";
    writeFile(hu + "home.txt", sourcePage("Kezd\xC5\x91lap", "/", "[[/long|Hossz\xC3\xBA]]\n"));
    writeFile(hu + "a.txt", sourcePage("Alfa", "/a", "Az els\xC5\x91 bet\xC5\xB1.\n"));
    // The same line places as in English, but other targets: Beta leads to /bolt and Chain to the
    // home page. The chain pages have no Hungarian source.
    writeFile(hu + "long.txt", sourcePage("Hossz\xC3\xBA oldal", "/long",
                                          brokenLines(longPageLines("Sor", "/bolt", "/"))));
    writeFile(hu + "bolt.txt", sourcePage("Bolt", "/bolt", "Bolt.\n"));
}

// Forty pages of one language to find words in: "lantern" is in the text
// of /p07 in capitals and of /p23 with an accent, and in the title (not the
// text) of /p05; "old bridge" is split by a bold "old" in /p12; /p30 has
// 100 lines with "marker" in lines 10 and 80 (counted from 0); /p39 has
// 5996 lines of 78 characters, near the most the reader shows of a page.
void writeFindSource(const std::string& source) {
    writeFile(source + "/wiki.conf", "name = Find\nlanguages = EN\n");
    for (int i = 1; i <= 40; ++i) {
        // The default body and title hold none of the words searched for; the cases below replace
        // one or the other.
        std::string body = "Plain words of page " + twoDigits(i) + ".\n";
        std::string title = "Page " + twoDigits(i);
        if (i == 5)
            title = "Lantern shop";
        if (i == 7)
            body = "First line.\\\nThe LANTERN hangs by the door.\n";
        if (i == 23)
            body = "A l\xC3\xA1ntern in the window.\n";
        if (i == 12)
            body = "Over the **old** bridge we go.\n";
        if (i == 30) {
            std::vector<std::string> rows;
            for (int k = 0; k < 100; ++k)
                rows.push_back("Row " + std::to_string(k) + (k == 10 || k == 80 ? " marker" : ""));
            body = brokenLines(rows);
        }
        if (i == 39) {
            std::vector<std::string> rows;
            for (int k = 0; k < 5996; ++k) {
                char row[16];
                // The label takes 9 characters, and 69 more make the 78 of a row.
                std::snprintf(row, sizeof row, "Row %04d ", k);
                rows.push_back(row + std::string(69, 'x'));
            }
            body = brokenLines(rows);
        }
        writeFile(source + "/EN/p" + twoDigits(i) + ".txt",
                  sourcePage(title, "/p" + twoDigits(i), body));
    }
}

// 600 pages of about 2 KiB; "needle" is in the last line of /q100, /q300
// and /q599.
void writeBigSource(const std::string& source) {
    writeFile(source + "/wiki.conf", "name = Big\nlanguages = EN\n");
    std::string line;
    for (int k = 0; k < 15; ++k)
        line += "word ";
    // Fifteen times "word " is 75 characters, "end" makes 78, and the backslash and newline 80; 26
    // such rows come to 2079 bytes, as the last has no backslash.
    std::vector<std::string> rows(26, line + "end");
    for (int i = 1; i <= 600; ++i) {
        char route[8];
        std::snprintf(route, sizeof route, "q%03d", i);
        // A fresh copy for each page, so that the needle does not stay in the pages after it.
        std::vector<std::string> page = rows;
        if (i == 100 || i == 300 || i == 599)
            page.back() = line + "needle";
        // Skipping the first letter of the route gives the title: q007 becomes "Q 007".
        writeFile(source + "/EN/" + route + ".txt",
                  sourcePage(std::string("Q ") + (route + 1), std::string("/") + route,
                             brokenLines(page)));
    }
}

}  // namespace

// The first field of a line is the page number and the sixth the route, so a line needs at least
// five tabs. When the route ends the line, find gives npos and substr takes the rest. A first
// field that is no number makes stoi throw, and a missing index gives an empty map.
std::map<std::string, uint16_t> readNumbers(const std::string& indexPath) {
    std::map<std::string, uint16_t> numbers;
    std::istringstream lines(readFile(indexPath));
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        size_t start = 0;
        for (int k = 0; k < 6; ++k) {
            size_t tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        numbers[fields[5]] = static_cast<uint16_t>(std::stoi(fields[0]));
    }
    return numbers;
}

// Number 42 gives P0000042.TXT; seven digits hold any 16-bit number and keep the name within 8.3.
std::string pageName(uint16_t number) {
    char name[16];
    std::snprintf(name, sizeof name, "P%07u.TXT", static_cast<unsigned>(number));
    return name;
}

TestWiki* wiki = nullptr;

namespace {

// The builder's output goes to a log beside the export and is shown only on failure. The closing
// false keeps the result a failure, since cat would succeed.
bool buildExport(const std::string& source, const std::string& output) {
    return shell("/usr/bin/python3 " + shellQuoted(sourceRoot() + "/builder/build_export.py") +
                 " " + shellQuoted(source) + " " + shellQuoted(output) + " > " +
                 shellQuoted(output + ".log") + " 2>&1 || (cat " + shellQuoted(output + ".log") +
                 "; false)");
}

}  // namespace

// The order matters: the numbers and the full copy are taken while the first export is still
// whole, then the file of /gone is removed, and only then is the source changed for the second
// export. A failed ASSERT returns at once and leaves built false.
void BrowserTest::SetUpTestSuite() {
    wiki = new TestWiki;
    ASSERT_TRUE(wiki->folder.made());
    std::string source = wiki->folder.hostPath("source");
    writeWikiSource(source);
    wiki->export1 = wiki->folder.hostPath("export1");
    ASSERT_TRUE(buildExport(source, wiki->export1));
    wiki->numbers = readNumbers(wiki->export1 + "/EN/INDEX.TXT");
    wiki->fullEnglish = wiki->folder.hostPath("full-EN");
    // The target does not exist yet, so cp makes it the copy itself rather than putting an EN
    // folder inside it.
    ASSERT_TRUE(shell("cp -r " + shellQuoted(wiki->export1 + "/EN") + " " +
                      shellQuoted(wiki->fullEnglish) + " && cp " +
                      shellQuoted(wiki->export1 + "/WIKI.INI") + " " +
                      shellQuoted(wiki->fullEnglish + "/WIKI.INI")));
    std::string gone = pageName(wiki->numbers["/gone"]);
    ASSERT_TRUE(shell("rm " + shellQuoted(wiki->export1 + "/EN/" + gone)));

    writeFile(source + "/EN/new.txt", sourcePage("New page", "/new", "Fresh.\n"));
    writeFile(source + "/EN/a.txt", sourcePage("Alpha", "/a", "Rewritten.\n"));
    wiki->export2 = wiki->folder.hostPath("export2");
    ASSERT_TRUE(buildExport(source, wiki->export2));

    std::string one = wiki->folder.hostPath("source-one");
    writeFile(one + "/wiki.conf", "name = One\nlanguages = EN\n");
    writeFile(one + "/EN/home.txt", sourcePage("Only home", "/", "Alone.\n"));
    wiki->exportOne = wiki->folder.hostPath("export-one");
    ASSERT_TRUE(buildExport(one, wiki->exportOne));
    wiki->built = true;
}

// The null pointer makes SetUp of a later test fail cleanly instead of reading a deleted wiki.
void BrowserTest::TearDownTestSuite() {
    delete wiki;
    wiki = nullptr;
}

// This hides the base's set-up, so it must call it. An ASSERT that fails in there returns only
// from that function, hence the check of built. The flag is then taken back until both further
// exports are ready, so that no find test runs on half of them.
void BrowserFindTest::SetUpTestSuite() {
    BrowserTest::SetUpTestSuite();
    if (wiki == nullptr || !wiki->built)
        return;
    wiki->built = false;
    std::string find = wiki->folder.hostPath("source-find");
    writeFindSource(find);
    wiki->findExport = wiki->folder.hostPath("export-find");
    ASSERT_TRUE(buildExport(find, wiki->findExport));
    std::string big = wiki->folder.hostPath("source-big");
    writeBigSource(big);
    wiki->bigExport = wiki->folder.hostPath("export-big");
    ASSERT_TRUE(buildExport(big, wiki->bigExport));
    wiki->built = true;
}

}  // namespace browser_testing
