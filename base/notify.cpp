/*
 * The message lives on the stack during the call, so a sink that keeps it must copy it.
 */
#include "base/notify.h"

#include <stdarg.h>

#include "base/format_text.h"

void notify(StatusSink& sink, const char* format, ...) {
    char message[notifyCapacity];
    va_list arguments;
    va_start(arguments, format);
    formatTextList(message, sizeof message, format, arguments);
    va_end(arguments);
    sink.status(message);
}
