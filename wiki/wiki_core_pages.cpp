// Page files are fetched only when they are wanted: one when a page is
// opened, or every missing one for SYNC and the browser's F6.
#include <string.h>

#include "base/error_text.h"
#include "base/notify.h"
#include "base/status_sink.h"
#include "net/export_source.h"
#include "store/cache_store.h"
#include "store/file_list.h"
#include "store/page_document.h"
#include "store/page_index.h"
#include "text/text_tools.h"
#include "wiki/wiki_core.h"

bool WikiCore::openPage(uint16_t number, PageDocument* document) {
    return ensurePageFile(number) && document->open(lang, number);
}

bool WikiCore::cachedWhole(const FileListEntry& entry) {
    uint32_t size = 0;
    return cacheStore->cachedSize(lang, entry.name, size) && size == entry.size;
}

bool WikiCore::ensurePageFile(uint16_t number) {
    char name[13];
    pageFileName(number, name);
    // A page that its list names must have the listed size: one cut short
    // (a power cut before its bytes reached the disk) is fetched again and
    // never shown as the page.  The directory gives the size; nothing is
    // read.
    bool damaged = false;
    uint32_t size = 0;
    if (cacheStore->cachedSize(lang, name, size)) {
        FileList list(fileList);
        FileListEntry entry;
        if (!list.find(name, entry) || size == entry.size) {
            return true;
        }
        damaged = true;
    }
    if (fetchMissingPage(number)) {
        return true;
    }
    if (damaged) {
        KeptError reason(*errorText);
        errorText->set("%s\\%s is damaged: %s", lang, name, reason.text());
    }
    return false;
}

bool WikiCore::fetchMissingPage(uint16_t number) {
    // A cached index or list that is damaged is fetched again before the
    // page: the download would be checked against a list that cannot be
    // trusted.
    if (!exportSound && openLanguage() == SyncResult::failed) {
        return false;
    }
    if (fetchPageFile(number)) {
        return true;
    }
    // A Ctrl-Break ends the opening of the page: looking for a newer export
    // would start a second operation that the user did not ask for.
    if (remoteSource->interrupted()) {
        return false;
    }
    // The download may have failed because the export moved on: look once
    // more, and try again only when a newer export was fetched.
    KeptError reason(*errorText);
    SyncResult result = openLanguage();
    if (result == SyncResult::fetched) {
        return fetchPageFile(number);
    }
    reason.restore(*errorText);
    return false;
}

bool WikiCore::fetchPageFile(uint16_t number) {
    char name[13];
    pageFileName(number, name);
    if (!openSession()) {
        return false;
    }
    notify(*status, "%s %s %s", remoteSource->transferWord(), lang, name);
    bool ok = fetchListedFile(name, fileList);
    closeSession(!ok);
    return ok;
}

PageDownload WikiCore::downloadMissingPages() {
    FileList list;
    list.setText(fileList);
    FileListEntry entry;

    // The first pass notes which lines it found cached: nothing of this
    // removes a file, so the second asks the disk again only about the
    // others (a line beyond the notes is asked about as ever).
    const uint16_t notedLines = listLines;
    uint8_t cached[(notedLines + 7) / 8];
    memset(cached, 0, sizeof cached);
    int16_t missing = 0;
    uint16_t line = 0;
    const char* position = list.start();
    for (; list.nextEntry(position, entry); ++line) {
        // A file cut short counts as missing: it is fetched again.
        if (!cachedWhole(entry)) {
            ++missing;
        } else if (line < notedLines) {
            cached[line / 8] = static_cast<uint8_t>(cached[line / 8] | (1u << (line % 8)));
        }
    }
    PageDownload download = {true, 0};
    if (missing == 0) {
        return download;
    }
    if (!openSession()) {
        download.done = false;
        return download;
    }
    line = 0;
    position = list.start();
    for (; list.nextEntry(position, entry); ++line) {
        bool noted = line < notedLines && (cached[line / 8] & (1u << (line % 8))) != 0;
        if (noted || (line >= notedLines && cachedWhole(entry))) {
            continue;
        }
        notify(*status, "%s %d of %d", remoteSource->transferWord(), download.fetched + 1, missing);
        if (!fetchEntry(entry.name, entry, entry.name)) {
            closeSession(true);
            download.done = false;
            return download;
        }
        ++download.fetched;
    }
    closeSession(false);
    return download;
}
