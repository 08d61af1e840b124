#ifndef QUARVEL_BASE_NOTIFY_H
#define QUARVEL_BASE_NOTIFY_H

#include "base/portability.h"
#include "base/status_sink.h"

const unsigned notifyCapacity = 160;

// Formats a status message (at most 159 characters) and hands it to the sink.
void notify(StatusSink& sink, const char* format, ...) QUARVEL_PRINTF_FORMAT(2, 3);

#endif
