// The settings record and the reading of QUARVEL.CFG.
#ifndef QUARVEL_SETTINGS_SETTINGS_H
#define QUARVEL_SETTINGS_SETTINGS_H

#include <stdint.h>

struct KeyValueLine;

struct Settings {
    char server[80];
    uint16_t port;
    char user[40];
    char password[40];
    char path[80];
    char lang[4];
    uint16_t codePage;
    char cache[64];
    // A folder that holds the export, read instead of the FTP server when
    // it is not empty (a floppy, a CD-ROM, a network drive).
    char source[80];
    // An HTTP proxy, host:port, through which an http or https SOURCE is
    // read.
    char proxy[80];
    // USER or PASSWORD stands in the file: an http source sends them, the
    // defaults of an anonymous FTP login it never does.
    bool loginGiven;

    Settings();  // the defaults
};

// False when a CODEPAGE value was not 437 or 852 (the reading goes on).
bool parseSettings(Settings& settings, const char* text);
uint16_t valueAsNumber(const KeyValueLine& line);

#endif
