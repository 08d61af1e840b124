// The DOS directory search (AH=4Eh find first, AH=4Fh find next).
//
// What DOS does and this reproduces:
// - the search runs over the folder named by the pattern's path and
//   matches the last component with the DOS wildcard rules;
// - plain files are always reported; hidden, system and folder entries only
//   when their bit is in the attribute mask; a mask of the volume bit alone
//   asks for the volume label, which the host does not have;
// - a folder other than the root starts with "." and "..", which a mask
//   with the folder bit reports like any other folder;
// - the search needs nothing but its record (the DTA) between the calls,
//   and a search that is given up needs no closing.
//
// A host folder can hold names that an 8.3 record cannot: a listing with
// wildcards skips names longer than 12 characters, since they could not be
// named back from the record.  A search for one exact name finds it
// whatever its length, with the name in the record cut to 12 characters.
//
// The host reads a folder through a stream.  A few streams stay open
// between calls so that a walk costs one pass; a record whose stream was
// closed meanwhile (a newer search took its place) opens the folder again
// and skips the entries it had passed.
#include "machine/posix/dos_host.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>

namespace {

const uint32_t searchFinished = 0xFFFFFFFFu;
// Positions 0 and 1 are "." and ".."; the folder's own entries follow.
const uint32_t firstHostEntry = 2;
const int openSearches = 4;

struct HostSearch {
    uint16_t id;  // 0 when the place is free
    DIR* stream;
    uint32_t position;
    uint32_t lastUse;
};

HostSearch searches[openSearches];
uint16_t nextSearchId = 1;
uint32_t useCounter = 0;

bool reportedAttributes(uint8_t attributes, uint16_t mask) {
    // Hidden, system and folder entries are found only when the search asks for them.
    const uint8_t askedFor = dosAttributeHidden | dosAttributeSystem | dosAttributeFolder;
    return (attributes & askedFor & ~mask) == 0;
}

void fill(DosSearchRecord& record, const char* name, const struct stat& status) {
    record.attribute = dosAttributesOf(name, status);
    dosStampOf(status.st_mtime, record.time, record.date);
    if (S_ISDIR(status.st_mode)) {
        record.size = 0;
    } else {
        record.size = static_cast<long long>(status.st_size) > 0xFFFFFFFFLL
                          ? 0xFFFFFFFFu
                          : static_cast<uint32_t>(status.st_size);
    }
    size_t length = strlen(name);
    if (length > 12)
        length = 12;
    memcpy(record.name, name, length);
    record.name[length] = '\0';
}

// Splits the pattern into the folder part (all before the last separator,
// with it) and the last component.
const char* lastComponent(const char* pattern) {
    const char* last = pattern;
    if (pattern[0] != '\0' && pattern[1] == ':')
        last = pattern + 2;
    for (const char* p = last; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/')
            last = p + 1;
    }
    return last;
}

// The host folder of the pattern; false with the DOS error when it is not
// a folder that exists.
bool folderOf(const char* pattern, char* folder, bool& isRoot, uint16_t& error) {
    const char* name = lastComponent(pattern);
    char dosFolder[sizeof(DosSearchRecord().searchPattern) + 1];
    size_t length = static_cast<size_t>(name - pattern);
    memcpy(dosFolder, pattern, length);
    dosFolder[length] = '\0';
    // "C:" alone, or nothing, is the current folder.
    if (length == 0 || (length == 2 && dosFolder[1] == ':')) {
        dosFolder[length] = '.';
        dosFolder[length + 1] = '\0';
    }
    HostPath resolved;
    if (!resolveDosPath(dosFolder, resolved, error))
        return false;
    struct stat status;
    if (!resolved.exists || stat(resolved.path, &status) != 0 || !S_ISDIR(status.st_mode)) {
        error = dosErrorPathNotFound;
        return false;
    }
    struct stat root;
    isRoot = stat("/", &root) == 0 && root.st_dev == status.st_dev && root.st_ino == status.st_ino;
    memcpy(folder, resolved.path, strlen(resolved.path) + 1);
    return true;
}

bool joinHost(char* out, const char* folder, const char* name) {
    size_t folderLength = strlen(folder);
    size_t nameLength = strlen(name);
    if (folderLength + nameLength + 2 > hostPathSize)
        return false;
    memcpy(out, folder, folderLength);
    size_t at = folderLength;
    if (at == 0 || out[at - 1] != '/')
        out[at++] = '/';
    memcpy(out + at, name, nameLength + 1);
    return true;
}

// One exact name, no wildcards: no stream is needed.
DosResult findExact(const char* folder, bool isRoot, const char* name, DosSearchRecord& record) {
    record.searchId = 0;
    record.searchPosition = searchFinished;
    char host[hostPathSize];
    char found[256];
    const char* shown = name;
    struct stat status;
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) {
        if (isRoot || !joinHost(host, folder, name) || stat(host, &status) != 0)
            return dosFailure(dosErrorNoMoreFiles);
    } else if (!joinHost(host, folder, name) || stat(host, &status) != 0) {
        // The name as spelled costs one look; only a name that is not there
        // in that spelling (or a link that leads nowhere) needs a pass over
        // the folder.
        if (!findNameNoCase(folder, name, found, sizeof found))
            return dosFailure(dosErrorNoMoreFiles);
        shown = found;
        if (!joinHost(host, folder, shown) || stat(host, &status) != 0)
            return dosFailure(dosErrorNoMoreFiles);
    }
    if (!S_ISDIR(status.st_mode) && !S_ISREG(status.st_mode))
        return dosFailure(dosErrorNoMoreFiles);
    if (!reportedAttributes(dosAttributesOf(shown, status), record.searchAttributes)) {
        return dosFailure(dosErrorNoMoreFiles);
    }
    fill(record, shown, status);
    return dosSuccess(0);
}

void release(HostSearch& search) {
    if (search.stream != nullptr)
        closedir(search.stream);
    search.stream = nullptr;
    search.id = 0;
}

HostSearch& claimPlace() {
    HostSearch* chosen = &searches[0];
    for (HostSearch& search : searches) {
        if (search.id == 0) {
            chosen = &search;
            break;
        }
        if (search.lastUse < chosen->lastUse)
            chosen = &search;
    }
    release(*chosen);
    return *chosen;
}

// Opens the record's folder again and skips what the record had passed.
HostSearch* reopen(DosSearchRecord& record, const char* folder) {
    HostSearch& search = claimPlace();
    search.stream = opendir(folder);
    if (search.stream == nullptr)
        return nullptr;
    search.id = nextSearchId++;
    if (nextSearchId == 0)
        nextSearchId = 1;
    if (record.searchPosition < firstHostEntry) {
        search.position = record.searchPosition;
    } else {
        search.position = firstHostEntry;
        while (search.position < record.searchPosition && readdir(search.stream) != nullptr)
            ++search.position;
        search.position = record.searchPosition;
    }
    record.searchId = search.id;
    return &search;
}

// Moves the search on to the next entry that matches and reports it.
DosResult advance(DosSearchRecord& record, HostSearch& search, const char* folder, bool isRoot) {
    const char* pattern = lastComponent(record.searchPattern);
    char host[hostPathSize];
    struct stat status;
    search.lastUse = ++useCounter;
    while (search.position < firstHostEntry) {
        const char* name = search.position == 0 ? "." : "..";
        ++search.position;
        if (isRoot || (record.searchAttributes & dosAttributeFolder) == 0 ||
            !dosNameMatches(pattern, name))
            continue;
        if (!joinHost(host, folder, name) || stat(host, &status) != 0)
            continue;
        fill(record, name, status);
        record.searchPosition = search.position;
        return dosSuccess(0);
    }
    for (;;) {
        errno = 0;
        dirent* entry = readdir(search.stream);
        if (entry == nullptr)
            break;
        ++search.position;
        const char* name = entry->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
            continue;
        if (strlen(name) > 12 || !dosNameMatches(pattern, name))
            continue;
        if (fstatat(dirfd(search.stream), name, &status, 0) != 0)
            continue;
        if (!S_ISDIR(status.st_mode) && !S_ISREG(status.st_mode))
            continue;
        if (!reportedAttributes(dosAttributesOf(name, status), record.searchAttributes))
            continue;
        fill(record, name, status);
        record.searchPosition = search.position;
        return dosSuccess(0);
    }
    release(search);
    record.searchId = 0;
    record.searchPosition = searchFinished;
    return dosFailure(dosErrorNoMoreFiles);
}

}  // namespace

DosResult dosFindFirst(const char* pattern, uint16_t attributes, DosSearchRecord& record) {
    memset(&record, 0, sizeof record);
    record.searchPosition = searchFinished;
    size_t length = pattern == nullptr ? 0 : strlen(pattern);
    if (length == 0 || length >= sizeof record.searchPattern)
        return dosFailure(dosErrorPathNotFound);
    memcpy(record.searchPattern, pattern, length + 1);
    record.searchAttributes = static_cast<uint8_t>(attributes);
    if ((attributes & 0xFF) == dosAttributeVolume)
        return dosFailure(dosErrorNoMoreFiles);

    const char* name = lastComponent(pattern);
    if (name[0] == '\0')
        return dosFailure(dosErrorNoMoreFiles);
    char folder[hostPathSize];
    bool isRoot;
    uint16_t error;
    if (!folderOf(pattern, folder, isRoot, error))
        return dosFailure(error);
    if (!dosHasWildcards(name))
        return findExact(folder, isRoot, name, record);

    HostSearch& search = claimPlace();
    search.stream = opendir(folder);
    if (search.stream == nullptr)
        return dosFailure(dosErrorOf(errno, dosErrorPathNotFound));
    search.id = nextSearchId++;
    if (nextSearchId == 0)
        nextSearchId = 1;
    search.position = 0;
    record.searchId = search.id;
    record.searchPosition = 0;
    return advance(record, search, folder, isRoot);
}

DosResult dosFindNext(DosSearchRecord& record) {
    dosWriteHeldBytes();
    if (record.searchPosition == searchFinished)
        return dosFailure(dosErrorNoMoreFiles);
    char folder[hostPathSize];
    bool isRoot;
    uint16_t error;
    if (!folderOf(record.searchPattern, folder, isRoot, error))
        return dosFailure(dosErrorNoMoreFiles);
    for (HostSearch& search : searches) {
        if (search.id != 0 && search.id == record.searchId &&
            search.position == record.searchPosition) {
            return advance(record, search, folder, isRoot);
        }
    }
    HostSearch* search = reopen(record, folder);
    if (search == nullptr) {
        record.searchPosition = searchFinished;
        return dosFailure(dosErrorNoMoreFiles);
    }
    return advance(record, *search, folder, isRoot);
}
