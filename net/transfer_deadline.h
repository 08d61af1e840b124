// How long a whole file may take, from the size it should have: a minute
// and a second for every 256 bytes, far more than any honest link needs,
// and an end to a server that drips its data a byte at a time.  FTP and
// HTTP downloads keep the same deadline.
#ifndef QUARVEL_NET_TRANSFER_DEADLINE_H
#define QUARVEL_NET_TRANSFER_DEADLINE_H

#include <stdint.h>

const uint32_t transferBaseMs = 60000;
const uint32_t transferBytesPerSecond = 256;

// In milliseconds; 0xFFFFFFFF, a time no transfer reaches, for a size that
// is not known (0xFFFFFFFF) or whose deadline would not fit.
uint32_t transferDeadlineMs(uint32_t expected);

#endif
