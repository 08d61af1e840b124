// A file of the open language fetched by its line in FILES.LST: kept only
// when it matches the line, so that whatever the cache holds is what the
// list says.
#ifndef QUARVEL_WIKI_LISTED_DOWNLOAD_H
#define QUARVEL_WIKI_LISTED_DOWNLOAD_H

#include "store/file_list_entry.h"

class CacheStore;
class CommandSession;
class ErrorText;
class LanguageExport;

class ListedDownload {
public:
    ListedDownload(CacheStore* cacheStore, const LanguageExport* languageExport,
                   CommandSession* session, ErrorText* errorText);

    // The file of that name as listText lists it.
    bool fetchListedFile(const char* name, const char* listText);
    // The file of the line, stored as target; reported under name.
    bool fetchEntry(const char* name, const FileListEntry& entry, const char* target);

private:
    CacheStore* cacheStore;
    const LanguageExport* languageExport;
    CommandSession* session;
    ErrorText* errorText;
};

#endif
