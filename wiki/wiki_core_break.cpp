// Ctrl-Break reaches the program through the export source (the TCP/IP
// stack holds the key while it runs, the file system while a folder is the
// source); long work of the browser that fetches nothing asks for it here.
#include "net/export_source.h"
#include "wiki/wiki_core.h"

bool WikiCore::breakPressed() {
    return remoteSource->interrupted();
}

void WikiCore::beginCommand() {
    remoteSource->clearInterrupt();
}
