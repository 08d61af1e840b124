#include "text/dos_names.h"

#include <string.h>

#include "text/text_tools.h"

namespace {

bool isLetterOrDigit(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool isNameCharacter(char c) {
    if (isLetterOrDigit(c)) {
        return true;
    }
    switch (c) {
        case '!':
        case '#':
        case '$':
        case '%':
        case '&':
        case '\'':
        case '(':
        case ')':
        case '-':
        case '@':
        case '^':
        case '_':
        case '`':
        case '{':
        case '}':
        case '~':
            return true;
        default:
            return false;
    }
}

}  // namespace

bool isDeviceName(const char* name) {
    // The device is chosen by the part before the dot alone.
    char base[9];
    uint16_t length = 0;
    while (name[length] != '\0' && name[length] != '.') {
        // A seventh character: no device has so long a name.
        if (length == 6) {
            return false;
        }
        base[length] = toUpperAscii(name[length]);
        ++length;
    }
    base[length] = '\0';
    // Every device name has 3, 4 or 6 characters: most names are none, and
    // are told so before the comparisons.
    if (length != 3 && length != 4 && length != 6) {
        return false;
    }
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$"};
    for (uint16_t i = 0; i < sizeof devices / sizeof devices[0]; ++i) {
        if (strcmp(base, devices[i]) == 0) {
            return true;
        }
    }
    return length == 4 && (strncmp(base, "COM", 3) == 0 || strncmp(base, "LPT", 3) == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

bool isLanguageCode(const char* code) {
    uint16_t length = 0;
    while (code[length] != '\0') {
        if (length == languageCodeSize - 1 || !isLetterOrDigit(code[length])) {
            return false;
        }
        ++length;
    }
    return length > 0 && !isDeviceName(code);
}

bool isPlainFileName(const char* name) {
    const char* end = name;
    return isPlainNameBefore(name, '\0', end);
}

bool isPlainNameBefore(const char* name, char separator, const char*& end) {
    uint16_t baseLength = 0;
    const char* p = name;
    while (isNameCharacter(*p)) {
        ++baseLength;
        ++p;
    }
    if (baseLength == 0 || baseLength > 8) {
        return false;
    }
    if (*p == '.') {
        ++p;
        uint16_t extensionLength = 0;
        while (isNameCharacter(*p)) {
            ++extensionLength;
            ++p;
        }
        if (extensionLength == 0 || extensionLength > 3) {
            return false;
        }
    }
    if (*p != '\0' && *p != separator) {
        return false;
    }
    // The device is named by the part before the dot: copied, it is told
    // apart from a longer path that goes on after the separator.
    char part[13];
    const uint16_t length = static_cast<uint16_t>(p - name);
    memcpy(part, name, length);
    part[length] = '\0';
    if (isDeviceName(part)) {
        return false;
    }
    end = p;
    return true;
}
