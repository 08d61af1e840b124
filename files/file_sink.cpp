/*
 * Takes one file from open through write and commit to close; its size and CRC stay readable until
 * the next open.
 */
#include "files/file_sink.h"

#include "base/error_text.h"

FileSink::FileSink(FileSystem* newFiles) : files(newFiles), handle(-1), size(0) {}

bool FileSink::open(const char* path) {
    crc.reset();
    size = 0;
    handle = files->create(path);
    return handle >= 0;
}

bool FileSink::write(const void* data, uint16_t length, ErrorText& error) {
    size += length;
    crc.update(data, length);
    int32_t written = files->write(handle, data, length);
    // A negative result fails here too, even for length 0.
    if (written < static_cast<int32_t>(length)) {
        error.set("Disk full?");
        return false;
    }
    return true;
}

bool FileSink::commit() {
    return handle >= 0 && files->commit(handle);
}

bool FileSink::close() {
    if (handle < 0)
        return true;
    bool closed = files->close(handle);
    // Cleared even when closing failed, so a second close just returns true.
    handle = -1;
    return closed;
}
