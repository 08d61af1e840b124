// The INT 21h services the DOS classes use, one function per DOS call, with
// the registers turned into arguments.  Every call answers as DOS does: the
// carry flag says whether it failed, and AX holds the result (a handle, a
// byte count, the attributes) or, when carry is set, the DOS error code.
// Paths are DOS paths: a drive, backslashes, names in the code page.
#ifndef QUARVEL_MACHINE_DOS_CALLS_H
#define QUARVEL_MACHINE_DOS_CALLS_H

#include <stdint.h>

struct DosResult {
    bool carry;   // set when the call failed
    uint16_t ax;  // the result, or the error code when carry is set
};

// The DOS error codes the calls report.
const uint16_t dosErrorFunction = 0x01;
const uint16_t dosErrorFileNotFound = 0x02;
const uint16_t dosErrorPathNotFound = 0x03;
const uint16_t dosErrorTooManyOpenFiles = 0x04;
const uint16_t dosErrorAccessDenied = 0x05;
const uint16_t dosErrorInvalidHandle = 0x06;
const uint16_t dosErrorInvalidAccess = 0x0C;
const uint16_t dosErrorInvalidDrive = 0x0F;
const uint16_t dosErrorCurrentDirectory = 0x10;
const uint16_t dosErrorNotSameDevice = 0x11;
const uint16_t dosErrorNoMoreFiles = 0x12;
const uint16_t dosErrorWriteFault = 0x1D;
const uint16_t dosErrorReadFault = 0x1E;
const uint16_t dosErrorSharingViolation = 0x20;

// Open modes (AL of AH=3Dh).
const uint8_t dosOpenRead = 0;
const uint8_t dosOpenWrite = 1;
const uint8_t dosOpenReadWrite = 2;
// The low three bits of the open mode give the access; the rest share modes.
const uint8_t dosOpenAccessMask = 0x07;
// Share modes (bits 4 to 6), which SHARE or a network redirector enforce
// between programs: an open that the mode of a handle another program holds
// forbids fails with dosErrorSharingViolation.  Without SHARE DOS ignores
// them.  Compatibility mode (0) shares as DOS 2 did.
const uint8_t dosShareMask = 0x70;
const uint8_t dosShareDenyAll = 0x10;
const uint8_t dosShareDenyWrite = 0x20;
const uint8_t dosShareDenyRead = 0x30;
const uint8_t dosShareDenyNone = 0x40;

// Origins of the file pointer (AL of AH=42h).
const uint8_t dosSeekStart = 0;
const uint8_t dosSeekCurrent = 1;
const uint8_t dosSeekEnd = 2;

// The attribute bits of a directory entry.
const uint8_t dosAttributeReadOnly = 0x01;
const uint8_t dosAttributeHidden = 0x02;
const uint8_t dosAttributeSystem = 0x04;
const uint8_t dosAttributeVolume = 0x08;
const uint8_t dosAttributeFolder = 0x10;
const uint8_t dosAttributeArchive = 0x20;

// The disk transfer area of a directory search.  The first part belongs to
// the machine, which keeps there what it needs to continue the search; the
// rest is what find first and find next report.
struct DosSearchRecord {
    char searchPattern[128];   // the pattern as given to find first
    uint8_t searchAttributes;  // the attribute mask of the search
    uint16_t searchId;         // the machine's own search, 0 when none
    uint32_t searchPosition;   // directory entries already passed

    uint8_t attribute;  // the dosAttribute bits of the entry
    uint16_t time;      // packed time of the last write
    uint16_t date;      // packed date of the last write
    uint32_t size;
    char name[13];  // the found name, NUL-terminated
};

// AH=4Eh, AH=4Fh: the entries of one folder that match the last component
// of the pattern (with the wildcards * and ?) and the attribute mask.  Error
// 12h when no entry (or none more) matches.
DosResult dosFindFirst(const char* pattern, uint16_t attributes, DosSearchRecord& record);
DosResult dosFindNext(DosSearchRecord& record);

// AX=4300h, AX=4301h: AX receives the attributes (the CX of DOS).
DosResult dosGetAttributes(const char* path);
DosResult dosSetAttributes(const char* path, uint16_t attributes);

// AH=3Dh, AH=3Ch (creates or truncates), AH=3Eh: AX receives the handle.
DosResult dosOpen(const char* path, uint8_t mode);
DosResult dosCreate(const char* path, uint16_t attributes);
DosResult dosClose(uint16_t handle);

// AH=3Fh, AH=40h: AX receives the bytes moved.  A write that returns fewer
// bytes than asked without carry means the disk is full; a write of 0 bytes
// sets the end of the file at the current position.
DosResult dosRead(uint16_t handle, void* buffer, uint16_t count);
DosResult dosWrite(uint16_t handle, const void* data, uint16_t count);

// AH=0Dh: every buffer DOS holds for every drive goes to the disk at once,
// what files closed since wrote included.  One call in place of a commit
// per handle, for a batch of files that take their names only after it.
void dosDiskReset();

// AH=68h: what DOS holds in its buffers for the handle goes to the disk,
// and the directory entry gets the file's size.  A file renamed into place
// after this is whole on the disk should the power fail afterwards.
DosResult dosCommit(uint16_t handle);

// AH=36h: the free space of the drive that holds path, in the registers of
// DOS: AX sectors per cluster, BX free clusters, CX bytes per sector, DX
// all clusters.  DOS takes the drive's number (the path's drive letter, or
// the current drive); the stand-in's drive C: spans every file system of
// its host, and there the file system that holds path answers.  As on DOS,
// a drive larger than 65535 clusters of 32 KB shows no more than those.
struct DosDiskSpace {
    uint16_t sectorsPerCluster;
    uint16_t freeClusters;
    uint16_t bytesPerSector;
    uint16_t totalClusters;
};
DosResult dosGetFreeSpace(const char* path, DosDiskSpace& space);

// AH=42h: the offset is CX:DX (unsigned from the start, signed otherwise);
// position receives DX:AX, the new position.
DosResult dosSeek(uint16_t handle, uint8_t origin, uint32_t offset, uint32_t& position);

// AH=41h, AH=56h (fails when the new name exists), AH=39h, AH=3Ah.
DosResult dosDelete(const char* path);
DosResult dosRename(const char* from, const char* to);
DosResult dosMakeDirectory(const char* path);
DosResult dosRemoveDirectory(const char* path);

// INT 2Fh AX=1680h: a program that waits in a loop gives the rest of its
// time slice to the others (a multitasker, a network redirector's host);
// plain DOS returns at once.
void dosReleaseTimeSlice();

// AH=47h with the drive put in front: "C:\FOLDER" for drive 0 (the current
// one) or 3 (C:).  Carry when the drive does not exist or the text does not
// fit into size bytes.
DosResult dosGetCurrentFolder(uint8_t drive, char* folder, uint16_t size);

// The full path of the running program, as DOS puts it after the
// environment block ("C:\FOLDER\PROGRAM").
DosResult dosProgramPath(char* path, uint16_t size);

// AX=4400h: the device information word of a handle (the DX of DOS).
// Bit 7 set: a character device, and then bit 0 says it is the console's
// input and bit 1 its output; bit 7 clear: a file, with its drive number in
// bits 0 to 5.  Error 6 for a handle that is not open.
const uint16_t dosDeviceIsDevice = 0x80;
const uint16_t dosDeviceConsoleInput = 0x01;
const uint16_t dosDeviceConsoleOutput = 0x02;
DosResult dosDeviceInformation(uint16_t handle);

// AH=40h on handle 1: the bytes go to the console, or unchanged to wherever
// standard output is redirected.
DosResult dosWriteStandardOutput(const void* bytes, uint16_t length);
// AH=40h on handle 2, the error output: the same, for messages that must
// reach the user when standard output leads into a file.
DosResult dosWriteErrorOutput(const void* bytes, uint16_t length);

#endif
