// Files and folders through the DOS file calls.
#ifndef QUARVEL_DOS_DOS_FILE_SYSTEM_H
#define QUARVEL_DOS_DOS_FILE_SYSTEM_H

#include "platform/services.h"

class DosFileSystem : public FileSystem {
public:
    // Takes over the critical-error interrupt: a drive that is not ready
    // fails the call that met it, instead of DOS asking the user.  Esc seen
    // by the watch stops a copy as Ctrl-Break does.
    explicit DosFileSystem(EscapeWatch& watch);
    void forEach(const char* pattern, uint16_t attributes, FileVisitor& visitor) override;
    bool find(const char* path, uint16_t attributes, FileEntry& entry) override;
    bool exists(const char* path) override;
    int16_t openRead(const char* path) override;
    int16_t create(const char* path) override;
    int32_t read(int16_t handle, void* buffer, uint16_t count) override;
    int32_t write(int16_t handle, const void* data, uint16_t count) override;
    bool seek(int16_t handle, uint32_t position) override;
    bool commit(int16_t handle) override;
    bool commitAll() override;
    bool close(int16_t handle) override;
    bool remove(const char* path) override;
    bool rename(const char* from, const char* to) override;
    bool makeFolder(const char* path) override;
    bool removeFolder(const char* path) override;
    bool clearAttributes(const char* path) override;
    bool freeSpace(const char* path, uint32_t& bytes) override;
    bool driveNotReady(const char* path) override;
    void watchBreak(bool on) override;
    bool interrupted() override;
    void clearInterrupt() override;
    // Denies other openers their writes, as SHARE keeps it; waits up to
    // lockWaitTicks for the holder to let go, and less when Ctrl-Break or
    // Esc says not to wait.
    static const uint16_t lockWaitTicks = 36;
    int16_t openLock(const char* path) override;

private:
    EscapeWatch& escape;
    uint8_t breakWatchers;
};

#endif
