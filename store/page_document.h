// The reader of one open page file.  The page is never held in memory:
// opening scans the file once to record where each line starts and which
// lines hold a link; single lines are then read on demand through a
// 4096-byte window of the file.
//
// A page file is UTF-8: header lines up to and including the first empty
// line ("TITLE=", "URL=", "L=n target"), then the body lines with their
// inline codes (store/run_cursor.h).
#ifndef QUARVEL_STORE_PAGE_DOCUMENT_H
#define QUARVEL_STORE_PAGE_DOCUMENT_H

#include <stdint.h>

#include "base/portability.h"
#include "platform/services.h"

class CacheStore;
class ErrorText;
struct CharacterMemo;
class FoldedNeedle;

class PageDocument {
public:
    static const uint16_t titleSize = 80;
    static const uint16_t urlSize = 128;
    static const uint16_t windowSize = 4096;
    static const uint16_t scanChunk = 2048;
    static const uint16_t headerLineSize = 256;
    // The longest body line a screen reads: 399 bytes and the NUL.
    static const uint16_t bodyLineSize = 400;

    // lineStarts holds capacity offsets; linkLines (capacity + 7) / 8 bytes.
    PageDocument(FileSystem* files, CacheStore* store, ErrorText* error, uint32_t* lineStarts,
                 uint8_t* linkLines, uint16_t capacity);

    // Opens the page file of that number in the language's cache folder
    // ("Cannot read %s").  A file of more lines than the capacity opens
    // with its first lines and isTruncated.
    bool open(const char* language, uint16_t number);
    void close();
    // 0 when no page is open.
    uint16_t pageNumber();
    uint16_t bodyLineCount();
    bool isTruncated();
    // Body line i, cut to size - 1 bytes and converted to the display code
    // page; false (and an empty line) when it cannot be read.
    bool bodyLine(uint16_t index, char* out, uint16_t size);
    // The same line as the file holds it, in UTF-8, for a reader that
    // converts it on its way (displayText, store/display_text.h, or
    // convertCharacter with codePageMapOf of displayCodePage); its length,
    // -1 when it cannot be read.
    int32_t storedBodyLine(uint16_t index, char* out, uint16_t size);
    uint16_t displayCodePage() const { return codePage; }
    // The line holds the link code 0x02.
    bool bodyLineHasLink(uint16_t index);
    const char* title();
    const char* url();
    // The target of the header line "L=number target".
    bool linkTarget(uint16_t number, char* out, uint16_t size);

    void setCodePage(uint16_t newCodePage) {
        codePage = newCodePage;
        ++changes;
    }
    // Changes whenever a line may read differently than before (another
    // page opened or closed, another code page), so that whoever keeps
    // lines it has read can tell they are still good.
    uint16_t version() const { return changes; }

    enum FileMatch : int16_t { matchFound, matchAbsent, matchNotCached, matchUnreadable };
    // Looks for the needle (store/text_match.h) in the body of the
    // language's cached page file of that number, line by line as bodyLine
    // would deliver them, without making it the open page: the open page
    // stays open, only the window is borrowed (and left empty).  line takes
    // each line on the way (lineSize bytes, 400 for the cut of bodyLine);
    // foundLine receives the first body line that holds the needle.
    FileMatch findInFile(const char* language, uint16_t pageNumberToSearch,
                         const FoldedNeedle& needle, char* line, uint16_t lineSize,
                         uint16_t& foundLine);

private:
    bool scan();
    void readHeader();
    // File line i into out, cut to size - 1 bytes, without its line end.
    bool readLine(uint16_t index, char* out, uint16_t size);
    // readLine, giving the length of the line read; -1 when it fails.
    int32_t copyLine(uint16_t index, char* out, uint16_t size);
    void emptyWindow();
    // One whole line of a searched file: false once the needle is found.
    bool searchLine(char* line, uint16_t used, bool& inBody, uint16_t& bodyIndex,
                    const FoldedNeedle& needle, CharacterMemo& memo);

    FileSystem* files;
    CacheStore* store;
    ErrorText* error;
    uint16_t codePage;
    uint32_t* lineStarts;
    uint8_t* linkLines;
    uint16_t capacity;
    int16_t handle;
    uint16_t number;
    uint32_t length;
    uint16_t lineCount;
    uint16_t headerLines;
    bool truncated;
    char titleText[titleSize];
    char urlText[urlSize];
    char cache[windowSize];
    uint32_t cacheStart;
    uint16_t cacheLength;
    uint16_t changes;
};

QUARVEL_FITS_SEGMENT(PageDocument, "the page document must stay below 64 KB");

#endif
