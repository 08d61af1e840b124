// The settings record and the reading of QUARVEL.CFG.
#ifndef QUARVEL_SETTINGS_SETTINGS_H
#define QUARVEL_SETTINGS_SETTINGS_H

#include <stdint.h>

struct KeyValueLine;

struct Settings {
    // Each text holds one character less than its size.  A longer value is
    // refused, never cut: a cut folder or login names something else.
    char server[80];
    uint16_t port;
    char user[64];
    char password[64];
    char path[80];
    char lang[4];
    uint16_t codePage;
    // As long as the cache store keeps a folder.
    char cache[80];
    // A folder that holds the export, read instead of the FTP server when
    // it is not empty (a floppy, a CD-ROM, a network drive).
    char source[80];

    Settings();  // the defaults
};

// The first value of QUARVEL.CFG that cannot be used.
struct SettingsProblem {
    enum Kind : uint8_t {
        none,
        codePage,  // CODEPAGE is not 437 or 852
        port,      // PORT is not 1 to 65535
        tooLong,   // the value of key is longer than longest characters
    };
    Kind kind;
    const char* key;
    uint16_t longest;

    SettingsProblem() : kind(none), key(""), longest(0) {}
};

// False when a value cannot be used (the reading goes on; the first such
// value is described in problem when one is given).  SOURCE is cut to its
// field: the start-up refuses a value that fills it.
bool parseSettings(Settings& settings, const char* text, SettingsProblem* problem = nullptr);
// The whole number of a line's value (blanks, an optional sign, digits up
// to the first other character), when it lies within low and high.
bool valueInRange(const KeyValueLine& line, uint16_t low, uint16_t high, uint16_t& value);

#endif
