// Collects a download in a caller's text buffer, always terminated; bytes
// beyond the capacity are dropped without an error.
#ifndef QUARVEL_TEXT_MEMORY_SINK_H
#define QUARVEL_TEXT_MEMORY_SINK_H

#include "text/data_sink.h"

class MemorySink : public DataSink {
public:
    MemorySink(char* buffer, uint16_t capacity);
    bool write(const void* data, uint16_t length, ErrorText& error) override;
    uint16_t usedBytes() const { return used; }

private:
    char* buffer;
    uint16_t capacity;
    uint16_t used;
};

#endif
