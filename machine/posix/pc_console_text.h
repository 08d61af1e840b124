// How the DOS console shows a byte written to standard output, for a host
// terminal that takes UTF-8.
#ifndef QUARVEL_MACHINE_POSIX_PC_CONSOLE_TEXT_H
#define QUARVEL_MACHINE_POSIX_PC_CONSOLE_TEXT_H

#include <cstdint>

// Writes the terminal form of one byte into out (room for 3 bytes) and
// returns its length.  The controls the console acts on pass as they are;
// every other byte becomes the UTF-8 of its glyph in the code page.
int pcConsoleUtf8(uint16_t codePage, uint8_t byte, char* out);

#endif
