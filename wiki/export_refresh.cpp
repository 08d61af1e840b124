#include "wiki/export_refresh.h"

#include <string.h>

#include "base/error_text.h"
#include "base/notify.h"
#include "base/status_sink.h"
#include "net/export_source.h"
#include "store/cache_store.h"
#include "store/export_descriptor.h"
#include "store/file_list.h"
#include "store/own_files.h"
#include "store/page_index.h"
#include "text/text_tools.h"
#include "wiki/command_session.h"
#include "wiki/core_parts.h"
#include "wiki/language_export.h"
#include "wiki/listed_download.h"

ExportRefresh::ExportRefresh(const CoreParts& parts, char* transferBuffer)
    : languageExport(parts.languageExport),
      session(parts.session),
      listedDownload(parts.listedDownload),
      cacheStore(parts.cacheStore),
      transfer(transferBuffer),
      status(parts.status),
      errorText(parts.errorText),
      sweep(parts.cacheStore, parts.languageExport, transferBuffer, parts.errorText),
      reached(false) {
    transfer[0] = '\0';
}

Outcome ExportRefresh::openLanguage() {
    const char* lang = languageExport->language();
    reached = false;
    // The cache is read once the lock is held: another program may have
    // refreshed it up to that moment.  Without the lock it is still read,
    // to work from what is on the disk.
    bool opened = session->open();
    languageExport->readForRefresh();
    if (!opened) {
        languageExport->loadPendingIndex();
        return Outcome::failed;
    }
    reached = true;
    Outcome result = refresh();
    session->close(result == Outcome::failed);
    if (result == Outcome::failed) {
        languageExport->loadPendingIndex();
        return Outcome::failed;
    }
    if (!languageExport->indexInUse()) {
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
Outcome ExportRefresh::refresh() {
    const char* lang = languageExport->language();
    ExportSource& source = session->source();
    char shown[notifyCapacity];
    source.describe(OwnFiles::exportFile, shown, sizeof shown);
    notify(*status, "Reading %s", shown);
    if (source.fetchText(OwnFiles::exportFile, transfer, LanguageExport::exportTextSize) !=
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
    char freshExport[LanguageExport::exportTextSize];
    copyBounded(freshExport, transfer, sizeof freshExport);

    // The cached files that the check needs must be there and whole: a
    // damaged one is fetched again even when the generation is the same.
    bool sameGeneration = fresh.generation == languageExport->descriptor().generation;
    if (sameGeneration) {
        languageExport->loadPendingIndex();
    }
    bool current = sameGeneration && languageExport->cachedExportSound();
    languageExport->takeDescriptor(fresh);
    if (current) {
        return Outcome::current;
    }

    if (!cacheStore->prepareLanguage(lang)) {
        return Outcome::failed;
    }
    notify(*status, "Reading the %s index", lang);
    char listPath[LanguageExport::remotePathSize];
    languageExport->remotePath(OwnFiles::listFile, listPath);
    if (source.fetchText(listPath, transfer, LanguageExport::listSize) != Outcome::fetched) {
        return Outcome::failed;
    }
    // Only LanguageExport::listSize - 1 characters of a list fit.  A longer list would
    // be used cut, its last line broken and the files after it missing, so
    // it is refused as a whole.
    if (strlen(transfer) >= static_cast<size_t>(LanguageExport::listSize - 1)) {
        char listShown[ErrorText::capacity - 27];  // room for " is longer than 20502 bytes"
        source.describe(listPath, listShown, sizeof listShown);
        errorText->set("%s is longer than %u bytes", listShown,
                       static_cast<unsigned>(LanguageExport::listSize - 2));
        return Outcome::failed;
    }
    FileListEntry indexEntry;
    if (!checkNewList(fresh, indexEntry)) {
        return Outcome::failed;
    }
    if (!listedDownload->fetchEntry(OwnFiles::indexFile, indexEntry, OwnFiles::newIndex)) {
        return abandonRefresh();
    }
    if (!checkNewIndex() || !sweep.run() || !commitRefresh(freshExport)) {
        return abandonRefresh();
    }
    languageExport->markSound();
    return Outcome::fetched;
}

bool ExportRefresh::checkNewList(const ExportDescriptor& fresh, FileListEntry& index) {
    const char* lang = languageExport->language();
    char listPath[LanguageExport::remotePathSize];
    languageExport->remotePath(OwnFiles::listFile, listPath);
    const ExportDescriptor::ListCheck* check = fresh.listCheck(lang);
    if (check != nullptr && !check->matches(transfer)) {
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

bool ExportRefresh::checkNewIndex() {
    // The new index is parsed where the index in use lives; a refresh that
    // fails after this reads the cached one back.  A page it lists that
    // the new list lacks is no reason to refuse the export: the other pages
    // are there, and that one says it is not in the export when opened.
    if (!languageExport->loadIndexFile(OwnFiles::newIndex)) {
        errorText->set("Cannot read the %s index", languageExport->language());
        return false;
    }
    return true;
}

bool ExportRefresh::commitRefresh(const char* freshExport) {
    const char* lang = languageExport->language();
    if (!cacheStore->writeCached(lang, OwnFiles::newList, transfer) ||
        !cacheStore->replaceCached(lang, OwnFiles::newList, OwnFiles::listFile)) {
        return false;
    }
    languageExport->takeList(transfer);
    if (!cacheStore->replaceCached(lang, OwnFiles::newIndex, OwnFiles::indexFile)) {
        return false;
    }
    if (!cacheStore->writeCached(lang, OwnFiles::newExport, freshExport) ||
        !cacheStore->replaceCached(lang, OwnFiles::newExport, OwnFiles::exportFile)) {
        return false;
    }
    languageExport->takeExportText(freshExport);
    return true;
}

Outcome ExportRefresh::abandonRefresh() {
    const char* lang = languageExport->language();
    cacheStore->removeCached(lang, OwnFiles::newIndex);
    cacheStore->removeCached(lang, OwnFiles::newList);
    cacheStore->removeCached(lang, OwnFiles::newExport);
    languageExport->rereadCache();
    return Outcome::failed;
}
