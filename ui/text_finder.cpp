// The prompt and the search of the open page (F3, Shift+F3): line by line
// through the document, from the current match or the top of the view,
// round the page once.
#include "ui/text_finder.h"

#include "base/bios_keys.h"
#include "settings/settings.h"
#include "store/display_text.h"
#include "store/text_match.h"
#include "text/code_page.h"
#include "text/text_tools.h"
#include "ui/screen_frame.h"
#include "ui/wait_for_key.h"
#include "wiki/wiki_core.h"

namespace {

const uint16_t textLength = TextFinder::textSize - 1;
const uint16_t pastAnyLine = TextFinder::lineSize;

}  // namespace

TextFinder::TextFinder(const BrowserParts& parts)
    : BrowserParts(parts),
      needle("", 437),
      match(),
      listed(false),
      listedGeneration(0),
      foundPages(0),
      notCachedPages(0),
      unreadablePages(0),
      searchedPages(0),
      totalPages(0),
      wasStopped(false) {
    findText[0] = '\0';
    match.line = -1;
    match.language[0] = '\0';
    listedLanguage[0] = '\0';
    headingText[0] = '\0';
    line[0] = '\0';
    for (int16_t p = 0; p < maxPages; ++p)
        foundLines[p] = -1;
}

TextFinder::Request TextFinder::ask(bool onPage) {
    // The text is typed by the rules of the contents search, inside the one
    // key press of F3, while the network is kept alive as in any wait for
    // a key.
    char typed[textSize];
    typed[0] = '\0';
    uint16_t length = 0;
    frame->showFindPrompt(typed, onPage);
    for (;;) {
        uint16_t key = waitForKey(keyboard, idle);
        if (!keyHasCharacter(key))
            continue;
        uint8_t ch = keyCharacter(key);
        if (ch == character::escape)
            return findGivenUp;
        if (ch == character::enter) {
            if (length > 0) {
                setText(typed);
                return findNew;
            }
            // Enter alone asks for the last text once more.
            return hasText() ? findAgain : findNoText;
        }
        if (ch == character::backspace) {
            if (length == 0)
                continue;
            typed[--length] = '\0';
        } else {
            if (ch < 0x20 || length >= textLength || (ch == ' ' && length == 0))
                continue;
            typed[length++] = static_cast<char>(ch);
            typed[length] = '\0';
        }
        frame->showFindPrompt(typed, onPage);
    }
}

void TextFinder::setText(const char* typed) {
    copyBounded(findText, typed, sizeof findText);
    foldText();
}

void TextFinder::foldText() {
    needle = FoldedNeedle(findText, settings->codePage);
}

bool TextFinder::showsMatch() const {
    return match.line >= 0 && match.page != 0 && match.page == document->pageNumber() &&
           match.generation == core->descriptor().generation &&
           compareNoCase(match.language, core->language()) == 0;
}

bool TextFinder::matchInView(int16_t top, int16_t rows) const {
    return showsMatch() && match.line >= top && match.line < top + rows;
}

int16_t TextFinder::matchIn(int16_t lineNumber, uint16_t column, bool backwards) {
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

const char* TextFinder::findOnPage(int16_t startLine, uint16_t startColumn, bool backwards,
                                   bool again) {
    // The fold follows the code page in force now.
    foldText();
    int16_t lineCount = static_cast<int16_t>(document->bodyLineCount());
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
