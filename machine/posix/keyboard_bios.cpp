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
//
// Only as many bytes are read as the buffer has room for: the rest of a
// burst (a held key on a fast link, a paste) waits in the terminal, which
// holds far more than the PC's buffer, until the program has taken keys.
#include "machine/bios_keyboard.h"

#include <cerrno>
#include <ctime>

#include <poll.h>
#include <unistd.h>

#include "machine/posix/host_charset.h"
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
// The last time a look found no byte waiting: the bytes read after it
// arrived no earlier, which bounds the gap that the link made.
struct timespec lastEmptyLook;

KeyboardDecoder& decoder() {
    static KeyboardDecoder keys(pcActiveCodePage(), hostCharset());
    return keys;
}

long millisecondsSince(const struct timespec& then) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - then.tv_sec) * 1000L + (now.tv_nsec - then.tv_nsec) / 1000000L;
}

long millisecondsBetween(const struct timespec& from, const struct timespec& to) {
    return (to.tv_sec - from.tv_sec) * 1000L + (to.tv_nsec - from.tv_nsec) / 1000000L;
}

// Reads what the terminal has sent, waiting at most waitMilliseconds for
// the first byte.
void readInput(int waitMilliseconds) {
    KeyboardDecoder& keys = decoder();
    for (;;) {
        const uint8_t room = keys.room();
        if (room == 0 || inputEnded) {
            // Whatever else was sent waits in the terminal.
            return;
        }
        int timeout = waitMilliseconds;
        bool waitOver = false;
        if (keys.incomplete() || keys.escapeUnsettled()) {
            const long limit =
                keys.incomplete() ? keys.escapeWait() : KeyboardDecoder::escapeWaitCeiling;
            const long left = limit - millisecondsSince(lastByteTime);
            if (left <= 0) {
                // One last look: a byte that came while the program was
                // busy still belongs to the sequence.
                waitOver = true;
                timeout = 0;
            } else if (left < timeout) {
                timeout = static_cast<int>(left);
            }
        }
        struct pollfd input = {inputDescriptor, POLLIN, 0};
        struct timespec before;
        clock_gettime(CLOCK_MONOTONIC, &before);
        const int ready = poll(&input, 1, timeout);
        if (ready < 0) {
            return;  // a signal (a resize, say): the caller looks again
        }
        if (ready == 0) {
            clock_gettime(CLOCK_MONOTONIC, &lastEmptyLook);
            if (keys.incomplete() &&
                (waitOver || millisecondsSince(lastByteTime) >= keys.escapeWait())) {
                keys.timeOut();
            } else if (!keys.incomplete() && keys.escapeUnsettled() &&
                       millisecondsSince(lastByteTime) >= KeyboardDecoder::escapeWaitCeiling) {
                keys.settleEscape();
            }
            return;
        }
        if (input.revents & POLLNVAL) {
            inputEnded = true;
            return;
        }

        uint8_t bytes[KeyboardDecoder::bufferSize];
        const size_t want = room;
        const ssize_t count = read(inputDescriptor, bytes, want);
        if (count > 0) {
            if (keys.incomplete() || keys.escapeUnsettled()) {
                // A poll that waited saw the byte arrive; one that did not
                // knows only that it came after the last empty look.
                struct timespec arrival;
                clock_gettime(CLOCK_MONOTONIC, &arrival);
                if (timeout == 0 || millisecondsBetween(before, arrival) < 1) {
                    arrival = lastEmptyLook;
                }
                const long gap = millisecondsBetween(lastByteTime, arrival);
                keys.noteGap(static_cast<uint32_t>(gap > 0 ? gap : 0), bytes[0]);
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

bool biosEscapeMeant() {
    prepare();
    KeyboardDecoder& keys = decoder();
    // A key waiting after the Esc shows the Esc stood alone; otherwise the
    // window in which a late sequence could still take it back is sat out.
    while (keys.escapeUnsettled() && !keys.keyWaiting() && !inputEnded) {
        readInput(readWaitMilliseconds);
    }
    keys.settleEscape();
    return !keys.takeEscapeRetracted();
}

// A terminal reports keys, not the state of the Shift keys: there is no
// way to know whether Shift is held while nothing is typed, so the flags
// read as released.  Shifted keys still arrive with their own codes (a
// capital letter, Shift+Tab, Shift+F1).
uint8_t biosShiftFlags() {
    return 0;
}
