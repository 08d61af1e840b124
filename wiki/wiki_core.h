// The state of the open language and the operations on it: opening an
// export from the cache or against the server, and fetching page files.
#ifndef QUARVEL_WIKI_WIKI_CORE_H
#define QUARVEL_WIKI_WIKI_CORE_H

#include <stdint.h>

#include "store/export_descriptor.h"
#include "wiki/sync_result.h"

class CacheStore;
class ErrorText;
class ExportSource;
class PageIndex;
class StatusSink;
struct Settings;

// Work buffers 2, 3 and 4 of the start-up, handed over as one group.
struct WikiBuffers {
    char* fileList;    // 16384 bytes: FILES.LST of the open language
    char* transfer;    // 16384 bytes: files fetched into memory
    char* exportText;  // 512 bytes: the cached WIKI.INI of the open language
};

class WikiCore {
public:
    static const uint16_t listSize = 16384;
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
    void sweepStaleFiles(const char* lang);

    // A command of the user starts (a key in the browser, SYNC, SHOW): a
    // Ctrl-Break from before it is forgotten, one pressed from now on ends
    // it, however many connections it makes.
    void beginCommand();

    // Page files.
    bool ensurePageFile(const char* lang, uint16_t number);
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
};

#endif
