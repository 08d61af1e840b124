// The wildcard rules of the DOS directory search.  DOS compares a name and a
// pattern as two fields, the name and the extension, each on its own: a ?
// stands for any one character or for nothing at the end of the field (the
// blank padding of the 8.3 form), and a * fills the rest of its field, so
// that whatever follows it in the same field is ignored.  *.* therefore
// matches every name, "." and ".." included, and a pattern without a dot
// matches names without an extension only.  Letter case does not matter.
#include "machine/posix/dos_host.h"

#include <cstring>

namespace {

struct Field {
    const char* start;
    size_t length;
};

char upperAscii(char ch) {
    return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
}

// Splits at the last dot.  "." and "..", and a name that begins with its
// only dot (a host's hidden name), have no extension.
void split(const char* text, Field& name, Field& extension) {
    size_t length = strlen(text);
    const char* dot = strrchr(text, '.');
    if (dot == nullptr || dot == text || strcmp(text, "..") == 0) {
        name.start = text;
        name.length = length;
        extension.start = text + length;
        extension.length = 0;
        return;
    }
    name.start = text;
    name.length = static_cast<size_t>(dot - text);
    extension.start = dot + 1;
    extension.length = length - name.length - 1;
}

bool fieldMatches(const Field& pattern, const Field& name) {
    size_t at = 0;
    for (size_t i = 0; i < pattern.length; ++i) {
        char wanted = pattern.start[i];
        if (wanted == '*')
            return true;
        if (wanted == '?') {
            if (at < name.length)
                ++at;
            continue;
        }
        if (at >= name.length || upperAscii(wanted) != upperAscii(name.start[at]))
            return false;
        ++at;
    }
    return at == name.length;
}

}  // namespace

bool dosHasWildcards(const char* name) {
    return strchr(name, '*') != nullptr || strchr(name, '?') != nullptr;
}

bool dosNameMatches(const char* pattern, const char* name) {
    Field patternName, patternExtension, nameName, nameExtension;
    split(pattern, patternName, patternExtension);
    split(name, nameName, nameExtension);
    return fieldMatches(patternName, nameName) && fieldMatches(patternExtension, nameExtension);
}
