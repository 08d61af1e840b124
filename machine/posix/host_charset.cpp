/*
 * Chooses the terminal's character set from the locale variables and translates between code
 * points and the bytes of that set. hostCharset keeps what hostCharsetOf decides, and the result
 * is the charset argument of hostEncode for output and hostDecodeByte for input. Outside UTF-8,
 * encoding tries the 8-bit set first and falls back to hostAsciiFor, which ends in '?' when
 * nothing fits. latin2Upper serves both directions: it is searched by value when encoding and
 * indexed by byte when decoding.
 */
#include "machine/posix/host_charset.h"

#include <cstdlib>
#include <cstring>

#include "machine/posix/pc_glyphs.h"

namespace {

// ISO 8859-2 from A0h on; the lower half and the C1 range are as Latin-1.
const uint16_t latin2Upper[96] = {
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7, 0x00A8, 0x0160, 0x015E, 0x0164,
    0x0179, 0x00AD, 0x017D, 0x017B, 0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7,
    0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102,
    0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170,
    0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3,
    0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9};

// The base letters of U+00C0 to U+017F (Latin-1 and Latin Extended-A).
const char baseLetters[] =
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty"
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlL"
    "lLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";

struct Likeness {
    uint16_t codePoint;
    char ascii;
};

// The other glyphs of the PC's code pages that have a fair likeness.
const Likeness likenesses[] = {
    {0x00A1, '!'},  {0x00A2, 'c'}, {0x00A3, 'L'},  {0x00A5, 'Y'},  {0x00A6, '|'},  {0x00AA, 'a'},
    {0x00AB, '<'},  {0x00AC, '-'}, {0x00AD, '-'},  {0x00B0, 'o'},  {0x00B1, '+'},  {0x00B2, '2'},
    {0x00B4, '\''}, {0x00B5, 'u'}, {0x00B7, '.'},  {0x00B8, ','},  {0x00BA, 'o'},  {0x00BB, '>'},
    {0x00BF, '?'},  {0x0192, 'f'}, {0x02C7, '\''}, {0x02D8, '\''}, {0x02D9, '\''}, {0x02DB, ','},
    {0x02DD, '"'},  {0x0393, 'G'}, {0x0398, 'O'},  {0x03A3, 'S'},  {0x03A6, 'F'},  {0x03A9, 'O'},
    {0x03B1, 'a'},  {0x03B4, 'd'}, {0x03B5, 'e'},  {0x03C0, 'p'},  {0x03C3, 's'},  {0x03C4, 't'},
    {0x03C6, 'f'},  {0x2022, '*'}, {0x203C, '!'},  {0x207F, 'n'},  {0x20A7, 'P'},  {0x2190, '<'},
    {0x2191, '^'},  {0x2192, '>'}, {0x2193, 'v'},  {0x2194, '-'},  {0x2195, '|'},  {0x21A8, '|'},
    {0x2219, '.'},  {0x221A, 'v'}, {0x221E, '8'},  {0x221F, '+'},  {0x2229, 'n'},  {0x2248, '='},
    {0x2261, '='},  {0x2264, '<'}, {0x2265, '>'},  {0x2302, '^'},  {0x2310, '-'},  {0x2320, '('},
    {0x2321, ')'},  {0x25A0, '#'}, {0x25AC, '-'},  {0x25B2, '^'},  {0x25BA, '>'},  {0x25BC, 'v'},
    {0x25C4, '<'},  {0x25CB, 'o'}, {0x25D8, '#'},  {0x25D9, 'o'},  {0x263A, ':'},  {0x263B, ':'},
    {0x263C, '*'},  {0x2640, 'f'}, {0x2642, 'm'},  {0x2660, '*'},  {0x2663, '*'},  {0x2665, '*'},
    {0x2666, '*'},  {0x266A, 'd'}, {0x266B, 'd'}};

// Light, heavy, dashed and double strokes all count. A corner or junction is in neither this list
// nor the vertical one, and hostAsciiFor turns it into '+'.
bool isHorizontalLine(uint16_t codePoint) {
    switch (codePoint) {
        case 0x2500:
        case 0x2501:
        case 0x2504:
        case 0x2505:
        case 0x2508:
        case 0x2509:
        case 0x254C:
        case 0x254D:
        case 0x2550:
            return true;
        default:
            return false;
    }
}

bool isVerticalLine(uint16_t codePoint) {
    switch (codePoint) {
        case 0x2502:
        case 0x2503:
        case 0x2506:
        case 0x2507:
        case 0x250A:
        case 0x250B:
        case 0x254E:
        case 0x254F:
        case 0x2551:
            return true;
        default:
            return false;
    }
}

// The codeset of a locale name, lower case without - and _ ("utf8",
// "iso88591"); empty when the name has none.
void codesetOf(const char* locale, char* out, size_t size) {
    // Without a dot the loop never runs and out is just the terminator. "cs_CZ.ISO-8859-2@euro"
    // gives "iso88592".
    size_t used = 0;
    const char* dot = std::strchr(locale, '.');
    if (dot != nullptr) {
        // The size test keeps the last byte for the terminator, so a longer name is cut short. An
        // @ starts the locale's modifier, which is no part of the codeset.
        for (const char* at = dot + 1; *at != '\0' && *at != '@' && used + 1 < size; ++at) {
            char c = *at;
            if (c == '-' || c == '_') {
                continue;
            }
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
            out[used++] = c;
        }
    }
    out[used] = '\0';
}

}  // namespace

// The search stops at the first non-empty variable: with lcAll "C" and lang "de_DE.UTF-8" the
// answer is ascii, and lang is not consulted.
HostCharset hostCharsetOf(const char* lcAll, const char* lcCtype, const char* lang) {
    const char* locale = nullptr;
    const char* const candidates[3] = {lcAll, lcCtype, lang};
    for (int i = 0; i < 3 && locale == nullptr; ++i) {
        if (candidates[i] != nullptr && candidates[i][0] != '\0') {
            locale = candidates[i];
        }
    }
    if (locale == nullptr) {
        return HostCharset::ascii;
    }
    char codeset[24];
    codesetOf(locale, codeset, sizeof codeset);
    if (std::strcmp(codeset, "utf8") == 0) {
        return HostCharset::utf8;
    }
    // This test has to precede the iso8859 prefix test below, which would otherwise take
    // "iso88592" for latin1.
    if (std::strcmp(codeset, "iso88592") == 0 || std::strcmp(codeset, "latin2") == 0) {
        return HostCharset::latin2;
    }
    if (std::strncmp(codeset, "iso8859", 7) == 0 || std::strcmp(codeset, "latin1") == 0 ||
        std::strcmp(codeset, "latin9") == 0) {
        return HostCharset::latin1;
    }
    // "C.UTF-8" has already returned utf8 above, so only the bare names C and POSIX need comparing
    // here.
    if (codeset[0] != '\0' || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0) {
        // ANSI_X3.4-1968, US-ASCII and the sets we cannot draw in: ASCII
        // is in every one of them.
        return HostCharset::ascii;
    }
    return HostCharset::latin1;
}

HostCharset hostCharset() {
    // The environment is looked at on the first call only; a later change to LC_ALL or LANG has no
    // effect on the answer.
    static bool known = false;
    static HostCharset charset = HostCharset::utf8;
    if (!known) {
        known = true;
        charset = hostCharsetOf(getenv("LC_ALL"), getenv("LC_CTYPE"), getenv("LANG"));
    }
    return charset;
}

char hostAsciiFor(uint16_t codePoint) {
    if (codePoint < 0x80) {
        return static_cast<char>(codePoint);
    }
    if (codePoint == 0x00A0) {
        return ' ';
    }
    if (codePoint == 0x00D7) {
        return 'x';
    }
    if (codePoint == 0x00F7) {
        return '/';
    }
    // The table covers these 192 code points without a gap, so the offset is the index: U+0159
    // less U+00C0 is 153, which holds 'r'.
    if (codePoint >= 0x00C0 && codePoint < 0x0180) {
        return baseLetters[codePoint - 0x00C0];
    }
    if (codePoint >= 0x2500 && codePoint < 0x2580) {
        return isHorizontalLine(codePoint) ? '-' : isVerticalLine(codePoint) ? '|' : '+';
    }
    if (codePoint >= 0x2580 && codePoint < 0x25A0) {
        return '#';  // the blocks and shades
    }
    for (size_t i = 0; i < sizeof likenesses / sizeof likenesses[0]; ++i) {
        if (likenesses[i].codePoint == codePoint) {
            return likenesses[i].ascii;
        }
    }
    return '?';
}

// The ascii, latin1 and latin2 paths write exactly one byte and add no terminator, so the caller
// must go by the returned length.
int hostEncode(HostCharset charset, uint16_t codePoint, char* out) {
    if (charset == HostCharset::utf8) {
        return pcEncodeUtf8(codePoint, out);
    }
    if (codePoint >= 0xA0) {
        if (charset == HostCharset::latin1 && codePoint <= 0xFF) {
            out[0] = static_cast<char>(codePoint);
            return 1;
        }
        if (charset == HostCharset::latin2) {
            // The index found is the byte's distance from A0h: U+0141 sits at index 3 and goes out
            // as A3h. A code point missing from the table drops to the ASCII likeness below.
            for (int i = 0; i < 96; ++i) {
                if (latin2Upper[i] == codePoint) {
                    out[0] = static_cast<char>(0xA0 + i);
                    return 1;
                }
            }
        }
    }
    // Never a C1 control byte: an 8-bit terminal would obey it.
    out[0] = hostAsciiFor(codePoint);
    return 1;
}

// Works on a single byte without context, so a UTF-8 sequence cannot be decoded here. A byte of
// A0h or more is read as Latin-1 for every set but latin2.
uint16_t hostDecodeByte(HostCharset charset, uint8_t byte) {
    if (byte < 0x80) {
        return byte;
    }
    if (byte < 0xA0) {
        return 0;
    }
    if (charset == HostCharset::latin2) {
        // The range checks above leave A0h to FFh, which match the 96 entries exactly; A3h gives
        // U+0141, the reverse of hostEncode.
        return latin2Upper[byte - 0xA0];
    }
    return byte;
}
