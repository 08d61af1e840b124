/*
 * Encodes bytes as padded Base64 into a caller's buffer, which base64Size can measure beforehand;
 * the encoder checks the size itself before it writes any group.
 */
#include "text/base64.h"

namespace {

const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

uint16_t base64Size(uint16_t length) {
    // Rounds up to whole groups: 4 bytes make 2 groups, so 8 characters and the terminator, 9.
    return static_cast<uint16_t>((length + 2u) / 3u * 4u + 1u);
}

bool encodeBase64(const void* data, uint16_t length, char* out, uint16_t size) {
    // Without room even for the terminator, out stays untouched.
    if (size == 0) {
        return false;
    }
    out[0] = '\0';
    // Computed in 32 bits: a length near 65535 must not wrap into a small
    // size that the buffer seems to hold.
    uint32_t needed = (static_cast<uint32_t>(length) + 2u) / 3u * 4u + 1u;
    if (needed > size) {
        return false;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint16_t written = 0;
    for (uint16_t i = 0; i < length; i = static_cast<uint16_t>(i + 3u)) {
        uint16_t left = static_cast<uint16_t>(length - i);
        // Widened before the shift, because 16 places are too many for a 16-bit int.
        uint32_t group = static_cast<uint32_t>(bytes[i]) << 16;
        if (left > 1) {
            group |= static_cast<uint32_t>(bytes[i + 1]) << 8;
        }
        if (left > 2) {
            group |= bytes[i + 2];
        }
        out[written] = alphabet[(group >> 18) & 0x3Fu];
        out[written + 1] = alphabet[(group >> 12) & 0x3Fu];
        // Absent bytes leave zero bits in the group: the single byte 0x4D gives "TQ==".
        out[written + 2] = left > 1 ? alphabet[(group >> 6) & 0x3Fu] : '=';
        out[written + 3] = left > 2 ? alphabet[group & 0x3Fu] : '=';
        written = static_cast<uint16_t>(written + 4u);
        if (left < 3) {
            break;
        }
    }
    out[written] = '\0';
    return true;
}
