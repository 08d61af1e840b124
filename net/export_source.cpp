#include "net/export_source.h"

#include <string.h>

#include "text/text_tools.h"

void ExportSource::keepEnd(const char* text, char* out, uint16_t size) {
    if (size == 0) {
        return;
    }
    size_t length = strlen(text);
    if (length < size || size < 4) {
        copyBounded(out, text, size);
        return;
    }
    size_t tail = static_cast<size_t>(size - 4);
    memcpy(out, "...", 3);
    memcpy(out + 3, text + length - tail, tail + 1);
}
