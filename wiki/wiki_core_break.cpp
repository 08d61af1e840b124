// Ctrl-Break reaches the program through the TCP/IP stack, which holds the
// key while it runs; long work of the browser that never touches the
// network asks for it here.
#include "net/remote_source.h"
#include "wiki/wiki_core.h"

bool WikiCore::breakPressed() {
    return remoteSource->interrupted();
}

void WikiCore::clearBreak() {
    remoteSource->clearInterrupt();
}
