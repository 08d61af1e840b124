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
#include "text/data_sink.h"
#include "wiki/wiki_core.h"

namespace {

// Passes a download on to the file only up to the size its line gives.  A
// server that sends without end would otherwise fill the disk; a file
// longer than its line cannot match it, so the transfer ends at once.
class ListedSizeSink : public DataSink {
public:
    ListedSizeSink(DataSink& target, uint32_t listedSize, const char* shownName)
        : file(target), left(listedSize), name(shownName) {}
    bool write(const void* data, uint16_t length, ErrorText& error) override {
        if (length > left) {
            error.set("%s: bad checksum", name);
            return false;
        }
        left -= length;
        return file.write(data, length, error);
    }

private:
    DataSink& file;
    uint32_t left;
    const char* name;
};

}  // namespace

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
    // The server is asked for the list's own spelling, whoever asks (SYNC
    // by the list, a page open by its number): the list comes from the
    // same server as the files.  The file is reported and stored under the
    // name the caller wants.
    char remoteName[remotePathSize];
    remotePath(lang, entry.name, remoteName);
    char label[40];
    snprintf(label, sizeof label, "%s %s", lang, name);

    // The reason must survive a long path: the path gives way.
    static const char reason[] = ": bad checksum";
    char shown[ErrorText::capacity - sizeof reason + 1];
    remoteSource->describe(remoteName, shown, sizeof shown);

    bool matches = false;
    ListedSizeSink limited(*sink, entry.size, shown);
    if (remoteSource->fetchToSink(remoteName, limited, label)) {
        matches = sink->byteCount() == entry.size && sink->crcValue() == entry.crc;
        if (!matches)
            errorText->set("%s%s", shown, reason);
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
