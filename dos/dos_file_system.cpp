#include "dos/dos_file_system.h"

#include <string.h>

#include "machine/machine.h"

namespace {

void toEntry(const DosSearchRecord& record, FileEntry& entry) {
    size_t length = strlen(record.name);
    if (length > sizeof entry.name - 1)
        length = sizeof entry.name - 1;
    memcpy(entry.name, record.name, length);
    entry.name[length] = '\0';
    entry.attributes = record.attribute;
    entry.time = record.time;
    entry.date = record.date;
    entry.size = record.size;
}

// Set from the interrupt handlers, which reach them directly: they belong to
// the program, not to the service object.
volatile uint8_t breakFlag = 0;
volatile uint8_t criticalErrorSeen = 0;

void onBreak() {
    breakFlag = 1;
}

// DOS's own answer would be a prompt in the middle of the screen, and
// Abort would end the program with the cache half written.  Fail makes the
// call report an error, which the caller words with the path it was given.
uint8_t onCriticalError(const DosCriticalError&) {
    criticalErrorSeen = 1;
    return dosCriticalFail;
}

// Handles are DOS handles; a negative one is a failed open that a caller
// passed on, and must not reach DOS as a large handle number.
bool usable(int16_t handle) {
    return handle >= 0;
}

}  // namespace

DosFileSystem::DosFileSystem(EscapeWatch& watch) : escape(watch), breakWatchers(0) {
    dosSetCriticalErrorHandler(onCriticalError);
}

void DosFileSystem::forEach(const char* pattern, uint16_t attributes, FileVisitor& visitor) {
    DosSearchRecord record;
    for (DosResult result = dosFindFirst(pattern, attributes, record); !result.carry;
         result = dosFindNext(record)) {
        FileEntry entry;
        toEntry(record, entry);
        if (!visitor.visit(entry))
            return;
    }
}

bool DosFileSystem::find(const char* path, uint16_t attributes, FileEntry& entry) {
    DosSearchRecord record;
    if (dosFindFirst(path, attributes, record).carry)
        return false;
    toEntry(record, entry);
    return true;
}

bool DosFileSystem::exists(const char* path) {
    return !dosGetAttributes(path).carry;
}

int16_t DosFileSystem::openRead(const char* path) {
    DosResult result = dosOpen(path, dosOpenRead);
    if (result.carry || result.ax > 0x7FFF) {
        if (!result.carry)
            dosClose(result.ax);
        return -1;
    }
    return static_cast<int16_t>(result.ax);
}

int16_t DosFileSystem::create(const char* path) {
    DosResult result = dosCreate(path, 0);
    if (result.carry || result.ax > 0x7FFF) {
        if (!result.carry)
            dosClose(result.ax);
        return -1;
    }
    return static_cast<int16_t>(result.ax);
}

int32_t DosFileSystem::read(int16_t handle, void* buffer, uint16_t count) {
    if (!usable(handle))
        return -1;
    DosResult result = dosRead(static_cast<uint16_t>(handle), buffer, count);
    return result.carry ? -1 : static_cast<int32_t>(result.ax);
}

int32_t DosFileSystem::write(int16_t handle, const void* data, uint16_t count) {
    if (!usable(handle))
        return -1;
    // DOS cuts a file at the current position on a write of no bytes; the
    // interface asks for nothing to happen, so nothing goes to DOS.
    if (count == 0)
        return 0;
    DosResult result = dosWrite(static_cast<uint16_t>(handle), data, count);
    return result.carry ? -1 : static_cast<int32_t>(result.ax);
}

bool DosFileSystem::seek(int16_t handle, uint32_t position) {
    if (!usable(handle))
        return false;
    uint32_t reached = 0;
    if (dosSeek(static_cast<uint16_t>(handle), dosSeekStart, position, reached).carry)
        return false;
    return reached == position;
}

bool DosFileSystem::commit(int16_t handle) {
    if (!usable(handle))
        return false;
    return !dosCommit(static_cast<uint16_t>(handle)).carry;
}

bool DosFileSystem::commitAll() {
    dosDiskReset();
    return true;
}

bool DosFileSystem::close(int16_t handle) {
    if (!usable(handle))
        return false;
    return !dosClose(static_cast<uint16_t>(handle)).carry;
}

int16_t DosFileSystem::openLock(const char* path) {
    const uint8_t mode = dosOpenWrite | dosShareDenyWrite;
    const uint32_t start = biosTickCount();
    for (;;) {
        DosResult result = dosOpen(path, mode);
        if (result.carry && result.ax == dosErrorFileNotFound) {
            // Made once; whoever opens it first holds it.  Making it again
            // over one that another program holds empties nothing: a lock
            // file holds no bytes.
            DosResult made = dosCreate(path, 0);
            if (made.carry) {
                return -1;
            }
            dosClose(made.ax);
            result = dosOpen(path, mode);
        }
        if (!result.carry) {
            if (result.ax > 0x7FFF) {
                dosClose(result.ax);
                return -1;
            }
            return static_cast<int16_t>(result.ax);
        }
        if (result.ax != dosErrorSharingViolation) {
            return -1;
        }
        // The tick count starts again at midnight: a wait that spans it
        // ends early rather than never.
        const uint32_t now = biosTickCount();
        if (now < start || now - start >= lockWaitTicks || interrupted()) {
            return lockInUse;
        }
        dosReleaseTimeSlice();
    }
}

bool DosFileSystem::remove(const char* path) {
    return !dosDelete(path).carry;
}

bool DosFileSystem::rename(const char* from, const char* to) {
    return !dosRename(from, to).carry;
}

bool DosFileSystem::makeFolder(const char* path) {
    return !dosMakeDirectory(path).carry;
}

bool DosFileSystem::removeFolder(const char* path) {
    return !dosRemoveDirectory(path).carry;
}

bool DosFileSystem::clearAttributes(const char* path) {
    return !dosSetAttributes(path, 0).carry;
}

bool DosFileSystem::freeSpace(const char* path, uint32_t& bytes) {
    DosDiskSpace space;
    if (dosGetFreeSpace(path, space).carry)
        return false;
    // At most 64 sectors of 512 bytes in 65535 clusters: below 4 GB.
    bytes =
        static_cast<uint32_t>(space.sectorsPerCluster) * space.bytesPerSector * space.freeClusters;
    return true;
}

bool DosFileSystem::driveNotReady(const char* path) {
    criticalErrorSeen = 0;
    dosGetAttributes(path);
    return criticalErrorSeen != 0;
}

void DosFileSystem::watchBreak(bool on) {
    // A command watches for its whole run and a copy from a folder for its
    // own part of it: the handler stays until the last of them is done.
    if (on) {
        if (breakWatchers++ == 0) {
            dosSetBreakHandler(onBreak);
        }
    } else if (breakWatchers > 0 && --breakWatchers == 0) {
        dosSetBreakHandler(nullptr);
    }
}

bool DosFileSystem::interrupted() {
    // A copy from a folder stops on Esc in the browser, as a download does.
    if (breakFlag == 0 && escape.escapeTyped()) {
        breakFlag = 1;
    }

    return breakFlag != 0;
}

void DosFileSystem::clearInterrupt() {
    breakFlag = 0;
}
