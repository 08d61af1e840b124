/*
 * Folds all 256 byte values once, so that each text then costs one table lookup a byte.
 */
#include "store/character_sets.h"

#include "store/folded_needle.h"
#include "text/code_page.h"

CharacterSets::CharacterSets(uint16_t codePage) {
    const uint8_t* fold = searchFoldTable(codePage);
    for (uint16_t byte = 0; byte < 256; ++byte)
        bitNumber[byte] = FoldedNeedle::characterBitNumber(fold[byte]);
}

uint32_t CharacterSets::of(const char* text, uint32_t characters) const {
    // Read unsigned: where char is signed, bytes from 0x80 up would index before the table.
    for (const uint8_t* t = reinterpret_cast<const uint8_t*>(text); *t != 0; ++t)
        characters |= static_cast<uint32_t>(1) << bitNumber[*t];
    return characters;
}
