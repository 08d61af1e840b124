// The contents screen: title bar, column headings, 20 list rows, the search
// prompt or route with the position counter, and the legend.
#include "ui/browser_view.h"

#include <stdio.h>
#include <string.h>

#include "store/page_index.h"
#include "text/text_tools.h"
#include "ui/list_view.h"
#include "ui/screen_painter.h"

namespace {

const uint8_t normalAttribute = 0x07;
const uint8_t dimAttribute = 0x08;
const uint8_t promptAttribute = 0x0E;
const uint8_t selectedAttribute = 0x1F;
const uint8_t headingAttribute = 0x70;

// With 20 list rows from row 2, the list ends on row 21 and the footer follows directly on row 22.
const int16_t firstListRow = 2;
const int16_t footerRow = 22;
// The title field covers columns 0 to 65 and the date field columns 66 to 79, so dateColumn and
// titleWidth must change together.
const int16_t dateColumn = 66;
const int16_t dateWidth = 14;
const int16_t titleWidth = 66;
const int16_t maxIndent = 24;
const int16_t lastTagColumn = 63;  // a tag must start before column 64
const int16_t tagLength = 6;

const char contentsLegend[] =
    " ~Enter~ Read  ~Type~ Search  ~F2~ Language  ~F3~ Find  ~F5~ Refresh  ~F6~ Get all"
    "  ~Esc~ Quit";

}  // namespace

// Redraws every row of the screen from the model on each call, top to bottom. The rows come from
// filtered, which holds positions in the index, while top and selected of the list count places in
// filtered.
void BrowserView::drawContents(const ContentsModel& model) {
    char left[80];
    snprintf(left, sizeof left, " QUARVEL %s - Velkarro Wiki", version);
    char right[32];
    // Generation 0 leaves the number out, so only the language stands at the right.
    if (model.generation != 0)
        snprintf(right, sizeof right, "%s  #%lu ", model.language,
                 static_cast<unsigned long>(model.generation));
    else
        snprintf(right, sizeof right, "%s ", model.language);
    drawTitleBar(left, right);

    painter->putField(0, 1, model.heading != nullptr ? model.heading : " Page", headingAttribute,
                      titleWidth);
    painter->putField(dateColumn, 1, "Updated", headingAttribute, dateWidth);

    const ListView& list = *model.list;
    // All the list rows are visited even when fewer entries remain, so that rows left from a
    // longer list are blanked.
    for (int16_t i = 0; i < listRows; ++i)
        drawListRow(model, static_cast<int16_t>(firstListRow + i),
                    static_cast<int16_t>(list.top + i));

    char footer[81];
    bool empty = model.count == 0;
    if (model.search[0] != '\0') {
        snprintf(footer, sizeof footer, " Search: %s_", model.search);
        painter->putField(0, footerRow, footer, promptAttribute, titleWidth);
    } else {
        // With an empty list filtered has no selected element to read, so the route becomes an
        // empty text.
        const char* route = empty ? "" : model.index->entry(model.filtered[list.selected]).route;
        snprintf(footer, sizeof footer, " %s", route);
        painter->putField(0, footerRow, footer, dimAttribute, titleWidth);
    }
    char counter[16];
    // The selection counts from 0 and the display from 1: selected 4 of 20 gives "5/20", and an
    // empty list gives "0/0".
    snprintf(counter, sizeof counter, "%d/%d", empty ? 0 : list.selected + 1, model.count);
    painter->putField(dateColumn, footerRow, counter, dimAttribute, dateWidth);

    drawLegend(contentsLegend);
    painter->present();
}

void BrowserView::drawListRow(const ContentsModel& model, int16_t row, int16_t item) {
    // This test must come before filtered[item] is read, since item may lie past the end of the
    // list.
    if (item >= model.count) {
        painter->putField(0, row, "", normalAttribute, ScreenPainter::columns);
        return;
    }
    const PageIndexEntry& entry = model.index->entry(model.filtered[item]);
    bool isSelected = item == model.list->selected;

    // Matches of a search are listed flush: their places in the tree mean
    // little once the list is cut down.
    int indent = 0;
    if (model.search[0] == '\0' && model.heading == nullptr) {
        // Two blanks for each level: level 5 gives 10, while level 13 would give 26 and is held at
        // 24.
        indent = 2 * entry.level;
        if (indent > maxIndent)
            indent = maxIndent;
    }
    char text[81];
    snprintf(text, sizeof text, " %*s%s", indent, "", entry.title);
    painter->putField(0, row, text, isSelected ? selectedAttribute : normalAttribute, titleWidth);

    // Only an entry whose language differs from the model's, upper and lower case being equal, is
    // tagged.
    if (compareNoCase(entry.language, model.language) != 0) {
        // One blank after the title; a title that leaves no room before
        // the date gets no tag.
        size_t column = static_cast<size_t>(indent) + strlen(entry.title) + 2;
        // With indent 4 and a title of 4 characters, the title fills columns 5 to 8, column 9
        // stays blank and the tag starts at 10.
        if (column <= static_cast<size_t>(lastTagColumn)) {
            char tag[8];
            snprintf(tag, sizeof tag, "[%s]", entry.language);
            // The tag goes on after the title field, which spans the full title width and would
            // otherwise overwrite it.
            painter->putText(painter->cellIndex(row, static_cast<int16_t>(column)), tag, tagLength,
                             isSelected ? selectedAttribute : dimAttribute);
        }
    }

    char date[dateTextSize];
    formatDate(entry.updated, date);
    painter->putField(dateColumn, row, date, isSelected ? selectedAttribute : dimAttribute,
                      dateWidth);
}
