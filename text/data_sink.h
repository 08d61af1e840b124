// A receiver of downloaded bytes, handed every block of a transfer in order.
#ifndef QUARVEL_TEXT_DATA_SINK_H
#define QUARVEL_TEXT_DATA_SINK_H

#include <stdint.h>

class ErrorText;

class DataSink {
public:
    // False when the receiver failed; it has put the reason into error.
    virtual bool write(const void* data, uint16_t length, ErrorText& error) = 0;
    // The most bytes the receiver takes; a source that is told the size of
    // what comes (an HTTP server) refuses a larger one before it starts.
    virtual uint32_t room() const { return 0xFFFFFFFFul; }

protected:
    ~DataSink() {}
};

#endif
