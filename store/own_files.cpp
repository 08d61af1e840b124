#include "store/own_files.h"

#include <stddef.h>

#include "text/dos_names.h"
#include "text/text_tools.h"

constexpr char OwnFiles::exportFile[];
constexpr char OwnFiles::listFile[];
constexpr char OwnFiles::indexFile[];
constexpr char OwnFiles::newExport[];
constexpr char OwnFiles::newList[];
constexpr char OwnFiles::newIndex[];
constexpr char OwnFiles::download[];

namespace {

constexpr const char* names[] = {OwnFiles::indexFile, OwnFiles::listFile, OwnFiles::exportFile,
                                 OwnFiles::newIndex,  OwnFiles::newList,  OwnFiles::newExport,
                                 OwnFiles::download};
constexpr size_t nameCount = sizeof names / sizeof names[0];

// The first letters of the names: most names from a list (pages start
// with P) are told apart by their first letter alone.
constexpr char firstLetters[] = {'I', 'F', 'W', '_'};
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

bool OwnFiles::holds(const char* name) {
    if (!isFirstLetter(toUpperAscii(name[0]))) {
        return false;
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
