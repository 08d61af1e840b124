// The search of a cached page file for the contents screen's find: the
// file is read once from start to end, in the document's own chunks, and
// its lines are cut, converted and matched as the page screen would show
// them, so that a page found here shows the text when it is opened.
#include <string.h>

#include "store/cache_store.h"
#include "store/display_text.h"
#include "store/page_document.h"
#include "store/page_index.h"
#include "store/text_match.h"
#include "text/code_page.h"

bool PageDocument::searchLine(char* line, uint16_t used, bool& inBody, uint16_t& bodyIndex,
                              const FoldedNeedle& needle, CharacterMemo& memo) {
    while (used > 0 && line[used - 1] == '\r') {
        --used;
    }
    line[used] = '\0';
    if (!inBody) {
        // The first empty line ends the header.
        inBody = used == 0;
        return true;
    }
    uint16_t textLength = displayText(line, used, line, static_cast<uint16_t>(used + 1u),
                                      codePageMapOf(codePage), searchFoldTable(codePage), memo);
    if (findFoldedFrom(line, textLength, needle, 0) >= 0) {
        return false;
    }
    ++bodyIndex;
    return true;
}

PageDocument::FileMatch PageDocument::findInFile(const char* language, uint16_t pageNumberToSearch,
                                                 const FoldedNeedle& needle, char* line,
                                                 uint16_t lineSize, uint16_t& foundLine) {
    foundLine = 0;
    if (lineSize == 0) {
        return matchAbsent;
    }
    char name[pageFileNameSize];
    pageFileName(pageNumberToSearch, name);
    char path[CacheStore::pathSize];
    if (!store->makePath(language, name, path)) {
        return matchUnreadable;
    }
    int16_t file = files->openRead(path);
    if (file < 0) {
        return files->exists(path) ? matchUnreadable : matchNotCached;
    }
    // The window is about to hold bytes of another file.
    emptyWindow();
    FileMatch result = matchAbsent;
    uint16_t linesBegun = 0;
    uint16_t used = 0;
    bool lineOpen = false;
    bool inBody = false;
    uint16_t bodyIndex = 0;
    bool going = true;
    CharacterMemo memo;
    while (going) {
        int32_t got = files->read(file, cache, scanChunk);
        if (got < 0) {
            result = matchUnreadable;
            break;
        }
        if (got == 0) {
            if (lineOpen && !searchLine(line, used, inBody, bodyIndex, needle, memo)) {
                result = matchFound;
            }
            break;
        }
        uint16_t at = 0;
        uint16_t end = static_cast<uint16_t>(got);
        while (at < end) {
            if (!lineOpen) {
                // The lines past the capacity are left out, as when the
                // page is opened.
                if (linesBegun == capacity) {
                    going = false;
                    break;
                }
                ++linesBegun;
                lineOpen = true;
                used = 0;
            }
            const char* newline = findByte(cache + at, '\n', static_cast<size_t>(end - at));
            uint16_t stop = newline != nullptr ? static_cast<uint16_t>(newline - cache) : end;
            // Only the first lineSize - 1 bytes of a line count.
            uint16_t room = static_cast<uint16_t>(lineSize - 1u - used);
            uint16_t take = static_cast<uint16_t>(stop - at);
            if (take > room) {
                take = room;
            }
            memcpy(line + used, cache + at, take);
            used = static_cast<uint16_t>(used + take);
            if (newline == nullptr) {
                break;
            }
            at = static_cast<uint16_t>(stop + 1);
            lineOpen = false;
            if (!searchLine(line, used, inBody, bodyIndex, needle, memo)) {
                result = matchFound;
                going = false;
                break;
            }
        }
    }
    files->close(file);
    emptyWindow();
    if (result == matchFound) {
        foundLine = bodyIndex;
    }
    return result;
}
