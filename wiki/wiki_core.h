// The state of the open language and the operations on it: opening an
// export from the cache or against the server, and fetching page files.
#ifndef QUARVEL_WIKI_WIKI_CORE_H
#define QUARVEL_WIKI_WIKI_CORE_H

#include <stdint.h>

#include "base/outcome.h"
#include "store/export_descriptor.h"
#include "store/file_list_entry.h"
#include "store/page_index.h"

class CacheStore;
class FileList;
class ErrorText;
class ExportSource;
class PageDocument;
class PageIndex;
class StatusSink;
struct Settings;

// What a download of the missing pages came to.
struct PageDownload {
    bool done;        // false: the error text says why
    int16_t fetched;  // the pages fetched, before the failure when not done
};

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
             const WikiBuffers& buffers, const Settings* settings, StatusSink* status,
             ErrorText* errorText);

    const ExportDescriptor& descriptor() const { return exportDescriptor; }
    // The export's source, chosen once the settings are read.
    void useSource(ExportSource* source) { remoteSource = source; }
    const ExportSource& source() const { return *remoteSource; }
    // The open language, which every operation below works on.  Its code
    // comes from the command line, QUARVEL.CFG or the export's list of
    // languages: it is cut to three characters, put in capitals and checked
    // here, once ("Bad language code: ..."); a code refused leaves the open
    // language as it was.  None is open before the first choice.
    bool chooseLanguage(const char* code);
    const char* language() const { return lang; }
    // The language after the open one in the export's list; before any
    // WIKI.INI was read, the other of the wiki's two languages (EN and HU).
    const char* nextLanguage() const;

    // The open language's folder/name, into a buffer of remotePathSize
    // characters.
    void remotePath(const char* name, char* out) const;

    bool loadIndex();
    bool openCached();
    // Brings the language's export files up to date: fetched when the
    // server's export was newer (or the cache incomplete) and is now
    // cached, current when the cache already held it and nothing was
    // written, failed when the error text says why.  refreshExport wants
    // the remote source connected; openLanguage connects it.
    Outcome refreshExport();
    Outcome openLanguage();

    // FILES.LST rules.
    bool fetchListedFile(const char* name, const char* listText);
    // Removes the cached files whose line differs between the current list
    // and the new one in the transfer buffer.  False, naming the file, when
    // one of them cannot be removed; a read-only one is found before any
    // file is touched.
    bool sweepStaleFiles();
    // The cached WIKI.INI, FILES.LST and INDEX.TXT of the language as last
    // read were whole and agreed with each other; when not, the next
    // refresh fetches them again whatever the server's generation.
    bool cachedExportSound() const { return exportSound; }
    // The index in use holds less than the language's INDEX.TXT: the file
    // is longer than the reader keeps, or lists more pages than it holds.
    // The words for it, naming the file, its size and the pages the
    // contents shows, into out; false when the whole index is in use.
    bool describeIndexCut(char* out, uint16_t size) const;
    // The lines of the language's FILES.LST that name no file a download
    // may write (a name the store refuses, such as CON or ..\X, or one of
    // the program's own files): they are skipped, and the rest is fetched.
    // The first such name, made showable, goes into firstName.
    uint16_t skippedLines(char* firstName, uint16_t size) const;
    // The same, once for each language in a row: false when the last note
    // taken was this language's.
    bool takeIndexNote(char* out, uint16_t size);
    // The last openLanguage reached the source (the server answered and
    // took the login, or the folder was there), whatever came of it.
    bool sourceReached() const { return reached; }

    // A command of the user starts (a key in the browser, SYNC, SHOW): a
    // Ctrl-Break from before it is forgotten, one pressed from now on ends
    // it, however many connections it makes.
    void beginCommand();
    // From now until endCommand, one session with the source serves every
    // fetch of the command (SYNC checks the export and downloads the pages
    // over one login); a failure still ends it, and the next fetch opens a
    // new one.
    void keepSession();
    void endCommand();

    // The first position of sorted values whose value is not below value.
    static uint16_t lowerBound(const uint16_t* values, uint16_t count, uint16_t value);

    // Page files.
    bool hasPageFile(uint16_t number);
    bool ensurePageFile(uint16_t number);
    // The one way to a page's text: opens the page of that number in the
    // document, fetching its file first when the cache lacks it.  A page
    // whose file cannot be had leaves the page open before open.
    bool openPage(uint16_t number, PageDocument* document);
    bool fetchPageFile(uint16_t number);
    PageDownload downloadMissingPages();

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
    const Settings* settings;
    StatusSink* status;
    ErrorText* errorText;
    ExportDescriptor exportDescriptor;
    char lang[ExportDescriptor::codeSize];

    static bool isFetchableName(const char* name);
    static void sortNumbers(uint16_t* values, uint16_t count);
    // Of the lines a download would fetch (absent, one bit a line up to
    // listLines), those that name a file a line before them names too.
    uint16_t repeatedLines(uint8_t* absent, uint16_t hashCount, bool hashesFull);
    // ensurePageFile for a page that is not in the cache, or not whole.
    bool fetchMissingPage(uint16_t number);
    bool openSession();
    // Ends the session unless it is kept and nothing failed: after a
    // failure the server may still owe an answer to the transfer it lost.
    void closeSession(bool failed);

    // The cached file is the one its line lists, as far as its size tells:
    // a file cut short by a power cut or a full disk is not.
    bool cachedWhole(const FileListEntry& entry);

    void readCachedList();
    bool readCachedExport();
    bool loadIndexFile(const char* name);
    bool checkCachedExport() const;
    bool fetchEntry(const char* name, const FileListEntry& entry, const char* target);
    bool checkNewList(const ExportDescriptor& fresh, FileListEntry& index);
    bool checkNewIndex();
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
    bool commitRefresh(const char* freshExport);
    Outcome abandonRefresh();

    // What the last load of the index read: its size and CRC-32, checked
    // against the index's own line in FILES.LST.
    bool indexLoaded;
    uint32_t indexSize;
    uint32_t indexCrc;
    bool sessionOpen;
    bool sessionKept;
    bool reached;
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
    void loadPendingIndex();
    // The page numbers of a new index, sorted, and which of them the new
    // list names: checking them costs a sort and one pass over the list.
    // Outside a refresh, downloadMissingPages keeps the hashes of the names
    // it is to fetch in newNumbers.
    uint16_t newNumbers[PageIndex::capacity];
    uint8_t newNumberListed[(PageIndex::capacity + 7) / 8];
};

#endif
