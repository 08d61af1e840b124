// The glyphs of the PC's character generator for the active code page.
// DOS fixes its code page when it starts (COUNTRY, MODE CON CP SELECT); the
// machine here takes it once from QUARVEL_PC_CODEPAGE, so that a run can
// show another code page than the usual 437 (852, 737, 866, ...).
#include "machine/posix/pc_glyphs.h"

#include <cstdlib>
#include <cstring>

#include "machine/posix/pc_glyph_tables.h"
#include "text/code_page.h"

namespace {

const uint16_t* tableFor(uint16_t codePage) {
    for (const PcGlyphTable& table : pcGlyphTables) {
        if (table.codePage == codePage)
            return table.glyphs;
    }
    return pcGlyphs437;
}

}  // namespace

uint16_t pcKnownCodePage(uint16_t page) {
    // Anything but a code page the program takes leaves the PC at 437, as a
    // DOS without its COUNTRY line.
    uint16_t known = 437;
    acceptCodePage(page, known);
    return known;
}

uint16_t pcMachineCodePage(const char* value) {
    // A plain number only: "852x" or " 866" is no code page.
    if (value == nullptr || *value == '\0' || strlen(value) > 5 ||
        strspn(value, "0123456789") != strlen(value))
        return 437;
    const long page = strtol(value, nullptr, 10);
    return page > 0xFFFF ? 437 : pcKnownCodePage(static_cast<uint16_t>(page));
}

uint16_t pcActiveCodePage() {
    static uint16_t active = 0;
    if (active == 0)
        active = pcMachineCodePage(getenv("QUARVEL_PC_CODEPAGE"));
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
