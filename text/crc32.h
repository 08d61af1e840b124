// CRC-32 of IEEE 802.3 and zlib (reflected polynomial 0xEDB88320).
#ifndef QUARVEL_TEXT_CRC32_H
#define QUARVEL_TEXT_CRC32_H

#include <stdint.h>

class Crc32 {
public:
    Crc32() : current(0) {}
    void reset();
    void update(const void* data, uint32_t length);
    uint32_t value() const { return current; }

private:
    uint32_t current;
};

#endif
