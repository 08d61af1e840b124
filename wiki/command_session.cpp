#include "wiki/command_session.h"

#include "net/export_source.h"

CommandSession::CommandSession(ExportSource* source)
    : remoteSource(source), sessionOpen(false), sessionKept(false) {}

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
    sessionOpen = remoteSource->connect();
    return sessionOpen;
}

void CommandSession::close(bool failed) {
    if (!sessionOpen || (sessionKept && !failed)) {
        return;
    }
    remoteSource->disconnect();
    sessionOpen = false;
}

void CommandSession::keepSession() {
    sessionKept = true;
}

void CommandSession::endCommand() {
    sessionKept = false;
    close(false);
}
