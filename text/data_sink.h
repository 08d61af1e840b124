// A receiver of downloaded bytes, handed every block of a transfer in order.
#ifndef QUARVEL_TEXT_DATA_SINK_H
#define QUARVEL_TEXT_DATA_SINK_H

#include <stdint.h>

class ErrorText;

class DataSink {
public:
    // False when the receiver failed; it has put the reason into error.
    virtual bool write(const void* data, uint16_t length, ErrorText& error) = 0;

protected:
    ~DataSink() {}
};

#endif
