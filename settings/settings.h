// The settings record and the reading of QUARVEL.CFG.
#ifndef QUARVEL_SETTINGS_SETTINGS_H
#define QUARVEL_SETTINGS_SETTINGS_H

#include <stdint.h>

#include "text/dos_names.h"
#include "text/path.h"

struct KeyValueLine;

// What QUARVEL.CFG said, as it was read: a value longer than its field is
// cut.  Each field is as long as its user keeps; the remote source checks
// that the server's values fit its lines and paths.
struct Settings {
    // A host name or a dotted address, as messages show it.
    static const uint16_t serverSize = 80;
    // USER and PASSWORD, each sent on one FTP command line.
    static const uint16_t loginSize = 40;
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

    Settings();  // the defaults
};

// False when a CODEPAGE value was not 437 or 852 (the reading goes on).
bool parseSettings(Settings& settings, const char* text);
uint16_t valueAsNumber(const KeyValueLine& line);

#endif
