#include "wiki/command_session.h"

#include "net/export_source.h"
#include "store/cache_store.h"

CommandSession::CommandSession(ExportSource* source, CacheStore* cache)
    : remoteSource(source),
      cacheStore(cache),
      sessionOpen(false),
      sessionKept(false),
      busy(false) {}

bool CommandSession::breakPressed() {
    return remoteSource->interrupted();
}

void CommandSession::beginCommand() {
    remoteSource->clearInterrupt();
}

bool CommandSession::open() {
    if (sessionOpen) {
        return true;
    }
    busy = !cacheStore->lockCache();
    if (busy) {
        return false;
    }
    sessionOpen = remoteSource->connect();
    // Nothing will be written: a session not kept for the command lets the
    // lock go at once, as no close follows a session that never opened.
    if (!sessionOpen && !sessionKept) {
        cacheStore->unlockCache();
    }
    return sessionOpen;
}

void CommandSession::close(bool failed) {
    if (sessionOpen && (!sessionKept || failed)) {
        remoteSource->disconnect();
        sessionOpen = false;
    }
    if (!sessionKept) {
        cacheStore->unlockCache();
    }
}

void CommandSession::keepSession() {
    sessionKept = true;
}

void CommandSession::endCommand() {
    sessionKept = false;
    close(false);
}
