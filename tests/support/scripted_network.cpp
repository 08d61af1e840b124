/*
 * Builder calls on a connection append steps to its script or set how it takes sent bytes, and the
 * network queues these scripts for connect to hand out in order. A successful connect puts the
 * script in one of two places, whose index is the handle that send, receive and close use. Send
 * stores the client's bytes, and receive walks the steps, counting lines or requests in those
 * bytes to decide whether a waiting step may pass. Receive and poll are the calls that move the
 * shared clock, so a client's time-outs run on scripted time.
 */
#include "tests/support/scripted_network.h"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

ScriptedConnection& ScriptedConnection::data(const std::string& bytes) {
    steps.push_back(Step{Kind::bytes, bytes, 0});
    return *this;
}

ScriptedConnection& ScriptedConnection::line(const std::string& text) {
    return data(text + "\r\n");
}

ScriptedConnection& ScriptedConnection::awaitLine() {
    steps.push_back(Step{Kind::awaitLine, std::string(), 0});
    return *this;
}

ScriptedConnection& ScriptedConnection::awaitRequest() {
    steps.push_back(Step{Kind::awaitRequest, std::string(), 0});
    return *this;
}

// The wait must come before the line, or the reply would be handed out before the client had sent
// its command.
ScriptedConnection& ScriptedConnection::answer(const std::string& text) {
    return awaitLine().line(text);
}

ScriptedConnection& ScriptedConnection::closeByPeer() {
    steps.push_back(Step{Kind::peerClose, std::string(), 0});
    return *this;
}

ScriptedConnection& ScriptedConnection::fail() {
    steps.push_back(Step{Kind::error, std::string(), 0});
    return *this;
}

ScriptedConnection& ScriptedConnection::pressBreak() {
    steps.push_back(Step{Kind::pressBreak, std::string(), 0});
    return *this;
}

ScriptedConnection& ScriptedConnection::silent(uint32_t receives) {
    steps.push_back(Step{Kind::silence, std::string(), receives});
    return *this;
}

ScriptedConnection& ScriptedConnection::sendLimit(uint16_t bytes) {
    limit = bytes;
    return *this;
}

ScriptedConnection& ScriptedConnection::sendStalls(uint32_t calls) {
    stallsLeft = calls;
    return *this;
}

ScriptedConnection& ScriptedConnection::sendNothing() {
    takesNothing = true;
    return *this;
}

ScriptedConnection& ScriptedConnection::sendFails() {
    sendBroken = true;
    return *this;
}

// Counts LF bytes, so a command sent in several pieces counts once its last byte has arrived.
uint32_t ScriptedConnection::linesSent() const {
    return static_cast<uint32_t>(std::count(sentBytes.begin(), sentBytes.end(), '\n'));
}

// The search resumes four bytes on, behind the blank line just found, so each request head is
// counted once.
uint32_t ScriptedConnection::requestsSent() const {
    uint32_t count = 0;
    for (size_t at = sentBytes.find("\r\n\r\n"); at != std::string::npos;
         at = sentBytes.find("\r\n\r\n", at + 4)) {
        ++count;
    }
    return count;
}

// Text after the last CR LF is returned as a final entry, so an unfinished line still shows up;
// when the bytes end in CR LF no empty entry follows.
std::vector<std::string> ScriptedConnection::sentLines() const {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t end = sentBytes.find("\r\n", start);
        if (end == std::string::npos) {
            if (start < sentBytes.size()) {
                lines.push_back(sentBytes.substr(start));
            }
            return lines;
        }
        lines.push_back(sentBytes.substr(start, end - start));
        start = end + 2;
    }
}

ScriptedNetwork::ScriptedNetwork(FakeClock& fakeClock, uint32_t stepMs)
    : clock(fakeClock), step(stepMs) {}

// The network owns the script through a pointer, so the returned reference stays valid while later
// scripts are added and after the client closes the connection.
ScriptedConnection& ScriptedNetwork::expectConnection() {
    owned.emplace_back(new ScriptedConnection());
    planned.push_back(Planned{owned.back().get(), false});
    return *owned.back();
}

void ScriptedNetwork::refuseConnection() {
    planned.push_back(Planned{nullptr, false});
}

void ScriptedNetwork::breakDuringConnect() {
    planned.push_back(Planned{nullptr, true});
}

NetStart ScriptedNetwork::start() {
    ++starts;
    if (startFailure != NetStart::started) {
        return startFailure;
    }
    started = true;
    return NetStart::started;
}

void ScriptedNetwork::stop() {
    ++stops;
    started = false;
}

// The name is noted before the outcome is decided, so a test can check it after a failure too;
// address is written only on success.
bool ScriptedNetwork::resolve(const char* hostName, uint8_t address[4]) {
    ++resolves;
    resolvedName = hostName;
    if (!resolveSucceeds || resolvedName == unknownName) {
        return false;
    }
    std::memcpy(address, resolvedAddress, 4);
    return true;
}

int16_t ScriptedNetwork::connect(const uint8_t* address, uint16_t port,
                                 uint16_t receiveBufferSize) {
    ConnectAttempt attempt;
    std::memcpy(attempt.address, address, 4);
    attempt.port = port;
    attempt.receiveBufferSize = receiveBufferSize;
    attempt.succeeded = false;
    // The lowest free place becomes the handle, so a closed handle is given out again. With both
    // places taken the attempt fails and the planned entry stays queued for a later connect.
    int16_t place = places[0] == nullptr ? 0 : places[1] == nullptr ? 1 : -1;
    ScriptedConnection* script = nullptr;
    if (place >= 0 && !planned.empty()) {
        script = planned.front().script;
        // An earlier press is kept: only clearInterrupt resets the flag, not a connect without a
        // break.
        breakPressed = breakPressed || planned.front().pressBreak;
        planned.pop_front();
    }
    if (script == nullptr) {
        attempts.push_back(attempt);
        return -1;
    }
    attempt.succeeded = true;
    attempts.push_back(attempt);
    std::memcpy(script->address, address, 4);
    script->port = port;
    script->receiveBufferSize = receiveBufferSize;
    places[place] = script;
    connections.push_back(script);
    return place;
}

// Using a handle that is not open fails the running test but still returns, so the caller can
// report an error to the client.
ScriptedConnection* ScriptedNetwork::open(int16_t handle, const char* operation) {
    if (handle < 0 || handle > 1 || places[handle] == nullptr) {
        ADD_FAILURE() << operation << " on handle " << handle << ", which is not open";
        return nullptr;
    }
    return places[handle];
}

int16_t ScriptedNetwork::send(int16_t handle, const void* data, uint16_t length) {
    ScriptedConnection* connection = open(handle, "send");
    if (connection == nullptr) {
        return -1;
    }
    ++connection->sendCalls;
    if (connection->sendBroken) {
        return -1;
    }
    if (connection->takesNothing) {
        return 0;
    }
    if (connection->stallsLeft > 0) {
        --connection->stallsLeft;
        return 0;
    }
    // With a limit of 10, a send of 25 bytes stores and reports 10; the client has to offer the
    // other 15 again.
    uint16_t taken = length;
    if (connection->limit != 0 && taken > connection->limit) {
        taken = connection->limit;
    }
    connection->sentBytes.append(static_cast<const char*>(data), taken);
    return static_cast<int16_t>(taken);
}

int16_t ScriptedNetwork::receive(int16_t handle, void* buffer, uint16_t capacity) {
    // The clock moves before anything is looked at, so a receive that finds nothing still brings
    // the client's time-out nearer.
    clock.advance(step);
    ScriptedConnection* connection = open(handle, "receive");
    if (connection == nullptr) {
        return -1;
    }
    ++connection->receiveCalls;
    // Steps that yield nothing are passed within the same call, until one returns a result or the
    // script ends.
    while (connection->cursor < connection->steps.size()) {
        ScriptedConnection::Step& current = connection->steps[connection->cursor];
        switch (current.kind) {
            case ScriptedConnection::Kind::awaitLine:
                // Compares totals since the connection began: the first wait needs one line sent,
                // the second needs two. Two commands sent together therefore satisfy two waits.
                if (connection->linesSent() <= connection->awaitsPassed) {
                    return 0;
                }
                ++connection->awaitsPassed;
                ++connection->cursor;
                continue;
            case ScriptedConnection::Kind::awaitRequest:
                if (connection->requestsSent() <= connection->requestsPassed) {
                    return 0;
                }
                ++connection->requestsPassed;
                ++connection->cursor;
                continue;
            case ScriptedConnection::Kind::pressBreak:
                breakPressed = true;
                ++connection->cursor;
                return 0;
            case ScriptedConnection::Kind::silence:
                // Here offset counts the empty receives, while in a bytes step it is the position
                // in the chunk; each step sets it back to 0 on leaving. After silent(3), three
                // calls return 0 and the fourth goes on to the next step.
                if (connection->offset < current.count) {
                    ++connection->offset;
                    return 0;
                }
                connection->offset = 0;
                ++connection->cursor;
                continue;
            case ScriptedConnection::Kind::peerClose:
                // The cursor stays on this step, so every later receive reports the close again;
                // the error step below works the same way.
                return NetService::peerClosed;
            case ScriptedConnection::Kind::error:
                return NetService::receiveError;
            case ScriptedConnection::Kind::bytes: {
                // A chunk larger than the buffer is spread over several calls: 10 bytes with a
                // capacity of 4 arrive as 4, 4 and 2. Bytes of the next chunk are never added to
                // fill the buffer.
                size_t left = current.bytes.size() - connection->offset;
                size_t count = std::min<size_t>(left, capacity);
                std::memcpy(buffer, current.bytes.data() + connection->offset, count);
                connection->offset += count;
                if (connection->offset == current.bytes.size()) {
                    connection->offset = 0;
                    ++connection->cursor;
                }
                // An empty chunk is skipped, since returning 0 would tell the client that nothing
                // had arrived yet.
                if (count == 0) {
                    continue;
                }
                return static_cast<int16_t>(count);
            }
        }
    }
    return 0;
}

// Closing a handle that is not open is ignored, unlike send and receive, which fail the test. Only
// the place is freed; the script and its sent bytes remain readable.
void ScriptedNetwork::close(int16_t handle) {
    if (handle < 0 || handle > 1 || places[handle] == nullptr) {
        return;
    }
    places[handle]->closed = true;
    places[handle] = nullptr;
}

void ScriptedNetwork::poll() {
    clock.advance(step);
    ++polls;
}

void ScriptedNetwork::clearInterrupt() {
    ++clears;
    breakPressed = false;
}

int ScriptedNetwork::openConnections() const {
    return (places[0] != nullptr ? 1 : 0) + (places[1] != nullptr ? 1 : 0);
}
