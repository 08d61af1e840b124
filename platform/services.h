// The six services through which the core reaches the machine, and the
// record that carries them.  Nothing in the core includes an OS header: a
// build for another machine supplies other implementations of these classes.
#ifndef QUARVEL_PLATFORM_SERVICES_H
#define QUARVEL_PLATFORM_SERVICES_H

#include <stdint.h>

// One directory entry as the DOS directory search reports it.
struct FileEntry {
    char name[13];       // 8.3 name with its dot, NUL-terminated
    uint8_t attributes;  // 0x01 read-only, 0x02 hidden, 0x04 system, 0x10 folder, 0x20 archive
    uint16_t time;       // DOS packed time of the last write
    uint16_t date;       // DOS packed date: ((year - 1980) << 9) | (month << 5) | day
    uint32_t size;
};

enum FileAttribute : uint8_t {
    attrReadOnly = 0x01,
    attrHidden = 0x02,
    attrSystem = 0x04,
    attrFolder = 0x10,
    attrArchive = 0x20
};

class FileVisitor {
public:
    // True continues the walk, false stops it.
    virtual bool visit(const FileEntry& entry) = 0;

protected:
    ~FileVisitor() {}
};

// What became of starting the TCP/IP stack.
enum class NetStart : int16_t {
    started,         // or running already
    notConfigured,   // no configuration file is named, or it is not there
    noPacketDriver,  // the configuration names no packet driver that answers
};

// TCP/IP over IPv4 with a pool of two connections.
class NetService {
public:
    virtual NetStart start() = 0;
    virtual void stop() = 0;
    virtual bool resolve(const char* hostName, uint8_t address[4]) = 0;
    // Handle 0 or 1, or -1.
    virtual int16_t connect(const uint8_t* address, uint16_t port, uint16_t receiveBufferSize) = 0;
    // Bytes accepted (0 allowed), -1 on error.  Never blocks.
    virtual int16_t send(int16_t handle, const void* data, uint16_t length) = 0;
    // Bytes stored (> 0), 0 when nothing has arrived yet, receiveError,
    // or peerClosed when no data is waiting and the peer has closed.
    // Never blocks.
    static const int16_t receiveError = -1;
    static const int16_t peerClosed = -2;
    virtual int16_t receive(int16_t handle, void* buffer, uint16_t capacity) = 0;
    virtual void close(int16_t handle) = 0;
    virtual void poll() = 0;
    virtual bool interrupted() = 0;
    virtual void clearInterrupt() = 0;

protected:
    ~NetService() {}
};

class ClockService {
public:
    virtual uint32_t milliseconds() = 0;
    virtual uint16_t ticks() = 0;
    virtual uint16_t today() = 0;

protected:
    ~ClockService() {}
};

// Binary file access on DOS paths.  read and write report up to 65535
// bytes, so their results are 32 bits wide: a 16-bit signed count would turn
// every read past 32767 bytes into an error.
class FileSystem {
public:
    virtual void forEach(const char* pattern, uint16_t attributes, FileVisitor& visitor) = 0;
    virtual bool find(const char* path, uint16_t attributes, FileEntry& entry) = 0;
    virtual bool exists(const char* path) = 0;
    virtual int16_t openRead(const char* path) = 0;
    virtual int16_t create(const char* path) = 0;
    // Bytes read (0 at the end), -1 on error.
    virtual int32_t read(int16_t handle, void* buffer, uint16_t count) = 0;
    // Bytes written, -1 on error.
    virtual int32_t write(int16_t handle, const void* data, uint16_t count) = 0;
    virtual bool seek(int16_t handle, uint32_t position) = 0;
    // Puts what was written through the handle on the disk, so that a
    // power cut after a rename cannot leave the new name on an empty file.
    virtual bool commit(int16_t handle) = 0;
    // Puts every file written and closed so far on the disk at once (DOS's
    // disk reset): a batch of files committed in one step before they take
    // their names.  A file system that keeps nothing back has nothing to do.
    virtual bool commitAll() { return true; }
    virtual bool close(int16_t handle) = 0;
    virtual bool remove(const char* path) = 0;
    // Fails when the target exists.
    virtual bool rename(const char* from, const char* to) = 0;
    virtual bool makeFolder(const char* path) = 0;
    virtual bool removeFolder(const char* path) = 0;
    virtual bool clearAttributes(const char* path) = 0;
    // The bytes still free on the drive that holds path; false when the
    // drive cannot tell.
    virtual bool freeSpace(const char* path, uint32_t& bytes) = 0;
    // Drives that can be empty: a floppy drive without a disk, an open
    // CD-ROM tray, a network drive gone.  DOS would stop the program with
    // "Abort, Retry, Fail?"; the file system fails the call instead, and
    // this tells afterwards whether the drive of path is such a drive now.
    virtual bool driveNotReady(const char*) { return false; }
    // Ctrl-Break during file calls (a long copy from a floppy) and, for a
    // batch command, during its whole run: while watched, the key sets a
    // flag instead of ending the program.  Watches nest: the key ends the
    // program again once each watch that began has ended.
    virtual void watchBreak(bool) {}
    virtual bool interrupted() { return false; }
    virtual void clearInterrupt() {}
    // The file opened (made when missing) as a lock that no other program
    // can take while the handle is open, and that goes when the program
    // ends, however it ends: the handle, to close when done; lockInUse when
    // another program holds it after a short wait; -1 when the file cannot
    // be opened at all.  A file system that serves one program alone has
    // nobody to share with and opens it as a plain file.
    static const int16_t lockInUse = -2;
    virtual int16_t openLock(const char* path) { return create(path); }

protected:
    ~FileSystem() {}
};

// The 80 x 25 text screen; a cell index is row * 80 + column.
class Screen {
public:
    virtual void open() = 0;
    virtual void close() = 0;
    virtual void putCell(uint16_t index, uint8_t character, uint8_t attribute) = 0;
    // count cells from index on, each as getCell gives it; the same as a
    // putCell for each, at one call for a whole row.
    virtual void putCells(uint16_t index, const uint16_t* cells, uint16_t count) = 0;
    // Character in the low byte, attribute in the high byte.
    virtual uint16_t getCell(uint16_t index) = 0;
    virtual void present() = 0;
    // Rows top to bottom (whole rows) moved up by lines, or down when lines
    // is negative; the rows that come free are blanks in the attribute,
    // and so is the whole window when lines is its height or more.  The
    // PC's BIOS does it in one call, far quicker than rewriting the rows.
    virtual void scroll(uint8_t top, uint8_t bottom, int16_t lines, uint8_t attribute) = 0;
    virtual void hideCursor() = 0;
    virtual void setCursor(uint8_t row, uint8_t column) = 0;
    // True on a monochrome adapter (after open): it shows normal, bright,
    // underlined and inverse text, no colours.
    virtual bool monochrome() = 0;

protected:
    ~Screen() {}
};

// BIOS key codes: scan code in the high byte, character in the low byte.
class Keyboard {
public:
    virtual void begin() = 0;
    virtual void end() = 0;
    virtual bool keyReady() = 0;
    virtual uint16_t readKey() = 0;
    virtual bool shiftDown() = 0;
    // True when the keys come from the console's keyboard (false when the
    // standard input of the program is redirected).
    virtual bool isConsole() = 0;
    // Asked before an Esc ends the program: false when the Esc just read
    // turned out to be no key of its own (see biosEscapeMeant).
    virtual bool escapeMeant() { return true; }

protected:
    ~Keyboard() {}
};

// The keyboard's part in stopping a long operation (a download, a copy
// from a folder): while the browser or a command at the console has the
// keyboard, Esc counts as Ctrl-Break.  The file system and the network
// service are given one to ask; the keyboard service answers.
class EscapeWatch {
public:
    // Takes the keys typed so far and drops them, so that nothing typed
    // blind acts once the operation is over; true when one was Esc.  Looks
    // at most once per timer tick, which costs a transfer nothing, and not
    // at all (false) while nobody has the keyboard.
    virtual bool escapeTyped() = 0;
    // The same whatever the tick: the end of a transfer, where what was
    // typed since the last look goes too.
    virtual bool escapeTypedNow() = 0;

protected:
    ~EscapeWatch() {}
};

class TextOutput {
public:
    // Writes the text to standard output and flushes it.
    virtual void write(const char* text) = 0;
    // True when standard output is the console (the screen), false when it
    // is redirected to a file or another device such as a printer.
    virtual bool isConsole() = 0;
    // The console's width in characters (80 on the PC's usual text mode).
    virtual uint16_t columns() { return 80; }

protected:
    ~TextOutput() {}
};

const uint16_t programFolderSize = 128;

struct Platform {
    NetService* net;
    ClockService* clock;
    FileSystem* files;
    Screen* screen;
    Keyboard* keyboard;
    TextOutput* output;
    // The error output (DOS handle 2), where a message goes that the user
    // must see when standard output leads into a file; none means output.
    TextOutput* errors = nullptr;
    char programFolder[programFolderSize];
};

#endif
