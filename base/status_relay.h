// A status sink whose target can change, so that the components that report
// progress are built once and their messages follow the mode of the run.
#ifndef QUARVEL_BASE_STATUS_RELAY_H
#define QUARVEL_BASE_STATUS_RELAY_H

#include "base/status_sink.h"

class StatusRelay : public StatusSink {
public:
    StatusRelay() : target(nullptr) {}
    void status(const char* text) override {
        if (target != nullptr) {
            target->status(text);
        }
    }
    void progress(const char* label, uint32_t bytes) override {
        if (target != nullptr) {
            target->progress(label, bytes);
        }
    }
    void setTarget(StatusSink* newTarget) { target = newTarget; }

private:
    StatusSink* target;
};

#endif
