// Standard output (AH=40h on handle 1).  On DOS the bytes go to the
// console, which shows them in the active code page, or, when the output is
// redirected, into the file or device unchanged.  A host terminal speaks
// UTF-8, so there each byte becomes its glyph; anywhere else the bytes pass
// as they are, so that a redirected file holds what DOS would have written.
#include "platform/machine/posix/dos_host.h"

#include <cerrno>

#include <unistd.h>

#include "platform/machine/posix/pc_console_text.h"
#include "platform/machine/posix/pc_glyphs.h"

namespace {

bool writeAll(const char* data, size_t length) {
    while (length > 0) {
        ssize_t put = write(STDOUT_FILENO, data, length);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += put;
        length -= static_cast<size_t>(put);
    }
    return true;
}

}  // namespace

DosResult dosWriteStandardOutput(const void* bytes, uint16_t length) {
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    // Asked on every call: the output can be redirected while the program runs.
    if (!isatty(STDOUT_FILENO)) {
        if (!writeAll(reinterpret_cast<const char*>(in), length))
            return dosFailure(dosErrorWriteFault);
        return dosSuccess(length);
    }
    uint16_t codePage = pcActiveCodePage();
    char chunk[768];
    size_t used = 0;
    for (uint16_t i = 0; i < length; ++i) {
        if (used + 3 > sizeof chunk) {
            if (!writeAll(chunk, used))
                return dosFailure(dosErrorWriteFault);
            used = 0;
        }
        used += static_cast<size_t>(pcConsoleUtf8(codePage, in[i], chunk + used));
    }
    if (used > 0 && !writeAll(chunk, used))
        return dosFailure(dosErrorWriteFault);
    return dosSuccess(length);
}
