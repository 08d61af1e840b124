// The refresh of the open language's export from its source: WIKI.INI,
// FILES.LST and INDEX.TXT fetched, checked against each other and put in
// the cache all or nothing, with the stale files swept out on the way.
#ifndef QUARVEL_WIKI_EXPORT_REFRESH_H
#define QUARVEL_WIKI_EXPORT_REFRESH_H

#include <stdint.h>

#include "base/outcome.h"
#include "store/file_list_entry.h"
#include "store/page_index.h"
#include "wiki/stale_sweep.h"

class CacheStore;
class CommandSession;
class ErrorText;
class LanguageExport;
class ListedDownload;
class StatusSink;
struct CoreParts;
struct ExportDescriptor;

class ExportRefresh {
public:
    // transfer: listSize bytes, which the new files are fetched into.
    ExportRefresh(const CoreParts& parts, char* transfer);

    // fetched, current or failed.  refresh wants the session open;
    // openLanguage opens it.
    Outcome refresh();
    Outcome openLanguage();
    // The sweep of the new list's stale files, on its own.
    bool sweepStaleFiles() { return sweep.run(); }
    bool sourceReached() const { return reached; }

private:
    bool checkNewList(const ExportDescriptor& fresh, FileListEntry& index);
    bool checkNewIndex();
    bool commitRefresh(const char* freshExport);
    Outcome abandonRefresh();

    LanguageExport* languageExport;
    CommandSession* session;
    ListedDownload* listedDownload;
    CacheStore* cacheStore;
    char* transfer;
    StatusSink* status;
    ErrorText* errorText;
    StaleSweep sweep;
    bool reached;
};

#endif
