/*
 * Checks the text a ConsolePrinter writes for usage, progress, errors and page lines, with page
 * lines passed as zero-terminated strings whose high bytes go through unchanged. The printer keeps
 * working on the CapturedOutput it was given, so that object is declared first. Its console flag
 * decides whether progress is rewritten in place or reduced to plain status lines.
 */
#include "app/console_printer.h"

#include <gtest/gtest.h>

#include <string>

#include "base/error_text.h"
#include "tests/support/captured_output.h"

namespace {

TEST(ConsolePrinter, UsageIsTheFiveLines) {
    CapturedOutput output;
    ConsolePrinter printer(&output);
    printer.printUsage("0.2.0");
    EXPECT_EQ(output.text,
              "QUARVEL 0.2.0 - the Velkarro wiki, read on DOS\n\n"
              "QUARVEL                   browse the wiki\n"
              "QUARVEL SYNC [lang]       download every page, to read them offline\n"
              "QUARVEL SHOW route [lang] print a page (QUARVEL SHOW /dos/zorda > PRN)\n\n"
              "The settings are in QUARVEL.CFG next to QUARVEL.EXE.\n");
}

// Without the console flag a byte count is dropped completely, while each status message gets its
// own line.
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
    // Two characters shorter than the message before it, hence the two blanks expected after it.
    printer.status("Downloading 12 of 600");
    printer.progress("EN P0000042.TXT", 2048);
    printer.progress("EN P0000042.TXT", 24576);
    // The line on the screen is 51 characters long and this one 21, so 30 blanks have to cover the
    // rest.
    printer.status("Downloading 13 of 600");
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
    // A page line, like a message, must first close the live line, or it would be written behind
    // the progress text.
    second.printPageLine("page");
    EXPECT_EQ(wide.text, "\rINDEX.TXT  100 bytes\r" + std::string(79, 'r') + "\npage\n");
}

TEST(ConsolePrinter, ErrorOf79CharactersIsPrintedWhole) {
    CapturedOutput output;
    ConsolePrinter printer(&output);
    ErrorText error;
    std::string message(79, 'x');
    // The message goes in as an argument, not as the format, so a percent sign in it would be
    // harmless. The limit of 79 does not include the prefix: 86 characters are printed before the
    // line feed.
    error.set("%s", message.c_str());
    printer.printError(error);
    EXPECT_EQ(output.text, "Error: " + message + "\n");
}

TEST(ConsolePrinter, PageLinesBecomePlainText) {
    // Codes 1 and 2 disappear with the character after them, codes 3 to 5 alone; arrows and the
    // bullet become ASCII look-alikes, and a tab becomes one blank. Blanks are trimmed at the end
    // only, so the indent of Item stays.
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
        {"\x84rv\xE9zt\xFB", "\x84rv\xE9zt\xFB\n"},
    };
    for (const Case& c : cases) {
        CapturedOutput output;
        ConsolePrinter printer(&output);
        printer.printPageLine(c.line);
        EXPECT_EQ(output.text, c.printed) << c.line;
    }
}

// The cut at 255 characters must not cost the line feed, or the second line would be glued to the
// first.
TEST(ConsolePrinter, ALongPageLineIsCutButKeepsItsLineEnd) {
    const std::string line(300, 'w');
    CapturedOutput output;
    ConsolePrinter printer(&output);
    printer.printPageLine(line.c_str());
    printer.printPageLine("next");
    EXPECT_EQ(output.text, std::string(255, 'w') + "\nnext\n");
}

}  // namespace
