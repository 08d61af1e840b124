// The page screen: title and position on the title bar, 22 lines of text in
// the colours of their styles with the links marked, and the legend.
#include "ui/browser_view.h"

#include <stdio.h>

#include "platform/services.h"
#include "store/run_cursor.h"
#include "ui/colours.h"
#include "ui/screen_layout.h"
#include "ui/screen_painter.h"

namespace {

const char pageLegend[] =
    " ~Tab~ Next link  ~Enter~ Follow  ~Bksp~ Back  ~F2~ Language  ~F3~ Find  ~Esc~ Contents";

// Appends text to out (of size bytes) at at, cut as snprintf would cut it.
uint16_t appendText(char* out, uint16_t size, uint16_t at, const char* text) {
    while (*text != '\0' && at + 1u < size)
        out[at++] = *text++;
    out[at] = '\0';
    return at;
}

// The same for the decimal digits of a number, "%d" as snprintf writes it.
uint16_t appendDecimal(char* out, uint16_t size, uint16_t at, int value) {
    char digits[8];
    uint16_t count = 0;
    unsigned magnitude =
        value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10u);
        magnitude /= 10u;
    } while (magnitude > 0);
    if (value < 0)
        digits[count++] = '-';
    while (count > 0 && at + 1u < size)
        out[at++] = digits[--count];
    out[at] = '\0';
    return at;
}

}  // namespace

bool BrowserView::keepPageRows(const PageModel& model, bool* changed) {
    const PageDrawn& old = pageDrawn;
    if (!old.valid || old.version != model.version || old.lineCount != model.lineCount ||
        model.shown != pageRows)
        return false;
    int16_t delta = static_cast<int16_t>(model.top - old.top);
    if (delta >= pageRows || delta <= -pageRows)
        return false;
    if (delta != 0)
        painter->screen()->scroll(layout::firstBodyRow,
                                  static_cast<uint8_t>(layout::firstBodyRow + pageRows - 1), delta,
                                  colour::normal);
    bool linkMoved = old.linkLine != model.linkLine || old.linkColumn != model.linkColumn ||
                     old.linkLength != model.linkLength;
    bool matchMoved = old.matchLine != model.matchLine || old.matchColumn != model.matchColumn ||
                      old.matchLength != model.matchLength;
    for (int16_t k = 0; k < pageRows; ++k) {
        int16_t line = static_cast<int16_t>(model.top + k);
        bool entered = delta > 0 ? k >= pageRows - delta : k < -delta;
        changed[k] = entered || (linkMoved && (line == old.linkLine || line == model.linkLine)) ||
                     (matchMoved && (line == old.matchLine || line == model.matchLine));
    }
    return true;
}

void BrowserView::rememberPage(const PageModel& model) {
    pageDrawn.valid = model.shown == pageRows;
    pageDrawn.version = model.version;
    pageDrawn.lineCount = model.lineCount;
    pageDrawn.top = model.top;
    pageDrawn.linkLine = model.linkLine;
    pageDrawn.linkColumn = model.linkColumn;
    pageDrawn.linkLength = model.linkLength;
    pageDrawn.matchLine = model.matchLine;
    pageDrawn.matchColumn = model.matchColumn;
    pageDrawn.matchLength = model.matchLength;
}

void BrowserView::drawPage(const PageModel& model) {
    // The contents are drawn whole the next time.
    drawn.valid = false;
    bool changed[pageRows];
    bool kept = keepPageRows(model, changed);
    int first = model.lineCount > 0 ? model.top + 1 : 0;
    int last = model.top + pageRows;
    if (last > model.lineCount)
        last = model.lineCount;
    // "%s  %d-%d/%d " and " %s", put together by hand: snprintf would be
    // a fifth of a key.
    char right[32];
    uint16_t at = appendText(right, sizeof right, 0, model.language);
    at = appendText(right, sizeof right, at, "  ");
    at = appendDecimal(right, sizeof right, at, first);
    at = appendText(right, sizeof right, at, "-");
    at = appendDecimal(right, sizeof right, at, last);
    at = appendText(right, sizeof right, at, "/");
    at = appendDecimal(right, sizeof right, at, model.lineCount);
    appendText(right, sizeof right, at, " ");
    char left[80];
    appendText(left, sizeof left, appendText(left, sizeof left, 0, " "), model.title);
    drawTitleBar(left, right);

    for (int16_t k = 0; k < pageRows; ++k) {
        if (kept && !changed[k])
            continue;
        int16_t row = static_cast<int16_t>(layout::firstBodyRow + k);
        if (k >= model.shown)
            painter->putField(0, row, "", colour::normal, ScreenPainter::columns);
        else
            drawBodyLine(model, row, model.lines[k], static_cast<int16_t>(model.top + k));
    }

    if (!kept)
        drawLegend(pageLegend);
    rememberPage(model);
    painter->present();
}

void BrowserView::drawBodyLine(const PageModel& model, int16_t row, const char* line,
                               int16_t number) {
    // The row is made up in memory and written in one go.
    uint16_t cells[ScreenPainter::columns];
    // Column 0 is a margin, so that a coloured line never touches the edge.
    cells[0] = ScreenPainter::cell(' ', colour::normal);
    bool onLinkLine = number == model.linkLine;
    bool mono = onLinkLine && painter->screen()->monochrome();
    int16_t column = 1;
    const int16_t rowEnd = ScreenPainter::columns;
    RunCursor cursor(line);
    TextRun run;
    while (column < rowEnd && nextRun(cursor, run)) {
        uint8_t styleColour = styleAttribute(run.style);
        uint16_t room = static_cast<uint16_t>(rowEnd - column);
        uint16_t count = run.length < room ? run.length : room;
        bool matchHere = number == model.matchLine;
        uint8_t linkColour =
            static_cast<uint8_t>((styleColour & colour::backgroundMask) | colour::linkForeground);
        // A run in one colour, as nearly all are: the text, or a link that
        // is neither selected nor holds the text found.
        if (!matchHere && (run.link == 0 || !onLinkLine)) {
            ScreenPainter::makeCells(cells + column, run.text, count,
                                     run.link == 0 ? styleColour : linkColour);
            column = static_cast<int16_t>(column + count);
            continue;
        }
        for (uint16_t i = 0; i < count; ++i) {
            int textColumn = run.column + i;
            uint8_t attribute = styleColour;
            if (run.link != 0) {
                bool selected = onLinkLine && textColumn >= model.linkColumn &&
                                textColumn < model.linkColumn + model.linkLength;
                if (selected)
                    attribute = mono && (styleColour & colour::backgroundMask) != 0
                                    ? colour::monoSelectedInBand
                                    : colour::selectedLink;
                else
                    attribute = linkColour;
            }
            if (matchHere && textColumn >= model.matchColumn &&
                textColumn < model.matchColumn + model.matchLength)
                attribute = colour::match;
            cells[column++] = ScreenPainter::cell(static_cast<uint8_t>(run.text[i]), attribute);
        }
    }
    // The rest of the row takes the background of the style the line ends
    // in, so that a shaded paragraph is one band up to the right edge.
    uint8_t background =
        static_cast<uint8_t>(styleAttribute(cursor.style) & colour::backgroundMask);
    const uint16_t blank = ScreenPainter::cell(' ', background);
    for (; column < rowEnd; ++column)
        cells[column] = blank;
    painter->putCells(painter->cellIndex(row, 0), cells, ScreenPainter::columns);
}
