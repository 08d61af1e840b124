// Room for a number per page of the index, sorted for binary searches.  A
// refresh keeps the page numbers of a new index in it, a download of the
// missing pages the hashes of the names it is to fetch: the two never run
// at once, so they share the one table.
#ifndef QUARVEL_WIKI_NUMBER_TABLE_H
#define QUARVEL_WIKI_NUMBER_TABLE_H

#include <stdint.h>

#include "store/page_index.h"

class NumberTable {
public:
    static const uint16_t capacity = PageIndex::capacity;

    uint16_t values[capacity];

    // Heap sort: no memory of its own and never worse than n log n.
    static void sort(uint16_t* values, uint16_t count);
    // The first position of sorted values whose value is not below value.
    static uint16_t lowerBound(const uint16_t* values, uint16_t count, uint16_t value);
    // The sorted values hold value at least twice.
    static bool heldTwice(const uint16_t* values, uint16_t count, uint16_t value);
};

#endif
