// The picture on the terminal follows the video memory whenever the program
// waits: the network stack and the clock call this on every step, the
// keyboard on every look.
#include "machine/host.h"

#include "machine/posix/terminal_session.h"

void hostRefreshScreen() {
    terminalRefresh();
}
