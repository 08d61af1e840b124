#include "text/path.h"

#include <string.h>

#include "base/error_text.h"
#include "text/text_tools.h"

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

void keepPathEnd(const char* text, char* out, uint16_t size) {
    if (size == 0) {
        return;
    }
    size_t length = strlen(text);
    if (length < size || size < 4) {
        copyBounded(out, text, size);
        return;
    }
    size_t tail = static_cast<size_t>(size - 4);
    memcpy(out, "...", 3);
    memcpy(out + 3, text + length - tail, tail + 1);
}

void setPathMessage(ErrorText& error, const char* before, const char* path, const char* after) {
    size_t fixed = strlen(before) + strlen(after);
    uint16_t room = static_cast<uint16_t>(
        fixed < ErrorText::capacity - 1 ? ErrorText::capacity - 1 - fixed : 0);
    char shown[ErrorText::capacity];
    keepPathEnd(path, shown, static_cast<uint16_t>(room + 1));
    error.set("%s%s%s", before, shown, after);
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
