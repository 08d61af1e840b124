// A page file as the server may send it, opened from the in-memory file
// system: every body line, its markup, and the targets of its links.
#include <cstring>

#include "base/error_text.h"
#include "store/cache_store.h"
#include "store/display_text.h"
#include "store/link_span.h"
#include "store/page_document.h"
#include "store/run_cursor.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/support/display_reference.h"
#include "text/code_page.h"
// The fuzzers are built without the test libraries; the fake file system
// comes along as source.
#include "tests/support/memory_file_system.cpp"

namespace {

const uint16_t lineCapacity = 6000;

void readEverything(PageDocument& document) {
    const uint16_t lineSize = 400;
    FuzzBuffer line(lineSize);
    FuzzBuffer target(128);
    FuzzBuffer plain(lineSize);
    FUZZ_CHECK(strnlen(document.title(), PageDocument::titleSize) < PageDocument::titleSize);
    FUZZ_CHECK(strnlen(document.url(), PageDocument::urlSize) < PageDocument::urlSize);
    uint16_t count = document.bodyLineCount();
    FUZZ_CHECK(count <= lineCapacity);
    for (uint16_t i = 0; i < count; ++i) {
        if (!document.bodyLine(i, line.data(), lineSize)) {
            FUZZ_CHECK(line.data()[0] == '\0');
            continue;
        }
        FUZZ_CHECK(strnlen(line.data(), lineSize) < lineSize);
        bool hasLink = document.bodyLineHasLink(i);
        RunCursor cursor(line.data());
        TextRun run;
        uint16_t runs = 0;
        while (nextRun(cursor, run)) {
            FUZZ_CHECK(++runs < lineSize);
            if (run.link != 0) {
                // A link code in the first 399 bytes makes a link line.
                FUZZ_CHECK(hasLink);
                document.linkTarget(run.link, target.data(), 128);
                FUZZ_CHECK(strnlen(target.data(), 128) < 128);
            }
        }
        LinkSpan span;
        findLinkFrom(line.data(), 0, span);
        findLinkBefore(line.data(), 400, span);
        // The line as stored, walked in place as a find walks it.
        int32_t stored = document.storedBodyLine(i, plain.data(), lineSize);
        FUZZ_CHECK(stored >= 0 && stored < lineSize);
        const std::string expected =
            displayReference(plain.data(), 437, searchFoldTable(437), lineSize);
        CharacterMemo memo;
        uint16_t shown = displayText(plain.data(), static_cast<uint16_t>(stored), plain.data(),
                                     lineSize, codePageMapOf(437), searchFoldTable(437), memo);
        FUZZ_CHECK(std::string(plain.data(), shown) == expected);
    }
    FUZZ_CHECK(!document.bodyLine(count, line.data(), lineSize));
    FUZZ_CHECK(!document.bodyLineHasLink(count));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryFileSystem fs;
    fs.addFile("C:\\CACHE\\EN\\P0000042.TXT", data, size);
    ErrorText error;
    CacheStore store(&fs, &error);
    store.setFolder("C:\\CACHE");
    uint32_t* lineStarts = static_cast<uint32_t*>(std::malloc(lineCapacity * sizeof(uint32_t)));
    uint8_t* linkLines = static_cast<uint8_t*>(std::malloc((lineCapacity + 7) / 8));
    PageDocument* document =
        new PageDocument(&fs, &store, &error, lineStarts, linkLines, lineCapacity);
    document->setCodePage(size % 2 == 0 ? 437 : 852);
    FUZZ_CHECK(document->open("EN", 42));
    FUZZ_CHECK(document->pageNumber() == 42);
    readEverything(*document);
    document->close();
    FUZZ_CHECK(fs.openHandles() == 0);
    delete document;
    std::free(linkLines);
    std::free(lineStarts);
    return 0;
}
