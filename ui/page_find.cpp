// Finding text in the open page (F3, Shift+F3): line by line through the
// document, from the current match or the top of the view, round the page
// once, with the match highlighted where it was found.
#include <stdio.h>

#include "settings/settings.h"
#include "store/text_match.h"
#include "text/text_tools.h"
#include "ui/browser.h"
#include "ui/browser_view.h"
#include "wiki/page_navigator.h"
#include "wiki/wiki_core.h"

namespace {

const uint16_t pastAnyLine = FindState::lineSize;
const int16_t visibleColumns = 79;
const int messageSize = 160;

}  // namespace

bool Browser::showsMatch() {
    return finder.matchLine >= 0 && finder.matchPage != 0 &&
           finder.matchPage == navigator->pageNumber() &&
           finder.matchGeneration == core->descriptor().generation &&
           compareNoCase(finder.matchLanguage, core->language()) == 0;
}

int16_t Browser::matchIn(int16_t line, uint16_t column, bool backwards) {
    if (!navigator->bodyLine(line, finder.line, FindState::lineSize))
        return -1;
    uint16_t length = foldDisplayText(finder.line, settings->codePage);
    if (backwards)
        return findFoldedBefore(finder.line, length, finder.folded, finder.foldedLength, column);
    return findFoldedFrom(finder.line, length, finder.folded, finder.foldedLength, column);
}

void Browser::findOnPage() {
    FindRequest request = askFindText(true);
    if (request == findGivenUp) {
        drawPageScreen();
        view->clearStatus();
        return;
    }
    bool again = request == findAgain && showsMatch() && finder.matchLine >= pageTop &&
                 finder.matchLine < pageTop + pageRows;
    if (again)
        findFrom(finder.matchLine, static_cast<uint16_t>(finder.matchColumn + 1), false, true);
    else
        findFrom(pageTop, 0, false, false);
}

void Browser::findPreviousOnPage() {
    if (!finder.hasText()) {
        view->status("Find a text with F3 first");
        return;
    }
    if (showsMatch() && finder.matchLine >= pageTop && finder.matchLine < pageTop + pageRows) {
        findFrom(finder.matchLine, static_cast<uint16_t>(finder.matchColumn), true, true);
        return;
    }
    // From the end of the view, as Shift+Tab looks for links.
    int32_t lastVisible = pageTop + pageRows - 1;
    if (lastVisible > navigator->bodyLineCount() - 1)
        lastVisible = navigator->bodyLineCount() - 1;
    if (lastVisible < 0)
        lastVisible = 0;
    findFrom(static_cast<int16_t>(lastVisible), pastAnyLine, true, false);
}

void Browser::findFrom(int16_t startLine, uint16_t startColumn, bool backwards, bool again) {
    // The fold follows the code page in force now.
    finder.foldedLength =
        foldNeedle(finder.text, finder.folded, sizeof finder.folded, settings->codePage);
    int16_t lineCount = navigator->bodyLineCount();
    int16_t previousLine = again ? finder.matchLine : -1;
    int16_t previousColumn = finder.matchColumn;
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
            const int16_t line = static_cast<int16_t>(i);
            uint16_t column = pass == 0 && line == startLine ? startColumn : wholeLine;
            int16_t found = matchIn(line, column, backwards);
            if (found < 0)
                continue;
            const char* how = "Found";
            if (pass == 1)
                how = line == previousLine && found == previousColumn ? "The only match" : wrapped;
            showMatch(line, found, how);
            return;
        }
    }
    // The view stays where it was; the prompt's legend goes.
    drawPageScreen();
    char message[messageSize];
    snprintf(message, sizeof message, "Not found: %s", finder.text);
    view->status(message);
}

void Browser::showMatch(int16_t line, int16_t column, const char* how) {
    finder.matchPage = navigator->pageNumber();
    copyBounded(finder.matchLanguage, core->language(), sizeof finder.matchLanguage);
    finder.matchGeneration = core->descriptor().generation;
    finder.matchLine = line;
    finder.matchColumn = column;
    finder.matchLength = static_cast<int16_t>(finder.foldedLength);
    scrollToLine(line);
    // A link the reader cannot see is not one Enter should follow.
    if (selectedLink.isSet() &&
        (selectedLink.line < pageTop || selectedLink.line >= pageTop + pageRows))
        clearLinkSelection();
    drawPageScreen();
    char message[messageSize];
    if (column + finder.matchLength > visibleColumns)
        snprintf(message, sizeof message, "%s in line %d, column %d, past the right edge: %s", how,
                 line + 1, column + 1, finder.text);
    else
        snprintf(message, sizeof message, "%s in line %d: %s", how, line + 1, finder.text);
    view->status(message);
}
