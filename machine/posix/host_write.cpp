/*
 * Keeps calling write(2), stepping past what each call accepted, until the buffer is empty or the
 * descriptor fails; a zero length succeeds without a call.
 */
#include "machine/posix/host_write.h"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

bool hostWriteAll(int descriptor, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t put = write(descriptor, data, length);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                struct pollfd ready = {descriptor, POLLOUT, 0};
                if (poll(&ready, 1, 1000) > 0) {
                    continue;
                }
            }
            return false;
        }
        // Taking this as failure keeps a descriptor that accepts nothing from looping forever.
        if (put == 0) {
            return false;
        }
        data += put;
        length -= static_cast<size_t>(put);
    }
    return true;
}
