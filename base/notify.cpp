#include "base/notify.h"

#include <stdarg.h>
#include <stdio.h>

void notify(StatusSink& sink, const char* format, ...) {
    char message[notifyCapacity];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    sink.status(message);
}
