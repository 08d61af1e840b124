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

#include <stdint.h>

class ErrorText;

// text, or when it is longer than size - 1 characters its end after "...":
// the end of a path names the file.
void keepPathEnd(const char* text, char* out, uint16_t size);
// The message before, path, after, with the path shortened from its start
// so that the whole message fits the error text: cut at its end, the
// message would lose its reason and the file name both.
void setPathMessage(ErrorText& error, const char* before, const char* path, const char* after);

#endif
