#include "wiki/page_fetcher.h"

#include <string.h>

#include "base/error_text.h"
#include "base/notify.h"
#include "base/status_sink.h"
#include "net/export_source.h"
#include "store/cache_store.h"
#include "store/file_list.h"
#include "store/own_files.h"
#include "store/page_document.h"
#include "store/page_index.h"
#include "text/text_tools.h"
#include "wiki/command_session.h"
#include "wiki/core_parts.h"
#include "wiki/export_refresh.h"
#include "wiki/language_export.h"
#include "wiki/line_bits.h"
#include "wiki/listed_download.h"
#include "wiki/number_table.h"

PageFetcher::PageFetcher(const CoreParts& parts, ExportRefresh* exportRefresh)
    : languageExport(parts.languageExport),
      session(parts.session),
      listedDownload(parts.listedDownload),
      numbers(parts.numbers),
      cacheStore(parts.cacheStore),
      status(parts.status),
      errorText(parts.errorText),
      refresh(exportRefresh) {}

bool PageFetcher::hasPageFile(uint16_t number) {
    char name[pageFileNameSize];
    pageFileName(number, name);
    return cacheStore->isCached(languageExport->language(), name);
}

bool PageFetcher::openPage(uint16_t number, PageDocument* document) {
    return ensurePageFile(number) && document->open(languageExport->language(), number);
}

bool PageFetcher::cachedWhole(const FileListEntry& entry) {
    uint32_t size = 0;
    return cacheStore->cachedSize(languageExport->language(), entry.name, size) &&
           size == entry.size;
}

bool PageFetcher::ensurePageFile(uint16_t number) {
    char name[13];
    pageFileName(number, name);
    // A page that its list names must have the listed size: one cut short
    // (a power cut before its bytes reached the disk) is fetched again and
    // never shown as the page.  The directory gives the size; nothing is
    // read.
    bool damaged = false;
    uint32_t size = 0;
    if (cacheStore->cachedSize(languageExport->language(), name, size)) {
        FileList list(languageExport->list());
        FileListEntry entry;
        if (!list.find(name, entry) || size == entry.size) {
            return true;
        }
        damaged = true;
    }
    if (fetchMissingPage(number)) {
        return true;
    }
    if (damaged) {
        KeptError reason(*errorText);
        errorText->set("%s\\%s is damaged: %s", languageExport->language(), name, reason.text());
    }
    return false;
}

bool PageFetcher::fetchMissingPage(uint16_t number) {
    // A cached index or list that is damaged is fetched again before the
    // page: the download would be checked against a list that cannot be
    // trusted.
    if (!languageExport->cachedExportSound() && refresh->openLanguage() == Outcome::failed) {
        return false;
    }
    if (fetchPageFile(number)) {
        return true;
    }
    // A Ctrl-Break ends the opening of the page: looking for a newer export
    // would start a second operation that the user did not ask for.
    if (session->breakPressed()) {
        return false;
    }
    // The download may have failed because the export moved on: look once
    // more, and try again only when a newer export was fetched.
    KeptError reason(*errorText);
    Outcome result = refresh->openLanguage();
    if (result == Outcome::fetched) {
        return fetchPageFile(number);
    }
    reason.restore(*errorText);
    return false;
}

bool PageFetcher::openUnchanged() {
    if (!session->open()) {
        return false;
    }
    // A page checked against a list that another program has since
    // replaced would stand in the cache beside a list it does not match.
    if (!languageExport->cacheUnchanged()) {
        errorText->set("Another QUARVEL changed the cache: F5 reads it again");
        session->close(true);
        return false;
    }
    return true;
}

bool PageFetcher::fetchPageFile(uint16_t number) {
    char name[13];
    pageFileName(number, name);
    if (!openUnchanged()) {
        return false;
    }
    notify(*status, "%s %s %s", session->source().transferWord(), languageExport->language(), name);
    bool ok = listedDownload->fetchListedFile(name, languageExport->list());
    session->close(!ok);
    return ok;
}

namespace {

// A line names the same file as a line before it.
bool namedBefore(const FileList& list, const char* line, const char* name) {
    const char* position = list.start();
    FileListEntry earlier;
    while (position < line && list.nextEntry(position, earlier)) {
        if (position <= line && compareNoCase(earlier.name, name) == 0) {
            return true;
        }
    }
    return false;
}

uint16_t nameHash(const char* name) {
    uint16_t hash = 0;
    for (; *name != '\0'; ++name) {
        hash = static_cast<uint16_t>(hash * 31u + static_cast<uint8_t>(toUpperAscii(*name)));
    }
    return hash;
}

}  // namespace

uint16_t PageFetcher::repeatedLines(uint8_t* absent, uint16_t hashCount, bool hashesFull) {
    // Only a name whose hash comes twice is looked for in the lines before
    // it, so a list without repeats costs a sort and one pass.  A repeat
    // among the noted lines loses its mark; one past them is fetched only
    // when the cache lacks it still, which it does not after the first.
    NumberTable::sort(numbers->values, hashCount);
    FileList list(languageExport->list());
    FileListEntry entry;
    uint16_t repeated = 0;
    uint16_t line = 0;
    const char* position = list.start();
    for (const char* lineStart = position; list.nextEntry(position, entry);
         lineStart = position, ++line) {
        bool fetched = line < LanguageExport::listLines
                           ? bitSet(absent, line)
                           : OwnFiles::listable(entry.name) && !cachedWhole(entry);
        if (!fetched) {
            continue;
        }
        bool suspect = hashesFull || line >= LanguageExport::listLines ||
                       NumberTable::heldTwice(numbers->values, hashCount, nameHash(entry.name));
        if (suspect && namedBefore(list, lineStart, entry.name)) {
            ++repeated;
            if (line < LanguageExport::listLines) {
                clearBit(absent, line);
            }
        }
    }
    return repeated;
}

PageDownload PageFetcher::downloadMissingPages() {
    FileList list;
    list.setText(languageExport->list());
    FileListEntry entries[2];

    // The first pass notes which lines are to be fetched: nothing of this
    // removes a file, so the second asks the disk again only about lines
    // beyond the notes.  A file cut short counts as missing: it is fetched
    // again.  Lines that name no page are skipped; a name listed twice is
    // fetched and counted once (the builder's sorted lists name none twice,
    // which the same pass finds out from each name and the one before).
    const uint16_t notedLines = LanguageExport::listLines;
    uint8_t absent[(notedLines + 7) / 8];
    memset(absent, 0, sizeof absent);
    bool sorted = true;
    uint16_t hashCount = 0;
    bool hashesFull = false;
    int16_t missing = 0;
    uint16_t line = 0;
    // The second pass starts at the first line to fetch: no line before it
    // is fetched.
    const char* firstMissing = nullptr;
    uint16_t firstMissingLine = 0;
    const char* position = list.start();
    for (const char* lineStart = position; list.nextEntry(position, entries[line % 2]);
         lineStart = position, ++line) {
        const FileListEntry& entry = entries[line % 2];
        if (line > 0 && sorted && compareNoCase(entries[(line + 1) % 2].name, entry.name) >= 0) {
            sorted = false;
        }
        if (!OwnFiles::listable(entry.name) || cachedWhole(entry)) {
            continue;
        }
        if (missing == 0) {
            firstMissing = lineStart;
            firstMissingLine = line;
        }
        ++missing;
        if (line < notedLines) {
            setBit(absent, line);
        }
        if (hashCount < PageIndex::capacity) {
            numbers->values[hashCount++] = nameHash(entry.name);
        } else {
            hashesFull = true;
        }
    }
    if (!sorted && missing > 1) {
        missing = static_cast<int16_t>(missing - repeatedLines(absent, hashCount, hashesFull));
    }
    PageDownload download = {true, 0};
    if (missing == 0) {
        return download;
    }
    if (!openUnchanged()) {
        download.done = false;
        return download;
    }
    FileListEntry& entry = entries[0];
    line = firstMissingLine;
    position = firstMissing;
    // The pages are committed to the disk a batch at a time; what came
    // before a failure still takes its names.
    cacheStore->beginBatch();
    int16_t fetched = 0;
    bool failed = false;
    // In a sorted list no fetch changes what another line finds in the
    // cache, so once the missing lines are fetched the rest holds none.
    for (; (!sorted || fetched < missing) && list.nextEntry(position, entry); ++line) {
        bool fetch = line < notedLines ? bitSet(absent, line)
                                       : OwnFiles::listable(entry.name) && !cachedWhole(entry);
        if (!fetch) {
            continue;
        }
        notify(*status, "%s %d of %d", session->source().transferWord(), fetched + 1, missing);
        if (!listedDownload->fetchEntry(entry.name, entry, entry.name)) {
            failed = true;
            break;
        }
        ++fetched;
    }
    {
        // A failure to place the batch must not hide the reason of the
        // failure before it.
        KeptError reason(*errorText);
        const bool placedAll = cacheStore->endBatch();
        if (failed) {
            reason.restore(*errorText);
        }
        failed = failed || !placedAll;
    }
    download.fetched = static_cast<int16_t>(cacheStore->placedInBatch());
    download.done = !failed;
    session->close(failed);
    return download;
}
