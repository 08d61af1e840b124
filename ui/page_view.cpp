#include "ui/page_view.h"

#include <stdio.h>
#include <string.h>

#include "platform/services.h"
#include "store/run_cursor.h"
#include "text/code_page.h"
#include "ui/colours.h"
#include "ui/screen_frame.h"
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

// The colour of the text of a style, inside a link or not, in the high
// byte of its cells.
uint16_t runHigh(uint8_t styleColour, uint16_t link) {
    return static_cast<uint16_t>(
        (link == 0 ? styleColour : (styleColour & colour::backgroundMask) | colour::linkForeground)
        << 8);
}

}  // namespace

PageView::PageView(ScreenFrame* screenFrame)
    : frame(screenFrame), painter(screenFrame->painter()), pageDrawn() {
    pageDrawn.valid = false;
}

bool PageView::keepPageRows(const PageModel& model, bool* changed) {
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

void PageView::rememberPage(const PageModel& model) {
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

void PageView::drawPage(const PageModel& model) {
    if (!frame->take(ScreenFrame::pageDrawer))
        pageDrawn.valid = false;
    bool changed[pageRows];
    // A page screen that is still on the screen has its legend there too.
    bool legendShown = pageDrawn.valid;
    bool titleShown = pageDrawn.valid && pageDrawn.version == model.version;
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
    int16_t rightLength = static_cast<int16_t>(appendText(right, sizeof right, at, " "));
    // The same document under the same bar keeps its title: only the
    // position on the right is written again.
    if (titleShown && pageDrawn.rightLength == rightLength) {
        painter->putField(static_cast<int16_t>(79 - rightLength), layout::titleRow, right,
                          colour::titleBar, static_cast<int16_t>(rightLength + 1));
    } else {
        char left[80];
        appendText(left, sizeof left, appendText(left, sizeof left, 0, " "), model.title);
        frame->drawTitleBar(left, right);
    }
    pageDrawn.rightLength = rightLength;

    for (int16_t k = 0; k < pageRows; ++k) {
        if (kept && !changed[k])
            continue;
        int16_t row = static_cast<int16_t>(layout::firstBodyRow + k);
        if (k >= model.shown)
            painter->putField(0, row, "", colour::normal, ScreenPainter::columns);
        else
            drawBodyLine(model, row, model.lines[k],
                         model.lengths != nullptr ? model.lengths[k]
                                                  : static_cast<uint16_t>(strlen(model.lines[k])),
                         static_cast<int16_t>(model.top + k));
    }

    if (!legendShown)
        frame->drawLegend(pageLegend);
    rememberPage(model);
    painter->present();
}

void PageView::drawBodyLine(const PageModel& model, int16_t row, const char* line, uint16_t length,
                            int16_t number) {
    // The row is made up in memory and written in one go.
    uint16_t cells[ScreenPainter::columns];
    // Column 0 is a margin, so that a coloured line never touches the edge.
    cells[0] = ScreenPainter::cell(' ', colour::normal);
    bool onLinkLine = number == model.linkLine;
    bool matchHere = number == model.matchLine;
    // Nearly every row is neither: its cells take the colour of the run
    // they are in and nothing else.
    bool marked = onLinkLine || matchHere;
    bool mono = onLinkLine && painter->screen()->monochrome();
    const CodePageMap& map = codePageMapOf(model.codePage);
    // One walk makes the cells, steps over the codes and converts the
    // characters of more bytes: each byte of the line is looked at once.
    // What the codes set is kept in locals, which stay in registers.
    const uint8_t* text = reinterpret_cast<const uint8_t*>(line);
    const uint8_t* const lineEnd = text + length;
    uint16_t* out = cells + 1;
    uint16_t* const end = cells + ScreenPainter::columns;
    char style = '0';
    uint16_t link = 0;
    uint8_t styleColour = styleAttribute(style);
    uint16_t high = static_cast<uint16_t>(styleColour << 8);
    while (out != end) {
        unsigned character = *text;
        // ASCII text (5 to 7F) is by far the most of a line.
        if (!marked && lineEnd - text <= end - out) {
            // A byte makes at most one cell: where the rest of the line
            // fits in the row, the row's end needs no look at every byte,
            // and the style codes between the text are taken on the way.
            uint16_t* cell = out;
            for (;;) {
                // Counted from one index, and tested as a signed byte: the
                // bytes 0 to 4 and those of 0x80 up end the stretch in one
                // comparison, the fewest steps a character can take.
                const int8_t* run = reinterpret_cast<const int8_t*>(text);
                size_t taken = 0;
                for (int8_t byte = run[0]; byte > 4; byte = run[++taken])
                    cell[taken] = static_cast<uint16_t>(high | static_cast<uint8_t>(byte));
                text += taken;
                cell += taken;
                character = *text;
                // The row cannot be full here: a code after the text
                // would be more than fits.
                if (character != static_cast<uint8_t>(markStyle) || text[1] == '\0')
                    break;
                style = static_cast<char>(text[1]);
                text += 2;
                styleColour = styleAttribute(style);
                high = runHigh(styleColour, link);
                character = *text;
            }
            out = cell;
            if (out == end)
                break;
        } else if (character - 5u < 0x7Bu && !marked) {
            uint16_t* cell = out;
            do {
                *cell++ = static_cast<uint16_t>(high | character);
                character = *++text;
            } while (character - 5u < 0x7Bu && cell != end);
            out = cell;
            continue;
        }
        if (character == 0)
            break;
        if (character <= 4) {
            if (character == static_cast<uint8_t>(markStyle) && text[1] != '\0') {
                style = static_cast<char>(text[1]);
                text += 2;
            } else {
                RunCursor cursor(reinterpret_cast<const char*>(text));
                cursor.style = style;
                cursor.link = link;
                text = reinterpret_cast<const uint8_t*>(
                    passOtherCode(reinterpret_cast<const char*>(text), cursor));
                style = cursor.style;
                link = cursor.link;
            }
            styleColour = styleAttribute(style);
            high = runHigh(styleColour, link);
            continue;
        }
        if (character < 0x80) {
            ++text;
        } else {
            uint8_t shown;
            text = reinterpret_cast<const uint8_t*>(
                convertCharacter(reinterpret_cast<const char*>(text), map, shown, &lastCharacter));
            if (shown == 0)
                continue;
            character = shown;
        }
        uint8_t attribute = static_cast<uint8_t>(high >> 8);
        if (marked) {
            // Text columns count the bytes shown before, codes not counted.
            int textColumn = static_cast<int>(out - cells) - 1;
            if (link != 0 && onLinkLine && textColumn >= model.linkColumn &&
                textColumn < model.linkColumn + model.linkLength)
                attribute = mono && (styleColour & colour::backgroundMask) != 0
                                ? colour::monoSelectedInBand
                                : colour::selectedLink;
            if (matchHere && textColumn >= model.matchColumn &&
                textColumn < model.matchColumn + model.matchLength)
                attribute = colour::match;
        }
        *out++ = ScreenPainter::cell(static_cast<uint8_t>(character), attribute);
    }
    // The rest of the row takes the background of the style the line ends
    // in, so that a shaded paragraph is one band up to the right edge.
    uint8_t background = static_cast<uint8_t>(styleAttribute(style) & colour::backgroundMask);
    const uint16_t blank = ScreenPainter::cell(' ', background);
    // Counted, not compared with the end at each cell: a loop the
    // compiler can widen.
    for (int16_t column = static_cast<int16_t>(out - cells); column < ScreenPainter::columns;
         ++column)
        cells[column] = blank;
    painter->putCells(painter->cellIndex(row, 0), cells, ScreenPainter::columns);
}
