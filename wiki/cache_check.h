// CHECK: every cached file of the open language read whole and compared
// with its line in FILES.LST, size and CRC-32, and what differs fetched
// again when the source can be reached.  A SYNC trusts a cached page whose
// size is right, so that a language that is up to date costs one small
// transfer; this is the slow look for what a bad sector, a copy gone wrong
// or a program that wrote the cache by other means left behind.
#ifndef QUARVEL_WIKI_CACHE_CHECK_H
#define QUARVEL_WIKI_CACHE_CHECK_H

#include <stdint.h>

#include "wiki/language_export.h"

class CacheStore;
class CommandSession;
class ErrorText;
class ExportRefresh;
class ListedDownload;
class StatusSink;
struct CoreParts;

// What a check found.
struct CheckReport {
    static const uint16_t namesKept = 4;
    bool done;        // false: the check could not be made (the error text says why)
    int16_t checked;  // page files read and compared with their lines
    int16_t damaged;  // cached files (pages, the index, the list) unlike their lines
    int16_t fetched;  // of those, fetched again and now right
    // The damaged files that are left, the first namesKept of them.
    int16_t left;
    char leftNames[namesKept][13];
};

class CacheCheck {
public:
    CacheCheck(const CoreParts& parts, ExportRefresh* refresh);

    // With the cache locked for the whole check; the command that calls it
    // lets the lock go when it ends.
    CheckReport run();

private:
    // Reads and compares every listed file in the cache; notes the lines
    // of the damaged ones.
    bool compareFiles(CheckReport& report);
    // Fetches the noted lines again; those it cannot are noted as left.
    void fetchDamaged(CheckReport& report);
    static void noteLeft(CheckReport& report, const char* name);

    LanguageExport* languageExport;
    CommandSession* session;
    ListedDownload* listedDownload;
    CacheStore* cacheStore;
    StatusSink* status;
    ErrorText* errorText;
    ExportRefresh* refresh;
    // The damaged lines of the list, one bit a line.
    uint8_t damagedLines[(LanguageExport::listLines + 7) / 8];
};

#endif
