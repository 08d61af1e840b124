// Drives besides C: and the two interrupts DOS calls the program through.
//
// The host is drive C:.  A drive letter X besides it exists when the
// environment variable QUARVEL_PC_DRIVE_X names a host folder: that folder
// is the root of the disk in the drive.  When the folder is not there, the
// drive is a floppy or CD-ROM drive with no disk in it: DOS raises a
// critical error (INT 24h, "drive not ready") and does what the handler
// answers; DOS's own handler asks "Abort, Retry, Fail?" on the console and
// waits for a key.  Ctrl-C (SIGINT here) during a DOS call goes to the INT
// 23h handler when the program has set one.
//
// A floppy or a network drive reads slowly: QUARVEL_PC_DRIVE_X_RATE, when
// set, gives the bytes a second that drive X reads.  Every read from it
// then takes that long, and Ctrl-C ends the wait at once, as the break key
// stops a slow drive's read.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "machine/dos_interrupts.h"
#include "machine/posix/dos_host.h"
#include "machine/posix/host_write.h"
#include "machine/posix/interrupt_key.h"

namespace {

DosCriticalHandler criticalHandler = nullptr;
void consoleWrite(const char* text) {
    hostWriteAll(STDOUT_FILENO, text, strlen(text));
}

// DOS's own handler.  Standard input at its end counts as Abort, which is
// what a user who cannot answer ends up choosing.
uint8_t askTheUser(const DosCriticalError& error) {
    char line[64];
    snprintf(line, sizeof line, "\r\nNot ready %s drive %c\r\n",
             error.writing ? "writing" : "reading", 'A' + error.drive);
    consoleWrite(line);
    for (;;) {
        consoleWrite("Abort, Retry, Fail?");
        char key = 0;
        if (read(STDIN_FILENO, &key, 1) != 1)
            return dosCriticalAbort;
        consoleWrite("\r\n");
        switch (key) {
            case 'a':
            case 'A':
                return dosCriticalAbort;
            case 'r':
            case 'R':
                return dosCriticalRetry;
            case 'f':
            case 'F':
                return dosCriticalFail;
            default:
                break;
        }
    }
}

}  // namespace

void dosSetCriticalErrorHandler(DosCriticalHandler handler) {
    criticalHandler = handler;
}

void dosSetBreakHandler(DosBreakHandler handler) {
    interruptListen(InterruptListener::dosBreak, handler);
}

uint32_t dosDriveReadRate(const char* dosPath) {
    if (dosPath == nullptr || dosPath[0] == '\0' || dosPath[1] != ':')
        return 0;
    char letter = dosPath[0];
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z' || letter == 'C')
        return 0;
    char name[] = "QUARVEL_PC_DRIVE_X_RATE";
    name[17] = letter;
    const char* value = getenv(name);
    if (value == nullptr)
        return 0;
    char* end = nullptr;
    unsigned long rate = strtoul(value, &end, 10);
    if (end == value || *end != '\0' || rate > 0xFFFFFFFFul)
        return 0;
    return static_cast<uint32_t>(rate);
}

bool dosDriveRoot(char letter, char* root, size_t size, uint16_t& error) {
    char name[] = "QUARVEL_PC_DRIVE_X";
    name[sizeof name - 2] = letter;
    const char* folder = getenv(name);
    if (folder == nullptr || folder[0] != '/' || strlen(folder) + 1 > size) {
        error = dosErrorInvalidDrive;
        return false;
    }
    DosCriticalError critical;
    critical.drive = static_cast<uint8_t>(letter - 'A');
    critical.writing = false;
    critical.code = dosCriticalDriveNotReady;
    for (;;) {
        struct stat status;
        if (stat(folder, &status) == 0 && S_ISDIR(status.st_mode)) {
            memcpy(root, folder, strlen(folder) + 1);
            return true;
        }
        uint8_t answer =
            criticalHandler != nullptr ? criticalHandler(critical) : askTheUser(critical);
        if (answer == dosCriticalRetry)
            continue;
        if (answer == dosCriticalAbort) {
            // DOS ends the program there and then.
            consoleWrite("\r\n");
            std::exit(1);
        }
        error = dosErrorFailOnCritical;
        return false;
    }
}
