#include "store/export_descriptor.h"

#include <string.h>

#include "text/line_reader.h"
#include "text/text_tools.h"

void ExportDescriptor::reset() {
    format = 0;
    generation = 0;
    languageCount = 0;
    memset(languages, 0, sizeof languages);
}

bool ExportDescriptor::parse(const char* text) {
    languageCount = 0;
    memset(languages, 0, sizeof languages);
    LineReader reader;
    reader.start(text);
    KeyValueLine line;
    while (reader.next(line)) {
        if (line.keyStart == nullptr) {
            continue;
        }
        char value[valueSize];
        line.copyValue(value, valueSize);
        if (line.keyIs("FORMAT")) {
            format = static_cast<int16_t>(parseDecimal(value));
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
                if (*p == '\0') {
                    break;
                }
                char* slot = languages[languageCount];
                uint16_t length = 0;
                while (*p != '\0' && *p != ',' && *p != ' ') {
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

const char* ExportDescriptor::nextLanguage(const char* code) const {
    if (languageCount <= 0) {
        return code;
    }
    for (int16_t i = 0; i < languageCount; ++i) {
        if (compareNoCase(languages[i], code) == 0) {
            return languages[(i + 1) % languageCount];
        }
    }
    return languages[0];
}
