// Standard output (AH=40h on handle 1).  On DOS the bytes go to the
// console, which shows them in the active code page, or, when the output is
// redirected, into the file or device unchanged.  A host terminal speaks
// the character set of its locale, so there each byte becomes its glyph
// in that set; anywhere else the bytes pass
// as they are, so that a redirected file holds what DOS would have written.
//
// Where standard output leads is settled at the first write: DOS fixes a
// program's handles when it starts, and asking again for every write
// would cost a system call per line of a long page.
//
// A host terminal usually adds its own CR to every LF (ONLCR); the DOS line
// end CR LF then arrives as CR CR LF, so there a CR right before an LF is
// left to the terminal.
#include "machine/posix/dos_host.h"

#include <cerrno>
#include <cstdlib>

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "machine/posix/host_write.h"
#include "machine/posix/pc_console_text.h"
#include "machine/posix/pc_glyphs.h"
#include "machine/posix/terminal_kind.h"
#include "machine/posix/terminal_session.h"

namespace {

enum OutputKind : uint8_t { notChecked, redirected, terminal, terminalAddingReturn };

// Standard output and the error output, each settled at its first write.
OutputKind outputKinds[2] = {notChecked, notChecked};

OutputKind checkOutput(int descriptor) {
    struct termios modes;
    if (tcgetattr(descriptor, &modes) != 0) {
        return redirected;
    }
    const bool addsReturn = (modes.c_oflag & OPOST) != 0 && (modes.c_oflag & ONLCR) != 0;
    return addsReturn ? terminalAddingReturn : terminal;
}

DosResult writeConsoleHandle(int descriptor, const void* bytes, uint16_t length) {
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    OutputKind& outputKind = outputKinds[descriptor == STDERR_FILENO ? 1 : 0];
    if (outputKind == notChecked) {
        outputKind = checkOutput(descriptor);
    }
    auto writeAll = [descriptor](const char* data, size_t count) {
        return hostWriteAll(descriptor, data, count);
    };
    if (outputKind == redirected) {
        if (!writeAll(reinterpret_cast<const char*>(in), length))
            return dosFailure(dosErrorWriteFault);
        return dosSuccess(length);
    }
    const bool dropReturn = outputKind == terminalAddingReturn;
    uint16_t codePage = pcActiveCodePage();
    const HostCharset charset = hostCharset();
    // A line of the widest glyphs fits, so that a line is one write.
    char chunk[1024];
    size_t used = 0;
    for (uint16_t i = 0; i < length; ++i) {
        if (used + 3 > sizeof chunk) {
            if (!writeAll(chunk, used))
                return dosFailure(dosErrorWriteFault);
            used = 0;
        }
        if (dropReturn && in[i] == '\r' && i + 1 < length && in[i + 1] == '\n') {
            continue;
        }
        used += static_cast<size_t>(pcConsoleText(codePage, in[i], chunk + used, charset));
    }
    if (used > 0 && !writeAll(chunk, used))
        return dosFailure(dosErrorWriteFault);
    return dosSuccess(length);
}

}  // namespace

DosResult dosWriteStandardOutput(const void* bytes, uint16_t length) {
    return writeConsoleHandle(STDOUT_FILENO, bytes, length);
}

DosResult dosWriteErrorOutput(const void* bytes, uint16_t length) {
    return writeConsoleHandle(STDERR_FILENO, bytes, length);
}

DosResult dosDeviceInformation(uint16_t handle) {
    dosWriteHeldBytes();
    struct stat status;
    if (fstat(static_cast<int>(handle), &status) != 0) {
        return dosFailure(dosErrorInvalidHandle);
    }
    if (isatty(static_cast<int>(handle))) {
        if (!terminalCanDraw(getenv("TERM"))) {
            // A terminal that cannot move its cursor (TERM dumb or unset)
            // is a teletype, not the PC's screen: a device like a printer.
            return dosSuccess(dosDeviceIsDevice);
        }
        // CON: a device, the console's input and output.
        return dosSuccess(dosDeviceIsDevice | dosDeviceConsoleInput | dosDeviceConsoleOutput);
    }
    if (S_ISCHR(status.st_mode)) {
        return dosSuccess(dosDeviceIsDevice);  // NUL, or a printer
    }
    return dosSuccess(2);  // a file on drive C:
}
