// The program's only way to the cache folder: one subfolder per language,
// texts written in place, downloads written under a name of their own
// ("_NEW0000.TMP" and on) and renamed into place only when the caller has
// checked them, and the lock that keeps a second program from writing the
// cache at the same time.
#ifndef QUARVEL_STORE_CACHE_STORE_H
#define QUARVEL_STORE_CACHE_STORE_H

#include <stdint.h>

#include "base/portability.h"
#include "files/file_sink.h"
#include "platform/services.h"
#include "text/path.h"

class ErrorText;

class CacheStore {
public:
    static const uint16_t folderSize = folderPathSize;
    // What callers give makePath: a folder of at most 79 characters, a
    // language of 3, a name of 12 and two separators fit easily.
    static const uint16_t pathSize = 128;

    CacheStore(FileSystem* files, ErrorText* error);

    // Every operation takes a language code and, where it needs one, a file
    // name, both of which come from the user or the server.  A language
    // that is not isLanguageCode or a name that is not isPlainFileName
    // (text/dos_names.h) is refused with "Bad language code: %s" or
    // "Bad file name: %s" before any file is touched.

    // The language folder exists afterwards ("Cannot create %s").
    bool prepareLanguage(const char* language);
    // Characters read (at most size - 1, terminated), or -1; no message
    // when the file cannot be read.
    int32_t readCached(const char* language, const char* name, char* buffer, uint16_t size);
    // The text written as that file, in place ("Cannot write %s").
    bool writeCached(const char* language, const char* name, const char* text);
    bool isCached(const char* language, const char* name);
    // The size of the cached file as the directory gives it, without
    // reading it; false when there is no such plain file.
    bool cachedSize(const char* language, const char* name, uint32_t& size);
    // The directory entry of the cached file; false when there is none.
    bool cachedEntry(const char* language, const char* name, FileEntry& entry);
    // The size and CRC-32 of the cached file's bytes, read whole in small
    // pieces (a page may be far larger than any buffer); false when it
    // cannot be read to its end.
    bool measureCached(const char* language, const char* name, uint32_t& size, uint32_t& crc);
    // A download of size bytes fits on the language's drive; "Disk full?"
    // when the drive says it does not.  A drive that cannot tell is taken
    // to have room: the write itself still finds a full disk.
    bool hasRoomFor(const char* language, uint32_t size);
    // The file system's remove result; no message for a missing file.
    bool removeCached(const char* language, const char* name);
    // The sink, open on a download file of the language under a name no
    // file has, or null.  Download files that an earlier run left behind
    // (a crash, a power cut) are removed first, once per language while the
    // cache is locked.  Its byte count and CRC-32 stay readable after
    // finishWrite, until the next beginWrite.
    FileSink* beginWrite(const char* language);
    // Closes the sink; with keep, the download file is committed to the
    // disk and replaces the named file.  True when the download file now
    // is that file, or is to be in a batch; otherwise the download file is
    // gone.
    bool finishWrite(const char* language, const char* name, bool keep);

    // A batch of downloads: from beginBatch on, a kept download is closed
    // and waits under its own name; the batch is committed with one flush
    // of the disk and each download then takes its name, in the order they
    // came, when it holds batchFiles files or batchBytes bytes, and at
    // endBatch.  A power cut before the flush leaves the waiting files
    // under their own names, which the next run removes: each name stands
    // for a whole file or for none, as without a batch.  One flush costs
    // about what one commit does, so a SYNC of many small pages spends its
    // time on the network again; the bounds keep what a power cut can
    // lose to a few seconds of a download on the slowest link, and the
    // table of what waits small in a PC's 64 KB of data.
    static const uint16_t batchFiles = 8;
    static const uint32_t batchBytes = 262144ul;
    void beginBatch();
    // Commits what waits; false, with the message of the first file that
    // could not take its name, when one could not.  How many took their
    // names, since beginBatch, is placed.
    bool endBatch();
    uint16_t placedInBatch() const { return placed; }

    // The cache's lock ("QUARVEL.LCK" in the cache folder), held by the
    // program that writes the cache until unlockCache or the program's end.
    // False with "The cache is in use by another QUARVEL" when another
    // program holds it; a cache where no lock can be made (a read-only
    // drive) is used without one, as nobody can write it either.
    bool lockCache();
    void unlockCache();
    bool cacheLocked() const { return lockHandle >= 0 || lockless; }
    // How many times the lock was taken: whatever was read of the cache
    // before the last time may since have been changed by another program.
    uint16_t lockCount() const { return locks; }
    // The path of the language's file (of the language folder for an empty
    // name) into out (pathSize bytes).  False, with the message set and out
    // empty, for a bad language or name.
    bool makePath(const char* language, const char* name, char* out);
    // The language's file temporary takes the place of name: the old file
    // is removed, then the temporary one renamed ("Cannot write %s").  DOS
    // renames onto no existing name, so between the two steps neither file
    // is there under name; the callers order their replacements so that a
    // stop at that moment leaves a cache they can read and repair.
    bool replaceCached(const char* language, const char* temporary, const char* name);
    // The file exists and carries the read-only attribute, so that removing
    // it would fail.
    bool isReadOnly(const char* language, const char* name);

    // Keeps at most 79 characters.
    void setFolder(const char* cacheFolder);
    const char* cacheFolder() const { return folder; }

    // The check of a language code every operation makes, on its own: false
    // with the message for a code that is not isLanguageCode.
    bool checkLanguage(const char* language);

private:
    bool checkName(const char* name);
    // makePath for a file: an empty name is refused too.
    bool filePath(const char* language, const char* name, char* out);

    // Removes the language's download files left from an earlier run.
    void removeLeftDownloads(const char* language);
    bool commitBatch();
    // A download that waits for the batch's flush.
    struct Waiting {
        char language[4];
        char download[13];
        char name[13];
    };

    FileSystem* files;
    ErrorText* error;
    FileSink sink;
    char folder[folderSize];
    // The name the open download is written under, and the number the
    // next name is tried from.
    char downloadName[13];
    uint16_t nextDownload;
    int16_t lockHandle;
    bool lockless;
    uint16_t locks;
    // The language whose left downloads were removed under the lock held.
    char sweptLanguage[4];
    bool batching;
    uint16_t waitingCount;
    uint32_t waitingBytes;
    uint16_t placed;
    bool batchFailed;
    Waiting waiting[batchFiles];
};

QUARVEL_FITS_SEGMENT(CacheStore, "the cache store must stay below 64 KB");

#endif
