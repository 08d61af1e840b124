// The glyphs of the PC's character generator for the active code page.
// DOS fixes its code page when it starts (COUNTRY, MODE CON CP SELECT); the
// machine here takes it once from QUARVEL_PC_CODEPAGE, so that a run can
// show the Central European code page 852 instead of the usual 437.
#include "machine/posix/pc_glyphs.h"

#include <cstdlib>
#include <cstring>

#include "machine/posix/pc_glyph_tables.h"

namespace {

const uint16_t* tableFor(uint16_t codePage) {
    return codePage == 852 ? pcGlyphs852 : pcGlyphs437;
}

}  // namespace

uint16_t pcActiveCodePage() {
    static uint16_t active = 0;
    if (active == 0) {
        const char* value = getenv("QUARVEL_PC_CODEPAGE");
        active = (value != nullptr && strcmp(value, "852") == 0) ? 852 : 437;
    }
    return active;
}

uint16_t pcGlyphIn(uint16_t codePage, uint8_t byte) {
    return tableFor(codePage)[byte];
}

int16_t pcByteForGlyphIn(uint16_t codePage, uint16_t codePoint) {
    const uint16_t* table = tableFor(codePage);
    // The printable bytes first: where a character also has a control-range
    // glyph (the section sign of 852, say), the byte that text uses for it
    // is the printable one.  Byte 0 is never the answer: its blank is 0x20.
    for (int byte = 0x20; byte <= 0xFF; ++byte) {
        if (table[byte] == codePoint)
            return static_cast<int16_t>(byte);
    }
    for (int byte = 0x01; byte < 0x20; ++byte) {
        if (table[byte] == codePoint)
            return static_cast<int16_t>(byte);
    }
    return -1;
}

int pcEncodeUtf8(uint16_t codePoint, char* out) {
    if (codePoint < 0x80) {
        out[0] = static_cast<char>(codePoint);
        return 1;
    }
    if (codePoint < 0x800) {
        out[0] = static_cast<char>(0xC0 | (codePoint >> 6));
        out[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (codePoint >> 12));
    out[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 3;
}
