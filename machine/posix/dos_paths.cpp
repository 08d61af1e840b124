// DOS paths on the host file system.  The host is drive C: and its root is
// C:\.  DOS takes both \ and / as separators and does not care about letter
// case, while the host does: each component is therefore looked up as
// spelled first and, when that fails, matched without regard to case
// against what the folder holds.  A final component that does not exist is
// kept as spelled, so that a file the program creates gets the name the
// program wrote.  A path without a leading separator is relative to the
// current folder, as on DOS.
#include "machine/posix/dos_host.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isSeparator(char ch) {
    return ch == '\\' || ch == '/';
}

char lowerAscii(char ch) {
    return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
}

// Characters DOS never accepts inside a name: the wildcards, which only the
// directory search understands, and the control range.
bool validComponent(const char* name) {
    for (const char* p = name; *p != '\0'; ++p) {
        unsigned char ch = static_cast<unsigned char>(*p);
        if (ch == '*' || ch == '?' || ch < 0x20)
            return false;
    }
    return true;
}

bool append(char* path, size_t& length, const char* text) {
    size_t add = strlen(text);
    if (length + add + 1 > hostPathSize)
        return false;
    memcpy(path + length, text, add + 1);
    length += add;
    return true;
}

}  // namespace

bool sameNameNoCase(const char* a, const char* b) {
    while (*a != '\0' && lowerAscii(*a) == lowerAscii(*b)) {
        ++a;
        ++b;
    }
    return *a == '\0' && *b == '\0';
}

namespace {

// What the last folder read holds, so that the next name looked for in it
// costs a look in a table instead of another pass over the folder: a
// download makes a new name in the language folder for every page, and
// each would otherwise read the whole folder again.  The memory belongs to
// one folder, as spelled and as the host identifies it (device, inode and
// both time stamps): any change by another program shows in those, and
// the program's own changes are put into it by FolderChange.  It is
// static, below 64 KB: a DOS call takes no memory from the program.
struct FolderMemory {
    static const uint32_t storeSize = 32768;
    static const uint32_t slotCount = 4096;  // at most half of them used
    static const uint32_t emptySlot = 0;
    static const uint32_t removedSlot = 0xFFFFFFFFu;

    bool valid;
    char folder[hostPathSize];
    dev_t device;
    ino_t inode;
    struct timespec modified;
    struct timespec changed;
    uint32_t storeUsed;
    uint32_t slotsUsed;  // removed slots included
    // Offset + 1 of the last name removed, whose bytes a new name of no
    // more characters takes (0 for none): a download creates _NEW.TMP and
    // renames it away for every page, and the store must not grow by it.
    uint32_t freedEntry;
    // Offset + 1 of a name in the store; the byte before each name counts
    // the names in the folder that are the same without regard to case.
    uint32_t slots[slotCount];
    char store[storeSize];
};

FolderMemory memory;

uint32_t hashNoCase(const char* name) {
    uint32_t hash = 2166136261u;
    for (; *name != '\0'; ++name) {
        hash ^= static_cast<uint8_t>(lowerAscii(*name));
        hash *= 16777619u;
    }
    return hash;
}

bool sameStamp(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool snapshotMatches(const struct stat& status) {
    return memory.device == status.st_dev && memory.inode == status.st_ino &&
           sameStamp(memory.modified, status.st_mtim) && sameStamp(memory.changed, status.st_ctim);
}

void takeSnapshot(const struct stat& status) {
    memory.device = status.st_dev;
    memory.inode = status.st_ino;
    memory.modified = status.st_mtim;
    memory.changed = status.st_ctim;
}

// True when the memory holds this folder as it is now.
bool memoryCurrent(const char* folder) {
    if (!memory.valid || strcmp(memory.folder, folder) != 0)
        return false;
    struct stat status;
    return stat(folder, &status) == 0 && S_ISDIR(status.st_mode) && snapshotMatches(status);
}

// The slot of the name's key, or the empty slot where it would go.
uint32_t slotOf(const char* name) {
    uint32_t at = hashNoCase(name) & (FolderMemory::slotCount - 1);
    for (;;) {
        uint32_t entry = memory.slots[at];
        if (entry == FolderMemory::emptySlot)
            return at;
        if (entry != FolderMemory::removedSlot && sameNameNoCase(memory.store + entry, name))
            return at;
        at = (at + 1) & (FolderMemory::slotCount - 1);
    }
}

// The slot where a name not held goes: the first removed one on its way,
// so that names made and removed again and again (_NEW.TMP) never make the
// way to an empty slot longer.
uint32_t freeSlotOf(const char* name) {
    uint32_t at = hashNoCase(name) & (FolderMemory::slotCount - 1);
    while (memory.slots[at] != FolderMemory::emptySlot &&
           memory.slots[at] != FolderMemory::removedSlot)
        at = (at + 1) & (FolderMemory::slotCount - 1);
    return at;
}

// False when the memory is full: it is then given up.
bool rememberName(const char* name) {
    uint32_t at = slotOf(name);
    uint32_t entry = memory.slots[at];
    if (entry != FolderMemory::emptySlot) {
        // Another spelling of a name already held.  Which of them a pass
        // over the folder finds depends on the folder's order, so such a
        // name is only counted, and looked for in the folder itself.
        uint8_t spellings = static_cast<uint8_t>(memory.store[entry - 1]);
        if (spellings < 255)
            memory.store[entry - 1] = static_cast<char>(spellings + 1);
        return true;
    }
    size_t length = strlen(name);
    at = freeSlotOf(name);
    bool reusedSlot = memory.slots[at] == FolderMemory::removedSlot;
    if (!reusedSlot && memory.slotsUsed + 1 > FolderMemory::slotCount / 2)
        return false;
    uint32_t place;
    if (memory.freedEntry != 0 && strlen(memory.store + memory.freedEntry) >= length) {
        place = memory.freedEntry;
        memory.freedEntry = 0;
    } else {
        if (memory.storeUsed + length + 2 > FolderMemory::storeSize)
            return false;
        place = memory.storeUsed + 1;
        memory.storeUsed = static_cast<uint32_t>(memory.storeUsed + length + 2);
    }
    memory.store[place - 1] = 1;
    memcpy(memory.store + place, name, length + 1);
    memory.slots[at] = place;
    if (!reusedSlot)
        ++memory.slotsUsed;
    return true;
}

void startMemory(const char* folder, const struct stat& status) {
    size_t length = strlen(folder);
    memory.valid = length < hostPathSize;
    if (!memory.valid)
        return;
    memcpy(memory.folder, folder, length + 1);
    takeSnapshot(status);
    memset(memory.slots, 0, sizeof memory.slots);
    memory.storeUsed = 0;
    memory.slotsUsed = 0;
    memory.freedEntry = 0;
}

bool hostEntryExists(const char* folder, const char* name) {
    char path[hostPathSize];
    size_t folderLength = strlen(folder);
    size_t nameLength = strlen(name);
    if (folderLength + 1 + nameLength + 1 > sizeof path)
        return false;
    memcpy(path, folder, folderLength);
    path[folderLength] = '/';
    memcpy(path + folderLength + 1, name, nameLength + 1);
    struct stat status;
    return lstat(path, &status) == 0;
}

// The folder part of a resolved entry path, as resolveDosPath spells it
// when it looks in the folder.
bool folderOf(const char* entryPath, char* folder) {
    const char* slash = strrchr(entryPath, '/');
    if (slash == nullptr) {
        folder[0] = '.';
        folder[1] = '\0';
        return true;
    }
    size_t length = slash == entryPath ? 1 : static_cast<size_t>(slash - entryPath);
    if (length + 1 > hostPathSize)
        return false;
    memcpy(folder, entryPath, length);
    folder[length] = '\0';
    return true;
}

}  // namespace

bool findNameNoCase(const char* folder, const char* wanted, char* found, size_t size) {
    if (memoryCurrent(folder)) {
        uint32_t entry = memory.slots[slotOf(wanted)];
        if (entry == FolderMemory::emptySlot)
            return false;
        const char* name = memory.store + entry;
        // A name held in one spelling only, and still there under it: the
        // answer a pass over the folder would give.
        if (static_cast<uint8_t>(memory.store[entry - 1]) == 1 && hostEntryExists(folder, name)) {
            size_t length = strlen(name);
            if (length + 1 > size)
                return false;
            memcpy(found, name, length + 1);
            return true;
        }
    }

    // A DOS call takes no memory from the program.  opendir would take a
    // heap block on every lookup of a name that does not exist yet (each
    // file a download creates), so the folder is read straight into a
    // fixed buffer instead.
    alignas(8) static char entries[8192];
    int dir = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    // The memory is filled on the way: a folder that changed while it was
    // read shows another time stamp the next time it is looked at.
    struct stat status;
    bool remembering = fstat(dir, &status) == 0;
    memory.valid = false;
    if (remembering) {
        startMemory(folder, status);
        remembering = memory.valid;
        memory.valid = false;
    }
    bool matched = false;
    bool exact = false;
    bool complete = false;
    for (;;) {
        ssize_t filled = getdents64(dir, entries, sizeof entries);
        if (filled <= 0) {
            complete = filled == 0;
            break;
        }
        for (ssize_t at = 0; at < filled;) {
            const dirent64* entry = reinterpret_cast<const dirent64*>(entries + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
                continue;
            if (remembering && !rememberName(name))
                remembering = false;
            if (exact || !sameNameNoCase(name, wanted))
                continue;
            size_t length = strlen(name);
            if (length + 1 > size)
                continue;
            memcpy(found, name, length + 1);
            matched = true;
            // The exact spelling wins over a name that differs only in case.
            exact = strcmp(name, wanted) == 0;
        }
    }
    close(dir);
    memory.valid = remembering && complete;
    return matched;
}

FolderChange::FolderChange(const char* entryPath) : current(false) {
    char folder[hostPathSize];
    current = folderOf(entryPath, folder) && memoryCurrent(folder);
}

void FolderChange::apply(const char* entryPath, bool added) {
    if (!current)
        return;
    current = false;
    const char* slash = strrchr(entryPath, '/');
    const char* name = slash == nullptr ? entryPath : slash + 1;
    char folder[hostPathSize];
    struct stat status;
    if (!memory.valid || !folderOf(entryPath, folder) || stat(folder, &status) != 0) {
        memory.valid = false;
        return;
    }
    uint32_t at = slotOf(name);
    uint32_t entry = memory.slots[at];
    bool kept;
    if (added) {
        // A second spelling of a name would make the answer depend on the
        // order of the folder: the next look reads the folder again.
        kept = entry == FolderMemory::emptySlot && rememberName(name);
    } else {
        kept = entry != FolderMemory::emptySlot &&
               static_cast<uint8_t>(memory.store[entry - 1]) == 1 &&
               strcmp(memory.store + entry, name) == 0;
        if (kept) {
            memory.slots[at] = FolderMemory::removedSlot;
            memory.freedEntry = entry;
        }
    }
    memory.valid = kept;
    if (kept)
        takeSnapshot(status);
}

bool resolveDosPath(const char* dosPath, HostPath& resolved, uint16_t& error) {
    // A call that names a file may look at it: the held bytes go first.
    dosWriteHeldBytes();
    resolved.path[0] = '\0';
    resolved.exists = false;
    resolved.name = resolved.path;
    if (dosPath == nullptr || dosPath[0] == '\0') {
        error = dosErrorPathNotFound;
        return false;
    }
    const char* p = dosPath;
    size_t length = 0;
    // On a drive other than C: the path starts at that drive's root, its
    // current folder, and never climbs above it.
    size_t floor = 0;
    bool otherDrive = false;
    if (p[0] != '\0' && p[1] == ':') {
        char letter = static_cast<char>(lowerAscii(p[0]) - 'a' + 'A');
        p += 2;
        if (letter != 'C') {
            if (letter < 'A' || letter > 'Z' ||
                !dosDriveRoot(letter, resolved.path, hostPathSize, error)) {
                if (letter < 'A' || letter > 'Z')
                    error = dosErrorInvalidDrive;
                return false;
            }
            otherDrive = true;
            length = strlen(resolved.path);
            floor = length;
            resolved.name = resolved.path + length;
        }
    }
    if (otherDrive) {
        // Nothing to add: the root is the drive's folder.
    } else if (isSeparator(*p)) {
        append(resolved.path, length, "/");
        resolved.name = resolved.path + length;
    } else {
        append(resolved.path, length, ".");
        resolved.name = resolved.path;
    }
    resolved.exists = true;

    char component[256];
    for (;;) {
        while (isSeparator(*p))
            ++p;
        if (*p == '\0')
            break;
        const char* start = p;
        while (*p != '\0' && !isSeparator(*p))
            ++p;
        size_t size = static_cast<size_t>(p - start);
        // A component below a name that does not exist: DOS says the path
        // is not found.
        if (!resolved.exists || size >= sizeof component) {
            error = dosErrorPathNotFound;
            return false;
        }
        memcpy(component, start, size);
        component[size] = '\0';
        if (!validComponent(component)) {
            error = dosErrorPathNotFound;
            return false;
        }
        if (strcmp(component, ".") == 0)
            continue;
        if (otherDrive && strcmp(component, "..") == 0) {
            if (length <= floor) {
                error = dosErrorPathNotFound;
                return false;
            }
            while (length > floor && resolved.path[length - 1] != '/')
                --length;
            if (length > floor)
                --length;
            resolved.path[length] = '\0';
            resolved.name = resolved.path + length;
            continue;
        }

        size_t folderLength = length;
        if (length > 0 && resolved.path[length - 1] != '/' && !append(resolved.path, length, "/")) {
            error = dosErrorPathNotFound;
            return false;
        }
        size_t nameStart = length;
        if (!append(resolved.path, length, component)) {
            error = dosErrorPathNotFound;
            return false;
        }
        resolved.name = resolved.path + nameStart;
        if (strcmp(component, "..") == 0)
            continue;

        struct stat status;
        if (lstat(resolved.path, &status) == 0)
            continue;
        if (errno != ENOENT) {
            error = dosErrorOf(errno, dosErrorPathNotFound);
            if (error == dosErrorFileNotFound)
                error = dosErrorPathNotFound;
            return false;
        }
        char folder[hostPathSize];
        memcpy(folder, resolved.path, folderLength);
        folder[folderLength] = '\0';
        char found[256];
        if (findNameNoCase(folderLength == 0 ? "." : folder, component, found, sizeof found)) {
            length = nameStart;
            resolved.path[length] = '\0';
            append(resolved.path, length, found);
        } else {
            resolved.exists = false;
        }
    }
    return true;
}

bool dosPathOfHost(const char* hostPath, char* dosPath, size_t size) {
    if (hostPath == nullptr || hostPath[0] != '/')
        return false;
    size_t length = strlen(hostPath);
    if (length + 3 > size)
        return false;
    dosPath[0] = 'C';
    dosPath[1] = ':';
    for (size_t i = 0; i <= length; ++i) {
        dosPath[i + 2] = hostPath[i] == '/' ? '\\' : hostPath[i];
    }
    return true;
}
