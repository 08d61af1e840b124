/*
 * Keeps a list's selection in view: the setters only store, and select or clamp then moves top
 * just far enough.
 */
#include "ui/list_view.h"

ListView::ListView() : count(0), selected(0), top(0), rows(1) {}

void ListView::setRows(int16_t n) {
    rows = n;
}

void ListView::setCount(int16_t n) {
    count = n;
}

void ListView::setPosition(int16_t newSelected, int16_t newTop) {
    selected = newSelected;
    top = newTop;
}

void ListView::select(int16_t i) {
    selected = i;
    ensureVisible();
}

void ListView::clamp() {
    if (selected >= count)
        selected = static_cast<int16_t>(count - 1);
    // An empty list arrives here with -1.
    if (selected < 0)
        selected = 0;
    ensureVisible();
}

void ListView::ensureVisible() {
    if (selected < top)
        top = selected;
    // With 20 rows and top 0, selecting 20 gives top 1.
    if (top + rows <= selected)
        top = static_cast<int16_t>(selected - rows + 1);
}
