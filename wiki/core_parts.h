// The parts of the wiki core that its refresh and its page fetching work
// with, and the services they share: one record, handed to each of them by
// the core that owns it all.
#ifndef QUARVEL_WIKI_CORE_PARTS_H
#define QUARVEL_WIKI_CORE_PARTS_H

class CacheStore;
class CommandSession;
class ErrorText;
class LanguageExport;
class ListedDownload;
class NumberTable;
class StatusSink;

struct CoreParts {
    LanguageExport* languageExport;
    CommandSession* session;
    ListedDownload* listedDownload;
    NumberTable* numbers;
    CacheStore* cacheStore;
    StatusSink* status;
    ErrorText* errorText;
};

#endif
