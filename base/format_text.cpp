/*
 * The variadic form only gathers its arguments; the list form does the work and handles failure.
 */
#include "base/format_text.h"

#include <stdio.h>

void formatTextList(char* out, uint16_t size, const char* format, va_list arguments) {
    // With no room even for a terminator, out stays untouched.
    if (size == 0) {
        return;
    }
    if (vsnprintf(out, size, format, arguments) < 0) {
        out[0] = '\0';
    }
}

void formatText(char* out, uint16_t size, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    formatTextList(out, size, format, arguments);
    va_end(arguments);
}
