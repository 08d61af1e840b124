/*
 * Keeps folders and files in a fixed table of nodes, and reads and writes them through a few
 * handles that hold a node's index and a position of their own. Operations on a single path find
 * their node through lookUp, and new nodes come from addNode. A node merely points to its bytes in
 * the arena, so removing a file frees its place in the table but not its bytes. Running out of
 * nodes, handles or arena sets full, which stays set for the life of the object.
 */
#include "tests/probe/probe_files.h"

#include <string.h>

#include "tests/probe/probe.h"
#include "text/crc32.h"

namespace {

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool samePath(const char* a, const char* b) {
    // Stops at the first difference or at the end of a, and the last comparison then decides: two
    // nulls mean equal, while a null against a letter means that one path is longer.
    for (; *a != '\0' && upper(*a) == upper(*b); ++a, ++b) {
    }
    return upper(*a) == upper(*b);
}

bool startsWith(const char* path, const char* prefix) {
    for (; *prefix != '\0'; ++path, ++prefix) {
        // A path shorter than the prefix fails here at its own null, before anything past it is
        // read. An empty prefix fits every path.
        if (upper(*path) != upper(*prefix)) {
            return false;
        }
    }
    return true;
}

}  // namespace

ProbeFiles::ProbeFiles() : full(false) {
    // Marking the kind is enough, since addNode fills in the other fields before a node is used.
    for (uint16_t i = 0; i < maxNodes; ++i) {
        nodes[i].kind = freeNode;
    }
    for (uint16_t i = 0; i < maxHandles; ++i) {
        handles[i].node = -1;
    }
}

int16_t ProbeFiles::lookUp(const char* path) const {
    for (uint16_t i = 0; i < maxNodes; ++i) {
        // A removed node keeps its old path, so the kind must be checked first or deleted files
        // would still be found.
        if (nodes[i].kind != freeNode && samePath(nodes[i].path, path)) {
            return static_cast<int16_t>(i);
        }
    }
    return -1;
}

// A path already in the table keeps its place but is reset to an empty node of the given kind;
// otherwise the first free place is used. The longest path has 27 characters, as the null needs
// the last byte.
int16_t ProbeFiles::addNode(const char* path, Kind kind) {
    if (strlen(path) >= pathSize) {
        full = true;
        return -1;
    }
    int16_t at = lookUp(path);
    for (uint16_t i = 0; at < 0 && i < maxNodes; ++i) {
        if (nodes[i].kind == freeNode) {
            at = static_cast<int16_t>(i);
        }
    }
    if (at < 0) {
        full = true;
        return -1;
    }
    Node& node = nodes[at];
    strcpy(node.path, path);
    node.kind = kind;
    node.attributes = kind == folderNode ? 0 : attrArchive;
    node.data = nullptr;
    node.size = 0;
    node.content = nullptr;
    return at;
}

ProbeFiles::Handle* ProbeFiles::handleFor(int16_t handle) {
    // Null for a negative number, one beyond the table, or a handle that is closed.
    if (handle < 0 || handle >= static_cast<int16_t>(maxHandles) || handles[handle].node < 0) {
        return nullptr;
    }
    return &handles[handle];
}

void ProbeFiles::forEach(const char*, uint16_t, FileVisitor&) {
    // The probe's cases walk no folders.
}

bool ProbeFiles::find(const char* path, uint16_t, FileEntry& entry) {
    int16_t at = lookUp(path);
    if (at < 0) {
        return false;
    }
    const Node& node = nodes[at];
    // The zeros also end the name, because strncpy writes no null when it fills all the bytes it
    // is given.
    memset(&entry, 0, sizeof entry);
    const char* last = strrchr(node.path, '\\');
    strncpy(entry.name, last != nullptr ? last + 1 : node.path, sizeof entry.name - 1);
    // A folder's node is made without the folder bit, so it is added here.
    entry.attributes = node.kind == folderNode ? static_cast<uint8_t>(node.attributes | attrFolder)
                                               : node.attributes;
    entry.size = node.kind == generatedNode ? node.content->size() : node.size;
    return true;
}

bool ProbeFiles::exists(const char* path) {
    return lookUp(path) >= 0;
}

int16_t ProbeFiles::openRead(const char* path) {
    int16_t at = lookUp(path);
    if (at < 0 || nodes[at].kind == folderNode) {
        return -1;
    }
    return takeHandle(at, false);
}

int16_t ProbeFiles::takeHandle(int16_t node, bool writing) {
    for (uint16_t i = 0; i < maxHandles; ++i) {
        if (handles[i].node < 0) {
            handles[i].node = node;
            handles[i].position = 0;
            handles[i].writing = writing;
            return static_cast<int16_t>(i);
        }
    }
    full = true;
    return -1;
}

int16_t ProbeFiles::create(const char* path) {
    int16_t existing = lookUp(path);
    // Checked before addNode, which would otherwise reset the folder or the read-only file. Any
    // other existing file is emptied and written anew.
    if (existing >= 0 &&
        (nodes[existing].kind == folderNode || (nodes[existing].attributes & attrReadOnly) != 0)) {
        return -1;
    }
    int16_t at = addNode(path, storedNode);
    if (at < 0) {
        return -1;
    }
    return takeHandle(at, true);
}

int32_t ProbeFiles::read(int16_t handle, void* buffer, uint16_t count) {
    Handle* h = handleFor(handle);
    if (h == nullptr) {
        return -1;
    }
    const Node& node = nodes[h->node];
    uint32_t size = node.kind == generatedNode ? node.content->size() : node.size;
    // seek accepts positions past the end; without this check the subtraction below would wrap to
    // a huge count.
    if (h->position >= size) {
        return 0;
    }
    uint32_t left = size - h->position;
    // Compared in 32 bits before the cast: with 65536 bytes left, casting first would give 0 and
    // look like the end of the file.
    uint16_t n = left < count ? static_cast<uint16_t>(left) : count;
    if (node.kind == generatedNode) {
        node.content->read(h->position, static_cast<char*>(buffer), n);
    } else {
        memcpy(buffer, node.data + h->position, n);
    }
    h->position += n;
    return n;
}

int32_t ProbeFiles::write(int16_t handle, const void* data, uint16_t count) {
    Handle* h = handleFor(handle);
    if (h == nullptr || !h->writing) {
        return -1;
    }
    Node& node = nodes[h->node];
    uint32_t end = h->position + count;
    if (end > node.size) {
        // The node is changed only once the larger block is there, so a failed write leaves the
        // file as it was.
        char* grown = static_cast<char*>(arena::grow(node.data, node.size, end));
        if (grown == nullptr) {
            full = true;
            return -1;
        }
        // Clears the gap that a seek past the end leaves. With size 10, position 20 and 5 bytes to
        // write, bytes 10 to 24 are cleared and 20 to 24 then written.
        memset(grown + node.size, 0, end - node.size);
        node.data = grown;
        node.size = end;
    }
    memcpy(node.data + h->position, data, count);
    h->position = end;
    return count;
}

bool ProbeFiles::seek(int16_t handle, uint32_t position) {
    Handle* h = handleFor(handle);
    if (h == nullptr) {
        return false;
    }
    h->position = position;
    return true;
}

bool ProbeFiles::commit(int16_t handle) {
    return handleFor(handle) != nullptr;
}

bool ProbeFiles::freeSpace(const char*, uint32_t&) {
    return false;
}

bool ProbeFiles::close(int16_t handle) {
    Handle* h = handleFor(handle);
    if (h == nullptr) {
        return false;
    }
    h->node = -1;
    return true;
}

bool ProbeFiles::remove(const char* path) {
    int16_t at = lookUp(path);
    if (at < 0 || nodes[at].kind == folderNode || (nodes[at].attributes & attrReadOnly) != 0) {
        return false;
    }
    nodes[at].kind = freeNode;
    return true;
}

bool ProbeFiles::rename(const char* from, const char* to) {
    int16_t at = lookUp(from);
    // An existing target is refused, and since letter case does not count, so is a new name that
    // differs from the old one by case alone.
    if (at < 0 || nodes[at].kind == folderNode || lookUp(to) >= 0 || strlen(to) >= pathSize) {
        return false;
    }
    strcpy(nodes[at].path, to);
    return true;
}

bool ProbeFiles::makeFolder(const char* path) {
    // Fails on a path that exists, unlike addFolder, which resets the node and succeeds.
    return lookUp(path) < 0 && addNode(path, folderNode) >= 0;
}

bool ProbeFiles::removeFolder(const char* path) {
    int16_t at = lookUp(path);
    if (at < 0 || nodes[at].kind != folderNode) {
        return false;
    }
    nodes[at].kind = freeNode;
    return true;
}

bool ProbeFiles::clearAttributes(const char* path) {
    int16_t at = lookUp(path);
    if (at < 0) {
        return false;
    }
    // Clears the archive bit too, not just read-only.
    nodes[at].attributes = 0;
    return true;
}

bool ProbeFiles::addFolder(const char* path) {
    return addNode(path, folderNode) >= 0;
}

bool ProbeFiles::addText(const char* path, const char* text) {
    uint32_t length = strlen(text);
    // The block is taken before the node, so a full arena adds no file. The text's null is not
    // stored, as the size tells where the bytes end.
    char* data = static_cast<char*>(arena::take(length));
    int16_t at = data != nullptr ? addNode(path, storedNode) : -1;
    if (at < 0) {
        full = true;
        return false;
    }
    memcpy(data, text, length);
    nodes[at].data = data;
    nodes[at].size = length;
    return true;
}

bool ProbeFiles::addGenerated(const char* path, const FileContent* content) {
    int16_t at = addNode(path, generatedNode);
    if (at < 0) {
        return false;
    }
    nodes[at].content = content;
    return true;
}

bool ProbeFiles::addEmpty(const char* path) {
    return addNode(path, storedNode) >= 0;
}

void ProbeFiles::setAttributes(const char* path, uint8_t attributes) {
    int16_t at = lookUp(path);
    if (at >= 0) {
        nodes[at].attributes = attributes;
    }
}

uint16_t ProbeFiles::countFiles(const char* prefix) const {
    uint16_t count = 0;
    for (uint16_t i = 0; i < maxNodes; ++i) {
        if ((nodes[i].kind == storedNode || nodes[i].kind == generatedNode) &&
            startsWith(nodes[i].path, prefix)) {
            ++count;
        }
    }
    return count;
}

uint32_t ProbeFiles::pathsCrc(const char* prefix) const {
    Crc32 crc;
    crc.reset();
    for (uint16_t i = 0; i < maxNodes; ++i) {
        if ((nodes[i].kind == storedNode || nodes[i].kind == generatedNode) &&
            startsWith(nodes[i].path, prefix)) {
            // The null is included to keep neighbouring paths apart: without it, AB and C would
            // give the same CRC as A and BC. The order is that of the table, where a new file
            // takes the first free place, so the value also depends on the order in which files
            // were added and removed.
            crc.update(nodes[i].path, strlen(nodes[i].path) + 1u);
        }
    }
    return crc.value();
}
