// A status sink that keeps every line, and a data sink that keeps every
// byte, for the tests of the export sources.
#ifndef QUARVEL_TESTS_SUPPORT_RECORDING_SINKS_H
#define QUARVEL_TESTS_SUPPORT_RECORDING_SINKS_H

#include <cstdint>
#include <string>
#include <vector>

#include "base/status_sink.h"
#include "text/data_sink.h"

class RecordingStatus : public StatusSink {
public:
    void status(const char* text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

class StringSink : public DataSink {
public:
    // space: what room() tells a source; the sink itself takes everything.
    explicit StringSink(uint32_t space = 0xFFFFFFFFul) : space(space) {}
    bool write(const void* data, uint16_t length, ErrorText&) override {
        bytes.append(static_cast<const char*>(data), length);
        return true;
    }
    uint32_t room() const override { return space; }
    std::string bytes;
    uint32_t space;
};

#endif
