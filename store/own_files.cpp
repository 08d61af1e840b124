#include "store/own_files.h"

#include <stddef.h>
#include <string.h>

#include "text/dos_names.h"
#include "text/text_tools.h"

constexpr char OwnFiles::exportFile[];
constexpr char OwnFiles::listFile[];
constexpr char OwnFiles::indexFile[];
constexpr char OwnFiles::newExport[];
constexpr char OwnFiles::newList[];
constexpr char OwnFiles::newIndex[];
constexpr char OwnFiles::downloadPattern[];
constexpr char OwnFiles::lock[];

namespace {

constexpr const char* names[] = {
    OwnFiles::indexFile, OwnFiles::listFile,  OwnFiles::exportFile, OwnFiles::newIndex,
    OwnFiles::newList,   OwnFiles::newExport, OwnFiles::lock,       OwnFiles::downloadPattern};
constexpr size_t nameCount = sizeof names / sizeof names[0];

// The first letters of the names: most names from a list (pages start
// with P) are told apart by their first letter alone.
constexpr char firstLetters[] = {'I', 'F', 'W', 'Q', '_'};
constexpr size_t letterCount = sizeof firstLetters;

constexpr bool isFirstLetter(char letter) {
    for (size_t i = 0; i < letterCount; ++i) {
        if (firstLetters[i] == letter) {
            return true;
        }
    }
    return false;
}

constexpr bool inCapitals(const char* name) {
    for (; *name != '\0'; ++name) {
        if (*name >= 'a' && *name <= 'z') {
            return false;
        }
    }
    return true;
}

constexpr bool everyNameShortcut() {
    for (size_t i = 0; i < nameCount; ++i) {
        if (!isFirstLetter(names[i][0]) || !inCapitals(names[i])) {
            return false;
        }
    }
    return true;
}

// A name whose first letter the shortcut does not know would pass for a
// page's: the shortcut grows with the list.
static_assert(everyNameShortcut(), "each own file is in capitals and its first letter is listed");

}  // namespace

void OwnFiles::downloadFileName(uint16_t number, char out[13]) {
    static const char hex[] = "0123456789ABCDEF";
    memcpy(out, "_NEW0000.TMP", 13);
    for (int i = 7; i >= 4; --i) {
        out[i] = hex[number & 0x0Fu];
        number = static_cast<uint16_t>(number >> 4);
    }
}

bool OwnFiles::isDownload(const char* name) {
    // The pattern's "*" spans whatever stands between its two ends.
    const size_t length = strlen(name);
    return length >= 8 && compareNoCase(name + length - 4, ".TMP") == 0 &&
           toUpperAscii(name[0]) == '_' && toUpperAscii(name[1]) == 'N' &&
           toUpperAscii(name[2]) == 'E' && toUpperAscii(name[3]) == 'W';
}

bool OwnFiles::holds(const char* name) {
    if (!isFirstLetter(toUpperAscii(name[0]))) {
        return false;
    }
    if (isDownload(name)) {
        return true;
    }
    for (size_t i = 0; i < nameCount; ++i) {
        if (compareNoCase(name, names[i]) == 0) {
            return true;
        }
    }
    return false;
}

bool OwnFiles::listable(const char* name) {
    return isPlainFileName(name) && (compareNoCase(name, indexFile) == 0 || !holds(name));
}
