// What the host's terminal is, as its environment says: whether it shows
// colours and whether it can draw the PC's screen at all.  The screen, the
// standard output and the screen pictures all ask.
#ifndef QUARVEL_MACHINE_POSIX_TERMINAL_KIND_H
#define QUARVEL_MACHINE_POSIX_TERMINAL_KIND_H

// Whether colours are to be used, from the environment's NO_COLOR and TERM
// (either may be null): no colours when NO_COLOR is set to anything but an
// empty text (no-color.org), or when TERM is unset, empty, "dumb", a DEC VT
// model without colour ("vt100", "vt220", ...) or a "-mono" / "-m" variant.
bool terminalShowsColour(const char* noColor, const char* term);
bool terminalShowsColour();

// Whether a terminal of that type (TERM, null when unset) can draw the PC's
// screen at all: not when TERM is unset, empty or "dumb", which promise no
// cursor movement, so escape codes would show as text.
bool terminalCanDraw(const char* term);

#endif
