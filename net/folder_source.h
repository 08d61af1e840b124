// The export read from a folder instead of the FTP server: a floppy, a
// CD-ROM or a network drive that holds WIKI.INI and the language folders as
// the server does.  Files are copied in the chunks of a download and the
// wiki core checks them against FILES.LST exactly as it checks a download.
// No TCP/IP stack is involved.
#ifndef QUARVEL_NET_FOLDER_SOURCE_H
#define QUARVEL_NET_FOLDER_SOURCE_H

#include <stdint.h>

#include "net/export_source.h"
#include "platform/services.h"
#include "text/path.h"

class ErrorText;
class StatusSink;
struct Settings;

class FolderSource : public ExportSource {
public:
    static const uint16_t pathSize = 128;
    static const uint16_t folderSize = folderPathSize;
    // The chunk of a download, so that a copy costs the same stack and
    // reports as often.
    static const uint16_t chunkSize = 2048;
    static const uint32_t progressIntervalMs = 500;

    FolderSource(FileSystem* files, ClockService* clock, const Settings* settings,
                 StatusSink* status, ErrorText* error);

    // The cache folder, which the source folder must not lie in.
    void setCacheFolder(const char* folder);

    bool connect() override;
    void disconnect() override;
    void shutdown() override;
    Outcome fetchText(const char* name, char* buffer, uint16_t size) override;
    bool fetchToSink(const char* name, DataSink& sink, const char* label) override;
    bool interrupted() override;
    void clearInterrupt() override;
    const char* transferWord() const override;
    const char* transferredWord() const override;
    // The file's full DOS path in the source folder; when it is longer than
    // size - 1, its end, after "...".
    void describe(const char* name, char* out, uint16_t size) const override;

    // True when folder is path itself or lies below it; both are DOS paths,
    // compared without regard to case, separators, "." and ".." parts.
    static bool isWithin(const char* folder, const char* path);

private:
    bool sourcePath(const char* name, char* path);
    // The message before, path, after, with the path shortened from the
    // left so that the whole message fits.
    void report(const char* before, const char* path, const char* after);
    void reportMissing(const char* path, const char* message);
    bool copy(const char* name, DataSink& sink, const char* label, bool& missing);

    FileSystem& files;
    ClockService& clock;
    const Settings& settings;
    StatusSink& status;
    ErrorText& error;
    char cacheFolder[folderSize];
    bool connected;
    bool watchingBreak;
    uint8_t chunk[chunkSize];
};

#endif
