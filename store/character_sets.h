// The character sets (FoldedNeedle::characterBit) of many texts, such as
// every entry of the index: the bit of each byte, folded, is looked up in
// a table made once for all of them.
#ifndef QUARVEL_STORE_CHARACTER_SETS_H
#define QUARVEL_STORE_CHARACTER_SETS_H

#include <stdint.h>

class CharacterSets {
public:
    explicit CharacterSets(uint16_t codePage);
    // The set of the folded characters of text added to set.
    uint32_t of(const char* text, uint32_t set) const;

private:
    uint8_t bitNumber[256];
};

#endif
