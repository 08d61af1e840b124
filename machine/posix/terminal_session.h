// The host terminal as the PC's screen and keyboard.
//
// The program's first use of the video services takes the terminal over:
// the alternate screen (so the user's shell screen comes back untouched),
// input without echo or line editing, the cursor as the BIOS says.  Its
// first use of the keyboard services switches input only.  Whatever way the
// program ends (normal exit, an error exit, a signal that ends it) the
// terminal is given back as it was; a suspension (Ctrl-Z) gives it back
// for the time the program is stopped.
//
// Ctrl-C stays a signal (SIGINT), as it is Ctrl-Break: while the network
// stack runs it installs its own handler, which sets the break flag; at
// other times SIGINT ends the program, here with the terminal restored.
#ifndef QUARVEL_MACHINE_POSIX_TERMINAL_SESSION_H
#define QUARVEL_MACHINE_POSIX_TERMINAL_SESSION_H

#include <cstdint>

// Where the screen is drawn: standard output when it is a terminal, else
// nowhere (the picture then lives in the video memory only, which is what
// a test that uses the screen services wants).  A call before the take-over
// names another descriptor, or -1 for nowhere.
void terminalUseOutput(int descriptor);

// Input without echo, line editing or flow control; signals stay on.
void terminalTakeKeyboard();
// The alternate screen, cleared, autowrap off; with it the keyboard, so
// that typed keys do not echo into the picture.
void terminalTakeScreen();

// Brings the terminal up to date with the video memory and the cursor.
// Does nothing before the screen is taken over.
void terminalRefresh();

// The bell, as the PC beeps when its keyboard buffer is full.  Nothing
// when the screen is not shown on a terminal.
void terminalBell();

// Keeps SIGINT ending the program with the terminal restored whenever no
// one else (the network stack while it runs) handles it.
void terminalWatchInterrupt();

// The keyboard is gone for good (the terminal hung up, standard input
// ended): ends the program as a hang-up does, with the terminal restored.
void terminalHangUp();

#endif
