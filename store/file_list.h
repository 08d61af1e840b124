// A cursor over the text of a FILES.LST held elsewhere (the list is never
// copied).  Each line holds a hexadecimal CRC-32, a decimal size and a file
// name, separated by blanks.
#ifndef QUARVEL_STORE_FILE_LIST_H
#define QUARVEL_STORE_FILE_LIST_H

#include <stdint.h>

#include "store/file_list_entry.h"

// The two numbers of a line, in the forms a C conversion takes them: a
// checksum of hexadecimal digits, after an optional sign and 0x, and a size
// of decimal digits, after an optional sign; either a whole word that fits
// 32 bits.  Blanks and line ends before the word are skipped; p moves past
// the word when it converts.
bool readListChecksum(const char*& p, uint32_t& value);
bool readListSize(const char*& p, uint32_t& value);

class FileList {
public:
    FileList() : text(nullptr) {}
    explicit FileList(const char* listText) : text(listText) {}

    // The list text, or null for an empty list.
    void setText(const char* listText) { text = listText; }
    // Where the first line starts (an empty text when there is none).
    const char* start() const;
    // Reads the next line that holds all three fields and moves position
    // past it; false at the end of the text.
    bool nextEntry(const char*& position, FileListEntry& entry) const;
    // The first entry of that name, compared without regard to case.
    bool find(const char* name, FileListEntry& entry) const;
    // The list names the same file (case aside) with the same CRC and size.
    bool containsSame(const FileListEntry& entry) const;
    // find, starting at hint (a position of this list) and going round to
    // it once; hint moves past the entry found.  Walking a second list that
    // names its files in the same order as this one, each search ends at
    // the next line, so comparing two lists takes one pass over each
    // instead of a pass over one per line of the other.
    bool findFrom(const char*& hint, const char* name, FileListEntry& entry) const;
    // Every name is greater than the one before it (case aside), as in the
    // lists the export builder writes; such a list names no file twice.
    bool isSorted() const;
    // find in a sorted list, for names asked for in ascending order: the
    // search starts at hint and stops at the first greater name, where the
    // hint then stays.  Two sorted lists are compared in one merge pass.
    bool findSorted(const char*& hint, const char* name, FileListEntry& entry) const;

private:
    const char* text;
};

#endif
