// The export descriptor WIKI.INI: format, generation and languages.
#ifndef QUARVEL_STORE_EXPORT_DESCRIPTOR_H
#define QUARVEL_STORE_EXPORT_DESCRIPTOR_H

#include <stdint.h>

#include "text/dos_names.h"

// A plain value: the wiki state keeps one and compares a freshly fetched
// descriptor with it.
struct ExportDescriptor {
    static const int16_t maxLanguages = 8;
    // The size and CRC-32 of a language's FILES.LST, from an optional
    // "FILES_EN = 1A2B3C4D 1234" line.  Exports made before the line existed
    // have none, and readers that do not know the key skip it; so is a line
    // whose value does not read as a checksum and a size.
    struct ListCheck {
        char code[languageCodeSize];  // upper case
        uint32_t crc;
        uint32_t size;
        // The text's length and CRC-32 are the ones this line gives.
        bool matches(const char* text) const;
    };

    static const uint16_t codeSize = languageCodeSize;
    static const uint16_t valueSize = 48;  // only 47 characters of a value count

    int16_t format;
    uint32_t generation;
    // False when the last GENERATION line held no number of 32 bits (a
    // minus sign, too many digits): generation is then left as it was, and
    // such an export must not be taken for any other generation.
    bool generationInRange;
    int16_t languageCount;
    char languages[maxLanguages][codeSize];  // upper case, in file order
    int16_t listCheckCount;
    ListCheck listChecks[maxLanguages];
    // The wiki's own name from an optional "NAME=" line, in UTF-8; empty
    // when the export gives none (exports made before the key existed).
    char name[valueSize];

    ExportDescriptor() { reset(); }

    void reset();
    // Reads FORMAT, GENERATION, LANGUAGES and NAME from the text (left as
    // it is).  The language list starts again; format and generation keep
    // their values when the text lacks their keys; the list checks and the
    // name start again too.  True when the descriptor is
    // valid: format 1 and at least one language.
    bool parse(const char* text);
    bool hasLanguage(const char* code) const;
    // The FILES_ line of the language, or null when the text had none.
    const ListCheck* listCheck(const char* code) const;
    // The language listed after code, wrapping to the first; the first when
    // code is not listed; code itself when no language is listed.
    const char* nextLanguage(const char* code) const;
};

#endif
