// The free space of a drive (AH=36h).  The host's file systems are all
// drive C: here, so the one that holds the path answers; a path that does
// not exist yet is answered for the nearest folder above it that does.
// DOS counts in clusters of 16-bit numbers: the cluster is made just large
// enough (up to 64 sectors of 512 bytes) for the free space to fit, which
// keeps a small free space exact to the sector and shows a large one as
// the 2 GB that DOS would show.
#include "machine/posix/dos_host.h"

#include <cstring>

#include <sys/statvfs.h>

namespace {

const uint16_t sectorBytes = 512;
const uint32_t largestCluster = 64;

uint16_t clusters(unsigned long long bytes, uint32_t sectors) {
    unsigned long long count = bytes / (static_cast<unsigned long long>(sectorBytes) * sectors);
    return count > 0xFFFFu ? static_cast<uint16_t>(0xFFFFu) : static_cast<uint16_t>(count);
}

}  // namespace

DosResult dosGetFreeSpace(const char* path, DosDiskSpace& space) {
    HostPath resolved;
    uint16_t error;
    if (!resolveDosPath(path, resolved, error))
        return dosFailure(error);
    if (!resolved.exists) {
        // The folder the new name would go in.
        char* slash = strrchr(resolved.path, '/');
        if (slash == nullptr)
            memcpy(resolved.path, ".", 2);
        else if (slash == resolved.path)
            slash[1] = '\0';
        else
            *slash = '\0';
    }
    struct statvfs status;
    if (statvfs(resolved.path, &status) != 0)
        return dosFailure(dosErrorInvalidDrive);
    const unsigned long long unit = status.f_frsize != 0 ? status.f_frsize : status.f_bsize;
    const unsigned long long available = static_cast<unsigned long long>(status.f_bavail) * unit;
    const unsigned long long total = static_cast<unsigned long long>(status.f_blocks) * unit;
    uint32_t sectors = 1;
    while (sectors < largestCluster &&
           available / (static_cast<unsigned long long>(sectorBytes) * sectors) > 0xFFFFu)
        sectors *= 2;
    space.sectorsPerCluster = static_cast<uint16_t>(sectors);
    space.freeClusters = clusters(available, sectors);
    space.bytesPerSector = sectorBytes;
    space.totalClusters = clusters(total, sectors);
    return dosSuccess(space.sectorsPerCluster);
}
