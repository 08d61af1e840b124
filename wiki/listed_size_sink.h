// Passes a download on to the file only up to the size its line gives.  A
// server that sends without end would otherwise fill the disk; a file
// longer than its line cannot match it, so the transfer ends at once.
#ifndef QUARVEL_WIKI_LISTED_SIZE_SINK_H
#define QUARVEL_WIKI_LISTED_SIZE_SINK_H

#include <stdint.h>

#include "text/data_sink.h"

class ListedSizeSink : public DataSink {
public:
    ListedSizeSink(DataSink& target, uint32_t listedSize, const char* shownName)
        : file(target), left(listedSize), name(shownName) {}
    bool write(const void* data, uint16_t length, ErrorText& error) override;
    uint32_t room() const override { return left; }

private:
    DataSink& file;
    uint32_t left;
    const char* name;
};

#endif
