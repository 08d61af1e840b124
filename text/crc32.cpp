#include "text/crc32.h"

#include <stdint.h>

#include "base/portability.h"

namespace {

// A machine with 32-bit registers takes eight bytes a step through eight
// tables (8 KB); a 16-bit one keeps the single 1 KB table, where the wider
// arithmetic would cost more than it saves.
#if QUARVEL_WIDE_PATHS
const int tableCount = 8;
#else
const int tableCount = 1;
#endif

// One set of tables for every checksum of the run; building them takes a
// moment on an 8086, so it is done once, on the first reset.
uint32_t table[tableCount][256];
bool tableBuilt = false;

void buildTable() {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i;
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 1u) != 0 ? (r >> 1) ^ 0xEDB88320u : r >> 1;
        table[0][i] = r;
    }
    // Entry i of table k is the register after byte i and k zero bytes.
    for (int k = 1; k < tableCount; ++k) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = table[k - 1][i];
            table[k][i] = (r >> 8) ^ table[0][r & 0xFFu];
        }
    }
    tableBuilt = true;
}

#if QUARVEL_WIDE_PATHS
uint32_t littleEndianWord(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}
#endif

}  // namespace

void Crc32::reset() {
    current = 0;
    if (!tableBuilt)
        buildTable();
}

uint32_t Crc32::begin(const uint32_t*& byteTable) {
    if (!tableBuilt)
        buildTable();
    byteTable = table[0];
    return ~current;
}

void Crc32::update(const void* data, uint32_t length) {
    // A checksum that was never reset still needs the table.
    if (!tableBuilt)
        buildTable();
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint32_t r = ~current;
#if QUARVEL_WIDE_PATHS
    while (length >= 8) {
        uint32_t low = r ^ littleEndianWord(bytes);
        uint32_t high = littleEndianWord(bytes + 4);
        r = table[7][low & 0xFFu] ^ table[6][(low >> 8) & 0xFFu] ^ table[5][(low >> 16) & 0xFFu] ^
            table[4][low >> 24] ^ table[3][high & 0xFFu] ^ table[2][(high >> 8) & 0xFFu] ^
            table[1][(high >> 16) & 0xFFu] ^ table[0][high >> 24];
        bytes += 8;
        length -= 8;
    }
#endif
    for (uint32_t i = 0; i < length; ++i)
        r = table[0][(r ^ bytes[i]) & 0xFFu] ^ (r >> 8);
    current = ~r;
}
