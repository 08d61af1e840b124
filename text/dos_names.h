// Checks on the names that become paths in the cache folder.  Language
// codes and file names reach the store from the command line, QUARVEL.CFG,
// WIKI.INI and FILES.LST, that is from the user and from the server; a name
// that walks out of the language folder ("..\..\X.EXE"), names a drive
// ("C:X"), holds a wildcard or is a DOS device (CON, NUL, LPT1.TXT, ...)
// must never reach the file system.
#ifndef QUARVEL_TEXT_DOS_NAMES_H
#define QUARVEL_TEXT_DOS_NAMES_H

#include <stdint.h>

// True for the DOS device names CON, PRN, AUX, NUL, CLOCK$, COM1 to COM9
// and LPT1 to LPT9 in any letter case, with or without an extension: DOS
// opens the device for any of them, whatever folder the path names.
bool isDeviceName(const char* name);

// One to three ASCII letters or digits, not a device name: a language code
// that names a folder directly under the cache folder.
bool isLanguageCode(const char* code);
// A language code with its terminator.
const uint16_t languageCodeSize = 4;

// A plain 8.3 name: one to eight characters, optionally a dot and one to
// three more; letters, digits and the punctuation DOS allows in names
// (! # $ % & ' ( ) - @ ^ _ ` { } ~); no separator, drive colon, wildcard,
// blank, control or non-ASCII byte, no second dot, not a device name.
bool isPlainFileName(const char* name);

// The same for a name that ends at a separator instead (one folder or file
// of a relative path): true when a plain name starts at name and ends
// right before the separator or the end of the text; end is then set there.
bool isPlainNameBefore(const char* name, char separator, const char*& end);

#endif
