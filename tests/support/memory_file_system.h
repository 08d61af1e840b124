// An in-memory FileSystem for tests: DOS-like paths, faults on demand and
// counters of what the code under test asked for.
//
// Paths
//   Names are matched without regard to letter case; '\' and '/' both
//   separate; doubled separators and a trailing one are ignored.  A drive
//   ("C:") is part of the path; every drive root exists.  A path without a
//   drive is taken as it stands (its first level hangs off an implicit root).
//   As on DOS, create and makeFolder fail when the parent folder is missing,
//   create fails on a folder or a read-only file, remove fails on a folder or
//   a read-only file, rename fails when the target exists, makeFolder fails
//   when the name exists, and removeFolder fails on a folder that is not
//   empty.  seek beyond the end succeeds and the next read returns 0.
//
// Setting up and looking
//   fs.addFile("C:\\CACHE\\EN\\INDEX.TXT", "text");   // makes every parent
//   fs.addFolder("C:\\CACHE");                         // every level
//   fs.hasFile(p), fs.hasFolder(p), fs.content(p), fs.fileNames()
//
// Faults (all off at first; reset() turns them off again)
//   fs.diskSpace = 100;        // bytes that still fit; a write beyond gets
//                              // a short count (the disk is full), -1 = no limit
//   fs.failCreate = true;      // create returns -1
//   fs.failOpenRead = true;    // openRead returns -1
//   fs.failClose = true;       // close returns false (the handle is freed anyway)
//   fs.failCommit = true;      // commit returns false
//   fs.failRename = true;      // rename returns false
//   fs.failRemove = true;      // remove returns false
//   fs.failMakeFolder = true;  // makeFolder returns false
//   fs.readsBeforeFailure = 2; // two more read calls work, then every read
//                              // returns -1; -1 = never fail
//   fs.seeksBeforeFailure = 0; // the same for seek
//   fs.faultPath = "C:\\A\\B"; // when set, the path faults above (create,
//                              // openRead, rename (either name), remove,
//                              // makeFolder) apply to this path only
//
// Power cuts
//   What a handle wrote is on the disk only once it was committed; files
//   set up with addFile are on it.  fs.powerCut() turns every file back to
//   what is on the disk (a file never committed is empty), keeping the
//   names, as a file system that writes its directory before the data does.
//   fs.journal lists "create P", "commit P", "commit all", "close P",
//   "rename P Q" and "remove P" (normalized paths) in the order they
//   happened.
//
// Counters (reset by resetCounters())
//   readCalls, bytesRead, writeCalls, bytesWritten, seekCalls, openReadCalls,
//   createCalls, closeCalls (failed closes too), removeCalls, renameCalls,
//   makeFolderCalls; openHandles() is the number of handles not yet closed.
#ifndef QUARVEL_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H
#define QUARVEL_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/services.h"

class MemoryFileSystem : public FileSystem {
public:
    MemoryFileSystem();

    // --- FileSystem ---
    void forEach(const char* pattern, uint16_t attributes, FileVisitor& visitor) override;
    bool find(const char* path, uint16_t attributes, FileEntry& entry) override;
    bool exists(const char* path) override;
    int16_t openRead(const char* path) override;
    int16_t create(const char* path) override;
    int32_t read(int16_t handle, void* buffer, uint16_t count) override;
    int32_t write(int16_t handle, const void* data, uint16_t count) override;
    bool seek(int16_t handle, uint32_t position) override;
    bool commit(int16_t handle) override;
    bool close(int16_t handle) override;
    bool remove(const char* path) override;
    bool rename(const char* from, const char* to) override;
    bool makeFolder(const char* path) override;
    bool removeFolder(const char* path) override;
    bool clearAttributes(const char* path) override;
    // diskSpace, when it is not -1.
    bool freeSpace(const char* path, uint32_t& bytes) override;
    // Every file's bytes on the disk at once; journal line "commit all".
    bool commitAll() override;
    // The file is made as a plain file; lockedElsewhere stands for another
    // program that holds it.  Its handle closes without a journal line.
    int16_t openLock(const char* path) override;
    // Watches nest as on DOS; breakPressed is what interrupted reports.
    void watchBreak(bool on) override;
    bool interrupted() override { return breakPressed; }
    void clearInterrupt() override { breakPressed = false; }

    // --- setting up and looking ---
    void addFile(const char* path, const std::string& content);
    void addFile(const char* path, const void* data, size_t size);
    void addFolder(const char* path);
    void setAttributes(const char* path, uint8_t attributes);
    bool hasFile(const char* path) const;
    bool hasFolder(const char* path) const;
    // The file's bytes; empty when there is no such file.
    std::string content(const char* path) const;
    // Every file's normalized path (upper case, backslashes), sorted.
    std::vector<std::string> fileNames() const;
    // The last parts of those paths that pass the test.
    std::vector<std::string> namesWhere(bool (*test)(const char* name)) const;
    // The normalized form of a path, as fileNames() reports it.
    static std::string normalize(const char* path);

    // --- Ctrl-Break ---
    // Watches begun and not ended; every openRead while none was in force
    // is counted in unwatchedOpens.
    int breakWatches;
    uint32_t unwatchedOpens;
    bool breakPressed;

    // --- the lock of another program ---
    bool lockedElsewhere;
    uint32_t lockOpens;
    // Lock handles open now.
    size_t locksHeld() const { return lockHandles.size(); }

    // --- faults ---
    int64_t diskSpace;
    bool failCreate;
    bool failOpenRead;
    bool failClose;
    bool failCommit;
    bool failRename;
    bool failRemove;
    bool failMakeFolder;
    int32_t readsBeforeFailure;
    int32_t seeksBeforeFailure;
    std::string faultPath;
    void reset();  // every fault off, counters zero; the files stay

    // --- power cuts ---
    void powerCut();
    std::vector<std::string> journal;

    // --- counters ---
    uint32_t readCalls;
    uint64_t bytesRead;
    uint32_t writeCalls;
    uint64_t bytesWritten;
    uint32_t seekCalls;
    uint32_t openReadCalls;
    uint32_t createCalls;
    uint32_t closeCalls;
    uint32_t removeCalls;
    uint32_t renameCalls;
    uint32_t makeFolderCalls;
    void resetCounters();
    size_t openHandles() const;

private:
    struct Node {
        bool folder;
        uint8_t attributes;
        std::string data;
        std::string durable;  // what is on the disk
    };
    struct Handle {
        std::string path;
        uint32_t position;
        bool writable;
    };

    static std::string parentOf(const std::string& key);
    static std::string lastPart(const std::string& key);
    bool folderPresent(const std::string& key) const;
    bool faultApplies(const std::string& key) const;
    Handle* handleFor(int16_t handle);
    void collect(const char* pattern, uint16_t attributes, std::vector<FileEntry>& out) const;

    std::map<std::string, Node> nodes;
    std::map<int16_t, Handle> handles;
    std::set<int16_t> lockHandles;
    int16_t nextHandle;
};

#endif
