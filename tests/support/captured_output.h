// A TextOutput that keeps what was written, for tests of what the program
// prints.
#ifndef QUARVEL_TESTS_SUPPORT_CAPTURED_OUTPUT_H
#define QUARVEL_TESTS_SUPPORT_CAPTURED_OUTPUT_H

#include <string>

#include "platform/services.h"

class CapturedOutput : public TextOutput {
public:
    void write(const char* data) override { text += data; }
    bool isConsole() override { return console; }
    uint16_t columns() override { return width; }
    std::string text;
    // What isConsole answers: redirected unless set.
    bool console = false;
    uint16_t width = 80;
};

#endif
