// One line of FILES.LST: a file of the language folder with its size and
// CRC-32.
#ifndef QUARVEL_STORE_FILE_LIST_ENTRY_H
#define QUARVEL_STORE_FILE_LIST_ENTRY_H

#include <stdint.h>

struct FileListEntry {
    static const uint16_t nameSize = 13;  // an 8.3 name and a NUL

    char name[nameSize];
    uint32_t crc;
    uint32_t size;
};

#endif
