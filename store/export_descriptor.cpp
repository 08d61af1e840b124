/*
 * Turns the descriptor's text into fixed tables in the object and answers questions about
 * languages and list checksums from them. parse walks the key lines once, clearing the tables
 * first but not format and generation, so a reused object carries those two over unless reset is
 * called. The lookups ignore case and work on whatever the last parse left. Pointers they return
 * into the tables are overwritten by the next parse.
 */
#include "store/export_descriptor.h"

#include <string.h>

#include "store/file_list.h"
#include "text/crc32.h"
#include "text/line_reader.h"
#include "text/text_tools.h"

void ExportDescriptor::reset() {
    format = 0;
    generation = 0;
    generationInRange = true;
    languageCount = 0;
    memset(languages, 0, sizeof languages);
    listCheckCount = 0;
    memset(listChecks, 0, sizeof listChecks);
    name[0] = '\0';
}

namespace {

const char* const listKeyPrefix = "FILES_";
const uint16_t listKeyPrefixLength = 6;

// The language of a "FILES_xx" key, upper case, into code (4 bytes); false
// for any other key.
bool listKeyLanguage(const KeyValueLine& line, char* code) {
    uint16_t length = static_cast<uint16_t>(line.keyEnd - line.keyStart);
    // At least one character must follow the prefix and the code must fit with its NUL: "FILES_EN"
    // has length 8 and gives "EN", while "FILES_" alone is refused.
    if (length <= listKeyPrefixLength ||
        length > listKeyPrefixLength + ExportDescriptor::codeSize - 1) {
        return false;
    }
    for (uint16_t i = 0; i < listKeyPrefixLength; ++i) {
        if (toUpperAscii(line.keyStart[i]) != listKeyPrefix[i]) {
            return false;
        }
    }
    uint16_t at = 0;
    for (const char* p = line.keyStart + listKeyPrefixLength; p < line.keyEnd; ++p) {
        code[at++] = toUpperAscii(*p);
    }
    code[at] = '\0';
    return true;
}

// "CRC SIZE" in the forms of a FILES.LST line, nothing after.  A value
// that does not read so is no list line at all: it is ignored, as a key
// this program does not know would be, and the list is read unchecked.
bool readListCheck(const char* value, uint32_t& crc, uint32_t& size) {
    const char* p = value;
    // Each reader moves p past its field: "1A2B3C4D 1234" leaves p at the end, while "1A2B3C4D
    // 1234 x" stops at the x and is refused below.
    if (!readListChecksum(p, crc) || !readListSize(p, size)) {
        return false;
    }
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    return *p == '\0';
}

}  // namespace

bool ExportDescriptor::parse(const char* text) {
    generationInRange = true;
    languageCount = 0;
    memset(languages, 0, sizeof languages);
    listCheckCount = 0;
    memset(listChecks, 0, sizeof listChecks);
    name[0] = '\0';
    LineReader reader;
    reader.start(text);
    KeyValueLine line;
    while (reader.next(line)) {
        if (line.keyStart == nullptr) {
            continue;
        }
        char value[valueSize];
        line.copyValue(value, valueSize);
        char code[codeSize];
        uint32_t crc = 0;
        uint32_t size = 0;
        if (listKeyLanguage(line, code)) {
            if (!readListCheck(value, crc, size)) {
                // An earlier good line of the same language stays in force.
                continue;
            }
            // The last line of a language wins, as for the other keys.
            ListCheck* check = nullptr;
            for (int16_t i = 0; i < listCheckCount; ++i) {
                if (strcmp(listChecks[i].code, code) == 0) {
                    check = &listChecks[i];
                }
            }
            // With the table full, a new language is dropped, but a language already in it can
            // still be updated.
            if (check == nullptr && listCheckCount < maxLanguages) {
                check = &listChecks[listCheckCount++];
                memcpy(check->code, code, codeSize);
            }
            if (check != nullptr) {
                check->crc = crc;
                check->size = size;
            }
        } else if (line.keyIs("FORMAT")) {
            format = static_cast<int16_t>(parseDecimal(value));
        } else if (line.keyIs("NAME")) {
            memcpy(name, value, valueSize);
        } else if (line.keyIs("GENERATION")) {
            generationInRange = parseUnsigned32(value, generation);
        } else if (line.keyIs("LANGUAGES")) {
            // Codes are separated by runs of commas and spaces; a tab is
            // not a separator.
            const char* p = value;
            // languageCount is not set back here, so a second LANGUAGES line adds its codes after
            // those of the first, up to maxLanguages in all.
            while (*p != '\0' && languageCount < maxLanguages) {
                while (*p == ',' || *p == ' ') {
                    ++p;
                }
                // Separators at the end of the value must not add an empty code: "EN, DE, " gives
                // two languages.
                if (*p == '\0') {
                    break;
                }
                char* slot = languages[languageCount];
                uint16_t length = 0;
                while (*p != '\0' && *p != ',' && *p != ' ') {
                    if (length < codeSize - 1) {
                        slot[length++] = toUpperAscii(*p);
                    }
                    // Characters beyond the slot are still stepped over, so that the rest of a
                    // long code does not become a code of its own.
                    ++p;
                }
                slot[length] = '\0';
                ++languageCount;
            }
        }
    }
    // The format may stem from an earlier parse when this text has no FORMAT line.
    return format == 1 && languageCount > 0;
}

bool ExportDescriptor::hasLanguage(const char* code) const {
    for (int16_t i = 0; i < languageCount; ++i) {
        if (compareNoCase(languages[i], code) == 0) {
            return true;
        }
    }
    return false;
}

const ExportDescriptor::ListCheck* ExportDescriptor::listCheck(const char* code) const {
    for (int16_t i = 0; i < listCheckCount; ++i) {
        if (compareNoCase(listChecks[i].code, code) == 0) {
            return &listChecks[i];
        }
    }
    return nullptr;
}

const char* ExportDescriptor::nextLanguage(const char* code) const {
    // Also keeps the remainder below from dividing by zero.
    if (languageCount <= 0) {
        return code;
    }
    for (int16_t i = 0; i < languageCount; ++i) {
        if (compareNoCase(languages[i], code) == 0) {
            // With EN, DE and FR listed, FR is at 2 and (2 + 1) % 3 gives 0, so EN follows it.
            return languages[(i + 1) % languageCount];
        }
    }
    return languages[0];
}

bool ExportDescriptor::ListCheck::matches(const char* text) const {
    // Counts up to the first NUL, so text must be terminated and hold the whole list.
    size_t length = strlen(text);
    Crc32 sum;
    sum.reset();
    sum.update(text, static_cast<uint32_t>(length));
    return length == size && sum.value() == crc;
}
