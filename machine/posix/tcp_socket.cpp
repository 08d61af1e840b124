// TCP connections of the host's stack over non-blocking IPv4 sockets.
//
// The stack keeps, as on DOS, a receive buffer of its own for each
// connection: the processing step moves what the host has received into
// it, as far as it has room, and tcpReceive hands it out from there.  The
// host keeps its own receive buffers and windows, as large as it likes: a
// DOS PC is held back by its wire and its processor, not by a window the
// stand-in would shrink to the ring's size, so the program's sizes bound
// only what it holds itself.  The end of
// the peer's data is known only when the host reports it after the last
// byte, which is what makes the CLOSE_WAIT state safe to act on: every byte
// sent before the FIN is in the ring by then.
#include <cerrno>
#include <cstring>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "machine/host.h"
#include "machine/posix/tcp_internal.h"

namespace {

// A step with nothing to do waits this long for a socket to become ready.
// The DOS program calls the step in tight loops while it waits for the
// network; on a PC that is what the machine is for, on a shared host it
// would keep a processor busy for nothing.  Data that is ready ends the
// wait at once, so transfers do not slow down.
const int idleWaitMilliseconds = 1;
// A program closes a connection within a few steps of seeing its end; one
// that keeps it open longer waits again, rather than spinning.
const uint8_t closingSteps = 64;

// How long a close waits for the peer to acknowledge our FIN, and for how
// much of that the steps do not sleep.
const uint64_t closeGiveUpMilliseconds = 2000;
const uint64_t closeAtOnceMilliseconds = 20;

bool validSocket(const TcpSocket* socket) {
    if (socket == nullptr || !tcpHost.started) {
        return false;
    }
    const TcpSocket* first = &tcpHost.sockets[0];
    if (socket < first || socket >= first + tcpHost.socketCount) {
        return false;
    }
    return socket->taken;
}

void closeDescriptor(TcpSocket& socket) {
    if (socket.descriptor >= 0) {
        ::close(socket.descriptor);
        socket.descriptor = -1;
    }
}

void fail(TcpSocket& socket) {
    closeDescriptor(socket);
    socket.failed = true;
    socket.state = tcpClosed;
}

uint16_t ringRoom(const TcpSocket& socket) {
    return static_cast<uint16_t>(socket.receiveSize - socket.ringCount);
}

// Moves what the host holds for the socket into its ring, as far as the
// ring has room; notices the peer's FIN and errors.  True when anything
// happened: bytes, the end of the data or a failure.
bool receiveFromHost(TcpSocket& socket) {
    if (socket.ringCount == 0) {
        socket.ringStart = 0;
    }
    bool moved = false;
    while (ringRoom(socket) > 0) {
        // The free part runs from the tail to the end of the ring, or up to
        // the first unread byte once the tail has wrapped.
        uint16_t tail =
            static_cast<uint16_t>((socket.ringStart + socket.ringCount) % socket.receiveSize);
        uint16_t contiguous = tail >= socket.ringStart
                                  ? static_cast<uint16_t>(socket.receiveSize - tail)
                                  : static_cast<uint16_t>(socket.ringStart - tail);
        ssize_t got = ::recv(socket.descriptor, socket.ring + tail, contiguous, 0);
        if (got > 0) {
            socket.ringCount = static_cast<uint16_t>(socket.ringCount + got);
            moved = true;
            if (got < contiguous) {
                return true;
            }
            continue;
        }
        if (got == 0) {
            // The peer's FIN, after its last byte.
            socket.state = tcpCloseWait;
            socket.stepsWithoutWait = closingSteps;
            return true;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            fail(socket);
            return true;
        }
        return moved;
    }
    return moved;
}

void finishConnect(TcpSocket& socket) {
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(socket.descriptor, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        error = errno;
    }
    if (error == 0) {
        socket.state = tcpEstablished;
    } else if (error != EINPROGRESS && error != EALREADY) {
        fail(socket);
    }
}

// The host's view of a connection we are closing: has it taken our FIN?
bool closeAcknowledged(TcpSocket& socket) {
#ifdef TCP_INFO
    struct tcp_info info;
    socklen_t length = sizeof info;
    std::memset(&info, 0, sizeof info);
    if (getsockopt(socket.descriptor, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) {
        return true;
    }
    switch (info.tcpi_state) {
        case TCP_FIN_WAIT1:
            socket.state = tcpFinWait1;
            return false;
        case TCP_CLOSING:
            socket.state = tcpClosing;
            return false;
        case TCP_LAST_ACK:
            socket.state = tcpLastAck;
            return false;
        case TCP_FIN_WAIT2:
            socket.state = tcpFinWait2;
            return true;
        case TCP_TIME_WAIT:
            socket.state = tcpTimeWait;
            return true;
        default:
            return true;
    }
#else
    (void)socket;
    return true;
#endif
}

// One step of the stack; with nothing to do it waits up to wait ms for a
// socket to become ready.
void driveStep(int wait) {
    hostRefreshScreen();
    if (!tcpHost.started) {
        return;
    }
    // First take what the host holds already: while a transfer flows, one
    // read per connection is all a step costs.
    bool moved = false;
    bool connecting = false;
    bool dataWaiting = false;
    for (uint8_t i = 0; i < tcpHost.socketCount; ++i) {
        TcpSocket& socket = tcpHost.sockets[i];
        if (!socket.taken || socket.descriptor < 0) {
            continue;
        }
        if (socket.state == tcpEstablished && ringRoom(socket) > 0 && receiveFromHost(socket)) {
            moved = true;
        } else if (socket.state == tcpSynSent) {
            connecting = true;
        }
    }
    if (moved && !connecting) {
        return;
    }

    struct pollfd watched[tcpMaxSockets];
    TcpSocket* owners[tcpMaxSockets];
    nfds_t count = 0;
    for (uint8_t i = 0; i < tcpHost.socketCount; ++i) {
        TcpSocket& socket = tcpHost.sockets[i];
        if (!socket.taken) {
            continue;
        }
        if (socket.ringCount > 0) {
            dataWaiting = true;
        }
        if (socket.descriptor >= 0 && socket.state == tcpCloseWait && socket.stepsWithoutWait > 0) {
            --socket.stepsWithoutWait;
            dataWaiting = true;
        }
        if (socket.descriptor < 0) {
            continue;
        }
        short events = 0;
        if (socket.state == tcpSynSent) {
            events = POLLOUT;
        } else if (socket.state == tcpEstablished && ringRoom(socket) > 0) {
            events = POLLIN;
        }
        if (events != 0) {
            watched[count].fd = socket.descriptor;
            watched[count].events = events;
            watched[count].revents = 0;
            owners[count] = &socket;
            ++count;
        }
    }
    bool busy = moved || dataWaiting;
    if (count == 0 && busy) {
        return;
    }
    int ready = ::poll(count > 0 ? watched : nullptr, count, busy ? 0 : wait);
    if (ready <= 0) {
        return;
    }
    for (nfds_t i = 0; i < count; ++i) {
        if (watched[i].revents == 0) {
            continue;
        }
        TcpSocket& socket = *owners[i];
        if (socket.state == tcpSynSent) {
            finishConnect(socket);
        } else {
            receiveFromHost(socket);
        }
    }
}

}  // namespace

void tcpDrive() {
    driveStep(idleWaitMilliseconds);
}

void tcpResetSocket(TcpSocket& socket) {
    socket.taken = false;
    socket.failed = false;
    socket.state = tcpClosed;
    socket.descriptor = -1;
    socket.receiveSize = tcpMinReceiveBuffer;
    socket.ringStart = 0;
    socket.ringCount = 0;
    socket.stepsWithoutWait = 0;
}

TcpSocket* tcpGetSocket() {
    if (!tcpHost.started) {
        return nullptr;
    }
    for (uint8_t i = 0; i < tcpHost.socketCount; ++i) {
        TcpSocket& socket = tcpHost.sockets[i];
        if (!socket.taken) {
            tcpResetSocket(socket);
            socket.taken = true;
            return &socket;
        }
    }
    return nullptr;
}

void tcpFreeSocket(TcpSocket* socket) {
    if (!validSocket(socket)) {
        return;
    }
    closeDescriptor(*socket);
    socket->state = tcpClosed;
    socket->ringCount = 0;
    socket->taken = false;
}

bool tcpSetReceiveBuffer(TcpSocket* socket, uint16_t size) {
    if (!validSocket(socket) || size < tcpMinReceiveBuffer || size > tcpMaxReceiveBuffer) {
        return false;
    }
    if (socket->descriptor >= 0 || socket->ringCount > 0) {
        // The window is agreed when the connection opens.
        return false;
    }
    socket->receiveSize = size;
    return true;
}

TcpConnectResult tcpConnect(TcpSocket* socket, uint16_t localPort, const uint8_t address[4],
                            uint16_t port) {
    if (!validSocket(socket) || socket->descriptor >= 0) {
        return tcpConnectFailed;
    }
    socket->failed = false;
    socket->state = tcpClosed;
    socket->ringStart = 0;
    socket->ringCount = 0;

    int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        return tcpConnectFailed;
    }
    socket->descriptor = descriptor;
    int yes = 1;
    setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // What goes out is still bounded by the stack's transmit buffers.
    int transmitBytes = tcpTransmitBufferBytes();
    setsockopt(descriptor, SOL_SOCKET, SO_SNDBUF, &transmitBytes, sizeof transmitBytes);

    struct sockaddr_in local;
    std::memset(&local, 0, sizeof local);
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(localPort);
    if (::bind(descriptor, reinterpret_cast<struct sockaddr*>(&local), sizeof local) != 0) {
        bool taken = errno == EADDRINUSE || errno == EADDRNOTAVAIL || errno == EACCES;
        closeDescriptor(*socket);
        return taken ? tcpLocalPortInUse : tcpConnectFailed;
    }

    struct sockaddr_in remote;
    std::memset(&remote, 0, sizeof remote);
    remote.sin_family = AF_INET;
    std::memcpy(&remote.sin_addr.s_addr, address, 4);
    remote.sin_port = htons(port);
    if (::connect(descriptor, reinterpret_cast<struct sockaddr*>(&remote), sizeof remote) == 0) {
        socket->state = tcpEstablished;
        return tcpConnected;
    }
    if (errno == EADDRNOTAVAIL || errno == EADDRINUSE) {
        // The same local port to the same peer is still in TIME_WAIT.
        closeDescriptor(*socket);
        return tcpLocalPortInUse;
    }
    if (errno != EINPROGRESS) {
        closeDescriptor(*socket);
        return tcpConnectFailed;
    }
    socket->state = tcpSynSent;
    return tcpConnectPending;
}

int16_t tcpSend(TcpSocket* socket, const void* data, uint16_t length) {
    if (!validSocket(socket) || socket->failed || socket->descriptor < 0) {
        return -1;
    }
    if (socket->state != tcpEstablished && socket->state != tcpCloseWait) {
        return -1;
    }
    if (length > 0x7FFF) {
        length = 0x7FFF;
    }
    for (;;) {
        ssize_t sent = ::send(socket->descriptor, data, length, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent >= 0) {
            return static_cast<int16_t>(sent);
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) {
            return 0;
        }
        fail(*socket);
        return -1;
    }
}

int16_t tcpReceive(TcpSocket* socket, void* buffer, uint16_t capacity) {
    if (!validSocket(socket)) {
        return -1;
    }
    uint16_t count = socket->ringCount < capacity ? socket->ringCount : capacity;
    if (count > 0x7FFF) {
        count = 0x7FFF;
    }
    if (count == 0) {
        return socket->failed ? -1 : 0;
    }
    uint8_t* target = static_cast<uint8_t*>(buffer);
    uint16_t first = static_cast<uint16_t>(socket->receiveSize - socket->ringStart);
    if (first > count) {
        first = count;
    }
    std::memcpy(target, socket->ring + socket->ringStart, first);
    std::memcpy(target + first, socket->ring, count - first);
    socket->ringStart = static_cast<uint16_t>((socket->ringStart + count) % socket->receiveSize);
    socket->ringCount = static_cast<uint16_t>(socket->ringCount - count);
    return static_cast<int16_t>(count);
}

uint16_t tcpReceiveWaiting(const TcpSocket* socket) {
    return validSocket(socket) ? socket->ringCount : 0;
}

TcpState tcpState(const TcpSocket* socket) {
    if (!validSocket(socket)) {
        return tcpClosed;
    }
    return socket->state;
}

void tcpClose(TcpSocket* socket) {
    if (!validSocket(socket)) {
        return;
    }
    socket->ringCount = 0;
    if (socket->descriptor < 0) {
        socket->state = tcpClosed;
        return;
    }
    if (socket->state == tcpEstablished || socket->state == tcpCloseWait) {
        socket->state = socket->state == tcpEstablished ? tcpFinWait1 : tcpLastAck;
        if (::shutdown(socket->descriptor, SHUT_WR) == 0) {
            uint64_t begin = tcpHostMilliseconds();
            // The acknowledgement is there within a moment on a near
            // network; the steps do not sleep meanwhile, as a server may
            // answer on the control connection only once the data
            // connection is closed.
            for (;;) {
                uint64_t waited = tcpHostMilliseconds() - begin;
                if (closeAcknowledged(*socket) || waited > closeGiveUpMilliseconds) {
                    break;
                }
                driveStep(waited < closeAtOnceMilliseconds ? 0 : idleWaitMilliseconds);
            }
        }
    }
    // Whatever the peer still sends after this is refused by the host.
    closeDescriptor(*socket);
    socket->state = tcpClosed;
}

void tcpSocketsDropAll() {
    for (uint8_t i = 0; i < tcpMaxSockets; ++i) {
        TcpSocket& socket = tcpHost.sockets[i];
        closeDescriptor(socket);
        tcpResetSocket(socket);
    }
}
