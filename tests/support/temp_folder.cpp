/*
 * Makes, fills and removes a scratch directory for a test and keeps its path in two spellings.
 * make sets both strings only after mkdtemp has succeeded and remove clears both, so an empty host
 * path means that no folder is held. The destructor and make both go through remove, so one object
 * holds at most one folder.
 */
#include "tests/support/temp_folder.h"

#include <cstdio>
#include <vector>

#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>

namespace {

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    return ::remove(path);
}

}  // namespace

std::string dosPathOf(const std::string& hostPath) {
    std::string path = "C:" + hostPath;
    for (char& ch : path) {
        if (ch == '/')
            ch = '\\';
    }
    return path;
}

TempFolder::TempFolder() {}

TempFolder::TempFolder(const char* prefix) {
    make(prefix);
}

TempFolder::~TempFolder() {
    remove();
}

bool TempFolder::make(const char* prefix) {
    remove();
    std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
    // mkdtemp overwrites the X's in place, so it needs a writable, zero-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr)
        return false;
    hostRoot = buffer.data();
    dosRoot = dosPathOf(hostRoot);
    return true;
}

void TempFolder::remove() {
    if (hostRoot.empty())
        return;
    // Depth first, links taken as themselves: nothing outside the folder
    // is ever followed into.
    nftw(hostRoot.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    hostRoot.clear();
    dosRoot.clear();
}

std::string TempFolder::hostPath(const std::string& relative) const {
    return hostRoot + "/" + relative;
}

std::string TempFolder::dosPath(const std::string& relative) const {
    return dosRoot + "\\" + relative;
}

bool TempFolder::write(const std::string& relative, const std::string& bytes) {
    std::FILE* file = std::fopen(hostPath(relative).c_str(), "wb");
    if (file == nullptr)
        return false;
    bool whole = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Standing before the &&, fclose runs even after a short write; its result also covers bytes
    // still buffered.
    return std::fclose(file) == 0 && whole;
}
