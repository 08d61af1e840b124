// Ctrl-Break reaches the program through the export source (the TCP/IP
// stack holds the key while it runs, the file system while a folder is the
// source); long work of the browser that fetches nothing asks for it here.
// A command's session with the source is opened and ended here too.
#include "net/export_source.h"
#include "wiki/wiki_core.h"

bool WikiCore::breakPressed() {
    return remoteSource->interrupted();
}

void WikiCore::beginCommand() {
    remoteSource->clearInterrupt();
}

bool WikiCore::openSession() {
    if (sessionOpen) {
        return true;
    }
    sessionOpen = remoteSource->connect();
    return sessionOpen;
}

void WikiCore::closeSession(bool failed) {
    if (!sessionOpen || (sessionKept && !failed)) {
        return;
    }
    remoteSource->disconnect();
    sessionOpen = false;
}

void WikiCore::keepSession() {
    sessionKept = true;
}

void WikiCore::endCommand() {
    sessionKept = false;
    closeSession(false);
}
