#include "net/export_source.h"

#include "text/path.h"

void ExportSource::keepEnd(const char* text, char* out, uint16_t size) {
    keepPathEnd(text, out, size);
}
