/*
 * Filters text in one forward pass, reading each byte before its place is overwritten.
 */
#include "base/showable.h"

void showable(const char* text, char* out, uint16_t size) {
    if (size == 0) {
        return;
    }
    uint16_t i = 0;
    for (; text[i] != '\0' && i + 1 < size; ++i) {
        // Unsigned, so bytes from 0x80 up do not compare below 0x20.
        uint8_t c = static_cast<uint8_t>(text[i]);
        out[i] = (c < 0x20 || c == 0x7F) ? '?' : text[i];
    }
    out[i] = '\0';
}
