/*
 * Keeps a whole disk in one sorted map from normalized path to node; there is no tree, and a
 * parent is found by cutting the key at its last backslash. Public calls that take a path
 * normalize it first, then test the faults and DOS rules, and only then change the map. A handle
 * stores a path and a position rather than a node, so each read or write looks the file up again.
 * Each file has two copies of its bytes: write changes data, commit copies data to durable, and
 * powerCut copies durable back.
 */
#include "tests/support/memory_file_system.h"

#include <algorithm>
#include <cstring>

namespace {

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Expects a normalized key, where "C:\" has already become "C:". Roots count as present without
// having a node in the map.
bool isDriveRoot(const std::string& key) {
    return key.size() == 2 && key[1] == ':';
}

// DOS-style wildcards on one name: '?' any one character, '*' any run;
// a pattern ending in ".*" also takes names without an extension, so "*.*"
// means every name, as the directory search has it.
bool globMatch(const char* pattern, const char* name) {
    if (*pattern == '\0') {
        return *name == '\0';
    }
    // Tries the rest of the pattern at each position of the name, the end included, so '*' can
    // also stand for nothing.
    if (*pattern == '*') {
        for (const char* n = name;; ++n) {
            if (globMatch(pattern + 1, n)) {
                return true;
            }
            if (*n == '\0') {
                return false;
            }
        }
    }
    // Lets "*.*" match README: '*' runs to the end of the name, leaving ".*" against nothing.
    // Being tested before '?', it also makes '?' need a real character.
    if (*name == '\0') {
        return std::strcmp(pattern, ".*") == 0 || std::strcmp(pattern, "*") == 0;
    }
    if (*pattern == '?' || *pattern == *name) {
        return globMatch(pattern + 1, name + 1);
    }
    return false;
}

}  // namespace

// Handle numbers start at 5 and go up by one with each successful open, files and locks sharing
// the sequence. reset does not restart them.
MemoryFileSystem::MemoryFileSystem() : nextHandle(5) {
    reset();
}

// Besides the files, the journal, the open handles and the lock handles stay as they are.
void MemoryFileSystem::reset() {
    diskSpace = -1;
    failCreate = false;
    failOpenRead = false;
    failClose = false;
    failCommit = false;
    failRename = false;
    failRemove = false;
    failMakeFolder = false;
    readsBeforeFailure = -1;
    seeksBeforeFailure = -1;
    faultPath.clear();
    breakWatches = 0;
    breakPressed = false;
    lockedElsewhere = false;
    resetCounters();
}

void MemoryFileSystem::resetCounters() {
    readCalls = 0;
    bytesRead = 0;
    writeCalls = 0;
    bytesWritten = 0;
    seekCalls = 0;
    openReadCalls = 0;
    createCalls = 0;
    closeCalls = 0;
    removeCalls = 0;
    renameCalls = 0;
    makeFolderCalls = 0;
    unwatchedOpens = 0;
    lockOpens = 0;
}

size_t MemoryFileSystem::openHandles() const {
    return handles.size();
}

// Builds the map key. "c:/cache/en/../index.txt" gives the parts CACHE, EN, then drops EN at "..",
// and ends as "C:\CACHE\INDEX.TXT". A ".." with nothing left to drop is ignored, so a path cannot
// climb above its root.
std::string MemoryFileSystem::normalize(const char* path) {
    std::string drive;
    const char* p = path;
    if (p[0] != '\0' && p[1] == ':') {
        drive.push_back(upper(p[0]));
        drive.push_back(':');
        p += 2;
    }
    std::vector<std::string> parts;
    std::string part;
    for (;; ++p) {
        char c = *p;
        // The terminator closes a part just as a separator does, so the last name is stored before
        // the loop ends.
        if (c == '\\' || c == '/' || c == '\0') {
            if (part == "..") {
                if (!parts.empty()) {
                    parts.pop_back();
                }
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            part.clear();
            if (c == '\0') {
                break;
            }
        } else {
            part.push_back(upper(c));
        }
    }
    std::string key = drive;
    for (size_t i = 0; i < parts.size(); ++i) {
        // A drive is followed by a backslash even if the path had none: "C:FOO" becomes "C:\FOO".
        // Without a drive the key has no leading backslash, so "\A" and "A" are the same file.
        if (i > 0 || !drive.empty()) {
            key.push_back('\\');
        }
        key += parts[i];
    }
    return key;
}

// "C:\A\B" gives "C:\A", then "C:". A first level without a drive gives the empty string, which
// stands for the implicit root.
std::string MemoryFileSystem::parentOf(const std::string& key) {
    size_t slash = key.rfind('\\');
    if (slash == std::string::npos) {
        return (key.size() > 2 && key[1] == ':') ? key.substr(0, 2) : std::string();
    }
    return key.substr(0, slash);
}

std::string MemoryFileSystem::lastPart(const std::string& key) {
    size_t slash = key.rfind('\\');
    if (slash == std::string::npos) {
        return (key.size() > 2 && key[1] == ':') ? key.substr(2) : key;
    }
    return key.substr(slash + 1);
}

bool MemoryFileSystem::folderPresent(const std::string& key) const {
    if (key.empty() || isDriveRoot(key)) {
        return true;
    }
    std::map<std::string, Node>::const_iterator it = nodes.find(key);
    return it != nodes.end() && it->second.folder;
}

// faultPath is normalized at each comparison, so a test may write it in any letter case and with
// either separator.
bool MemoryFileSystem::faultApplies(const std::string& key) const {
    return faultPath.empty() || normalize(faultPath.c_str()) == key;
}

// Gives null for a handle that was closed or never given out, and for lock handles, which live in
// lockHandles; read, write, seek and commit therefore refuse a lock.
MemoryFileSystem::Handle* MemoryFileSystem::handleFor(int16_t handle) {
    std::map<int16_t, Handle>::iterator it = handles.find(handle);
    return it == handles.end() ? nullptr : &it->second;
}

// Wildcards work in the last part only: the folder part is compared as plain text. Results come in
// map order, that is, sorted by path.
void MemoryFileSystem::collect(const char* pattern, uint16_t attributes,
                               std::vector<FileEntry>& out) const {
    std::string key = normalize(pattern);
    std::string folder = parentOf(key);
    std::string wanted = lastPart(key);
    for (std::map<std::string, Node>::const_iterator it = nodes.begin(); it != nodes.end(); ++it) {
        if (it->first.empty() || parentOf(it->first) != folder) {
            continue;
        }
        const Node& node = it->second;
        // The attributes widen the search instead of narrowing it: plain files always pass, while
        // folders, hidden and system entries need their bit set.
        if (node.folder && (attributes & attrFolder) == 0) {
            continue;
        }
        if ((node.attributes & attrHidden) && (attributes & attrHidden) == 0) {
            continue;
        }
        if ((node.attributes & attrSystem) && (attributes & attrSystem) == 0) {
            continue;
        }
        std::string name = lastPart(it->first);
        if (!globMatch(wanted.c_str(), name.c_str())) {
            continue;
        }
        FileEntry entry;
        std::memset(&entry, 0, sizeof entry);
        // Twelve characters hold an 8.3 name (8 + 1 + 3). A longer name is matched in full but
        // reported cut.
        std::strncpy(entry.name, name.c_str(), 12);
        entry.name[12] = '\0';
        // Nodes mark a folder by their own flag, not in attributes, so the bit is added here for
        // the caller.
        entry.attributes = static_cast<uint8_t>(node.attributes | (node.folder ? attrFolder : 0));
        entry.size = static_cast<uint32_t>(node.data.size());
        out.push_back(entry);
    }
}

void MemoryFileSystem::forEach(const char* pattern, uint16_t attributes, FileVisitor& visitor) {
    // Entries are gathered before the first visit, so a visitor may create or remove files without
    // disturbing the walk. It can still be shown an entry it has just removed.
    std::vector<FileEntry> entries;
    collect(pattern, attributes, entries);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!visitor.visit(entries[i])) {
            break;
        }
    }
}

bool MemoryFileSystem::find(const char* path, uint16_t attributes, FileEntry& entry) {
    std::vector<FileEntry> entries;
    collect(path, attributes, entries);
    if (entries.empty()) {
        return false;
    }
    entry = entries[0];
    return true;
}

// Asks for a node, so a drive root is not found here although hasFolder accepts it.
bool MemoryFileSystem::exists(const char* path) {
    std::string key = normalize(path);
    return nodes.find(key) != nodes.end();
}

void MemoryFileSystem::watchBreak(bool on) {
    if (on) {
        ++breakWatches;
    } else if (breakWatches > 0) {
        --breakWatches;
    }
}

int16_t MemoryFileSystem::openRead(const char* path) {
    ++openReadCalls;
    // Counted before the path is looked at, so an open that fails counts as unwatched too.
    if (breakWatches == 0) {
        ++unwatchedOpens;
    }
    std::string key = normalize(path);
    if (failOpenRead && faultApplies(key)) {
        return -1;
    }
    std::map<std::string, Node>::iterator it = nodes.find(key);
    if (it == nodes.end() || it->second.folder) {
        return -1;
    }
    int16_t handle = nextHandle++;
    Handle h = {key, 0, false};
    handles[handle] = h;
    return handle;
}

int16_t MemoryFileSystem::create(const char* path) {
    ++createCalls;
    std::string key = normalize(path);
    if ((failCreate && faultApplies(key)) || key.empty() || isDriveRoot(key)) {
        return -1;
    }
    if (!folderPresent(parentOf(key))) {
        return -1;
    }
    std::map<std::string, Node>::iterator it = nodes.find(key);
    if (it != nodes.end()) {
        if (it->second.folder || (it->second.attributes & attrReadOnly)) {
            return -1;
        }
        // Truncation reaches the disk copy at once: after a power cut an overwritten file is empty
        // and does not get its old bytes back. Its attributes are kept.
        it->second.data.clear();
        it->second.durable.clear();
    } else {
        Node node = {false, attrArchive, std::string(), std::string()};
        nodes[key] = node;
    }
    journal.push_back("create " + key);
    int16_t handle = nextHandle++;
    Handle h = {key, 0, true};
    handles[handle] = h;
    return handle;
}

int32_t MemoryFileSystem::read(int16_t handle, void* buffer, uint16_t count) {
    ++readCalls;
    // With readsBeforeFailure = 2, two calls take it to 1 and 0, and the third fails. It then
    // stays at 0, so later reads fail until a test changes it. A call with a bad handle uses up
    // one as well.
    if (readsBeforeFailure == 0) {
        return -1;
    }
    if (readsBeforeFailure > 0) {
        --readsBeforeFailure;
    }
    Handle* h = handleFor(handle);
    if (h == nullptr) {
        return -1;
    }
    // The file may have been removed while the handle was open; the handle then exists but reads
    // return -1.
    std::map<std::string, Node>::iterator it = nodes.find(h->path);
    if (it == nodes.end()) {
        return -1;
    }
    const std::string& data = it->second.data;
    // Covers a position past the end as well as at it, and keeps the subtraction below from
    // wrapping around.
    if (h->position >= data.size()) {
        return 0;
    }
    size_t n = std::min<size_t>(count, data.size() - h->position);
    std::memcpy(buffer, data.data() + h->position, n);
    h->position += static_cast<uint32_t>(n);
    bytesRead += n;
    return static_cast<int32_t>(n);
}

int32_t MemoryFileSystem::write(int16_t handle, const void* data, uint16_t count) {
    ++writeCalls;
    Handle* h = handleFor(handle);
    if (h == nullptr || !h->writable) {
        return -1;
    }
    std::map<std::string, Node>::iterator it = nodes.find(h->path);
    if (it == nodes.end()) {
        return -1;
    }
    size_t n = count;
    // With 100 bytes left, a write of 150 stores 100 and returns 100; the next one returns 0, not
    // -1. Overwriting old bytes is charged like new ones, and removing a file gives nothing back.
    if (diskSpace >= 0) {
        n = std::min<size_t>(n, static_cast<size_t>(diskSpace));
        diskSpace -= static_cast<int64_t>(n);
    }
    std::string& file = it->second.data;
    // After a seek past the end the gap is filled with zero bytes: writing 3 bytes at position 10
    // of a 4-byte file makes it 13 long, with zeros at 4 to 9.
    if (file.size() < h->position + n) {
        file.resize(h->position + n, '\0');
    }
    if (n > 0) {
        std::memcpy(&file[h->position], data, n);
    }
    h->position += static_cast<uint32_t>(n);
    bytesWritten += n;
    return static_cast<int32_t>(n);
}

bool MemoryFileSystem::seek(int16_t handle, uint32_t position) {
    ++seekCalls;
    if (seeksBeforeFailure == 0) {
        return false;
    }
    if (seeksBeforeFailure > 0) {
        --seeksBeforeFailure;
    }
    Handle* h = handleFor(handle);
    if (h == nullptr) {
        return false;
    }
    h->position = position;
    return true;
}

bool MemoryFileSystem::commit(int16_t handle) {
    Handle* h = handleFor(handle);
    if (h == nullptr) {
        return false;
    }
    // Written before the fault is tested, so the journal shows failed commits too. faultPath has
    // no say here: failCommit hits every file.
    journal.push_back("commit " + h->path);
    if (failCommit) {
        return false;
    }
    std::map<std::string, Node>::iterator it = nodes.find(h->path);
    if (it != nodes.end()) {
        it->second.durable = it->second.data;
    }
    return true;
}

bool MemoryFileSystem::commitAll() {
    journal.push_back("commit all");
    if (failCommit) {
        return false;
    }
    for (std::map<std::string, Node>::iterator it = nodes.begin(); it != nodes.end(); ++it) {
        it->second.durable = it->second.data;
    }
    return true;
}

bool MemoryFileSystem::freeSpace(const char*, uint32_t& bytes) {
    if (diskSpace < 0) {
        return false;
    }
    // The space is held in 64 bits but reported in 32, so anything larger is given as 4294967295
    // instead of wrapping to a small number.
    bytes = diskSpace > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(diskSpace);
    return true;
}

void MemoryFileSystem::powerCut() {
    // File handles from before the cut are dead, and using one fails like an unknown handle. Lock
    // handles are not touched.
    handles.clear();
    for (std::map<std::string, Node>::iterator it = nodes.begin(); it != nodes.end(); ++it) {
        it->second.data = it->second.durable;
    }
}

int16_t MemoryFileSystem::openLock(const char* path) {
    ++lockOpens;
    // lockInUse lets the caller tell a lock held by another program from a path that cannot be
    // opened, which gives -1.
    if (lockedElsewhere) {
        return lockInUse;
    }
    std::string key = normalize(path);
    if (!folderPresent(parentOf(key))) {
        return -1;
    }
    if (nodes.find(key) == nodes.end()) {
        Node node = {false, attrArchive, std::string(), std::string()};
        nodes[key] = node;
    }
    int16_t handle = nextHandle++;
    lockHandles.insert(handle);
    return handle;
}

bool MemoryFileSystem::close(int16_t handle) {
    // Locks are looked for first and leave before closeCalls is raised, so they do not show in the
    // counts of file closes.
    if (lockHandles.erase(handle) > 0) {
        return true;
    }
    ++closeCalls;
    std::map<int16_t, Handle>::iterator it = handles.find(handle);
    if (it == handles.end()) {
        return false;
    }
    journal.push_back("close " + it->second.path);
    // The handle goes before failClose is applied, so a failed close must not be tried again: the
    // second call finds no handle.
    handles.erase(it);
    return !failClose;
}

bool MemoryFileSystem::remove(const char* path) {
    ++removeCalls;
    std::string key = normalize(path);
    if (failRemove && faultApplies(key)) {
        return false;
    }
    std::map<std::string, Node>::iterator it = nodes.find(key);
    if (it == nodes.end() || it->second.folder || (it->second.attributes & attrReadOnly)) {
        return false;
    }
    // Handles still open on the file stay in the table and count in openHandles, but reads and
    // writes through them return -1.
    nodes.erase(it);
    journal.push_back("remove " + key);
    return true;
}

bool MemoryFileSystem::rename(const char* from, const char* to) {
    ++renameCalls;
    std::string source = normalize(from);
    std::string target = normalize(to);
    if (failRename && (faultApplies(source) || faultApplies(target))) {
        return false;
    }
    std::map<std::string, Node>::iterator it = nodes.find(source);
    // An existing target is refused, which also makes renaming a file to its own name fail.
    if (it == nodes.end() || it->second.folder || nodes.find(target) != nodes.end()) {
        return false;
    }
    if (!folderPresent(parentOf(target))) {
        return false;
    }
    // The node is copied because erase destroys it. Both data and durable move along, so bytes not
    // committed before the rename are still lost in a power cut after it.
    Node node = it->second;
    nodes.erase(it);
    nodes[target] = node;
    journal.push_back("rename " + source + " " + target);
    // Handles find their file by path, so those open on the old name must follow or their next
    // read or write would fail.
    for (std::map<int16_t, Handle>::iterator h = handles.begin(); h != handles.end(); ++h) {
        if (h->second.path == source) {
            h->second.path = target;
        }
    }
    return true;
}

bool MemoryFileSystem::makeFolder(const char* path) {
    ++makeFolderCalls;
    std::string key = normalize(path);
    if ((failMakeFolder && faultApplies(key)) || key.empty() || isDriveRoot(key)) {
        return false;
    }
    if (nodes.find(key) != nodes.end() || !folderPresent(parentOf(key))) {
        return false;
    }
    Node node = {true, 0, std::string(), std::string()};
    nodes[key] = node;
    return true;
}

bool MemoryFileSystem::removeFolder(const char* path) {
    std::string key = normalize(path);
    std::map<std::string, Node>::iterator it = nodes.find(key);
    if (it == nodes.end() || !it->second.folder) {
        return false;
    }
    // Looking for direct children is enough, because create and makeFolder refuse a path whose
    // parent folder is missing.
    for (std::map<std::string, Node>::iterator n = nodes.begin(); n != nodes.end(); ++n) {
        if (parentOf(n->first) == key && n->first != key) {
            return false;
        }
    }
    nodes.erase(it);
    return true;
}

bool MemoryFileSystem::clearAttributes(const char* path) {
    std::map<std::string, Node>::iterator it = nodes.find(normalize(path));
    if (it == nodes.end()) {
        return false;
    }
    // Drops read-only, so that remove and create accept the file again. A folder remains one,
    // since that is held in a separate flag.
    it->second.attributes = 0;
    return true;
}

void MemoryFileSystem::addFolder(const char* path) {
    std::string key = normalize(path);
    std::vector<std::string> levels;
    // Climbs from the deepest level to the root: "C:\A\B" lists "C:\A\B" and "C:\A". The loop
    // below goes through the list backwards, so parents are made first.
    for (std::string level = key; !level.empty() && !isDriveRoot(level); level = parentOf(level)) {
        levels.push_back(level);
    }
    for (size_t i = levels.size(); i-- > 0;) {
        std::map<std::string, Node>::iterator it = nodes.find(levels[i]);
        if (it == nodes.end()) {
            Node node = {true, 0, std::string(), std::string()};
            nodes[levels[i]] = node;
        } else {
            // A file standing where a folder is needed is turned into one and loses its bytes.
            it->second.folder = true;
            it->second.data.clear();
        }
    }
}

void MemoryFileSystem::addFile(const char* path, const std::string& content) {
    addFile(path, content.data(), content.size());
}

void MemoryFileSystem::addFile(const char* path, const void* data, size_t size) {
    std::string key = normalize(path);
    std::string parent = parentOf(key);
    if (!parent.empty()) {
        addFolder(parent.c_str());
    }
    // Filling durable as well is what lets the file survive powerCut without a commit. Faults,
    // counters, journal and diskSpace play no part, and a file already there is replaced,
    // attributes included.
    Node node = {false, attrArchive, std::string(static_cast<const char*>(data), size),
                 std::string(static_cast<const char*>(data), size)};
    nodes[key] = node;
}

void MemoryFileSystem::setAttributes(const char* path, uint8_t attributes) {
    std::map<std::string, Node>::iterator it = nodes.find(normalize(path));
    if (it != nodes.end()) {
        // The folder bit is masked out because only the node's flag decides that; an unknown path
        // is ignored.
        it->second.attributes = static_cast<uint8_t>(attributes & ~attrFolder);
    }
}

bool MemoryFileSystem::hasFile(const char* path) const {
    std::map<std::string, Node>::const_iterator it = nodes.find(normalize(path));
    return it != nodes.end() && !it->second.folder;
}

bool MemoryFileSystem::hasFolder(const char* path) const {
    return folderPresent(normalize(path));
}

std::string MemoryFileSystem::content(const char* path) const {
    std::map<std::string, Node>::const_iterator it = nodes.find(normalize(path));
    if (it == nodes.end() || it->second.folder) {
        return std::string();
    }
    // These are the bytes as written so far, committed or not. To see what a power cut would
    // leave, call powerCut first.
    return it->second.data;
}

// Names come in the order of their full paths, and a name found in two folders is listed twice.
std::vector<std::string> MemoryFileSystem::namesWhere(bool (*test)(const char* name)) const {
    std::vector<std::string> found;
    for (const std::string& path : fileNames()) {
        std::string name = lastPart(path);
        if (test(name.c_str())) {
            found.push_back(name);
        }
    }
    return found;
}

// Lock files made by openLock are plain nodes and appear here too.
std::vector<std::string> MemoryFileSystem::fileNames() const {
    std::vector<std::string> names;
    for (std::map<std::string, Node>::const_iterator it = nodes.begin(); it != nodes.end(); ++it) {
        if (!it->second.folder) {
            names.push_back(it->first);
        }
    }
    return names;
}
