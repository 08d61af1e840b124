// What the host's DOS calls share: turning DOS paths into host paths and
// back, DOS error codes, and the DOS view of a host directory entry.
#ifndef QUARVEL_MACHINE_POSIX_DOS_HOST_H
#define QUARVEL_MACHINE_POSIX_DOS_HOST_H

#include <cstddef>
#include <cstdint>
#include <ctime>

#include <sys/stat.h>

#include "machine/dos_calls.h"

const size_t hostPathSize = 4096;

inline DosResult dosSuccess(uint16_t ax) {
    DosResult result = {false, ax};
    return result;
}

inline DosResult dosFailure(uint16_t error) {
    DosResult result = {true, error};
    return result;
}

// A DOS path resolved on the host.
struct HostPath {
    char path[hostPathSize];  // the host path, absolute or relative to the current folder
    bool exists;              // the last component names something that exists
    const char* name;         // the last component inside path (as found on the host)
};

// Maps a DOS path to a host path (see dos_paths.cpp).  False with the DOS
// error code when a folder on the way is missing or the path is not valid.
bool resolveDosPath(const char* dosPath, HostPath& resolved, uint16_t& error);

// The host folder that is the root of a drive other than C: (see
// dos_drives.cpp), into root.  False with the DOS error code when there is
// no such drive, or when it is not ready and the critical-error handler
// failed the call.
bool dosDriveRoot(char letter, char* root, size_t size, uint16_t& error);

// The pace of reads from the drive of a DOS path, in bytes a second, as
// QUARVEL_PC_DRIVE_X_RATE gives it for drive X (see dos_drives.cpp); 0 for
// a drive that reads as fast as the host does.
uint32_t dosDriveReadRate(const char* dosPath);

// Writes a host path as a DOS path: "C:" in front and backslashes.  False
// when it does not fit into size bytes.
bool dosPathOfHost(const char* hostPath, char* dosPath, size_t size);

// Looks in a host folder for a name that equals the wanted one without
// regard to letter case; the exact spelling wins.  False when none exists.
bool findNameNoCase(const char* folder, const char* wanted, char* found, size_t size);

// What findNameNoCase learnt of the last folder it read stays good across
// the program's own changes to that folder: a call that adds or removes an
// entry makes one of these for the entry's host path before the change and
// calls added or removed once the change is done.
class FolderChange {
public:
    explicit FolderChange(const char* entryPath);
    void added(const char* entryPath) { apply(entryPath, true); }
    void removed(const char* entryPath) { apply(entryPath, false); }

private:
    bool current;  // the memory held the folder just before the change
    void apply(const char* entryPath, bool added);
};

// ASCII letters compared without regard to case; other bytes as they are.
bool sameNameNoCase(const char* a, const char* b);

// The DOS error code for a host errno, or fallback when none fits.
uint16_t dosErrorOf(int hostError, uint16_t fallback);

// Resolves a DOS path that must name an existing entry and reads its
// status; false with the DOS error in failure otherwise.
bool resolveExisting(const char* dosPath, HostPath& resolved, struct stat& status,
                     DosResult& failure);
// The DOS attributes of a host entry: folder, read-only when the owner may
// not write, hidden for a dot name.
uint8_t dosAttributesOf(const char* name, const struct stat& status);

// The packed DOS time and date of a host time stamp, in local time and
// clamped to what the FAT can hold (1980 to 2107).
void dosStampOf(time_t stamp, uint16_t& time, uint16_t& date);

// Writes out what dosWrite holds back of the file being written (see
// dos_files.cpp).  Every other DOS call does this first, so that nothing
// sees the file without the bytes written to it.
void dosWriteHeldBytes();

// True when the DOS name (last component) holds a * or ?.
bool dosHasWildcards(const char* name);

// The DOS wildcard match of a name against a pattern (see dos_wildcards.cpp).
bool dosNameMatches(const char* pattern, const char* name);

#endif
