// The TCP/IP stack that talks to the network card through the packet
// driver, as the DOS network service uses it.  Nothing runs in the
// background: the stack moves packets, retransmits and runs its timers only
// inside tcpDrive (and inside the calls that say they drive it themselves),
// so the program has to call it often.  Its one asynchronous part is the
// timer hook that advances tcpTimerTicks while the stack runs.
#ifndef QUARVEL_MACHINE_TCP_STACK_H
#define QUARVEL_MACHINE_TCP_STACK_H

#include <stdint.h>

// The states of a TCP connection (RFC 793).
enum TcpState : uint8_t {
    tcpClosed,
    tcpListen,
    tcpSynSent,
    tcpSynReceived,
    tcpEstablished,
    tcpFinWait1,
    tcpFinWait2,
    tcpCloseWait,
    tcpClosing,
    tcpLastAck,
    tcpTimeWait
};

enum TcpResolveResult : int8_t {
    tcpResolved = 0,        // the address is known
    tcpResolvePending = 1,  // a query is out; ask again later
    tcpResolveFailed = -1   // bad name, no answer, or (without sending) not known
};

enum TcpConnectResult : int8_t {
    tcpConnected = 0,
    tcpConnectPending = 1,  // the SYN is out: the connection is in SYN_SENT
    tcpConnectFailed = -1,  // refused or unreachable
    tcpLocalPortInUse = -2  // the local port is taken; nothing was sent
};

// Called by the stack's break handling (Ctrl-Break, Ctrl-C) while it runs.
typedef void (*TcpBreakHandler)();

// One TCP connection of the stack's socket pool.
struct TcpSocket;

const uint8_t tcpMaxSockets = 8;
const uint16_t tcpMinReceiveBuffer = 512;
const uint16_t tcpMaxReceiveBuffer = 16384;

// Reads the configuration file named by the MTCPCFG environment variable.
// False when the variable is not set or the file cannot be read.
bool tcpReadConfiguration();

// Brings the stack up over the packet driver that the configuration names
// (PACKETINT), with a pool of sockets and of transmit buffers for each.
// It installs breakHandler for Ctrl-Break and ctrlCHandler for Ctrl-C until
// tcpStop.  False when there is no configuration, no packet driver or the
// counts are out of range.
bool tcpStart(uint8_t sockets, uint8_t transmitBuffers, TcpBreakHandler breakHandler,
              TcpBreakHandler ctrlCHandler);
// Takes the stack down: every socket is dropped without a close, the
// handlers of the program before tcpStart are back in force.
void tcpStop();

// Looks a name up.  A dotted address or a name already answered resolves at
// once.  Otherwise, with sendQuery, a query goes out and the result is
// pending; without it, the answer is failed unless a finished query for the
// name has brought its address.
TcpResolveResult tcpResolve(const char* name, uint8_t address[4], bool sendQuery);
// A query sent by tcpResolve has not been answered or given up yet.
bool tcpQueryOutstanding();
// Lets the resolver look at its outstanding query: collect the answer, or
// give the query up once its time is over.
void tcpDriveResolver();

// One processing step: takes what has arrived, completes connections under
// way, notices closes and errors.  It does not wait for the network; a
// step that finds nothing at all to do may idle for a millisecond, so that
// a loop of steps does not keep the processor busy.
void tcpDrive();

// A free socket of the pool, or null.
TcpSocket* tcpGetSocket();
// Returns the socket to the pool; an open connection on it is dropped.
void tcpFreeSocket(TcpSocket* socket);
// The size of the socket's receive buffer, which is also the window it
// offers.  False for sizes outside tcpMinReceiveBuffer..tcpMaxReceiveBuffer.
bool tcpSetReceiveBuffer(TcpSocket* socket, uint16_t size);
// Starts to open a connection from localPort to address:port without
// waiting for it.  While it is pending, the stack's steps complete it: its
// state leaves SYN_SENT for ESTABLISHED (or CLOSE_WAIT, already half closed
// by the peer) when it opens, for CLOSED when it fails.  The caller decides
// how long to wait; tcpFreeSocket gives a pending attempt up.
TcpConnectResult tcpConnect(TcpSocket* socket, uint16_t localPort, const uint8_t address[4],
                            uint16_t port);
// Queues as many bytes as the transmit buffers take (0 allowed); -1 when
// the connection has failed or can no longer send.
int16_t tcpSend(TcpSocket* socket, const void* data, uint16_t length);
// Takes up to capacity received bytes (0 when none is waiting); -1 when no
// byte is waiting and the connection has failed.
int16_t tcpReceive(TcpSocket* socket, void* buffer, uint16_t capacity);
// Bytes received and not yet taken.
uint16_t tcpReceiveWaiting(const TcpSocket* socket);
TcpState tcpState(const TcpSocket* socket);
// Sends FIN and drives the stack until the close is complete or given up;
// unread data is dropped.  The socket stays taken until tcpFreeSocket.
void tcpClose(TcpSocket* socket);

// The stack's timer tick counter: about 18.2 ticks a second while the
// stack runs; it stands still while it is stopped.
uint32_t tcpTimerTicks();

#endif
