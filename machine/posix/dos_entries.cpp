// Deleting files and making and removing folders (AH=41h, 39h, 3Ah) with
// the DOS rules: delete takes plain files only and refuses a read-only one;
// a folder is made only where no entry of that name exists; a folder is
// removed only when it is empty and is not the current folder.
#include "machine/posix/dos_host.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

DosResult dosDelete(const char* path) {
    HostPath resolved;
    uint16_t error;
    if (!resolveDosPath(path, resolved, error))
        return dosFailure(error);
    // What DOS would see is the entry a link leads to; a dangling link is
    // just a name and can go.
    struct stat status;
    if (!resolved.exists)
        return dosFailure(dosErrorFileNotFound);
    if (stat(resolved.path, &status) != 0 && lstat(resolved.path, &status) != 0) {
        return dosFailure(dosErrorFileNotFound);
    }
    if (S_ISDIR(status.st_mode) || (status.st_mode & S_IWUSR) == 0)
        return dosFailure(dosErrorAccessDenied);
    FolderChange change(resolved.path);
    if (unlink(resolved.path) != 0)
        return dosFailure(dosErrorOf(errno, dosErrorAccessDenied));
    change.removed(resolved.path);
    return dosSuccess(0);
}

DosResult dosMakeDirectory(const char* path) {
    HostPath resolved;
    uint16_t error;
    if (!resolveDosPath(path, resolved, error))
        return dosFailure(error);
    if (resolved.exists)
        return dosFailure(dosErrorAccessDenied);
    FolderChange change(resolved.path);
    if (mkdir(resolved.path, 0777) != 0) {
        return dosFailure(errno == ENOENT ? dosErrorPathNotFound
                                          : dosErrorOf(errno, dosErrorAccessDenied));
    }
    change.added(resolved.path);
    return dosSuccess(0);
}

DosResult dosRemoveDirectory(const char* path) {
    HostPath resolved;
    uint16_t error;
    if (!resolveDosPath(path, resolved, error))
        return dosFailure(error);
    struct stat status;
    if (!resolved.exists || lstat(resolved.path, &status) != 0 || !S_ISDIR(status.st_mode)) {
        return dosFailure(dosErrorPathNotFound);
    }
    struct stat current;
    if (stat(".", &current) == 0 && current.st_dev == status.st_dev &&
        current.st_ino == status.st_ino) {
        return dosFailure(dosErrorCurrentDirectory);
    }
    FolderChange change(resolved.path);
    if (rmdir(resolved.path) != 0)
        return dosFailure(dosErrorOf(errno, dosErrorAccessDenied));
    change.removed(resolved.path);
    return dosSuccess(0);
}
