// Cases of store/: FILES.LST lines and lists, WIKI.INI, INDEX.TXT, the
// contents search, and the date and file name texts.
#include <stdio.h>
#include <string.h>

#include "base/portability.h"
#include "store/export_descriptor.h"
#include "store/file_list.h"
#include "store/folded_needle.h"
#include "store/page_index.h"
#include "tests/probe/probe.h"
#include "text/crc32.h"

namespace {

// Puts boundary values and full buffers through the list, descriptor, index, search and name
// functions, and writes what they return as fields of one Line per case. The cases report results
// without judging them; only missing memory fails a line. Short inputs come from the case table,
// large ones are computed into arena memory and so are the same on each run. The index cases share
// one order: makeIndex gives the object and its buffer, the buffer is filled, and then parse reads
// it, before any entry is looked up.
void fileListLines(const char* name, const char* text) {
    Line line(name);
    FileList list(text);
    const char* position = list.start();
    FileListEntry entry;
    uint16_t count = 0;
    while (list.nextEntry(position, entry)) {
        line.hexField("crc", entry.crc).field("size", entry.size).textField("name", entry.name);
        ++count;
    }
    line.field("entries", count).finish();
}

// 600 page lines and the index, sorted by name, with sizes past 65535.
char* makeList(uint32_t seed, uint16_t lines, bool descending) {
    // The longest line is 8 + 1 + 10 + 1 + 12 characters and CR LF, 34 in all, 35 with the
    // terminator. Nothing is cut, then, and the result of snprintf can be added to p as the length
    // written.
    const uint16_t lineSize = 36;
    char* text = static_cast<char*>(arena::take(static_cast<uint32_t>(lines + 1u) * lineSize + 1u));
    if (text == nullptr) {
        return nullptr;
    }
    char* p = text;
    for (uint16_t i = 0; i < lines; ++i) {
        // Descending turns round the page lines alone; the index line is last either way.
        uint16_t k = descending ? static_cast<uint16_t>(lines - 1u - i) : i;
        // Numbers are 109 apart: 1, 110, 219, and 65292 for the last of 600 lines, still within 16
        // bits.
        uint32_t number = 1u + static_cast<uint32_t>(k) * 109u;
        // The top byte comes from patternByte and the lower three from the product, which is meant
        // to wrap at 32 bits. The shift by 8 keeps the two parts from overlapping.
        uint32_t crc =
            static_cast<uint32_t>(patternByte(seed, k)) << 24 | (number * 2654435761u >> 8);
        uint32_t size = number * 70001u % 3000000000u;
        p += snprintf(p, lineSize, "%08lx %lu P%07lu.TXT\r\n", static_cast<unsigned long>(crc),
                      static_cast<unsigned long>(size), static_cast<unsigned long>(number));
    }
    // In byte order this name would stand before the P names, but it is written after them.
    p += snprintf(p, lineSize, "%08lx %lu INDEX.TXT\r\n", 0x89ABCDEFul, 39999ul);
    *p = '\0';
    return text;
}

void fileList600(const char* name, const char*) {
    Line line(name);
    char* text = makeList(3, 600, false);
    if (text == nullptr) {
        line.fail("no memory");
        return;
    }
    FileList list(text);
    FileListEntry entry;
    line.field("length", static_cast<uint32_t>(strlen(text))).flag("sorted", list.isSorted());
    // The last page line, number 1 + 599 * 109.
    bool found = list.find("P0065292.TXT", entry);
    line.flag("last", found).hexField("crc", entry.crc).field("size", entry.size);
    // Asked for in lower case, while the list has the name in capitals.
    found = list.find("index.txt", entry);
    line.flag("index", found).field("size", entry.size);
    // Page 2 falls between the numbers 1 and 110, so the list has no such name.
    line.flag("missing", list.find("P0000002.TXT", entry));
    // Every name asked for in order, through both kinds of hint.
    const char* position = list.start();
    // Each way of searching has a hint of its own, apart from the position of the walk, so that
    // none of the three moves another.
    const char* sortedHint = list.start();
    const char* hint = list.start();
    uint16_t sortedFound = 0;
    uint16_t hintFound = 0;
    uint32_t sizes = 0;
    FileListEntry walked;
    while (list.nextEntry(position, walked)) {
        if (list.findSorted(sortedHint, walked.name, entry)) {
            ++sortedFound;
            // The sum may wrap at 32 bits; it serves as a check value, not as a total.
            sizes += entry.size;
        }
        // The checksum is compared as well, so an entry found under the wrong line is not counted.
        if (list.findFrom(hint, walked.name, entry) && entry.crc == walked.crc) {
            ++hintFound;
        }
    }
    line.flag("same", list.containsSame(walked));
    line.field("merged", sortedFound).field("hinted", hintFound).field("sizes", sizes).finish();
}

// Prints the fields whether or not parse accepts the text, so for a refused text the line shows
// what was read before or despite the fault.
void exportDescriptor(const char* name, const char* text) {
    Line line(name);
    ExportDescriptor descriptor;
    bool valid = descriptor.parse(text);
    line.flag("valid", valid)
        .signedField("format", descriptor.format)
        .field("generation", descriptor.generation)
        .flag("inRange", descriptor.generationInRange)
        .signedField("languages", descriptor.languageCount);
    for (int16_t i = 0; i < descriptor.listCheckCount; ++i) {
        const ExportDescriptor::ListCheck& check = descriptor.listChecks[i];
        // Only lines that read are kept.
        line.textField("list", check.code).hexField("crc", check.crc).field("size", check.size);
    }
    // Asks for the language that follows the first one in the list.
    line.textField("after", descriptor.nextLanguage(descriptor.languages[0])).finish();
}

// The index and its buffer, taken from the arena; null, and the line
// failed, when the memory is not there.
PageIndex* makeIndex(char*& text, Line& line) {
    void* place = arena::take(sizeof(PageIndex));
    text = static_cast<char*>(arena::take(PageIndex::bufferSize));
    if (place == nullptr || text == nullptr) {
        line.fail("no memory");
        return nullptr;
    }
    // The index works on the buffer handed over here, and parse takes only a code page, so the
    // caller must write the text into this buffer before calling parse.
    return new (place) PageIndex(text);
}

// Shows the numbers as they were stored, so a value that was cut or limited on reading can be seen
// beside the input.
void indexEntries(Line& line, const PageIndex& index) {
    for (int16_t i = 0; i < index.count(); ++i) {
        const PageIndexEntry& e = index.entry(i);
        line.field("n", e.number)
            .field("aux", e.auxNumber)
            .field("level", e.level)
            .field("updated", e.updated)
            .textField("route", e.route);
    }
}

void indexNumbers(const char* name, const char*) {
    Line line(name);
    char* text = nullptr;
    PageIndex* index = makeIndex(text, line);
    if (index == nullptr) {
        return;
    }
    // Each column passes a limit: the page number and the second column 16 bits, the level 8 bits
    // at 256, the time 32 bits at 4294967296. Cut to 16 bits, 65536 would turn into 0 and 65537
    // into page 1. The fourth line ends in CR LF, and the last one has no title field.
    strcpy(text,
           "1\t0\t0\t0\tEN\t/a\tA\n"
           "32767\t32768\t1\t2147483647\tEN\t/b\tB\n"
           "32768\t65535\t255\t2147483648\tEN\t/c\tC\n"
           "65535\t65536\t256\t4294967295\tEN\t/d\tD\r\n"
           "65536\t1\t2\t4294967296\tEN\t/e\tE\n"
           "65537\t0\t3\t1\tEN\t/f\tF\n"
           "100000\t0\t3\t1\tEN\t/g\tG\n"
           "0\t0\t0\t0\tEN\t/h\tH\n"
           "7\t0\t0\t0\tEN\t/short\n");
    line.signedField("count", index->parse(437));
    indexEntries(line, *index);
    // 65535 is the largest number that 16 bits hold; the route asked for belongs to the same line.
    line.signedField("find65535", index->findByNumber(65535))
        .signedField("find1", index->findByNumber(1))
        .signedField("findRoute", index->findByRoute("/d"))
        .finish();
}

// Line i of a full index: numbers up to 65535, titles with letters of both
// code pages, every line padded so that the whole text is 39999 bytes.
uint16_t fullIndexLine(uint16_t i, char* out, uint16_t width) {
    uint32_t number = i == 599 ? 65535u : 1u + static_cast<uint32_t>(i) * 109u;
    uint32_t updated = 4294967295u - static_cast<uint32_t>(i) * 7919u * 1000u;
    // The formatted part is at most 49 bytes, less than the smallest width used, 64, so it is not
    // cut and written is its true length.
    int written =
        snprintf(out, width + 1u, "%lu\t%u\t%u\t%lu\tEN\t/page/%u\tTitle %u \xC3\xA9\xC5\x91 ",
                 static_cast<unsigned long>(number), static_cast<unsigned>(i % 7u),
                 static_cast<unsigned>(i % 5u), static_cast<unsigned long>(updated),
                 static_cast<unsigned>(i), static_cast<unsigned>(i));
    uint16_t at = static_cast<uint16_t>(written);
    // Stops one byte short of width to leave room for the LF. The line is then exactly width
    // bytes, and out needs one more for the terminator, which the next line overwrites.
    while (at + 1u < width) {
        out[at] = static_cast<char>('a' + (i + at) % 26u);
        ++at;
    }
    out[at++] = '\n';
    out[at] = '\0';
    return at;
}

// The 600 lines of 66 or 67 bytes that fill the buffer to its last byte.
bool fillIndex(char* text) {
    uint16_t used = 0;
    for (uint16_t i = 0; i < 600; ++i) {
        // 399 lines of 67 bytes are 26733 and 201 of 66 are 13266, together 39999; the terminator
        // takes the last byte of the buffer.
        uint16_t width = i < 399 ? 67 : 66;
        used = static_cast<uint16_t>(used + fullIndexLine(i, text + used, width));
    }
    // False if the buffer size and the line widths no longer agree, and the case is then not
    // testing a full buffer.
    return used == PageIndex::bufferSize - 1u;
}

void indexFull(const char* name, const char* caseText) {
    Line line(name);
    // The case text picks the code page, so that one function serves two rows of the table.
    const uint16_t codePage = caseSays(caseText, "852") ? 852 : 437;
    char* text = nullptr;
    PageIndex* index = makeIndex(text, line);
    if (index == nullptr) {
        return;
    }
    bool filled = fillIndex(text);
    // Taken before parse, which works on the same buffer and may change it.
    line.flag("filled", filled).crcField("text", text, strlen(text));
    line.signedField("count", index->parse(codePage));
    Crc32 numbers;
    Crc32 texts;
    numbers.reset();
    texts.reset();
    for (int16_t i = 0; i < index->count(); ++i) {
        const PageIndexEntry& e = index->entry(i);
        // The numbers are laid out byte by byte, lowest first, so the checksum does not depend on
        // the byte order or the padding of the machine. The two zeros at the end count in it as
        // well, and leaving them out would change the value.
        uint8_t fields[11] = {static_cast<uint8_t>(e.number),
                              static_cast<uint8_t>(e.number >> 8),
                              static_cast<uint8_t>(e.auxNumber),
                              static_cast<uint8_t>(e.auxNumber >> 8),
                              e.level,
                              static_cast<uint8_t>(e.updated),
                              static_cast<uint8_t>(e.updated >> 8),
                              static_cast<uint8_t>(e.updated >> 16),
                              static_cast<uint8_t>(e.updated >> 24),
                              0,
                              0};
        numbers.update(fields, sizeof fields);
        // Each text goes in with its terminator, so a character moved from one field to the next
        // changes the checksum.
        texts.update(e.language, strlen(e.language) + 1u);
        texts.update(e.route, strlen(e.route) + 1u);
        texts.update(e.title, strlen(e.title) + 1u);
    }
    line.hexField("numbers", numbers.value()).hexField("texts", texts.value());
    line.signedField("find65535", index->findByNumber(65535))
        .signedField("find54392", index->findByNumber(54392))
        .signedField("route", index->findByRoute("/page/598"))
        .textField("title", index->count() > 0 ? index->entry(599 % index->count()).title : "")
        .finish();
}

void indexPastCapacity(const char* name, const char*) {
    Line line(name);
    char* text = nullptr;
    PageIndex* index = makeIndex(text, line);
    if (index == nullptr) {
        return;
    }
    uint16_t used = 0;
    // 610 lines of 64 bytes are 39040, less than the buffer holds, so it is the number of lines
    // that goes past the limit and not the length.
    for (uint16_t i = 0; i < 610; ++i) {
        used = static_cast<uint16_t>(used + fullIndexLine(i, text + used, 64));
    }
    line.field("length", used).signedField("count", index->parse(437));
    line.field("last", index->entry(static_cast<int16_t>(index->count() - 1)).number).finish();
}

// The contents search over the 600 titles of a full index.
void foldedSearch(const char* name, const char* caseText) {
    Line line(name);
    const uint16_t codePage = caseSays(caseText, "852") ? 852 : 437;
    char* text = nullptr;
    PageIndex* index = makeIndex(text, line);
    if (index == nullptr) {
        return;
    }
    fillIndex(text);
    index->parse(codePage);
    // Needles as typed on the PC, in the code page of the screen: 0x82 is
    // e acute in both, 0x90 0x8B capital E acute and i diaeresis in 437,
    // capital E acute and o double acute in 852.
    const char* const needles[] = {
        "",
        "title 59",
        "TITLE 5",
        "\x82",
        "\x90\x8B",
        "zz",
        "title 1 \x82",
        "qqqq",
        "a very long needle of more than sixty-four characters that fits no"};
    // The titles make the counts easy to check: title 59 stands in 11 of them, 59 and 590 to 599,
    // and TITLE 5 in 111. The filler runs through the alphabet, so zz and qqqq stand in none. The
    // bound is the number of needles above and has to change with them.
    for (uint16_t n = 0; n < 9; ++n) {
        FoldedNeedle needle(needles[n], codePage);
        uint16_t found = 0;
        // Both stay at -1 when no title matches, which tells that apart from a match in entry 0.
        int16_t first = -1;
        int16_t last = -1;
        for (int16_t i = 0; i < index->count(); ++i) {
            if (needle.foundIn(index->entry(i).title)) {
                ++found;
                last = i;
                if (first < 0) {
                    first = i;
                }
            }
        }
        line.field("found", found).signedField("first", first).signedField("last", last);
    }
    line.finish();
}

void dateTexts(const char* name, const char*) {
    Line line(name);
    // The values stand in pairs where a change is due: 86399 and 86400 lie on the two sides of a
    // midnight, as do 951782399 and 951782400, the latter being 11016 full days. 2147483647 and
    // 2147483648 lie on the two sides of the signed 32-bit limit.
    const uint32_t seconds[] = {0u,          59u,         86399u,      86400u,      951782399u,
                                951782400u,  1709164800u, 2147483647u, 2147483648u, 4102444799u,
                                4102444800u, 4107542400u, 4294967295u};
    for (uint32_t s : seconds) {
        char date[dateTextSize];
        formatDate(s, date);
        line.text(" ").text(date);
    }
    line.finish();
}

void pageFileNames(const char* name, const char*) {
    Line line(name);
    // Zero and 65535 are the ends of the type; 32767 and 32768 would show a number treated as
    // signed.
    const uint16_t numbers[] = {0, 1, 42, 9999, 32767, 32768, 65535};
    for (uint16_t n : numbers) {
        char file[pageFileNameSize];
        pageFileName(n, file);
        line.text(" ").text(file);
    }
    line.finish();
}

}  // namespace

// The third column is passed to the function as its text. Many values lie just past a limit, where
// cutting would make them look valid: 4294967300 would be 4 in 32 bits, FORMAT 65537 would be 1 in
// 16, and the generation of twenty digits would be 1 even in 64. A good line after a bad one shows
// whether reading goes on. The row of nulls marks the end.
const ProbeCase storeCases[] = {
    {"FILES.LST size of 5 digits", fileListLines, "0a1b2c3d 12345 P0000001.TXT\r\n"},
    {"FILES.LST size of 6 digits", fileListLines, "0a1b2c3d 123456 P0000001.TXT"},
    {"FILES.LST size of 7 digits", fileListLines, "0a1b2c3d 1234567 P0000001.TXT"},
    {"FILES.LST size of 8 digits", fileListLines, "0a1b2c3d 12345678 P0000001.TXT"},
    {"FILES.LST size of 9 digits", fileListLines, "0a1b2c3d 123456789 P0000001.TXT"},
    {"FILES.LST size of 10 digits", fileListLines, "0a1b2c3d 1234567890 P0000001.TXT"},
    {"FILES.LST size 65535", fileListLines, "00000001 65535 INDEX.TXT"},
    {"FILES.LST size 65536", fileListLines, "00000001 65536 INDEX.TXT"},
    {"FILES.LST size 131071", fileListLines, "00000001\t131071\tINDEX.TXT"},
    {"FILES.LST size 2147483647", fileListLines, "00000001 2147483647 A"},
    {"FILES.LST size 2147483648", fileListLines, "00000001 2147483648 A"},
    {"FILES.LST size 4294967295", fileListLines, "00000001 4294967295 A"},
    {"FILES.LST size 4294967296", fileListLines, "00000001 4294967296 A\n00000002 7 B"},
    {"FILES.LST size 4294967300", fileListLines, "00000001 4294967300 A\n00000002 8 B"},
    {"FILES.LST size of 11 digits", fileListLines, "00000001 99999999999 A\n00000002 9 B"},
    {"FILES.LST size with leading zeros", fileListLines, "00000001 0000065536 A"},
    {"FILES.LST checksum 7fffffff", fileListLines, "7fffffff 1 A"},
    {"FILES.LST checksum 80000000", fileListLines, "80000000 1 A"},
    {"FILES.LST checksum FFFFFFFF", fileListLines, "FFFFFFFF 70000 P0065535.TXT"},
    {"FILES.LST checksum of 9 digits", fileListLines, "100000000 1 A\n0 2 B"},
    {"FILES.LST checksum of 3 digits", fileListLines, "abc 1 A"},
    {"FILES.LST sign and hex forms", fileListLines,
     "-1 5 A\n+2 6 B\n0x3 7 C\n4 +8 D\n5 -9 E\n6 0x10 F\n7 10 G"},
    {"FILES.LST name of 12 and 13 characters", fileListLines,
     "1 2 ABCDEFGH.TXT\n3 4 ABCDEFGHI.TXT\n5 6 OK"},
    {"FILES.LST of 600 lines", fileList600, nullptr},
    {"WIKI.INI generation 65535", exportDescriptor, "FORMAT=1\nGENERATION=65535\nLANGUAGES=EN"},
    {"WIKI.INI generation 65536", exportDescriptor, "FORMAT=1\nGENERATION=65536\nLANGUAGES=EN"},
    {"WIKI.INI generation 2147483648", exportDescriptor,
     "FORMAT=1\nGENERATION=2147483648\nLANGUAGES=EN"},
    {"WIKI.INI generation 4294967295", exportDescriptor,
     "format = 1\r\ngeneration = 4294967295\r\nlanguages = en, hu"},
    {"WIKI.INI generation 4294967296", exportDescriptor,
     "FORMAT=1\nGENERATION=4294967296\nLANGUAGES=EN"},
    {"WIKI.INI generation 18446744073709551617", exportDescriptor,
     "FORMAT=1\nGENERATION=18446744073709551617\nLANGUAGES=EN"},
    {"WIKI.INI FORMAT 65537", exportDescriptor, "FORMAT=65537\nGENERATION=1\nLANGUAGES=EN"},
    {"WIKI.INI list checks at 32 bits", exportDescriptor,
     "FORMAT=1\nGENERATION=7\nLANGUAGES=EN,HU,DE,FR\nFILES_EN=FFFFFFFF 4294967295\n"
     "FILES_HU=80000000 65536\nFILES_DE=1 4294967296\nFILES_FR=123456789 1"},
    {"WIKI.INI nine languages", exportDescriptor,
     "FORMAT=1\nLANGUAGES=A,B,C,D,E,F,G,H,I\nFILES_I=1 1"},
    {"INDEX.TXT page numbers at 16 bits", indexNumbers, nullptr},
    {"INDEX.TXT filling its 40000-byte buffer, 437", indexFull, "437"},
    {"INDEX.TXT filling its 40000-byte buffer, 852", indexFull, "852"},
    {"INDEX.TXT past 600 lines", indexPastCapacity, nullptr},
    {"contents search over 600 titles, 437", foldedSearch, "437"},
    {"contents search over 600 titles, 852", foldedSearch, "852"},
    {"date texts", dateTexts, nullptr},
    {"page file names", pageFileNames, nullptr},
    {nullptr, nullptr, nullptr},
};
