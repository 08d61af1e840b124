// Where progress and status lines go: the console, the browser's status
// line, or nowhere.
#ifndef QUARVEL_BASE_STATUS_SINK_H
#define QUARVEL_BASE_STATUS_SINK_H

#include <stdint.h>

class StatusSink {
public:
    virtual void status(const char* text) = 0;
    // How far the transfer of one file under label has come, in bytes: the
    // one way a count of bytes travels, from the FTP and HTTP clients and
    // the folder copy alike.  A sink that keeps no line for it shows it as
    // a status line of its own, "EN P0000042.TXT  2048 bytes".
    virtual void progress(const char* label, uint32_t bytes);

protected:
    ~StatusSink() {}
};

#endif
