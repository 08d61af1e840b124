/*
 * Appends each block behind the bytes already held and moves the terminator along with them.
 */
#include "text/memory_sink.h"

#include <string.h>

MemorySink::MemorySink(char* newBuffer, uint16_t newCapacity)
    : buffer(newBuffer), capacity(newCapacity), used(0) {
    if (capacity > 0)
        buffer[0] = '\0';
}

bool MemorySink::write(const void* data, uint16_t length, ErrorText&) {
    // With capacity 0 the room below would wrap to 65535.
    if (capacity == 0)
        return true;
    uint16_t room = static_cast<uint16_t>(capacity - 1 - used);
    uint16_t count = length < room ? length : room;
    memcpy(buffer + used, data, count);
    used = static_cast<uint16_t>(used + count);
    buffer[used] = '\0';
    return true;
}
