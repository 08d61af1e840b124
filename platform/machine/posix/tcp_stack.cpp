// Start and stop of the host's TCP/IP stack, and its break handling.
//
// On DOS the stack hooks the Ctrl-Break and Ctrl-C interrupts while it
// runs, because a program ended by DOS in the middle of a transfer would
// leave the packet driver calling into freed memory.  Here Ctrl-Break is
// Ctrl-C, SIGINT: while the stack runs, SIGINT calls the program's break
// handler and then its Ctrl-C handler (the order in which the PC sees the
// key: the BIOS break interrupt first, DOS's Ctrl-C check after it) instead
// of ending the program.  Whatever SIGINT did before the start (the
// terminal's own handler, which restores the screen and ends the program)
// is in force again after the stop.
#include <csignal>
#include <cstring>
#include <ctime>

#include "platform/machine/posix/tcp_internal.h"

TcpHost tcpHost;

namespace {

// Each socket queues at most its transmit buffers' worth of segments.
const int transmitSegmentSize = 1460;

volatile TcpBreakHandler breakHandler = nullptr;
volatile TcpBreakHandler ctrlCHandler = nullptr;
struct sigaction previousInterruptAction;

void onInterruptSignal(int) {
    TcpBreakHandler onBreak = breakHandler;
    TcpBreakHandler onCtrlC = ctrlCHandler;
    if (onBreak != nullptr) {
        onBreak();
    }
    if (onCtrlC != nullptr) {
        onCtrlC();
    }
}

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

    breakHandler = onBreak;
    ctrlCHandler = onCtrlC;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onInterruptSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (sigaction(SIGINT, &action, &previousInterruptAction) != 0) {
        return false;
    }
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
    sigaction(SIGINT, &previousInterruptAction, nullptr);
    breakHandler = nullptr;
    ctrlCHandler = nullptr;
}
