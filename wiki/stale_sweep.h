// The sweep of a refresh: every cached file whose line differs between the
// language's FILES.LST and the new list is removed, so that no file of the
// old generation stays in the cache under the new list.
#ifndef QUARVEL_WIKI_STALE_SWEEP_H
#define QUARVEL_WIKI_STALE_SWEEP_H

#include <stdint.h>

#include "store/file_list_entry.h"

class CacheStore;
class ErrorText;
class FileList;
class LanguageExport;

class StaleSweep {
public:
    // newList: the buffer the refresh fetches the new FILES.LST into.
    StaleSweep(CacheStore* cacheStore, const LanguageExport* languageExport, const char* newList,
               ErrorText* errorText);

    // False, naming the file, when one of them cannot be removed; a
    // read-only one is found before any file is touched.
    bool run();

private:
    // The stale files a sweep pass found, in its order, when they fit.
    struct StaleNotes {
        static const uint16_t capacity = 16;
        char names[capacity][FileListEntry::nameSize];
        uint16_t count;
        bool overflow;
    };
    bool sweepPass(bool remove, bool sorted, StaleNotes* notes);
    bool isStale(const FileListEntry& entry, const FileList& other, const char*& hint, bool sorted);
    // The stale files of two sorted lists from one merge of them: those of
    // the current list in its order, then those of the new one in its
    // order, as two sweep passes note them.  False when a list is not
    // sorted or the notes overflow.
    bool mergeStaleNotes(StaleNotes& notes);
    bool staleWhenCached(const FileListEntry& entry);

    CacheStore* cacheStore;
    const LanguageExport* languageExport;
    const char* transfer;
    ErrorText* errorText;
};

#endif
