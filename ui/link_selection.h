// The link chosen with Tab on the page screen.
#ifndef QUARVEL_UI_LINK_SELECTION_H
#define QUARVEL_UI_LINK_SELECTION_H

#include <stdint.h>

struct LinkSelection {
    int16_t line;    // body line of the link, -1 when none is selected
    int16_t column;  // first character of the link, code bytes not counted
    int16_t length;  // characters of the link
    int16_t number;  // the link's number: the key of its target in the page header

    bool isSet() const { return line >= 0; }
    void clear() {
        line = -1;
        column = 0;
        length = 0;
        number = 0;
    }
};

#endif
