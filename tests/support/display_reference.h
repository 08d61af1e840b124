// The display text of a stored body line made the long way, as the reader
// made it before it learnt to do it in one pass: the whole line converted
// to the code page first, then the text of its runs, cut to size - 1 bytes,
// each byte through the table.  The one-pass walk must give the same.
#ifndef QUARVEL_TESTS_SUPPORT_DISPLAY_REFERENCE_H
#define QUARVEL_TESTS_SUPPORT_DISPLAY_REFERENCE_H

#include <stdint.h>

#include <cstring>
#include <string>

#include "store/run_cursor.h"
#include "text/code_page.h"

inline std::string displayReference(const char* stored, uint16_t codePage, const uint8_t* table,
                                    size_t size) {
    std::string converted(stored);
    converted.push_back('\0');
    converted.resize(static_cast<size_t>(convertUtf8(&converted[0], codePage)));
    std::string text;
    RunCursor cursor(converted.c_str());
    TextRun run;
    while (nextRun(cursor, run)) {
        text.append(run.text, run.length);
    }
    if (size == 0) {
        return std::string();
    }
    if (text.size() > size - 1) {
        text.resize(size - 1);
    }
    for (char& c : text) {
        c = static_cast<char>(table[static_cast<uint8_t>(c)]);
    }
    return text;
}

#endif
