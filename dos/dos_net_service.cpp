#include "dos/dos_net_service.h"

#include <string.h>

#include "machine/machine.h"

namespace {

// Set by the Ctrl-Break handler, which reaches it directly: it belongs to
// the program, not to the service object.
volatile uint8_t breakFlag = 0;

void onBreak() {
    breakFlag = 1;
}

// DOS would end the program on Ctrl-C in the middle of a transfer, with the
// stack still hooked into the machine; the key does nothing instead.
void onCtrlC() {}

const uint8_t stackSockets = 2;
const uint8_t stackTransmitBuffers = 4;
const uint32_t connectTimeoutMs = 10000;

// Ports another program on the machine holds are passed over; a PC never
// has them, a shared host does, and one such port is no failure of the
// server.
const uint16_t localPortTries = 8;

// The C library's generator of the DOS compilers: 15-bit results.
uint32_t randomState = 1;

void seedRandom(uint16_t seed) {
    randomState = seed;
}

uint16_t nextRandom() {
    randomState = randomState * 1103515245u + 12345u;
    return static_cast<uint16_t>((randomState >> 16) & 0x7FFFu);
}

// Waits for a connection that tcpConnect has started.  Ctrl-Break ends the
// wait at once: the user who gives up on a server that does not answer
// should not sit out the rest of the ten seconds.
TcpConnectResult waitUntilOpen(TcpSocket* socket) {
    uint32_t begin = tcpTimerTicks();
    while (tcpState(socket) == tcpSynSent) {
        if (breakFlag != 0) {
            return tcpConnectFailed;
        }
        // The stack's ticks, as the clock service counts them: 55 ms each.
        if ((tcpTimerTicks() - begin) * 55u > connectTimeoutMs) {
            return tcpConnectFailed;
        }
        tcpDrive();
    }
    TcpState state = tcpState(socket);
    return state == tcpEstablished || state == tcpCloseWait ? tcpConnected : tcpConnectFailed;
}

bool endOfData(TcpState state) {
    switch (state) {
        case tcpClosed:
        case tcpCloseWait:
        case tcpLastAck:
        case tcpClosing:
        case tcpTimeWait:
            return true;
        default:
            return false;
    }
}

}  // namespace

const uint16_t DosNetService::poolSize;
const uint16_t DosNetService::firstLocalPort;
const uint16_t DosNetService::lastLocalPort;

DosNetService::DosNetService(EscapeWatch& watch) : escape(watch), localPort(0), started(false) {
    for (uint16_t i = 0; i < poolSize; ++i) {
        connections[i] = nullptr;
    }
}

uint16_t DosNetService::portAfter(uint16_t port) {
    return port >= lastLocalPort ? firstLocalPort : static_cast<uint16_t>(port + 1);
}

NetStart DosNetService::start() {
    if (started) {
        return NetStart::started;
    }
    if (!tcpReadConfiguration()) {
        return NetStart::notConfigured;
    }
    if (!tcpStart(stackSockets, stackTransmitBuffers, onBreak, onCtrlC)) {
        return NetStart::noPacketDriver;
    }
    started = true;
    seedRandom(static_cast<uint16_t>(machineTimeSeconds() ^ biosTickCount()));
    localPort = static_cast<uint16_t>(nextRandom() % 20000 + firstLocalPort);
    return NetStart::started;
}

void DosNetService::stop() {
    if (started) {
        tcpStop();
    }
    started = false;
    // The stack has dropped its sockets: a place that still pointed at one
    // would hand it to a later close after the next start.
    for (uint16_t i = 0; i < poolSize; ++i) {
        connections[i] = nullptr;
    }
}

bool DosNetService::resolve(const char* hostName, uint8_t address[4]) {
    uint8_t found[4];
    if (tcpResolve(hostName, found, true) == tcpResolveFailed) {
        return false;
    }
    while (!interrupted() && tcpQueryOutstanding()) {
        tcpDrive();
        if (tcpQueryOutstanding()) {
            tcpDriveResolver();
        }
    }
    if (tcpResolve(hostName, found, false) != tcpResolved) {
        return false;
    }
    memcpy(address, found, 4);
    return true;
}

int16_t DosNetService::connect(const uint8_t* address, uint16_t port, uint16_t receiveBufferSize) {
    int16_t place = -1;
    for (uint16_t i = 0; i < poolSize; ++i) {
        if (connections[i] == nullptr) {
            place = static_cast<int16_t>(i);
            break;
        }
    }
    if (place < 0) {
        return -1;
    }
    uint8_t server[4];
    memcpy(server, address, 4);
    TcpSocket* socket = tcpGetSocket();
    if (socket == nullptr) {
        return -1;
    }
    if (receiveBufferSize > tcpMaxReceiveBuffer) {
        receiveBufferSize = tcpMaxReceiveBuffer;
    }
    if (!tcpSetReceiveBuffer(socket, receiveBufferSize)) {
        tcpFreeSocket(socket);
        return -1;
    }
    for (uint16_t attempt = 0; attempt < localPortTries; ++attempt) {
        uint16_t local = localPort;
        localPort = portAfter(localPort);
        TcpConnectResult result = tcpConnect(socket, local, server, port);
        if (result == tcpConnectPending) {
            result = waitUntilOpen(socket);
        }
        if (result == tcpConnected) {
            connections[place] = socket;
            return place;
        }
        if (result != tcpLocalPortInUse) {
            break;
        }
    }
    tcpFreeSocket(socket);
    return -1;
}

TcpSocket* DosNetService::socketOf(int16_t handle) const {
    if (handle < 0 || handle >= static_cast<int16_t>(poolSize)) {
        return nullptr;
    }
    return connections[handle];
}

int16_t DosNetService::send(int16_t handle, const void* data, uint16_t length) {
    TcpSocket* socket = socketOf(handle);
    if (socket == nullptr) {
        return -1;
    }
    int16_t queued = tcpSend(socket, data, length);
    tcpDrive();
    return queued < 0 ? static_cast<int16_t>(-1) : queued;
}

int16_t DosNetService::receive(int16_t handle, void* buffer, uint16_t capacity) {
    TcpSocket* socket = socketOf(handle);
    if (socket == nullptr) {
        return receiveError;
    }
    // The stack is driven only when what it holds cannot fill the request:
    // a download then takes its chunks from the window without a look at
    // the packet driver for each one.
    if (tcpReceiveWaiting(socket) < capacity) {
        tcpDrive();
    }
    int16_t count = tcpReceive(socket, buffer, capacity);
    if (count < 0) {
        return receiveError;
    }
    if (count > 0) {
        return count;
    }
    return endOfData(tcpState(socket)) ? peerClosed : static_cast<int16_t>(0);
}

void DosNetService::close(int16_t handle) {
    TcpSocket* socket = socketOf(handle);
    if (socket == nullptr) {
        return;
    }
    tcpClose(socket);
    tcpFreeSocket(socket);
    connections[handle] = nullptr;
    // The end of a transfer: what was typed since the last look goes too.
    if (escape.escapeTypedNow()) {
        breakFlag = 1;
    }
}

void DosNetService::poll() {
    if (started) {
        tcpDrive();
    }
}

bool DosNetService::interrupted() {
    // Esc typed while the browser waits for a transfer stops it, as
    // Ctrl-Break does.
    if (breakFlag == 0 && escape.escapeTyped()) {
        breakFlag = 1;
    }
    return breakFlag != 0;
}

void DosNetService::clearInterrupt() {
    breakFlag = 0;
}
