// Cases of the page file readers of store/: a page far past 64 KB, read by
// lines and searched, the text and link helpers of a body line, and a
// cached file larger than the buffer it is read into.
#include <string.h>

#include "base/error_text.h"
#include "base/portability.h"
#include "store/cache_store.h"
#include "store/display_text.h"
#include "store/folded_needle.h"
#include "store/link_span.h"
#include "store/page_document.h"
#include "store/run_cursor.h"
#include "store/text_match.h"
#include "tests/probe/probe.h"
#include "tests/probe/probe_files.h"
#include "text/code_page.h"
#include "text/crc32.h"

namespace {

// Runs the page readers over large texts and reports what they return, as fields and checksums on
// one Line per case. LongPage computes its bytes from the file position, so the page needs no
// storage; PageSetup puts it into a ProbeFiles file system and builds the store and the document
// on top. The page cases call make, leave if it returns false, and then open or search the
// document. The other cases build a marked-up line, or a cached file too large for its buffer, and
// call the reading functions directly.
const char longPageHeader[] =
    "TITLE=Long p\xC3\xA9ge of 3000 lines\nURL=https://example.org/long\nL=1 /first\n"
    "L=12 /twelfth\nL=65535 /last\nL=65536 /wrapped\n\n";

// A page of 3000 body lines, about 147 KB: even lines of 36 bytes and LF,
// odd ones of 59 bytes and CR LF; every tenth line holds a link, every
// seventh an accented letter, line 2500 the word "Needle".
class LongPage : public FileContent {
public:
    static const uint16_t bodyLines = 3000;
    // Bytes of an even line and the odd one after it, line ends included: 36 + 1 and 59 + 2. It
    // must follow the widths in bodyLine, because size() and read() both count on it.
    static const uint16_t pairSize = 37 + 61;

    uint32_t size() const override {
        // The cast comes before the product: 1500 pairs of 98 bytes make 147000, more than 16 bits
        // hold.
        return headerLength() + static_cast<uint32_t>(bodyLines / 2u) * pairSize;
    }

    // Each turn copies up to the end of the header or of one line, so a read may start and stop
    // anywhere, even inside a link code. The bytes depend on position alone. Nothing here stops at
    // size(), so the caller has to ask for bytes below it.
    void read(uint32_t position, char* out, uint16_t count) const override {
        uint32_t header = headerLength();
        while (count > 0) {
            if (position < header) {
                uint16_t n = static_cast<uint16_t>(header - position);
                n = n < count ? n : count;
                memcpy(out, longPageHeader + position, n);
                position += n;
                out += n;
                count = static_cast<uint16_t>(count - n);
                continue;
            }
            uint32_t relative = position - header;
            uint32_t pair = relative / pairSize;
            uint16_t within = static_cast<uint16_t>(relative - pair * pairSize);
            uint16_t odd = within >= 37 ? 1 : 0;
            uint16_t column = odd != 0 ? static_cast<uint16_t>(within - 37) : within;
            // Room for the longest line, 61 bytes with CR LF; bodyLine adds no terminator.
            char text[64];
            uint16_t length = bodyLine(static_cast<uint16_t>(pair * 2u + odd), text);
            uint16_t n = static_cast<uint16_t>(length - column);
            n = n < count ? n : count;
            memcpy(out, text + column, n);
            position += n;
            out += n;
            count = static_cast<uint16_t>(count - n);
        }
    }

    // Line k with its line end; returns its length.
    static uint16_t bodyLine(uint16_t k, char* out) {
        // Bytes before the line end. Number, link and accent together reach 17 bytes at most, so
        // the filler can bring every line to exactly this width, which pairSize relies on.
        uint16_t width = (k & 1u) != 0 ? 59 : 36;
        uint16_t at = 0;
        uint16_t digits = k;
        for (uint16_t d = 5; d-- > 0;) {
            out[d] = static_cast<char>('0' + digits % 10u);
            digits = static_cast<uint16_t>(digits / 10u);
        }
        at = 5;
        out[at++] = ' ';
        if (k % 10u == 3u) {
            // The link code and its digits are separate literals because a hex escape swallows the
            // hex digits that follow it; written together they would be one character.
            memcpy(out + at,
                   "\x02"
                   "12\x03link\x04",
                   9);
            at = static_cast<uint16_t>(at + 9);
        }
        if (k % 7u == 2u) {
            out[at++] = '\xC3';
            out[at++] = '\xA9';
        }
        if (k == 2500) {
            memcpy(out + at, "Needle", 6);
            at = static_cast<uint16_t>(at + 6);
        }
        while (at < width) {
            // The letter depends on line and column, so text taken from the neighbouring line
            // differs at the same column.
            out[at] = static_cast<char>('a' + (k + at) % 26u);
            ++at;
        }
        if ((k & 1u) != 0) {
            out[at++] = '\r';
        }
        out[at++] = '\n';
        return at;
    }

private:
    // The terminator of the array is not part of the file.
    static uint32_t headerLength() { return sizeof longPageHeader - 1u; }
};

const LongPage longPage;

// The file system with the long page cached as EN page 4242, the store and
// a document of the given capacity, all in the arena.
struct PageSetup {
    ProbeFiles* files;
    CacheStore* store;
    PageDocument* document;
    // The store and the document are handed the address of this member, so a setup should stay
    // where it is once made.
    ErrorText error;

    // False, and the line failed, when the memory is not there.
    bool make(uint16_t capacity, Line& line) {
        // All five blocks are taken before the one test, so nothing is constructed unless there is
        // memory for everything.
        void* filesPlace = arena::take(sizeof(ProbeFiles));
        void* storePlace = arena::take(sizeof(CacheStore));
        void* documentPlace = arena::take(sizeof(PageDocument));
        // Four bytes for each line. The long factor keeps the product out of 16-bit arithmetic,
        // where a capacity of 20000, needing 80000 bytes, would wrap.
        uint32_t* starts = static_cast<uint32_t*>(arena::take(capacity * 4ul));
        // One bit for each line, rounded up to whole bytes: 1000 lines take 125 bytes, 3100 take
        // 388.
        uint8_t* links = static_cast<uint8_t*>(arena::take((capacity + 7u) / 8u));
        if (filesPlace == nullptr || storePlace == nullptr || documentPlace == nullptr ||
            starts == nullptr || links == nullptr) {
            line.fail("no memory");
            return false;
        }
        files = new (filesPlace) ProbeFiles();
        store = new (storePlace) CacheStore(files, &error);
        store->setFolder("C:\\CACHE");
        document = new (documentPlace) PageDocument(files, store, &error, starts, links, capacity);
        return files->addFolder("C:\\CACHE") && files->addFolder("C:\\CACHE\\EN") &&
               files->addGenerated("C:\\CACHE\\EN\\P0004242.TXT", &longPage);
    }

    // Opens the long page, and says so on the line with its size.
    void open(Line& line) {
        // Each value is taken before it is written: the order in which the
        // arguments of a chain of calls are evaluated differs between
        // compilers.
        bool opened = document->open("EN", 4242);
        line.flag("open", opened)
            .field("lines", document->bodyLineCount())
            .flag("cut", document->isTruncated());
    }
};

// Reads the page forwards, then backwards in two stretches, then by single lines. The capacity of
// 3100 is above the 3000 lines of the page, so the line table has room for all of them.
void longDocument(const char* name, const char*) {
    Line line(name);
    PageSetup setup;
    if (!setup.make(3100, line)) {
        return;
    }
    PageDocument& document = *setup.document;
    setup.open(line);
    line.textField("title", document.title()).textField("url", document.url());
    char text[PageDocument::bodyLineSize];
    Crc32 forward;
    forward.reset();
    uint16_t links = 0;
    uint16_t count = document.bodyLineCount();
    for (uint16_t i = 0; i < count; ++i) {
        document.bodyLine(i, text, sizeof text);
        // The terminator goes into the checksum too, so that a line end in another place changes
        // the input even when the joined letters are the same.
        forward.update(text, strlen(text) + 1u);
        if (document.bodyLineHasLink(i)) {
            ++links;
        }
    }
    // Backwards around the 64 KB mark and at the end, each line from a
    // window read for it.
    Crc32 backward;
    uint32_t sum = 0;
    for (uint16_t i = 3000; i-- > 1320;) {
        document.bodyLine(i, text, sizeof text);
        backward.reset();
        backward.update(text, strlen(text) + 1u);
        sum += backward.value();
        if (i == 2960) {
            i = 1370;
        }
    }
    line.hexField("forward", forward.value()).hexField("backward", sum).field("links", links);
    document.bodyLine(1337, text, sizeof text);
    line.textField("line1337", text);
    // The line has 59 bytes, so a size of 20 shows how bodyLine cuts one.
    document.bodyLine(2999, text, 20);
    line.textField("line2999", text);
    char target[40];
    document.linkTarget(12, target, sizeof target);
    line.textField("link12", target);
    document.linkTarget(65535, target, sizeof target);
    line.textField("link65535", target);
    // The header also has a link 65536, whose low 16 bits are 0; asking for 0 shows what became of
    // it.
    document.linkTarget(0, target, sizeof target);
    line.textField("link0", target);
    line.flag("past", document.bodyLine(3000, text, sizeof text)).finish();
}

// Opens the 3000-line page with room for 1000 lines, to show the cut flag and the last line that
// was kept.
void cutDocument(const char* name, const char*) {
    Line line(name);
    PageSetup setup;
    if (!setup.make(1000, line)) {
        return;
    }
    PageDocument& document = *setup.document;
    char text[PageDocument::bodyLineSize];
    setup.open(line);
    document.bodyLine(static_cast<uint16_t>(document.bodyLineCount() - 1u), text, sizeof text);
    // 993 is the last link line below 1000. With eight lines to a byte its bit is in the last of
    // the 125 bytes.
    line.textField("last", text).flag("link993", document.bodyLineHasLink(993)).finish();
}

void findInLongPage(const char* name, const char*) {
    Line line(name);
    PageSetup setup;
    if (!setup.make(3100, line)) {
        return;
    }
    PageDocument& document = *setup.document;
    const char* const needles[] = {"needle", "LINK", "ABCDEF", "\x82", "02999 "};
    char lineBuffer[PageDocument::bodyLineSize];
    for (const char* typed : needles) {
        FoldedNeedle needle(typed, 437);
        uint16_t found = 0;
        PageDocument::FileMatch match =
            document.findInFile("EN", 4242, needle, lineBuffer, sizeof lineBuffer, found);
        line.signedField("match", match).field("line", found);
    }
    uint16_t found = 0;
    // No file was added for page 4243, so this searches a page that is not cached.
    line.signedField("missing", document.findInFile("EN", 4243, FoldedNeedle("A", 437), lineBuffer,
                                                    sizeof lineBuffer, found));
    line.finish();
}

// A body line of 399 bytes: styles, links and accented letters.
void longBodyLine(const char* name, const char*) {
    Line line(name);
    char text[PageDocument::bodyLineSize];
    uint16_t at = 0;
    // A turn writes 11 bytes at most: style 2, link 7, letters 2. The margin of 14 therefore keeps
    // it inside the array. The last turn is i = 81, from byte 376 to 387, and twelve z bytes then
    // fill the line to 399.
    for (uint16_t i = 0; at + 14u < sizeof text - 1u; ++i) {
        if (i % 3u == 0u) {
            text[at++] = markStyle;
            text[at++] = static_cast<char>('0' + i % 5u);
        }
        // A link opens on turns 1, 5, 9 and so on, and closes at the end of the turn after, so it
        // covers four letters. The 21st opens on turn 81, the last one, and gets no end code: it
        // is still open at the end of the line.
        if (i % 4u == 1u) {
            memcpy(text + at,
                   "\x02"
                   "65535\x03",
                   7);
            at = static_cast<uint16_t>(at + 7);
        }
        text[at++] = static_cast<char>(i % 6u == 0u ? '\x82' : 'a' + i % 26u);
        text[at++] = static_cast<char>('A' + i % 26u);
        if (i % 4u == 2u) {
            text[at++] = markLinkEnd;
        }
    }
    while (at < sizeof text - 1u) {
        text[at++] = 'z';
    }
    text[at] = '\0';
    char plain[PageDocument::bodyLineSize];
    CharacterMemo memo;
    displayText(text, at, plain, sizeof plain, codePageMapOf(437), searchFoldTable(437), memo);
    line.field("bytes", at).field("plain", static_cast<uint32_t>(strlen(plain)));
    LinkSpan span;
    uint16_t spans = 0;
    uint16_t column = 0;
    while (findLinkFrom(text, column, span)) {
        ++spans;
        // One past the start of the link just found; from the same column the search would find it
        // again and the loop would not end.
        column = static_cast<uint16_t>(span.column + 1u);
    }
    // The search that ended the loop was given span as well, so these fields also show what a
    // failed search leaves in it.
    line.field("spans", spans).field("lastColumn", span.column).field("number", span.number);
    bool before = findLinkBefore(text, 300, span);
    line.flag("before", before).field("column", span.column);
    // Source and target are the same array, which loses the markup. The plain copy and the link
    // searches above therefore have to come first.
    uint16_t length =
        displayText(text, at, text, sizeof text, codePageMapOf(852), searchFoldTable(852), memo);
    line.field("folded", length).crcField("text", text, length);
    // The needles as typed in code page 852, folded as F3 folds them.
    const FoldedNeedle absent("ZZZ", 852);
    // The text has e acute followed by G on turn 6 alone; the next such turn would be 84, past the
    // last. The search back from the end thus has one place to find.
    const FoldedNeedle accented(
        "\x90"
        "G",
        852);
    // Each turn writes its letter in both cases, so with case folded QQ does occur, from turns 16
    // and 68. In the same way ZZZ occurs in the z filler at the end of the line.
    const FoldedNeedle none("QQ", 852);
    line.signedField("from", findFoldedFrom(text, length, absent, 0))
        .signedField("from200", findFoldedFrom(text, length, accented, 200))
        .signedField("before", findFoldedBefore(text, length, accented, length))
        .signedField("none", findFoldedBefore(text, length, none, length))
        .finish();
}

// Link numbers past 16 bits wrap as the reader keeps them.
void linkNumbers(const char* name, const char*) {
    Line line(name);
    // Kept in 16 bits, 65536 becomes 0, the value a run outside any link has, and 70000 becomes
    // 4464. The text ends in a style code without its digit.
    const char* text =
        "a\x02"
        "1\x03"
        "b\x04 c\x02"
        "65535\x03"
        "d\x04\x02"
        "65536\x03"
        "e\x04\x02"
        "70000\x03"
        "f\x04 \x01";
    RunCursor cursor(text);
    TextRun run;
    while (nextRun(cursor, run)) {
        line.field("col", run.column).field("len", run.length).field("link", run.link);
    }
    LinkSpan span;
    for (uint16_t column = 0; findLinkFrom(text, column, span);
         column = static_cast<uint16_t>(span.column + 1u)) {
        line.field("span", span.number);
    }
    line.finish();
}

// A line of one run of 40000 bytes, then a styled one.
void longRun(const char* name, const char*) {
    Line line(name);
    const uint16_t length = 40000;
    // 40000 is past the signed 16-bit range. The tail copied behind the run takes 6 bytes with its
    // terminator, so 40006 of the 40008 bytes are used.
    char* text = static_cast<char*>(arena::take(length + 8u));
    const uint16_t plainSize = 1000;
    char* plain = static_cast<char*>(arena::take(plainSize));
    if (text == nullptr || plain == nullptr) {
        line.fail("no memory");
        return;
    }
    memset(text, 'r', length);
    memcpy(text + length,
           "\x01"
           "2xyz",
           6);
    RunCursor cursor(text);
    TextRun run;
    while (nextRun(cursor, run)) {
        line.field("col", run.column).field("len", run.length).field("style", run.style);
    }
    CharacterMemo memo;
    const uint16_t stored = length + 5u;
    // The target holds 1000 bytes, so the long run has to be cut. The call after this one writes
    // over text itself and must stay the last to use it.
    displayText(text, stored, plain, plainSize, codePageMapOf(437), searchFoldTable(437), memo);
    line.field("plain", static_cast<uint32_t>(strlen(plain)));
    line.field("folded", displayText(text, stored, text, stored + 1u, codePageMapOf(437),
                                     searchFoldTable(437), memo))
        .finish();
}

class PatternFile : public FileContent {
public:
    uint32_t size() const override { return 50000; }
    void read(uint32_t position, char* out, uint16_t count) const override {
        for (uint16_t i = 0; i < count; ++i) {
            // The pattern repeats after 53 bytes, which no power of two is a multiple of, so a
            // block read from the wrong place changes the checksum. No byte is zero, so strlen is
            // not stopped early by the data.
            out[i] = static_cast<char>('A' + (position + i) % 53u % 26u);
        }
    }
};

const PatternFile patternFile;

void largeCachedFile(const char* name, const char*) {
    Line line(name);
    void* filesPlace = arena::take(sizeof(ProbeFiles));
    char* buffer = static_cast<char*>(arena::take(40000));
    if (filesPlace == nullptr || buffer == nullptr) {
        line.fail("no memory");
        return;
    }
    ProbeFiles* files = new (filesPlace) ProbeFiles();
    files->addGenerated("C:\\CACHE\\EN\\BIG.TXT", &patternFile);
    ErrorText error;
    CacheStore store(files, &error);
    store.setFolder("C:\\CACHE");
    // The file is 10000 bytes longer than the buffer. The strlen calls below rely on readCached
    // having ended the text inside it.
    int32_t got = store.readCached("EN", "BIG.TXT", buffer, 40000);
    line.signedField("read", got).field("length", static_cast<uint32_t>(strlen(buffer)));
    line.crcField("crc", buffer, strlen(buffer)).finish();
}

}  // namespace

// The second column is the function to call, the third the text it is given. The row of nulls
// marks the end, so new cases go above it.
const ProbeCase pageCases[] = {
    {"page of 147 KB read by lines", longDocument, nullptr},
    {"page of 147 KB cut at 1000 lines", cutDocument, nullptr},
    {"finding text in a page of 147 KB", findInLongPage, nullptr},
    {"body line of 399 bytes", longBodyLine, nullptr},
    {"link numbers past 16 bits", linkNumbers, nullptr},
    {"line of one run of 40000 bytes", longRun, nullptr},
    {"cached file of 50000 bytes into 40000", largeCachedFile, nullptr},
    {nullptr, nullptr, nullptr},
};
