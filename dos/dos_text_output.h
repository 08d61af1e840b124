// Messages on standard output, or on the error output, through DOS.
#ifndef QUARVEL_DOS_DOS_TEXT_OUTPUT_H
#define QUARVEL_DOS_DOS_TEXT_OUTPUT_H

#include "platform/services.h"

class DosTextOutput : public TextOutput {
public:
    // handle: 1 for standard output, 2 for the error output.
    explicit DosTextOutput(uint16_t dosHandle = 1) : handle(dosHandle), console(unknown) {}
    void write(const char* text) override;
    bool isConsole() override;
    uint16_t columns() override;

private:
    enum Console : uint8_t { unknown, yes, no };
    uint16_t handle;
    Console console;  // asked of DOS once
};

#endif
