// How the DOS console shows a byte written to standard output, for a host
// terminal in the character set of its locale.
#ifndef QUARVEL_MACHINE_POSIX_PC_CONSOLE_TEXT_H
#define QUARVEL_MACHINE_POSIX_PC_CONSOLE_TEXT_H

#include <cstdint>

#include "machine/posix/host_charset.h"

// Writes the terminal form of one byte into out (room for 3 bytes) and
// returns its length.  The controls the console acts on pass as they are;
// every other byte becomes its glyph of the code page in the terminal's
// set (UTF-8 unless told otherwise).
int pcConsoleText(uint16_t codePage, uint8_t byte, char* out,
                  HostCharset charset = HostCharset::utf8);

#endif
