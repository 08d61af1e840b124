// Standard output in text mode, as a DOS program's C library writes it:
// every line feed goes out as CR LF, the DOS line end, so that a redirected
// file or a printer gets proper lines.  Nothing is kept back: each write is
// handed to DOS before it returns, so messages appear at once and in order.
// A text of up to a line of the longest page line goes to DOS in one call.
#include "dos/dos_text_output.h"

#include <stdint.h>
#include <string.h>

#include "machine/machine.h"

namespace {

void send(uint16_t handle, const char* bytes, uint16_t length) {
    if (handle == 2)
        dosWriteErrorOutput(bytes, length);
    else
        dosWriteStandardOutput(bytes, length);
}

}  // namespace

void DosTextOutput::write(const char* text) {
    if (text == nullptr)
        return;
    // The text between line feeds is copied a run at a time; a line of a
    // page and its CR LF still reach DOS in one call.
    char chunk[512];
    const uint16_t room = sizeof chunk - 2;  // a CR LF always fits after a run
    uint16_t used = 0;
    const char* p = text;
    while (*p != '\0') {
        const char* lineFeed = strchr(p, '\n');
        size_t run = lineFeed != nullptr ? static_cast<size_t>(lineFeed - p) : strlen(p);
        while (run > 0) {
            if (used >= room) {
                send(handle, chunk, used);
                used = 0;
            }
            const uint16_t free = static_cast<uint16_t>(room - used);
            const uint16_t take = run < free ? static_cast<uint16_t>(run) : free;
            memcpy(chunk + used, p, take);
            used = static_cast<uint16_t>(used + take);
            p += take;
            run -= take;
        }
        if (lineFeed != nullptr) {
            chunk[used++] = '\r';
            chunk[used++] = '\n';
            ++p;
        }
    }
    if (used > 0)
        send(handle, chunk, used);
}

bool DosTextOutput::isConsole() {
    if (console == unknown) {
        const DosResult information = dosDeviceInformation(handle);
        const uint16_t wanted = dosDeviceIsDevice | dosDeviceConsoleOutput;
        console = !information.carry && (information.ax & wanted) == wanted ? yes : no;
    }
    return console == yes;
}

uint16_t DosTextOutput::columns() {
    return biosScreenColumns();
}
