// DOS paths on the host file system.  The host is drive C: and its root is
// C:\.  DOS takes both \ and / as separators and does not care about letter
// case, while the host does: each component is therefore looked up as
// spelled first and, when that fails, matched without regard to case
// against what the folder holds.  A final component that does not exist is
// kept as spelled, so that a file the program creates gets the name the
// program wrote.  A path without a leading separator is relative to the
// current folder, as on DOS.
#include "platform/machine/posix/dos_host.h"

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

bool findNameNoCase(const char* folder, const char* wanted, char* found, size_t size) {
    // A DOS call takes no memory from the program.  opendir would take a
    // heap block on every lookup of a name that does not exist yet (each
    // file a download creates), so the folder is read straight into a
    // fixed buffer instead.
    alignas(8) static char entries[8192];
    int dir = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    bool matched = false;
    bool exact = false;
    while (!exact) {
        ssize_t filled = getdents64(dir, entries, sizeof entries);
        if (filled <= 0)
            break;
        for (ssize_t at = 0; at < filled && !exact;) {
            const dirent64* entry = reinterpret_cast<const dirent64*>(entries + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
                continue;
            if (!sameNameNoCase(name, wanted))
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
    return matched;
}

bool resolveDosPath(const char* dosPath, HostPath& resolved, uint16_t& error) {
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
