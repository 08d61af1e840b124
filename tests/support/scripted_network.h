// A network service that plays scripted servers, and a clock that only
// moves when the network is asked for something, so that a 20 s or 30 s
// time-out costs no real time.
//
// Each successful connect takes the next script in the order they were
// added; a refused attempt in the queue makes that connect fail.  A script
// is what the peer does, step by step: bytes it sends (one receive hands
// out at most one chunk), a wait for the client's next command line, its
// close, a connection error, or the user pressing Ctrl-Break at that point.
// How the peer takes what the client sends is set per connection.
//
//     ScriptedConnection& control = net.expectConnection();
//     control.line("220 Welcome").answer("331 Password").answer("230 In");
#ifndef QUARVEL_TESTS_SUPPORT_SCRIPTED_NETWORK_H
#define QUARVEL_TESTS_SUPPORT_SCRIPTED_NETWORK_H

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/services.h"

class FakeClock : public ClockService {
public:
    uint32_t milliseconds() override { return now; }
    uint16_t ticks() override { return static_cast<uint16_t>(now / 55u); }
    uint16_t today() override { return date; }

    void advance(uint32_t ms) { now += ms; }

    uint32_t now = 0;
    uint16_t date = 0x5D95;  // 21 December 2026
};

class ScriptedConnection {
public:
    // The peer sends these bytes as one chunk.
    ScriptedConnection& data(const std::string& bytes);
    // The peer sends text and CR LF as one chunk.
    ScriptedConnection& line(const std::string& text);
    // Nothing more arrives until the client has sent one more line.
    ScriptedConnection& awaitLine();
    // Nothing more arrives until the client has sent one more whole HTTP
    // request (its head, up to the empty line).
    ScriptedConnection& awaitRequest();
    // The peer's answer to the client's next command: awaitLine, then line.
    ScriptedConnection& answer(const std::string& text);
    // From here on receive reports the peer's close (-2) ...
    ScriptedConnection& closeByPeer();
    // ... or a broken connection (-1).
    ScriptedConnection& fail();
    // The user presses Ctrl-Break when the script gets here.
    ScriptedConnection& pressBreak();
    // The next calls of receive find nothing (and move the clock on).
    ScriptedConnection& silent(uint32_t receives);

    // Each send takes at most this many bytes (0: no limit).
    ScriptedConnection& sendLimit(uint16_t bytes);
    // The first calls of send take nothing.
    ScriptedConnection& sendStalls(uint32_t calls);
    // Every send takes nothing.
    ScriptedConnection& sendNothing();
    // Every send reports an error.
    ScriptedConnection& sendFails();

    // Everything the client sent, and the same cut into lines (without
    // their CR LF).
    const std::string& sent() const { return sentBytes; }
    std::vector<std::string> sentLines() const;

    // How the connection was asked for, and whether the client closed it.
    uint8_t address[4] = {0, 0, 0, 0};
    uint16_t port = 0;
    uint16_t receiveBufferSize = 0;
    bool closed = false;
    uint32_t receiveCalls = 0;
    uint32_t sendCalls = 0;

private:
    friend class ScriptedNetwork;

    enum class Kind { bytes, awaitLine, awaitRequest, peerClose, error, pressBreak, silence };
    struct Step {
        Kind kind;
        std::string bytes;
        uint32_t count;
    };

    uint32_t linesSent() const;
    uint32_t requestsSent() const;

    std::vector<Step> steps;
    size_t cursor = 0;
    size_t offset = 0;
    uint32_t awaitsPassed = 0;
    uint32_t requestsPassed = 0;
    uint16_t limit = 0;
    uint32_t stallsLeft = 0;
    bool takesNothing = false;
    bool sendBroken = false;
    std::string sentBytes;
};

// One connect attempt as the client made it.
struct ConnectAttempt {
    uint8_t address[4];
    uint16_t port;
    uint16_t receiveBufferSize;
    bool succeeded;
};

class ScriptedNetwork : public NetService {
public:
    // Every receive and every poll moves the clock on by stepMs.
    explicit ScriptedNetwork(FakeClock& clock, uint32_t stepMs = 100);

    // The next successful connect plays this script.
    ScriptedConnection& expectConnection();
    // The next connect attempt fails.  With no script left, every attempt
    // fails.
    void refuseConnection();
    // The next connect attempt fails because the user pressed Ctrl-Break
    // while it waited.
    void breakDuringConnect();

    NetStart start() override;
    void stop() override;
    bool resolve(const char* hostName, uint8_t address[4]) override;
    int16_t connect(const uint8_t* address, uint16_t port, uint16_t receiveBufferSize) override;
    int16_t send(int16_t handle, const void* data, uint16_t length) override;
    int16_t receive(int16_t handle, void* buffer, uint16_t capacity) override;
    void close(int16_t handle) override;
    void poll() override;
    bool interrupted() override { return breakPressed; }
    void clearInterrupt() override;

    // The scripts in the order the connects took them.
    ScriptedConnection& connection(size_t index) { return *connections.at(index); }
    size_t connectionCount() const { return connections.size(); }
    // Connections the client has not closed.
    int openConnections() const;

    // What start and resolve answer.
    NetStart startFailure = NetStart::started;
    bool resolveSucceeds = true;
    // A name that does not resolve while others do.
    std::string unknownName;
    uint8_t resolvedAddress[4] = {192, 0, 2, 7};

    bool breakPressed = false;
    bool started = false;
    int starts = 0;
    int stops = 0;
    int resolves = 0;
    int clears = 0;
    int polls = 0;
    std::string resolvedName;
    std::vector<ConnectAttempt> attempts;

private:
    ScriptedConnection* open(int16_t handle, const char* operation);

    FakeClock& clock;
    uint32_t step;
    struct Planned {
        ScriptedConnection* script;  // null: the attempt fails
        bool pressBreak;
    };
    std::deque<Planned> planned;
    std::vector<std::unique_ptr<ScriptedConnection>> owned;
    std::vector<ScriptedConnection*> connections;
    ScriptedConnection* places[2] = {nullptr, nullptr};
};

#endif
