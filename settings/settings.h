// The settings record and the reading of QUARVEL.CFG.
#ifndef QUARVEL_SETTINGS_SETTINGS_H
#define QUARVEL_SETTINGS_SETTINGS_H

#include <stdint.h>

#include "text/dos_names.h"
#include "text/path.h"

struct KeyValueLine;

// What QUARVEL.CFG said, as it was read.  Each field is as long as its user
// keeps; a longer value is refused, never cut, as a cut login or folder
// names something else (CACHE and SOURCE are cut one character past what
// their users keep, for the start-up to refuse with its own words).  The
// remote source checks that the server's values fit its lines and paths.
struct Settings {
    // A host name or a dotted address, as messages show it.
    static const uint16_t serverSize = 80;
    // USER and PASSWORD, each sent on one FTP command line: a password of
    // 63 characters is no rare thing.
    static const uint16_t loginSize = 64;
    // The export's folder on the server, which names of 12 characters join.
    static const uint16_t exportPathSize = 80;

    char server[serverSize];
    uint16_t port;
    char user[loginSize];
    char password[loginSize];
    char path[exportPathSize];
    // The language opened at start; the wiki core checks it when it opens it.
    char lang[languageCodeSize];
    uint16_t codePage;
    // One character more than the cache store keeps, so that a folder too
    // long for it is refused whole rather than cut to some other folder.
    char cache[folderPathSize + 1];
    // A folder that holds the export, read instead of the FTP server when
    // it is not empty (a floppy, a CD-ROM, a network drive).
    char source[folderPathSize];
    // An HTTP proxy, host:port, through which an http or https SOURCE is
    // read.
    char proxy[serverSize];
    // USER or PASSWORD stands in the file: an http source sends them, the
    // defaults of an anonymous FTP login it never does.
    bool loginGiven;
    // The first line that is neither a setting nor a remark (a key spelled
    // wrong, an equals sign left out), by its number from 1 and its first
    // word, never its value: 0 when there is none.  Such a line is skipped
    // as before, but a command that then fails names it, since the default
    // it left in force may be why.
    static const uint16_t strayWordSize = 16;
    uint16_t strayLine;
    char strayWord[strayWordSize];

    Settings();  // the defaults
};

// The first value of QUARVEL.CFG that cannot be used.
struct SettingsProblem {
    enum Kind : uint8_t {
        none,
        codePage,  // CODEPAGE is not a code page acceptCodePage takes
        port,      // PORT is not 1 to 65535
        tooLong,   // the value of key is longer than longest characters
    };
    Kind kind;
    const char* key;
    uint16_t longest;

    SettingsProblem() : kind(none), key(""), longest(0) {}
};

// False when a value cannot be used (the reading goes on; the first such
// value is described in problem when one is given).  CACHE and SOURCE are
// cut to their fields: the start-up refuses a value too long for its user.
bool parseSettings(Settings& settings, const char* text, SettingsProblem* problem = nullptr);
// The whole number of a line's value (blanks, an optional sign, digits up
// to the first other character), when it lies within low and high and no
// other digit follows it after blanks.
bool valueInRange(const KeyValueLine& line, uint16_t low, uint16_t high, uint16_t& value);

#endif
