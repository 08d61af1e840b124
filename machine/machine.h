// The PC's own services, exactly as the DOS classes call them: INT 21h file
// calls, the BIOS, the text video memory and the TCP/IP stack.  A DOS build
// puts a second implementation beside posix/; nothing above this changes.
#ifndef QUARVEL_MACHINE_MACHINE_H
#define QUARVEL_MACHINE_MACHINE_H

#include "machine/bios_keyboard.h"   // BIOS keyboard, its buffer and shift flags
#include "machine/bios_video.h"      // BIOS video, text video memory
#include "machine/dos_calls.h"       // INT 21h: files, folders, current folder, standard output
#include "machine/dos_interrupts.h"  // INT 24h critical errors, INT 23h Ctrl-Break
#include "machine/host.h"            // what the host does while the program waits
#include "machine/machine_clock.h"   // BIOS tick count, DOS date
#include "machine/tcp_stack.h"       // the TCP/IP stack over the packet driver

#endif
