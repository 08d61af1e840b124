// Where progress and status lines go: the console, the browser's status
// line, or nowhere.
#ifndef QUARVEL_BASE_STATUS_SINK_H
#define QUARVEL_BASE_STATUS_SINK_H

class StatusSink {
public:
    virtual void status(const char* text) = 0;

protected:
    ~StatusSink() {}
};

#endif
