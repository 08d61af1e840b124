/*
 * Turns an expected size into a deadline, saturating where the milliseconds would overflow.
 */
#include "net/transfer_deadline.h"

uint32_t transferDeadlineMs(uint32_t expected) {
    uint32_t seconds = expected / transferBytesPerSecond;
    if (seconds > (0xFFFFFFFFul - transferBaseMs) / 1000u) {
        return 0xFFFFFFFFul;
    }
    return transferBaseMs + seconds * 1000u;
}
