// Where the export comes from, as the wiki core sees it: the FTP server, or
// a folder (a floppy, a CD-ROM, a network drive) that holds the same files.
// The core opens a session, fetches files by their name relative to the
// export's root (WIKI.INI, EN/FILES.LST, EN/P0000042.TXT) and closes it
// again; it never knows which kind of source it talks to.
#ifndef QUARVEL_NET_EXPORT_SOURCE_H
#define QUARVEL_NET_EXPORT_SOURCE_H

#include <stdint.h>

#include "base/outcome.h"
#include "platform/services.h"

class DataSink;
class ErrorText;

class ExportSource {
public:
    // Opens a session; must not be called while one is open.
    virtual bool connect() = 0;
    // Ends the session, if one is open.
    virtual void disconnect() = 0;
    // Ends the session and gives back whatever the source took from the
    // machine; once, when the program ends.
    virtual void shutdown() = 0;
    // A small file into buffer (at most size - 1 bytes, always terminated):
    // fetched (the file, or as much of it as the buffer holds), missing (the
    // source has no such file) or failed.
    virtual Outcome fetchText(const char* name, char* buffer, uint16_t size) = 0;
    // A file into the sink, reporting progress under label; the sink's
    // room is what the list says the file holds, which bounds how long it
    // may take.
    virtual bool fetchToSink(const char* name, DataSink& sink, const char* label) = 0;
    // The user pressed Ctrl-Break during the operation under way.
    virtual bool interrupted() = 0;
    // Forgets a Ctrl-Break, so that the next operation can see its own.
    virtual void clearInterrupt() = 0;
    // How the progress messages name a transfer: "Downloading" and
    // "Downloaded" from a server, "Copying" and "Copied" from a folder.
    virtual const char* transferWord() const = 0;
    virtual const char* transferredWord() const = 0;
    // The file of that name as a message shows it to the user, into out (at
    // most size - 1 characters; a longer one keeps its end, which names the
    // file).
    virtual void describe(const char* name, char* out, uint16_t size) const = 0;

    // text, or when it is longer than size - 1 characters its end after
    // "...": the end of a path names the file.
    static void keepEnd(const char* text, char* out, uint16_t size);
    // True when the TCP/IP stack runs; else false, with the reason worded
    // for the user.
    static bool stackStarted(NetStart start, ErrorText& error);

protected:
    ~ExportSource() {}
};

#endif
