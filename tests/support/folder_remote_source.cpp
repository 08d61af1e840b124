/*
 * Answers fetches with files read from a host folder, counting and logging what was asked for.
 * connect has to succeed before a fetch; each fetch method then calls takeFailure, which numbers
 * the fetch and decides whether it is the one to fail, and openServed, which logs the name under
 * that number and opens the file. Failures leave their message in the shared ErrorText.
 */
#include "tests/support/folder_remote_source.h"

#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/error_text.h"
#include "base/notify.h"
#include "base/status_sink.h"
#include "settings/settings.h"
#include "text/data_sink.h"
#include "text/text_tools.h"

FolderRemoteSource::FolderRemoteSource(NetService* network, ClockService* clock,
                                       Settings* runSettings, StatusSink* statusSink,
                                       ErrorText* errorText)
    : RemoteSource(network, clock, runSettings, statusSink, errorText),
      settings(runSettings),
      status(statusSink),
      error(errorText),
      root(),
      unreachable(false),
      unreachableMessage(),
      failAt(0),
      failMessage(),
      connected(false),
      connectCount(0),
      attemptCount(0),
      fetchCount(0),
      log(),
      block() {}

void FolderRemoteSource::serve(const char* hostFolder) {
    copyBounded(root, hostFolder, sizeof root);
}

void FolderRemoteSource::setUnreachable(bool on, const char* message) {
    unreachable = on;
    copyBounded(unreachableMessage, message, sizeof unreachableMessage);
}

// failAt holds an absolute fetch number: with 3 fetches done, n = 2 stores 5. Zero never matches,
// because takeFailure counts before it compares.
void FolderRemoteSource::failFetch(int n, const char* message) {
    failAt = n == 0 ? 0 : fetchCount + n;
    copyBounded(failMessage, message, sizeof failMessage);
}

// failAt goes too, since it was worked out from the old fetchCount. The session flag and the
// logged names stay; new fetches overwrite the log from its first row.
void FolderRemoteSource::resetCounts() {
    connectCount = 0;
    attemptCount = 0;
    fetchCount = 0;
    failAt = 0;
}

bool FolderRemoteSource::connect() {
    EXPECT_FALSE(connected) << "connect while connected";
    ++attemptCount;
    notify(*status, "Connecting to %s", settings->server);
    if (unreachable) {
        error->set("%s", unreachableMessage);
        return false;
    }
    connected = true;
    ++connectCount;
    return true;
}

void FolderRemoteSource::disconnect() {
    connected = false;
}

void FolderRemoteSource::shutdown() {
    disconnect();
}

bool FolderRemoteSource::takeFailure() {
    ++fetchCount;
    return failAt != 0 && fetchCount == failAt;
}

bool FolderRemoteSource::openServed(const char* name, int& descriptor) {
    EXPECT_TRUE(connected) << "fetch of " << name << " without a session";
    // Relies on takeFailure having run first, so that fetchCount is at least 1 and the first fetch
    // lands in log[0]. After 256 fetches names are counted but no longer logged.
    if (fetchCount <= logSize)
        copyBounded(log[fetchCount - 1], name, logNameSize);
    char path[pathSize + 64];
    std::snprintf(path, sizeof path, "%s/%s", root, name);
    descriptor = ::open(path, O_RDONLY);
    return descriptor >= 0;
}

Outcome FolderRemoteSource::fetchText(const char* name, char* buffer, uint16_t size) {
    buffer[0] = '\0';
    bool fails = takeFailure();
    int descriptor = -1;
    // A missing file wins over a planned failure, and the fetch number is used up either way.
    if (!openServed(name, descriptor)) {
        error->set("/%s is not on the server", name);
        return Outcome::missing;
    }
    if (fails) {
        ::close(descriptor);
        error->set("%s", failMessage);
        return Outcome::failed;
    }
    size_t used = 0;
    while (used + 1 < size) {
        ssize_t got = ::read(descriptor, buffer + used, size - 1 - used);
        if (got <= 0)
            break;
        used += static_cast<size_t>(got);
    }
    buffer[used] = '\0';
    ::close(descriptor);
    return Outcome::fetched;
}

bool FolderRemoteSource::fetchToSink(const char* name, DataSink& sink, const char* label) {
    bool fails = takeFailure();
    int descriptor = -1;
    if (!openServed(name, descriptor)) {
        error->set("Cannot download /%s: 550 No such file", name);
        return false;
    }
    uint32_t total = 0;
    bool ok = true;
    for (;;) {
        ssize_t got = ::read(descriptor, block, sizeof block);
        if (got <= 0)
            break;
        // A failing transfer delivers part of the file, then breaks off.
        uint16_t take = static_cast<uint16_t>(fails ? got / 2 : got);
        // With a failing fetch, a read of 4096 bytes passes on 2048 and stops; a read of one byte
        // halves to 0 and the sink is not called.
        if (take > 0 && !sink.write(block, take, *error)) {
            ok = false;
            break;
        }
        total += take;
        if (fails)
            break;
    }
    ::close(descriptor);
    // Set after the loop, so the planned message replaces whatever the sink left in error.
    if (fails) {
        error->set("%s", failMessage);
        return false;
    }
    if (ok)
        status->progress(label != nullptr ? label : "", total);
    return ok;
}
