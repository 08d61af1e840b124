// The DOS error codes of host failures.  Callers of INT 21h see only the
// codes DOS itself knows, so every errno is folded into the nearest one.
#include "machine/posix/dos_host.h"

#include <cerrno>

uint16_t dosErrorOf(int hostError, uint16_t fallback) {
    switch (hostError) {
        case ENOENT:
            return dosErrorFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return dosErrorPathNotFound;
        case EMFILE:
        case ENFILE:
            return dosErrorTooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EEXIST:
        case EISDIR:
        case ENOTEMPTY:
        case EROFS:
        case EBUSY:
        case ETXTBSY:
            return dosErrorAccessDenied;
        case EBADF:
            return dosErrorInvalidHandle;
        case EXDEV:
            return dosErrorNotSameDevice;
        default:
            return fallback;
    }
}
