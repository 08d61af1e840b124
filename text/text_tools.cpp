/*
 * Scans and copies NUL-terminated text byte by byte, with no state kept between calls. Case-blind
 * comparison rests on one ASCII folding routine, so accented letters match only when their bytes
 * are equal. The copying routines write into buffers whose sizes the caller vouches for, and the
 * skipping and trimming ones return pointers into the text they were given. The number parsers
 * share the white space and digit helpers and differ in how they treat signs, overflow and missing
 * digits.
 */
#include "text/text_tools.h"

#include <string.h>

char toUpperAscii(char ch) {
    // Accented letters differ between code pages, so only ASCII is folded.
    if (ch >= 'a' && ch <= 'z')
        return static_cast<char>(ch - 'a' + 'A');
    return ch;
}

void upcase(char* text) {
    for (; *text != '\0'; ++text)
        *text = toUpperAscii(*text);
}

int16_t compareNoCase(const char* a, const char* b) {
    for (;;) {
        // Plain char may be signed; without the cast, bytes from 128 up could sort before the
        // letters.
        uint8_t x = static_cast<uint8_t>(toUpperAscii(*a));
        uint8_t y = static_cast<uint8_t>(toUpperAscii(*b));
        if (x != y)
            return x < y ? -1 : 1;
        // Both bytes are equal here, so a zero means that both texts ended together.
        if (x == 0)
            return 0;
        ++a;
        ++b;
    }
}

bool startsNoCase(const char* text, const char* prefix) {
    // A text shorter than prefix fails at its own NUL, before anything past it is read. An empty
    // prefix matches every text.
    for (; *prefix != '\0'; ++text, ++prefix) {
        if (toUpperAscii(*text) != toUpperAscii(*prefix)) {
            return false;
        }
    }
    return true;
}

void copyBounded(char* destination, const char* source, uint16_t size) {
    if (size == 0)
        return;
    uint16_t i = 0;
    for (; i + 1 < size && source[i] != '\0'; ++i)
        destination[i] = source[i];
    // The rest is cleared so that a record written to disk never carries
    // leftovers of an earlier, longer text.
    for (; i < size; ++i)
        destination[i] = '\0';
}

// With width 10 and a source of 14 characters, kept is 7, head 3 and tail 4: "abcdefghijklmn"
// becomes "abc...klmn".
void shortenInMiddle(char* out, const char* source, uint16_t width) {
    const size_t length = strlen(source);
    if (length <= width) {
        memcpy(out, source, length + 1);
        return;
    }
    // The end names the page, the start the wiki: the end gets the odd
    // character.
    const uint16_t kept = static_cast<uint16_t>(width - 3);
    const uint16_t head = static_cast<uint16_t>(kept / 2);
    const uint16_t tail = static_cast<uint16_t>(kept - head);
    memcpy(out, source, head);
    memcpy(out + head, "...", 3);
    memcpy(out + head + 3, source + length - tail, tail);
    out[width] = '\0';
}

void copyText(char* destination, const char* source, uint16_t size) {
    if (size == 0)
        return;
    uint16_t i = 0;
    for (; i + 1 < size && source[i] != '\0'; ++i)
        destination[i] = source[i];
    destination[i] = '\0';
}

const char* skipBlanks(const char* p) {
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

// end points just past the last character; a text of blanks alone gives back start.
const char* trimEnd(const char* start, const char* end) {
    while (end > start && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    return end;
}

bool isLineEnd(char ch) {
    return ch == '\0' || ch == '\r' || ch == '\n' || ch == 26;
}

const char* skipByteOrderMark(const char* text) {
    // The tests run in order and stop at the first mismatch, so a text shorter than three bytes is
    // not read past its NUL.
    if (static_cast<uint8_t>(text[0]) == 0xEF && static_cast<uint8_t>(text[1]) == 0xBB &&
        static_cast<uint8_t>(text[2]) == 0xBF)
        return text + 3;
    return text;
}

namespace {

bool isWhiteSpace(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f';
}

// NUL gives -1 too, which ends the digit loop of parseHex32 at the terminator.
int hexDigitValue(char ch) {
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

}  // namespace

uint32_t parseDecimal(const char* text, const char** end) {
    const char* p = text;
    while (isWhiteSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    const char* digits = p;
    uint32_t value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10u + static_cast<uint32_t>(*p - '0');
        ++p;
    }
    // Without digits the end goes back to text itself, before any blanks or sign already passed.
    if (p == digits) {
        if (end != nullptr)
            *end = text;
        return 0;
    }
    if (end != nullptr)
        *end = p;
    // The negation wraps as well: "-5" gives 4294967291, which turns into -5 again when converted
    // to int32_t.
    return negative ? 0u - value : value;
}

// A text without digits still returns true, with value 0 and end at text, so only end tells it
// from a written zero. When the result is false, end is not set.
bool parseUnsigned32(const char* text, uint32_t& value, const char** end) {
    const char* p = text;
    while (isWhiteSpace(*p))
        ++p;
    if (*p == '-')
        return false;
    if (*p == '+')
        ++p;
    const char* digits = p;
    uint32_t result = 0;
    while (*p >= '0' && *p <= '9') {
        uint32_t digit = static_cast<uint32_t>(*p - '0');
        // result * 10 + digit must fit: 4294967295 is 429496729 * 10 + 5.
        if (result > 429496729u || (result == 429496729u && digit > 5u))
            return false;
        result = result * 10u + digit;
        ++p;
    }
    if (end != nullptr)
        *end = p == digits ? text : p;
    value = result;
    return true;
}

// Takes neither a sign nor a prefix: "0x1F" yields 0 with end at the x. On failure value keeps its
// old content.
bool parseHex32(const char* text, uint32_t& value, const char** end) {
    const char* p = text;
    while (isWhiteSpace(*p))
        ++p;
    const char* digits = p;
    uint32_t result = 0;
    for (int digit = hexDigitValue(*p); digit >= 0; digit = hexDigitValue(*++p)) {
        // A value past 32 bits is no checksum of ours, and no other number.
        if (result > 0x0FFFFFFFu) {
            if (end != nullptr)
                *end = text;
            return false;
        }
        // result is at most 0x0FFFFFFF here, so the shift loses no bits. The limit is on the value
        // and not on the digit count: leading zeros are harmless.
        result = (result << 4) | static_cast<uint32_t>(digit);
    }
    if (p == digits) {
        if (end != nullptr)
            *end = text;
        return false;
    }
    value = result;
    if (end != nullptr)
        *end = p;
    return true;
}
