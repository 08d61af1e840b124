// The screen picture of QUARVEL_PC_SNAPSHOT.  The signal only sets a flag:
// the picture is taken where the program waits, so the video memory is
// never read in the middle of a redraw.  The variable is read once, before
// the program starts, and SIGUSR1 is taken over only when it is set (the
// default action of SIGUSR1 ends a process).
#include "machine/posix/screen_snapshot.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "machine/bios_video.h"
#include "machine/posix/host_write.h"
#include "machine/posix/pc_glyphs.h"
#include "machine/posix/terminal_kind.h"

namespace {

const char magic[] = "QVSCREEN";
const char temporarySuffix[] = ".tmp";
const size_t pathCapacity = 4096;

volatile sig_atomic_t requested = 0;

struct Snapshot {
    bool wanted;
    bool monoAdapter;  // what the adapter will be before the program asks
    char path[pathCapacity];
    char temporary[pathCapacity + sizeof temporarySuffix];
    int failure;  // errno of the first write that failed, 0 while none did
    uint8_t bytes[snapshotSize];

    Snapshot();
};

Snapshot snapshot;

void onRequest(int) {
    requested = 1;
}

void putWord(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>(value >> 8);
}

// Signal-safe: open, write, close, rename and unlink only.
void writeFile() {
    VideoHostState video;
    videoHostState(video);
    if (video.mode != videoModeColourText && video.mode != videoModeMonoText) {
        // The program has not asked for the screen: it is as DOS left it.
        video.mode = snapshot.monoAdapter ? videoModeMonoText : videoModeColourText;
        video.cursorShape = snapshot.monoAdapter ? cursorShapeMono : cursorShapeColour;
    }
    snapshotEncode(video, pcActiveCodePage(), snapshot.bytes);
    const int descriptor = open(snapshot.temporary, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (descriptor < 0) {
        if (snapshot.failure == 0) {
            snapshot.failure = errno;
        }
        return;
    }
    const bool written =
        hostWriteAll(descriptor, reinterpret_cast<const char*>(snapshot.bytes), snapshotSize);
    const int writeError = errno;
    if (close(descriptor) != 0 || !written || std::rename(snapshot.temporary, snapshot.path) != 0) {
        if (snapshot.failure == 0) {
            snapshot.failure = written ? errno : writeError;
        }
        unlink(snapshot.temporary);
    }
}

void writeText(const char* text) {
    hostWriteAll(STDERR_FILENO, text, strlen(text));
}

// After the terminal is given back (its own exit hook is installed later,
// so it runs first): the last picture, and the reason should any picture
// have failed, where the user can read it.
void onExit() {
    snapshotAtEnd();
    if (snapshot.failure != 0) {
        writeText("QUARVEL_PC_SNAPSHOT: cannot write ");
        writeText(snapshot.path);
        writeText(": ");
        writeText(strerror(snapshot.failure));
        writeText("\n");
    }
}

Snapshot::Snapshot() : wanted(false), monoAdapter(false), path(), temporary(), failure(0), bytes() {
    const char* value = getenv("QUARVEL_PC_SNAPSHOT");
    if (value == nullptr || value[0] == '\0') {
        return;
    }
    if (strlen(value) >= pathCapacity) {
        writeText("QUARVEL_PC_SNAPSHOT: the file name is too long; no pictures are taken\n");
        return;
    }
    strcpy(path, value);
    strcpy(temporary, value);
    strcat(temporary, temporarySuffix);
    monoAdapter = !terminalShowsColour();
    wanted = true;
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = onRequest;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &action, nullptr);
    atexit(onExit);
}

}  // namespace

void snapshotEncode(const VideoHostState& video, uint16_t codePage, uint8_t* out) {
    memset(out, 0, snapshotHeaderSize);
    memcpy(out, magic, 8);
    out[8] = snapshotVersion;
    out[9] = static_cast<uint8_t>(snapshotHeaderSize);
    putWord(out + 10, codePage);
    out[12] = video.mode;
    out[13] = static_cast<uint8_t>(videoColumns);
    out[14] = static_cast<uint8_t>(videoRows);
    out[15] = video.cursorRow;
    out[16] = video.cursorColumn;
    putWord(out + 18, video.cursorShape);
    memcpy(out + snapshotHeaderSize, video.cells, videoMemorySize);
}

void snapshotPoll() {
    if (requested && snapshot.wanted) {
        requested = 0;
        writeFile();
    }
}

void snapshotAtEnd() {
    if (snapshot.wanted) {
        snapshot.wanted = false;  // one last picture, whichever way the end comes
        writeFile();
    }
}
