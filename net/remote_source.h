// The export on the FTP server as the wiki core sees it: starts the
// network on first use, resolves the server once per start, opens and
// closes the FTP session, and fetches files of the export by their name
// relative to the export folder.
#ifndef QUARVEL_NET_REMOTE_SOURCE_H
#define QUARVEL_NET_REMOTE_SOURCE_H

#include <stdint.h>

#include "net/export_source.h"
#include "net/ftp_client.h"
#include "platform/services.h"

class DataSink;
class ErrorText;
class StatusSink;
struct Settings;

class RemoteSource : public ExportSource {
public:
    static const uint16_t remotePathSize = 160;

    RemoteSource(NetService* net, ClockService* clock, const Settings* settings, StatusSink* status,
                 ErrorText* error);

    // Starts the network if needed and opens the FTP session.  Must not be
    // called while connected.
    bool connect() override;
    // Ends the FTP session, if one is open.
    void disconnect() override;
    // Ends the session and stops the network if this object started it.
    void shutdown() override;
    // Fetches a small file into buffer (at most size - 1 bytes, always
    // terminated; the transfer of a longer one is stopped once the buffer
    // is full): fetched, refused (not on the server) or failed.
    Outcome fetchText(const char* name, char* buffer, uint16_t size) override;
    // Fetches a file into the sink, reporting progress under label.  A
    // name the server refuses is asked for once more with its file name in
    // the other letter case.
    bool fetchToSink(const char* name, DataSink& sink, const char* label) override;
    // The user pressed Ctrl-Break during the command under way.
    bool interrupted() override;
    // A new command of the user starts: a Ctrl-Break pressed before it
    // belongs to the command it ended.
    void clearInterrupt() override;
    const char* transferWord() const override;
    const char* transferredWord() const override;
    // The name as it is, relative to the export folder: what the messages
    // of an FTP download have always shown.
    void describe(const char* name, char* out, uint16_t size) const override;

private:
    bool startNetwork();
    void remotePath(const char* name, char* path) const;

    NetService& net;
    const Settings& settings;
    StatusSink& status;
    ErrorText& error;
    FtpClient ftp;
    bool networkStarted;
    bool connected;
    uint8_t serverAddress[4];
};

#endif
