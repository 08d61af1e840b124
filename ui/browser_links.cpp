// Opening pages, choosing and following links, going back, and the way
// back to the contents.
#include "ui/browser.h"

#include <stdio.h>
#include <string.h>

#include "base/error_text.h"
#include "store/link_span.h"
#include "store/page_document.h"
#include "store/page_index.h"
#include "text/text_tools.h"
#include "ui/screen_frame.h"
#include "wiki/wiki_core.h"

namespace {

const uint16_t targetSize = 160;
const int messageSize = 200;
const uint16_t pastAnyLine = Browser::lineSize;

bool isWikiTarget(const char* target) {
    return target[0] == '#';
}

uint16_t wikiTargetNumber(const char* target) {
    return static_cast<uint16_t>(parseDecimal(target + 1));
}

// Body line i, when it holds a link.
bool readLinkLine(PageDocument* document, int16_t i, char* line, uint16_t size) {
    return i >= 0 && document->bodyLineHasLink(static_cast<uint16_t>(i)) &&
           document->bodyLine(static_cast<uint16_t>(i), line, size);
}

bool readLinkTarget(PageDocument* document, const LinkSelection& link, char* target,
                    uint16_t size) {
    return link.isSet() && link.number >= 0 &&
           document->linkTarget(static_cast<uint16_t>(link.number), target, size);
}

}  // namespace

bool Browser::openPage(uint16_t number, int16_t top) {
    uint16_t previous = mode == pageMode ? document->pageNumber() : 0;
    frame->status("Opening the page...");
    bool ok = core->openPage(number, document);
    rebuildList(number);
    if (!ok) {
        KeptError reason(*errorText);
        // The page still on the screen is opened again, so that scrolling
        // and its links keep working; that may write a message of its own.
        if (previous != 0)
            core->openPage(previous, document);
        reason.restore(*errorText);
        frame->showError(*errorText);
        errorText->clear();
        return false;
    }
    mode = pageMode;
    pageTop = top;
    clampTop();
    clearLinkSelection();
    drawPageScreen();
    showPageStatus();
    return true;
}

void Browser::showPageStatus() {
    if (document->isTruncated()) {
        // The address is where the whole page can be read: it stays whole
        // where it fits, and keeps both its ends where it does not.
        const char* const words = "The page is too long, the end is left out: ";
        const char* const terse = "Too long, the end is left out: ";
        const uint16_t statusWidth = 78;
        char message[160];
        snprintf(message, sizeof message, "%s%s", words, document->url());
        if (strlen(message) > statusWidth) {
            char address[statusWidth + 1];
            shortenInMiddle(address, document->url(),
                            static_cast<uint16_t>(statusWidth - strlen(terse)));
            snprintf(message, sizeof message, "%s%s", terse, address);
        }
        frame->status(message);
    } else {
        frame->clearStatus();
    }
}

void Browser::selectLink(int16_t line, const LinkSpan& span) {
    selectedLink.line = line;
    selectedLink.column = static_cast<int16_t>(span.column);
    selectedLink.length = static_cast<int16_t>(span.length);
    selectedLink.number = static_cast<int16_t>(span.number);
    scrollToLine(line);
    drawPageScreen();
    showLinkStatus();
}

void Browser::showLinkStatus() {
    char target[targetSize];
    if (!readLinkTarget(document, selectedLink, target, sizeof target)) {
        frame->clearStatus();
        return;
    }
    char message[messageSize];
    if (isWikiTarget(target)) {
        int16_t position = index->findByNumber(wikiTargetNumber(target));
        const char* name = position >= 0 ? index->entry(position).title : "a page";
        // 0x1A is the PC's arrow pointing right.
        snprintf(message, sizeof message, "\x1A %s", name);
    } else {
        snprintf(message, sizeof message, "Web: %s", target);
    }
    frame->status(message);
}

void Browser::nextLink() {
    int16_t lineCount = static_cast<int16_t>(document->bodyLineCount());
    int16_t startLine = pageTop;
    uint16_t startColumn = 0;
    if (selectedLink.isSet()) {
        startLine = selectedLink.line;
        startColumn = static_cast<uint16_t>(selectedLink.column + 1);
    }
    char line[lineSize];
    LinkSpan span;
    // To the end of the page, then from its start round to the start line
    // again, now from its beginning: the only link of a page is found again.
    for (int pass = 0; pass < 2; ++pass) {
        int16_t from = pass == 0 ? startLine : 0;
        int16_t to = pass == 0 ? static_cast<int16_t>(lineCount - 1) : startLine;
        for (int16_t i = from; i <= to && i >= 0; ++i) {
            if (readLinkLine(document, i, line, sizeof line) &&
                findLinkFrom(line, startColumn, span)) {
                selectLink(i, span);
                return;
            }
            startColumn = 0;
        }
    }
    frame->status("There are no links on this page");
}

void Browser::previousLink() {
    int16_t lineCount = static_cast<int16_t>(document->bodyLineCount());
    if (lineCount <= 0)
        return;
    int16_t startLine;
    uint16_t startColumn;
    if (selectedLink.isSet()) {
        startLine = selectedLink.line;
        startColumn = static_cast<uint16_t>(selectedLink.column);
    } else {
        int32_t lastVisible = pageTop + pageRows - 1;
        if (lastVisible > lineCount - 1)
            lastVisible = lineCount - 1;
        startLine = static_cast<int16_t>(lastVisible);
        startColumn = pastAnyLine;
    }
    char line[lineSize];
    LinkSpan span;
    for (int pass = 0; pass < 2; ++pass) {
        int16_t from = pass == 0 ? startLine : static_cast<int16_t>(lineCount - 1);
        int16_t to = pass == 0 ? 0 : startLine;
        for (int16_t i = from; i >= to; --i) {
            if (readLinkLine(document, i, line, sizeof line) &&
                findLinkBefore(line, startColumn, span)) {
                selectLink(i, span);
                return;
            }
            startColumn = pastAnyLine;
        }
    }
    frame->status("There are no links on this page");
}

void Browser::followLink() {
    if (!selectedLink.isSet()) {
        frame->status("Select a link with Tab first");
        return;
    }
    char target[targetSize];
    if (!readLinkTarget(document, selectedLink, target, sizeof target))
        return;
    if (!isWikiTarget(target)) {
        char message[messageSize];
        snprintf(message, sizeof message, "A web page, open it in a browser: %s", target);
        frame->status(message);
        return;
    }
    // The page being left is noted before the next one opens (that resets
    // the line and the link), but it enters the history only once the step
    // has worked: pushing first and popping after a failure would lose the
    // oldest entry of a full history.
    HistoryEntry entry;
    entry.number = static_cast<int16_t>(document->pageNumber());
    entry.top = pageTop;
    entry.linkLine = selectedLink.line;
    entry.linkColumn = selectedLink.column;
    if (openPage(wikiTargetNumber(target), 0))
        history.push(entry);
}

void Browser::goBack() {
    HistoryEntry entry;
    if (!history.pop(entry)) {
        showContents();
        return;
    }
    if (!openPage(static_cast<uint16_t>(entry.number), entry.top))
        return;
    if (entry.linkLine < 0)
        return;
    char line[lineSize];
    LinkSpan span;
    if (document->bodyLine(static_cast<uint16_t>(entry.linkLine), line, sizeof line) &&
        findLinkFrom(line, static_cast<uint16_t>(entry.linkColumn), span))
        selectLink(entry.linkLine, span);
}

void Browser::showContents() {
    uint16_t number = document->pageNumber();
    mode = contentsMode;
    history.clear();
    rebuildList(number);
    list.ensureVisible();
    drawContentsScreen();
    frame->clearStatus();
}
