/*
 * Gives sinks without a progress display of their own a formatted status line.
 */
#include "base/status_sink.h"

#include "base/format_text.h"

void StatusSink::progress(const char* label, uint32_t bytes) {
    char message[160];
    formatText(message, sizeof message, "%s  %lu bytes", label, static_cast<unsigned long>(bytes));
    status(message);
}
