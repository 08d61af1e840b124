// WIKI.INI as the server may send it.
#include <cstring>

#include "store/export_descriptor.h"
#include "tests/fuzz/fuzz_input.h"
#include "text/text_tools.h"

// Parses arbitrary bytes as an export descriptor and traps when the result breaks a rule its users
// can rely on: a language count within the array, codes of one to three characters without
// lower-case letters, and lookups that agree with the list.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzText input(data, size);
    ExportDescriptor descriptor;
    descriptor.reset();
    bool valid = descriptor.parse(input.text());
    FUZZ_CHECK(descriptor.languageCount >= 0 &&
               descriptor.languageCount <= ExportDescriptor::maxLanguages);
    // An invalid text may still leave languages behind, so the checks below run whatever parse
    // returned.
    FUZZ_CHECK(valid == (descriptor.format == 1 && descriptor.languageCount > 0));
    for (int16_t i = 0; i < descriptor.languageCount; ++i) {
        const char* code = descriptor.languages[i];
        size_t length = strnlen(code, ExportDescriptor::codeSize);
        FUZZ_CHECK(length >= 1 && length <= 3);
        for (size_t k = 0; k < length; ++k) {
            FUZZ_CHECK(code[k] < 'a' || code[k] > 'z');
        }
        FUZZ_CHECK(descriptor.hasLanguage(code));
        const char* next = descriptor.nextLanguage(code);
        FUZZ_CHECK(descriptor.hasLanguage(next));
    }
    // The wiki state keeps one descriptor and compares copies of it.
    ExportDescriptor copy = descriptor;
    FUZZ_CHECK(copy.generation == descriptor.generation);
    const char* other = descriptor.nextLanguage("??");
    // An unknown code comes back unchanged from an empty list; otherwise a listed code must take
    // its place.
    FUZZ_CHECK(descriptor.languageCount == 0 ? std::strcmp(other, "??") == 0
                                             : descriptor.hasLanguage(other));
    return 0;
}
