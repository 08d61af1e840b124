// The client side of HTTP/1.1 that the program needs: GET of whole files
// over one persistent connection, opened again when the server has closed
// it between requests.  Bodies come with a Content-Length, in chunks, or up
// to the server's close.  Everything a server sends is bounded: lines,
// header counts, chunk sizes, waits, the time of a whole file.  All waiting
// is polling on the network service, ended by Ctrl-Break.
#ifndef QUARVEL_NET_HTTP_CLIENT_H
#define QUARVEL_NET_HTTP_CLIENT_H

#include <stdint.h>

#include "base/outcome.h"
#include "platform/services.h"

class DataSink;
class ErrorText;
class StatusSink;

// What became of a GET.  A file that came, a failure and a body past the
// limit are what they are for every source; the other answers are HTTP's
// own, and the web source decides what each of them means for a fetch (a
// 404 that the file is missing, a redirect another request).
enum class HttpAnswer : int16_t {
    // status 200, and the whole body went to the sink
    file = static_cast<int16_t>(Outcome::fetched),
    // the error text says why
    failed = static_cast<int16_t>(Outcome::failed),
    // more than the limit came: the sink has the first limit bytes
    tooLong = static_cast<int16_t>(Outcome::tooLong),
    status = 16,  // any other final status: statusCode, statusText, location
    tooLarge,     // the Content-Length is above what was expected: nothing came
    webPage,      // status 200 with a web page (HTML), which no export file is
};

struct HttpRequest {
    // The request target: a path, or a whole address for a proxy.
    const char* target;
    // The Host field.
    const char* host;
    // The token of a Basic authorization, or null for none.
    const char* credentials;
};

class HttpClient {
public:
    static const uint16_t connectAttempts = 3;
    static const uint16_t receiveBufferSize = 16384;
    static const uint16_t lineLimit = 1024;
    static const uint16_t headerLineLimit = 100;
    // A chunk-size line holds the size and perhaps an extension; no honest
    // server needs more.
    static const uint16_t chunkLineLimit = 256;
    static const uint32_t lineTimeoutMs = 20000;
    static const uint32_t wholeHeadTimeoutMs = 60000;
    static const uint32_t sendTimeoutMs = 20000;
    static const uint32_t transferTimeoutMs = 30000;
    // A whole file gets a minute and a second for every 256 bytes it is
    // meant to hold: far more than any honest link needs, and an end to a
    // server that drips its data a byte at a time.
    static const uint32_t progressIntervalMs = 500;
    // The body of an answer other than 200 is read and dropped, so that the
    // connection can carry the next request; a longer one ends it instead.
    static const uint32_t drainLimit = 16384;
    static const uint16_t dataChunk = 2048;
    static const uint16_t requestSize = 640;
    static const uint16_t statusSize = 80;
    static const uint16_t locationSize = 256;
    static const uint32_t noLimit = 0xFFFFFFFFul;

    HttpClient(NetService& net, ClockService& clock, ErrorText& error);

    // Connects; the host name appears only in the message of a failure.
    bool open(const char* hostName, const uint8_t address[4], uint16_t port);
    void close();
    bool isOpen() const { return handle >= 0; }
    // Texts that must never reach a message: the password and the token
    // made from it.  Both belong to the caller, who outlives the client.
    void hide(const char* password, const char* token);

    // At most limit bytes go to the sink (tooLong when more come); expected
    // is the size the file should have: a Content-Length above it is
    // refused before the body, and it gives the deadline of the transfer.
    // The byte counts go to progressSink (none when it is null) under label.
    HttpAnswer get(const HttpRequest& request, DataSink& sink, const char* label,
                   StatusSink* progressSink, uint32_t limit, uint32_t expected);
    static uint32_t transferDeadlineMs(uint32_t expected);

    uint16_t statusCode() const { return code; }
    // The status line after the version, as safe to show: "404 Not Found".
    const char* statusText() const { return status; }
    // The Location of the answer; empty when it had none, and when it was
    // longer than the buffer (locationTooLong).
    const char* location() const { return locationText; }
    bool locationTooLong() const { return locationCut; }
    // The answer said its body is a web page.
    bool html() const { return htmlBody; }
    // Size given by the answer's Content-Length, when it had one.
    bool lengthKnown() const { return bodyKind == BodyKind::length; }
    uint32_t contentLength() const { return bodyLength; }
    // Outside text as a message may carry it: the hidden texts blotted
    // out, control bytes as '?'.
    void showSafely(const char* text, char* out, uint16_t size) const;
    // Connections opened since the client was made.
    uint32_t connectionCount() const { return connections; }

private:
    enum class BodyKind : uint8_t { none, length, chunked, untilClose };
    enum class LineEnd : uint8_t { line, failed, tooLong, closedBeforeAnswer };
    enum class Head : uint8_t { read, failed, closedBeforeAnswer };

    bool connectNow();
    // The message of a connection that could not be made, or Interrupted.
    void failConnect();
    bool serverClosedIdle() const;
    bool sendRequest(const HttpRequest& request);
    bool sendAll(const char* bytes, uint16_t length);
    // Refills the buffer from the connection; 1 bytes came, 0 the peer
    // closed, -1 failed (message set), -2 the connection broke ("Connection
    // error" set).
    int16_t fill(uint32_t since, uint32_t waitMs, uint32_t deadlineStart, uint32_t deadline,
                 const char* timeoutMessage);
    LineEnd readLine(uint16_t limit, uint32_t headStart);
    Head readHead(uint32_t headStart);
    bool readHeaderLines(uint32_t headStart, bool trailer);
    bool parseStatusLine();
    bool parseHeader();
    bool failAnswer(const char* what);
    bool failLine();
    HttpAnswer readBody(DataSink& sink, const char* label, StatusSink* progressSink, uint32_t limit,
                        uint32_t start, uint32_t deadline);
    bool deliver(DataSink& sink, uint16_t length, uint32_t& total, uint32_t limit,
                 const char* label, StatusSink* progressSink, uint32_t& lastReport,
                 bool& pastLimit);
    void drainBody(uint32_t start);

    NetService& net;
    ClockService& clock;
    ErrorText& error;
    const char* hostName;
    uint8_t address[4];
    uint16_t port;
    int16_t handle;
    uint32_t connections;
    uint16_t requestsOnConnection;
    const char* secret;
    const char* token;

    // Bytes received and not yet consumed.
    uint16_t bufferCount;
    uint16_t bufferPosition;
    uint32_t answerBytes;

    uint16_t code;
    bool http10;
    bool closeAfter;
    bool htmlBody;
    bool locationCut;
    bool lengthSeen;
    BodyKind bodyKind;
    uint32_t bodyLength;
    char status[statusSize];
    char locationText[locationSize];
    char line[lineLimit + 1];
    uint8_t buffer[dataChunk];
};

#endif
