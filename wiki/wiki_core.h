// The state of the open language and the operations on it: opening an
// export from the cache or against the server, and fetching page files.
#ifndef QUARVEL_WIKI_WIKI_CORE_H
#define QUARVEL_WIKI_WIKI_CORE_H

#include <stdint.h>

#include "store/export_descriptor.h"
#include "wiki/sync_result.h"

class CacheStore;
class ErrorText;
class PageIndex;
class RemoteSource;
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

    WikiCore(RemoteSource* remoteSource, CacheStore* cacheStore, PageIndex* pageIndex,
             const WikiBuffers& buffers, Settings* settings, StatusSink* status,
             ErrorText* errorText);

    const ExportDescriptor& descriptor() const { return exportDescriptor; }
    // lang/name, into a buffer of remotePathSize characters.
    void remotePath(const char* lang, const char* name, char* out) const;

    bool loadIndex(const char* lang);
    bool openCached(const char* lang);
    // With the remote source connected.
    SyncResult refreshExport(const char* lang);
    SyncResult openLanguage(const char* lang);

    // FILES.LST rules.
    bool fetchListedFile(const char* lang, const char* name, const char* listText);
    void sweepStaleFiles(const char* lang);

    // Page files.
    bool ensurePageFile(const char* lang, uint16_t number);
    bool fetchPageFile(const char* lang, uint16_t number);
    int16_t downloadMissingPages(const char* lang);

private:
    RemoteSource* remoteSource;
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
};

#endif
