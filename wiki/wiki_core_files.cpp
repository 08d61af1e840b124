// The FILES.LST rules of the wiki core: a download is kept only when it
// matches its line, and a new list sweeps out every cached file whose line
// changed.
#include <stdio.h>

#include "base/error_text.h"
#include "net/export_source.h"
#include "platform/file_sink.h"
#include "store/cache_store.h"
#include "store/dos_names.h"
#include "store/file_list.h"
#include "wiki/wiki_core.h"

bool WikiCore::fetchListedFile(const char* lang, const char* name, const char* listText) {
    FileList list;
    list.setText(listText);
    FileListEntry entry;
    if (!list.find(name, entry)) {
        errorText->set("%s\\%s is not in the export", lang, name);
        return false;
    }
    // The name comes from the server: refuse it before anything is
    // created, so that a hostile list leaves no temporary file behind.
    if (!isPlainFileName(entry.name)) {
        errorText->set("Bad file name in %s: %.40s", "FILES.LST", entry.name);
        return false;
    }
    FileSink* sink = cacheStore->beginWrite(lang);
    if (sink == nullptr) {
        return false;
    }
    // The file is asked for, reported and stored under the name the caller
    // wants; the list's own spelling of it only had to match.
    char remoteName[remotePathSize];
    remotePath(lang, name, remoteName);
    char label[40];
    snprintf(label, sizeof label, "%s %s", lang, name);

    bool matches = false;
    if (remoteSource->fetchToSink(remoteName, *sink, label)) {
        matches = sink->byteCount() == entry.size && sink->crcValue() == entry.crc;
        if (!matches) {
            // The reason must survive a long path: the path gives way.
            static const char reason[] = ": bad checksum";
            char shown[ErrorText::capacity - sizeof reason + 1];
            remoteSource->describe(remoteName, shown, sizeof shown);
            errorText->set("%s%s", shown, reason);
        }
    }
    bool kept = cacheStore->finishWrite(lang, name, matches);
    return matches && kept;
}

void WikiCore::sweepStaleFiles(const char* lang) {
    FileList oldList;
    oldList.setText(fileList);
    FileList newList;
    newList.setText(transfer);
    FileListEntry entry;

    // Names that are no plain file names are skipped: the store would only
    // refuse them, and the sweep reports nothing.
    const char* position = oldList.start();
    while (oldList.nextEntry(position, entry)) {
        if (isPlainFileName(entry.name) && !newList.containsSame(entry)) {
            cacheStore->removeCached(lang, entry.name);
        }
    }
    position = newList.start();
    while (newList.nextEntry(position, entry)) {
        if (isPlainFileName(entry.name) && !oldList.containsSame(entry) &&
            cacheStore->isCached(lang, entry.name)) {
            cacheStore->removeCached(lang, entry.name);
        }
    }
}
