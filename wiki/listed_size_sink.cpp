/*
 * Refuses a chunk longer than what is left whole, so the unsigned remainder never wraps.
 */
#include "wiki/listed_size_sink.h"

#include "base/error_text.h"

bool ListedSizeSink::write(const void* data, uint16_t length, ErrorText& error) {
    if (length > left) {
        error.set("%s: bad checksum", name);
        return false;
    }
    left -= length;
    return file.write(data, length, error);
}
