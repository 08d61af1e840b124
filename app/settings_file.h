// The reading of QUARVEL.CFG at start: the text the settings are parsed
// from, and the files refused before any of it is taken.
#ifndef QUARVEL_APP_SETTINGS_FILE_H
#define QUARVEL_APP_SETTINGS_FILE_H

#include <stdint.h>

#include "platform/services.h"

class ErrorText;

// The start reads this many bytes of the file, and a remark or a blank line
// past them costs nothing; a setting there is refused, never cut off.
const uint16_t settingsTextLimit = 2047;

enum class SettingsRead : uint8_t {
    read,     // text holds the settings, terminated
    missing,  // there is no such file: the defaults stand
    refused,  // the error text names the file and what is wrong with it
};

// text has room for settingsTextLimit bytes and a terminator.  A file that
// is UTF-16, holds a zero byte before any Ctrl-Z (which would end the text
// early, silently), or holds a setting past the limit, is refused.
SettingsRead readSettingsFile(FileSystem& files, const char* path, char* text, ErrorText& error);

#endif
