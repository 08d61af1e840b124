// Outside text in a message: a name from the server's file list, a reply
// line, a language code from the command line.
#ifndef QUARVEL_BASE_SHOWABLE_H
#define QUARVEL_BASE_SHOWABLE_H

#include <stdint.h>

// Copies at most size - 1 characters of text into out, each control byte
// shown as '?'; out may be text itself.  A control byte written to the
// console or a terminal could move the cursor, change colours or clear the
// screen, so no message carries one.
void showable(const char* text, char* out, uint16_t size);

#endif
