#include "wiki/listed_download.h"

#include <stdio.h>

#include "base/error_text.h"
#include "files/file_sink.h"
#include "net/export_source.h"
#include "store/cache_store.h"
#include "store/file_list.h"
#include "store/own_files.h"
#include "text/dos_names.h"
#include "wiki/command_session.h"
#include "wiki/language_export.h"
#include "wiki/listed_size_sink.h"

ListedDownload::ListedDownload(CacheStore* cache, const LanguageExport* exportState,
                               CommandSession* commandSession, ErrorText* error)
    : cacheStore(cache), languageExport(exportState), session(commandSession), errorText(error) {}

bool ListedDownload::fetchListedFile(const char* name, const char* listText) {
    FileList list;
    list.setText(listText);
    FileListEntry entry;
    if (!list.find(name, entry)) {
        errorText->set("%s\\%s is not in the export", languageExport->language(), name);
        return false;
    }
    return fetchEntry(name, entry, name);
}

bool ListedDownload::fetchEntry(const char* name, const FileListEntry& entry, const char* target) {
    // The name comes from the server: refuse it before anything is
    // created, so that a hostile list leaves no temporary file behind.
    if (!isPlainFileName(entry.name)) {
        errorText->set("Bad file name in %s: %.40s", OwnFiles::listFile, entry.name);
        return false;
    }
    const char* lang = languageExport->language();
    // A listed size the drive cannot take is refused before a byte comes:
    // a server that sends without end would otherwise fill the disk up to
    // the listed size.
    if (!cacheStore->hasRoomFor(lang, entry.size)) {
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
    char remoteName[LanguageExport::remotePathSize];
    languageExport->remotePath(entry.name, remoteName);
    char label[40];
    snprintf(label, sizeof label, "%s %s", lang, name);

    // The reason must survive a long path: the path gives way.
    static const char reason[] = ": bad checksum";
    char shown[ErrorText::capacity - sizeof reason + 1];
    ExportSource& source = session->source();
    source.describe(remoteName, shown, sizeof shown);

    bool matches = false;
    ListedSizeSink limited(*sink, entry.size, shown);
    if (source.fetchToSink(remoteName, limited, label)) {
        matches = sink->byteCount() == entry.size && sink->crcValue() == entry.crc;
        if (!matches)
            errorText->set("%s%s", shown, reason);
    }
    bool kept = cacheStore->finishWrite(lang, target, matches);
    return matches && kept;
}
