#include "net/export_source.h"

#include <string.h>

#include "base/error_text.h"
#include "text/text_tools.h"

bool ExportSource::stackStarted(NetStart start, ErrorText& error) {
    if (start == NetStart::notConfigured) {
        error.set("mTCP is not set up (MTCPCFG)");
        return false;
    }
    if (start == NetStart::noPacketDriver) {
        error.set("Cannot start TCP/IP (packet driver loaded?)");
        return false;
    }
    return true;
}

void ExportSource::keepEnd(const char* text, char* out, uint16_t size) {
    if (size == 0) {
        return;
    }
    size_t length = strlen(text);
    if (length < size || size < 4) {
        copyBounded(out, text, size);
        return;
    }
    size_t tail = static_cast<size_t>(size - 4);
    memcpy(out, "...", 3);
    memcpy(out + 3, text + length - tail, tail + 1);
}
