#include "app/console_printer.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "base/error_text.h"
#include "store/run_cursor.h"

void ConsolePrinter::print(const char* format, ...) {
    char buffer[bufferSize];
    va_list arguments;
    va_start(arguments, format);
    int written = vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    if (written < 0) {
        return;
    }
    output->write(buffer);
}

void ConsolePrinter::status(const char* text) {
    if (strstr(text, " bytes") != nullptr) {
        return;
    }
    print("%s\n", text);
}

void ConsolePrinter::printUsage(const char* version) {
    print("QUARVEL %s - the Velkarro wiki, read on DOS\n\n", version);
    print("QUARVEL                   browse the wiki\n");
    print("QUARVEL SYNC [lang]       download every page, to read them offline\n");
    print("QUARVEL SHOW route [lang] print a page (QUARVEL SHOW /dos/zorda > PRN)\n\n");
    print("The settings are in QUARVEL.CFG next to QUARVEL.EXE.\n");
}

void ConsolePrinter::printMessage(const char* text) {
    print("%s\n", text);
}

void ConsolePrinter::printError(const ErrorText& error) {
    print("Error: %s\n", error.text());
}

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

void ConsolePrinter::printPageLine(const char* line) {
    char text[bufferSize];
    plainText(line, text, sizeof text);
    size_t length = strlen(text);
    for (size_t i = 0; i < length; ++i) {
        text[i] = plainForm(static_cast<unsigned char>(text[i]));
    }
    while (length > 0 && text[length - 1] == ' ') {
        --length;
    }
    text[length] = '\0';
    // A line of 255 characters fills the format buffer; its line end goes
    // out on its own so that it is never cut off and two lines never merge.
    print("%s", text);
    print("\n");
}
