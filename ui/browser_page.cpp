// The page screen: the visible lines and scrolling.
#include "ui/browser.h"

#include "base/bios_keys.h"
#include "store/page_document.h"
#include "ui/page_model.h"
#include "ui/screen_frame.h"
#include "ui/screen_layout.h"
#include "wiki/wiki_core.h"

namespace {

// One less than the visible rows, so one line of the old view stays.
const int16_t pageStep = layout::pageStep;
const int16_t centreRow = layout::centreRow;

}  // namespace

void Browser::drawPageScreen() {
    int16_t lineCount = static_cast<int16_t>(document->bodyLineCount());
    // Body line n is kept in buffer n mod 22, so that any 22 lines in a row
    // have buffers of their own and a scroll reads only the lines that
    // came into view.
    uint16_t version = document->version();
    if (version != bufferedVersion) {
        forgetBufferedLines();
        bufferedVersion = version;
    }
    int16_t shown = 0;
    for (int16_t k = 0; k < pageRows; ++k) {
        int16_t line = static_cast<int16_t>(pageTop + k);
        if (line >= lineCount)
            break;
        int16_t slot = static_cast<int16_t>(line % pageRows);
        if (bufferedLine[slot] != line) {
            // Converted while drawn: a row comes into view once, so a
            // conversion of its own would be a second pass over it.
            int32_t length =
                document->storedBodyLine(static_cast<uint16_t>(line), lineBuffers[slot], lineSize);
            if (length < 0) {
                bufferedLine[slot] = -1;
                break;
            }
            bufferedLine[slot] = line;
            bufferedLength[slot] = static_cast<uint16_t>(length);
        }
        linePointers[k] = lineBuffers[slot];
        lineLengths[k] = bufferedLength[slot];
        ++shown;
    }
    PageModel model;
    model.title = document->title();
    model.lineCount = lineCount;
    model.lines = linePointers;
    model.lengths = lineLengths;
    model.shown = shown;
    model.top = pageTop;
    model.linkLine = selectedLink.line;
    model.linkColumn = selectedLink.column;
    model.linkLength = selectedLink.length;
    model.language = core->language();
    model.version = version;
    model.codePage = document->displayCodePage();
    if (finder.showsMatch()) {
        model.matchLine = finder.matchLine();
        model.matchColumn = finder.matchColumn();
        model.matchLength = finder.matchLength();
    }
    pageView.drawPage(model);
}

void Browser::forgetBufferedLines() {
    for (int16_t k = 0; k < pageRows; ++k)
        bufferedLine[k] = -1;
}

void Browser::clampTop() {
    int16_t lineCount = static_cast<int16_t>(document->bodyLineCount());
    // The last screen of a page is always a full one.
    if (pageTop > lineCount - pageRows)
        pageTop = static_cast<int16_t>(lineCount - pageRows);
    if (pageTop < 0)
        pageTop = 0;
}

void Browser::scrollPage(uint8_t scanCode) {
    int32_t target;
    switch (scanCode) {
        case scan::up:
            target = pageTop - 1;
            break;
        case scan::down:
            target = pageTop + 1;
            break;
        case scan::pageUp:
            target = pageTop - pageStep;
            break;
        case scan::pageDown:
            target = pageTop + pageStep;
            break;
        case scan::home:
            target = 0;
            break;
        case scan::end:
            target = document->bodyLineCount();
            break;
        default:
            return;
    }
    int16_t before = pageTop;
    if (target < 0)
        target = 0;
    if (target > INT16_MAX)
        target = INT16_MAX;
    pageTop = static_cast<int16_t>(target);
    clampTop();
    if (pageTop == before)
        return;
    if (selectedLinkOutOfView()) {
        clearLinkSelection();
        frame->clearStatus();
    }
    drawPageScreen();
}

void Browser::scrollToLine(int16_t line) {
    if (line >= pageTop && line < pageTop + pageRows)
        return;
    pageTop = static_cast<int16_t>(line - centreRow);
    clampTop();
}

void Browser::clearLinkSelection() {
    selectedLink.clear();
}

bool Browser::selectedLinkOutOfView() const {
    return selectedLink.isSet() &&
           (selectedLink.line < pageTop || selectedLink.line >= pageTop + pageRows);
}
