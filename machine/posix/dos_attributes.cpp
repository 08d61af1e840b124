// DOS file attributes and time stamps of host files (AX=4300h, AX=4301h).
// The host has no attribute bytes, so the DOS ones are read from what it
// has: a folder is a folder, a file the owner may not write is read-only
// (as ATTRIB +R makes it on DOS), and a dot name is hidden, which is how the
// host hides files.  The archive and system bits have nothing to stand for
// and read as clear.  The FAT keeps the time of the last write in local
// time with two-second steps, from 1980 on.
#include "machine/posix/dos_host.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <sys/stat.h>

uint8_t dosAttributesOf(const char* name, const struct stat& status) {
    uint8_t attributes = 0;
    if (S_ISDIR(status.st_mode))
        attributes |= dosAttributeFolder;
    if ((status.st_mode & S_IWUSR) == 0)
        attributes |= dosAttributeReadOnly;
    if (name[0] == '.' && strcmp(name, ".") != 0 && strcmp(name, "..") != 0)
        attributes |= dosAttributeHidden;
    return attributes;
}

namespace {

uint16_t packedTime(long secondOfDay) {
    return static_cast<uint16_t>(((secondOfDay / 3600) << 11) | (((secondOfDay / 60) % 60) << 5) |
                                 ((secondOfDay % 60) / 2));
}

// The day of the last stamp converted: a SYNC asks for the stamps of a
// folder's files one by one, and most of them lie on one day.  Within a day
// whose clock moved by no change of time zone or summer time, a stamp is
// its second of the day; the host's conversion, which costs a hundred times
// that, is asked only for another day.  The host's time zone is the one the
// program started with, as the PC's clock keeps local time.
time_t knownDayStart = 0;
time_t knownDayEnd = 0;  // the day's last second + 1; 0: no day known
uint16_t knownDate = 0;

}  // namespace

void dosStampOf(time_t stamp, uint16_t& time, uint16_t& date) {
    if (stamp >= knownDayStart && stamp < knownDayEnd) {
        time = packedTime(static_cast<long>(stamp - knownDayStart));
        date = knownDate;
        return;
    }
    struct tm local;
    if (localtime_r(&stamp, &local) == nullptr || local.tm_year < 80) {
        time = 0;
        date = (1 << 5) | 1;  // 1 January 1980, the first day the FAT knows
        return;
    }
    if (local.tm_year > 80 + 127) {
        time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
        date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
        return;
    }
    time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    date = static_cast<uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                 local.tm_mday);
    // The day is kept when its first and last seconds are 00:00:00 and
    // 23:59:59 of this date: no clock change lies in it.
    const long second = local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec;
    const time_t start = stamp - second;
    const time_t last = start + 86399;
    struct tm first;
    struct tm final;
    knownDayEnd = 0;
    if (localtime_r(&start, &first) != nullptr && localtime_r(&last, &final) != nullptr &&
        first.tm_hour == 0 && first.tm_min == 0 && first.tm_sec == 0 && final.tm_hour == 23 &&
        final.tm_min == 59 && final.tm_sec == 59 && first.tm_mday == local.tm_mday &&
        final.tm_mday == local.tm_mday) {
        knownDayStart = start;
        knownDayEnd = last + 1;
        knownDate = date;
    }
}

bool resolveExisting(const char* dosPath, HostPath& resolved, struct stat& status,
                     DosResult& failure) {
    uint16_t error;
    if (!resolveDosPath(dosPath, resolved, error)) {
        failure = dosFailure(error);
        return false;
    }
    if (!resolved.exists || stat(resolved.path, &status) != 0) {
        failure = dosFailure(dosErrorFileNotFound);
        return false;
    }
    return true;
}

DosResult dosGetAttributes(const char* path) {
    HostPath resolved;
    struct stat status;
    DosResult failure;
    if (!resolveExisting(path, resolved, status, failure))
        return failure;
    return dosSuccess(dosAttributesOf(resolved.name, status));
}

DosResult dosSetAttributes(const char* path, uint16_t attributes) {
    // As on DOS, the folder and volume bits cannot be given to an entry.
    if ((attributes & (dosAttributeVolume | dosAttributeFolder)) != 0)
        return dosFailure(dosErrorAccessDenied);
    HostPath resolved;
    struct stat status;
    DosResult failure;
    if (!resolveExisting(path, resolved, status, failure))
        return failure;
    // Read-only is the owner's write permission.  Hidden follows the name
    // and cannot be changed without renaming; system and archive have no
    // host form.  Those bits are taken without effect, as a FAT volume that
    // is shared with a host would.
    mode_t mode = status.st_mode & 07777;
    mode_t wanted = (attributes & dosAttributeReadOnly) != 0
                        ? (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH))
                        : (mode | S_IWUSR);
    if (wanted != mode && chmod(resolved.path, wanted) != 0) {
        return dosFailure(dosErrorOf(errno, dosErrorAccessDenied));
    }
    return dosSuccess(0);
}
