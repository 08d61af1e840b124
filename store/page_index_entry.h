#ifndef QUARVEL_STORE_PAGE_INDEX_ENTRY_H
#define QUARVEL_STORE_PAGE_INDEX_ENTRY_H

#include <stdint.h>

// One line of INDEX.TXT.  The texts point into the index's buffer.
struct PageIndexEntry {
    uint16_t number;  // never 0; names the page file, target of links
    uint16_t auxNumber;
    uint8_t level;     // depth in the contents tree
    uint32_t updated;  // seconds since 1970-01-01 00:00 UTC
    const char* language;
    const char* route;
    const char* title;  // converted to the display code page
};

#endif
