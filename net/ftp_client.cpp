#include "net/ftp_client.h"

#include <stdarg.h>
#include <string.h>

#include "base/error_text.h"
#include "base/format_text.h"
#include "base/status_sink.h"
#include "net/transfer_deadline.h"
#include "text/data_sink.h"
#include "text/hidden_secret.h"
#include "text/text_tools.h"

QUARVEL_FITS_SEGMENT(FtpClient, "an FtpClient must fit a 64 KB segment");

const uint16_t FtpClient::connectAttempts;
const uint16_t FtpClient::controlReceiveBuffer;
const uint16_t FtpClient::dataReceiveBuffer;
const uint32_t FtpClient::replyTimeoutMs;
const uint32_t FtpClient::wholeReplyTimeoutMs;
const uint32_t FtpClient::sendTimeoutMs;
const uint32_t FtpClient::transferTimeoutMs;
const uint32_t FtpClient::quitAfterFailureMs;
const uint32_t FtpClient::progressIntervalMs;
const uint16_t FtpClient::lineBufferSize;
const uint16_t FtpClient::replySize;
const uint16_t FtpClient::dataChunk;
const uint32_t FtpClient::noLimit;

namespace {

// The reply codes the client acts on.
const int16_t replyReadySoon = 120;
const int16_t replyDataAlreadyOpen = 125;
const int16_t replyOpeningData = 150;
const int16_t replyCommandOk = 200;
const int16_t replyReady = 220;
const int16_t replyTransferComplete = 226;
const int16_t replyPassive = 227;
const int16_t replyLoggedIn = 230;
const int16_t replyFileActionDone = 250;
const int16_t replyNeedPassword = 331;

// A command line is at most 197 characters and CR LF.
const uint16_t commandTextLength = FtpClient::commandBufferSize - 3;

bool isDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// The number a reply line begins with.  A line without one, or with a
// number no FTP code can be, gives 0: a result that no caller takes for
// success or for a refusal with its own meaning.
int16_t replyCode(const char* line) {
    uint32_t value = 0;
    const char* p = line;
    while (isDigit(*p)) {
        value = value * 10u + static_cast<uint32_t>(*p - '0');
        if (value > 0x7FFFu) {
            return 0;
        }
        ++p;
    }
    return static_cast<int16_t>(value);
}

}  // namespace

FtpClient::FtpClient(NetService& network, ClockService& clockService, ErrorText& errorText)
    : net(network),
      clock(clockService),
      error(errorText),
      secret(nullptr),
      control(-1),
      data(-1),
      outOfStep(false),
      lineCount(0),
      linePosition(0) {
    memset(address, 0, sizeof address);
    reply[0] = '\0';
    shown[0] = '\0';
}

int16_t FtpClient::connectWithRetries(uint16_t port, uint16_t receiveBufferSize) {
    for (uint16_t attempt = 0; attempt < connectAttempts; ++attempt) {
        if (net.interrupted()) {
            return -1;
        }
        int16_t handle = net.connect(address, port, receiveBufferSize);
        if (handle >= 0) {
            return handle;
        }
    }
    return -1;
}

const char* FtpClient::shownReply() const {
    copyBounded(shown, reply, replySize);
    if (secret != nullptr) {
        hideSecret(shown, secret);
    }
    return shown;
}

bool FtpClient::failLine(const char* message) {
    outOfStep = true;
    error.set("%s", message);
    return false;
}

bool FtpClient::readLine(uint32_t replyStart, uint32_t lineLimit) {
    uint32_t lineStart = clock.milliseconds();
    uint16_t length = 0;
    bool lastStoredIsReturn = false;
    for (;;) {
        while (linePosition < lineCount) {
            char ch = lineBuffer[linePosition];
            ++linePosition;
            if (ch == '\n') {
                if (lastStoredIsReturn) {
                    --length;
                }
                reply[length] = '\0';
                return true;
            }
            if (length < replySize - 1) {
                reply[length] = ch;
                ++length;
                lastStoredIsReturn = ch == '\r';
            } else {
                lastStoredIsReturn = false;
            }
        }
        reply[length] = '\0';
        if (net.interrupted()) {
            return failLine("Interrupted");
        }
        // Both limits hold while bytes keep coming: a line that never ends,
        // or a reply whose lines never end, is no answer either.
        uint32_t now = clock.milliseconds();
        if (now - lineStart > lineLimit || now - replyStart > wholeReplyTimeoutMs) {
            return failLine("Server does not answer");
        }
        int16_t received = net.receive(control, lineBuffer, lineBufferSize);
        if (received > 0) {
            lineCount = static_cast<uint16_t>(received);
            linePosition = 0;
            continue;
        }
        if (received == NetService::peerClosed) {
            return failLine("Server closed the connection");
        }
        if (received < 0) {
            return failLine("Connection error");
        }
    }
}

int16_t FtpClient::readReply() {
    return readReply(clock.milliseconds());
}

int16_t FtpClient::readReply(uint32_t replyStart, uint32_t lineLimit) {
    if (!readLine(replyStart, lineLimit)) {
        return -1;
    }
    int16_t code = replyCode(reply);
    if (strlen(reply) >= 4 && reply[3] == '-') {
        char opening[3] = {reply[0], reply[1], reply[2]};
        for (;;) {
            if (!readLine(replyStart, lineLimit)) {
                return -1;
            }
            if (strlen(reply) >= 4 && reply[0] == opening[0] && reply[1] == opening[1] &&
                reply[2] == opening[2] && reply[3] == ' ') {
                break;
            }
        }
    }
    return code;
}

bool FtpClient::sendLine(const char* text, uint32_t limit) {
    char line[commandBufferSize];
    uint16_t length = 0;
    // CR and LF end a command; one inside a name must not start another.
    while (length < commandTextLength && text[length] != '\0' && text[length] != '\r' &&
           text[length] != '\n') {
        line[length] = text[length];
        ++length;
    }
    line[length] = '\r';
    line[length + 1] = '\n';
    uint16_t total = static_cast<uint16_t>(length + 2);

    bool sentAll = false;
    uint16_t sent = 0;
    uint32_t start = clock.milliseconds();
    for (;;) {
        int16_t taken = net.send(control, line + sent, static_cast<uint16_t>(total - sent));
        if (taken < 0) {
            error.set("Connection error");
            outOfStep = true;
            break;
        }
        sent = static_cast<uint16_t>(sent + taken);
        if (sent >= total) {
            sentAll = true;
            break;
        }
        if (clock.milliseconds() - start > limit) {
            error.set("Cannot send to server");
            outOfStep = true;
            break;
        }
        net.poll();
    }
    // The line may have carried the password.
    memset(line, 0, sizeof line);
    return sentAll;
}

int16_t FtpClient::command(const char* format, ...) {
    char text[commandBufferSize];
    va_list arguments;
    va_start(arguments, format);
    formatTextList(text, sizeof text, format, arguments);
    va_end(arguments);
    bool sent = sendLine(text);
    memset(text, 0, sizeof text);
    if (!sent) {
        return -1;
    }
    return readReply();
}

bool FtpClient::logIn(const char* user, const char* password) {
    int16_t code = command("USER %s", user);
    if (code == replyNeedPassword) {
        code = command("PASS %s", password);
    }
    if (code == replyLoggedIn) {
        return true;
    }
    // A broken connection has said so already; its half line says nothing.
    if (code != -1) {
        error.set("Login failed: %s", shownReply());
    }
    return false;
}

bool FtpClient::open(const char* hostName, const uint8_t serverAddress[4], uint16_t port,
                     const char* user, const char* password) {
    memcpy(address, serverAddress, sizeof address);
    secret = password;
    outOfStep = false;
    lineCount = 0;
    linePosition = 0;
    reply[0] = '\0';

    control = connectWithRetries(port, controlReceiveBuffer);
    if (control < 0) {
        if (net.interrupted()) {
            error.set("Interrupted");
        } else {
            error.set("Cannot connect to %s:%u", hostName, static_cast<unsigned>(port));
        }
        return false;
    }

    // A server that is not ready yet may say so first ("120 Service ready
    // in 2 minutes"); the greeting proper must still come within the time
    // of one reply.
    uint32_t greetingStart = clock.milliseconds();
    int16_t code = readReply(greetingStart);
    while (code == replyReadySoon) {
        code = readReply(greetingStart);
    }
    bool messageSet = code == -1;
    if (code == replyReady) {
        if (logIn(user, password)) {
            int16_t typeCode = command("TYPE I");
            if (typeCode == replyCommandOk) {
                return true;
            }
            if (typeCode != -1) {
                error.set("TYPE I failed: %s", shownReply());
            }
        }
        messageSet = true;
    }
    if (!messageSet) {
        error.set("FTP error: %s", shownReply());
    }
    close();
    return false;
}

void FtpClient::closeData() {
    if (data >= 0) {
        net.close(data);
        data = -1;
    }
}

void FtpClient::close() {
    if (control >= 0) {
        // QUIT is a courtesy to the server.  Whatever goes wrong in it, the
        // message stays what it was: the reason a transfer failed ("Transfer
        // timed out", "Disk full?") is the one the user must see, and a
        // session that did its work reports no failure afterwards.  After a
        // failure it gets a short wait of its own: the time the user waits
        // is the time-out that failed, not twice that.
        KeptError kept(error);
        uint32_t limit = outOfStep ? quitAfterFailureMs : replyTimeoutMs;
        if (sendLine("QUIT", outOfStep ? quitAfterFailureMs : sendTimeoutMs)) {
            readReply(clock.milliseconds(), limit);
        }
        kept.restore(error);
    }
    closeData();
    if (control >= 0) {
        net.close(control);
        control = -1;
    }
    lineCount = 0;
    linePosition = 0;
    outOfStep = false;
}

bool FtpClient::openDataConnection() {
    int16_t code = command("PASV");
    if (code != replyPassive) {
        // -1 has its message; any other answer, numbered or not, is a
        // refusal.
        if (code != -1) {
            error.set("PASV failed: %s", shownReply());
        }
        return false;
    }

    const char* p = strchr(reply, '(');
    if (p != nullptr) {
        ++p;
    } else if (strlen(reply) >= 4) {
        p = reply + 3;
        while (*p != '\0' && !isDigit(*p)) {
            ++p;
        }
    } else {
        p = reply + strlen(reply);
    }
    uint32_t numbers[6];
    uint16_t count = 0;
    while (count < 6 && isDigit(*p)) {
        uint32_t value = 0;
        while (isDigit(*p)) {
            // Anything past 65535 is no part of an address or port.
            if (value < 0x10000u) {
                value = value * 10u + static_cast<uint32_t>(*p - '0');
            }
            ++p;
        }
        numbers[count] = value;
        ++count;
        if (count < 6) {
            if (*p != ',') {
                break;
            }
            ++p;
        }
    }
    if (count < 6) {
        error.set("Bad PASV reply: %s", shownReply());
        return false;
    }
    // The four address numbers are not used: the data connection goes to
    // the server we are talking to.  A server behind a router often names
    // its inner address, and a hostile one could name any other machine.
    uint16_t port = static_cast<uint16_t>((numbers[4] % 256u) * 256u + numbers[5]);

    data = connectWithRetries(port, dataReceiveBuffer);
    if (data < 0) {
        error.set(net.interrupted() ? "Interrupted" : "Data connection failed");
        return false;
    }
    return true;
}

FtpClient::DataEnd FtpClient::receiveData(DataSink& sink, const char* label,
                                          StatusSink* progressSink, uint32_t limit,
                                          uint32_t deadline) {
    uint32_t start = clock.milliseconds();
    uint32_t lastActivity = start;
    uint32_t lastReport = lastActivity;
    uint32_t total = 0;
    for (;;) {
        if (net.interrupted()) {
            error.set("Interrupted");
            return DataEnd::failed;
        }
        int16_t received = net.receive(data, dataBuffer, dataChunk);
        if (received == NetService::peerClosed) {
            return DataEnd::complete;
        }
        if (received < 0) {
            error.set("Data connection error");
            return DataEnd::failed;
        }
        if (received > 0) {
            uint16_t length = static_cast<uint16_t>(received);
            total += length;
            if (!sink.write(dataBuffer, length, error)) {
                return DataEnd::failed;
            }
            uint32_t now = clock.milliseconds();
            lastActivity = now;
            if (progressSink != nullptr && now - lastReport > progressIntervalMs) {
                progressSink->progress(label, total);
                lastReport = now;
            }
            // A server that sends without end would keep us here for good.
            if (total > limit) {
                return DataEnd::pastLimit;
            }
            if (now - start > deadline) {
                error.set("Transfer timed out");
                return DataEnd::failed;
            }
            continue;
        }
        uint32_t now = clock.milliseconds();
        if (now - lastActivity > transferTimeoutMs || now - start > deadline) {
            error.set("Transfer timed out");
            return DataEnd::failed;
        }
    }
}

Outcome FtpClient::retrieve(const char* path, DataSink& sink, const char* label,
                            StatusSink* progressSink, uint32_t limit, uint32_t expected) {
    // Whatever fails from here on leaves the server with a command it may
    // still answer; only a clean end below puts the session back in step.
    outOfStep = true;
    if (!openDataConnection()) {
        return Outcome::failed;
    }
    int16_t code = command("RETR %s", path);
    if (code != replyOpeningData && code != replyDataAlreadyOpen) {
        closeData();
        if (code == -1) {
            return Outcome::failed;
        }
        if (code == 0) {
            // An answer without a code is no refusal the caller could act
            // on, and least of all a success.
            error.set("Transfer failed: %s", shownReply());
            return Outcome::failed;
        }
        outOfStep = false;
        return Outcome::missing;
    }
    DataEnd end = receiveData(sink, label, progressSink, limit, transferDeadlineMs(expected));
    closeData();
    if (end == DataEnd::failed) {
        return Outcome::failed;
    }
    code = readReply();
    if (code == -1) {
        return Outcome::failed;
    }
    if (end == DataEnd::pastLimit) {
        // The server has answered the transfer we cut short (426, as a
        // rule, or 226 when it had sent all): the session is in step.
        outOfStep = false;
        return Outcome::tooLong;
    }
    if (code == replyTransferComplete || code == replyFileActionDone) {
        outOfStep = false;
        return Outcome::fetched;
    }
    error.set("Transfer failed: %s", shownReply());
    return Outcome::failed;
}
