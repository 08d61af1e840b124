// The export on the FTP server as the wiki core sees it: starts the
// network on first use, resolves the server once per start, opens and
// closes the FTP session, and fetches files of the export by their name
// relative to the export folder.
#ifndef QUARVEL_NET_REMOTE_SOURCE_H
#define QUARVEL_NET_REMOTE_SOURCE_H

#include <stdint.h>

#include "net/ftp_client.h"
#include "net/transfer_listener.h"
#include "platform/services.h"

class DataSink;
class ErrorText;
class StatusSink;
struct Settings;

class RemoteSource : public TransferListener {
public:
    // Results of fetchText.
    static const int16_t fetched = 0;
    static const int16_t refused = 1;
    static const int16_t failed = 2;

    static const uint16_t remotePathSize = 160;

    RemoteSource(NetService* net, ClockService* clock, Settings* settings, StatusSink* status,
                 ErrorText* error);

    // Starts the network if needed and opens the FTP session.  Must not be
    // called while connected.
    virtual bool connect();
    // Ends the FTP session, if one is open.
    virtual void disconnect();
    // Ends the session and stops the network if this object started it.
    virtual void shutdown();
    // Fetches a small file into buffer (at most size - 1 bytes, always
    // terminated; the transfer of a longer one is stopped once the buffer
    // is full): fetched, refused (not on the server) or failed.
    virtual int16_t fetchText(const char* name, char* buffer, uint16_t size);
    // Fetches a file into the sink, reporting progress under label.  A
    // name the server refuses is asked for once more with its file name in
    // the other letter case.
    virtual bool fetchToSink(const char* name, DataSink& sink, const char* label);
    void progress(const char* label, uint32_t bytes) override;
    // The user pressed Ctrl-Break during the command under way.
    virtual bool interrupted();
    // A new command of the user starts: a Ctrl-Break pressed before it
    // belongs to the command it ended.
    virtual void clearInterrupt();

private:
    bool startNetwork();
    void remotePath(const char* name, char* path) const;

    NetService& net;
    Settings& settings;
    StatusSink& status;
    ErrorText& error;
    FtpClient ftp;
    bool networkStarted;
    bool connected;
    uint8_t serverAddress[4];
};

#endif
