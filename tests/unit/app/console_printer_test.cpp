/*
 * Pins down the exact bytes a ConsolePrinter sends for the usage, progress, errors and page lines.
 * Each test hands the printer a pointer to a CapturedOutput and compares its collected text, so
 * the output is declared first and outlives the printer. With the output's console flag set,
 * progress is one line rewritten after carriage returns; without it, status messages come out as
 * whole lines. Page lines go in as UTF-8 and come out in code page 437, without their control
 * codes.
 */
#include "app/console_printer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/error_text.h"
#include "tests/support/captured_output.h"

namespace {

// A page line as the page file stores it, in UTF-8, printed in 437.
void printLine(ConsolePrinter& printer, const char* line) {
    // The printer takes a counted line, so the length is measured here; the cast keeps it intact
    // only below 65536 bytes.
    printer.printPageLine(line, static_cast<uint16_t>(strlen(line)), codePageMapOf(437));
}

TEST(ConsolePrinter, UsageIsTheFiveLines) {
    CapturedOutput output;
    ConsolePrinter printer(&output);
    printer.printUsage("0.2.0");
    EXPECT_EQ(output.text,
              "QUARVEL 0.2.0 - the Velkarro wiki, read on DOS\n\n"
              "QUARVEL                   browse the wiki\n"
              "QUARVEL SYNC [lang]       download every page, to read them offline\n"
              "QUARVEL SHOW route [lang] print a page (QUARVEL SHOW /dos/zorda > PRN)\n"
              "QUARVEL CHECK [lang]      read every cached page, fetch the damaged again\n\n"
              "The settings are in QUARVEL.CFG next to QUARVEL.EXE.\n");
}

// The console flag is left alone, so the progress call between the two messages must leave no
// trace, not even an empty line.
TEST(ConsolePrinter, StatusDropsByteCounts) {
    CapturedOutput output;
    ConsolePrinter printer(&output);
    printer.status("Downloading the pages...");
    printer.progress("EN P0000042.TXT", 2048);
    printer.status("Connecting to x");
    EXPECT_EQ(output.text, "Downloading the pages...\nConnecting to x\n");
}

TEST(ConsolePrinter, OnTheConsoleTheProgressIsOneLineRewritten) {
    CapturedOutput output;
    output.console = true;
    ConsolePrinter printer(&output);
    printer.status("Connecting to 127.0.0.1");
    printer.status("Downloading 12 of 600");
    printer.progress("EN P0000042.TXT", 2048);
    printer.progress("EN P0000042.TXT", 24576);
    // This text has 21 characters where the line on the screen has 51, so 30 spaces must follow
    // it; without them the tail of the old byte count would stay visible.
    printer.status("Downloading 13 of 600");
    // A message first ends the live line with a line feed. The error after it already starts on a
    // fresh line and so gets no second one.
    printer.printMessage("EN: export #3, 600 pages, 13 downloaded");
    printer.printError(ErrorText());
    EXPECT_EQ(output.text,
              "\rConnecting to 127.0.0.1"
              "\rDownloading 12 of 600  "
              "\rDownloading 12 of 600  EN P0000042.TXT  2048 bytes"
              "\rDownloading 12 of 600  EN P0000042.TXT  24576 bytes"
              "\rDownloading 13 of 600" +
                  std::string(30, ' ') +
                  "\nEN: export #3, 600 pages, 13 downloaded\n"
                  "Error: \n");

    // A byte count with no message before it, and a line that would wrap:
    // cut at 79 characters, so the carriage return always finds its start.
    CapturedOutput wide;
    wide.console = true;
    ConsolePrinter second(&wide);
    second.progress("INDEX.TXT", 100);
    second.status(std::string(100, 'r').c_str());
    printLine(second, "page");
    EXPECT_EQ(wide.text, "\rINDEX.TXT  100 bytes\r" + std::string(79, 'r') + "\npage\n");
}

TEST(ConsolePrinter, TheProgressLineFitsANarrowConsole) {
    // A line as wide as the console wraps, and each rewrite then scrolls:
    // it is cut one short of the width.
    const uint16_t widths[] = {40, 60, 80, 132};
    for (uint16_t width : widths) {
        CapturedOutput output;
        output.console = true;
        output.width = width;
        ConsolePrinter printer(&output);
        printer.status("Downloading 12 of 600");
        printer.progress("EN P0000042.TXT", 24576);
        const std::string all = output.text;
        const size_t last = all.rfind('\r');
        // The full text has 51 characters, so of these widths only 40 cuts it, to 39. From 80
        // columns on the limit stays 79, also at 132.
        const size_t shown = width < 80 ? width - 1u : 79u;
        EXPECT_EQ(
            std::string("Downloading 12 of 600  EN P0000042.TXT  24576 bytes").substr(0, shown),
            all.substr(last + 1))
            << width;
    }
}

TEST(ConsolePrinter, ErrorOf79CharactersIsPrintedWhole) {
    CapturedOutput output;
    ConsolePrinter printer(&output);
    ErrorText error;
    std::string message(79, 'x');
    error.set("%s", message.c_str());
    printer.printError(error);
    EXPECT_EQ(output.text, "Error: " + message + "\n");
}

TEST(ConsolePrinter, PageLinesBecomePlainText) {
    // Codes 1 and 2 take the next character with them, so b, 0 and 7 vanish, while 3, 4 and 5 go
    // alone. Literals are split where a hex escape would swallow a following hex digit such as b.
    // In the last case the blanks before the invisible mark go as well as the mark itself.
    struct Case {
        const char* line;
        const char* printed;
    } const cases[] = {
        {"  Item\x10  ", "  Item>\n"},
        {"    ", "\n"},
        {"", "\n"},
        {"\x01"
         "bBold\x01"
         "0 and \x02"
         "7\x03link\x04.",
         "Bold and link.\n"},
        {"\x07 a\x18\x19\x1A\x1B\x1D\x1E\x1F\x11", "* a^v><-^v<\n"},
        {"tab\there\x05", "tab here\n"},
        // Converted to the code page on the way, the bullet and the arrow to
        // their look-alikes, letters as they are.
        {"\xE2\x80\xA2 \xC3\xA4rv\xC3\xA9z \xE2\x86\x92 \xE2\x88\x9A", "* \x84rv\x82z > \xFB\n"},
        {"\x01"
         "b\xE2\x80\xA2\x01"
         "0 x  \xEF\xBB\xBF",
         "* x\n"},
    };
    for (const Case& c : cases) {
        CapturedOutput output;
        ConsolePrinter printer(&output);
        printLine(printer, c.line);
        EXPECT_EQ(output.text, c.printed) << c.line;
    }
}

// Of 300 characters 255 are printed. The line feed must survive the cut, or the next page line
// would run on from this one.
TEST(ConsolePrinter, ALongPageLineIsCutButKeepsItsLineEnd) {
    const std::string line(300, 'w');
    CapturedOutput output;
    ConsolePrinter printer(&output);
    printLine(printer, line.c_str());
    printLine(printer, "next");
    EXPECT_EQ(output.text, std::string(255, 'w') + "\nnext\n");
}

}  // namespace
