// The state of the open language and the operations on it: opening an
// export from the cache or against the server, and fetching page files.
#ifndef QUARVEL_WIKI_WIKI_CORE_H
#define QUARVEL_WIKI_WIKI_CORE_H

#include <stdint.h>

#include "store/export_descriptor.h"
#include "store/file_list_entry.h"
#include "store/page_index.h"
#include "wiki/sync_result.h"

class CacheStore;
class FileList;
class ErrorText;
class ExportSource;
class PageDocument;
class PageIndex;
class StatusSink;
struct Settings;

// Work buffers 2, 3 and 4 of the start-up, handed over as one group.
struct WikiBuffers {
    char* fileList;    // listSize bytes: FILES.LST of the open language
    char* transfer;    // listSize bytes: files fetched into memory
    char* exportText;  // 512 bytes: the cached WIKI.INI of the open language
};

class WikiCore {
public:
    // A list of 600 pages, its index and room to spare: 603 lines of the
    // longest form (8 hex digits, a 10-digit size, a 12-character name, CR
    // LF).  One byte more than that and the terminator, because a list
    // that fills the buffer cannot be told from a cut one and is refused.
    static const uint16_t listLines = 603;
    static const uint16_t longestListLine = 8 + 1 + 10 + 1 + 12 + 2;
    static const uint16_t listSize = listLines * longestListLine + 2;  // 20504
    static const uint16_t exportTextSize = 512;
    static const uint16_t remotePathSize = 40;

    WikiCore(ExportSource* remoteSource, CacheStore* cacheStore, PageIndex* pageIndex,
             const WikiBuffers& buffers, Settings* settings, StatusSink* status,
             ErrorText* errorText);

    const ExportDescriptor& descriptor() const { return exportDescriptor; }
    // The export's source, chosen once the settings are read.
    void useSource(ExportSource* source) { remoteSource = source; }
    const ExportSource& source() const { return *remoteSource; }
    // lang/name, into a buffer of remotePathSize characters.
    void remotePath(const char* lang, const char* name, char* out) const;

    bool loadIndex(const char* lang);
    bool openCached(const char* lang);
    // With the remote source connected.
    SyncResult refreshExport(const char* lang);
    SyncResult openLanguage(const char* lang);

    // FILES.LST rules.
    bool fetchListedFile(const char* lang, const char* name, const char* listText);
    // Removes the cached files whose line differs between the current list
    // and the new one in the transfer buffer.  False, naming the file, when
    // one of them cannot be removed; a read-only one is found before any
    // file is touched.
    bool sweepStaleFiles(const char* lang);
    // The cached WIKI.INI, FILES.LST and INDEX.TXT of the language as last
    // read were whole and agreed with each other; when not, the next
    // refresh fetches them again whatever the server's generation.
    bool cachedExportSound() const { return exportSound; }

    // A command of the user starts (a key in the browser, SYNC, SHOW): a
    // Ctrl-Break from before it is forgotten, one pressed from now on ends
    // it, however many connections it makes.
    void beginCommand();

    // Page files.
    bool ensurePageFile(const char* lang, uint16_t number);
    // The one way to a page's text: opens the page of that number in the
    // document, fetching its file first when the cache lacks it.  A page
    // whose file cannot be had leaves the page open before open.
    bool openPage(const char* lang, uint16_t number, PageDocument* document);
    bool fetchPageFile(const char* lang, uint16_t number);
    int16_t downloadMissingPages(const char* lang);

    // Ctrl-Break for work that is not a transfer (the search of the cached
    // pages): whether it was pressed since beginCommand.
    bool breakPressed();

private:
    ExportSource* remoteSource;
    CacheStore* cacheStore;
    PageIndex* pageIndex;
    char* fileList;
    char* transfer;
    char* exportText;
    Settings* settings;
    StatusSink* status;
    ErrorText* errorText;
    ExportDescriptor exportDescriptor;

    void readCachedList(const char* lang);
    bool readCachedExport(const char* lang);
    bool loadIndexFile(const char* lang, const char* name);
    bool checkCachedExport(const char* lang) const;
    bool fetchEntry(const char* lang, const char* name, const FileListEntry& entry,
                    const char* target);
    bool checkNewList(const char* lang, const ExportDescriptor& fresh, FileListEntry& index);
    bool checkNewIndex(const char* lang);
    // The stale files a sweep pass found, in its order, when they fit.
    struct StaleNotes {
        static const uint16_t capacity = 16;
        char names[capacity][FileListEntry::nameSize];
        uint16_t count;
        bool overflow;
    };
    bool sweepPass(const char* lang, bool remove, bool sorted, StaleNotes* notes);
    bool isStale(const char* lang, const FileListEntry& entry, const FileList& other,
                 const char*& hint, bool sorted);
    bool commitRefresh(const char* lang, const char* freshExport);
    SyncResult abandonRefresh(const char* lang);

    // What the last load of the index read: its size and CRC-32, checked
    // against the index's own line in FILES.LST.
    bool indexLoaded;
    uint32_t indexSize;
    uint32_t indexCrc;
    bool exportSound;
    // openLanguage has not read the cached index yet: it is read when the
    // server's generation is the cached one or the refresh fails.
    bool cachedIndexPending;
    // The language and code page of the cached INDEX.TXT that openCached
    // has just read (the language is empty once anything else was loaded):
    // the openLanguage that follows it, as F2 does, need not read and
    // parse it a second time.  Taken once.
    char cachedIndexLanguage[ExportDescriptor::codeSize];
    uint16_t cachedIndexCodePage;
    void loadPendingIndex(const char* lang);
    // The page numbers of a new index, sorted, and which of them the new
    // list names: checking them costs a sort and one pass over the list.
    uint16_t newNumbers[PageIndex::capacity];
    uint8_t newNumberListed[(PageIndex::capacity + 7) / 8];
};

#endif
