// The one shared buffer of the last failure message.  Components write their
// reason here and report failure by their result; the caller decides where
// the message is shown.
#ifndef QUARVEL_BASE_ERROR_TEXT_H
#define QUARVEL_BASE_ERROR_TEXT_H

#include <stdint.h>
#include "base/portability.h"

class ErrorText {
public:
    static const uint16_t capacity = 80;

    ErrorText();
    // Formats the message; anything past 79 characters is dropped.
    void set(const char* format, ...) QUARVEL_PRINTF_FORMAT(2, 3);
    void clear();
    bool isSet() const;
    const char* text() const;

private:
    char buffer[capacity];
};

#endif
