/*
 * Searches the open page for the prompt's text and remembers where it was found. findOnPage folds
 * the text and walks the lines in at most two passes, while matchIn reads, folds and searches one
 * line in the shared line buffer. A hit is stored with the page number, language and generation of
 * that moment. showsMatch compares these with the current ones, so a stored match stops counting
 * once another page is open, without being cleared.
 */
#include "ui/page_finder.h"

#include "settings/settings.h"
#include "store/display_text.h"
#include "store/text_match.h"
#include "text/code_page.h"
#include "text/text_tools.h"
#include "ui/find_prompt.h"
#include "wiki/wiki_core.h"

namespace {

const uint16_t pastAnyLine = PageFinder::lineSize;

}  // namespace

PageFinder::PageFinder(WikiCore* wikiCore, PageDocument* pageDocument, Settings* runSettings,
                       const FindPrompt* findPrompt)
    : core(wikiCore),
      document(pageDocument),
      settings(runSettings),
      prompt(findPrompt),
      needle("", runSettings->codePage),
      match() {
    match.line = -1;
    match.language[0] = '\0';
    line[0] = '\0';
}

bool PageFinder::showsMatch() const {
    return match.line >= 0 && match.page != 0 && match.page == document->pageNumber() &&
           match.generation == core->descriptor().generation &&
           compareNoCase(match.language, core->language()) == 0;
}

bool PageFinder::matchInView(int16_t top, int16_t rows) const {
    return showsMatch() && match.line >= top && match.line < top + rows;
}

int16_t PageFinder::matchIn(int16_t lineNumber, uint16_t column, bool backwards) {
    if (lineNumber < 0)
        return -1;
    int32_t stored = document->storedBodyLine(static_cast<uint16_t>(lineNumber), line, lineSize);
    if (stored < 0)
        return -1;
    // Folded in place, straight from the line as the file holds it.
    uint16_t length = displayText(line, static_cast<uint16_t>(stored), line, lineSize,
                                  codePageMapOf(document->displayCodePage()),
                                  searchFoldTable(settings->codePage), lastCharacter);
    if (backwards)
        return findFoldedBefore(line, length, needle, column);
    return findFoldedFrom(line, length, needle, column);
}

const char* PageFinder::findOnPage(int16_t startLine, uint16_t startColumn, bool backwards,
                                   bool again) {
    // The fold follows the code page in force now.
    needle = FoldedNeedle(prompt->text(), settings->codePage);
    int16_t lineCount = static_cast<int16_t>(document->bodyLineCount());
    // -1 equals no line number, so a fresh search cannot report the only match.
    int16_t previousLine = again ? match.line : -1;
    int16_t previousColumn = match.column;
    // To the end of the page (its start, going back), then once round from
    // the other end to the start line again, now taken whole.
    const int16_t step = backwards ? -1 : 1;
    const int16_t lastLine = static_cast<int16_t>(lineCount - 1);
    // Where a pass ends, and where the second one starts: the two ends of
    // the page in the direction of the search.
    const int16_t farEnd = backwards ? 0 : lastLine;
    const int16_t nearEnd = backwards ? lastLine : 0;
    const uint16_t wholeLine = backwards ? pastAnyLine : 0;
    const char* wrapped =
        backwards ? "Passed the top, found from the end" : "Passed the end, found from the top";
    for (int pass = 0; pass < 2 && lineCount > 0; ++pass) {
        const int16_t from = pass == 0 ? startLine : nearEnd;
        const int16_t to = pass == 0 ? farEnd : startLine;
        for (int32_t i = from; backwards ? i >= to : (i <= to && i >= 0); i += step) {
            const int16_t lineNumber = static_cast<int16_t>(i);
            uint16_t column = pass == 0 && lineNumber == startLine ? startColumn : wholeLine;
            int16_t found = matchIn(lineNumber, column, backwards);
            if (found < 0)
                continue;
            const char* how = "Found";
            if (pass == 1)
                how = lineNumber == previousLine && found == previousColumn ? "The only match"
                                                                            : wrapped;
            // Written only on a hit: after a failed search the old match still stands until the
            // caller clears it.
            match.page = document->pageNumber();
            copyBounded(match.language, core->language(), sizeof match.language);
            match.generation = core->descriptor().generation;
            match.line = lineNumber;
            match.column = found;
            match.length = static_cast<int16_t>(needle.size());
            return how;
        }
    }
    return nullptr;
}
