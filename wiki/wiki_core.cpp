#include "wiki/wiki_core.h"

#include <stdio.h>
#include <string.h>

#include "base/error_text.h"
#include "base/notify.h"
#include "base/status_sink.h"
#include "net/remote_source.h"
#include "settings/settings.h"
#include "store/cache_store.h"
#include "store/file_list.h"
#include "store/page_index.h"
#include "text/path.h"
#include "text/text_tools.h"

namespace {

const char* const exportFileName = "WIKI.INI";
const char* const listFileName = "FILES.LST";
const char* const indexFileName = "INDEX.TXT";

}  // namespace

WikiCore::WikiCore(RemoteSource* remote, CacheStore* cache, PageIndex* index,
                   const WikiBuffers& buffers, Settings* runSettings, StatusSink* statusSink,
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
      exportDescriptor() {
    exportDescriptor.reset();
    fileList[0] = '\0';
    transfer[0] = '\0';
    exportText[0] = '\0';
}

void WikiCore::remotePath(const char* lang, const char* name, char* out) const {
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

void WikiCore::readCachedList(const char* lang) {
    fileList[0] = '\0';
    if (cacheStore->readCached(lang, listFileName, fileList, listSize) < 0) {
        fileList[0] = '\0';
    }
}

bool WikiCore::readCachedExport(const char* lang) {
    if (cacheStore->readCached(lang, exportFileName, exportText, exportTextSize) < 0) {
        return false;
    }
    exportDescriptor.parse(exportText);
    return true;
}

bool WikiCore::loadIndex(const char* lang) {
    pageIndex->clear();
    if (cacheStore->readCached(lang, indexFileName, pageIndex->buffer(), PageIndex::bufferSize) <
        0) {
        pageIndex->clear();
        return false;
    }
    return pageIndex->parse(settings->codePage) > 0;
}

bool WikiCore::openCached(const char* lang) {
    readCachedList(lang);
    readCachedExport(lang);
    return loadIndex(lang);
}

SyncResult WikiCore::openLanguage(const char* lang) {
    if (!readCachedExport(lang)) {
        exportDescriptor.generation = 0;
    }
    readCachedList(lang);
    if (!remoteSource->connect()) {
        return SyncResult::Failed;
    }
    SyncResult result = refreshExport(lang);
    remoteSource->disconnect();
    if (result == SyncResult::Failed) {
        return SyncResult::Failed;
    }
    if (!loadIndex(lang)) {
        errorText->set("Cannot read the %s index", lang);
        return SyncResult::Failed;
    }
    return result;
}

SyncResult WikiCore::refreshExport(const char* lang) {
    notify(*status, "Reading %s", exportFileName);
    if (remoteSource->fetchText(exportFileName, transfer, exportTextSize) !=
        RemoteSource::fetched) {
        return SyncResult::Failed;
    }
    ExportDescriptor fresh;
    fresh.reset();
    if (!fresh.parse(transfer)) {
        errorText->set("%s is not a QUARVEL export", exportFileName);
        return SyncResult::Failed;
    }
    if (!fresh.hasLanguage(lang)) {
        errorText->set("The wiki has no %s pages", lang);
        return SyncResult::Failed;
    }
    char freshExport[exportTextSize];
    copyBounded(freshExport, transfer, sizeof freshExport);

    bool current = fresh.generation == exportDescriptor.generation &&
                   cacheStore->isCached(lang, indexFileName) &&
                   cacheStore->isCached(lang, exportFileName) && fileList[0] != '\0';
    exportDescriptor = fresh;
    if (current) {
        return SyncResult::Current;
    }

    if (!cacheStore->prepareLanguage(lang)) {
        return SyncResult::Failed;
    }
    notify(*status, "Reading the %s index", lang);
    char listPath[remotePathSize];
    remotePath(lang, listFileName, listPath);
    if (remoteSource->fetchText(listPath, transfer, listSize) != RemoteSource::fetched) {
        return SyncResult::Failed;
    }
    // Only listSize - 1 characters of a list fit.  A longer list would
    // be used cut, its last line broken and the files after it missing, so
    // it is refused as a whole.
    if (strlen(transfer) >= static_cast<size_t>(listSize - 1)) {
        errorText->set("%s is longer than %u bytes", listPath, static_cast<unsigned>(listSize - 2));
        return SyncResult::Failed;
    }
    sweepStaleFiles(lang);
    if (!fetchListedFile(lang, indexFileName, transfer)) {
        return SyncResult::Failed;
    }
    if (!cacheStore->writeCached(lang, listFileName, transfer)) {
        return SyncResult::Failed;
    }
    copyBounded(fileList, transfer, listSize);
    if (!cacheStore->writeCached(lang, exportFileName, freshExport)) {
        return SyncResult::Failed;
    }
    copyBounded(exportText, freshExport, exportTextSize);
    return SyncResult::Fetched;
}
