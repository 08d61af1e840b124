// The PC's 8253 timer on the host: both the BIOS tick count and the TCP/IP
// stack's tick counter run at its rate, off the monotonic clock, so that
// they never jump when the host's time of day is changed.
#ifndef QUARVEL_MACHINE_POSIX_PC_TIMER_H
#define QUARVEL_MACHINE_POSIX_PC_TIMER_H

#include <cstdint>

// Ticks of 65536 / 1193180 s since an arbitrary moment of the host.
uint64_t hostTimerTicks();

#endif
