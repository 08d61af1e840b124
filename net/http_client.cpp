#include "net/http_client.h"

#include <stdio.h>
#include <string.h>

#include "base/error_text.h"
#include "base/portability.h"
#include "base/status_sink.h"
#include "net/http_address.h"
#include "net/transfer_deadline.h"
#include "text/data_sink.h"
#include "text/hidden_secret.h"
#include "text/text_tools.h"

QUARVEL_FITS_SEGMENT(HttpClient, "an HttpClient must fit a 64 KB segment");

// The class gives the values; these definitions give the constants storage, which C++ before C++17
// requires where one is bound to a reference or has its address taken.
const uint16_t HttpClient::connectAttempts;
const uint16_t HttpClient::receiveBufferSize;
const uint16_t HttpClient::lineLimit;
const uint16_t HttpClient::headerLineLimit;
const uint16_t HttpClient::chunkLineLimit;
const uint32_t HttpClient::lineTimeoutMs;
const uint32_t HttpClient::wholeHeadTimeoutMs;
const uint32_t HttpClient::sendTimeoutMs;
const uint32_t HttpClient::transferTimeoutMs;
const uint32_t HttpClient::progressIntervalMs;
const uint32_t HttpClient::drainLimit;
const uint16_t HttpClient::dataChunk;
const uint16_t HttpClient::requestSize;
const uint16_t HttpClient::statusSize;
const uint16_t HttpClient::locationSize;
const uint32_t HttpClient::noLimit;

namespace {

const uint16_t statusOk = 200;
const uint16_t statusNoContent = 204;
const uint16_t statusNotModified = 304;
const uint16_t statusSwitchingProtocols = 101;

// As a deadline this means none: fill and readBody test for it before they compare any times.
const uint32_t noDeadline = 0xFFFFFFFFul;

// A header line split at its colon: the field's name, once, so that each
// name the answer is read by costs a comparison of lengths first.  A blank
// between a name and its colon is no field HTTP allows: servers and proxies
// disagree on what it means, so such a field, when it is one the answer is
// read by, refuses the answer rather than be read one way or the other.
struct HeaderField {
    explicit HeaderField(const char* line) : name(line), length(0), spaced(false), value(nullptr) {
        const char* p = line;
        while (*p != '\0' && *p != ':' && *p != ' ' && *p != '\t') {
            ++p;
        }
        length = static_cast<size_t>(p - line);
        const char* colon = skipBlanks(p);
        if (*colon == ':') {
            spaced = colon != p;
            value = skipBlanks(colon + 1);
        }
    }
    template <size_t size>
    bool is(const char (&wanted)[size]) const {
        return value != nullptr && length == size - 1 && startsNoCase(name, wanted);
    }

    const char* name;
    size_t length;
    bool spaced;
    // Where the value starts, blanks skipped; null for a line without a colon.
    const char* value;
};

// value as a list of comma-separated tokens holds word.
bool hasToken(const char* value, const char* word) {
    // Whole tokens are compared, with blanks around them ignored: "keep-alive, Close" holds
    // "close", but "closed" does not.
    size_t length = strlen(word);
    const char* p = value;
    while (*p != '\0') {
        p = skipBlanks(p);
        const char* start = p;
        while (*p != '\0' && *p != ',') {
            ++p;
        }
        const char* end = trimEnd(start, p);
        if (static_cast<size_t>(end - start) == length) {
            bool same = true;
            for (size_t i = 0; i < length && same; ++i) {
                same = toUpperAscii(start[i]) == toUpperAscii(word[i]);
            }
            if (same) {
                return true;
            }
        }
        if (*p == ',') {
            ++p;
        }
    }
    return false;
}

// The value has to be this one word, with only trailing blanks allowed. "chunked " matches
// "chunked"; "gzip, chunked" does not, which is how parseHeader comes to refuse a stacked coding.
bool sameWord(const char* value, const char* word) {
    const char* end = trimEnd(value, value + strlen(value));
    size_t length = strlen(word);
    if (static_cast<size_t>(end - value) != length) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        if (toUpperAscii(value[i]) != toUpperAscii(word[i])) {
            return false;
        }
    }
    return true;
}

// The -1 also comes back for the terminator, and that ends the digit loop over a chunk size in
// readBody.
int16_t hexDigit(char ch) {
    if (ch >= '0' && ch <= '9') {
        return static_cast<int16_t>(ch - '0');
    }
    if (ch >= 'a' && ch <= 'f') {
        return static_cast<int16_t>(ch - 'a' + 10);
    }
    if (ch >= 'A' && ch <= 'F') {
        return static_cast<int16_t>(ch - 'A' + 10);
    }
    return -1;
}

// A DataSink that keeps nothing: the body of an answer that is not the
// file.
class DroppingSink : public DataSink {
public:
    // Reporting success keeps readBody going, so the bytes leave the connection even though nobody
    // wants them.
    bool write(const void*, uint16_t, ErrorText&) override { return true; }
};

}  // namespace

// Nothing is connected yet. A negative handle is the mark for "no connection" that close and get
// test.
HttpClient::HttpClient(NetService& network, ClockService& clockService, ErrorText& errorText)
    : net(network),
      clock(clockService),
      error(errorText),
      hostName(""),
      port(0),
      handle(-1),
      connections(0),
      requestsOnConnection(0),
      secret(nullptr),
      token(nullptr),
      bufferCount(0),
      bufferPosition(0),
      answerBytes(0),
      code(0),
      http10(false),
      closeAfter(false),
      htmlBody(false),
      locationCut(false),
      lengthSeen(false),
      bodyKind(BodyKind::none),
      bodyLength(0) {
    memset(address, 0, sizeof address);
    status[0] = '\0';
    locationText[0] = '\0';
    line[0] = '\0';
}

// The leading :: selects the free function; without it this member would call itself without end.
uint32_t HttpClient::transferDeadlineMs(uint32_t expected) {
    // The deadline of an FTP download, which never wraps for a huge size.
    return expected == noLimit ? noDeadline : ::transferDeadlineMs(expected);
}

// Only the pointers are kept, so both strings must stay alive as long as server text may still be
// shown.
void HttpClient::hide(const char* password, const char* credentials) {
    secret = password;
    token = credentials;
}

// Text from the server passes through here before it reaches a message or the status text. The
// secrets are looked for before control bytes turn into '?', since changing the bytes first could
// spoil a match.
void HttpClient::showSafely(const char* text, char* out, uint16_t size) const {
    copyText(out, text, size);
    hideSecret(out, secret);
    hideSecret(out, token);
    for (char* p = out; *p != '\0'; ++p) {
        uint8_t ch = static_cast<uint8_t>(*p);
        if (ch < 0x20 || ch == 0x7F) {
            *p = '?';
        }
    }
}

// Expects no open handle, as it overwrites the old one. The buffer is emptied so that leftovers of
// an earlier connection cannot pass for an answer on the new one. The error text is left to the
// callers, which tell an interruption from a failed connect by asking net.interrupted() again.
bool HttpClient::connectNow() {
    bufferCount = 0;
    bufferPosition = 0;
    requestsOnConnection = 0;
    for (uint16_t attempt = 0; attempt < connectAttempts; ++attempt) {
        if (net.interrupted()) {
            return false;
        }
        handle = net.connect(address, port, receiveBufferSize);
        if (handle >= 0) {
            ++connections;
            return true;
        }
    }
    return false;
}

void HttpClient::failConnect() {
    if (net.interrupted()) {
        error.set("Interrupted");
        return;
    }
    // A redirect chose the name: it may hold the password.
    char shown[HttpAddress::hostSize];
    showSafely(hostName, shown, sizeof shown);
    error.set("Cannot connect to %s:%u", shown, static_cast<unsigned>(port));
}

bool HttpClient::open(const char* name, const uint8_t serverAddress[4], uint16_t serverPort) {
    close();
    hostName = name;
    memcpy(address, serverAddress, sizeof address);
    port = serverPort;
    if (connectNow()) {
        return true;
    }
    failConnect();
    return false;
}

// May be called again on a closed client: the handle test makes the second call harmless, and get
// relies on that. Unread bytes are dropped together with the connection they came from.
void HttpClient::close() {
    if (handle >= 0) {
        net.close(handle);
        handle = -1;
    }
    bufferCount = 0;
    bufferPosition = 0;
}

bool HttpClient::serverClosedIdle() const {
    // Between answers a server owes nothing: bytes left over are no answer
    // of ours, and the connection that carried them is out of step.  A
    // close it sent (a keep-alive time that ran out) shows when the next
    // request gets no answer, which is then sent once more; looking for it
    // here would cost a wait before every request.
    return bufferPosition < bufferCount;
}

// The service may take only part of the bytes at a time. If 200 of 300 are taken, the next call
// offers the 100 from offset 200. The time limit covers the whole request and is not renewed by
// progress.
bool HttpClient::sendAll(const char* bytes, uint16_t length) {
    uint16_t sent = 0;
    uint32_t start = clock.milliseconds();
    for (;;) {
        int16_t taken = net.send(handle, bytes + sent, static_cast<uint16_t>(length - sent));
        if (taken < 0) {
            error.set("Connection error");
            return false;
        }
        sent = static_cast<uint16_t>(sent + taken);
        if (sent >= length) {
            return true;
        }
        if (net.interrupted()) {
            error.set("Interrupted");
            return false;
        }
        // Unsigned subtraction stays right when the millisecond clock wraps: from 0xFFFFFF00 to
        // 0x00000100 it gives 0x200, which is 512 ms.
        if (clock.milliseconds() - start > sendTimeoutMs) {
            error.set("Cannot send to server");
            return false;
        }
        net.poll();
    }
}

namespace {

// Appends text at length; false when it does not fit size with its
// terminator.
bool append(char* out, uint16_t& length, uint16_t size, const char* text) {
    // The terminator needs a byte as well: with size 8 and length 5, two characters fit and three
    // do not. On failure both the text and length stay as they were, so length still tells how
    // much of the buffer is filled.
    size_t add = strlen(text);
    if (add >= static_cast<size_t>(size - length)) {
        return false;
    }
    memcpy(out + length, text, add + 1);
    length = static_cast<uint16_t>(length + add);
    return true;
}

}  // namespace

bool HttpClient::sendRequest(const HttpRequest& request) {
    // CR and LF would end the request line early and start a header of
    // the server's choosing: a target or host that holds one is no request
    // of ours.
    if (strpbrk(request.target, "\r\n ") != nullptr || strpbrk(request.host, "\r\n ") != nullptr) {
        error.set("Bad address");
        return false;
    }
    // The request is put together whole before anything is sent, so one that is too long fails
    // without leaving half a request on the connection.
    char text[requestSize];
    uint16_t length = 0;
    bool fits = append(text, length, requestSize, "GET ") &&
                append(text, length, requestSize, request.target) &&
                append(text, length, requestSize, " HTTP/1.1\r\nHost: ") &&
                append(text, length, requestSize, request.host) &&
                append(text, length, requestSize, "\r\nUser-Agent: QUARVEL\r\nAccept: */*\r\n");
    // The credentials go in as they stand, so they must already be in the encoded form that Basic
    // authorization uses.
    if (fits && request.credentials != nullptr) {
        fits = append(text, length, requestSize, "Authorization: Basic ") &&
               append(text, length, requestSize, request.credentials) &&
               append(text, length, requestSize, "\r\n");
    }
    fits = fits && append(text, length, requestSize, "\r\n");
    bool sent = false;
    if (!fits) {
        error.set("The address is too long");
    } else {
        sent = sendAll(text, length);
    }
    // The request may have carried the authorization.
    memset(text, 0, length);
    return sent;
}

// Returns 1 with fresh bytes, 0 when the peer closed, -1 for an interruption or timeout and -2 for
// a broken connection. The -2 is separate because readLine treats a break before the first answer
// byte as a reason to try again. Two clocks are watched: since for silence, deadlineStart for the
// transfer as a whole.
int16_t HttpClient::fill(uint32_t since, uint32_t waitMs, uint32_t deadlineStart, uint32_t deadline,
                         const char* timeoutMessage) {
    for (;;) {
        if (net.interrupted()) {
            error.set("Interrupted");
            return -1;
        }
        // This writes from the start of the buffer, so fill may be called only when the previous
        // bytes are used up. Both readLine and readBody check that first.
        int16_t received = net.receive(handle, buffer, dataChunk);
        if (received > 0) {
            bufferCount = static_cast<uint16_t>(received);
            bufferPosition = 0;
            return 1;
        }
        if (received == NetService::peerClosed) {
            return 0;
        }
        if (received < 0) {
            error.set("Connection error");
            return -2;
        }
        uint32_t now = clock.milliseconds();
        if (now - since > waitMs || (deadline != noDeadline && now - deadlineStart > deadline)) {
            error.set("%s", timeoutMessage);
            return -1;
        }
    }
}

// Leaves one line in the member line, without its LF or CR LF. A line may be spread over several
// receives; length carries on from one to the next. The bytes after the LF stay in the buffer for
// the next reader.
HttpClient::LineEnd HttpClient::readLine(uint16_t limit, uint32_t headStart) {
    uint32_t lineStart = clock.milliseconds();
    uint16_t length = 0;
    for (;;) {
        if (bufferPosition < bufferCount) {
            // The line's end is looked for in the whole buffer at once, and
            // what comes before it copied in one piece.
            const uint8_t* from = buffer + bufferPosition;
            uint16_t available = static_cast<uint16_t>(bufferCount - bufferPosition);
            const uint8_t* end = static_cast<const uint8_t*>(memchr(from, '\n', available));
            uint16_t span = end != nullptr ? static_cast<uint16_t>(end - from) : available;
            uint16_t room = static_cast<uint16_t>(limit - length);
            // The limit counts a CR too, as that is removed only later. With a limit of 10 and 8
            // characters held, a span of 2 fits and one of 5 is cut after 2. A line may reach the
            // limit exactly, so the line buffer needs limit + 1 bytes.
            if (span > room) {
                memcpy(line + length, from, room);
                length = limit;
                line[length] = '\0';
                bufferPosition = static_cast<uint16_t>(bufferPosition + room);
                answerBytes += room;
                return LineEnd::tooLong;
            }
            memcpy(line + length, from, span);
            length = static_cast<uint16_t>(length + span);
            uint16_t used = static_cast<uint16_t>(span + (end != nullptr ? 1u : 0u));
            bufferPosition = static_cast<uint16_t>(bufferPosition + used);
            answerBytes += used;
            if (end != nullptr) {
                // The CR is looked for in the assembled line, not in the receive buffer, so it is
                // found even when it came in an earlier receive than its LF. A bare LF ends a line
                // as well.
                if (length > 0 && line[length - 1] == '\r') {
                    --length;
                }
                line[length] = '\0';
                return LineEnd::line;
            }
            continue;
        }
        // The whole head has its own limit: a server that keeps sending
        // lines, or drips them a byte at a time, must not hold us forever.
        uint32_t now = clock.milliseconds();
        uint32_t waited = now - lineStart;
        // This wraps to a huge number once the head's time is over, but the test that follows
        // returns before the value is used.
        uint32_t headLeft = wholeHeadTimeoutMs - (now - headStart);
        if (now - headStart > wholeHeadTimeoutMs) {
            error.set("Server does not answer");
            return LineEnd::failed;
        }
        // The wait is the smaller of what the line and the head have left: with 10 s for the line
        // and 3 s for the head it is 3 s. Even at 0, fill tries one receive before it gives up.
        uint32_t wait = lineTimeoutMs > waited ? lineTimeoutMs - waited : 0;
        if (headLeft < wait) {
            wait = headLeft;
        }
        int16_t filled = fill(clock.milliseconds(), wait, 0, noDeadline, "Server does not answer");
        // Nothing of the answer came and the connection broke or closed:
        // the server may have closed it as the request went out.
        if (filled == -2 && answerBytes == 0) {
            return LineEnd::closedBeforeAnswer;
        }
        if (filled < 0) {
            return LineEnd::failed;
        }
        if (filled == 0) {
            if (answerBytes == 0) {
                return LineEnd::closedBeforeAnswer;
            }
            error.set("Server closed the connection");
            return LineEnd::failed;
        }
    }
}

bool HttpClient::failAnswer(const char* what) {
    error.set("Bad HTTP answer: %s", what);
    return false;
}

bool HttpClient::failLine() {
    // The line is the server's: it may repeat what we sent it.
    char shown[ErrorText::capacity];
    showSafely(line, shown, sizeof shown);
    return failAnswer(shown);
}

bool HttpClient::parseStatusLine() {
    // "HTTP/1.1 404 Not Found": a version of 1, three digits, a blank and
    // a reason that may be empty.
    const char* p = line;
    if (strncmp(p, "HTTP/1.", 7) != 0 || p[7] < '0' || p[7] > '9' || p[8] != ' ') {
        return failLine();
    }
    // An HTTP/1.0 server closes after its answer unless it says keep-alive; readHead and the
    // Connection field both depend on this flag.
    http10 = p[7] == '0';
    p += 9;
    if (p[0] < '1' || p[0] > '5' || p[1] < '0' || p[1] > '9' || p[2] < '0' || p[2] > '9' ||
        (p[3] != ' ' && p[3] != '\0')) {
        return failLine();
    }
    // The digits '4', '0', '4' give 400 + 0 + 4. The check above admits 100 to 599 only.
    code = static_cast<uint16_t>((p[0] - '0') * 100 + (p[1] - '0') * 10 + (p[2] - '0'));
    // The text kept for messages starts at the code, as in "404 Not Found".
    showSafely(p, status, sizeof status);
    return true;
}

bool HttpClient::parseHeader() {
    // Most fields of an answer are none of ours: the first letter tells
    // nearly all of them at once.
    char first = toUpperAscii(line[0]);
    if (first != 'C' && first != 'T' && first != 'L') {
        return true;
    }
    const HeaderField field(line);
    if (field.value == nullptr) {
        return true;
    }
    if (field.spaced) {
        const bool read = field.is("Content-Length") || field.is("Transfer-Encoding") ||
                          field.is("Content-Encoding") || field.is("Connection") ||
                          field.is("Location") || field.is("Content-Type");
        return read ? failLine() : true;
    }
    const char* value = field.value;
    if (field.is("Content-Length")) {
        const char* end = value;
        uint32_t length = 0;
        if (*end < '0' || *end > '9') {
            return failAnswer("bad Content-Length");
        }
        while (*end >= '0' && *end <= '9') {
            uint32_t digit = static_cast<uint32_t>(*end - '0');
            if (length > (0xFFFFFFFFul - digit) / 10u) {
                return failAnswer("Content-Length past 32 bits");
            }
            length = length * 10u + digit;
            ++end;
        }
        if (*skipBlanks(end) != '\0' || (lengthSeen && length != bodyLength)) {
            return failAnswer("bad Content-Length");
        }
        lengthSeen = true;
        bodyLength = length;
        return true;
    }
    if (field.is("Transfer-Encoding")) {
        // Only chunked is asked for (nothing is, in fact): a body in a
        // coding the program cannot undo is no file.
        if (!sameWord(value, "chunked")) {
            return failLine();
        }
        bodyKind = BodyKind::chunked;
        return true;
    }
    if (field.is("Content-Encoding")) {
        if (!sameWord(value, "identity") && *value != '\0') {
            return failLine();
        }
        return true;
    }
    if (field.is("Connection")) {
        if (hasToken(value, "close")) {
            closeAfter = true;
        } else if (hasToken(value, "keep-alive") && http10) {
            closeAfter = false;
        }
        return true;
    }
    if (field.is("Location")) {
        size_t length = strlen(value);
        locationCut = length >= locationSize;
        copyBounded(locationText, locationCut ? "" : value, locationSize);
        return true;
    }
    if (field.is("Content-Type")) {
        // Media types are told without regard to case: Text/HTML is HTML.
        htmlBody = startsNoCase(value, "text/html") || startsNoCase(value, "application/xhtml");
    }
    return true;
}

// Reads up to the blank line. With trailer set, as after the last chunk, the lines are read and
// dropped, so a late field cannot change the length, coding or Location already in use.
bool HttpClient::readHeaderLines(uint32_t headStart, bool trailer) {
    for (uint16_t count = 0;; ++count) {
        if (count >= headerLineLimit) {
            return failAnswer("more than 100 header lines");
        }
        LineEnd end = readLine(lineLimit, headStart);
        if (end == LineEnd::tooLong) {
            return failAnswer("a header line over 1 KB");
        }
        if (end != LineEnd::line) {
            if (end == LineEnd::closedBeforeAnswer) {
                error.set("Server closed the connection");
            }
            return false;
        }
        if (line[0] == '\0') {
            return true;
        }
        if (!trailer && !parseHeader()) {
            return false;
        }
    }
}

// Interim answers share the caller's headStart, so a server that sends them without end still runs
// into the limit for the whole head. answerBytes is cleared once, outside the loop: a close after
// an interim answer is a failure, not a reason to send the request again.
HttpClient::Head HttpClient::readHead(uint32_t headStart) {
    answerBytes = 0;
    for (;;) {
        // Cleared on each round, so that fields of an interim answer do not carry over into the
        // final one.
        code = 0;
        status[0] = '\0';
        locationText[0] = '\0';
        locationCut = false;
        htmlBody = false;
        lengthSeen = false;
        bodyKind = BodyKind::none;
        bodyLength = 0;
        LineEnd end = readLine(lineLimit, headStart);
        if (end == LineEnd::closedBeforeAnswer) {
            return Head::closedBeforeAnswer;
        }
        if (end == LineEnd::tooLong) {
            failAnswer("a status line over 1 KB");
            return Head::failed;
        }
        if (end == LineEnd::failed || !parseStatusLine()) {
            return Head::failed;
        }
        // This default depends on the version and must be set before the headers are read, since a
        // Connection field may override it.
        closeAfter = http10;
        if (!readHeaderLines(headStart, false)) {
            return Head::failed;
        }
        // 101 also lies in the interim range, so it has to be caught before the loop goes on to
        // wait for another answer.
        if (code == statusSwitchingProtocols) {
            failAnswer(status);
            return Head::failed;
        }
        // Interim answers (100 Continue, 103 Early Hints) precede the real
        // one.
        if (code >= 100 && code < 200) {
            continue;
        }
        if (bodyKind != BodyKind::chunked) {
            // These two have no body even when a Content-Length is present; waiting for one would
            // only end in a timeout.
            if (code == statusNoContent || code == statusNotModified) {
                bodyKind = BodyKind::none;
            } else if (lengthSeen) {
                bodyKind = BodyKind::length;
            } else {
                // With neither a length nor chunks, the close is the only end mark, so the
                // connection cannot serve another request.
                bodyKind = BodyKind::untilClose;
                closeAfter = true;
            }
        } else if (lengthSeen) {
            // Both at once is how a body is smuggled past a proxy: the
            // chunks count, and the connection ends after them.
            closeAfter = true;
        }
        return Head::read;
    }
}

bool HttpClient::deliver(DataSink& sink, uint16_t length, uint32_t& total, uint32_t limit,
                         const char* label, StatusSink* progressSink, uint32_t& lastReport,
                         bool& pastLimit) {
    uint16_t taken = length;
    if (limit != noLimit && total + taken > limit) {
        taken = static_cast<uint16_t>(limit - total);
        pastLimit = true;
    }
    if (taken > 0 && !sink.write(buffer + bufferPosition, taken, error)) {
        return false;
    }
    bufferPosition = static_cast<uint16_t>(bufferPosition + length);
    total += taken;
    uint32_t now = clock.milliseconds();
    if (progressSink != nullptr && now - lastReport > progressIntervalMs) {
        progressSink->progress(label, total);
        lastReport = now;
    }
    return true;
}

HttpAnswer HttpClient::readBody(DataSink& sink, const char* label, StatusSink* progressSink,
                                uint32_t limit, uint32_t start, uint32_t deadline) {
    uint32_t total = 0;
    uint32_t lastReport = clock.milliseconds();
    uint32_t lastActivity = lastReport;
    bool pastLimit = false;
    // Left of the body, or of the current chunk.
    uint32_t left = bodyKind == BodyKind::length ? bodyLength : 0;
    bool chunkOpen = bodyKind == BodyKind::length;
    bool chunkEnded = false;
    for (;;) {
        if (deadline != noDeadline && clock.milliseconds() - start > deadline) {
            error.set("Transfer timed out");
            return HttpAnswer::failed;
        }
        if (bodyKind == BodyKind::none) {
            return HttpAnswer::file;
        }
        if (bodyKind == BodyKind::chunked && !chunkOpen) {
            if (chunkEnded) {
                // The CR LF after a chunk's data.
                LineEnd end = readLine(chunkLineLimit, clock.milliseconds());
                if (end != LineEnd::line || line[0] != '\0') {
                    if (end == LineEnd::line || end == LineEnd::tooLong) {
                        failAnswer("bad chunk");
                    } else if (end == LineEnd::closedBeforeAnswer) {
                        error.set("Download cut short: the server closed the connection");
                    }
                    return HttpAnswer::failed;
                }
            }
            LineEnd end = readLine(chunkLineLimit, clock.milliseconds());
            if (end == LineEnd::tooLong) {
                failAnswer("a chunk-size line over its limit");
                return HttpAnswer::failed;
            }
            if (end != LineEnd::line) {
                if (end == LineEnd::closedBeforeAnswer) {
                    error.set("Download cut short: the server closed the connection");
                }
                return HttpAnswer::failed;
            }
            uint32_t size = 0;
            const char* p = line;
            int16_t digit = hexDigit(*p);
            if (digit < 0) {
                failAnswer("bad chunk size");
                return HttpAnswer::failed;
            }
            for (; (digit = hexDigit(*p)) >= 0; ++p) {
                if (size > 0x0FFFFFFFul) {
                    failAnswer("a chunk size past 32 bits");
                    return HttpAnswer::failed;
                }
                size = size * 16u + static_cast<uint32_t>(digit);
            }
            p = skipBlanks(p);
            if (*p != '\0' && *p != ';') {
                failAnswer("bad chunk size");
                return HttpAnswer::failed;
            }
            if (size == 0) {
                if (!readHeaderLines(clock.milliseconds(), true)) {
                    return HttpAnswer::failed;
                }
                return pastLimit ? HttpAnswer::tooLong : HttpAnswer::file;
            }
            left = size;
            chunkOpen = true;
            chunkEnded = false;
        }
        if (chunkOpen && left == 0) {
            if (bodyKind == BodyKind::length) {
                return pastLimit ? HttpAnswer::tooLong : HttpAnswer::file;
            }
            chunkOpen = false;
            chunkEnded = true;
            continue;
        }
        if (bufferPosition < bufferCount) {
            uint16_t available = static_cast<uint16_t>(bufferCount - bufferPosition);
            uint16_t length = available;
            if (bodyKind != BodyKind::untilClose && left < length) {
                length = static_cast<uint16_t>(left);
            }
            if (!deliver(sink, length, total, limit, label, progressSink, lastReport, pastLimit)) {
                return HttpAnswer::failed;
            }
            answerBytes += length;
            if (bodyKind != BodyKind::untilClose) {
                left -= length;
            }
            if (pastLimit) {
                // The rest is not wanted, and reading it would keep a
                // server that sends without end in charge.
                return HttpAnswer::tooLong;
            }
            lastActivity = clock.milliseconds();
            continue;
        }
        int16_t filled =
            fill(lastActivity, transferTimeoutMs, start, deadline, "Transfer timed out");
        if (filled < 0) {
            return HttpAnswer::failed;
        }
        if (filled == 0) {
            if (bodyKind == BodyKind::untilClose) {
                return HttpAnswer::file;
            }
            error.set("Download cut short: the server closed the connection");
            return HttpAnswer::failed;
        }
    }
}

void HttpClient::drainBody(uint32_t start) {
    DroppingSink dropped;
    // The body of a refusal is short as a rule; a long one, or one that
    // goes on to the close, ends the connection instead.
    if (bodyKind == BodyKind::untilClose ||
        (bodyKind == BodyKind::length && bodyLength > drainLimit)) {
        close();
        return;
    }
    // The reads below may set an error of their own, which would replace the caller's text
    // although the drain is only housekeeping.
    KeptError kept(error);
    HttpAnswer drained =
        readBody(dropped, nullptr, nullptr, drainLimit, start, transferDeadlineMs(drainLimit));
    // A body that was not read to its end leaves bytes that would be taken for the next answer.
    if (drained != HttpAnswer::file) {
        close();
    }
    kept.restore(error);
}

HttpAnswer HttpClient::get(const HttpRequest& request, DataSink& sink, const char* label,
                           StatusSink* progressSink, uint32_t limit, uint32_t expected) {
    code = 0;
    status[0] = '\0';
    for (uint16_t attempt = 0;; ++attempt) {
        bool reused = false;
        if (handle >= 0 && requestsOnConnection > 0) {
            if (serverClosedIdle()) {
                close();
            } else {
                reused = true;
            }
        }
        if (handle < 0 && !connectNow()) {
            failConnect();
            return HttpAnswer::failed;
        }
        uint32_t start = clock.milliseconds();
        if (!sendRequest(request)) {
            close();
            if (reused && attempt == 0 && !net.interrupted()) {
                continue;
            }
            return HttpAnswer::failed;
        }
        ++requestsOnConnection;
        Head head = readHead(start);
        if (head == Head::closedBeforeAnswer) {
            close();
            // A connection that had served before may have been closed by
            // the server as this request went out: once more on a new one.
            if (reused && attempt == 0) {
                continue;
            }
            error.set("Server closed the connection");
            return HttpAnswer::failed;
        }
        if (head == Head::failed) {
            close();
            return HttpAnswer::failed;
        }
        HttpAnswer answer;
        if (code == statusOk && htmlBody) {
            // A web page where a file of the export should be: the "not
            // found" page of a host that answers every address with 200.
            drainBody(start);
            answer = HttpAnswer::webPage;
        } else if (code != statusOk) {
            drainBody(start);
            answer = HttpAnswer::status;
        } else if (bodyKind == BodyKind::length && expected != noLimit && bodyLength > expected) {
            // Refused before a byte of it: the list says the file is
            // smaller, so it cannot be the file.
            close();
            return HttpAnswer::tooLarge;
        } else {
            uint32_t deadlineSize = expected != noLimit ? expected : limit;
            if (deadlineSize == noLimit && bodyKind == BodyKind::length) {
                deadlineSize = bodyLength;
            }
            answer =
                readBody(sink, label, progressSink, limit, start, transferDeadlineMs(deadlineSize));
            if (answer != HttpAnswer::file) {
                close();
            }
        }
        if (closeAfter) {
            close();
        }
        return answer;
    }
}
