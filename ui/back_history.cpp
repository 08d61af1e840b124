/*
 * Keeps the entries in a fixed array used as a stack, where count is also the index of the next
 * free slot.
 */
#include "ui/back_history.h"

BackHistory::BackHistory() : entries(), count(0) {}

void BackHistory::push(const HistoryEntry& entry) {
    if (count == capacity) {
        // Moving every entry down one overwrites entries[0] and frees the last slot.
        for (int16_t i = 1; i < capacity; ++i)
            entries[i - 1] = entries[i];
        count = static_cast<int16_t>(capacity - 1);
    }
    entries[count] = entry;
    ++count;
}

bool BackHistory::pop(HistoryEntry& entry) {
    if (count == 0)
        return false;
    --count;
    entry = entries[count];
    return true;
}

void BackHistory::clear() {
    count = 0;
}
