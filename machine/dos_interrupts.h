// The two interrupts through which DOS asks the program what to do: INT 24h
// when a drive fails (no disk in a floppy drive, an open CD-ROM tray, a
// network drive gone) and INT 23h when the user presses Ctrl-C or
// Ctrl-Break during a DOS call.  Set with INT 21h AX=2524h and AX=2523h
// (AX=251Bh for the BIOS key); DOS puts its own handlers back when the
// program ends, the BIOS one is the program's to put back.
#ifndef QUARVEL_MACHINE_DOS_INTERRUPTS_H
#define QUARVEL_MACHINE_DOS_INTERRUPTS_H

#include <stdint.h>

// What the critical-error handler answers in AL.
const uint8_t dosCriticalIgnore = 0;
const uint8_t dosCriticalRetry = 1;
const uint8_t dosCriticalAbort = 2;
const uint8_t dosCriticalFail = 3;

// The low byte of DI: what went wrong.
const uint8_t dosCriticalWriteProtected = 0x00;
const uint8_t dosCriticalDriveNotReady = 0x02;
const uint8_t dosCriticalReadFault = 0x0B;
const uint8_t dosCriticalGeneralFailure = 0x0C;

// The error code of a DOS call that the handler answered with Fail.
const uint16_t dosErrorFailOnCritical = 0x53;

struct DosCriticalError {
    uint8_t drive;  // AL: 0 is A:
    bool writing;   // bit 0 of AH
    uint8_t code;   // low byte of DI
};

typedef uint8_t (*DosCriticalHandler)(const DosCriticalError& error);
typedef void (*DosBreakHandler)();

// Null puts DOS's own handler back: it asks "Abort, Retry, Fail?" on the
// console and waits for a key.
void dosSetCriticalErrorHandler(DosCriticalHandler handler);
// INT 23h (DOS's Ctrl-C check) and INT 1Bh (the BIOS Ctrl-Break key)
// both: DOS looks for Ctrl-C during file calls only with BREAK=ON, the BIOS
// sees the key whenever it is pressed.  Null puts DOS's own back: Ctrl-C
// ends the program.  While a handler is set, the key calls it and the
// interrupted DOS call carries on.
void dosSetBreakHandler(DosBreakHandler handler);

#endif
