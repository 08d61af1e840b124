/*
 * Turns a failed network start into a message for the user, and leaves path shortening to
 * keepPathEnd.
 */
#include "net/export_source.h"

#include "base/error_text.h"
#include "text/path.h"

bool ExportSource::stackStarted(NetStart start, ErrorText& error) {
    if (start == NetStart::notConfigured) {
        error.set("mTCP is not set up (MTCPCFG)");
        return false;
    }
    if (start == NetStart::noPacketDriver) {
        error.set("Cannot start TCP/IP (packet driver loaded?)");
        return false;
    }
    // Any other NetStart value counts as started, and error keeps its earlier text.
    return true;
}

void ExportSource::keepEnd(const char* text, char* out, uint16_t size) {
    keepPathEnd(text, out, size);
}
