// The one way the program formats a text into a buffer of its own, with one
// rule for what cannot be formatted.
#ifndef QUARVEL_BASE_FORMAT_TEXT_H
#define QUARVEL_BASE_FORMAT_TEXT_H

#include <stdarg.h>
#include <stdint.h>

#include "base/portability.h"

// Formats into out, size bytes with the terminator: a longer text is cut,
// and a format the C library refuses leaves out empty, never half written.
void formatText(char* out, uint16_t size, const char* format, ...) QUARVEL_PRINTF_FORMAT(3, 4);
void formatTextList(char* out, uint16_t size, const char* format, va_list arguments);

#endif
