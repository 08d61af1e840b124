// UTF-8 to a DOS code page (437, 850, 852, 737, 857, 866, 775, 855, 869),
// in place, and the case and accent folding of the contents search.
#ifndef QUARVEL_TEXT_CODE_PAGE_H
#define QUARVEL_TEXT_CODE_PAGE_H

#include <stdint.h>

struct CodePagePair {
    uint16_t codePoint;
    uint8_t byte;
};

// One step of the fallbacks: a character a code page lacks, and a likelier
// one to try in its place.
struct CodePageStep {
    uint16_t codePoint;
    uint16_t next;
};

// The tables of a code page with fallbacks, kept far (readTableByte,
// readTableWord): the same layout as the map's own, and the steps.
struct FarCodePage {
    const CodePagePair* pairs;  // sorted by codePoint, no duplicates
    uint16_t count;
    const uint8_t* latin;       // CodePageMap::latinCount bytes, or null
    const CodePageStep* steps;  // sorted by codePoint
    uint16_t stepCount;
};

struct CodePageMap {
    // The code points from latinFirst on, latinCount of them, by place
    // ('?' for none), the rest as pairs.
    static const uint16_t latinFirst = 0x00A0;
    static const uint16_t latinCount = 0x0180 - latinFirst;
    // The most steps a character's fallbacks take.
    static const uint16_t mostSteps = 6;
    const CodePagePair* pairs;  // sorted by codePoint, no duplicates
    uint16_t count;
    const uint8_t* latin;  // latinCount bytes, or null
    // What is not found above is looked up here: null for 437 and 852,
    // whose near tables say everything themselves; the other code pages
    // have no near tables at all.
    const FarCodePage* fallbacks;
};

struct CodePageTables {
    uint16_t codePage;
    const CodePageMap* map;
    const uint8_t* fold;  // bytes 0x80..0xFF
};

// Generated tables (text/code_page_tables.cpp).
extern const CodePageMap codePageMap437;
extern const CodePageMap codePageMap852;
extern const uint8_t searchFold437[128];
extern const uint8_t searchFold852[128];
// Every code page CODEPAGE takes, 437 first.
const uint16_t codePageCount = 9;
extern const CodePageTables codePageTables[codePageCount];

bool acceptCodePage(uint16_t value, uint16_t& out);
// Converts the text in place; returns the new length.  Each code page
// uses its own tables, and the 437 tables serve any value not among them.
int32_t convertUtf8(char* text, uint16_t codePage);
// The tables convertUtf8 takes for the code page.
const CodePageMap& codePageMapOf(uint16_t codePage);
// The one character at text, whose first byte is 0x80 or above, as
// convertUtf8 converts it: shown receives its byte (0 for a byte-order mark,
// which takes no room), the result is where the text goes on.
// A reader that converts a great many characters keeps the last one it
// looked up: a page's bullets and dashes are the same few characters.
struct CharacterMemo {
    const CodePageMap* map = nullptr;
    uint8_t bytes[3] = {0, 0, 0};  // lead and continuation bytes; lead 0 for none
    uint8_t continuations = 0;     // 1 or 2
    uint8_t byte = 0;
};
// convertCharacter past the memo: the lookup and the memo's update.
const char* convertNewCharacter(const char* text, const CodePageMap& map, uint8_t& shown,
                                CharacterMemo* memo);
// Inline, so that the same bytes as the last time cost no call.
inline const char* convertCharacter(const char* text, const CodePageMap& map, uint8_t& shown,
                                    CharacterMemo* memo = nullptr) {
    if (memo != nullptr && memo->bytes[0] == static_cast<uint8_t>(text[0]) && memo->map == &map &&
        static_cast<uint8_t>(text[1]) == memo->bytes[1] &&
        (memo->continuations == 1 || static_cast<uint8_t>(text[2]) == memo->bytes[2])) {
        shown = memo->byte;
        return text + 1 + memo->continuations;
    }
    return convertNewCharacter(text, map, shown, memo);
}
// Whether any of the length bytes is 0x80 or above: text without one is
// plain ASCII, which convertUtf8 leaves as it is.
bool hasHighBytes(const char* text, uint16_t length);
uint8_t mapCodePoint(uint16_t codePoint, const CodePageMap& map);
// lead lies in C2..F4; length receives the continuation bytes used, 0 when
// the sequence is broken.
uint16_t decodeUtf8Sequence(uint8_t lead, const char* following, uint16_t& length);
uint8_t foldForSearch(uint8_t character, uint16_t codePage);
// foldForSearch of every byte 0 to 255 of the code page, for loops that fold
// a great many characters.  The tables of 437 and 852 stay for the run; the
// other code pages share one, which the next of them asked for refills.
const uint8_t* searchFoldTable(uint16_t codePage);

#endif
