// The client side of FTP that the program needs: log in, binary type, and
// whole files fetched by their path over passive data connections.  All
// waiting is polling on the network service, bounded by the clock and
// ended by Ctrl-Break.
#ifndef QUARVEL_NET_FTP_CLIENT_H
#define QUARVEL_NET_FTP_CLIENT_H

#include <stdint.h>
#include "base/portability.h"

#include "base/outcome.h"
#include "platform/services.h"

class DataSink;
class ErrorText;
class StatusSink;

class FtpClient {
public:
    static const uint16_t connectAttempts = 3;
    static const uint16_t controlReceiveBuffer = 1024;
    static const uint16_t dataReceiveBuffer = 8192;
    static const uint32_t replyTimeoutMs = 20000;
    // A whole reply, however many lines: a server that keeps sending lines,
    // or drips them a byte at a time, must not hold the program forever.
    static const uint32_t wholeReplyTimeoutMs = 60000;
    static const uint32_t sendTimeoutMs = 20000;
    static const uint32_t transferTimeoutMs = 30000;
    // The farewell after a failure: the session is of no more use, and a
    // server that went quiet must not cost a second full wait.
    static const uint32_t quitAfterFailureMs = 2000;
    static const uint32_t progressIntervalMs = 500;
    static const uint16_t lineBufferSize = 512;
    // A command with its CR LF and terminator.
    static const uint16_t commandBufferSize = 200;
    static const uint16_t replySize = 256;
    static const uint16_t dataChunk = 2048;
    static const uint32_t noLimit = 0xFFFFFFFFul;

    FtpClient(NetService& net, ClockService& clock, ErrorText& error);

    // Connects, reads the greeting, logs in and selects binary type.  The
    // host name only appears in messages.
    bool open(const char* hostName, const uint8_t address[4], uint16_t port, const char* user,
              const char* password);
    // QUIT when a session is open; both connections closed.
    void close();
    // A RETR: fetched when the whole file came and the server confirmed it;
    // missing when the server would not send it (lastReply() says why, the
    // error text is untouched); failed, the error text says why; tooLong
    // when more than the limit came, the sink has had the first chunk past
    // it, the error text is untouched and the session can go on.
    // expected is the size the file should have, for the deadline of the
    // whole transfer (net/transfer_deadline.h); "Transfer timed out" past
    // it.  A size that is not known (noLimit) sets no deadline that passes.
    // The byte counts go to progressSink (none when it is null) under label.
    Outcome retrieve(const char* path, DataSink& sink, const char* label, StatusSink* progressSink,
                     uint32_t limit = noLimit, uint32_t expected = noLimit);
    // The last reply line read, as it may be shown: with every part of the
    // password blotted out.
    const char* lastReply() const { return shownReply(); }

private:
    enum class DataEnd : uint8_t { complete, failed, pastLimit };

    int16_t connectWithRetries(uint16_t port, uint16_t receiveBufferSize);
    bool failLine(const char* message);
    bool readLine(uint32_t replyStart, uint32_t lineLimit);
    int16_t readReply();
    int16_t readReply(uint32_t replyStart, uint32_t lineLimit = replyTimeoutMs);
    // The reply line is kept as the server sent it, for its code and the
    // passive address; what is shown of it is this copy.
    const char* shownReply() const;
    bool sendLine(const char* text, uint32_t limit = sendTimeoutMs);
    int16_t command(const char* format, ...) QUARVEL_PRINTF_FORMAT(2, 3);
    bool logIn(const char* user, const char* password);
    bool openDataConnection();
    DataEnd receiveData(DataSink& sink, const char* label, StatusSink* progressSink, uint32_t limit,
                        uint32_t deadline);
    void closeData();

    NetService& net;
    ClockService& clock;
    ErrorText& error;
    uint8_t address[4];
    // The password of the session, blotted out of every reply line that is
    // shown; it belongs to the settings, which outlive the client.
    const char* secret;
    int16_t control;
    int16_t data;
    // Something failed since the login: the server may still owe an
    // answer, or may not answer at all any more.
    bool outOfStep;
    char lineBuffer[lineBufferSize];
    uint16_t lineCount;
    uint16_t linePosition;
    char reply[replySize];
    mutable char shown[replySize];
    uint8_t dataBuffer[dataChunk];
};

#endif
