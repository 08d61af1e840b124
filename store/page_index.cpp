#include "store/page_index.h"

#include <stdio.h>
#include <string.h>

#include "text/code_page.h"
#include "text/crc32.h"
#include "text/text_tools.h"

namespace {

// The numbers of the builder's lines are bare digits, read here at once;
// any other form takes the general conversion.
uint32_t fieldNumber(const char* field) {
    uint32_t value = 0;
    const char* p = field;
    for (; static_cast<uint8_t>(*p - '0') <= 9u; ++p) {
        value = value * 10u + static_cast<uint32_t>(*p - '0');
    }
    return *p == '\0' && p != field ? value : parseDecimal(field);
}

}  // namespace

PageIndex::PageIndex(char* textBuffer)
    : text(textBuffer), entryCount(0), linesLeftOut(false), changes(0) {
    text[0] = '\0';
}

void PageIndex::clear() {
    text[0] = '\0';
    entryCount = 0;
    linesLeftOut = false;
    ++changes;
}

int16_t PageIndex::parse(uint16_t codePage) {
    Crc32 unused;
    unused.reset();
    return parse(codePage, static_cast<uint32_t>(strlen(text)), unused);
}

int16_t PageIndex::parse(uint16_t codePage, uint32_t length, Crc32& crc) {
    const uint16_t fieldCount = 7;
    entryCount = 0;
    linesLeftOut = false;
    ++changes;
    const uint32_t* table;
    uint32_t r = crc.begin(table);
    char* cursor = text;
    while (*cursor != '\0' && entryCount < capacity) {
        // One walk over the line checksums it, splits it and finds its
        // end.  Only the first six TABs split: the title may hold TABs.
        char* fields[fieldCount];
        uint16_t found = 1;
        fields[0] = cursor;
        char* end = cursor;
        for (;; ++end) {
            // Of the bytes up to CR, only NUL, TAB, LF and CR mean anything.
            uint8_t byte = static_cast<uint8_t>(*end);
            if (byte > '\r') {
                r = Crc32::step(table, r, byte);
                continue;
            }
            if (byte == '\0' || byte == '\r' || byte == '\n') {
                break;
            }
            r = Crc32::step(table, r, byte);
            if (byte == '\t' && found < fieldCount) {
                *end = '\0';
                fields[found++] = end + 1;
            }
        }
        // Any run of CR and LF ends one line, so there are no empty lines.
        cursor = end;
        while (*cursor == '\r' || *cursor == '\n') {
            r = Crc32::step(table, r, static_cast<uint8_t>(*cursor));
            ++cursor;
        }
        *end = '\0';
        if (found < fieldCount) {
            continue;
        }
        PageIndexEntry& e = entries[entryCount];
        e.number = static_cast<uint16_t>(fieldNumber(fields[0]));
        e.auxNumber = static_cast<uint16_t>(fieldNumber(fields[1]));
        e.level = static_cast<uint8_t>(fieldNumber(fields[2]));
        e.updated = fieldNumber(fields[3]);
        e.language = fields[4];
        e.route = fields[5];
        convertUtf8(fields[6], codePage);
        e.title = fields[6];
        if (e.number != 0) {
            ++entryCount;
        }
    }
    crc.finish(r);
    // The walk stops at a NUL or at the lines past capacity; the bytes
    // from there on are checksummed as they stand.
    crc.update(cursor, length - static_cast<uint32_t>(static_cast<size_t>(cursor - text)));
    linesLeftOut = *cursor != '\0';
    return entryCount;
}

int16_t PageIndex::pageCount() const {
    // Every page has a number of its own, and another name of it (a
    // redirect line) has the same: the pages are the numbers, each counted
    // once.  The second field means nothing to the format, but the export
    // builder gives a redirect line its page's number there, so only such
    // lines need the look at the others; an export that writes every line
    // so costs a look at every line for each.
    int16_t pages = 0;
    for (int16_t i = 0; i < entryCount; ++i) {
        const uint16_t number = entries[i].number;
        bool repeated = false;
        if (entries[i].auxNumber == number) {
            for (int16_t j = 0; j < entryCount && !repeated; ++j) {
                repeated = j != i && entries[j].number == number &&
                           (entries[j].auxNumber != number || j < i);
            }
        }
        if (!repeated) {
            ++pages;
        }
    }
    return pages;
}

int16_t PageIndex::findByNumber(uint16_t number) const {
    for (int16_t i = 0; i < entryCount; ++i) {
        if (entries[i].number == number) {
            return i;
        }
    }
    return -1;
}

int16_t PageIndex::findByRoute(const char* route) const {
    for (int16_t i = 0; i < entryCount; ++i) {
        if (strcmp(entries[i].route, route) == 0) {
            return i;
        }
    }
    return -1;
}

void formatDate(uint32_t seconds, char* out) {
    // Civil date from a day count in integer arithmetic; every intermediate
    // value fits 32 bits for the whole range of the seconds.
    uint32_t days = seconds / 86400u;
    uint32_t z = days + 719468u;
    uint32_t era = z / 146097u;
    uint32_t doe = z - era * 146097u;
    uint32_t yoe = (doe - doe / 1460u + doe / 36524u - doe / 146096u) / 365u;
    uint32_t doy = doe - (365u * yoe + yoe / 4u - yoe / 100u);
    uint32_t mp = (5u * doy + 2u) / 153u;
    uint32_t day = doy - (153u * mp + 2u) / 5u + 1u;
    uint32_t month = mp < 10u ? mp + 3u : mp - 9u;
    uint32_t year = era * 400u + yoe + (month <= 2u ? 1u : 0u);
    // "%04ld-%02d-%02d", written digit by digit: the years of 32-bit
    // seconds run from 1970 to 2106, so four digits always hold them.
    uint32_t fields[3] = {year, month, day};
    uint16_t widths[3] = {4, 2, 2};
    uint16_t at = 0;
    for (uint16_t f = 0; f < 3; ++f) {
        if (f > 0) {
            out[at++] = '-';
        }
        for (uint16_t d = widths[f]; d-- > 0;) {
            out[at + d] = static_cast<char>('0' + fields[f] % 10u);
            fields[f] /= 10u;
        }
        at = static_cast<uint16_t>(at + widths[f]);
    }
    out[at] = '\0';
}

void pageFileName(uint16_t number, char* out) {
    snprintf(out, pageFileNameSize, "P%07u.TXT", static_cast<unsigned>(number));
}
