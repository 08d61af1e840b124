// One bit a line of a list (FILES.LST), for the passes over it that note
// lines to come back to: the lines to fetch, the damaged ones.
#ifndef QUARVEL_WIKI_LINE_BITS_H
#define QUARVEL_WIKI_LINE_BITS_H

#include <stdint.h>

inline bool bitSet(const uint8_t* bits, uint16_t at) {
    return (bits[at / 8] & (1u << (at % 8))) != 0;
}

inline void setBit(uint8_t* bits, uint16_t at) {
    bits[at / 8] = static_cast<uint8_t>(bits[at / 8] | (1u << (at % 8)));
}

inline void clearBit(uint8_t* bits, uint16_t at) {
    bits[at / 8] = static_cast<uint8_t>(bits[at / 8] & ~(1u << (at % 8)));
}

#endif
