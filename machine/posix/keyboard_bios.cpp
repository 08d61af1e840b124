// INT 16h on a host whose keyboard is a terminal.  The BIOS keyboard buffer
// is the decoder's key queue, filled from standard input whenever the
// program looks at the keyboard.
//
// Looking at the keyboard is how a DOS program waits, so each look also
// brings the terminal up to date with the video memory; a look that finds
// no key gives the host a few milliseconds (as a multitasking host does for
// a DOS program that polls the keyboard) instead of spinning the processor.
// A look at the buffer in memory (the program checks for Esc in the middle
// of a transfer) takes what the terminal has sent and never waits.
#include "machine/bios_video.h"

#include <cerrno>
#include <ctime>

#include <poll.h>
#include <unistd.h>

#include "machine/posix/keyboard_decoder.h"
#include "machine/posix/pc_glyphs.h"
#include "machine/posix/terminal_session.h"

namespace {

const int inputDescriptor = STDIN_FILENO;

// How long a look at the keyboard that finds nothing waits for a key.
const int idleWaitMilliseconds = 10;
// How long readKey sleeps between looks while it waits.
const int readWaitMilliseconds = 100;

bool inputEnded = false;
struct timespec lastByteTime;

KeyboardDecoder& decoder() {
    static KeyboardDecoder keys(pcActiveCodePage());
    return keys;
}

long millisecondsSince(const struct timespec& then) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - then.tv_sec) * 1000L + (now.tv_nsec - then.tv_nsec) / 1000000L;
}

// Reads what the terminal has sent, waiting at most waitMilliseconds for
// the first byte.
void readInput(int waitMilliseconds) {
    KeyboardDecoder& keys = decoder();
    for (;;) {
        int timeout = waitMilliseconds;
        if (keys.incomplete()) {
            const long left = keys.escapeWait() - millisecondsSince(lastByteTime);
            if (left <= 0) {
                keys.timeOut();
                return;
            }
            if (left < timeout) {
                timeout = static_cast<int>(left);
            }
        }
        if (inputEnded) {
            return;
        }
        struct pollfd input = {inputDescriptor, POLLIN, 0};
        const int ready = poll(&input, 1, timeout);
        if (ready < 0) {
            return;  // a signal (a resize, say): the caller looks again
        }
        if (ready == 0) {
            if (keys.incomplete() && millisecondsSince(lastByteTime) >= keys.escapeWait()) {
                keys.timeOut();
            }
            return;
        }
        if (input.revents & POLLNVAL) {
            inputEnded = true;
            return;
        }
        uint8_t bytes[256];
        const ssize_t count = read(inputDescriptor, bytes, sizeof bytes);
        if (count > 0) {
            if (keys.incomplete()) {
                keys.noteGap(static_cast<uint32_t>(millisecondsSince(lastByteTime)), bytes[0]);
            }
            keys.feed(bytes, static_cast<size_t>(count));
            clock_gettime(CLOCK_MONOTONIC, &lastByteTime);
            if (keys.takeOverflow()) {
                // The buffer is full, as the PC's beeps to say so.
                terminalBell();
            }
            if (keys.keyWaiting() && !keys.incomplete()) {
                return;
            }
            waitMilliseconds = 0;
            continue;
        }
        if (count == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            // End of input, or the terminal hung up.
            inputEnded = true;
        }
        return;
    }
}

void prepare() {
    terminalTakeKeyboard();
    terminalWatchInterrupt();
}

}  // namespace

bool biosKeystrokeStatus() {
    prepare();
    terminalRefresh();
    readInput(0);
    if (!decoder().keyWaiting()) {
        readInput(idleWaitMilliseconds);
    }
    if (!decoder().keyWaiting() && inputEnded) {
        terminalHangUp();
    }
    return decoder().keyWaiting();
}

bool biosKeyBuffered() {
    prepare();
    readInput(0);
    if (!decoder().keyWaiting() && inputEnded) {
        terminalHangUp();
    }
    return decoder().keyWaiting();
}

uint16_t biosReadKeystroke() {
    prepare();
    while (!decoder().keyWaiting()) {
        terminalRefresh();
        readInput(readWaitMilliseconds);
        if (!decoder().keyWaiting() && inputEnded) {
            terminalHangUp();
        }
    }
    return decoder().takeKey();
}

// A terminal reports keys, not the state of the Shift keys: there is no
// way to know whether Shift is held while nothing is typed, so the flags
// read as released.  Shifted keys still arrive with their own codes (a
// capital letter, Shift+Tab, Shift+F1).
uint8_t biosShiftFlags() {
    return 0;
}
