// Time as the DOS program has it: the network stack's timer, the BIOS tick
// count and the DOS date.
#ifndef QUARVEL_DOS_DOS_CLOCK_H
#define QUARVEL_DOS_DOS_CLOCK_H

#include <stdint.h>

#include "platform/services.h"

class DosClock : public ClockService {
public:
    // The stack's ticks times 55: it stands still while the stack is
    // stopped, and one tick is its resolution.
    uint32_t milliseconds() override;
    uint16_t ticks() override;
    uint16_t today() override;

    // ((year - 1980) << 9) | (month << 5) | day.
    static uint16_t packDate(uint16_t year, uint8_t month, uint8_t day);
};

#endif
