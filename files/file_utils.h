// File helpers written against the FileSystem service only.
#ifndef QUARVEL_FILES_FILE_UTILS_H
#define QUARVEL_FILES_FILE_UTILS_H

#include "platform/services.h"

// Bytes read in one read of at most capacity bytes, or -1.
int32_t readFile(FileSystem& files, const char* path, void* buffer, uint16_t capacity);
// readFile of size - 1 bytes, then a NUL; -1 leaves the buffer unchanged.
int32_t readTextFile(FileSystem& files, const char* path, char* buffer, uint16_t size);
// The whole file, committed to the disk before it is closed.
bool writeFile(FileSystem& files, const char* path, const void* data, uint16_t length);
bool folderExists(FileSystem& files, const char* path);
bool makeFolders(FileSystem& files, const char* path);

#endif
