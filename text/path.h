// Joining path parts with a chosen separator: backslash for local DOS
// paths, slash for paths on the FTP server.
#ifndef QUARVEL_TEXT_PATH_H
#define QUARVEL_TEXT_PATH_H

// destination may be source.  No length limit: the caller sizes it.
void appendPathPart(char* destination, const char* source, const char* part, char separator);
void joinPath(char* destination, const char* source, const char* part);
void joinRemotePath(char* destination, const char* source, const char* part);

#endif
