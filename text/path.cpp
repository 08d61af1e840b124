#include "text/path.h"

#include <string.h>

void appendPathPart(char* destination, const char* source, const char* part, char separator) {
    if (destination != source)
        strcpy(destination, source);
    size_t length = strlen(destination);
    if (length == 0 || destination[length - 1] != separator) {
        destination[length] = separator;
        destination[length + 1] = '\0';
    }
    strcat(destination, part);
}

void joinPath(char* destination, const char* source, const char* part) {
    appendPathPart(destination, source, part, '\\');
}

void joinRemotePath(char* destination, const char* source, const char* part) {
    appendPathPart(destination, source, part, '/');
}

// The names of the export are DOS names, which know no letter case; the
// server's file system may know it.  The other spelling of the file name
// (the part after the last slash): in capitals when it has a small letter,
// else in small letters when it has a capital.  False when there is none.
bool otherSpelling(char* path) {
    char* name = strrchr(path, '/');
    name = name != nullptr ? name + 1 : path;
    bool small = false;
    bool capital = false;
    for (const char* p = name; *p != '\0'; ++p) {
        small = small || (*p >= 'a' && *p <= 'z');
        capital = capital || (*p >= 'A' && *p <= 'Z');
    }
    if (!small && !capital) {
        return false;
    }
    for (char* p = name; *p != '\0'; ++p) {
        if (small && *p >= 'a' && *p <= 'z') {
            *p = static_cast<char>(*p - 'a' + 'A');
        } else if (!small && *p >= 'A' && *p <= 'Z') {
            *p = static_cast<char>(*p - 'A' + 'a');
        }
    }
    return true;
}
