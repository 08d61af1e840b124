/*
 * The default progress line goes through notify back into the sink's own status.
 */
#include "base/status_sink.h"

#include "base/notify.h"

void StatusSink::progress(const char* label, uint32_t bytes) {
    notify(*this, "%s  %lu bytes", label, static_cast<unsigned long>(bytes));
}
