// The Base64 of a Basic authorization: three bytes as four characters of
// the standard alphabet, padded with '='.
#ifndef QUARVEL_TEXT_BASE64_H
#define QUARVEL_TEXT_BASE64_H

#include <stdint.h>

// The size of the buffer that the encoding of length bytes needs, with its
// terminator.
uint16_t base64Size(uint16_t length);
// Encodes length bytes of data into out, terminated; false (and out empty)
// when out holds fewer than base64Size(length) characters.
bool encodeBase64(const void* data, uint16_t length, char* out, uint16_t size);

#endif
