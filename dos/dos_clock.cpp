/*
 * Turns raw timer, tick and date readings into the clock service's units.
 */
#include "dos/dos_clock.h"

#include "machine/machine.h"

uint32_t DosClock::milliseconds() {
    return tcpTimerTicks() * 55u;
}

uint16_t DosClock::ticks() {
    return static_cast<uint16_t>(biosTickCount() & 0xFFFFu);
}

uint16_t DosClock::today() {
    DosDate date;
    dosGetDate(date);
    return packDate(date.year, date.month, date.day);
}

uint16_t DosClock::packDate(uint16_t year, uint8_t month, uint8_t day) {
    // Year 1990, month 3, day 5 pack as 5120 + 96 + 5 = 5221.
    return static_cast<uint16_t>(((year - 1980u) << 9) | (static_cast<unsigned>(month) << 5) | day);
}
