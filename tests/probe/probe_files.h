// A small file system in memory for the probe: a fixed table of folders and
// files, with no C++ library under it, so that it runs on the 16-bit CPU
// too.  A file's bytes are either stored (in arena blocks) or made on
// demand by a content generator, so that files far larger than the 64 KB
// of the small machine can be read, sought and checked.
//
// Paths are compared without regard to letter case, exactly as given (the
// core always writes them the same way).  A file being written grows at the
// arena's end: only one file can grow at a time, and nothing else may be
// taken from the arena until it is closed.  The server's files of the
// probe's export source live on drive S:.
//
// It is not the unit tests' MemoryFileSystem (tests/support): that one
// stands on std::map and std::string and grows as the test needs, and the
// 16-bit CPU has neither a C++ library nor memory to spare, so the probe
// keeps its own fixed tables and leaves out the faults and counters.
#ifndef QUARVEL_TESTS_PROBE_PROBE_FILES_H
#define QUARVEL_TESTS_PROBE_PROBE_FILES_H

#include <stdint.h>

#include "platform/services.h"

// The bytes of a generated file.
class FileContent {
public:
    virtual uint32_t size() const = 0;
    // count bytes from position on; the range lies within the file.
    virtual void read(uint32_t position, char* out, uint16_t count) const = 0;

protected:
    ~FileContent() {}
};

class ProbeFiles : public FileSystem {
public:
    static const uint16_t maxNodes = 96;
    static const uint16_t pathSize = 28;
    static const uint16_t maxHandles = 4;

    ProbeFiles();

    void forEach(const char* pattern, uint16_t attributes, FileVisitor& visitor) override;
    bool find(const char* path, uint16_t attributes, FileEntry& entry) override;
    bool exists(const char* path) override;
    int16_t openRead(const char* path) override;
    int16_t create(const char* path) override;
    int32_t read(int16_t handle, void* buffer, uint16_t count) override;
    int32_t write(int16_t handle, const void* data, uint16_t count) override;
    bool seek(int16_t handle, uint32_t position) override;
    // Memory is as committed as it gets.
    bool commit(int16_t handle) override;
    bool close(int16_t handle) override;
    bool remove(const char* path) override;
    bool rename(const char* from, const char* to) override;
    bool makeFolder(const char* path) override;
    bool removeFolder(const char* path) override;
    bool clearAttributes(const char* path) override;
    // The probe's arena is no drive that could tell.
    bool freeSpace(const char* path, uint32_t& bytes) override;

    // Setting up; false when the table or the arena is full.
    bool addFolder(const char* path);
    // The text is copied into an arena block.
    bool addText(const char* path, const char* text);
    // The bytes are those of the content, which must outlive the files.
    bool addGenerated(const char* path, const FileContent* content);
    // An empty file: all a check of presence needs.
    bool addEmpty(const char* path);
    void setAttributes(const char* path, uint8_t attributes);

    // The files (not folders) whose path starts with prefix, and the CRC-32
    // of their paths in table order, for a line of results.
    uint16_t countFiles(const char* prefix) const;
    uint32_t pathsCrc(const char* prefix) const;
    // False when the probe's own limits were hit (table, arena, handles):
    // the case's results then mean nothing and say so.
    bool overflowed() const { return full; }

private:
    enum Kind : uint8_t { freeNode, folderNode, storedNode, generatedNode };
    struct Node {
        char path[pathSize];
        Kind kind;
        uint8_t attributes;
        char* data;
        uint32_t size;
        const FileContent* content;
    };
    struct Handle {
        int16_t node;  // -1 when free
        uint32_t position;
        bool writing;
    };

    int16_t lookUp(const char* path) const;
    int16_t addNode(const char* path, Kind kind);
    Handle* handleFor(int16_t handle);
    // A free handle on the node, or -1.
    int16_t takeHandle(int16_t node, bool writing);

    Node nodes[maxNodes];
    Handle handles[maxHandles];
    bool full;
};

#endif
