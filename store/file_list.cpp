#include "store/file_list.h"

#include "text/text_tools.h"

namespace {

// Between fields a line end is blank space too: the fields are read as a
// stream of words, so a line that lacks its last fields takes them from the
// following line.
bool isFieldSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool endsWord(char c) {
    return c == '\0' || isFieldSpace(c);
}

const char* skipFieldSpace(const char* p) {
    while (isFieldSpace(*p)) {
        ++p;
    }
    return p;
}

// A name is a word of at most 12 characters.  A longer word is no name of
// the language folder; cutting it would make it match a different file.
bool readNameWord(const char*& p, char* name) {
    p = skipFieldSpace(p);
    uint16_t length = 0;
    while (!endsWord(*p)) {
        if (length == FileListEntry::nameSize - 1) {
            return false;
        }
        name[length++] = *p++;
    }
    name[length] = '\0';
    return length > 0;
}

}  // namespace

bool readListChecksum(const char*& p, uint32_t& value) {
    p = skipFieldSpace(p);
    // The forms a C conversion of a hexadecimal number takes: a sign and a
    // 0x before the digits.
    const char* q = p;
    if (*q == '+') {
        ++q;
    }
    if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X')) {
        q += 2;
    }
    // The conversion skips white space of its own (\v, \f): the digits
    // start right here.
    const bool digitFirst =
        (*q >= '0' && *q <= '9') || (*q >= 'a' && *q <= 'f') || (*q >= 'A' && *q <= 'F');
    const char* end = q;
    uint32_t result = 0;
    if (!digitFirst || !parseHex32(q, result, &end) || !endsWord(*end)) {
        return false;
    }
    p = end;
    value = result;
    return true;
}

bool readListSize(const char*& p, uint32_t& value) {
    p = skipFieldSpace(p);
    if (*p == '+') {
        ++p;
    }
    const char* start = p;
    uint32_t result = 0;
    while (*p >= '0' && *p <= '9') {
        uint32_t digit = static_cast<uint32_t>(*p - '0');
        // result * 10 + digit must fit: 4294967295 is 429496729 * 10 + 5.
        // No division: on an 8088 a 32-bit one is a library call a digit.
        if (result > 429496729u || (result == 429496729u && digit > 5u)) {
            return false;
        }
        result = result * 10u + digit;
        ++p;
    }
    if (p == start || !endsWord(*p)) {
        return false;
    }
    value = result;
    return true;
}

const char* FileList::start() const {
    return text != nullptr ? text : "";
}

bool FileList::nextEntry(const char*& position, FileListEntry& entry) const {
    while (*position != '\0') {
        const char* line = position;
        const char* next = line;
        while (*next != '\0' && *next != '\n') {
            ++next;
        }
        position = *next == '\n' ? next + 1 : next;

        // The checksum must stand on the line itself: a blank line would
        // otherwise read the next line's fields and list its file twice.
        const char* p = line;
        while (*p == ' ' || *p == '\t' || *p == '\r') {
            ++p;
        }
        if (*p == '\n' || *p == '\0') {
            continue;
        }
        uint32_t crc = 0;
        uint32_t size = 0;
        char name[FileListEntry::nameSize];
        if (readListChecksum(p, crc) && readListSize(p, size) && readNameWord(p, name)) {
            for (uint16_t i = 0; i < FileListEntry::nameSize; ++i) {
                entry.name[i] = name[i];
                if (name[i] == '\0') {
                    break;
                }
            }
            entry.crc = crc;
            entry.size = size;
            return true;
        }
    }
    return false;
}

bool FileList::find(const char* name, FileListEntry& entry) const {
    const char* position = start();
    FileListEntry candidate;
    while (nextEntry(position, candidate)) {
        if (compareNoCase(candidate.name, name) == 0) {
            entry = candidate;
            return true;
        }
    }
    return false;
}

bool FileList::containsSame(const FileListEntry& entry) const {
    FileListEntry listed;
    return find(entry.name, listed) && listed.crc == entry.crc && listed.size == entry.size;
}

bool FileList::findFrom(const char*& hint, const char* name, FileListEntry& entry) const {
    const char* begin = start();
    const char* stop = hint;
    const char* position = hint;
    FileListEntry candidate;
    // From the hint to the end, then from the start up to the hint.  An
    // entry that straddles the hint is read from the start's side in full.
    for (int16_t round = 0; round < 2; ++round) {
        while (round == 0 || position < stop) {
            if (!nextEntry(position, candidate)) {
                break;
            }
            if (compareNoCase(candidate.name, name) == 0) {
                entry = candidate;
                hint = position;
                return true;
            }
        }
        if (stop == begin) {
            break;
        }
        position = begin;
    }
    return false;
}

bool FileList::isSorted() const {
    const char* position = start();
    FileListEntry previous;
    FileListEntry current;
    if (!nextEntry(position, previous)) {
        return true;
    }
    while (nextEntry(position, current)) {
        if (compareNoCase(previous.name, current.name) >= 0) {
            return false;
        }
        previous = current;
    }
    return true;
}

bool FileList::findSorted(const char*& hint, const char* name, FileListEntry& entry) const {
    const char* position = hint;
    FileListEntry candidate;
    for (;;) {
        const char* before = position;
        if (!nextEntry(position, candidate)) {
            hint = before;
            return false;
        }
        int16_t order = compareNoCase(candidate.name, name);
        if (order == 0) {
            entry = candidate;
            hint = position;
            return true;
        }
        if (order > 0) {
            hint = before;
            return false;
        }
    }
}
