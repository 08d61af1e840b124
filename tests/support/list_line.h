// A FILES.LST line for a file with the given content, as the export builder
// writes it: CRC-32 in hexadecimal, size, name.
#ifndef QUARVEL_TESTS_SUPPORT_LIST_LINE_H
#define QUARVEL_TESTS_SUPPORT_LIST_LINE_H

#include <cstdio>
#include <string>

#include "text/crc32.h"

inline std::string listLine(const std::string& name, const std::string& data) {
    Crc32 crc;
    crc.reset();
    crc.update(data.data(), static_cast<uint32_t>(data.size()));
    char line[64];
    std::snprintf(line, sizeof line, "%08x %u %s\n", crc.value(),
                  static_cast<unsigned>(data.size()), name.c_str());
    return line;
}

#endif
