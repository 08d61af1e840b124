// The open language and what the cache holds of its export: WIKI.INI,
// FILES.LST and the index in use, read from the cache and checked against
// each other.  The refresh replaces them through it; everything else reads
// them here.
#ifndef QUARVEL_WIKI_LANGUAGE_EXPORT_H
#define QUARVEL_WIKI_LANGUAGE_EXPORT_H

#include <stdint.h>

#include "platform/services.h"
#include "store/export_descriptor.h"

class CacheStore;
class ErrorText;
class PageIndex;
struct Settings;

class LanguageExport {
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

    // fileList holds listSize bytes, exportText exportTextSize.
    LanguageExport(CacheStore* cacheStore, PageIndex* pageIndex, char* fileList, char* exportText,
                   const Settings* settings, ErrorText* errorText);

    const ExportDescriptor& descriptor() const { return exportDescriptor; }
    bool chooseLanguage(const char* code);
    const char* language() const { return lang; }
    const char* nextLanguage() const;
    // The open language's folder/name, into a buffer of remotePathSize
    // characters.
    void remotePath(const char* name, char* out) const;
    // FILES.LST of the language as the cache holds it.
    const char* list() const { return fileList; }

    bool loadIndex();
    // The index of that name in the language's folder, parsed where the
    // index in use lives.
    bool loadIndexFile(const char* name);
    bool indexInUse() const { return indexLoaded; }
    bool openCached();
    bool cachedExportSound() const { return exportSound; }
    bool describeIndexCut(char* out, uint16_t size) const;
    uint16_t skippedLines(char* firstName, uint16_t size) const;
    bool takeIndexNote(char* out, uint16_t size);

    // What a refresh starts from: the cached WIKI.INI and FILES.LST, and
    // the cached index once it is wanted (loadPendingIndex), unless
    // openCached has just read all three of this language.
    void readForRefresh();
    void loadPendingIndex();
    // A refresh found the server's export: its descriptor is the one in use
    // from now on, whether or not the files are fetched.
    void takeDescriptor(const ExportDescriptor& fresh) { exportDescriptor = fresh; }
    // The refresh has put a new list or WIKI.INI in the cache.
    void takeList(const char* text);
    void takeExportText(const char* text);
    void markSound() { exportSound = true; }
    // A refresh failed: what is in memory follows the cache again.
    void rereadCache();
    // The cached WIKI.INI and FILES.LST are the ones in memory, as far as
    // their directory entries tell (size, date and time): another program
    // may have refreshed the cache since they were read.
    bool cacheUnchanged();

private:
    // The directory entries of the cached WIKI.INI and FILES.LST.
    struct CacheStamp {
        bool exportThere;
        bool listThere;
        FileEntry exportEntry;
        FileEntry listEntry;
    };
    void takeStamp(CacheStamp& stamp);
    void noteStamp() { takeStamp(readStamp); }

    void readCachedList();
    bool readCachedExport();
    bool checkCachedExport() const;
    // The index in use is the one the list in memory names.
    bool indexMatchesList() const;

    CacheStore* cacheStore;
    PageIndex* pageIndex;
    char* fileList;
    char* exportText;
    const Settings* settings;
    ErrorText* errorText;
    ExportDescriptor exportDescriptor;
    char lang[ExportDescriptor::codeSize];
    // What the last load of the index read: its size and CRC-32, checked
    // against the index's own line in FILES.LST.
    bool indexLoaded;
    uint32_t indexSize;
    uint32_t indexCrc;
    bool exportSound;
    char notedCutLanguage[4];
    // openLanguage has not read the cached index yet: it is read when the
    // server's generation is the cached one or the refresh fails.
    bool cachedIndexPending;
    // The language and code page of the cached INDEX.TXT that openCached
    // has just read (the language is empty once anything else was loaded):
    // the openLanguage that follows it, as F2 does, need not read and
    // parse it a second time.  Taken once.
    char cachedIndexLanguage[ExportDescriptor::codeSize];
    uint16_t cachedIndexCodePage;
    // What that openCached found of the cached WIKI.INI.
    bool cachedExportRead;
    // The entries as they were when the files in memory were read or
    // written.
    CacheStamp readStamp;
};

#endif
