#include "text/code_page.h"

#include <stdint.h>
#include <string.h>

#include "base/portability.h"

namespace {

bool isContinuation(uint8_t byte) {
    return (byte & 0xC0u) == 0x80u;
}

}  // namespace

namespace {

const CodePageTables* tablesOf(uint16_t codePage) {
    for (uint16_t i = 0; i < codePageCount; ++i) {
        if (codePageTables[i].codePage == codePage)
            return &codePageTables[i];
    }
    return nullptr;
}

}  // namespace

bool acceptCodePage(uint16_t value, uint16_t& out) {
    // 850 has its tables, but the settings have always refused it, and a
    // file that names it still gets the same answer.
    if (value == 850 || tablesOf(value) == nullptr)
        return false;
    out = value;
    return true;
}

uint16_t decodeUtf8Sequence(uint8_t lead, const char* following, uint16_t& length) {
    uint16_t count;
    uint32_t value;
    if (lead < 0xE0) {
        count = 1;
        value = lead & 0x1Fu;
    } else if (lead < 0xF0) {
        count = 2;
        value = lead & 0x0Fu;
    } else {
        count = 3;
        value = lead & 0x07u;
    }
    // Stops at the first byte that does not continue the sequence, so a NUL
    // inside a short sequence ends the reading before the text's end.
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t byte = static_cast<uint8_t>(following[i]);
        if (!isContinuation(byte)) {
            length = 0;
            return 0;
        }
        value = (value << 6) | (byte & 0x3Fu);
    }
    length = count;
    // Nothing beyond the 16-bit range is in any map; U+FFFD is in none either,
    // so such a character shows as '?'.
    if (count == 3)
        return 0xFFFD;
    return static_cast<uint16_t>(value);
}

namespace {

// The entry of a far sorted table (pairs or steps) for the code point, or
// null.
template <typename Entry>
const Entry* findFar(const Entry* entries, uint16_t count, uint16_t codePoint) {
    uint16_t low = 0;
    uint16_t high = count;
    while (low < high) {
        uint16_t middle = static_cast<uint16_t>(low + (high - low) / 2u);
        uint16_t found = readTableWord(&entries[middle].codePoint);
        if (found == codePoint)
            return &entries[middle];
        if (found > codePoint)
            high = middle;
        else
            low = static_cast<uint16_t>(middle + 1u);
    }
    return nullptr;
}

// The far tables' byte for a code point, or '?'.
uint8_t lookUpFar(uint16_t codePoint, const FarCodePage& map) {
    if (codePoint < 0x80)
        return static_cast<uint8_t>(codePoint);
    const uint16_t place = static_cast<uint16_t>(codePoint - CodePageMap::latinFirst);
    if (place < CodePageMap::latinCount && map.latin != nullptr)
        return readTableByte(map.latin + place);
    const CodePagePair* pair = findFar(map.pairs, map.count, codePoint);
    return pair != nullptr ? readTableByte(&pair->byte) : static_cast<uint8_t>('?');
}

// The character to try when the code page lacks this one, or 0 for none.
uint16_t nextStep(uint16_t codePoint, const FarCodePage& map) {
    const CodePageStep* step = findFar(map.steps, map.stepCount, codePoint);
    return step != nullptr ? readTableWord(&step->next) : 0;
}

// What a code page with fallbacks shows for a code point its own
// characters lack.
uint8_t mapFar(uint16_t codePoint, const FarCodePage& map) {
    uint8_t byte = lookUpFar(codePoint, map);
    // A letter with fewer accents, a letter taken for it, a transliteration
    // or a plain symbol: the first of the chain the code page has.
    for (uint16_t step = 0; byte == '?' && step < CodePageMap::mostSteps; ++step) {
        codePoint = nextStep(codePoint, map);
        if (codePoint == 0)
            break;
        byte = lookUpFar(codePoint, map);
    }
    return byte;
}

}  // namespace

uint8_t mapCodePoint(uint16_t codePoint, const CodePageMap& map) {
    if (codePoint < 0x80)
        return static_cast<uint8_t>(codePoint);
    const uint16_t place = static_cast<uint16_t>(codePoint - CodePageMap::latinFirst);
    if (place < CodePageMap::latinCount && map.latin != nullptr)
        return map.latin[place];
    if (map.count == 0 || codePoint < map.pairs[0].codePoint)
        return map.fallbacks == nullptr ? '?' : mapFar(codePoint, *map.fallbacks);
    // The pairs are sorted and of distinct code points, so that a code
    // point lies no further into them than its distance from the first:
    // the letters that follow Latin Extended-A are found in fewer steps.
    uint16_t low = 0;
    uint16_t high = map.count;  // past the last place it can be
    const uint16_t distance = static_cast<uint16_t>(codePoint - map.pairs[0].codePoint);
    if (distance < high)
        high = static_cast<uint16_t>(distance + 1u);
    while (low < high) {
        uint16_t middle = static_cast<uint16_t>(low + (high - low) / 2u);
        uint16_t found = map.pairs[middle].codePoint;
        if (found == codePoint)
            return map.pairs[middle].byte;
        if (found > codePoint)
            high = middle;
        else
            low = static_cast<uint16_t>(middle + 1u);
    }
    return map.fallbacks == nullptr ? '?' : mapFar(codePoint, *map.fallbacks);
}

const CodePageMap& codePageMapOf(uint16_t codePage) {
    if (codePage == 852)
        return codePageMap852;
    if (codePage == 437)
        return codePageMap437;
    const CodePageTables* tables = tablesOf(codePage);
    return tables != nullptr ? *tables->map : codePageMap437;
}

namespace {

// convertCharacter without the memo, inline in the loop of convertUtf8;
// used receives the continuation bytes taken, 0 for none.
inline const char* convertOne(const char* text, const CodePageMap& map, uint8_t& shown,
                              uint16_t& used) {
    uint8_t b = static_cast<uint8_t>(*text++);
    shown = b;
    used = 0;
    const uint8_t next = static_cast<uint8_t>(*text);
    if (b >= 0xC2 && b <= 0xF4 && isContinuation(next)) {
        uint16_t codePoint;
        // Two bytes, all the accented letters, are decoded here at once.
        if (b < 0xE0) {
            codePoint = static_cast<uint16_t>(((b & 0x1Fu) << 6) | (next & 0x3Fu));
            used = 1;
        } else {
            codePoint = decodeUtf8Sequence(b, text, used);
            // Broken: the lead stays, the continuation bytes that follow
            // come one by one after it.
            if (used == 0)
                return text;
        }
        // A byte-order mark, at the start or glued into the middle of a
        // text, has no width and is dropped.
        shown = codePoint == 0xFEFF ? 0 : mapCodePoint(codePoint, map);
        return text + used;
    }
    // Stray continuation bytes and bytes that never start UTF-8 pass
    // unchanged, so text that is not UTF-8 at all stays readable.
    return text;
}

}  // namespace

const char* convertNewCharacter(const char* text, const CodePageMap& map, uint8_t& shown,
                                CharacterMemo* memo) {
    uint8_t b = static_cast<uint8_t>(text[0]);
    uint16_t used;
    const char* after = convertOne(text, map, shown, used);
    if (memo != nullptr && (used == 1 || used == 2)) {
        memo->map = &map;
        memo->bytes[0] = b;
        memo->bytes[1] = static_cast<uint8_t>(text[1]);
        memo->bytes[2] = used == 2 ? static_cast<uint8_t>(text[2]) : 0;
        memo->continuations = static_cast<uint8_t>(used);
        memo->byte = shown;
    }
    return after;
}

int32_t convertUtf8(char* text, uint16_t codePage) {
    const CodePageMap& map = codePageMapOf(codePage);
    char* w = text;
    // Until the first multi-byte character the text stays where it is:
    // ASCII is only passed over, not copied onto itself.
    while (static_cast<uint8_t>(*w) - 1u < 0x7Fu)
        ++w;
    const char* r = w;
    for (;;) {
        // The ASCII between two characters of more bytes moves down a byte
        // at a time as it is read: between accented letters it is a few
        // bytes, less than the call of a copy would cost.
        while (static_cast<uint8_t>(*r) - 1u < 0x7Fu)
            *w++ = *r++;
        if (*r == '\0') {
            *w = '\0';
            // Unsigned first: with 16-bit pointers the signed difference
            // of a text past 32767 bytes turns negative.
            return static_cast<int32_t>(static_cast<size_t>(w - text));
        }
        uint8_t shown;
        uint16_t used;
        r = convertOne(r, map, shown, used);
        if (shown != 0)
            *w++ = static_cast<char>(shown);
    }
}

bool hasHighBytes(const char* text, uint16_t length) {
    const char* p = text;
    const char* end = text + length;
#if QUARVEL_WIDE_PATHS
    // Eight bytes a step where the registers are wide enough; a 16-bit
    // machine would spend more on the 32-bit words than it saves.
    while (end - p >= 8) {
        uint32_t low;
        uint32_t high;
        memcpy(&low, p, sizeof low);
        memcpy(&high, p + 4, sizeof high);
        if (((low | high) & 0x80808080u) != 0)
            return true;
        p += 8;
    }
#endif
    for (; p < end; ++p) {
        if ((static_cast<uint8_t>(*p) & 0x80u) != 0)
            return true;
    }
    return false;
}

namespace {

const uint8_t* foldOf(uint16_t codePage) {
    if (codePage == 852)
        return searchFold852;
    const CodePageTables* tables = codePage == 437 ? nullptr : tablesOf(codePage);
    return tables != nullptr ? tables->fold : searchFold437;
}

}  // namespace

const uint8_t* searchFoldTable(uint16_t codePage) {
    // Built on first use from the rules below: 437 and 852 each keep their
    // own, and the other code pages share one, since a run reads one code
    // page; 768 bytes for the run.
    static uint8_t tables[3][256];
    static bool built[2] = {false, false};
    static uint16_t otherPage = 0;
    int which = codePage == 852 ? 1 : 0;
    if (codePage != 852 && codePage != 437 && tablesOf(codePage) != nullptr) {
        if (otherPage != codePage) {
            for (uint16_t ch = 0; ch < 256; ++ch)
                tables[2][ch] = foldForSearch(static_cast<uint8_t>(ch), codePage);
            otherPage = codePage;
        }
        return tables[2];
    }
    if (!built[which]) {
        for (uint16_t ch = 0; ch < 256; ++ch)
            tables[which][ch] = foldForSearch(static_cast<uint8_t>(ch), codePage);
        built[which] = true;
    }
    return tables[which];
}

uint8_t foldForSearch(uint8_t character, uint16_t codePage) {
    if (character >= 'a' && character <= 'z')
        return static_cast<uint8_t>(character - 'a' + 'A');
    if (character < 0x80)
        return character;
    if (codePage == 437 || codePage == 852)
        return foldOf(codePage)[character - 0x80];
    return readTableByte(foldOf(codePage) + (character - 0x80));
}
