#include "ui/contents_view.h"

#include <stdio.h>
#include <string.h>

#include "store/page_index.h"
#include "text/text_tools.h"
#include "ui/colours.h"
#include "ui/list_view.h"
#include "ui/screen_frame.h"
#include "ui/screen_layout.h"
#include "ui/screen_painter.h"

namespace {

const int16_t firstListRow = layout::firstListRow;
const int16_t footerRow = layout::footerRow;
const int16_t dateColumn = 66;
const int16_t dateWidth = 14;
const int16_t titleWidth = 66;
const int16_t maxIndent = 24;
const int16_t lastTagColumn = 63;  // a tag must start before column 64
const int16_t tagLength = 6;

// The decimal digits of a count that is not negative, at out + at.
uint16_t appendNumber(char* out, uint16_t at, int value) {
    char digits[8];
    uint16_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && count < sizeof digits);
    while (count > 0)
        out[at++] = digits[--count];
    return at;
}

const char contentsLegend[] =
    " ~Enter~ Read  ~Type~ Search  ~F2~ Language  ~F3~ Find  ~F5~ Refresh  ~F6~ Get all"
    "  ~Esc~ Quit";

}  // namespace

ContentsView::ContentsView(ScreenFrame* screenFrame)
    : frame(screenFrame),
      painter(screenFrame->painter()),
      drawn(),
      rowDates(),
      datesMadeAt(screenFrame->forgettings()) {
    drawn.valid = false;
    forgetDates();
}

void ContentsView::forgetDates() {
    for (int16_t row = 0; row < listRows; ++row)
        rowDates[row].known = false;
}

bool ContentsView::sameContentsBesidesSelection(const ContentsModel& model) const {
    return drawn.valid && drawn.index == model.index &&
           drawn.indexVersion == model.index->version() && drawn.listVersion == model.listVersion &&
           drawn.filtered == model.filtered && drawn.count == model.count &&
           drawn.top == model.list->top && drawn.generation == model.generation &&
           strcmp(drawn.language, model.language) == 0 && strcmp(drawn.search, model.search) == 0;
}

void ContentsView::rememberContents(const ContentsModel& model) {
    // A language or search text too long for the copy is never taken as
    // the same: the next drawing is then a whole one.
    bool fits = strlen(model.language) < sizeof drawn.language &&
                strlen(model.search) < sizeof drawn.search;
    drawn.valid = fits;
    drawn.index = model.index;
    drawn.indexVersion = model.index->version();
    drawn.listVersion = model.listVersion;
    drawn.filtered = model.filtered;
    drawn.count = model.count;
    drawn.top = model.list->top;
    drawn.selected = model.list->selected;
    drawn.generation = model.generation;
    copyBounded(drawn.language, model.language, sizeof drawn.language);
    copyBounded(drawn.search, model.search, sizeof drawn.search);
}

void ContentsView::drawContents(const ContentsModel& model) {
    if (!frame->take(ScreenFrame::contentsDrawer))
        drawn.valid = false;
    if (datesMadeAt != frame->forgettings()) {
        forgetDates();
        datesMadeAt = frame->forgettings();
    }
    const ListView& shown = *model.list;
    if (sameContentsBesidesSelection(model)) {
        // Only the selection moved within the visible rows: the rows it
        // left and reached, and the footer that names it, are all that
        // differ from a whole drawing.
        int16_t before = drawn.selected;
        if (before != shown.selected && before >= shown.top && before < shown.top + listRows)
            drawListRow(model, static_cast<int16_t>(firstListRow + before - shown.top), before);
        drawListRow(model, static_cast<int16_t>(firstListRow + shown.selected - shown.top),
                    shown.selected);
        drawContentsFooter(model);
        drawn.selected = shown.selected;
        painter->present();
        return;
    }

    // The title bar and the legend stand as they are when the contents
    // were drawn last with the same language and export.  The heading row
    // is drawn each time: it names the pages found by a find.
    bool frameKept = drawn.valid && drawn.generation == model.generation &&
                     strcmp(drawn.language, model.language) == 0;
    if (!frameKept) {
        char left[80];
        snprintf(left, sizeof left, " QUARVEL %s - %s", frame->version(),
                 model.wikiName[0] != '\0' ? model.wikiName : "Velkarro Wiki");
        char right[32];
        if (model.generation != 0)
            snprintf(right, sizeof right, "%s  #%lu ", model.language,
                     static_cast<unsigned long>(model.generation));
        else
            snprintf(right, sizeof right, "%s ", model.language);
        frame->drawTitleBar(left, right);
    }
    painter->putField(0, layout::headingRow, model.heading != nullptr ? model.heading : " Page",
                      colour::columnHeading, titleWidth);
    painter->putField(dateColumn, layout::headingRow, "Updated", colour::columnHeading, dateWidth);

    for (int16_t i = 0; i < listRows; ++i)
        drawListRow(model, static_cast<int16_t>(firstListRow + i),
                    static_cast<int16_t>(shown.top + i));
    drawContentsFooter(model);
    if (!frameKept)
        frame->drawLegend(contentsLegend);
    painter->present();
    rememberContents(model);
}

void ContentsView::drawContentsFooter(const ContentsModel& model) {
    const ListView& list = *model.list;
    char footer[81];
    bool empty = model.count == 0;
    if (model.search[0] != '\0') {
        snprintf(footer, sizeof footer, " Search: %s_", model.search);
        painter->putField(0, footerRow, footer, colour::prompt, titleWidth);
    } else {
        const char* route = empty ? "" : model.index->entry(model.filtered[list.selected]).route;
        // " %s" of the route, straight into the field.
        int16_t index = painter->putChar(painter->cellIndex(footerRow, 0), ' ', colour::dim);
        const int16_t fieldEnd = painter->cellIndex(footerRow, titleWidth);
        for (const char* r = route; *r != '\0' && index < fieldEnd; ++r)
            index = painter->putChar(index, static_cast<uint8_t>(*r), colour::dim);
        painter->fillBlank(index, fieldEnd, colour::dim);
    }
    // "%d/%d" of two counts from 0 to 600.
    char counter[16];
    uint16_t length = 0;
    length = appendNumber(counter, length, empty ? 0 : list.selected + 1);
    counter[length++] = '/';
    length = appendNumber(counter, length, model.count);
    counter[length] = '\0';
    painter->putField(dateColumn, footerRow, counter, colour::dim, dateWidth);
}

void ContentsView::drawListRow(const ContentsModel& model, int16_t row, int16_t item) {
    if (item >= model.count) {
        painter->putField(0, row, "", colour::normal, ScreenPainter::columns);
        return;
    }
    const PageIndexEntry& entry = model.index->entry(model.filtered[item]);
    bool isSelected = item == model.list->selected;

    // Matches of a search are listed flush: their places in the tree mean
    // little once the list is cut down.
    int indent = 0;
    if (model.search[0] == '\0' && model.heading == nullptr) {
        indent = 2 * entry.level;
        if (indent > maxIndent)
            indent = maxIndent;
    }
    // " %*s%s" of the indent and the title, a blank, the indent, the title,
    // blanks to the field's end; the tag and the date over it.  The row is
    // made up in memory and written in one go.
    uint8_t titleAttribute = isSelected ? colour::selected : colour::normal;
    uint16_t cells[ScreenPainter::columns];
    const uint16_t titleShifted = static_cast<uint16_t>(titleAttribute << 8);
    const uint16_t titleBlank = static_cast<uint16_t>(' ' | titleShifted);
    int16_t column = 0;
    cells[column++] = titleBlank;
    for (int k = 0; k < indent; ++k)
        cells[column++] = titleBlank;
    for (const char* t = entry.title; *t != '\0' && column < titleWidth; ++t)
        cells[column++] = static_cast<uint16_t>(static_cast<uint8_t>(*t) | titleShifted);
    for (; column < titleWidth; ++column)
        cells[column] = titleBlank;

    if (compareNoCase(entry.language, model.language) != 0) {
        // One blank after the title; a title that leaves no room before
        // the date gets no tag.
        size_t tagColumn = static_cast<size_t>(indent) + strlen(entry.title) + 2;
        if (tagColumn <= static_cast<size_t>(lastTagColumn)) {
            char tag[8];
            snprintf(tag, sizeof tag, "[%s]", entry.language);
            ScreenPainter::makeTextCells(cells, static_cast<int16_t>(tagColumn), tag, tagLength,
                                         isSelected ? colour::selected : colour::dim);
        }
    }

    // The date of each screen row is kept: most keys show the same
    // entries again, and a date costs a few hundred instructions.
    int16_t slot = static_cast<int16_t>(row - firstListRow);
    if (!rowDates[slot].known || rowDates[slot].seconds != entry.updated) {
        formatDate(entry.updated, rowDates[slot].text);
        rowDates[slot].seconds = entry.updated;
        rowDates[slot].known = true;
    }
    ScreenPainter::makeField(cells, dateColumn, rowDates[slot].text,
                             isSelected ? colour::selected : colour::dim, dateWidth);
    painter->putCells(painter->cellIndex(row, 0), cells, ScreenPainter::columns);
}
