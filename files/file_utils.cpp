#include "files/file_utils.h"

#include "text/text_tools.h"

int32_t readFile(FileSystem& files, const char* path, void* buffer, uint16_t capacity) {
    int16_t handle = files.openRead(path);
    if (handle < 0)
        return -1;
    int32_t got = files.read(handle, buffer, capacity);
    files.close(handle);
    return got;
}

int32_t readTextFile(FileSystem& files, const char* path, char* buffer, uint16_t size) {
    // Not even the terminating NUL would fit.
    if (size == 0)
        return -1;
    int32_t got = readFile(files, path, buffer, static_cast<uint16_t>(size - 1));
    if (got < 0)
        return -1;
    buffer[got] = '\0';
    return got;
}

bool writeFile(FileSystem& files, const char* path, const void* data, uint16_t length) {
    int16_t handle = files.create(path);
    if (handle < 0)
        return false;
    int32_t written = files.write(handle, data, length);
    // Every file written whole is renamed into place or is the last word
    // of its kind: it must be on the disk before the name says it is there.
    bool committed = files.commit(handle);
    bool closed = files.close(handle);
    return written == static_cast<int32_t>(length) && committed && closed;
}

bool folderExists(FileSystem& files, const char* path) {
    FileEntry entry;
    if (!files.find(path, attrHidden | attrSystem | attrFolder, entry))
        return false;
    return (entry.attributes & attrFolder) != 0;
}

bool makeFolders(FileSystem& files, const char* path) {
    char folder[128];
    copyBounded(folder, path, sizeof folder);
    // The first three characters are a drive and its root (C:\), never a
    // folder to create.  A level that exists already fails harmlessly.
    for (uint16_t i = 3; i < sizeof folder && folder[i] != '\0'; ++i) {
        if (folder[i] != '\\')
            continue;
        folder[i] = '\0';
        files.makeFolder(folder);
        folder[i] = '\\';
    }
    files.makeFolder(folder);
    return folderExists(files, folder);
}
