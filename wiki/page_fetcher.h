// Page files are fetched only when they are wanted: one when a page is
// opened, or every missing one for SYNC and the browser's F6.
#ifndef QUARVEL_WIKI_PAGE_FETCHER_H
#define QUARVEL_WIKI_PAGE_FETCHER_H

#include <stdint.h>

#include "store/file_list_entry.h"
#include "wiki/page_download.h"

class CacheStore;
class CommandSession;
class ErrorText;
class ExportRefresh;
class LanguageExport;
class ListedDownload;
class NumberTable;
class PageDocument;
class StatusSink;
struct CoreParts;

class PageFetcher {
public:
    // refresh: looked at again when the cached export cannot be trusted,
    // or a page's download failed because the export moved on.
    PageFetcher(const CoreParts& parts, ExportRefresh* refresh);

    bool hasPageFile(uint16_t number);
    bool ensurePageFile(uint16_t number);
    bool openPage(uint16_t number, PageDocument* document);
    bool fetchPageFile(uint16_t number);
    PageDownload downloadMissingPages();

private:
    // Of the lines a download would fetch (absent, one bit a line up to
    // listLines), those that name a file a line before them names too.
    uint16_t repeatedLines(uint8_t* absent, uint16_t hashCount, bool hashesFull);
    // ensurePageFile for a page that is not in the cache, or not whole.
    bool fetchMissingPage(uint16_t number);
    // The cached file is the one its line lists, as far as its size tells:
    // a file cut short by a power cut or a full disk is not.
    bool cachedWhole(const FileListEntry& entry);
    // The session opened, with the cache as this program last read it.
    bool openUnchanged();

    LanguageExport* languageExport;
    CommandSession* session;
    ListedDownload* listedDownload;
    NumberTable* numbers;
    CacheStore* cacheStore;
    StatusSink* status;
    ErrorText* errorText;
    ExportRefresh* refresh;
};

#endif
