// Told how far a download has come.
#ifndef QUARVEL_NET_TRANSFER_LISTENER_H
#define QUARVEL_NET_TRANSFER_LISTENER_H

#include <stdint.h>

class TransferListener {
public:
    // label: what the caller called the transfer; bytes: received so far.
    virtual void progress(const char* label, uint32_t bytes) = 0;

protected:
    ~TransferListener() {}
};

#endif
