// The BIOS timer tick count.  On the PC the timer interrupt adds one to the
// double word at 0040:006C 18.2 times a second and the BIOS sets it back
// to 0 at midnight; here it is read off the host's monotonic clock, so that
// it never jumps when the host's time of day is changed.
#include <ctime>

#include "machine/host.h"
#include "machine/machine_clock.h"
#include "machine/posix/pc_timer.h"

namespace {

// One tick of the PC timer: 65536 / 1193180 s.
const uint64_t nanosecondsPerTick = 54925494u;

}  // namespace

uint64_t hostTimerTicks() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t nanoseconds =
        static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
    return nanoseconds / nanosecondsPerTick;
}

uint32_t biosTickCount() {
    // A program that watches the clock is waiting: keep the picture current.
    hostRefreshScreen();
    return static_cast<uint32_t>(hostTimerTicks() % biosTicksPerDay);
}

uint32_t machineTimeSeconds() {
    return static_cast<uint32_t>(std::time(nullptr));
}
