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

// A message kept while nested work that may write or clear the one shared
// error text runs (a page opened again after a failed refresh, a second
// look at the export after a failed download): the first reason is the one
// the user sees.
class KeptError {
public:
    explicit KeptError(const ErrorText& error);
    const char* text() const { return kept; }
    // Puts the kept message back into the error text (an empty one clears
    // it).
    void restore(ErrorText& error) const;

private:
    char kept[ErrorText::capacity];
};

#endif
