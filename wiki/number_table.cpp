/*
 * Sorts 16-bit numbers in place and searches them by halving; heldTwice builds on lowerBound, and
 * both need the values in ascending order first.
 */
#include "wiki/number_table.h"

const uint16_t NumberTable::capacity;

namespace {

// Restores the max-heap below root, provided both subtrees of root are heaps already.
void siftDown(uint16_t* values, uint16_t root, uint16_t count) {
    for (;;) {
        uint16_t child = static_cast<uint16_t>(2 * root + 1);
        if (child >= count) {
            return;
        }
        if (child + 1 < count && values[child + 1] > values[child]) {
            ++child;
        }
        if (values[root] >= values[child]) {
            return;
        }
        uint16_t swap = values[root];
        values[root] = values[child];
        values[child] = swap;
        root = child;
    }
}

}  // namespace

uint16_t NumberTable::lowerBound(const uint16_t* values, uint16_t count, uint16_t value) {
    uint16_t low = 0;
    uint16_t high = count;
    while (low < high) {
        uint16_t middle = static_cast<uint16_t>(low + (high - low) / 2);
        if (values[middle] < value) {
            low = static_cast<uint16_t>(middle + 1);
        } else {
            high = middle;
        }
    }
    return low;
}

void NumberTable::sort(uint16_t* values, uint16_t count) {
    for (uint16_t i = static_cast<uint16_t>(count / 2); i > 0; --i) {
        siftDown(values, static_cast<uint16_t>(i - 1), count);
    }
    // The largest value is at 0: it moves behind the shrinking heap, so the tail fills in
    // ascending order.
    for (uint16_t end = count; end > 1; --end) {
        uint16_t swap = values[0];
        values[0] = values[end - 1];
        values[end - 1] = swap;
        siftDown(values, 0, static_cast<uint16_t>(end - 1));
    }
}

bool NumberTable::heldTwice(const uint16_t* values, uint16_t count, uint16_t value) {
    uint16_t low = lowerBound(values, count, value);
    // For 5 in 3, 5, 5, 9 low is 1 and both reads match; the bound also rules out low equal to
    // count.
    return low + 1u < count && values[low] == value && values[low + 1] == value;
}
