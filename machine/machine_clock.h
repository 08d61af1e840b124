// The PC's clocks as the DOS program reads them: the BIOS timer tick count
// in the BIOS data area and the DOS calendar.
#ifndef QUARVEL_MACHINE_MACHINE_CLOCK_H
#define QUARVEL_MACHINE_MACHINE_CLOCK_H

#include <stdint.h>

// Ticks of the 8253 timer since midnight (the double word at 0040:006C):
// 1193180 / 65536, about 18.2 a second.  It returns to 0 after 0x1800B0
// ticks, as the BIOS does at midnight.
const uint32_t biosTicksPerDay = 0x1800B0ul;
uint32_t biosTickCount();

// What DOS get date (INT 21h AH=2Ah) answers.
struct DosDate {
    uint16_t year;      // CX: 1980 to 2099
    uint8_t month;      // DH: 1 to 12
    uint8_t day;        // DL: 1 to 31
    uint8_t dayOfWeek;  // AL: 0 is Sunday
};
void dosGetDate(DosDate& date);

// The C library's time(): seconds since 1 January 1970.  The DOS program
// seeds its pseudo-random numbers with it.
uint32_t machineTimeSeconds();

#endif
