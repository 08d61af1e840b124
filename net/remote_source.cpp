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

// The settings fit where they go: a login on its command line, the export
// folder in a path with a name of the file list.
static_assert(Settings::loginSize + sizeof "PASS \r\n" <= FtpClient::commandBufferSize,
              "a login must fit an FTP command line");
static_assert(Settings::exportPathSize + 1 + 12 < RemoteSource::remotePathSize,
              "the export folder must leave room for a file name");

const uint16_t RemoteSource::remotePathSize;

RemoteSource::RemoteSource(NetService* network, ClockService* clock, const Settings* settingsRecord,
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
    if (!stackStarted(net.start(), error)) {
        return false;
    }
    networkStarted = true;
    notify(status, "Resolving %s", settings.server);
    if (!net.resolve(settings.server, serverAddress)) {
        shutdown();
        if (net.interrupted()) {
            error.set("Interrupted");
        } else {
            error.set("Cannot resolve %s", settings.server);
        }
        return false;
    }
    return true;
}

bool RemoteSource::connect() {
    // A Ctrl-Break is not cleared here: a command may connect more than
    // once (a page whose download failed is fetched again after a look at
    // the export), and a key pressed while the first session ends must
    // still stop the second.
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

Outcome RemoteSource::fetchText(const char* name, char* buffer, uint16_t size) {
    char path[remotePathSize];
    remotePath(name, path);
    MemorySink sink(buffer, size);
    // What does not fit is dropped; a server that sends without end must
    // not keep us reading it.
    uint32_t limit = size > 0 ? static_cast<uint32_t>(size - 1u) : 0u;
    Outcome result = ftp.retrieve(path, sink, nullptr, nullptr, limit, limit);
    if (result == Outcome::missing) {
        error.set("%s is not on the server", path);
        return Outcome::missing;
    }
    if (result == Outcome::fetched || result == Outcome::tooLong) {
        return Outcome::fetched;
    }
    return Outcome::failed;
}

bool RemoteSource::fetchToSink(const char* name, DataSink& sink, const char* label) {
    // The room the caller gives is the size its list names.
    uint32_t size = sink.room();
    char path[remotePathSize];
    remotePath(name, path);
    // A transfer is reported under a label, even when the caller gave none.
    const char* shownLabel = label != nullptr ? label : "";
    Outcome result = ftp.retrieve(path, sink, shownLabel, &status, FtpClient::noLimit, size);
    if (result == Outcome::missing) {
        // The first refusal is the one reported: it names the file as the
        // caller knows it.
        ErrorText refusal;
        refusal.set("Cannot download %s: %s", path, ftp.lastReply());
        // A file list written in small letters, on a server that keeps the
        // files in capitals (or the other way round): one more try.  A
        // refusal leaves the sink as it was.
        if (otherSpelling(path)) {
            result = ftp.retrieve(path, sink, shownLabel, &status, FtpClient::noLimit, size);
        }
        if (result == Outcome::missing) {
            error.set("%s", refusal.text());
            return false;
        }
    }
    return result == Outcome::fetched;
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
