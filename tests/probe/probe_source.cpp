/*
 * Both fetches raise the count first, turn the name into a drive path and give up on a negative
 * handle before any reading. Text lands in the caller's buffer, while a sink gets the file block
 * by block, with progress told after each block it took.
 */
#include "tests/probe/probe_source.h"

#include <string.h>

#include "base/error_text.h"
#include "text/crc32.h"
#include "text/data_sink.h"

ProbeSource::ProbeSource(ProbeFiles* newFiles, ErrorText* newError, StatusSink* newStatus)
    : files(newFiles), error(newError), status(newStatus), connectCount(0), fetchCount(0) {}

bool ProbeSource::connect() {
    ++connectCount;
    return true;
}

void ProbeSource::disconnect() {}

// The longest name that fits has 24 characters: with the drive prefix and the terminator it fills
// all 28 bytes of pathSize.
bool ProbeSource::serverPath(const char* name, char* path) const {
    if (strlen(name) + 3u >= ProbeFiles::pathSize) {
        return false;
    }
    strcpy(path, "S:\\");
    strcat(path, name);
    for (char* p = path; *p != '\0'; ++p) {
        if (*p == '/') {
            *p = '\\';
        }
    }
    return true;
}

Outcome ProbeSource::fetchText(const char* name, char* buffer, uint16_t size) {
    ++fetchCount;
    char path[ProbeFiles::pathSize];
    int16_t handle = serverPath(name, path) ? files->openRead(path) : -1;
    if (handle < 0) {
        return Outcome::missing;
    }
    uint16_t used = 0;
    // One byte stays free for the terminator, so size must be at least 1. With size 300 a long
    // file is read as 128, 128 and 43 bytes.
    while (used + 1u < size) {
        uint16_t room = static_cast<uint16_t>(size - 1u - used);
        int32_t got = files->read(handle, buffer + used, room < blockSize ? room : blockSize);
        if (got <= 0) {
            break;
        }
        used = static_cast<uint16_t>(used + got);
    }
    buffer[used] = '\0';
    files->close(handle);
    return Outcome::fetched;
}

bool ProbeSource::fetchToSink(const char* name, DataSink& sink, const char* label) {
    ++fetchCount;
    char path[ProbeFiles::pathSize];
    int16_t handle = serverPath(name, path) ? files->openRead(path) : -1;
    if (handle < 0) {
        return false;
    }
    char block[blockSize];
    bool ok = true;
    uint32_t done = 0;
    for (;;) {
        int32_t got = files->read(handle, block, blockSize);
        if (got <= 0) {
            // Zero is the end of the file, a negative count a failed read.
            ok = got == 0;
            break;
        }
        if (!sink.write(block, static_cast<uint16_t>(got), *error)) {
            ok = false;
            break;
        }
        done += static_cast<uint32_t>(got);
        status->progress(label, done);
    }
    files->close(handle);
    return ok;
}

void ProbeSource::describe(const char* name, char* out, uint16_t size) const {
    keepEnd(name, out, size);
}

ProbeStatus::ProbeStatus() : messages(0), sum(0) {}

void ProbeStatus::status(const char* text) {
    ++messages;
    Crc32 crc;
    crc.reset();
    crc.update(text, strlen(text));
    // The factor makes the order of the messages count too.
    sum = sum * 31u + crc.value();
}

uint32_t ProbeStatus::crc() const {
    return sum;
}
