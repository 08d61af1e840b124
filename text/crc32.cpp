#include "text/crc32.h"

namespace {

// One table for every checksum of the run; building it takes a moment on an
// 8086, so it is done once, on the first reset.
uint32_t table[256];
bool tableBuilt = false;

void buildTable() {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i;
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 1u) != 0 ? (r >> 1) ^ 0xEDB88320u : r >> 1;
        table[i] = r;
    }
    tableBuilt = true;
}

}  // namespace

void Crc32::reset() {
    current = 0;
    if (!tableBuilt)
        buildTable();
}

void Crc32::update(const void* data, uint32_t length) {
    // A checksum that was never reset still needs the table.
    if (!tableBuilt)
        buildTable();
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint32_t r = ~current;
    for (uint32_t i = 0; i < length; ++i)
        r = table[(r ^ bytes[i]) & 0xFFu] ^ (r >> 8);
    current = ~r;
}
