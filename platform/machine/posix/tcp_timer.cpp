// The stack's timer tick counter.  On DOS the stack hooks the timer
// interrupt and counts its ticks while it runs; here the count is read off
// the monotonic clock at the same rate, and it stands still while the stack
// is stopped, as the hook is gone then.
#include <ctime>

#include "platform/machine/host.h"
#include "platform/machine/posix/tcp_internal.h"

namespace {

// One tick of the PC timer: 65536 / 1193180 s.
const uint64_t nanosecondsPerTick = 54925494u;

uint64_t monotonicNanoseconds() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

uint32_t ticksBeforeStart = 0;
uint64_t startNanoseconds = 0;
bool running = false;

uint32_t currentTicks() {
    if (!running) {
        return ticksBeforeStart;
    }
    uint64_t elapsed = monotonicNanoseconds() - startNanoseconds;
    return static_cast<uint32_t>(ticksBeforeStart + elapsed / nanosecondsPerTick);
}

}  // namespace

void tcpTimerStart() {
    startNanoseconds = monotonicNanoseconds();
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
