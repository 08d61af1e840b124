// FILES.LST as the server may send it: the walk, find and containsSame.
#include <cstring>

#include "store/file_list.h"
#include "tests/fuzz/fuzz_input.h"
#include "text/text_tools.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The wiki core reads the list into 20504 bytes.
    FuzzText input(data, size, 20503);
    FileList list(input.text());
    size_t lines = 1;
    for (size_t i = 0; i < input.size(); ++i) {
        lines += input.text()[i] == '\n' ? 1 : 0;
    }
    const char* position = list.start();
    FileListEntry entry;
    size_t entries = 0;
    while (list.nextEntry(position, entry)) {
        FUZZ_CHECK(++entries <= lines);
        FUZZ_CHECK(position >= input.text() && position <= input.text() + input.size());
        size_t length = strnlen(entry.name, FileListEntry::nameSize);
        FUZZ_CHECK(length >= 1 && length <= 12);
        FileListEntry found;
        FUZZ_CHECK(list.find(entry.name, found));
        FUZZ_CHECK(compareNoCase(found.name, entry.name) == 0);
        FUZZ_CHECK(list.containsSame(found));
        if (found.crc == entry.crc && found.size == entry.size) {
            FUZZ_CHECK(list.containsSame(entry));
        }
    }
    FUZZ_CHECK(!list.nextEntry(position, entry));
    // The same list seen against an empty one, as the sweep compares them.
    FileList empty;
    FUZZ_CHECK(!empty.find("INDEX.TXT", entry));
    return 0;
}
