// Writes a download to a file and measures its size and CRC-32 on the way.
#ifndef QUARVEL_FILES_FILE_SINK_H
#define QUARVEL_FILES_FILE_SINK_H

#include "platform/services.h"
#include "text/crc32.h"
#include "text/data_sink.h"

class FileSink : public DataSink {
public:
    explicit FileSink(FileSystem* files);
    bool open(const char* path);
    bool write(const void* data, uint16_t length, ErrorText& error) override;
    // What was written goes to the disk (see FileSystem::commit).
    bool commit();
    bool close();
    bool isOpen() const { return handle >= 0; }
    uint32_t crcValue() const { return crc.value(); }
    uint32_t byteCount() const { return size; }

private:
    FileSystem* files;
    int16_t handle;
    Crc32 crc;
    uint32_t size;
};

#endif
