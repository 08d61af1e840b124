// INDEX.TXT as the server may send it, in the 40000-byte buffer of the
// wiki state, parsed for both code pages, with the lookups on every entry.
#include <cstring>

#include "store/folded_needle.h"
#include "store/page_index.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

void parseAndLookUp(const uint8_t* data, size_t size, uint16_t codePage) {
    // The loader keeps at most 39999 bytes and a terminator.
    FuzzText input(data, size, PageIndex::bufferSize - 1);
    PageIndex* index = new PageIndex(input.text());
    // The constructor made the buffer an empty text, so the input is copied in again before the
    // parse.
    std::memcpy(input.text(), data, input.size());
    input.text()[input.size()] = '\0';
    int16_t count = index->parse(codePage);
    FUZZ_CHECK(count == index->count());
    FUZZ_CHECK(count >= 0 && count <= PageIndex::capacity);
    // Taken after the parse, which rewrites the buffer: the text's last byte as a needle, or an
    // empty one if there is no byte to point at.
    const char* needle = input.size() > 0 ? input.text() + input.size() - 1 : "";
    for (int16_t i = 0; i < count; ++i) {
        const PageIndexEntry& e = index->entry(i);
        FUZZ_CHECK(e.number != 0);
        // Numbers may repeat, and the first entry wins: if entries 0 and 2 both have number 42,
        // the lookup for i = 2 gives 0.
        int16_t byNumber = index->findByNumber(e.number);
        FUZZ_CHECK(byNumber >= 0 && byNumber <= i && index->entry(byNumber).number == e.number);
        int16_t byRoute = index->findByRoute(e.route);
        FUZZ_CHECK(byRoute >= 0 && byRoute <= i &&
                   std::strcmp(index->entry(byRoute).route, e.route) == 0);
        FUZZ_CHECK(FoldedNeedle("", codePage).foundIn(e.title));
        FUZZ_CHECK(FoldedNeedle(e.title, codePage).foundIn(e.title));
        // Whether these match depends on the input, so the results go unchecked; the calls only
        // have to stay within their memory.
        FoldedNeedle(needle, codePage).foundIn(e.title);
        FoldedNeedle(e.language, codePage).foundIn(e.route);
        char date[dateTextSize];
        formatDate(e.updated, date);
        // Any 32-bit time ends by the year 2106, so the year keeps four digits.
        FUZZ_CHECK(std::strlen(date) == 10);
        char name[pageFileNameSize];
        pageFileName(e.number, name);
        // Even the largest number fits the seven digits: 65535 gives P0065535.TXT, 12 characters.
        FUZZ_CHECK(std::strlen(name) == 12);
    }
    FUZZ_CHECK(index->findByNumber(0) == -1);
    delete index;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Each call parses its own copy, so the first parse leaves data unchanged for the second.
    parseAndLookUp(data, size, 437);
    parseAndLookUp(data, size, 852);
    return 0;
}
