#include "base/error_text.h"

#include <stdarg.h>

#include "base/format_text.h"
#include "base/showable.h"

ErrorText::ErrorText() {
    buffer[0] = '\0';
}

void ErrorText::set(const char* format, ...) {
    // Format into a scratch copy: the arguments may point into this buffer
    // (a caller re-setting a saved message), and the formatter must not
    // read what it is overwriting.
    char scratch[capacity];
    va_list arguments;
    va_start(arguments, format);
    formatTextList(scratch, sizeof scratch, format, arguments);
    va_end(arguments);
    // A message may quote a server or a file list: it must not carry
    // control bytes to the screen or the console.
    showable(scratch, buffer, capacity);
}

void ErrorText::clear() {
    buffer[0] = '\0';
}

bool ErrorText::isSet() const {
    return buffer[0] != '\0';
}

const char* ErrorText::text() const {
    return buffer;
}

KeptError::KeptError(const ErrorText& error) {
    // The text is showable and within capacity already: a plain copy.
    const char* from = error.text();
    uint16_t i = 0;
    for (; i + 1 < ErrorText::capacity && from[i] != '\0'; ++i)
        kept[i] = from[i];
    kept[i] = '\0';
}

void KeptError::restore(ErrorText& error) const {
    error.set("%s", kept);
}
