#include "ui/screen_frame.h"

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
const int promptSize = 82;

// The prompt's legend says what Enter does without a text, which is the
// way to the next match.
const char pagePromptLegend[] =
    " ~Enter~ Find  ~Esc~ Give up  ~Enter~ alone: next match  ~Shift+F3~ Previous match";
const char contentsPromptLegend[] =
    " ~Enter~ Search every cached page  ~Esc~ Give up  ~Enter~ alone: the last text again";

}  // namespace

ScreenFrame::ScreenFrame(ScreenPainter* screenPainter, const char* version)
    : rowPainter(screenPainter), versionText(version), shownBy(noDrawer), forgotten(0) {}

void ScreenFrame::forgetEverything() {
    forgetDrawing();
    ++forgotten;
}

void ScreenFrame::open() {
    forgetDrawing();
    rowPainter->screen()->open();
    rowPainter->screen()->hideCursor();
}

void ScreenFrame::close() {
    forgetDrawing();
    rowPainter->screen()->close();
}

void ScreenFrame::drawTitleBar(const char* left, const char* right) {
    int16_t length = static_cast<int16_t>(strlen(right));
    // Column 79 stays blank; the left text ends where the right one starts.
    rowPainter->putField(0, titleRow, left, colour::titleBar, static_cast<int16_t>(79 - length));
    rowPainter->putField(static_cast<int16_t>(79 - length), titleRow, right, colour::titleBar,
                         static_cast<int16_t>(length + 1));
}

void ScreenFrame::showStatusLine(const char* text, uint8_t attribute) {
    rowPainter->putField(0, statusRow, text, attribute, ScreenPainter::columns);
    rowPainter->present();
}

void ScreenFrame::status(const char* text) {
    char line[statusBufferSize];
    snprintf(line, statusLimit, " %.78s", text);
    showStatusLine(line, colour::status);
}

void ScreenFrame::showError(const ErrorText& errorText) {
    const char* message = errorText.isSet() ? errorText.text() : "failed";
    char line[statusBufferSize];
    snprintf(line, statusLimit, " Error: %.70s", message);
    showStatusLine(line, colour::error);
}

void ScreenFrame::clearStatus() {
    showStatusLine("", colour::status);
}

void ScreenFrame::drawLegend(const char* legend) {
    // Blank the row first so that grey runs on to the right edge.
    rowPainter->putField(0, legendRow, "", colour::legend, ScreenPainter::columns);
    rowPainter->putLegend(rowPainter->cellIndex(legendRow, 0), legend);
}

void ScreenFrame::showFindPrompt(const char* text, bool onPage) {
    // The prompt takes the legend row: the next drawing puts it back.
    forgetDrawing();
    drawLegend(onPage ? pagePromptLegend : contentsPromptLegend);
    char line[promptSize];
    // The underscore stands for the typing cursor, as in the search.
    snprintf(line, promptSize - 1, " Find: %s_", text);
    showStatusLine(line, colour::prompt);
}
