// The six large blocks of the run, each with one owner for the whole run.
#ifndef QUARVEL_APP_WORK_BUFFERS_H
#define QUARVEL_APP_WORK_BUFFERS_H

#include <stdint.h>

#include "store/page_index.h"
#include "wiki/wiki_core.h"

struct WorkBuffers {
    static const uint16_t indexTextSize = PageIndex::bufferSize;      // 40000
    static const uint16_t fileListSize = WikiCore::listSize;          // 20504
    static const uint16_t transferSize = WikiCore::listSize;          // 20504
    static const uint16_t exportTextSize = WikiCore::exportTextSize;  // 512
    static const uint16_t pageLineCapacity = 6000;                    // lines of a page
    static const uint16_t lineStartsSize = pageLineCapacity * 4;      // 24000
    static const uint16_t linkLinesSize = pageLineCapacity / 8 + 1;   // 751

    char* indexText;       // PageIndex: INDEX.TXT of the open language
    char* fileList;        // WikiCore: FILES.LST of the open language
    char* transfer;        // WikiCore: files fetched into memory
    char* exportText;      // WikiCore: WIKI.INI of the open language
    uint32_t* lineStarts;  // PageDocument: where each line starts
    uint8_t* linkLines;    // PageDocument: one bit per line that holds a link
};

#endif
