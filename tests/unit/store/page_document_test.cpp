/*
 * Drives a PageDocument over an in-memory file system and checks what it returns for hand-written
 * page files. The fixture puts the bytes of page 42 into that file system, opens the page through
 * a CacheStore and reads header fields, body lines and link targets back. Read and seek counters
 * show how file access is split into scan chunks and windows, and failure switches on the same
 * object make chosen calls fail. The last tests search a second file through the same document,
 * which may have a page open meanwhile.
 */
#include "store/page_document.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/error_text.h"
#include "store/cache_store.h"
#include "store/display_text.h"
#include "store/folded_needle.h"
#include "store/text_match.h"
#include "tests/support/memory_file_system.h"
#include "text/code_page.h"

namespace {

// The store builds this path from the folder set in the fixture, the language EN and page 42
// padded to seven digits. If one of the three changes, the others must follow, or open() looks for
// a file that openPage() never wrote.
const char* const pagePath = "C:\\CACHE\\EN\\P0000042.TXT";
// Counts the lines of the whole file, header and empty line included, not just the body.
const uint16_t lineCapacity = 6000;

// Member order matters here: the document is built last from pointers to the members above it, and
// is destroyed first while they still exist.
class PageDocumentTest : public ::testing::Test {
protected:
    // The document keeps working on the storage of both vectors, so they get their full size here
    // and must not be resized afterwards, which could move the storage.
    PageDocumentTest()
        : store(&fs, &error),
          lineStarts(lineCapacity),
          linkLines(751),
          document(&fs, &store, &error, lineStarts.data(), linkLines.data(), lineCapacity) {
        store.setFolder("C:\\CACHE");
    }

    // Can be called again in one test without close(): the same path gets new content and is
    // opened afresh. Tests that need a failure during open() set it up after addFile() and call
    // open() themselves.
    bool openPage(const std::string& content) {
        fs.addFile(pagePath, content);
        return document.open("EN", 42);
    }

    // The result holds at most size - 1 characters, 399 by default. A failed read is recorded but
    // does not stop the test, because a function that returns a value cannot use ASSERT; the
    // zeroed buffer keeps the string terminated even then.
    std::string body(uint16_t i, uint16_t size = 400) {
        std::vector<char> out(size);
        EXPECT_TRUE(document.bodyLine(i, out.data(), size)) << "body line " << i;
        return std::string(out.data());
    }

    MemoryFileSystem fs;
    ErrorText error;
    CacheStore store;
    std::vector<uint32_t> lineStarts;
    std::vector<uint8_t> linkLines;
    PageDocument document;
};

// No code page is chosen here. The UTF-8 pair C3 BC must come out as the single byte 81, which is
// u-diaeresis in 437 and 852 alike.
TEST_F(PageDocumentTest, ReadsHeaderAndBody) {
    ASSERT_TRUE(openPage("TITLE=Men\xC3\xBC\nURL=\n\nfirst line\nsecond\n"));
    EXPECT_EQ(42, document.pageNumber());
    EXPECT_STREQ("Men\x81", document.title());
    EXPECT_STREQ("", document.url());
    EXPECT_EQ(2, document.bodyLineCount());
    EXPECT_EQ("first line", body(0));
    EXPECT_EQ("second", body(1));
    EXPECT_FALSE(document.isTruncated());
    EXPECT_FALSE(error.isSet());
}

// The pair C5 91 turns into 8B, o-double-acute in 852, in the title and the body line, while the
// URL keeps both bytes.
TEST_F(PageDocumentTest, ConvertsToTheChosenCodePage) {
    document.setCodePage(852);
    ASSERT_TRUE(openPage("TITLE=F\xC5\x91\nURL=https://wiki.example/f\xC5\x91\n\nb\xC5\x91\n"));
    EXPECT_STREQ("F\x8B", document.title());
    EXPECT_STREQ("https://wiki.example/f\xC5\x91", document.url())
        << "the address is not converted";
    EXPECT_EQ("b\x8B", body(0));
}

TEST_F(PageDocumentTest, LaterHeaderLinesReplaceEarlierOnesAndAreCut) {
    std::string longTitle(100, 't');
    std::string longUrl(200, 'u');
    ASSERT_TRUE(openPage("TITLE=first\nX=ignored\ntitle=lower case is no key\nTITLE=" + longTitle +
                         "\nURL=a\nURL=" + longUrl + "\n\nbody\n"));
    EXPECT_EQ(longTitle.substr(0, 79), document.title());
    EXPECT_EQ(longUrl.substr(0, 127), document.url());
    EXPECT_EQ(1, document.bodyLineCount());
}

TEST_F(PageDocumentTest, LineEndsAndTheEndOfTheFile) {
    const struct {
        const char* content;
        // Body lines only: "TITLE=A\n\nfirst\n\n\nlast\n" has six lines in the file, and four
        // remain after the title and the first empty line.
        uint16_t bodyLines;
        const char* last;  // the last body line, or null
    } cases[] = {
        {"TITLE=A\r\nURL=u\r\n\r\nx\r\ny\r\n", 2, "y"},
        {"TITLE=A\n\nfirst\nlast", 2, "last"},        // no final LF
        {"TITLE=A\n\nfirst\nlast\n", 2, "last"},      // a final LF adds no line
        {"TITLE=A\n\nfirst\n\n\nlast\n", 4, "last"},  // empty body lines count
        {"\nonly body\n", 1, "only body"},
        {"TITLE=A\nURL=b\n", 0, nullptr},  // no empty line: all header
        {"", 0, nullptr},
        {"\n", 0, nullptr},
        {"TITLE=A\n\nx\r\r\n", 1, "x"},
    };
    for (const auto& c : cases) {
        // Names the content in failures reported from inside body(), which knows only the line
        // index.
        SCOPED_TRACE(c.content);
        ASSERT_TRUE(openPage(c.content));
        EXPECT_EQ(c.bodyLines, document.bodyLineCount());
        // Cases without a body have no last line to compare, and bodyLines - 1 would wrap to 65535
        // for them.
        if (c.last != nullptr) {
            EXPECT_EQ(c.last, body(static_cast<uint16_t>(c.bodyLines - 1)));
        }
        // Left uninitialised, so the empty string below shows that a refused read still writes the
        // terminator. The index asked for equals the line count, the first one past the end.
        char out[16];
        EXPECT_FALSE(document.bodyLine(c.bodyLines, out, sizeof out));
        EXPECT_STREQ("", out);
    }
    ASSERT_TRUE(openPage("TITLE=A\r\nURL=u\r\n\r\nx\r\n"));
    EXPECT_STREQ("A", document.title());
    EXPECT_STREQ("u", document.url()) << "no CR is left on header lines";
    ASSERT_TRUE(openPage("TITLE=Whole header\nURL=b\n"));
    EXPECT_STREQ("Whole header", document.title());
}

TEST_F(PageDocumentTest, KeepsSixThousandLines) {
    std::string content = "TITLE=Long\n\n";
    for (int i = 2; i < 6000; ++i) {
        content += "line " + std::to_string(i) + "\n";
    }
    ASSERT_TRUE(openPage(content));  // exactly 6000 lines
    EXPECT_FALSE(document.isTruncated());
    EXPECT_EQ(5998, document.bodyLineCount());

    // One line beyond the capacity: the page still opens, the extra line is dropped, and only the
    // truncation flag tells.
    content += "line 6000\n";
    ASSERT_TRUE(openPage(content));
    EXPECT_TRUE(document.isTruncated());
    EXPECT_EQ(5998, document.bodyLineCount());
    EXPECT_EQ("line 5999", body(5997));
    char out[16];
    EXPECT_FALSE(document.bodyLine(5998, out, sizeof out));

    ASSERT_TRUE(openPage("TITLE=Short\n\nx\n"));
    EXPECT_FALSE(document.isTruncated()) << "the next page starts afresh";
}

TEST_F(PageDocumentTest, LinesLongerThanTheWindow) {
    std::string longLine(5000, 'w');
    // Marks the start of the line, so that a piece taken from its middle could not pass for the
    // beginning.
    longLine[0] = 'A';
    ASSERT_TRUE(openPage("\nbefore\n" + longLine + "\nafter\n"));
    EXPECT_EQ("before", body(0));
    EXPECT_EQ(longLine.substr(0, 399), body(1));
    EXPECT_EQ(longLine.substr(0, 4096), body(1, 8000)) << "at most one window of a line";
    EXPECT_EQ("after", body(2));
    // Two bytes hold one character and the terminator.
    EXPECT_EQ(longLine.substr(0, 1), body(1, 2));
}

TEST_F(PageDocumentTest, ReadsEveryLineAcrossWindowEdges) {
    // Lines of 1 to 97 bytes, so that lines straddle every window edge.
    std::string content = "TITLE=Edges\n\n";
    std::vector<std::string> lines;
    for (int i = 0; i < 400; ++i) {
        // The number in front makes each line unique, so a neighbour returned by mistake cannot
        // compare equal.
        std::string line =
            std::to_string(i) + ":" + std::string(static_cast<size_t>(i % 97), 'a' + i % 26);
        lines.push_back(line);
        content += line + (i % 3 == 0 ? "\r\n" : "\n");
    }
    // Guards the test itself: shorter content would cross too few window edges to prove anything.
    ASSERT_GT(content.size(), 3u * 4096);
    ASSERT_TRUE(openPage(content));
    ASSERT_EQ(lines.size(), document.bodyLineCount());
    for (size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(lines[i], body(static_cast<uint16_t>(i)));
    }
    // Backwards, where a window that starts at the wanted line does not hold the one asked for
    // next.
    for (size_t i = lines.size(); i-- > 0;) {
        ASSERT_EQ(lines[i], body(static_cast<uint16_t>(i)));
    }
    // 211 and 400 share no factor, so the steps 0, 211, 22, 233 and so on reach each line once, in
    // long jumps both ways.
    for (size_t k = 0; k < lines.size(); ++k) {
        size_t i = (k * 211) % lines.size();
        ASSERT_EQ(lines[i], body(static_cast<uint16_t>(i)));
    }
}

TEST_F(PageDocumentTest, ReadingAPageInOrderCostsOneReadPerWindow) {
    std::string content = "TITLE=Big\nURL=https://wiki.example/big\n\n";
    for (int i = 3; i < 6000; ++i) {
        content += "Line " + std::to_string(i) + " of a long page, with some words.\n";
    }
    ASSERT_TRUE(openPage(content));
    ASSERT_EQ(5997, document.bodyLineCount());
    // Drops the reads that open() made, so that only those for body lines are counted.
    fs.resetCounters();
    char out[400];
    for (uint16_t i = 0; i < document.bodyLineCount(); ++i) {
        ASSERT_TRUE(document.bodyLine(i, out, sizeof out));
    }
    // Rounded up: 256810 bytes make 63 windows, so the limit below is 63 + 7 + 1 = 71 reads.
    const size_t windows = (content.size() + 4095) / 4096;
    std::printf(
        "[ figure   ] %u body lines, %zu bytes: %u reads, %u seeks (%zu windows of 4096 bytes)\n",
        static_cast<unsigned>(document.bodyLineCount()), content.size(), fs.readCalls, fs.seekCalls,
        windows);
    // Each refill starts at a line start, so a window holds a little less
    // than 4096 bytes of whole lines; one read per line would be 5997.
    EXPECT_LE(fs.readCalls, windows + windows / 8 + 1);
    // A refill seeks to its line first and then reads once; it does not rely on where the last
    // read stopped.
    EXPECT_EQ(fs.readCalls, fs.seekCalls);
}

TEST_F(PageDocumentTest, OpeningScansInChunks) {
    std::string content = "\n" + std::string(10000, 'x') + "\n";
    fs.addFile(pagePath, content);
    ASSERT_TRUE(document.open("EN", 42));
    // 2048-byte chunks, the read of 0 that ends the scan, then one window
    // for the header.
    EXPECT_EQ((content.size() + 2047) / 2048 + 1 + 1, fs.readCalls);
    // The scan runs on from the start of the newly opened file without a seek; the single seek
    // goes back for the header.
    EXPECT_EQ(1u, fs.seekCalls);
}

// The byte 02 alone marks a line, as the last one shows, with no number or closing code after it.
// The literals are split because a hex escape would otherwise take in the digit that follows.
TEST_F(PageDocumentTest, MarksLinkLines) {
    ASSERT_TRUE(
        openPage("L=7 #42\n\nplain\n\x02"
                 "7\x03"
                 "Home\x04"
                 " more\nplain\nx\x02\n"));
    EXPECT_FALSE(document.bodyLineHasLink(0));
    EXPECT_TRUE(document.bodyLineHasLink(1));
    EXPECT_FALSE(document.bodyLineHasLink(2));
    EXPECT_TRUE(document.bodyLineHasLink(3));
    EXPECT_FALSE(document.bodyLineHasLink(4)) << "outside the lines";
    // Adding the two lines before the body would wrap this index to 1 in 16 bits, so it must be
    // refused before that.
    EXPECT_FALSE(document.bodyLineHasLink(65535));
}

// A target runs to the end of its line, spaces included. The line "L=8" has none, which fails a
// search for 8 but does not hinder the one for 9.
TEST_F(PageDocumentTest, LooksUpLinkTargets) {
    ASSERT_TRUE(
        openPage("TITLE=Links\nL=7 #42\nL=8\nL=9 https://x.example/a b\nL=+10 #5\n\nL=11 #1\n"));
    const struct {
        uint16_t number;
        bool found;
        const char* target;
    } cases[] = {
        {7, true, "#42"}, {8, false, ""}, {9, true, "https://x.example/a b"},
        {10, true, "#5"},  // the usual conversion takes a sign
        {11, false, ""},   // L= lines in the body are no targets
        {12, false, ""},
    };
    for (const auto& c : cases) {
        char out[64];
        EXPECT_EQ(c.found, document.linkTarget(c.number, out, sizeof out)) << c.number;
        EXPECT_STREQ(c.target, out) << c.number;
    }
    // A target that does not fit is cut to four characters and still counts as found.
    char small[5];
    ASSERT_TRUE(document.linkTarget(9, small, sizeof small));
    EXPECT_STREQ("http", small);
}

TEST_F(PageDocumentTest, AMissingLineEndOfTargetStopsTheSearch) {
    // "L=7" without a space ends the search, even when a later line has 7.
    ASSERT_TRUE(openPage("L=7\nL=7 #1\n\nx\n"));
    char out[16];
    EXPECT_FALSE(document.linkTarget(7, out, sizeof out));
}

TEST_F(PageDocumentTest, ReportsFilesThatCannotBeRead) {
    EXPECT_FALSE(document.open("EN", 42));
    EXPECT_STREQ("Cannot read C:\\CACHE\\EN\\P0000042.TXT", error.text());
    EXPECT_EQ(0, document.pageNumber());

    error.clear();
    fs.addFile(pagePath, "TITLE=A\n\nx\n");
    // The file opens but its first read fails, so the line scan breaks off with the handle already
    // open.
    fs.readsBeforeFailure = 0;
    EXPECT_FALSE(document.open("EN", 42));
    EXPECT_STREQ("Cannot read C:\\CACHE\\EN\\P0000042.TXT", error.text());
    EXPECT_EQ(0u, fs.openHandles()) << "a failed scan closes the file";
    EXPECT_EQ(0, document.pageNumber());
    EXPECT_EQ(0, document.bodyLineCount());

    error.clear();
    fs.resetCounters();
    // The language code is refused before the file system is asked to open anything.
    EXPECT_FALSE(document.open("..", 42));
    EXPECT_STREQ("Bad language code: \"..\"", error.text());
    EXPECT_EQ(0u, fs.openReadCalls);
}

TEST_F(PageDocumentTest, AFailedLineReadGivesAnEmptyLineAndNoMessage) {
    // The long first body line keeps the later lines out of the window
    // that the header read left.
    ASSERT_TRUE(openPage("TITLE=A\nL=3 #9\n\n" + std::string(5000, 'x') + "\nfirst\nsecond\n"));
    // First the seek of a refill fails, further down the read after it. Link targets are looked up
    // in the file's header again, so they fail the same way.
    fs.seeksBeforeFailure = 0;
    char out[16] = "old";
    EXPECT_FALSE(document.bodyLine(1, out, sizeof out));
    EXPECT_STREQ("", out);
    EXPECT_FALSE(document.linkTarget(3, out, sizeof out));
    fs.seeksBeforeFailure = -1;
    fs.readsBeforeFailure = 0;
    EXPECT_FALSE(document.bodyLine(2, out, sizeof out));
    EXPECT_FALSE(error.isSet());
    fs.readsBeforeFailure = -1;
    // Holds only if a failed refill does not leave the window marked as containing the wanted
    // line.
    EXPECT_EQ("second", body(2)) << "the next read tries again";
    char target[16];
    EXPECT_TRUE(document.linkTarget(3, target, sizeof target));
    EXPECT_STREQ("#9", target);
}

TEST_F(PageDocumentTest, AnUnreadableHeaderLineEndsTheHeader) {
    // The first header read fails: that line counts as the empty one.
    fs.addFile(pagePath, "TITLE=A\n\nbody\n");
    // The scan needs no seek, so this failure strikes only the header read and open() still
    // succeeds.
    fs.seeksBeforeFailure = 0;
    ASSERT_TRUE(document.open("EN", 42));
    EXPECT_STREQ("", document.title());
    EXPECT_EQ(2, document.bodyLineCount());
}

TEST_F(PageDocumentTest, CloseForgetsThePage) {
    ASSERT_TRUE(openPage("TITLE=A\n\nx\ny\n"));
    ASSERT_TRUE(openPage("TITLE=B\n\nz\n"));
    EXPECT_EQ(1u, fs.openHandles()) << "opening closes the previous page";
    document.close();
    EXPECT_EQ(0u, fs.openHandles());
    EXPECT_EQ(0, document.pageNumber());
    EXPECT_EQ(0, document.bodyLineCount());
    char out[8];
    EXPECT_FALSE(document.bodyLine(0, out, sizeof out));
    EXPECT_FALSE(document.linkTarget(1, out, sizeof out));
}

// ------------------------------------------------------------ finding in a file

const char* const otherPath = "C:\\CACHE\\EN\\P0000007.TXT";

struct FileFindCase {
    const char* name;
    std::string content;
    const char* needle;  // as typed, in code page 437
    PageDocument::FileMatch result;
    // The body line of the first match, and 0 where nothing is found.
    uint16_t line;
};

std::string manyLines(int count, const std::string& last) {
    std::string text = "TITLE=Long\n\n";
    for (int i = 0; i < count; ++i)
        text += "line\n";
    return text + last + "\n";
}

TEST_F(PageDocumentTest, FindInFileMatchesWhatTheBodyLinesShow) {
    // The two length cases sit at the edge of a 400-byte buffer: after 395 x only "lant" fits into
    // 399 bytes, while 392 + 7 is exactly 399.
    const FileFindCase cases[] = {
        {"first body line", "TITLE=A\n\nlantern\n", "lantern", PageDocument::matchFound, 0},
        {"case and accent", "TITLE=A\n\nx\nThe L\xC3\x81NT\xC3\xA9rn.\n", "lantern",
         PageDocument::matchFound, 1},
        {"split by a style code",
         "TITLE=A\n\nold \x01"
         "bstone\x01"
         "0 bridge\n",
         "stone bridge", PageDocument::matchFound, 0},
        {"split by a link",
         "TITLE=A\nL=3 #9\n\nthe \x02"
         "3\x03"
         "lake\x04 shore\n",
         "lake shore", PageDocument::matchFound, 0},
        {"the header does not count", "TITLE=lantern\nURL=lantern\n\nnothing\n", "lantern",
         PageDocument::matchAbsent, 0},
        {"no body at all", "TITLE=lantern\n", "lantern", PageDocument::matchAbsent, 0},
        {"CR LF and no final LF", "TITLE=A\r\n\r\none\r\ntwo lantern", "lantern",
         PageDocument::matchFound, 1},
        {"link numbers are no text",
         "TITLE=A\nL=42 #1\n\n\x02"
         "42\x03"
         "x\x04\n",
         "42", PageDocument::matchAbsent, 0},
        {"past the 399 bytes of a line", "TITLE=A\n\n" + std::string(395, 'x') + "lantern\n",
         "lantern", PageDocument::matchAbsent, 0},
        {"within the 399 bytes", "TITLE=A\n\n" + std::string(392, 'x') + "lantern\n", "lantern",
         PageDocument::matchFound, 0},
        {"line 6000 is read", manyLines(5997, "lantern"), "lantern", PageDocument::matchFound,
         5997},
        {"line 6001 is not", manyLines(5998, "lantern"), "lantern", PageDocument::matchAbsent, 0},
    };
    for (const FileFindCase& c : cases) {
        fs.addFile(otherPath, c.content);
        FoldedNeedle folded(c.needle, 437);
        char line[400];
        // A value no case expects, so a result left unwritten shows; without a match the search
        // must set 0.
        uint16_t found = 999;
        EXPECT_EQ(c.result, document.findInFile("EN", 7, folded, line, sizeof line, found))
            << c.name;
        EXPECT_EQ(c.line, found) << c.name;

        // The page screen, opening the same file, finds the text in the
        // same line.
        ASSERT_TRUE(document.open("EN", 7)) << c.name;
        int shown = -1;
        for (uint16_t i = 0; i < document.bodyLineCount() && shown < 0; ++i) {
            // Gives the length of the line in its stored form, negative on failure. That is ruled
            // out before the cast to 16 bits below, which would turn it into a large length.
            int32_t stored = document.storedBodyLine(i, line, sizeof line);
            ASSERT_GE(stored, 0);
            CharacterMemo memo;
            // Converts within the one buffer, source and result being the same, and drops the
            // style and link codes that would split the needle.
            uint16_t textLength =
                displayText(line, static_cast<uint16_t>(stored), line, sizeof line,
                            codePageMapOf(437), searchFoldTable(437), memo);
            if (findFoldedFrom(line, textLength, folded, 0) >= 0)
                shown = i;
        }
        EXPECT_EQ(c.result == PageDocument::matchFound ? static_cast<int>(c.line) : -1, shown)
            << c.name;
        document.close();
    }
    EXPECT_EQ(0u, fs.openHandles());
}

TEST_F(PageDocumentTest, FindInFileLeavesTheOpenPageReadable) {
    std::string text = "TITLE=Open\n\n";
    for (int i = 0; i < 300; ++i)
        text += "open line " + std::to_string(i) + "\n";
    ASSERT_TRUE(openPage(text));
    EXPECT_EQ("open line 3", body(3));
    fs.addFile(otherPath, "TITLE=B\n\nopen line 3 of another page\n");
    FoldedNeedle folded("another", 437);
    char line[400];
    uint16_t found = 0;
    EXPECT_EQ(PageDocument::matchFound,
              document.findInFile("EN", 7, folded, line, sizeof line, found));
    EXPECT_EQ(42, document.pageNumber());
    EXPECT_EQ("open line 3", body(3)) << "the window holds the open page again";
    // The open page has 4102 bytes and this line starts at 4088, so it crosses the first 4096 and
    // needs another read from the page's own file.
    EXPECT_EQ("open line 299", body(299));
    EXPECT_EQ(1u, fs.openHandles()) << "only the open page's file";
}

TEST_F(PageDocumentTest, FindInFileTellsMissingFromUnreadable) {
    FoldedNeedle folded("x", 437);
    char line[400];
    uint16_t found = 0;
    EXPECT_EQ(PageDocument::matchNotCached,
              document.findInFile("EN", 7, folded, line, sizeof line, found));
    fs.addFile(otherPath, "TITLE=B\n\nx\n");
    // The file exists now but cannot be opened, which must not be reported as a page that was
    // never cached.
    fs.failOpenRead = true;
    EXPECT_EQ(PageDocument::matchUnreadable,
              document.findInFile("EN", 7, folded, line, sizeof line, found));
    // Lifts the refused open but keeps the file; otherwise the next result would be
    // matchNotCached.
    fs.reset();
    fs.readsBeforeFailure = 0;
    EXPECT_EQ(PageDocument::matchUnreadable,
              document.findInFile("EN", 7, folded, line, sizeof line, found));
    EXPECT_EQ(0u, fs.openHandles()) << "the file is closed after a failed read";
    EXPECT_FALSE(error.isSet()) << "the caller counts these, no message";
}

}  // namespace
