// What finding text (F3) does to the screens: the match brought into view
// and marked on the page, and the contents cut down to the pages found.
#include <stdio.h>

#include "store/page_document.h"
#include "ui/browser.h"
#include "ui/screen_frame.h"
#include "ui/screen_layout.h"

namespace {

const uint16_t pastAnyLine = Browser::lineSize;
const int16_t visibleColumns = 79;
const int messageSize = 160;
const char* const noTextYet = "Find a text with F3 first";

}  // namespace

void Browser::findOnPage() {
    TextFinder::Request request = finder.ask(true);
    if (request == TextFinder::findGivenUp || request == TextFinder::findNoText) {
        drawPageScreen();
        if (request == TextFinder::findNoText)
            frame->status(noTextYet);
        else
            frame->clearStatus();
        return;
    }
    if (request == TextFinder::findAgain && finder.matchInView(pageTop, pageRows))
        findFrom(finder.matchLine(), static_cast<uint16_t>(finder.matchColumn() + 1), false, true);
    else
        findFrom(pageTop, 0, false, false);
}

void Browser::findPreviousOnPage() {
    if (!finder.hasText()) {
        frame->status(noTextYet);
        return;
    }
    if (finder.matchInView(pageTop, pageRows)) {
        findFrom(finder.matchLine(), static_cast<uint16_t>(finder.matchColumn()), true, true);
        return;
    }
    // From the end of the view, as Shift+Tab looks for links.
    int16_t lineCount = static_cast<int16_t>(document->bodyLineCount());
    int32_t lastVisible = pageTop + pageRows - 1;
    if (lastVisible > lineCount - 1)
        lastVisible = lineCount - 1;
    if (lastVisible < 0)
        lastVisible = 0;
    findFrom(static_cast<int16_t>(lastVisible), pastAnyLine, true, false);
}

void Browser::findFrom(int16_t line, uint16_t column, bool backwards, bool again) {
    const char* how = finder.findOnPage(line, column, backwards, again);
    if (how != nullptr) {
        showMatch(how);
        return;
    }
    // The view stays where it was; the prompt's legend goes, and so does
    // the mark of an earlier match, which is not what was asked for now.
    finder.clearMatch();
    drawPageScreen();
    char message[messageSize];
    snprintf(message, sizeof message, "Not found: %s", finder.text());
    frame->status(message);
}

void Browser::showMatch(const char* how) {
    int16_t line = finder.matchLine();
    int16_t column = finder.matchColumn();
    scrollToLine(line);
    if (selectedLinkOutOfView())
        clearLinkSelection();
    drawPageScreen();
    char message[messageSize];
    if (column + finder.matchLength() > visibleColumns)
        snprintf(message, sizeof message, "%s in line %d, column %d, past the right edge: %s", how,
                 line + 1, column + 1, finder.text());
    else
        snprintf(message, sizeof message, "%s in line %d: %s", how, line + 1, finder.text());
    frame->status(message);
}

void Browser::findInContents() {
    if (index->count() == 0) {
        frame->status("There are no pages to search");
        return;
    }
    const TextFinder::Request request = finder.ask(false);
    if (request == TextFinder::findGivenUp || request == TextFinder::findNoText) {
        drawContentsScreen();
        if (request == TextFinder::findNoText)
            frame->status(noTextYet);
        else
            frame->clearStatus();
        return;
    }
    if (finder.searchCache()) {
        // The list is the pages found, whole: a title search typed before
        // is gone, one typed now narrows the pages found.
        search[0] = '\0';
        rebuildList(0);
        list.setPosition(0, 0);
        list.clamp();
    }
    drawContentsScreen();
    char message[messageSize];
    finder.describeResult(message, sizeof message);
    frame->status(message);
}

void Browser::endContentsFind() {
    uint16_t keep = selectedNumber();
    finder.endList();
    rebuildList(keep);
    drawContentsScreen();
    frame->clearStatus();
}

void Browser::openFromContents() {
    int16_t line = finder.foundLine(filtered[list.selected]);
    uint16_t number = selectedNumber();
    history.clear();
    if (line < 0) {
        openPage(number, 0);
        return;
    }
    if (!openPage(number, static_cast<int16_t>(line - layout::centreRow)))
        return;
    // The match itself, found again in its line, and highlighted.
    finder.clearMatch();
    findFrom(line, 0, false, false);
    if (document->isTruncated())
        showPageStatus();
}
