// File handles of DOS (AH=3Ch, 3Dh, 3Eh, 3Fh, 40h, 42h) over host file
// descriptors.  Access is binary, as through INT 21h: no byte is changed.
// DOS rules kept here that the host would not apply by itself:
// - a read-only file cannot be opened for writing nor created over, even
//   by a user whom the host would let write it anyway;
// - a folder cannot be opened as a file;
// - a write of 0 bytes sets the end of the file at the current position;
// - a write the disk cannot take whole returns the bytes that went out,
//   without an error, which is how DOS tells a full disk;
// - the file pointer may move past the end; reads there return 0 bytes.
//
// DOS keeps what a program writes in its buffers and puts it on the disk
// later; here the bytes written to a regular file are held the same way,
// up to 64 KB, so that a download reaches the host in large writes instead
// of one per 2 KB chunk.  The disk space is taken when the bytes are
// written (fallocate, the size unchanged, in steps that double as the file
// grows), so a full disk still shows at the write that does not fit, as on
// DOS; what was taken and not used is given back when the file is closed.
// Every other DOS call writes the held bytes out first, and so does the end
// of the program.
#include "machine/posix/dos_host.h"
#include "machine/posix/host_write.h"
#include "machine/posix/interrupt_key.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

DosResult handleFor(int descriptor) {
    if (descriptor > 0xFFFF) {
        close(descriptor);
        return dosFailure(dosErrorTooManyOpenFiles);
    }
    return dosSuccess(static_cast<uint16_t>(descriptor));
}

bool isReadOnly(const struct stat& status) {
    return (status.st_mode & S_IWUSR) == 0;
}

const size_t heldCapacity = 65536;
char held[heldCapacity];
size_t heldCount = 0;
int heldHandle = -1;
off_t heldStart = 0;    // the file position of held[0]
off_t reservedEnd = 0;  // the space taken for the handle reaches here
off_t writtenEnd = 0;   // and the bytes written through it reach here
off_t reserveStep = 0;  // the next step of space to take
int failedHandle = -1;  // its held bytes could not be written: its close fails
bool exitHooked = false;
// The host folder of the file made last, for the disk reset.
char lastCreatedFolder[4096] = "";
// The first bytes written to a file go out as they come: most files are
// small pages, and for them taking space first costs more than it saves.
const size_t directBytes = 8192;
size_t directLeft = 0;

// Gives back the space taken past the last byte written.
void releaseReserve() {
    if (heldHandle >= 0 && reservedEnd > writtenEnd) {
        fallocate(heldHandle, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, writtenEnd,
                  reservedEnd - writtenEnd);
    }
    heldHandle = -1;
    reservedEnd = 0;
    writtenEnd = 0;
}

// Takes count more bytes for the handle, or false when they must go out at
// once (another kind of file, a position that moved, no room the host can
// promise).
bool hold(int descriptor, const char* data, uint16_t count) {
    if (descriptor != heldHandle) {
        dosWriteHeldBytes();
        releaseReserve();
        struct stat status;
        if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
            return false;
        heldHandle = descriptor;
        reserveStep = count;
        directLeft = directBytes;
    }
    if (directLeft > 0) {
        directLeft = count < directLeft ? directLeft - count : 0;
        return false;
    }
    if (heldCount + count > heldCapacity)
        dosWriteHeldBytes();
    if (heldCount == 0) {
        heldStart = lseek(descriptor, 0, SEEK_CUR);
        if (heldStart < 0)
            return false;
        if (heldStart < writtenEnd || heldStart > reservedEnd) {
            // Written elsewhere in the file since: the space is taken anew.
            releaseReserve();
            heldHandle = descriptor;
            reservedEnd = heldStart;
            writtenEnd = heldStart;
            reserveStep = count;
        }
    }
    const off_t end = heldStart + static_cast<off_t>(heldCount + count);
    if (end > reservedEnd) {
        const off_t need = end - reservedEnd;
        off_t step = reserveStep > need ? reserveStep : need;
        // The space is the disk's promise: without it the write goes out now
        // and tells what fitted, as DOS does.
        if (fallocate(descriptor, FALLOC_FL_KEEP_SIZE, reservedEnd, step) != 0) {
            step = need;
            if (fallocate(descriptor, FALLOC_FL_KEEP_SIZE, reservedEnd, step) != 0) {
                dosWriteHeldBytes();
                return false;
            }
        }
        reservedEnd += step;
        if (reserveStep < static_cast<off_t>(heldCapacity))
            reserveStep *= 2;
    }
    if (!exitHooked) {
        exitHooked = true;
        atexit(dosWriteHeldBytes);
    }
    memcpy(held + heldCount, data, count);
    heldCount += count;
    if (end > writtenEnd)
        writtenEnd = end;
    return true;
}

// The pace of the drive each handle reads from (see dos_drives.cpp).
const int pacedHandles = 256;
uint32_t readRate[pacedHandles];

void setReadRate(int descriptor, uint32_t rate) {
    if (descriptor >= 0 && descriptor < pacedHandles)
        readRate[descriptor] = rate;
}

// The time a slow drive takes for bytes; Ctrl-C ends it at once.
void waitForDrive(uint16_t handle, uint16_t bytes) {
    if (handle >= pacedHandles || readRate[handle] == 0 || bytes == 0)
        return;
    const unsigned long long nanoseconds = 1000000000ull * bytes / readRate[handle];
    struct timespec left;
    left.tv_sec = static_cast<time_t>(nanoseconds / 1000000000ull);
    left.tv_nsec = static_cast<long>(nanoseconds % 1000000000ull);
    const uint32_t heard = interruptsHeard();
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
        if (interruptsHeard() != heard)
            return;
    }
}

// SHARE as the host can keep it: a share mode that denies others their
// writes (or everything) is a lock of the whole file that excludes every
// other such opener; one that denies nothing, or only reads, is a shared
// lock beside others of its kind.  The host lets go of it when the handle
// is closed or the program ends however it ends, as DOS closes a program's
// handles.  Compatibility mode takes no lock, as DOS 2 knew none.
bool takeShare(int descriptor, uint8_t mode) {
    const uint8_t share = mode & dosShareMask;
    if (share == 0)
        return true;
    const int kind = share == dosShareDenyAll || share == dosShareDenyWrite ? LOCK_EX : LOCK_SH;
    int result;
    do {
        result = flock(descriptor, kind | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

}  // namespace

void dosWriteHeldBytes() {
    if (heldCount == 0)
        return;
    const size_t count = heldCount;
    heldCount = 0;
    if (!hostWriteAll(heldHandle, held, count))
        failedHandle = heldHandle;
}

DosResult dosOpen(const char* path, uint8_t mode) {
    dosWriteHeldBytes();
    int flags;
    switch (mode & dosOpenAccessMask) {
        case dosOpenRead:
            flags = O_RDONLY;
            break;
        case dosOpenWrite:
            flags = O_WRONLY;
            break;
        case dosOpenReadWrite:
            flags = O_RDWR;
            break;
        default:
            return dosFailure(dosErrorInvalidAccess);
    }
    HostPath resolved;
    struct stat status;
    DosResult failure;
    if (!resolveExisting(path, resolved, status, failure))
        return failure;
    if (S_ISDIR(status.st_mode))
        return dosFailure(dosErrorAccessDenied);
    // DOS has no pipes: opening one would wait for good for a writer that
    // may never come.
    if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode))
        return dosFailure(dosErrorAccessDenied);
    if (flags != O_RDONLY && isReadOnly(status))
        return dosFailure(dosErrorAccessDenied);
    // A write never goes through a link (see dosCreate).
    if (flags != O_RDONLY)
        flags |= O_NOFOLLOW;
    int descriptor;
    do {
        descriptor = open(resolved.path, flags | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return dosFailure(dosErrorOf(errno, dosErrorAccessDenied));
    if (!takeShare(descriptor, mode)) {
        close(descriptor);
        return dosFailure(dosErrorSharingViolation);
    }
    setReadRate(descriptor, dosDriveReadRate(path));
    return handleFor(descriptor);
}

void dosDiskReset() {
    dosWriteHeldBytes();
    // The host has no one call for every drive that costs as little as
    // DOS's: the file system of the files made last is put on the disk,
    // which is where a batch of downloads is.
    int folder = -1;
    if (lastCreatedFolder[0] != '\0') {
        do {
            folder = open(lastCreatedFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } while (folder < 0 && errno == EINTR);
    }
    if (folder < 0) {
        sync();
        return;
    }
    if (syncfs(folder) != 0)
        sync();
    close(folder);
}

void dosReleaseTimeSlice() {
    dosWriteHeldBytes();
    struct timespec pause = {0, 5000000};
    nanosleep(&pause, nullptr);
}

DosResult dosCreate(const char* path, uint16_t attributes) {
    dosWriteHeldBytes();
    if ((attributes & (dosAttributeVolume | dosAttributeFolder)) != 0)
        return dosFailure(dosErrorAccessDenied);
    HostPath resolved;
    uint16_t error;
    if (!resolveDosPath(path, resolved, error))
        return dosFailure(error);
    struct stat status;
    // DOS has no links.  A link where the file is to be made would carry
    // the write to whatever it leads to, outside the folder the program
    // writes in: the link itself is replaced by the new file.
    if (resolved.exists && lstat(resolved.path, &status) == 0 && S_ISLNK(status.st_mode)) {
        FolderChange gone(resolved.path);
        if (unlink(resolved.path) != 0)
            return dosFailure(dosErrorOf(errno, dosErrorAccessDenied));
        gone.removed(resolved.path);
        resolved.exists = false;
    }
    if (resolved.exists && stat(resolved.path, &status) == 0) {
        if (S_ISDIR(status.st_mode) || isReadOnly(status))
            return dosFailure(dosErrorAccessDenied);
    }
    FolderChange change(resolved.path);
    int descriptor;
    do {
        // A link made in the meantime is not followed either.
        descriptor = open(
            resolved.path,
            O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | (resolved.exists ? 0 : O_EXCL),
            0666);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        return dosFailure(errno == ENOENT ? dosErrorPathNotFound
                                          : dosErrorOf(errno, dosErrorAccessDenied));
    }
    // A file that was there keeps its entry; only a new one adds a name.
    if (!resolved.exists)
        change.added(resolved.path);
    const char* slash = strrchr(resolved.path, '/');
    const size_t folderLength = slash == nullptr ? 0 : static_cast<size_t>(slash - resolved.path);
    if (folderLength > 0 && folderLength < sizeof lastCreatedFolder) {
        memcpy(lastCreatedFolder, resolved.path, folderLength);
        lastCreatedFolder[folderLength] = '\0';
    }
    // A file created read-only keeps a writable handle, as on DOS.
    if ((attributes & dosAttributeReadOnly) != 0 && fstat(descriptor, &status) == 0) {
        fchmod(descriptor, status.st_mode & 07555);
    }
    return handleFor(descriptor);
}

DosResult dosClose(uint16_t handle) {
    dosWriteHeldBytes();
    if (heldHandle == handle)
        releaseReserve();
    setReadRate(handle, 0);
    const bool lost = failedHandle == handle;
    if (lost)
        failedHandle = -1;
    // The descriptor is gone after close whatever it returns; an interrupted
    // close has still closed it, but a failed one may have lost data.
    if (close(handle) != 0 && errno != EINTR) {
        return dosFailure(errno == EBADF ? dosErrorInvalidHandle : dosErrorWriteFault);
    }
    if (lost)
        return dosFailure(dosErrorWriteFault);
    return dosSuccess(0);
}

DosResult dosCommit(uint16_t handle) {
    dosWriteHeldBytes();
    if (failedHandle == handle)
        return dosFailure(dosErrorWriteFault);
    struct stat status;
    if (fstat(handle, &status) != 0)
        return dosFailure(dosErrorInvalidHandle);
    // DOS commits a device handle without complaint; only files have
    // anything to put on a disk.
    if (!S_ISREG(status.st_mode))
        return dosSuccess(0);
    int result;
    do {
        result = fsync(handle);
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        return dosFailure(dosErrorWriteFault);
    return dosSuccess(0);
}

DosResult dosRead(uint16_t handle, void* buffer, uint16_t count) {
    dosWriteHeldBytes();
    // DOS fills the whole buffer unless the file ends first; the host may
    // return less at a time, so the read goes on until then.
    uint16_t done = 0;
    char* out = static_cast<char*>(buffer);
    while (done < count) {
        ssize_t got = read(handle, out + done, count - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            if (done > 0)
                break;
            return dosFailure(errno == EBADF ? dosErrorInvalidHandle
                                             : dosErrorOf(errno, dosErrorReadFault));
        }
        if (got == 0)
            break;
        done = static_cast<uint16_t>(done + got);
    }
    waitForDrive(handle, done);
    return dosSuccess(done);
}

DosResult dosWrite(uint16_t handle, const void* data, uint16_t count) {
    if (count > 0 && hold(handle, static_cast<const char*>(data), count))
        return dosSuccess(count);
    dosWriteHeldBytes();
    if (count == 0) {
        struct stat status;
        if (fstat(handle, &status) != 0)
            return dosFailure(dosErrorInvalidHandle);
        if (S_ISREG(status.st_mode)) {
            off_t here = lseek(handle, 0, SEEK_CUR);
            if (here < 0 || ftruncate(handle, here) != 0)
                return dosFailure(dosErrorAccessDenied);
        }
        return dosSuccess(0);
    }
    uint16_t done = 0;
    const char* in = static_cast<const char*>(data);
    while (done < count) {
        ssize_t put = write(handle, in + done, count - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            if (done > 0 || errno == ENOSPC || errno == EDQUOT || errno == EFBIG)
                break;
            return dosFailure(errno == EBADF ? dosErrorInvalidHandle
                                             : dosErrorOf(errno, dosErrorWriteFault));
        }
        if (put == 0)
            break;
        done = static_cast<uint16_t>(done + put);
    }
    return dosSuccess(done);
}

DosResult dosSeek(uint16_t handle, uint8_t origin, uint32_t offset, uint32_t& position) {
    dosWriteHeldBytes();
    off_t distance;
    int whence;
    switch (origin) {
        case dosSeekStart:
            distance = static_cast<off_t>(offset);
            whence = SEEK_SET;
            break;
        case dosSeekCurrent:
            distance = static_cast<off_t>(static_cast<int32_t>(offset));
            whence = SEEK_CUR;
            break;
        case dosSeekEnd:
            distance = static_cast<off_t>(static_cast<int32_t>(offset));
            whence = SEEK_END;
            break;
        default:
            return dosFailure(dosErrorFunction);
    }
    off_t reached = lseek(handle, distance, whence);
    if (reached < 0)
        return dosFailure(errno == EBADF ? dosErrorInvalidHandle : dosErrorFunction);
    if (reached > static_cast<off_t>(0xFFFFFFFFu))
        return dosFailure(dosErrorFunction);
    position = static_cast<uint32_t>(reached);
    return dosSuccess(static_cast<uint16_t>(position & 0xFFFF));
}
