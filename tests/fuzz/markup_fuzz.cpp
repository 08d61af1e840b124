// Arbitrary body lines through the markup walk: runs, link spans, display text.
#include <cstring>

#include "store/display_text.h"
#include "store/link_span.h"
#include "store/run_cursor.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/support/display_reference.h"
#include "text/code_page.h"

namespace {

void walkLine(const char* line, size_t length) {
    RunCursor cursor(line);
    TextRun run;
    size_t runs = 0;
    size_t textBytes = 0;
    while (nextRun(cursor, run)) {
        FUZZ_CHECK(++runs <= length);
        FUZZ_CHECK(run.length > 0);
        FUZZ_CHECK(run.text >= line && run.text + run.length <= line + length);
        FUZZ_CHECK(run.column == static_cast<uint16_t>(textBytes));
        for (uint16_t i = 0; i < run.length; ++i) {
            FUZZ_CHECK(run.text[i] < 0x01 || run.text[i] > 0x04);
        }
        textBytes += run.length;
    }
    FUZZ_CHECK(*cursor.position == '\0');

    // Every span found from a column starts at or after it; the one before
    // a column starts before it.
    uint16_t columns[] = {
        0, 1, 3, 20, static_cast<uint16_t>(textBytes), static_cast<uint16_t>(textBytes + 1)};
    for (uint16_t column : columns) {
        LinkSpan span;
        if (findLinkFrom(line, column, span)) {
            FUZZ_CHECK(span.column >= column && span.number != 0 && span.length > 0);
            LinkSpan before;
            if (findLinkBefore(line, static_cast<uint16_t>(span.column + 1), before)) {
                FUZZ_CHECK(before.column <= span.column);
            }
        }
        if (findLinkBefore(line, column, span)) {
            FUZZ_CHECK(span.column < column && span.number != 0);
        }
    }
    // Walking link by link from the start ends.
    LinkSpan span;
    uint16_t from = 0;
    size_t links = 0;
    while (textBytes < 65535 && findLinkFrom(line, from, span)) {
        FUZZ_CHECK(++links <= length);
        from = static_cast<uint16_t>(span.column + 1);
    }

    // The one-pass walk gives what converting the whole line first and
    // then walking its runs gives, in both code pages and cut anywhere.
    const uint16_t sizes[] = {1, 5, 256,
                              static_cast<uint16_t>(length + 1 > 65535 ? 65535 : length + 1)};
    const uint16_t codePages[] = {437, 852};
    for (uint16_t codePage : codePages) {
        CharacterMemo memo;
        for (uint16_t outSize : sizes) {
            FuzzBuffer out(outSize);
            uint16_t written =
                displayText(line, static_cast<uint16_t>(length), out.data(), outSize,
                            codePageMapOf(codePage), searchFoldTable(codePage), memo);
            FUZZ_CHECK(written < outSize && out.data()[written] == '\0');
            FUZZ_CHECK(std::string(out.data(), written) ==
                       displayReference(line, codePage, searchFoldTable(codePage), outSize));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzText input(data, size, 65534);
    walkLine(input.text(), std::strlen(input.text()));
    return 0;
}
