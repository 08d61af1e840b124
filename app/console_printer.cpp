#include "app/console_printer.h"

#include <stdarg.h>

#include "base/error_text.h"
#include "base/format_text.h"
#include "store/display_text.h"
#include "text/text_tools.h"

namespace {

// The code page 437 glyphs that live in the control range: a printer or a
// file would take them as control codes, so they go out as look-alikes.
char plainForm(unsigned char character) {
    switch (character) {
        case 7:
            return '*';
        case 16:
            return '>';
        case 17:
            return '<';
        case 24:
            return '^';
        case 25:
            return 'v';
        case 26:
            return '>';
        case 27:
            return '<';
        case 29:
            return '-';
        case 30:
            return '^';
        case 31:
            return 'v';
        default:
            return character < 32 ? ' ' : static_cast<char>(character);
    }
}

}  // namespace

ConsolePrinter::ConsolePrinter(TextOutput* textOutput)
    : output(textOutput), progressOpen(false), progressShown(0) {
    lastProgress[0] = '\0';
    for (uint16_t c = 0; c < 256; ++c) {
        plainBytes[c] = static_cast<uint8_t>(plainForm(static_cast<unsigned char>(c)));
    }
}

void ConsolePrinter::print(const char* format, ...) {
    endProgress();
    char buffer[bufferSize];
    va_list arguments;
    va_start(arguments, format);
    formatTextList(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    output->write(buffer);
}

void ConsolePrinter::status(const char* text) {
    if (!output->isConsole()) {
        print("%s\n", text);
        return;
    }
    copyBounded(lastProgress, text, sizeof lastProgress);
    showProgress(text);
}

void ConsolePrinter::progress(const char* label, uint32_t bytes) {
    if (!output->isConsole()) {
        return;
    }
    char count[progressWidth + 1];
    formatText(count, sizeof count, "%s  %lu bytes", label, static_cast<unsigned long>(bytes));
    // Room for both whole; showProgress cuts the line to its width.
    char line[2 * progressWidth + 3];
    formatText(line, sizeof line, "%s%s%s", lastProgress, lastProgress[0] != '\0' ? "  " : "",
               count);
    showProgress(line);
}

void ConsolePrinter::showProgress(const char* text) {
    // CR, the new text, and blanks over what is left of the longer text
    // before: no terminal control sequences, so DOS's console shows it too.
    // A line as wide as the console would wrap, and every rewrite would
    // then scroll a new line.
    const uint16_t consoleColumns = output->columns();
    const uint16_t width = consoleColumns > 1 && consoleColumns <= progressWidth
                               ? static_cast<uint16_t>(consoleColumns - 1)
                               : progressWidth;
    char buffer[2 * progressWidth + 2];
    uint16_t length = 0;
    buffer[length++] = '\r';
    uint16_t shown = 0;
    for (const char* at = text; *at != '\0' && shown < width; ++at, ++shown) {
        buffer[length++] = *at;
    }
    for (uint16_t blank = shown; blank < progressShown; ++blank) {
        buffer[length++] = ' ';
    }
    buffer[length] = '\0';
    output->write(buffer);
    progressOpen = true;
    progressShown = shown;
}

void ConsolePrinter::endProgress() {
    if (progressOpen) {
        progressOpen = false;
        progressShown = 0;
        lastProgress[0] = '\0';
        output->write("\n");
    }
}

void ConsolePrinter::printUsage(const char* version) {
    print("QUARVEL %s - the Velkarro wiki, read on DOS\n\n", version);
    print("QUARVEL                   browse the wiki\n");
    print("QUARVEL SYNC [lang]       download every page, to read them offline\n");
    print("QUARVEL SHOW route [lang] print a page (QUARVEL SHOW /dos/zorda > PRN)\n");
    print("QUARVEL CHECK [lang]      read every cached page, fetch the damaged again\n\n");
    print("The settings are in QUARVEL.CFG next to QUARVEL.EXE.\n");
}

void ConsolePrinter::printMessage(const char* text) {
    print("%s\n", text);
}

void ConsolePrinter::printError(const ErrorText& error) {
    print("Error: %s\n", error.text());
}

void ConsolePrinter::printPageLine(const char* line, uint16_t storedLength,
                                   const CodePageMap& map) {
    char text[bufferSize + 1];
    size_t length =
        displayText(line, storedLength, text, bufferSize, map, plainBytes, lastCharacter);
    while (length > 0 && text[length - 1] == ' ') {
        --length;
    }
    // One write per line: the line end has its own place after the 255
    // characters, so it is never cut off and two lines never merge.
    text[length] = '\n';
    text[length + 1] = '\0';
    endProgress();
    output->write(text);
}
