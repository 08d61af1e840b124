// Selection and scroll position of a list shown in a fixed number of rows.
#ifndef QUARVEL_UI_LIST_VIEW_H
#define QUARVEL_UI_LIST_VIEW_H

#include <stdint.h>

class ListView {
public:
    ListView();

    void setRows(int16_t n);
    void setCount(int16_t n);
    // No checks: the caller follows with clamp or select.
    void setPosition(int16_t newSelected, int16_t newTop);
    void select(int16_t i);
    // Afterwards 0 <= selected <= max(count - 1, 0) and the selection is in view.
    void clamp();
    void ensureVisible();

    int16_t count;     // items in the list
    int16_t selected;  // the selected item, 0 when the list is empty
    int16_t top;       // the item in the first visible row
    int16_t rows;      // visible rows
};

#endif
