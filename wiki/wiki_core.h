// The state of the open language and the operations on it: opening an
// export from the cache or against the server, and fetching page files.
// The core owns its parts (the open language's export, the command's
// session with the source, the refresh, the page fetching) and is the one
// face they show the browser and the batch commands.
#ifndef QUARVEL_WIKI_WIKI_CORE_H
#define QUARVEL_WIKI_WIKI_CORE_H

#include <stdint.h>

#include "base/outcome.h"
#include "store/export_descriptor.h"
#include "store/file_list_entry.h"
#include "store/page_index.h"
#include "wiki/cache_check.h"
#include "wiki/command_session.h"
#include "wiki/core_parts.h"
#include "wiki/export_refresh.h"
#include "wiki/language_export.h"
#include "wiki/listed_download.h"
#include "wiki/number_table.h"
#include "wiki/page_download.h"
#include "wiki/page_fetcher.h"

class CacheStore;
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
    static const uint16_t listLines = LanguageExport::listLines;
    static const uint16_t longestListLine = LanguageExport::longestListLine;
    static const uint16_t listSize = LanguageExport::listSize;  // 20504
    static const uint16_t exportTextSize = LanguageExport::exportTextSize;
    static const uint16_t remotePathSize = LanguageExport::remotePathSize;

    WikiCore(ExportSource* remoteSource, CacheStore* cacheStore, PageIndex* pageIndex,
             const WikiBuffers& buffers, const Settings* settings, StatusSink* status,
             ErrorText* errorText);

    const ExportDescriptor& descriptor() const { return languageExport.descriptor(); }
    // The export's source, chosen once the settings are read.
    void useSource(ExportSource* source) { session.useSource(source); }
    const ExportSource& source() const { return session.source(); }
    // The open language, which every operation below works on.  Its code
    // comes from the command line, QUARVEL.CFG or the export's list of
    // languages: it is cut to three characters, put in capitals and checked
    // here, once ("Bad language code: ..."); a code refused leaves the open
    // language as it was.  None is open before the first choice.
    bool chooseLanguage(const char* code) { return languageExport.chooseLanguage(code); }
    const char* language() const { return languageExport.language(); }
    // The language after the open one in the export's list; before any
    // WIKI.INI was read, the other of the wiki's two languages (EN and HU).
    const char* nextLanguage() const { return languageExport.nextLanguage(); }

    // The open language's folder/name, into a buffer of remotePathSize
    // characters.
    void remotePath(const char* name, char* out) const { languageExport.remotePath(name, out); }

    bool loadIndex() { return languageExport.loadIndex(); }
    bool openCached() { return languageExport.openCached(); }
    // Brings the language's export files up to date: fetched when the
    // server's export was newer (or the cache incomplete) and is now
    // cached, current when the cache already held it and nothing was
    // written, failed when the error text says why.  refreshExport wants
    // the remote source connected; openLanguage connects it.
    Outcome refreshExport() { return refresh.refresh(); }
    Outcome openLanguage() { return refresh.openLanguage(); }

    // FILES.LST rules.
    bool fetchListedFile(const char* name, const char* listText) {
        return download.fetchListedFile(name, listText);
    }
    // Removes the cached files whose line differs between the current list
    // and the new one in the transfer buffer.  False, naming the file, when
    // one of them cannot be removed; a read-only one is found before any
    // file is touched.
    bool sweepStaleFiles() { return refresh.sweepStaleFiles(); }
    // The cached WIKI.INI, FILES.LST and INDEX.TXT of the language as last
    // read were whole and agreed with each other; when not, the next
    // refresh fetches them again whatever the server's generation.
    bool cachedExportSound() const { return languageExport.cachedExportSound(); }
    // The index in use holds less than the language's INDEX.TXT: the file
    // is longer than the reader keeps, or lists more pages than it holds.
    // The words for it, naming the file, its size and the pages the
    // contents shows, into out; false when the whole index is in use.
    bool describeIndexCut(char* out, uint16_t size) const {
        return languageExport.describeIndexCut(out, size);
    }
    // The lines of the language's FILES.LST that name no file a download
    // may write (a name the store refuses, such as CON or ..\X, or one of
    // the program's own files): they are skipped, and the rest is fetched.
    // The first such name, made showable, goes into firstName.
    uint16_t skippedLines(char* firstName, uint16_t size) const {
        return languageExport.skippedLines(firstName, size);
    }
    // The same, once for each language in a row: false when the last note
    // taken was this language's.
    bool takeIndexNote(char* out, uint16_t size) { return languageExport.takeIndexNote(out, size); }
    // The last openLanguage reached the source (the server answered and
    // took the login, or the folder was there), whatever came of it.
    bool sourceReached() const { return refresh.sourceReached(); }
    // The last attempt to fetch found the cache locked by another program.
    bool cacheBusy() const { return session.cacheBusy(); }

    // A command of the user starts (a key in the browser, SYNC, SHOW): a
    // Ctrl-Break from before it is forgotten, one pressed from now on ends
    // it, however many connections it makes.
    void beginCommand() { session.beginCommand(); }
    // From now until endCommand, one session with the source serves every
    // fetch of the command (SYNC checks the export and downloads the pages
    // over one login); a failure still ends it, and the next fetch opens a
    // new one.
    void keepSession() { session.keepSession(); }
    void endCommand() { session.endCommand(); }

    // The first position of sorted values whose value is not below value.
    static uint16_t lowerBound(const uint16_t* values, uint16_t count, uint16_t value) {
        return NumberTable::lowerBound(values, count, value);
    }

    // Page files.
    bool hasPageFile(uint16_t number) { return pages.hasPageFile(number); }
    bool ensurePageFile(uint16_t number) { return pages.ensurePageFile(number); }
    // The one way to a page's text: opens the page of that number in the
    // document, fetching its file first when the cache lacks it.  A page
    // whose file cannot be had leaves the page open before open.
    bool openPage(uint16_t number, PageDocument* document) {
        return pages.openPage(number, document);
    }
    bool fetchPageFile(uint16_t number) { return pages.fetchPageFile(number); }
    PageDownload downloadMissingPages() { return pages.downloadMissingPages(); }
    // Every cached file of the language read and compared with its line;
    // what differs is fetched again when the source can be reached.
    CheckReport checkCache() { return check.run(); }

    // Ctrl-Break for work that is not a transfer (the search of the cached
    // pages): whether it was pressed since beginCommand.
    bool breakPressed() { return session.breakPressed(); }

private:
    CommandSession session;
    LanguageExport languageExport;
    ListedDownload download;
    NumberTable numbers;
    // The parts above and the services, as the two below take them.
    CoreParts parts;
    ExportRefresh refresh;
    PageFetcher pages;
    CacheCheck check;
};

#endif
