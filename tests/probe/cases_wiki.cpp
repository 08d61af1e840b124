// Cases of wiki/: the sweep of the cached files over two lists of 600
// lines, and whole refreshes of an export served from memory, with the
// pages fetched afterwards or opened by number.
#include <stdio.h>
#include <string.h>

#include "base/error_text.h"
#include "base/portability.h"
#include "settings/settings.h"
#include "store/cache_store.h"
#include "store/page_document.h"
#include "store/page_index.h"
#include "tests/probe/probe.h"
#include "tests/probe/probe_files.h"
#include "tests/probe/probe_source.h"
#include "text/crc32.h"
#include "wiki/wiki_core.h"

namespace {

// Page k of the old list; the new list changes, drops and adds some.
uint32_t pageNumber(uint16_t k) {
    // Runs from 1 to 65292 for k = 599. The step of 109 leaves number + 1 free for an added page,
    // and the cast keeps the product in 32 bits where int has 16.
    return 1u + static_cast<uint32_t>(k) * 109u;
}
bool changed(uint16_t k) {
    return k % 13u == 0u;
}
// True for 12 pages, k = 1 to 551. k = 351 is also changed (27 * 13); writeList tests dropped
// first, so the new list has no line for it.
bool dropped(uint16_t k) {
    return k % 50u == 1u;
}
// True for 10 pages, k = 5 to 545. Page k itself stays in the new list, and the added one has the
// number after it.
bool added(uint16_t k) {
    return k % 60u == 5u;
}

// Returns the length snprintf wanted, even if room cut the line, so callers must leave enough: 34
// characters with a ten-digit size. The casts make the arguments fit %lu whatever type uint32_t
// is.
int appendListLine(char* out, uint16_t room, uint32_t crc, uint32_t size, uint32_t number) {
    return snprintf(out, room, "%08lx %lu P%07lu.TXT\r\n", static_cast<unsigned long>(crc),
                    static_cast<unsigned long>(size), static_cast<unsigned long>(number));
}

// One of the two lists into out (null: only its length); sorted by name,
// or with the page lines in descending order (the same order in both, not
// sorted).
uint32_t writeList(uint16_t side, bool sorted, char* out) {
    char line[80];
    uint32_t length = 0;
    for (int32_t i = -1; i < 600; ++i) {
        int written = 0;
        if (i < 0) {
            // The index keeps its CRC and differs in size only, 39999 in the old list and 40000 in
            // the new.
            written = snprintf(line, sizeof line, "%08lx %lu INDEX.TXT\r\n", 0x9ABCDEF0ul,
                               39999ul + side);
        } else {
            uint16_t k = sorted ? static_cast<uint16_t>(i) : static_cast<uint16_t>(599 - i);
            uint32_t number = pageNumber(k);
            // The product wraps modulo 2^32 for numbers above 61355, and some sizes pass what a
            // signed 32-bit value holds. The factor of the CRC is odd, so no two page numbers
            // share one.
            uint32_t size = number * 70001u % 3000000000u;
            uint32_t crc = number * 2654435761u;
            if (side == 0 || !dropped(k)) {
                uint32_t lineCrc = side == 1 && changed(k) ? crc ^ 0x80000000u : crc;
                written = appendListLine(line, sizeof line, lineCrc, size, number);
            }
            // The added line goes right behind its neighbour's, which keeps the sorted list in
            // ascending order. Both lines together take at most 68 of the 80 bytes.
            if (side == 1 && added(k)) {
                written +=
                    appendListLine(line + written, static_cast<uint16_t>(sizeof line - written),
                                   crc, size, number + 1u);
            }
        }
        // With out null the same lines are formatted and only counted, so the length matches what
        // a second call writes, terminator not included.
        if (out != nullptr) {
            memcpy(out + length, line, static_cast<uint16_t>(written));
        }
        length += static_cast<uint32_t>(written);
    }
    if (out != nullptr) {
        out[length] = '\0';
    }
    return length;
}

// Runs writeList twice for a side, first to measure and then to fill a block of that length and
// one byte. On false oldList may already be set; its block is not given back here.
bool makeLists(bool sorted, char*& oldList, char*& newList) {
    for (uint16_t side = 0; side < 2; ++side) {
        char* list = static_cast<char*>(arena::take(writeList(side, sorted, nullptr) + 1u));
        if (list == nullptr) {
            return false;
        }
        writeList(side, sorted, list);
        (side == 0 ? oldList : newList) = list;
    }
    return true;
}

void cachedPagePath(uint32_t number, char* path) {
    snprintf(path, ProbeFiles::pathSize, "C:\\CACHE\\EN\\P%07lu.TXT",
             static_cast<unsigned long>(number));
}

// The cached pages of the sweep: every stale one, and a few that must stay.
bool cacheSweepPages(ProbeFiles& files) {
    char path[ProbeFiles::pathSize];
    bool ok = files.addFolder("C:\\CACHE") && files.addFolder("C:\\CACHE\\EN");
    for (uint16_t k = 0; k < 600 && ok; ++k) {
        // One condition for three reasons, so a page that meets two of them, such as k = 351 or
        // 585, is added once. It gives 58 changed or dropped pages and 6 whose lines are the same
        // in both lists.
        if (changed(k) || dropped(k) || k % 97u == 3u) {
            cachedPagePath(pageNumber(k), path);
            ok = files.addEmpty(path);
        }
        // Five files, k = 5 to 485, of pages that only the new list names. With the index below,
        // the folder gets 70 files.
        if (added(k) && k % 120u == 5u) {
            cachedPagePath(pageNumber(k) + 1u, path);
            ok = ok && files.addEmpty(path);
        }
    }
    return ok && files.addEmpty("C:\\CACHE\\EN\\INDEX.TXT");
}

void sweep(const char* name, const char* caseText) {
    Line line(name);
    // Asks for "unsorted", as the letters of "sorted" stand in both texts.
    const bool sorted = !caseSays(caseText, "unsorted");
    const bool readOnly = caseSays(caseText, "read-only");
    char* oldList = nullptr;
    char* newList = nullptr;
    void* filesPlace = arena::take(sizeof(ProbeFiles));
    void* corePlace = arena::take(sizeof(WikiCore));
    char* exportText = static_cast<char*>(arena::take(WikiCore::exportTextSize));
    if (filesPlace == nullptr || corePlace == nullptr || exportText == nullptr ||
        !makeLists(sorted, oldList, newList)) {
        line.fail("no memory");
        return;
    }
    ProbeFiles* files = new (filesPlace) ProbeFiles();
    if (!cacheSweepPages(*files)) {
        line.fail("no room for the cached pages");
        return;
    }
    if (readOnly) {
        files->setAttributes("C:\\CACHE\\EN\\P0064201.TXT", attrReadOnly);
    }
    ErrorText error;
    CacheStore store(files, &error);
    store.setFolder("C:\\CACHE");
    Settings settings;
    ProbeStatus status;
    ProbeSource source(files, &error, &status);
    // The sweep reads no index, and the lists stand in blocks of their own
    // length: the full-sized buffers of the program would not fit beside
    // each other in the small machine's memory.
    WikiBuffers buffers = {oldList, newList, exportText};
    // The core starts with empty buffers; the lists are its cached and its
    // new one from then on.
    char oldFirst = oldList[0];
    char newFirst = newList[0];
    WikiCore* core =
        new (corePlace) WikiCore(&source, &store, nullptr, buffers, &settings, &status, &error);
    // Must come before the sweep, or both lists would read as empty. One character each is enough,
    // since the rest of the text is still in place.
    oldList[0] = oldFirst;
    newList[0] = newFirst;
    core->chooseLanguage("EN");
    uint16_t before = files->countFiles("C:\\CACHE\\EN\\");
    bool ok = core->sweepStaleFiles();
    // The lists are measured after the sweep, so a list that it cut short would show in these
    // lengths.
    line.field("old", static_cast<uint32_t>(strlen(oldList)))
        .field("new", static_cast<uint32_t>(strlen(newList)))
        .flag("ok", ok)
        .field("before", before)
        .field("after", files->countFiles("C:\\CACHE\\EN\\"))
        .hexField("kept", files->pathsCrc("C:\\CACHE\\EN\\"))
        .textField("error", error.text())
        .finish();
}

// The pages of the refresh cases: numbers that reach 65535.
uint16_t exportPageNumber(uint16_t k, uint16_t pages) {
    // The formula would pass 16 bits at the end of 40 pages: k = 38 gives 63879, but k = 39 would
    // give 65560 and wrap to 24. So 40 pages is the most this step allows.
    if (k == pages - 1u) {
        return 65535;
    }
    return static_cast<uint16_t>(k * 1681u + 1u);
}

// The pointers are unset until make has returned true. The core, the store and the source hold
// between them the addresses of error, settings and status in this struct, so a setup must not be
// copied or moved while they are in use.
struct ExportSetup {
    ProbeFiles* files;
    CacheStore* store;
    PageIndex* index;
    WikiCore* core;
    ErrorText error;
    Settings settings;
    ProbeStatus status;
    ProbeSource* source;

    // The server's export of that many pages on S:, generation given; the
    // cache empty.
    // With wrongSizes, the list gives the second page one byte less than
    // it has and the third 65536 bytes more.
    bool make(const char* generation, uint16_t exportPages, bool wrongSizes = false) {
        void* filesPlace = arena::take(sizeof(ProbeFiles));
        void* storePlace = arena::take(sizeof(CacheStore));
        void* indexPlace = arena::take(sizeof(PageIndex));
        void* corePlace = arena::take(sizeof(WikiCore));
        void* sourcePlace = arena::take(sizeof(ProbeSource));
        char* fileList = static_cast<char*>(arena::take(WikiCore::listSize));
        char* exportText = static_cast<char*>(arena::take(WikiCore::exportTextSize));
        const uint16_t smallSize = 2048;
        // The transfer buffer and the index text hold what this export
        // sends, not the most a server may: there is no room for more.
        char* transfer = static_cast<char*>(arena::take(smallSize));
        char* indexText = static_cast<char*>(arena::take(smallSize));
        if (filesPlace == nullptr || storePlace == nullptr || indexPlace == nullptr ||
            corePlace == nullptr || sourcePlace == nullptr || fileList == nullptr ||
            exportText == nullptr || transfer == nullptr || indexText == nullptr) {
            return false;
        }
        files = new (filesPlace) ProbeFiles();
        store = new (storePlace) CacheStore(files, &error);
        store->setFolder("C:\\CACHE");
        index = new (indexPlace) PageIndex(indexText);
        source = new (sourcePlace) ProbeSource(files, &error, &status);
        WikiBuffers buffers = {fileList, transfer, exportText};
        core = new (corePlace) WikiCore(source, store, index, buffers, &settings, &status, &error);
        core->chooseLanguage("EN");
        if (!files->addFolder("C:\\CACHE")) {
            return false;
        }
        // The index, the pages, the list and the descriptor.
        char text[128];
        char path[ProbeFiles::pathSize];
        // The index text and later the file list are made in the same buffer, so the index must be
        // stored and its CRC taken before the list is begun.
        char* indexBody = transfer;
        uint16_t indexUsed = 0;
        for (uint16_t k = 0; k < exportPages; ++k) {
            uint16_t number = exportPageNumber(k, exportPages);
            // A row takes at most 47 bytes, so 40 pages need at most 1880 of the 2048. With more
            // rows than fit, indexUsed would pass smallSize and the room left would turn into a
            // huge size_t.
            indexUsed = static_cast<uint16_t>(
                indexUsed + snprintf(indexBody + indexUsed,
                                     static_cast<size_t>(smallSize - indexUsed),
                                     "%u\t0\t%u\t%lu\tEN\t/p/%u\tPage %u \xC3\xA9\n",
                                     static_cast<unsigned>(number), static_cast<unsigned>(k % 3u),
                                     4000000000ul + k, static_cast<unsigned>(number),
                                     static_cast<unsigned>(number)));
        }
        if (!files->addText("S:\\EN\\INDEX.TXT", indexBody)) {
            return false;
        }
        Crc32 crc;
        crc.reset();
        crc.update(indexBody, indexUsed);
        // Kept aside, as crc is reset for the pages before the index gets its line in the list.
        const uint32_t indexCrc = crc.value();
        // The texts are made in the transfer buffer, which the core
        // overwrites anyway.
        char* list = transfer;
        list[0] = '\0';
        uint16_t listUsed = 0;
        for (uint16_t k = 0; k < exportPages; ++k) {
            uint16_t number = exportPageNumber(k, exportPages);
            int length =
                snprintf(text, sizeof text, "TITLE=Page %u \xC3\xA9\nL=1 /x\n\nBody of %u\n",
                         static_cast<unsigned>(number), static_cast<unsigned>(number));
            snprintf(path, sizeof path, "S:\\EN\\P%07u.TXT", static_cast<unsigned>(number));
            if (!files->addText(path, text)) {
                return false;
            }
            crc.reset();
            crc.update(text, static_cast<uint32_t>(length));
            uint32_t listed = static_cast<uint32_t>(length);
            // Only the size is misstated; the CRC stays right. Pages 1682 and 3363 have 40 bytes
            // each. The first is listed with 39, the second with 65576, which cut to 16 bits is 40
            // again, so a 16-bit comparison would miss it.
            if (wrongSizes && k == 1) {
                listed -= 1u;
            } else if (wrongSizes && k == 2) {
                listed += 65536u;
            }
            listUsed = static_cast<uint16_t>(
                listUsed + appendListLine(list + listUsed,
                                          static_cast<uint16_t>(smallSize - listUsed), crc.value(),
                                          listed, number));
        }
        listUsed = static_cast<uint16_t>(
            listUsed + snprintf(list + listUsed, static_cast<size_t>(smallSize - listUsed),
                                "%08lx %u INDEX.TXT\r\n", static_cast<unsigned long>(indexCrc),
                                static_cast<unsigned>(indexUsed)));
        if (!files->addText("S:\\EN\\FILES.LST", list)) {
            return false;
        }
        // The descriptor carries the CRC and length of the list, as the list does for the index
        // and the pages, so the files have to be made in this order.
        crc.reset();
        crc.update(list, listUsed);
        snprintf(text, sizeof text, "FORMAT=1\nGENERATION=%s\nLANGUAGES=EN\nFILES_EN=%08lx %u\n",
                 generation, static_cast<unsigned long>(crc.value()),
                 static_cast<unsigned>(listUsed));
        return files->addText("S:\\WIKI.INI", text);
    }

    // The callers pass openLanguage() as the argument, so the refresh has run before anything is
    // read here. Messages and error are printed as they stand and not cleared.
    void report(Line& line, Outcome result) {
        line.signedField("result", static_cast<int32_t>(result))
            .field("generation", core->descriptor().generation)
            .flag("sound", core->cachedExportSound())
            .signedField("pages", index->count())
            .field("cached", files->countFiles("C:\\CACHE\\EN\\"))
            .hexField("names", files->pathsCrc("C:\\CACHE\\EN\\"))
            .field("messages", status.count())
            .hexField("said", status.crc())
            .textField("error", error.text());
    }
};

// Opens the language with an empty cache, fetches the pages and opens it again, so the second
// report shows a refresh that finds the pages already cached.
void refreshAndFetch(const char* name, const char* generation) {
    Line line(name);
    ExportSetup setup;
    if (!setup.make(generation, 40)) {
        line.fail("no memory");
        return;
    }
    setup.report(line, setup.core->openLanguage());
    PageDownload download = setup.core->downloadMissingPages();
    line.flag("downloaded", download.done).signedField("fetched", download.fetched);
    line.field("cached", setup.files->countFiles("C:\\CACHE\\EN\\"));
    setup.report(line, setup.core->openLanguage());
    line.finish();
}

// Pages opened by number after a refresh; with "wrong sizes" the list
// misstates the sizes of two of them.
void refreshAndOpen(const char* name, const char* caseText) {
    Line line(name);
    ExportSetup setup;
    const uint16_t capacity = 16;
    void* documentPlace = arena::take(sizeof(PageDocument));
    uint32_t* starts = static_cast<uint32_t*>(arena::take(capacity * 4u));
    uint8_t* links = static_cast<uint8_t*>(arena::take(capacity / 8u + 1u));
    if (documentPlace == nullptr || starts == nullptr || links == nullptr ||
        !setup.make("4294967295", 10, caseSays(caseText, "wrong sizes"))) {
        line.fail("no memory");
        return;
    }
    PageDocument* document = new (documentPlace)
        PageDocument(setup.files, setup.store, &setup.error, starts, links, capacity);
    setup.settings.codePage = 852;
    document->setCodePage(852);
    setup.report(line, setup.core->openLanguage());
    // Of the ten exported pages these are the last, the first, the second and the third; 32770 and
    // 2 are not in the export. 1682 and 3363 are the two whose sizes can be misstated.
    const uint16_t numbers[] = {65535, 32770, 1, 2, 1682, 3363};
    for (uint16_t number : numbers) {
        setup.error.clear();
        bool loaded = setup.core->openPage(number, document);
        char text[40];
        document->bodyLine(0, text, sizeof text);
        // Printed after a failed load as well, so the fields show what the document holds then.
        line.flag("load", loaded)
            .field("page", document->pageNumber())
            .textField("title", document->title())
            .textField("body", text)
            .textField("error", setup.error.text());
    }
    line.finish();
}

}  // namespace

// For refreshAndFetch the text goes into the descriptor unchanged as the generation: 65536 is the
// first value 16 bits cannot hold, 4294967295 the last that 32 bits can. sweep and refreshAndOpen
// look for words in theirs.
const ProbeCase wikiCases[] = {
    {"sweep of two sorted lists of 600 lines", sweep, "sorted"},
    {"sweep of two unsorted lists of 600 lines", sweep, "unsorted"},
    {"sweep stopped by a read-only page", sweep, "sorted, read-only"},
    {"refresh of generation 65536 and its pages", refreshAndFetch, "65536"},
    {"refresh of generation 4294967295 and its pages", refreshAndFetch, "4294967295"},
    {"refresh and pages opened by number", refreshAndOpen, nullptr},
    {"refresh and pages of misstated sizes opened", refreshAndOpen, "wrong sizes"},
    {nullptr, nullptr, nullptr},
};
