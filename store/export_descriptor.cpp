/*
 * Turns the text of an export descriptor into fixed-size fields and answers questions about its
 * languages. parse restarts the lists, then takes the text line by line, copies the value into a
 * local buffer and picks the field by key; FILES_ keys go through two local helpers, one for the
 * language and one for the two numbers. The lookups scan the filled arrays without regard to case.
 * Pointers into those arrays show other contents after a later parse or reset.
 */
#include "store/export_descriptor.h"

#include <string.h>

#include "text/line_reader.h"
#include "text/text_tools.h"

void ExportDescriptor::reset() {
    format = 0;
    generation = 0;
    languageCount = 0;
    memset(languages, 0, sizeof languages);
    listCheckCount = 0;
    memset(listChecks, 0, sizeof listChecks);
    name[0] = '\0';
}

namespace {

// Keys are raised to upper case before they are compared, so the prefix must be in capitals, and
// the length below must match it.
const char* const listKeyPrefix = "FILES_";
const uint16_t listKeyPrefixLength = 6;

// The language of a "FILES_xx" key, upper case, into code (4 bytes); false
// for any other key.
bool listKeyLanguage(const KeyValueLine& line, char* code) {
    uint16_t length = static_cast<uint16_t>(line.keyEnd - line.keyStart);
    // One to codeSize - 1 characters must follow the prefix, which leaves room for the NUL; a bare
    // "FILES_" names no language.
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

// "CRC SIZE": hexadecimal, blanks, decimal, nothing after.  Anything else
// is kept as a line that no list can match, so that a damaged descriptor
// never passes a list unchecked.
void readListCheck(const char* value, ExportDescriptor::ListCheck& check) {
    // Cleared first, so each early return below leaves the line marked as unusable.
    check.wellFormed = false;
    const char* p = value;
    uint32_t crc = 0;
    if (!parseHex32(p, crc, &p) || p - value > 8 || (*p != ' ' && *p != '\t')) {
        return;
    }
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    if (*p < '0' || *p > '9') {
        return;
    }
    uint32_t size = 0;
    while (*p >= '0' && *p <= '9') {
        uint32_t digit = static_cast<uint32_t>(*p - '0');
        // Tests before multiplying that size * 10 + digit fits 32 bits: with size 429496729 a
        // digit 5 passes (4294967295), while a digit 6 is refused because the limit drops to
        // 429496728.
        if (size > (0xFFFFFFFFu - digit) / 10u) {
            return;
        }
        size = size * 10u + digit;
        ++p;
    }
    if (*p != '\0') {
        return;
    }
    check.crc = crc;
    check.size = size;
    check.wellFormed = true;
}

}  // namespace

bool ExportDescriptor::parse(const char* text) {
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
        if (listKeyLanguage(line, code)) {
            // The last line of a language wins, as for the other keys.
            ListCheck* check = nullptr;
            for (int16_t i = 0; i < listCheckCount; ++i) {
                if (strcmp(listChecks[i].code, code) == 0) {
                    check = &listChecks[i];
                }
            }
            // With the table full a new language is dropped, while a line for one already held
            // still updates it.
            if (check == nullptr && listCheckCount < maxLanguages) {
                check = &listChecks[listCheckCount++];
                memcpy(check->code, code, codeSize);
            }
            if (check != nullptr) {
                readListCheck(value, *check);
            }
        } else if (line.keyIs("FORMAT")) {
            format = static_cast<int16_t>(parseDecimal(value));
        } else if (line.keyIs("NAME")) {
            memcpy(name, value, valueSize);
        } else if (line.keyIs("GENERATION")) {
            generation = parseDecimal(value);
        } else if (line.keyIs("LANGUAGES")) {
            // Codes are separated by runs of commas and spaces; a tab is
            // not a separator.
            const char* p = value;
            while (*p != '\0' && languageCount < maxLanguages) {
                while (*p == ',' || *p == ' ') {
                    ++p;
                }
                // Separators at the end of the value would otherwise add an empty code.
                if (*p == '\0') {
                    break;
                }
                char* slot = languages[languageCount];
                uint16_t length = 0;
                while (*p != '\0' && *p != ',' && *p != ' ') {
                    // A code too long for the slot is cut, but p runs on to the separator so that
                    // the rest is not taken for another code.
                    if (length < codeSize - 1) {
                        slot[length++] = toUpperAscii(*p);
                    }
                    ++p;
                }
                slot[length] = '\0';
                ++languageCount;
            }
        }
    }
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

// An entry that is not wellFormed is returned too, so the caller has to test that flag before
// using crc and size.
const ExportDescriptor::ListCheck* ExportDescriptor::listCheck(const char* code) const {
    for (int16_t i = 0; i < listCheckCount; ++i) {
        if (compareNoCase(listChecks[i].code, code) == 0) {
            return &listChecks[i];
        }
    }
    return nullptr;
}

const char* ExportDescriptor::nextLanguage(const char* code) const {
    if (languageCount <= 0) {
        return code;
    }
    for (int16_t i = 0; i < languageCount; ++i) {
        if (compareNoCase(languages[i], code) == 0) {
            // With three languages, the one at index 2 gives (2 + 1) % 3 = 0, the first.
            return languages[(i + 1) % languageCount];
        }
    }
    return languages[0];
}
