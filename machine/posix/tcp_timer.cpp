// The stack's timer tick counter.  On DOS the stack hooks the timer
// interrupt and counts its ticks while it runs; here the count is read off
// the monotonic clock at the same rate, and it stands still while the stack
// is stopped, as the hook is gone then.
#include "machine/host.h"
#include "machine/posix/pc_timer.h"
#include "machine/posix/tcp_internal.h"

namespace {

uint32_t ticksBeforeStart = 0;
uint64_t startTicks = 0;
bool running = false;

uint32_t currentTicks() {
    if (!running) {
        return ticksBeforeStart;
    }
    return static_cast<uint32_t>(ticksBeforeStart + (hostTimerTicks() - startTicks));
}

}  // namespace

void tcpTimerStart() {
    startTicks = hostTimerTicks();
    running = true;
}

void tcpTimerStop() {
    ticksBeforeStart = currentTicks();
    running = false;
}

uint32_t tcpTimerTicks() {
    // A program that watches the clock is waiting: keep the picture current.
    hostRefreshScreen();
    return currentTicks();
}
