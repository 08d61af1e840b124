// Renaming (AH=56h).  DOS refuses to rename onto a name that exists; the
// host's rename would silently replace it, so the new name is claimed
// atomically instead: renameat2 with RENAME_NOREPLACE where the kernel and
// the file system have it, else a hard link (which fails on an existing
// name) followed by removing the old one, else, for folders and file
// systems without links, a check just before the rename.
#include "machine/posix/dos_host.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace {

// 0 when done, else the errno.
int renameNoReplace(const char* from, const char* to, bool folder) {
#ifdef SYS_renameat2
    if (syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != ENOSYS && errno != EINVAL)
        return errno;
#endif
    if (!folder) {
        if (link(from, to) == 0) {
            if (unlink(from) == 0)
                return 0;
            int failure = errno;
            unlink(to);
            return failure;
        }
        if (errno == EEXIST || errno == ENOENT || errno == EACCES || errno == EXDEV)
            return errno;
    }
    struct stat status;
    if (lstat(to, &status) == 0)
        return EEXIST;
    if (rename(from, to) == 0)
        return 0;
    return errno;
}

}  // namespace

DosResult dosRename(const char* from, const char* to) {
    HostPath source;
    HostPath target;
    uint16_t error;
    if (!resolveDosPath(from, source, error))
        return dosFailure(error);
    struct stat status;
    if (!source.exists || lstat(source.path, &status) != 0)
        return dosFailure(dosErrorFileNotFound);
    if (!resolveDosPath(to, target, error))
        return dosFailure(error);
    if (target.exists)
        return dosFailure(dosErrorAccessDenied);
    FolderChange leaving(source.path);
    FolderChange arriving(target.path);
    int failure = renameNoReplace(source.path, target.path, S_ISDIR(status.st_mode));
    if (failure == 0) {
        leaving.removed(source.path);
        arriving.added(target.path);
        return dosSuccess(0);
    }
    if (failure == ENOENT)
        return dosFailure(dosErrorPathNotFound);
    return dosFailure(dosErrorOf(failure, dosErrorAccessDenied));
}
