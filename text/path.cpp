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
