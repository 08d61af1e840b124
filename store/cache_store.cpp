#include "store/cache_store.h"

#include <string.h>

#include "base/error_text.h"
#include "base/showable.h"
#include "files/file_utils.h"
#include "store/own_files.h"
#include "text/dos_names.h"
#include "text/path.h"
#include "text/text_tools.h"

CacheStore::CacheStore(FileSystem* newFiles, ErrorText* newError)
    : files(newFiles), error(newError), sink(newFiles) {
    folder[0] = '\0';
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

int32_t CacheStore::readCached(const char* language, const char* name, char* buffer,
                               uint16_t size) {
    char path[pathSize];
    if (!filePath(language, name, path) || size == 0) {
        return -1;
    }
    return readTextFile(*files, path, buffer, size);
}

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
    char path[pathSize];
    FileEntry entry;
    if (!filePath(language, name, path) || !files->find(path, attrHidden | attrSystem, entry)) {
        return false;
    }
    size = entry.size;
    return true;
}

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

FileSink* CacheStore::beginWrite(const char* language) {
    char path[pathSize];
    if (!filePath(language, OwnFiles::download, path)) {
        return nullptr;
    }
    // A write left open by a caller that never finished it would keep its
    // handle for the rest of the run.
    sink.close();
    if (!sink.open(path)) {
        setPathMessage(*error, "Cannot write ", path, "");
        return nullptr;
    }
    return &sink;
}

bool CacheStore::finishWrite(const char* language, const char* name, bool keep) {
    char temporary[pathSize];
    char target[pathSize];
    if (!filePath(language, OwnFiles::download, temporary)) {
        sink.close();
        return false;
    }
    if (!filePath(language, name, target)) {
        // The download cannot be kept under a refused name; it is discarded.
        sink.close();
        files->remove(temporary);
        return false;
    }
    // The bytes go to the disk before the file takes its name: after a
    // power cut the name then stands for the whole file or for none.
    bool committed = !keep || sink.commit();
    bool closed = sink.close();
    if (keep) {
        if (!closed || !committed) {
            setPathMessage(*error, "Cannot write ", target, " (disk full?)");
        } else {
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

bool CacheStore::isReadOnly(const char* language, const char* name) {
    char path[pathSize];
    FileEntry entry;
    return filePath(language, name, path) && files->find(path, attrHidden | attrSystem, entry) &&
           (entry.attributes & attrReadOnly) != 0;
}
