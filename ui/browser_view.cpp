/*
 * Draws the bars around a screen's content and resets what the view remembers of earlier drawings.
 * Status and error text is cut to one row and presented at once, while the title bar and legend
 * wait for their caller to present. The flags cleared here make later contents and page drawings
 * rewrite rows they would otherwise keep.
 */
#include "ui/browser_view.h"

#include <stdio.h>
#include <string.h>

#include "base/error_text.h"
#include "platform/services.h"
#include "ui/colours.h"
#include "ui/screen_painter.h"

namespace {

// Room for a blank, 78 characters and the terminator, with one to spare.
const int statusBufferSize = 82;
const int statusLimit = 81;

}  // namespace

BrowserView::BrowserView(ScreenPainter* screenPainter, const char* versionText)
    : painter(screenPainter), version(versionText), drawn(), pageDrawn(), rowDates() {
    drawn.valid = false;
    pageDrawn.valid = false;
    for (int16_t row = 0; row < listRows; ++row)
        rowDates[row].known = false;
}

void BrowserView::forgetDrawing() {
    drawn.valid = false;
    pageDrawn.valid = false;
}

void BrowserView::forgetEverything() {
    forgetDrawing();
    // A kept date is matched by its seconds alone, so a change in how dates are written shows only
    // after this.
    for (int16_t row = 0; row < listRows; ++row)
        rowDates[row].known = false;
}

void BrowserView::open() {
    // Partial redraws and scrolling rely on the old rows still being on the screen.
    forgetDrawing();
    painter->screen()->open();
    painter->screen()->hideCursor();
}

void BrowserView::close() {
    forgetDrawing();
    painter->screen()->close();
}

void BrowserView::drawTitleBar(const char* left, const char* right) {
    int16_t length = static_cast<int16_t>(strlen(right));
    // Column 79 stays blank; the left text ends where the right one starts.
    painter->putField(0, titleRow, left, colour::titleBar, static_cast<int16_t>(79 - length));
    // With a right text of 10 characters, the left field covers columns 0 to 68 and this one 69 to
    // 79, its extra cell being the blank.
    painter->putField(static_cast<int16_t>(79 - length), titleRow, right, colour::titleBar,
                      static_cast<int16_t>(length + 1));
}

void BrowserView::showStatusLine(const char* text, uint8_t attribute) {
    painter->putField(0, statusRow, text, attribute, ScreenPainter::columns);
    painter->present();
}

void BrowserView::status(const char* text) {
    char line[statusBufferSize];
    snprintf(line, statusLimit, " %.78s", text);
    showStatusLine(line, colour::status);
}

void BrowserView::showError(const ErrorText& errorText) {
    const char* message = errorText.isSet() ? errorText.text() : "failed";
    char line[statusBufferSize];
    // The prefix takes 8 characters and the message at most 70, so 78 stay within the limit.
    snprintf(line, statusLimit, " Error: %.70s", message);
    showStatusLine(line, colour::error);
}

void BrowserView::clearStatus() {
    showStatusLine("", colour::status);
}

void BrowserView::drawLegend(const char* legend) {
    // Blank the row first so that grey runs on to the right edge.
    painter->putField(0, legendRow, "", colour::legend, ScreenPainter::columns);
    painter->putLegend(painter->cellIndex(legendRow, 0), legend);
}
