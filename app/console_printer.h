// The program's only writer to standard output.
//
// On the console the progress of a transfer is one line, rewritten in place
// with a carriage return: the last progress message with the byte count of
// the file being fetched beside it.  The next message of any other kind
// ends that line, so the last progress stays readable above it.  Output
// redirected to a file or a printer gets one line per progress message and
// no byte counts, a record that reads well on paper.
#ifndef QUARVEL_APP_CONSOLE_PRINTER_H
#define QUARVEL_APP_CONSOLE_PRINTER_H

#include "base/portability.h"
#include "base/status_sink.h"
#include "platform/services.h"
#include "text/code_page.h"

class ErrorText;

class ConsolePrinter : public StatusSink {
public:
    static const uint16_t bufferSize = 256;

    // The longest progress line: it never wraps on an 80-column screen.
    static const uint16_t progressWidth = 79;

    explicit ConsolePrinter(TextOutput* textOutput);

    // Progress lines.  The byte count of a transfer stands beside the last
    // of them on the console, and is left out of a file or a printer.
    void status(const char* text) override;
    void progress(const char* label, uint32_t bytes) override;
    void printUsage(const char* version);
    void printMessage(const char* text);
    void printError(const ErrorText& error);
    // One body line of a page as plain text, for a file or a printer, from
    // the line as the page file stores it (PageDocument::storedBodyLine,
    // storedLength bytes), converted through map.
    void printPageLine(const char* line, uint16_t storedLength, const CodePageMap& map);

private:
    TextOutput* output;
    // The progress line on the console: whether one stands unfinished, how
    // many characters it shows, and the last progress message (not a byte
    // count).
    bool progressOpen;
    uint16_t progressShown;
    char lastProgress[progressWidth + 1];
    // Every byte of the code page as a page line goes out: the glyphs of
    // the control range as look-alikes, all else as it is.
    uint8_t plainBytes[256];
    CharacterMemo lastCharacter;

    void showProgress(const char* text);
    void endProgress();

    void print(const char* format, ...) QUARVEL_PRINTF_FORMAT(2, 3);
};

#endif
