// Start and stop of the host's TCP/IP stack, and its break handling.
//
// On DOS the stack hooks the Ctrl-Break and Ctrl-C interrupts while it
// runs, because a program ended by DOS in the middle of a transfer would
// leave the packet driver calling into freed memory.  Here Ctrl-Break is
// Ctrl-C, SIGINT: while the stack runs, SIGINT calls the program's break
// handler and then its Ctrl-C handler (the order in which the PC sees the
// key: the BIOS break interrupt first, DOS's Ctrl-C check after it) instead
// of ending the program.  After the stop the key does again what it did
// before the start (interrupt_key.cpp decides who hears it).
#include <cstring>
#include <ctime>

#include "machine/posix/interrupt_key.h"
#include "machine/posix/tcp_internal.h"

TcpHost tcpHost;

namespace {

// Each socket queues at most its transmit buffers' worth of segments.
const int transmitSegmentSize = 1460;

}  // namespace

uint64_t tcpHostMilliseconds() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u +
           static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

int tcpTransmitBufferBytes() {
    return tcpHost.transmitBuffers * transmitSegmentSize;
}

bool tcpStart(uint8_t sockets, uint8_t transmitBuffers, TcpBreakHandler onBreak,
              TcpBreakHandler onCtrlC) {
    if (tcpHost.started) {
        return true;
    }
    if (!tcpHost.configured || !tcpHost.packetDriverNamed) {
        return false;
    }
    if (sockets == 0 || sockets > tcpMaxSockets || transmitBuffers == 0) {
        return false;
    }
    tcpHost.socketCount = sockets;
    tcpHost.transmitBuffers = transmitBuffers;
    for (uint8_t i = 0; i < tcpMaxSockets; ++i) {
        tcpResetSocket(tcpHost.sockets[i]);
    }

    interruptListen(InterruptListener::stackBreak, onBreak);
    interruptListen(InterruptListener::stackCtrlC, onCtrlC);
    tcpHost.started = true;
    tcpTimerStart();
    return true;
}

void tcpStop() {
    if (!tcpHost.started) {
        return;
    }
    tcpSocketsDropAll();
    tcpResolverReset();
    tcpTimerStop();
    tcpHost.started = false;
    interruptListen(InterruptListener::stackBreak, nullptr);
    interruptListen(InterruptListener::stackCtrlC, nullptr);
}
