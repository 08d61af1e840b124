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

    // For a walk that reads bytes for its own ends and checksums them on
    // the way: the register to carry through step, a byte at a time, and
    // back with finish.  The table is the one update takes a byte through.
    uint32_t begin(const uint32_t*& table);
    static uint32_t step(const uint32_t* table, uint32_t r, uint8_t byte) {
        return table[(r ^ byte) & 0xFFu] ^ (r >> 8);
    }
    void finish(uint32_t r) { current = ~r; }

private:
    uint32_t current;
};

#endif
