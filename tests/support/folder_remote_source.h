// The export on "the server", served from a folder on the host disk as an
// export builder wrote it.  The wiki core above it is the real one; only
// the FTP transfer is replaced, so tests can make the server unreachable,
// fail a chosen fetch, and count connections and fetches.  It allocates
// nothing while it serves, like the program it stands in for.  It plays
// the FTP server (its messages are those of a download); the program's own
// source for an export in a folder is FolderSource, in net/.
#ifndef QUARVEL_TESTS_SUPPORT_FOLDER_REMOTE_SOURCE_H
#define QUARVEL_TESTS_SUPPORT_FOLDER_REMOTE_SOURCE_H

#include <cstdint>

#include "net/remote_source.h"

class FolderRemoteSource : public RemoteSource {
public:
    static const int pathSize = 512;
    static const int logSize = 256;
    static const int logNameSize = 40;

    FolderRemoteSource(NetService* network, ClockService* clock, Settings* runSettings,
                       StatusSink* statusSink, ErrorText* errorText);

    // The host folder that holds WIKI.INI and the language folders.
    void serve(const char* hostFolder);
    // While set, connect fails with the message.
    void setUnreachable(bool on, const char* message = "Cannot connect to 127.0.0.1:21");
    // The n-th fetch from now on (1 is the next one) fails with the
    // message; 0 fails none.
    void failFetch(int n, const char* message = "Server closed the connection");

    bool connect() override;
    void disconnect() override;
    void shutdown() override;
    Outcome fetchText(const char* name, char* buffer, uint16_t size) override;
    bool fetchToSink(const char* name, DataSink& sink, const char* label) override;

    int connections() const { return connectCount; }  // successful ones
    int connectAttempts() const { return attemptCount; }
    int fetches() const { return fetchCount; }
    bool isConnected() const { return connected; }
    // The names fetched, in order (the first logSize of them).
    const char* fetchedName(int i) const { return i < logSize ? log[i] : ""; }
    void resetCounts();

private:
    bool openServed(const char* name, int& descriptor);
    bool takeFailure();

    Settings* settings;
    StatusSink* status;
    ErrorText* error;
    char root[pathSize];
    bool unreachable;
    char unreachableMessage[80];
    int failAt;
    char failMessage[80];
    bool connected;
    int connectCount;
    int attemptCount;
    int fetchCount;
    char log[logSize][logNameSize];
    char block[4096];
};

#endif
