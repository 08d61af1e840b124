#include "net/remote_source.h"
#include "base/portability.h"

#include <string.h>

#include "base/error_text.h"
#include "base/notify.h"
#include "settings/settings.h"
#include "text/memory_sink.h"
#include "text/path.h"
#include "text/text_tools.h"

QUARVEL_FITS_SEGMENT(RemoteSource, "a RemoteSource must fit a 64 KB segment");

const int16_t RemoteSource::fetched;
const int16_t RemoteSource::refused;
const int16_t RemoteSource::failed;
const uint16_t RemoteSource::remotePathSize;

RemoteSource::RemoteSource(NetService* network, ClockService* clock, Settings* settingsRecord,
                           StatusSink* statusSink, ErrorText* errorText)
    : net(*network),
      settings(*settingsRecord),
      status(*statusSink),
      error(*errorText),
      ftp(*network, *clock, *errorText),
      networkStarted(false),
      connected(false) {
    memset(serverAddress, 0, sizeof serverAddress);
}

bool RemoteSource::startNetwork() {
    if (networkStarted) {
        return true;
    }
    const char* failure = net.start();
    if (failure != nullptr) {
        error.set("%s", failure);
        return false;
    }
    networkStarted = true;
    notify(status, "Resolving %s", settings.server);
    if (!net.resolve(settings.server, serverAddress)) {
        shutdown();
        error.set("Cannot resolve %s", settings.server);
        return false;
    }
    return true;
}

bool RemoteSource::connect() {
    // A Ctrl-Break ends the operation it was pressed in.  Left set, it
    // would make every later wait fail at once with "Interrupted", for the
    // rest of the run; each operation the user starts begins here.
    net.clearInterrupt();
    if (!startNetwork()) {
        return false;
    }
    notify(status, "Connecting to %s", settings.server);
    connected =
        ftp.open(settings.server, serverAddress, settings.port, settings.user, settings.password);
    return connected;
}

void RemoteSource::disconnect() {
    if (connected) {
        ftp.close();
    }
    connected = false;
}

void RemoteSource::shutdown() {
    disconnect();
    if (networkStarted) {
        net.stop();
    }
    networkStarted = false;
}

void RemoteSource::remotePath(const char* name, char* path) const {
    // The export folder is at most 79 characters; a name from the server's
    // file list could be any length, and is cut so that the joined path
    // fits its buffer.
    char part[remotePathSize];
    size_t folderLength = strlen(settings.path);
    uint16_t room = static_cast<uint16_t>(remotePathSize - 1 - folderLength - 1);
    copyBounded(part, name, static_cast<uint16_t>(room + 1));
    joinRemotePath(path, settings.path, part);
}

int16_t RemoteSource::fetchText(const char* name, char* buffer, uint16_t size) {
    char path[remotePathSize];
    remotePath(name, path);
    MemorySink sink(buffer, size);
    int16_t result = ftp.retrieve(path, sink, nullptr, nullptr);
    if (result > 0) {
        error.set("%s is not on the server", path);
        return refused;
    }
    if (result == 0) {
        return fetched;
    }
    return failed;
}

bool RemoteSource::fetchToSink(const char* name, DataSink& sink, const char* label) {
    char path[remotePathSize];
    remotePath(name, path);
    int16_t result = ftp.retrieve(path, sink, label, this);
    if (result > 0) {
        error.set("Cannot download %s: %s", path, ftp.lastReply());
        return false;
    }
    return result == 0;
}

void RemoteSource::progress(const char* label, uint32_t bytes) {
    notify(status, "%s  %lu bytes", label != nullptr ? label : "",
           static_cast<unsigned long>(bytes));
}

bool RemoteSource::interrupted() {
    return net.interrupted();
}

const char* RemoteSource::transferWord() const {
    return "Downloading";
}

const char* RemoteSource::transferredWord() const {
    return "Downloaded";
}

void RemoteSource::describe(const char* name, char* out, uint16_t size) const {
    keepEnd(name, out, size);
}

void RemoteSource::clearInterrupt() {
    net.clearInterrupt();
}
