// The pages left by following links, newest last, so that Back can return
// to each of them at the line and link where the reader was.
#ifndef QUARVEL_UI_BACK_HISTORY_H
#define QUARVEL_UI_BACK_HISTORY_H

#include <stdint.h>

struct HistoryEntry {
    int16_t number;      // page that was left
    int16_t top;         // its first visible line
    int16_t linkLine;    // line of its selected link, -1 for none
    int16_t linkColumn;  // column of that link
};

class BackHistory {
public:
    static const int16_t capacity = 32;

    BackHistory();

    // When full, the oldest entry makes room.
    void push(const HistoryEntry& entry);
    // False when empty; else the newest entry is removed and copied out.
    bool pop(HistoryEntry& entry);
    void clear();
    int16_t size() const { return count; }

private:
    HistoryEntry entries[capacity];
    int16_t count;
};

#endif
