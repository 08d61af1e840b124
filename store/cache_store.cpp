/*
 * Keeps downloaded texts as files in one folder per language below the cache folder, and lets a
 * new file take its final name only once its bytes are written. Paths go through makePath, which
 * checks language and name before joining them, so a refused argument leaves a message in the
 * shared error text and touches no file. A download runs from beginWrite through the one shared
 * sink to finishWrite, which renames it at once or, in a batch, queues it for commitBatch. The
 * lock held between lockCache and unlockCache decides how beginWrite picks a temporary name. The
 * folder has to be set before any path is built.
 */
#include "store/cache_store.h"

#include <string.h>

#include "base/error_text.h"
#include "base/showable.h"
#include "files/file_utils.h"
#include "store/own_files.h"
#include "text/crc32.h"
#include "text/dos_names.h"
#include "text/path.h"
#include "text/text_tools.h"

// Handle 0 can be a real one, so -1 stands for no lock file open. The empty sweptLanguage equals
// no checked language code, so the first locked beginWrite sweeps its folder.
CacheStore::CacheStore(FileSystem* newFiles, ErrorText* newError)
    : files(newFiles),
      error(newError),
      sink(newFiles),
      nextDownload(0),
      lockHandle(-1),
      lockless(false),
      locks(0),
      batching(false),
      waitingCount(0),
      waitingBytes(0),
      placed(0),
      batchFailed(false) {
    folder[0] = '\0';
    downloadName[0] = '\0';
    sweptLanguage[0] = '\0';
}

// Succeeds with the lock file open, and also when it cannot be opened at all (-1): the run then
// goes on with lockless set. Only lockInUse refuses, and it leaves the lock's fields as they were.
// A call while the cache is locked changes nothing.
bool CacheStore::lockCache() {
    if (cacheLocked()) {
        return true;
    }
    char path[pathSize];
    joinPath(path, folder, OwnFiles::lock);
    // The first SYNC into a new cache makes its folder.
    makeFolders(*files, folder);
    int16_t handle = files->openLock(path);
    if (handle == FileSystem::lockInUse) {
        error->set("The cache is in use by another QUARVEL");
        return false;
    }
    lockHandle = handle;
    lockless = handle < 0;
    ++locks;
    // Another program may have left downloads behind while the lock was free, so each new lock
    // forgets which folder was swept.
    sweptLanguage[0] = '\0';
    return true;
}

// Closing the handle is what frees the lock; the lock file itself stays in the folder. With no
// handle open this only resets the fields, so a second call does no harm.
void CacheStore::unlockCache() {
    if (lockHandle >= 0) {
        files->close(lockHandle);
    }
    lockHandle = -1;
    lockless = false;
}

namespace {

// Removes each file the walk finds; the walk is of one folder, whose path
// (with its backslash) the names are joined to.
class LeftDownloads : public FileVisitor {
public:
    LeftDownloads(FileSystem& fileSystem, const char* languageFolder)
        : files(fileSystem), folder(languageFolder) {}
    bool visit(const FileEntry& entry) override {
        // The pattern only narrows the walk; the name is tested again before anything is deleted,
        // and folders are passed over.
        if ((entry.attributes & attrFolder) == 0 && OwnFiles::isDownload(entry.name)) {
            char path[CacheStore::pathSize];
            joinPath(path, folder, entry.name);
            files.remove(path);
        }
        return true;
    }

private:
    FileSystem& files;
    // Not a copy: the caller's path buffer has to outlive the walk.
    const char* folder;
};

}  // namespace

void CacheStore::removeLeftDownloads(const char* language) {
    char languageFolder[pathSize];
    char pattern[pathSize];
    if (!makePath(language, "", languageFolder)) {
        return;
    }
    joinPath(pattern, languageFolder, OwnFiles::downloadPattern);
    LeftDownloads visitor(*files, languageFolder);
    // The mask lets a DOS directory search report hidden and system files as well as plain ones.
    files->forEach(pattern, attrHidden | attrSystem, visitor);
}

void CacheStore::setFolder(const char* cacheFolder) {
    copyBounded(folder, cacheFolder, folderSize);
}

bool CacheStore::checkLanguage(const char* language) {
    if (isLanguageCode(language)) {
        return true;
    }
    char shown[24];
    showable(language, shown, sizeof shown);
    error->set("Bad language code: \"%s\"", shown);
    return false;
}

bool CacheStore::checkName(const char* name) {
    if (isPlainFileName(name)) {
        return true;
    }
    char shown[40];
    showable(name, shown, sizeof shown);
    error->set("Bad file name: \"%s\"", shown);
    return false;
}

// An empty name asks for the language folder alone: with the folder C:\CACHE, "EN" and "" give
// C:\CACHE\EN. On refusal out is the empty string. out needs room for pathSize characters.
bool CacheStore::makePath(const char* language, const char* name, char* out) {
    out[0] = '\0';
    if (!checkLanguage(language) || (name[0] != '\0' && !checkName(name))) {
        return false;
    }
    // Checked names keep the path within pathSize: 79 + 1 + 3 + 1 + 12.
    joinPath(out, folder, language);
    if (name[0] != '\0') {
        joinPath(out, out, name);
    }
    return true;
}

// For calls that need a file: the empty name that makePath takes as the folder is refused here.
// The checks in that branch run only for the message they leave, as the result is false whatever
// they answer.
bool CacheStore::filePath(const char* language, const char* name, char* out) {
    if (name[0] == '\0') {
        out[0] = '\0';
        if (checkLanguage(language)) {
            checkName(name);
        }
        return false;
    }
    return makePath(language, name, out);
}

bool CacheStore::prepareLanguage(const char* language) {
    char path[pathSize];
    if (!makePath(language, "", path)) {
        return false;
    }
    if (!makeFolders(*files, path)) {
        setPathMessage(*error, "Cannot create ", path, "");
        return false;
    }
    return true;
}

// A size of 0 is refused along with a bad name, since the buffer then has no room even for a
// terminating zero.
int32_t CacheStore::readCached(const char* language, const char* name, char* buffer,
                               uint16_t size) {
    char path[pathSize];
    if (!filePath(language, name, path) || size == 0) {
        return -1;
    }
    return readTextFile(*files, path, buffer, size);
}

// Writes straight to the final name, without the temporary file and rename that beginWrite and
// finishWrite go through.
bool CacheStore::writeCached(const char* language, const char* name, const char* text) {
    char path[pathSize];
    if (!filePath(language, name, path)) {
        return false;
    }
    size_t length = strlen(text);
    // One write moves at most 65535 bytes; a longer text would be cut.
    if (length > 0xFFFFu || !writeFile(*files, path, text, static_cast<uint16_t>(length))) {
        setPathMessage(*error, "Cannot write ", path, "");
        return false;
    }
    return true;
}

bool CacheStore::isCached(const char* language, const char* name) {
    char path[pathSize];
    // A folder of that name is no cached file: it would pass for a page
    // that can never be opened, and no download would ever replace it.
    FileEntry entry;
    return filePath(language, name, path) && files->find(path, attrHidden | attrSystem, entry) &&
           (entry.attributes & attrFolder) == 0;
}

bool CacheStore::cachedSize(const char* language, const char* name, uint32_t& size) {
    FileEntry entry;
    if (!cachedEntry(language, name, entry)) {
        return false;
    }
    size = entry.size;
    return true;
}

bool CacheStore::cachedEntry(const char* language, const char* name, FileEntry& entry) {
    char path[pathSize];
    return filePath(language, name, path) && files->find(path, attrHidden | attrSystem, entry);
}

// Reads the file in pieces of 512 bytes, so its length is not bound by the 65535 bytes of one
// read: 1300 bytes arrive as 512, 512 and 276. When the file cannot be opened, size and crc keep
// their old values.
bool CacheStore::measureCached(const char* language, const char* name, uint32_t& size,
                               uint32_t& crc) {
    char path[pathSize];
    if (!filePath(language, name, path)) {
        return false;
    }
    int16_t handle = files->openRead(path);
    if (handle < 0) {
        return false;
    }
    Crc32 sum;
    sum.reset();
    size = 0;
    char piece[512];
    int32_t got;
    while ((got = files->read(handle, piece, sizeof piece)) > 0) {
        sum.update(piece, static_cast<uint16_t>(got));
        size += static_cast<uint32_t>(got);
    }
    files->close(handle);
    crc = sum.value();
    // The loop ends on 0 at the end of the file or on -1 for a read error. After an error size and
    // crc cover only the part read, and the false result tells the caller not to use them.
    return got == 0;
}

// Refuses only when the drive reports less than size; exactly size bytes free is enough. A drive
// that cannot tell counts as having room, and a shortage then shows up when the file is written.
bool CacheStore::hasRoomFor(const char* language, uint32_t size) {
    char path[pathSize];
    if (!makePath(language, "", path)) {
        return false;
    }
    uint32_t free = 0;
    if (files->freeSpace(path, free) && free < size) {
        error->set("Disk full?");
        return false;
    }
    return true;
}

bool CacheStore::removeCached(const char* language, const char* name) {
    char path[pathSize];
    return filePath(language, name, path) && files->remove(path);
}

// Returns the store's own sink, so one download is open at a time and the caller must not delete
// it. finishWrite has to follow, with the same language, because it rebuilds the temporary path
// from downloadName.
FileSink* CacheStore::beginWrite(const char* language) {
    char path[pathSize];
    if (!makePath(language, "", path)) {
        return nullptr;
    }
    // A write left open by a caller that never finished it would keep its
    // handle for the rest of the run.
    sink.close();
    // One sweep serves the files that follow in the same language. Sweeping at each call would
    // also delete the downloads of a running batch, which wait under such names.
    if (cacheLocked() && strcmp(sweptLanguage, language) != 0) {
        removeLeftDownloads(language);
        copyBounded(sweptLanguage, language, sizeof sweptLanguage);
    }
    // A name no file has.  Under the lock the names left behind are gone
    // and this run's own are numbered: the next number is free.  Without
    // it (DOS without SHARE, a drive where no lock can be made) a download
    // of another program could hold it, and is never written over.
    const bool sole = lockHandle >= 0;
    for (uint16_t tries = 0;; ++tries) {
        // The number moves on with each try and is not reset between files, so downloads waiting
        // in a batch keep names of their own.
        OwnFiles::downloadFileName(nextDownload++, downloadName);
        if (!filePath(language, downloadName, path)) {
            return nullptr;
        }
        if (sole || !files->exists(path) || tries == 0xFFFFu) {
            break;
        }
    }
    if (!sink.open(path)) {
        setPathMessage(*error, "Cannot write ", path, "");
        return nullptr;
    }
    return &sink;
}

// True means the file has its name or, in a batch, that it is queued. A discard asked for with
// keep false returns false too, without setting a message.
bool CacheStore::finishWrite(const char* language, const char* name, bool keep) {
    char temporary[pathSize];
    char target[pathSize];
    if (!filePath(language, downloadName, temporary)) {
        sink.close();
        return false;
    }
    if (!filePath(language, name, target)) {
        // The download cannot be kept under a refused name; it is discarded.
        sink.close();
        files->remove(temporary);
        return false;
    }
    if (keep && batching) {
        const uint32_t bytes = sink.byteCount();
        if (!sink.close()) {
            setPathMessage(*error, "Cannot write ", target, " (disk full?)");
            files->remove(temporary);
            return false;
        }
        // The index stays below batchFiles, because the queue is emptied as soon as it reaches
        // that count. The names are copied because downloadName changes with the next beginWrite.
        Waiting& next = waiting[waitingCount++];
        copyBounded(next.language, language, sizeof next.language);
        copyBounded(next.download, downloadName, sizeof next.download);
        copyBounded(next.name, name, sizeof next.name);
        waitingBytes += bytes;
        if (waitingCount == batchFiles || waitingBytes >= batchBytes) {
            // This result speaks for the batch so far: it is false when an earlier file failed,
            // even if the one just finished got its name.
            return commitBatch();
        }
        return true;
    }
    // The bytes go to the disk before the file takes its name: after a
    // power cut the name then stands for the whole file or for none.
    bool committed = !keep || sink.commit();
    // Closed even when the commit failed, as the handle must be given up before the file can be
    // renamed or removed.
    bool closed = sink.close();
    if (keep) {
        if (!closed || !committed) {
            setPathMessage(*error, "Cannot write ", target, " (disk full?)");
        } else {
            // rename fails when the target exists, so the old file goes first. The result of
            // remove is not looked at: a missing target is normal, and one that could not be
            // removed makes the rename fail.
            files->remove(target);
            if (files->rename(temporary, target)) {
                return true;
            }
            setPathMessage(*error, "Cannot write ", target, "");
        }
    }
    files->remove(temporary);
    return false;
}

// Only resets the counts; files still queued would be forgotten under their temporary names, so an
// earlier batch has to be committed first.
void CacheStore::beginBatch() {
    batching = true;
    waitingCount = 0;
    waitingBytes = 0;
    placed = 0;
    batchFailed = false;
}

// Flushes once for the whole queue, then renames file by file, going on past a failure so that the
// others still get their names. batchFailed stays set until the next beginBatch, so even a call
// with an empty queue reports an earlier failure.
bool CacheStore::commitBatch() {
    if (waitingCount == 0) {
        return !batchFailed;
    }
    const bool flushed = files->commitAll();
    for (uint16_t i = 0; i < waitingCount; ++i) {
        const Waiting& file = waiting[i];
        char from[pathSize];
        char target[pathSize];
        if (!filePath(file.language, file.download, from) ||
            !filePath(file.language, file.name, target)) {
            batchFailed = true;
            continue;
        }
        if (!flushed) {
            // Not on the disk: no name may stand for it.
            files->remove(from);
            if (!batchFailed) {
                setPathMessage(*error, "Cannot write ", target, " (disk full?)");
            }
            batchFailed = true;
            continue;
        }
        files->remove(target);
        if (files->rename(from, target)) {
            ++placed;
            continue;
        }
        files->remove(from);
        // Later failures usually follow from the first, whose message is therefore kept.
        if (!batchFailed) {
            setPathMessage(*error, "Cannot write ", target, "");
        }
        batchFailed = true;
    }
    waitingCount = 0;
    waitingBytes = 0;
    return !batchFailed;
}

// Batching ends whether or not the commit succeeded, so the next finishWrite renames its file at
// once. placed keeps its count until the next beginBatch.
bool CacheStore::endBatch() {
    const bool done = commitBatch();
    batching = false;
    return done;
}

// Both names lie in the same language folder. It commits nothing itself, and when the rename fails
// the temporary file stays for the caller to deal with, where finishWrite would remove it.
bool CacheStore::replaceCached(const char* language, const char* temporary, const char* name) {
    char from[pathSize];
    char target[pathSize];
    if (!filePath(language, temporary, from) || !filePath(language, name, target)) {
        return false;
    }
    files->remove(target);
    if (!files->rename(from, target)) {
        setPathMessage(*error, "Cannot write ", target, "");
        return false;
    }
    return true;
}

// False also for a file that is missing or a name that is refused, so it does not show that the
// file exists.
bool CacheStore::isReadOnly(const char* language, const char* name) {
    char path[pathSize];
    FileEntry entry;
    return filePath(language, name, path) && files->find(path, attrHidden | attrSystem, entry) &&
           (entry.attributes & attrReadOnly) != 0;
}
