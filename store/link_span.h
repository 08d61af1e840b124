// The extent of one link on a body line: adjacent runs of the same link
// form one span, whatever their styles.
#ifndef QUARVEL_STORE_LINK_SPAN_H
#define QUARVEL_STORE_LINK_SPAN_H

#include <stdint.h>

struct LinkSpan {
    uint16_t column;  // where the link's text starts (codes not counted)
    uint16_t length;
    uint16_t number;  // link number, refers to an L= header line
};

// The first link whose text starts at or after column.
bool findLinkFrom(const char* line, uint16_t column, LinkSpan& span);
// The last link whose text starts before column.
bool findLinkBefore(const char* line, uint16_t column, LinkSpan& span);

#endif
