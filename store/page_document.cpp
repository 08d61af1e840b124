/*
 * Keeps one page file open and serves its lines from an index instead of holding the whole text.
 * open has scan record the offset of each line and a bit for lines with a link code, then
 * readHeader finds the blank line that parts header from body, and body indexes count from there.
 * Text reads go through copyLine, which keeps a stretch of the file in a window. scan borrows the
 * same buffer, so its contents count as text only once copyLine has filled it.
 */
#include "store/page_document.h"

#include <string.h>

#include "base/error_text.h"
#include "store/cache_store.h"
#include "store/page_index.h"
#include "store/run_cursor.h"
#include "text/code_page.h"
#include "text/path.h"
#include "text/text_tools.h"

// The two arrays belong to the caller and must outlive their use here: newLineStarts needs
// newCapacity entries, newLinkLines one bit per line, rounded up to whole bytes.
PageDocument::PageDocument(FileSystem* newFiles, CacheStore* newStore, ErrorText* newError,
                           uint32_t* newLineStarts, uint8_t* newLinkLines, uint16_t newCapacity)
    : files(newFiles),
      store(newStore),
      error(newError),
      codePage(437),
      lineStarts(newLineStarts),
      linkLines(newLinkLines),
      capacity(newCapacity),
      handle(-1),
      number(0),
      length(0),
      lineCount(0),
      headerLines(0),
      truncated(false),
      cacheStart(0),
      cacheLength(0),
      changes(0) {
    titleText[0] = '\0';
    urlText[0] = '\0';
}

void PageDocument::emptyWindow() {
    cacheStart = 0;
    cacheLength = 0;
}

// The old page is closed first, so a failed open leaves no page open; number is set last, once the
// header has been read.
bool PageDocument::open(const char* language, uint16_t pageNumberToOpen) {
    close();
    char name[pageFileNameSize];
    pageFileName(pageNumberToOpen, name);
    char path[CacheStore::pathSize];
    if (!store->makePath(language, name, path)) {
        return false;
    }
    handle = files->openRead(path);
    if (handle < 0) {
        handle = -1;
        setPathMessage(*error, "Cannot read ", path, "");
        return false;
    }
    if (!scan()) {
        setPathMessage(*error, "Cannot read ", path, "");
        close();
        return false;
    }
    emptyWindow();
    readHeader();
    number = pageNumberToOpen;
    return true;
}

void PageDocument::close() {
    // open comes through here too, so the counter moves on even when the new page cannot be read.
    ++changes;
    if (handle >= 0) {
        files->close(handle);
    }
    handle = -1;
    number = 0;
    headerLines = 0;
    lineCount = 0;
    emptyWindow();
}

// The scan puts a line end after each chunk it reads into the window.
static_assert(PageDocument::scanChunk < PageDocument::windowSize,
              "the window has room after a chunk");

// Lines may cross chunks, so atLineStart and linkSeen live outside the read loop; position is the
// file offset of the chunk's first byte.
bool PageDocument::scan() {
    lineCount = 0;
    truncated = false;
    memset(linkLines, 0, (static_cast<uint32_t>(capacity) + 7u) / 8u);
    uint32_t position = 0;
    bool atLineStart = true;
    bool linkSeen = false;
    // The window is free while the file is scanned; its first 2048 bytes
    // take each chunk.
    for (;;) {
        int32_t got = files->read(handle, cache, scanChunk);
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            length = position;
            return true;
        }
        // One pass over the bytes: until a line shows a link code, the
        // search stops only at the bytes up to the line end, which take in
        // the codes; after it, only at the line end.  Four bytes are tested
        // a round, each against that one value.  A line end put after the
        // chunk stops it there without a test of the end at every byte.
        uint16_t count = static_cast<uint16_t>(got);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(cache);
        const uint8_t* end = bytes + count;
        cache[count] = '\n';
        const uint8_t* p = bytes;
        for (;;) {
            // A line is recorded when its first byte is at hand, so a line feed that ends the file
            // adds no empty line after it.
            if (atLineStart) {
                if (p == end) {
                    break;
                }
                if (lineCount == capacity) {
                    truncated = true;
                    // The text ends where the first line without a slot starts: with capacity 2,
                    // "a\nb\nc" gives length 4.
                    length = position + static_cast<uint16_t>(p - bytes);
                    return true;
                }
                lineStarts[lineCount++] = position + static_cast<uint16_t>(p - bytes);
                atLineStart = false;
                linkSeen = false;
            }
            if (linkSeen) {
                // The tests run left to right and stop at the first line end, so p[1] to p[3] are
                // not read beyond the one placed at end.
                while (p[0] != '\n' && p[1] != '\n' && p[2] != '\n' && p[3] != '\n') {
                    p += 4;
                }
                while (*p != '\n') {
                    ++p;
                }
            } else {
                while (p[0] > '\n' && p[1] > '\n' && p[2] > '\n' && p[3] > '\n') {
                    p += 4;
                }
                if (p[0] > '\n') {
                    ++p;
                    if (p[0] > '\n') {
                        ++p;
                        if (p[0] > '\n') {
                            ++p;
                        }
                    }
                }
            }
            if (*p == '\n') {
                // This is the added line end, not a byte of the file; the line may go on in the
                // next chunk.
                if (p == end) {
                    break;
                }
                atLineStart = true;
            } else if (*p == static_cast<uint8_t>(markLink)) {
                uint16_t line = static_cast<uint16_t>(lineCount - 1);
                linkLines[line / 8] =
                    static_cast<uint8_t>(linkLines[line / 8] | (1u << (line % 8)));
                linkSeen = true;
            }
            ++p;
        }
        position += count;
    }
}

bool PageDocument::readLine(uint16_t index, char* out, uint16_t size) {
    return copyLine(index, out, size) >= 0;
}

int32_t PageDocument::copyLine(uint16_t index, char* out, uint16_t size) {
    if (size == 0) {
        return -1;
    }
    out[0] = '\0';
    if (index >= lineCount) {
        return -1;
    }
    uint32_t start = lineStarts[index];
    uint32_t end = index + 1u < lineCount ? lineStarts[index + 1] : length;
    if (end - start > static_cast<uint32_t>(size - 1)) {
        end = start + (size - 1u);
    }
    uint32_t windowEnd = cacheStart + cacheLength;
    // A line that is only partly in the window is read again from its start, which can also bring
    // the lines after it into the window.
    if (cacheLength == 0 || start < cacheStart || end > windowEnd) {
        // Emptied before the seek, so that a failure does not leave the old range standing for a
        // buffer the read may have changed.
        emptyWindow();
        if (!files->seek(handle, start)) {
            return -1;
        }
        int32_t got = files->read(handle, cache, windowSize);
        if (got < 0) {
            return -1;
        }
        cacheStart = start;
        cacheLength = static_cast<uint16_t>(got > windowSize ? windowSize : got);
        windowEnd = cacheStart + cacheLength;
        // Fewer bytes came than the index promised, so the line is cut to what arrived.
        if (end > windowEnd) {
            end = windowEnd;
        }
    }
    uint32_t count = end - start;
    memcpy(out, cache + (start - cacheStart), count);
    // A line holds one line feed, at its end, and maybe carriage returns
    // before it.
    if (count > 0 && out[count - 1] == '\n') {
        --count;
    }
    while (count > 0 && out[count - 1] == '\r') {
        --count;
    }
    out[count] = '\0';
    return static_cast<int32_t>(count);
}

void PageDocument::readHeader() {
    titleText[0] = '\0';
    urlText[0] = '\0';
    // Holds when no blank line is found: the whole file is then header and the body has no lines.
    headerLines = lineCount;
    char line[headerLineSize];
    for (uint16_t i = 0; i < lineCount; ++i) {
        readLine(i, line, headerLineSize);  // a line that cannot be read counts as empty
        if (line[0] == '\0') {
            headerLines = static_cast<uint16_t>(i + 1);
            return;
        }
        if (strncmp(line, "TITLE=", 6) == 0) {
            copyBounded(titleText, line + 6, titleSize);
            convertUtf8(titleText, codePage);
        } else if (strncmp(line, "URL=", 4) == 0) {
            copyBounded(urlText, line + 4, urlSize);
        }
    }
}

uint16_t PageDocument::pageNumber() {
    return number;
}

uint16_t PageDocument::bodyLineCount() {
    return static_cast<uint16_t>(lineCount - headerLines);
}

bool PageDocument::isTruncated() {
    return truncated;
}

int32_t PageDocument::storedBodyLine(uint16_t index, char* out, uint16_t size) {
    // Added in 32 bits so that a large index cannot wrap round to a valid line.
    uint32_t line = static_cast<uint32_t>(headerLines) + index;
    if (line >= lineCount) {
        if (size > 0) {
            out[0] = '\0';
        }
        return -1;
    }
    return copyLine(static_cast<uint16_t>(line), out, size);
}

bool PageDocument::bodyLine(uint16_t index, char* out, uint16_t size) {
    int32_t copied = storedBodyLine(index, out, size);
    if (copied < 0) {
        return false;
    }
    // Most lines are plain ASCII, which the conversion would only pass
    // over; where the registers are wide, a look at eight bytes a step
    // tells so sooner.  A 16-bit machine passes over it in the conversion.
#if QUARVEL_WIDE_PATHS
    if (!hasHighBytes(out, static_cast<uint16_t>(copied))) {
        return true;
    }
#endif
    convertUtf8(out, codePage);
    return true;
}

bool PageDocument::bodyLineHasLink(uint16_t index) {
    uint32_t line = static_cast<uint32_t>(headerLines) + index;
    if (line >= lineCount) {
        return false;
    }
    return (linkLines[line / 8] & (1u << (line % 8))) != 0;
}

const char* PageDocument::title() {
    return titleText;
}

const char* PageDocument::url() {
    return urlText;
}

// Reads the header lines again at each call, and the first one with the number decides. In "L=3
// Some page" the target is what follows the first space, so it may hold spaces itself; a line
// without a space gives false and leaves out empty.
bool PageDocument::linkTarget(uint16_t linkNumber, char* out, uint16_t size) {
    if (size > 0) {
        out[0] = '\0';
    }
    char line[headerLineSize];
    for (uint16_t i = 0; i < headerLines; ++i) {
        if (!readLine(i, line, headerLineSize) || strncmp(line, "L=", 2) != 0) {
            continue;
        }
        if (static_cast<uint16_t>(parseDecimal(line + 2)) != linkNumber) {
            continue;
        }
        const char* space = strchr(line + 2, ' ');
        if (space == nullptr || size == 0) {
            return false;
        }
        copyBounded(out, space + 1, size);
        return true;
    }
    return false;
}
