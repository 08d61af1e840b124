// The page index INDEX.TXT of one language, parsed in place, and the small
// functions of the same vocabulary: the date of a page's update time and
// the name of a page's file.
#ifndef QUARVEL_STORE_PAGE_INDEX_H
#define QUARVEL_STORE_PAGE_INDEX_H

#include <stdint.h>

#include "base/portability.h"
#include "store/page_index_entry.h"

class Crc32;

class PageIndex {
public:
    static const uint16_t bufferSize = 40000;  // the owner's text buffer
    static const int16_t capacity = 600;

    // The buffer (bufferSize bytes) belongs to the caller; it is made an
    // empty text.
    explicit PageIndex(char* textBuffer);

    // For the loader, which reads INDEX.TXT into it (terminated).
    char* buffer() { return text; }
    void clear();
    // Parses the buffer in place and returns the number of entries.
    int16_t parse(uint16_t codePage);
    // The same for the loader, which checks the file as it was read: the
    // length bytes the buffer held before the parse go into crc, on the
    // same walk.
    int16_t parse(uint16_t codePage, uint32_t length, Crc32& crc);
    int16_t count() const { return entryCount; }
    // The last parse stopped at capacity with lines of the text left over.
    bool leftLinesOut() const { return linesLeftOut; }
    // The pages the index lists: each page number once, however many lines
    // name it (a redirect of the wiki it came from is another name of a
    // page, and opens it).
    int16_t pageCount() const;
    // i lies in 0 to count() - 1.
    const PageIndexEntry& entry(int16_t i) const { return entries[i]; }
    // Index of the first entry with that number or route (case matters),
    // or -1.
    int16_t findByNumber(uint16_t number) const;
    int16_t findByRoute(const char* route) const;
    // Changes whenever the entries may have changed (clear, parse), so that
    // whoever keeps something derived from them can tell it is still good.
    uint16_t version() const { return changes; }

private:
    char* text;
    PageIndexEntry entries[capacity];
    int16_t entryCount;
    bool linesLeftOut;
    uint16_t changes;
};

QUARVEL_FITS_SEGMENT(PageIndex, "the page index must stay below 64 KB");

const uint16_t dateTextSize = 11;
// "YYYY-MM-DD" of a time in seconds since 1970-01-01 UTC, into 11 bytes.
void formatDate(uint32_t seconds, char* out);

const uint16_t pageFileNameSize = 13;
// "P%07u.TXT" of a page number, into 13 bytes: page 42 is P0000042.TXT.
void pageFileName(uint16_t number, char* out);

#endif
