// A command of the user (a key in the browser, SYNC, SHOW) and its session
// with the export source.  Ctrl-Break reaches the program through the
// source (the TCP/IP stack holds the key while it runs, the file system
// while a folder is the source), so the command's break is asked for here
// too.
#ifndef QUARVEL_WIKI_COMMAND_SESSION_H
#define QUARVEL_WIKI_COMMAND_SESSION_H

class CacheStore;
class ExportSource;

class CommandSession {
public:
    CommandSession(ExportSource* source, CacheStore* cacheStore);

    // The export's source, chosen once the settings are read.
    void useSource(ExportSource* source) { remoteSource = source; }
    ExportSource& source() const { return *remoteSource; }

    // A Ctrl-Break from before the command is forgotten, one pressed from
    // now on ends it, however many connections it makes.
    void beginCommand();
    // From now until endCommand, one session serves every fetch of the
    // command; a failure still ends it, and the next fetch opens a new one.
    void keepSession();
    void endCommand();
    // Whether Ctrl-Break was pressed since beginCommand.
    bool breakPressed();

    // A session with the source, opened unless one is.  Whatever is
    // fetched in it is written to the cache, so the cache's lock is taken
    // first: while another program holds it, nothing is fetched ("The
    // cache is in use by another QUARVEL") and the cache stays as it is.
    bool open();
    // Ends the session unless it is kept and nothing failed: after a
    // failure the server may still owe an answer to the transfer it lost.
    // The lock is kept until the command ends, as what follows a failure
    // (putting the cache back) writes too.
    void close(bool failed);
    // The last open found the cache locked by another program.
    bool cacheBusy() const { return busy; }

private:
    ExportSource* remoteSource;
    CacheStore* cacheStore;
    bool sessionOpen;
    bool sessionKept;
    bool busy;
};

#endif
