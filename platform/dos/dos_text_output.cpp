// Standard output in text mode, as a DOS program's C library writes it:
// every line feed goes out as CR LF, the DOS line end, so that a redirected
// file or a printer gets proper lines.  Nothing is kept back: each write is
// handed to DOS before it returns, so messages appear at once and in order.
// A text of up to a line of the longest page line goes to DOS in one call.
#include "platform/dos/dos_text_output.h"

#include <stdint.h>

#include "platform/machine/machine.h"

void DosTextOutput::write(const char* text) {
    if (text == nullptr)
        return;
    char chunk[512];
    uint16_t used = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (used + 2u > sizeof chunk) {
            dosWriteStandardOutput(chunk, used);
            used = 0;
        }
        if (*p == '\n')
            chunk[used++] = '\r';
        chunk[used++] = *p;
    }
    if (used > 0)
        dosWriteStandardOutput(chunk, used);
}

bool DosTextOutput::isConsole() {
    if (console == unknown) {
        const DosResult information = dosDeviceInformation(1);
        const uint16_t wanted = dosDeviceIsDevice | dosDeviceConsoleOutput;
        console = !information.carry && (information.ax & wanted) == wanted ? yes : no;
    }
    return console == yes;
}
