#include "net/folder_source.h"

#include <string.h>

#include "base/error_text.h"
#include "base/portability.h"
#include "base/status_sink.h"
#include "files/file_utils.h"
#include "settings/settings.h"
#include "text/data_sink.h"
#include "text/dos_names.h"
#include "text/memory_sink.h"
#include "text/path.h"
#include "text/text_tools.h"

QUARVEL_FITS_SEGMENT(FolderSource, "a FolderSource must fit a 64 KB segment");

const uint16_t FolderSource::pathSize;
const uint16_t FolderSource::folderSize;
const uint16_t FolderSource::chunkSize;
const uint32_t FolderSource::progressIntervalMs;

namespace {

// A DOS path in the form in which two of them can be compared: upper case,
// backslashes, no empty or "." parts, ".." taking back the part before it,
// the drive (when there is one) kept apart.  Nothing is cut: false when
// it does not fit.
bool normalise(const char* path, char& drive, char* out, uint16_t size) {
    drive = '\0';
    if (path[0] != '\0' && path[1] == ':') {
        drive = toUpperAscii(path[0]);
        path += 2;
    }
    uint16_t length = 0;
    const char* p = path;
    bool rooted = *p == '\\' || *p == '/';
    if (rooted) {
        if (size < 2) {
            return false;
        }
        out[length++] = '\\';
    }
    out[length] = '\0';
    uint16_t floor = length;
    while (*p != '\0') {
        while (*p == '\\' || *p == '/') {
            ++p;
        }
        const char* start = p;
        while (*p != '\0' && *p != '\\' && *p != '/') {
            ++p;
        }
        uint16_t part = static_cast<uint16_t>(p - start);
        if (part == 0 || (part == 1 && start[0] == '.')) {
            continue;
        }
        if (part == 2 && start[0] == '.' && start[1] == '.') {
            while (length > floor && out[length - 1] != '\\') {
                --length;
            }
            if (length > floor) {
                --length;
            }
            out[length] = '\0';
            continue;
        }
        if (length + (length > floor ? 1 : 0) + part + 1 > size) {
            return false;
        }
        if (length > floor) {
            out[length++] = '\\';
        }
        for (uint16_t i = 0; i < part; ++i) {
            out[length++] = toUpperAscii(start[i]);
        }
        out[length] = '\0';
    }
    return true;
}

// A drive's root: "A:", "A:\\" or "\\".  DOS has no directory entry for it,
// so the directory search that finds a folder never finds a root.
bool isDriveRoot(const char* path) {
    if (path[0] != '\0' && path[1] == ':') {
        path += 2;
    }
    return path[0] == '\0' || ((path[0] == '\\' || path[0] == '/') && path[1] == '\0');
}

}  // namespace

FolderSource::FolderSource(FileSystem* fileSystem, ClockService* clockService,
                           const Settings* runSettings, StatusSink* statusSink,
                           ErrorText* errorText)
    : files(*fileSystem),
      clock(*clockService),
      settings(*runSettings),
      status(*statusSink),
      error(*errorText),
      connected(false),
      watchingBreak(false) {
    cacheFolder[0] = '\0';
}

void FolderSource::setCacheFolder(const char* folder) {
    copyBounded(cacheFolder, folder, sizeof cacheFolder);
}

bool FolderSource::isWithin(const char* folder, const char* path) {
    char folderDrive;
    char pathDrive;
    char a[pathSize];
    char b[pathSize];
    if (!normalise(folder, folderDrive, a, sizeof a) || !normalise(path, pathDrive, b, sizeof b)) {
        // A path too long to compare is taken as the worse case.
        return true;
    }
    // A path without a drive is on the current drive, which may be either.
    if (folderDrive != '\0' && pathDrive != '\0' && folderDrive != pathDrive) {
        return false;
    }
    size_t length = strlen(b);
    if (strncmp(a, b, length) != 0) {
        return false;
    }
    return a[length] == '\0' || a[length] == '\\' || (length > 0 && b[length - 1] == '\\');
}

bool FolderSource::connect() {
    // From the first copy on, the key stops a copy instead of ending the
    // program in the middle of a file; the command that starts clears it.
    if (!watchingBreak) {
        files.watchBreak(true);
        watchingBreak = true;
    }
    const char* folder = settings.source;
    // The refresh deletes stale files in the cache and writes new ones: a
    // source inside the cache would be emptied by its own copy.
    if (cacheFolder[0] != '\0' && isWithin(folder, cacheFolder)) {
        report("SOURCE ", folder, " is inside the cache folder");
        return false;
    }
    if (isDriveRoot(folder)) {
        // The export's own files tell whether the disk is readable.
        if (files.driveNotReady(folder)) {
            char root[4] = {folder[0], ':', '\\', '\0'};
            reportMissing(folder[0] != '\0' && folder[1] == ':' ? root : folder, "");
            return false;
        }
    } else if (!folderExists(files, folder)) {
        reportMissing(folder, "Cannot find the folder ");
        return false;
    }
    connected = true;
    return true;
}

void FolderSource::disconnect() {
    connected = false;
}

void FolderSource::shutdown() {
    disconnect();
    if (watchingBreak) {
        files.watchBreak(false);
        watchingBreak = false;
    }
}

bool FolderSource::interrupted() {
    return files.interrupted();
}

void FolderSource::clearInterrupt() {
    files.clearInterrupt();
}

const char* FolderSource::transferWord() const {
    return "Copying";
}

const char* FolderSource::transferredWord() const {
    return "Copied";
}

void FolderSource::describe(const char* name, char* out, uint16_t size) const {
    char path[pathSize];
    copyBounded(path, settings.source, sizeof path);
    size_t length = strlen(path);
    if (length > 0 && path[length - 1] != '\\' && length + 1 < sizeof path) {
        path[length++] = '\\';
    }
    for (const char* p = name; *p != '\0' && length + 1 < sizeof path; ++p) {
        path[length++] = *p == '/' ? '\\' : *p;
    }
    path[length] = '\0';
    keepEnd(path, out, size);
}

bool FolderSource::sourcePath(const char* name, char* path) {
    const char* part = name;
    for (;;) {
        const char* end = part;
        // Each part a plain 8.3 name that is no device: anything else (..,
        // a drive, a backslash, a wildcard, LPT1.TXT) could lead the copy
        // out of the source folder or make it read a port.
        if (!isPlainNameBefore(part, '/', end)) {
            error.set("Bad file name: %.40s", name);
            return false;
        }
        if (*end == '\0') {
            break;
        }
        part = end + 1;
    }
    // Cut, the path would name some other file: refused instead.
    if (strlen(settings.source) + 1 + strlen(name) + 1 > pathSize) {
        error.set("The path of %.40s is too long", name);
        return false;
    }
    describe(name, path, pathSize);
    return true;
}

void FolderSource::report(const char* before, const char* path, const char* after) {
    // A path on a network drive can be long: its start gives way.
    setPathMessage(error, before, path, after);
}

void FolderSource::reportMissing(const char* path, const char* message) {
    // The drive's critical error made the call fail: say so rather than
    // that the file or folder is not there.
    if (files.driveNotReady(path)) {
        report("", path, ": drive not ready (no disk in it?)");
    } else {
        report(message, path, "");
    }
}

bool FolderSource::copy(const char* name, DataSink& sink, const char* label, bool& missing) {
    missing = false;
    char path[pathSize];
    if (!sourcePath(name, path)) {
        return false;
    }
    // Only a plain file: a device or a pipe named like an export file
    // could hold the read for good.  The directory search reports plain
    // files and folders alone, and a mask without the folder bit leaves
    // only the first.
    FileEntry entry;
    bool plain = files.find(path, attrHidden | attrSystem, entry);
    int16_t handle = plain ? files.openRead(path) : static_cast<int16_t>(-1);
    if (handle < 0) {
        if (files.exists(path)) {
            reportMissing(path, "Cannot read ");
        } else {
            missing = !files.driveNotReady(path);
            reportMissing(path, "Cannot find ");
        }
        return false;
    }
    uint32_t total = 0;
    uint32_t lastReport = clock.milliseconds();
    bool ok = true;
    for (;;) {
        if (files.interrupted()) {
            error.set("Interrupted");
            ok = false;
            break;
        }
        int32_t got = files.read(handle, chunk, chunkSize);
        // A slow read that the key ended is no fault of the disk.
        if (files.interrupted()) {
            error.set("Interrupted");
            ok = false;
            break;
        }
        if (got < 0) {
            reportMissing(path, "Cannot read ");
            ok = false;
            break;
        }
        if (got == 0) {
            break;
        }
        uint16_t length = static_cast<uint16_t>(got);
        if (!sink.write(chunk, length, error)) {
            ok = false;
            break;
        }
        total += length;
        uint32_t now = clock.milliseconds();
        if (label != nullptr && now - lastReport > progressIntervalMs) {
            status.progress(label, total);
            lastReport = now;
        }
    }
    files.close(handle);
    return ok;
}

Outcome FolderSource::fetchText(const char* name, char* buffer, uint16_t size) {
    MemorySink sink(buffer, size);
    bool missing = false;
    if (copy(name, sink, nullptr, missing)) {
        return Outcome::fetched;
    }
    return missing ? Outcome::missing : Outcome::failed;
}

bool FolderSource::fetchToSink(const char* name, DataSink& sink, const char* label) {
    bool missing = false;
    return copy(name, sink, label, missing);
}
