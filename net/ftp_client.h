// The client side of FTP that the program needs: log in, binary type, and
// whole files fetched by their path over passive data connections.  All
// waiting is polling on the network service, bounded by the clock and
// ended by Ctrl-Break.
#ifndef QUARVEL_NET_FTP_CLIENT_H
#define QUARVEL_NET_FTP_CLIENT_H

#include <stdint.h>
#include "base/portability.h"

#include "platform/services.h"

class DataSink;
class ErrorText;
class TransferListener;

class FtpClient {
public:
    static const uint16_t connectAttempts = 3;
    static const uint16_t controlReceiveBuffer = 1024;
    static const uint16_t dataReceiveBuffer = 8192;
    static const uint32_t replyTimeoutMs = 20000;
    static const uint32_t sendTimeoutMs = 20000;
    static const uint32_t transferTimeoutMs = 30000;
    static const uint32_t progressIntervalMs = 500;
    static const uint16_t lineBufferSize = 512;
    static const uint16_t replySize = 256;
    static const uint16_t dataChunk = 2048;

    FtpClient(NetService& net, ClockService& clock, ErrorText& error);

    // Connects, reads the greeting, logs in and selects binary type.  The
    // host name only appears in messages.
    bool open(const char* hostName, const uint8_t address[4], uint16_t port, const char* user,
              const char* password);
    // QUIT when a session is open; both connections closed.
    void close();
    // 0: received and confirmed; -1: failed, error text set; a positive
    // reply code: the server refused RETR, error text untouched.
    int16_t retrieve(const char* path, DataSink& sink, const char* label,
                     TransferListener* listener);
    // The last reply line read.
    const char* lastReply() const { return reply; }

private:
    int16_t connectWithRetries(uint16_t port, uint16_t receiveBufferSize);
    bool readLine();
    int16_t readReply();
    bool sendLine(const char* text);
    int16_t command(const char* format, ...) QUARVEL_PRINTF_FORMAT(2, 3);
    bool logIn(const char* user, const char* password);
    bool openDataConnection();
    bool receiveData(DataSink& sink, const char* label, TransferListener* listener);
    void closeData();

    NetService& net;
    ClockService& clock;
    ErrorText& error;
    uint8_t address[4];
    int16_t control;
    int16_t data;
    char lineBuffer[lineBufferSize];
    uint16_t lineCount;
    uint16_t linePosition;
    char reply[replySize];
    uint8_t dataBuffer[dataChunk];
};

#endif
