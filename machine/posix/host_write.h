// Writing to a host descriptor until everything is out.
#ifndef QUARVEL_MACHINE_POSIX_HOST_WRITE_H
#define QUARVEL_MACHINE_POSIX_HOST_WRITE_H

#include <cstddef>

// Writes all of data, again after a signal and, on a descriptor that would
// block, once it can take more (a second at most each time).  False when
// the descriptor took not everything.  Signal-safe: only write(2) and
// poll(2), so a signal handler may call it to restore the terminal.
bool hostWriteAll(int descriptor, const char* data, size_t length);

#endif
