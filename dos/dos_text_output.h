// Messages on standard output through DOS.
#ifndef QUARVEL_DOS_DOS_TEXT_OUTPUT_H
#define QUARVEL_DOS_DOS_TEXT_OUTPUT_H

#include "platform/services.h"

class DosTextOutput : public TextOutput {
public:
    DosTextOutput() : console(unknown) {}
    void write(const char* text) override;
    bool isConsole() override;

private:
    enum Console : uint8_t { unknown, yes, no };
    Console console;  // asked of DOS once
};

#endif
