// The export source of the probe: serves the files of drive S: of a probe
// file system as the server's export, in blocks of a chosen size, and
// counts what it was asked for.
#ifndef QUARVEL_TESTS_PROBE_PROBE_SOURCE_H
#define QUARVEL_TESTS_PROBE_PROBE_SOURCE_H

#include <stdint.h>

#include "base/error_text.h"
#include "base/status_sink.h"
#include "net/export_source.h"
#include "tests/probe/probe_files.h"

class ProbeSource : public ExportSource {
public:
    static const uint16_t blockSize = 128;

    // The error text is the one the sinks report into, as the program's;
    // the progress of each transfer goes to status, block by block.
    ProbeSource(ProbeFiles* files, ErrorText* error, StatusSink* status);

    bool connect() override;
    void disconnect() override;
    void shutdown() override {}
    Outcome fetchText(const char* name, char* buffer, uint16_t size) override;
    bool fetchToSink(const char* name, DataSink& sink, const char* label) override;
    bool interrupted() override { return false; }
    void clearInterrupt() override {}
    const char* transferWord() const override { return "Copying"; }
    const char* transferredWord() const override { return "Copied"; }
    void describe(const char* name, char* out, uint16_t size) const override;

    uint16_t connections() const { return connectCount; }
    uint16_t fetches() const { return fetchCount; }

private:
    // S:\ and the name with backslashes, into path (ProbeFiles::pathSize).
    bool serverPath(const char* name, char* path) const;

    ProbeFiles* files;
    ErrorText* error;
    StatusSink* status;
    uint16_t connectCount;
    uint16_t fetchCount;
};

// Keeps the CRC-32 and the count of the status messages it is given.
class ProbeStatus : public StatusSink {
public:
    ProbeStatus();
    void status(const char* text) override;
    uint16_t count() const { return messages; }
    uint32_t crc() const;

private:
    uint16_t messages;
    uint32_t sum;
};

#endif
