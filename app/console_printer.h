// The program's only writer to standard output.
#ifndef QUARVEL_APP_CONSOLE_PRINTER_H
#define QUARVEL_APP_CONSOLE_PRINTER_H

#include "base/portability.h"
#include "base/status_sink.h"
#include "platform/services.h"

class ErrorText;

class ConsolePrinter : public StatusSink {
public:
    static const uint16_t bufferSize = 256;

    explicit ConsolePrinter(TextOutput* textOutput) : output(textOutput) {}

    // Progress lines; byte counts of transfers are dropped.
    void status(const char* text) override;
    void printUsage(const char* version);
    void printMessage(const char* text);
    void printError(const ErrorText& error);
    // One body line of a page as plain text, for a file or a printer.
    void printPageLine(const char* line);

private:
    TextOutput* output;

    void print(const char* format, ...) QUARVEL_PRINTF_FORMAT(2, 3);
};

#endif
