#include "wiki/wiki_core.h"

#include <stdio.h>
#include <string.h>

#include "base/error_text.h"
#include "base/notify.h"
#include "base/status_sink.h"
#include "net/export_source.h"
#include "settings/settings.h"
#include "store/cache_store.h"
#include "store/file_list.h"
#include "store/own_files.h"
#include "store/page_index.h"
#include "text/crc32.h"
#include "text/path.h"
#include "text/text_tools.h"

namespace {

// The text's length and CRC-32 are those of a FILES_ line of WIKI.INI.
bool textMatches(const char* text, const ExportDescriptor::ListCheck& check) {
    size_t length = strlen(text);
    Crc32 crc;
    crc.reset();
    crc.update(text, static_cast<uint32_t>(length));
    return length == check.size && crc.value() == check.crc;
}

}  // namespace

WikiCore::WikiCore(ExportSource* remote, CacheStore* cache, PageIndex* index,
                   const WikiBuffers& buffers, const Settings* runSettings, StatusSink* statusSink,
                   ErrorText* error)
    : remoteSource(remote),
      cacheStore(cache),
      pageIndex(index),
      fileList(buffers.fileList),
      transfer(buffers.transfer),
      exportText(buffers.exportText),
      settings(runSettings),
      status(statusSink),
      errorText(error),
      exportDescriptor(),
      lang(),
      indexLoaded(false),
      indexSize(0),
      indexCrc(0),
      sessionOpen(false),
      sessionKept(false),
      reached(false),
      exportSound(false),
      notedCutLanguage(),
      cachedIndexPending(false),
      cachedIndexLanguage(),
      cachedIndexCodePage(0),
      cachedExportRead(false) {
    exportDescriptor.reset();
    fileList[0] = '\0';
    transfer[0] = '\0';
    exportText[0] = '\0';
}

bool WikiCore::chooseLanguage(const char* code) {
    char candidate[ExportDescriptor::codeSize];
    copyBounded(candidate, code, sizeof candidate);
    upcase(candidate);
    if (!cacheStore->checkLanguage(candidate)) {
        return false;
    }
    copyBounded(lang, candidate, sizeof lang);
    return true;
}

const char* WikiCore::nextLanguage() const {
    if (exportDescriptor.languageCount >= 1) {
        return exportDescriptor.nextLanguage(lang);
    }
    // No WIKI.INI read yet: the wiki's two languages are the guess.
    return compareNoCase(lang, "EN") == 0 ? "HU" : "EN";
}

void WikiCore::remotePath(const char* name, char* out) const {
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

void WikiCore::readCachedList() {
    fileList[0] = '\0';
    if (cacheStore->readCached(lang, OwnFiles::listFile, fileList, listSize) < 0) {
        fileList[0] = '\0';
    }
}

bool WikiCore::readCachedExport() {
    if (cacheStore->readCached(lang, OwnFiles::exportFile, exportText, exportTextSize) < 0) {
        // The text of another language must not pass for this one's.
        exportText[0] = '\0';
        return false;
    }
    exportDescriptor.parse(exportText);
    return true;
}

bool WikiCore::loadIndexFile(const char* name) {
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

bool WikiCore::loadIndex() {
    return loadIndexFile(OwnFiles::indexFile);
}

bool WikiCore::checkCachedExport() const {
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
    if (check != nullptr && !textMatches(fileList, *check)) {
        return false;
    }
    FileList list(fileList);
    FileListEntry entry;
    if (!list.find(OwnFiles::indexFile, entry) || !indexLoaded) {
        return false;
    }
    // Of an index longer than its buffer only the part that fits was read;
    // it was checked whole when it was downloaded.
    if (indexSize == PageIndex::bufferSize - 1u && entry.size > indexSize) {
        return true;
    }
    return indexSize == entry.size && indexCrc == entry.crc;
}

bool WikiCore::describeIndexCut(char* out, uint16_t size) const {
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

bool WikiCore::takeIndexNote(char* out, uint16_t size) {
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

bool WikiCore::openCached() {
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

void WikiCore::loadPendingIndex() {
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

Outcome WikiCore::openLanguage() {
    // The cached index is read once it is wanted: when the server has the
    // same generation, whether the index is whole decides whether the
    // export files are fetched again, and when the refresh fails it is the
    // index that stays in use.  A new generation brings its own index, and
    // reading and parsing the old one would be a tenth of the SYNC.  When
    // openCached has just read the language (F2 opens the cached language
    // first), its WIKI.INI, FILES.LST and index are in memory as they were
    // read and checked, and nothing else has touched them since.
    if (indexLoaded && compareNoCase(cachedIndexLanguage, lang) == 0 &&
        cachedIndexCodePage == settings->codePage) {
        if (!cachedExportRead) {
            exportDescriptor.generation = 0;
        }
    } else {
        if (!readCachedExport()) {
            exportDescriptor.generation = 0;
        }
        readCachedList();
        cachedIndexPending = true;
    }
    cachedIndexLanguage[0] = '\0';
    reached = false;
    if (!openSession()) {
        loadPendingIndex();
        return Outcome::failed;
    }
    reached = true;
    Outcome result = refreshExport();
    closeSession(result == Outcome::failed);
    if (result == Outcome::failed) {
        loadPendingIndex();
        return Outcome::failed;
    }
    if (!indexLoaded) {
        errorText->set("Cannot read the %s index", lang);
        return Outcome::failed;
    }
    return result;
}

// The refresh of a language is all or nothing.  The new WIKI.INI and
// FILES.LST are held in memory and the new INDEX.TXT is downloaded as
// INDEX.NEW; all three are checked (the index against the new list, the
// list against the descriptor's line and the index) before the cache is
// touched.  Then, in this order:
//   1. the stale pages are removed (a read-only one stops the refresh
//      before any is removed);
//   2. FILES.NEW is written and takes the place of FILES.LST;
//   3. INDEX.NEW takes the place of INDEX.TXT;
//   4. WIKI.NEW is written and takes the place of WIKI.INI.
// Whatever page is cached at any moment matches its line in whatever
// FILES.LST is cached: step 1 leaves only pages whose line is the same in
// both lists, and a page downloaded later is checked against the list in
// place.  A list is never in place with pages of another generation, and
// the old WIKI.INI stays until everything else is, so a stop at any point
// leaves the old generation's descriptor: the next refresh fetches the
// export again.  A stop between a removal and its rename leaves a file
// missing, which the next start reports and the next refresh fetches; an
// index that is not the one its list names is fetched again too.
Outcome WikiCore::refreshExport() {
    char shown[notifyCapacity];
    remoteSource->describe(OwnFiles::exportFile, shown, sizeof shown);
    notify(*status, "Reading %s", shown);
    if (remoteSource->fetchText(OwnFiles::exportFile, transfer, exportTextSize) !=
        Outcome::fetched) {
        return Outcome::failed;
    }
    ExportDescriptor fresh;
    fresh.reset();
    if (!fresh.parse(transfer)) {
        errorText->set("%s is not a QUARVEL export", OwnFiles::exportFile);
        return Outcome::failed;
    }
    // A generation that wrapped would pass for the cached one, or for 0.
    if (!fresh.generationInRange) {
        errorText->set("GENERATION in %s must be 0 to 4294967295", OwnFiles::exportFile);
        return Outcome::failed;
    }
    if (!fresh.hasLanguage(lang)) {
        errorText->set("The wiki has no %s pages", lang);
        return Outcome::failed;
    }
    char freshExport[exportTextSize];
    copyBounded(freshExport, transfer, sizeof freshExport);

    // The cached files that the check needs must be there and whole: a
    // damaged one is fetched again even when the generation is the same.
    bool sameGeneration = fresh.generation == exportDescriptor.generation;
    if (sameGeneration) {
        loadPendingIndex();
    }
    bool current = sameGeneration && exportSound;
    exportDescriptor = fresh;
    if (current) {
        return Outcome::current;
    }

    if (!cacheStore->prepareLanguage(lang)) {
        return Outcome::failed;
    }
    notify(*status, "Reading the %s index", lang);
    char listPath[remotePathSize];
    remotePath(OwnFiles::listFile, listPath);
    if (remoteSource->fetchText(listPath, transfer, listSize) != Outcome::fetched) {
        return Outcome::failed;
    }
    // Only listSize - 1 characters of a list fit.  A longer list would
    // be used cut, its last line broken and the files after it missing, so
    // it is refused as a whole.
    if (strlen(transfer) >= static_cast<size_t>(listSize - 1)) {
        char listShown[ErrorText::capacity - 27];  // room for " is longer than 20502 bytes"
        remoteSource->describe(listPath, listShown, sizeof listShown);
        errorText->set("%s is longer than %u bytes", listShown,
                       static_cast<unsigned>(listSize - 2));
        return Outcome::failed;
    }
    FileListEntry indexEntry;
    if (!checkNewList(fresh, indexEntry)) {
        return Outcome::failed;
    }
    if (!fetchEntry(OwnFiles::indexFile, indexEntry, OwnFiles::newIndex)) {
        return abandonRefresh();
    }
    if (!checkNewIndex() || !sweepStaleFiles() || !commitRefresh(freshExport)) {
        return abandonRefresh();
    }
    exportSound = true;
    return Outcome::fetched;
}

bool WikiCore::checkNewList(const ExportDescriptor& fresh, FileListEntry& index) {
    char listPath[remotePathSize];
    remotePath(OwnFiles::listFile, listPath);
    const ExportDescriptor::ListCheck* check = fresh.listCheck(lang);
    if (check != nullptr && !textMatches(transfer, *check)) {
        errorText->set("%s: bad checksum", listPath);
        return false;
    }
    // A transfer cut short that the server still ended as complete leaves
    // a list without its last lines; a list without the index is one.
    FileList list(transfer);
    if (!list.find(OwnFiles::indexFile, index)) {
        errorText->set("%s does not list %s", listPath, OwnFiles::indexFile);
        return false;
    }
    return true;
}

namespace {

void siftDown(uint16_t* values, uint16_t root, uint16_t count) {
    for (;;) {
        uint16_t child = static_cast<uint16_t>(2 * root + 1);
        if (child >= count) {
            return;
        }
        if (child + 1 < count && values[child + 1] > values[child]) {
            ++child;
        }
        if (values[root] >= values[child]) {
            return;
        }
        uint16_t swap = values[root];
        values[root] = values[child];
        values[child] = swap;
        root = child;
    }
}

}  // namespace

uint16_t WikiCore::lowerBound(const uint16_t* values, uint16_t count, uint16_t value) {
    uint16_t low = 0;
    uint16_t high = count;
    while (low < high) {
        uint16_t middle = static_cast<uint16_t>(low + (high - low) / 2);
        if (values[middle] < value) {
            low = static_cast<uint16_t>(middle + 1);
        } else {
            high = middle;
        }
    }
    return low;
}

// Heap sort: no memory of its own and never worse than n log n.
void WikiCore::sortNumbers(uint16_t* values, uint16_t count) {
    for (uint16_t i = static_cast<uint16_t>(count / 2); i > 0; --i) {
        siftDown(values, static_cast<uint16_t>(i - 1), count);
    }
    for (uint16_t end = count; end > 1; --end) {
        uint16_t swap = values[0];
        values[0] = values[end - 1];
        values[end - 1] = swap;
        siftDown(values, 0, static_cast<uint16_t>(end - 1));
    }
}

namespace {

// The number of a page file name as pageFileName writes it, in any letter
// case; 0 for any other name.
uint16_t pageNumberOf(const char* name) {
    if (toUpperAscii(name[0]) != 'P') {
        return 0;
    }
    uint32_t number = 0;
    for (uint16_t i = 1; i <= 7; ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return 0;
        }
        number = number * 10u + static_cast<uint32_t>(name[i] - '0');
    }
    if (compareNoCase(name + 8, ".TXT") != 0 || number > 0xFFFFu) {
        return 0;
    }
    return static_cast<uint16_t>(number);
}

}  // namespace

bool WikiCore::checkNewIndex() {
    char listPath[remotePathSize];
    remotePath(OwnFiles::listFile, listPath);
    // The new index is parsed where the index in use lives; a refresh that
    // fails after this reads the cached one back.
    if (!loadIndexFile(OwnFiles::newIndex)) {
        errorText->set("Cannot read the %s index", lang);
        return false;
    }
    uint16_t count = static_cast<uint16_t>(pageIndex->count());
    for (uint16_t i = 0; i < count; ++i) {
        newNumbers[i] = pageIndex->entry(static_cast<int16_t>(i)).number;
    }
    sortNumbers(newNumbers, count);
    memset(newNumberListed, 0, sizeof newNumberListed);

    FileList list(transfer);
    FileListEntry entry;
    const char* position = list.start();
    while (list.nextEntry(position, entry)) {
        uint16_t number = pageNumberOf(entry.name);
        if (number == 0) {
            continue;
        }
        uint16_t low = lowerBound(newNumbers, count, number);
        for (uint16_t i = low; i < count && newNumbers[i] == number; ++i) {
            newNumberListed[i / 8] = static_cast<uint8_t>(newNumberListed[i / 8] | (1u << (i % 8)));
        }
    }
    for (uint16_t i = 0; i < count; ++i) {
        if ((newNumberListed[i / 8] & (1u << (i % 8))) == 0) {
            char name[pageFileNameSize];
            pageFileName(newNumbers[i], name);
            errorText->set("%s does not list %s", listPath, name);
            return false;
        }
    }
    return true;
}

bool WikiCore::commitRefresh(const char* freshExport) {
    if (!cacheStore->writeCached(lang, OwnFiles::newList, transfer) ||
        !cacheStore->replaceCached(lang, OwnFiles::newList, OwnFiles::listFile)) {
        return false;
    }
    copyBounded(fileList, transfer, listSize);
    if (!cacheStore->replaceCached(lang, OwnFiles::newIndex, OwnFiles::indexFile)) {
        return false;
    }
    if (!cacheStore->writeCached(lang, OwnFiles::newExport, freshExport) ||
        !cacheStore->replaceCached(lang, OwnFiles::newExport, OwnFiles::exportFile)) {
        return false;
    }
    copyBounded(exportText, freshExport, exportTextSize);
    return true;
}

Outcome WikiCore::abandonRefresh() {
    cacheStore->removeCached(lang, OwnFiles::newIndex);
    cacheStore->removeCached(lang, OwnFiles::newList);
    cacheStore->removeCached(lang, OwnFiles::newExport);
    // What is in memory follows the cache again: the new index may have
    // been parsed in place of the one in use, and a replacement that failed
    // half way may have taken a cached file away.
    readCachedList();
    if (cacheStore->readCached(lang, OwnFiles::exportFile, exportText, exportTextSize) < 0) {
        exportText[0] = '\0';
    }
    loadIndex();
    exportSound = checkCachedExport();
    return Outcome::failed;
}
