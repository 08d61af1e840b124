// Joining path parts with a chosen separator: backslash for local DOS
// paths, slash for paths on the FTP server.
#ifndef QUARVEL_TEXT_PATH_H
#define QUARVEL_TEXT_PATH_H

#include <stdint.h>

// The longest folder the program keeps for its cache or for an export
// source, with the terminator: room is left in a path of 128 for a language
// folder and an 8.3 name below it.
const uint16_t folderPathSize = 80;

// destination may be source.  No length limit: the caller sizes it.
void appendPathPart(char* destination, const char* source, const char* part, char separator);
void joinPath(char* destination, const char* source, const char* part);
void joinRemotePath(char* destination, const char* source, const char* part);
// The names of the export are DOS names, which know no letter case; a
// server's file system may know it.  Puts the other spelling of the file
// name (the part after the last slash) into path: capitals when it has a
// small letter, else small letters when it has a capital.  False when there
// is none.
bool otherSpelling(char* path);

#endif
