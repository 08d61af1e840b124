// Where the program is (AH=47h, and the program's path that DOS leaves after
// the environment block), written as DOS paths so that every path the
// program shows reads as one: the host's / is C:\.
#include "machine/posix/dos_host.h"

#include <cerrno>

#include <unistd.h>

DosResult dosGetCurrentFolder(uint8_t drive, char* folder, uint16_t size) {
    if (drive != 0 && drive != 3)
        return dosFailure(dosErrorInvalidDrive);
    char host[hostPathSize];
    if (getcwd(host, sizeof host) == nullptr)
        return dosFailure(dosErrorPathNotFound);
    if (!dosPathOfHost(host, folder, size))
        return dosFailure(dosErrorPathNotFound);
    return dosSuccess(0);
}

DosResult dosProgramPath(char* path, uint16_t size) {
    char host[hostPathSize];
    ssize_t length = readlink("/proc/self/exe", host, sizeof host - 1);
    if (length <= 0)
        return dosFailure(dosErrorFileNotFound);
    host[length] = '\0';
    if (!dosPathOfHost(host, path, size))
        return dosFailure(dosErrorPathNotFound);
    return dosSuccess(0);
}
