// What the parts of the host's TCP/IP stack share: the socket pool, the
// configuration read from MTCPCFG and the running state.
#ifndef QUARVEL_MACHINE_POSIX_TCP_INTERNAL_H
#define QUARVEL_MACHINE_POSIX_TCP_INTERNAL_H

#include <cstdint>

#include "machine/tcp_stack.h"

struct TcpSocket {
    bool taken;   // handed out by tcpGetSocket
    bool failed;  // reset, refused or abandoned: no more traffic
    TcpState state;
    int descriptor;        // the host socket, -1 when there is none
    uint16_t receiveSize;  // the window: capacity of the receive ring
    uint16_t ringStart;    // first unread byte
    uint16_t ringCount;    // unread bytes
    // Steps after the peer's FIN that do not wait: the program is about to
    // close the connection, and a server may answer on another connection
    // only once it has (a data connection's end before its 226).
    uint8_t stepsWithoutWait;
    uint8_t ring[tcpMaxReceiveBuffer];
};

struct TcpHost {
    bool configured;         // tcpReadConfiguration found its file
    bool packetDriverNamed;  // the file has a valid PACKETINT line
    uint8_t packetInterrupt;
    bool started;
    uint8_t socketCount;
    uint8_t transmitBuffers;
    TcpSocket sockets[tcpMaxSockets];
};

extern TcpHost tcpHost;

// A socket as the pool holds it when nobody has it: no host socket (the
// caller closes one it had), the smallest window, nothing received.
void tcpResetSocket(TcpSocket& socket);

// Milliseconds of the host's monotonic clock.
uint64_t tcpHostMilliseconds();
// Bytes a socket may have queued for sending: its transmit buffers.
int tcpTransmitBufferBytes();

// Start and stop of the parts that keep state of their own.
void tcpTimerStart();
void tcpTimerStop();
void tcpSocketsDropAll();
void tcpResolverReset();

#endif
