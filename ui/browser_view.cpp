#include "ui/browser_view.h"

#include <stdio.h>
#include <string.h>

#include "base/error_text.h"
#include "platform/services.h"
#include "ui/screen_painter.h"

namespace {

const uint8_t titleAttribute = 0x1F;
const uint8_t statusAttribute = 0x0F;
const uint8_t errorAttribute = 0x4F;
const uint8_t legendAttribute = 0x70;
// Room for a blank, 78 characters and the terminator, with one to spare.
const int statusBufferSize = 82;
const int statusLimit = 81;

}  // namespace

BrowserView::BrowserView(ScreenPainter* screenPainter, const char* versionText)
    : painter(screenPainter), version(versionText), drawn(), rowDates() {
    drawn.valid = false;
    for (int16_t row = 0; row < listRows; ++row)
        rowDates[row].known = false;
}

void BrowserView::forgetDrawing() {
    drawn.valid = false;
}

void BrowserView::forgetEverything() {
    forgetDrawing();
    for (int16_t row = 0; row < listRows; ++row)
        rowDates[row].known = false;
}

void BrowserView::open() {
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
    painter->putField(0, titleRow, left, titleAttribute, static_cast<int16_t>(79 - length));
    painter->putField(static_cast<int16_t>(79 - length), titleRow, right, titleAttribute,
                      static_cast<int16_t>(length + 1));
}

void BrowserView::showStatusLine(const char* text, uint8_t attribute) {
    painter->putField(0, statusRow, text, attribute, ScreenPainter::columns);
    painter->present();
}

void BrowserView::status(const char* text) {
    char line[statusBufferSize];
    snprintf(line, statusLimit, " %.78s", text);
    showStatusLine(line, statusAttribute);
}

void BrowserView::showError(const ErrorText& errorText) {
    const char* message = errorText.isSet() ? errorText.text() : "failed";
    char line[statusBufferSize];
    snprintf(line, statusLimit, " Error: %.70s", message);
    showStatusLine(line, errorAttribute);
}

void BrowserView::clearStatus() {
    showStatusLine("", statusAttribute);
}

void BrowserView::drawLegend(const char* legend) {
    // Blank the row first so that grey runs on to the right edge.
    painter->putField(0, legendRow, "", legendAttribute, ScreenPainter::columns);
    painter->putLegend(painter->cellIndex(legendRow, 0), legend);
}

uint8_t BrowserView::styleAttribute(char style) {
    // Exact characters: an upper-case letter is the default style.
    switch (style) {
        case '1':
            return 0x0E;
        case '2':
            return 0x0B;
        case '3':
        case 'b':
        case 'h':
            return 0x0F;
        case 'c':
            return 0x0A;
        case 'i':
            return 0x03;
        case 'p':
            return 0x17;
        case 'q':
            return 0x06;
        case 'r':
        case 't':
            return 0x08;
        default:
            return 0x07;
    }
}
