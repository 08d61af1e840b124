// Messages on standard output through DOS.
#ifndef QUARVEL_PLATFORM_DOS_DOS_TEXT_OUTPUT_H
#define QUARVEL_PLATFORM_DOS_DOS_TEXT_OUTPUT_H

#include "platform/services.h"

class DosTextOutput : public TextOutput {
public:
    void write(const char* text) override;
};

#endif
