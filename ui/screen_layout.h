// Where the two screens of the browser put things on the 80 x 25 text
// screen, and the steps that follow from it: the one place the rows are
// written down.
#ifndef QUARVEL_UI_SCREEN_LAYOUT_H
#define QUARVEL_UI_SCREEN_LAYOUT_H

#include <stdint.h>

#include "ui/screen_painter.h"

namespace layout {

const int16_t titleRow = 0;
// The last two rows: the status line and the key legend.
const int16_t statusRow = ScreenPainter::rows - 2;
const int16_t legendRow = ScreenPainter::rows - 1;

// The contents: the column headings under the title, the list, and a
// footer row above the status line.
const int16_t headingRow = titleRow + 1;
const int16_t firstListRow = headingRow + 1;
const int16_t footerRow = statusRow - 1;
const int16_t listRows = footerRow - firstListRow;

// A page: its lines from under the title down to the status line.
const int16_t firstBodyRow = titleRow + 1;
const int16_t pageRows = statusRow - firstBodyRow;

// A step of PgUp or PgDn keeps one row of what was shown in view; a line
// brought into view from afar (a link, a match) stands in the middle.
const int16_t listPageStep = listRows - 1;
const int16_t pageStep = pageRows - 1;
const int16_t centreRow = pageRows / 2;

}  // namespace layout

#endif
