#include "wiki/language_export.h"

#include <stdio.h>
#include <string.h>

#include "base/error_text.h"
#include "base/showable.h"
#include "settings/settings.h"
#include "store/cache_store.h"
#include "store/file_list.h"
#include "store/own_files.h"
#include "store/page_index.h"
#include "text/crc32.h"
#include "text/path.h"
#include "text/text_tools.h"

const uint16_t LanguageExport::listLines;
const uint16_t LanguageExport::longestListLine;
const uint16_t LanguageExport::listSize;
const uint16_t LanguageExport::exportTextSize;
const uint16_t LanguageExport::remotePathSize;

LanguageExport::LanguageExport(CacheStore* cache, PageIndex* index, char* list, char* text,
                               const Settings* runSettings, ErrorText* error)
    : cacheStore(cache),
      pageIndex(index),
      fileList(list),
      exportText(text),
      settings(runSettings),
      errorText(error),
      exportDescriptor(),
      lang(),
      indexLoaded(false),
      indexSize(0),
      indexCrc(0),
      exportSound(false),
      notedCutLanguage(),
      cachedIndexPending(false),
      cachedIndexLanguage(),
      cachedIndexCodePage(0),
      cachedExportRead(false) {
    exportDescriptor.reset();
    fileList[0] = '\0';
    exportText[0] = '\0';
}

bool LanguageExport::chooseLanguage(const char* code) {
    char candidate[ExportDescriptor::codeSize];
    copyBounded(candidate, code, sizeof candidate);
    upcase(candidate);
    if (!cacheStore->checkLanguage(candidate)) {
        return false;
    }
    copyBounded(lang, candidate, sizeof lang);
    return true;
}

const char* LanguageExport::nextLanguage() const {
    if (exportDescriptor.languageCount >= 1) {
        return exportDescriptor.nextLanguage(lang);
    }
    // No WIKI.INI read yet: the wiki's two languages are the guess.
    return compareNoCase(lang, "EN") == 0 ? "HU" : "EN";
}

void LanguageExport::remotePath(const char* name, char* out) const {
    // A language code has at most 3 characters and a listed name at most
    // 12, so the joined path always fits; the scratch copy keeps a hostile
    // longer name from running past the caller's buffer all the same.
    char joined[48];
    char language[8];
    char file[32];
    copyBounded(language, lang, sizeof language);
    copyBounded(file, name, sizeof file);
    joinRemotePath(joined, language, file);
    copyBounded(out, joined, remotePathSize);
}

void LanguageExport::readCachedList() {
    fileList[0] = '\0';
    if (cacheStore->readCached(lang, OwnFiles::listFile, fileList, listSize) < 0) {
        fileList[0] = '\0';
    }
}

bool LanguageExport::readCachedExport() {
    if (cacheStore->readCached(lang, OwnFiles::exportFile, exportText, exportTextSize) < 0) {
        // The text of another language must not pass for this one's.
        exportText[0] = '\0';
        return false;
    }
    exportDescriptor.parse(exportText);
    return true;
}

bool LanguageExport::loadIndexFile(const char* name) {
    cachedIndexPending = false;
    cachedIndexLanguage[0] = '\0';
    pageIndex->clear();
    indexLoaded = false;
    int32_t length = cacheStore->readCached(lang, name, pageIndex->buffer(), PageIndex::bufferSize);
    if (length < 0) {
        pageIndex->clear();
        return false;
    }
    // The parse rewrites the text in place: its size and CRC-32 are taken
    // on the way, for the check against the index's line in FILES.LST.
    Crc32 crc;
    crc.reset();
    int16_t count = pageIndex->parse(settings->codePage, static_cast<uint32_t>(length), crc);
    indexSize = static_cast<uint32_t>(length);
    indexCrc = crc.value();
    indexLoaded = count > 0;
    return indexLoaded;
}

bool LanguageExport::loadIndex() {
    if (loadIndexFile(OwnFiles::indexFile) || !cacheStore->isCached(lang, OwnFiles::newIndex)) {
        return indexLoaded;
    }
    // A stop between the removal of the old index and the rename of the
    // new one leaves the new one as INDEX.NEW beside the list it belongs
    // to.  When it is that list's index it is the language's index: it is
    // read, and put in its place when the cache can be written now.
    if (!loadIndexFile(OwnFiles::newIndex) || !indexMatchesList()) {
        pageIndex->clear();
        indexLoaded = false;
        return false;
    }
    KeptError reason(*errorText);
    const bool held = cacheStore->cacheLocked();
    if (held || cacheStore->lockCache()) {
        cacheStore->replaceCached(lang, OwnFiles::newIndex, OwnFiles::indexFile);
        if (!held) {
            cacheStore->unlockCache();
        }
    }
    reason.restore(*errorText);
    return true;
}

bool LanguageExport::indexMatchesList() const {
    FileList list(fileList);
    FileListEntry entry;
    if (!indexLoaded || !list.find(OwnFiles::indexFile, entry)) {
        return false;
    }
    // Of an index longer than its buffer only the part that fits was read;
    // it was checked whole when it was downloaded.
    if (indexSize == PageIndex::bufferSize - 1u && entry.size > indexSize) {
        return true;
    }
    return indexSize == entry.size && indexCrc == entry.crc;
}

bool LanguageExport::checkCachedExport() const {
    ExportDescriptor cached;
    cached.reset();
    if (!cached.parse(exportText) || !cached.hasLanguage(lang)) {
        return false;
    }
    size_t length = strlen(fileList);
    if (length == 0 || length >= static_cast<size_t>(listSize - 1)) {
        return false;
    }
    const ExportDescriptor::ListCheck* check = cached.listCheck(lang);
    if (check != nullptr && !check->matches(fileList)) {
        return false;
    }
    return indexMatchesList();
}

bool LanguageExport::describeIndexCut(char* out, uint16_t size) const {
    if (!indexLoaded) {
        return false;
    }
    const uint32_t kept = PageIndex::bufferSize - 1u;
    FileList list(fileList);
    FileListEntry entry;
    if (indexSize == kept && list.find(OwnFiles::indexFile, entry) && entry.size > kept) {
        snprintf(out, size, "%s\\%s has %lu bytes, %lu are read: the contents shows %d pages", lang,
                 OwnFiles::indexFile, static_cast<unsigned long>(entry.size),
                 static_cast<unsigned long>(kept), static_cast<int>(pageIndex->count()));
        return true;
    }
    if (pageIndex->leftLinesOut()) {
        snprintf(out, size, "%s\\%s lists more than %d pages: the contents shows the first %d",
                 lang, OwnFiles::indexFile, static_cast<int>(PageIndex::capacity),
                 static_cast<int>(pageIndex->count()));
        return true;
    }
    return false;
}

bool LanguageExport::takeIndexNote(char* out, uint16_t size) {
    if (!describeIndexCut(out, size)) {
        // A language whose index is whole again is noted afresh next time.
        if (compareNoCase(notedCutLanguage, lang) == 0) {
            notedCutLanguage[0] = '\0';
        }
        return false;
    }
    if (compareNoCase(notedCutLanguage, lang) == 0) {
        return false;
    }
    copyBounded(notedCutLanguage, lang, sizeof notedCutLanguage);
    return true;
}

uint16_t LanguageExport::skippedLines(char* firstName, uint16_t size) const {
    FileList list(fileList);
    FileListEntry entry;
    uint16_t skipped = 0;
    const char* position = list.start();
    while (list.nextEntry(position, entry)) {
        if (OwnFiles::listable(entry.name)) {
            continue;
        }
        if (skipped == 0) {
            showable(entry.name, firstName, size);
        }
        ++skipped;
    }
    return skipped;
}

void LanguageExport::takeStamp(CacheStamp& stamp) {
    stamp.exportThere = cacheStore->cachedEntry(lang, OwnFiles::exportFile, stamp.exportEntry);
    stamp.listThere = cacheStore->cachedEntry(lang, OwnFiles::listFile, stamp.listEntry);
}

namespace {

bool sameEntry(bool there, const FileEntry& entry, bool wasThere, const FileEntry& was) {
    return there == wasThere &&
           (!there || (entry.size == was.size && entry.date == was.date && entry.time == was.time));
}

}  // namespace

bool LanguageExport::cacheUnchanged() {
    CacheStamp now;
    takeStamp(now);
    return sameEntry(now.exportThere, now.exportEntry, readStamp.exportThere,
                     readStamp.exportEntry) &&
           sameEntry(now.listThere, now.listEntry, readStamp.listThere, readStamp.listEntry);
}

bool LanguageExport::openCached() {
    noteStamp();
    readCachedList();
    cachedExportRead = readCachedExport();
    bool loaded = loadIndex();
    exportSound = checkCachedExport();
    if (loaded) {
        copyBounded(cachedIndexLanguage, lang, sizeof cachedIndexLanguage);
        cachedIndexCodePage = settings->codePage;
    }
    return loaded;
}

void LanguageExport::loadPendingIndex() {
    if (!cachedIndexPending) {
        return;
    }
    // The reads can only repeat what reading WIKI.INI said already; the
    // message of what went wrong since is the one that stays.
    KeptError reason(*errorText);
    loadIndex();
    exportSound = checkCachedExport();
    reason.restore(*errorText);
}

void LanguageExport::readForRefresh() {
    // The cached index is read once it is wanted: when the server has the
    // same generation, whether the index is whole decides whether the
    // export files are fetched again, and when the refresh fails it is the
    // index that stays in use.  A new generation brings its own index, and
    // reading and parsing the old one would be a tenth of the SYNC.  When
    // openCached has just read the language (F2 opens the cached language
    // first), its WIKI.INI, FILES.LST and index are in memory as they were
    // read and checked, and nothing else has touched them since.
    if (indexLoaded && compareNoCase(cachedIndexLanguage, lang) == 0 &&
        cachedIndexCodePage == settings->codePage && cacheUnchanged()) {
        if (!cachedExportRead) {
            exportDescriptor.generation = 0;
        }
    } else {
        noteStamp();
        if (!readCachedExport()) {
            exportDescriptor.generation = 0;
        }
        readCachedList();
        cachedIndexPending = true;
    }
    cachedIndexLanguage[0] = '\0';
}

void LanguageExport::takeList(const char* text) {
    copyBounded(fileList, text, listSize);
}

void LanguageExport::takeExportText(const char* text) {
    copyBounded(exportText, text, exportTextSize);
    // WIKI.INI is the last file a refresh writes: the files in memory are
    // those of the cache from here on.
    noteStamp();
}

void LanguageExport::rereadCache() {
    // The new index may have been parsed in place of the one in use, and a
    // replacement that failed half way may have taken a cached file away.
    noteStamp();
    readCachedList();
    if (cacheStore->readCached(lang, OwnFiles::exportFile, exportText, exportTextSize) < 0) {
        exportText[0] = '\0';
    }
    loadIndex();
    exportSound = checkCachedExport();
}
