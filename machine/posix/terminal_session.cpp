#include "machine/posix/terminal_session.h"

#include "machine/posix/host_write.h"
#include "machine/posix/interrupt_key.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "machine/bios_video.h"
#include "machine/posix/host_charset.h"
#include "machine/posix/pc_glyphs.h"
#include "machine/posix/screen_snapshot.h"
#include "machine/posix/terminal_renderer.h"
#include "machine/posix/video_host.h"

namespace {

// Alternate screen (which saves the user's screen and cursor), autowrap off
// so that the bottom-right cell never scrolls, cursor off until the BIOS
// shape says otherwise.
const char enterSequence[] = "\x1b[?1049h\x1b[?7l\x1b[?25l";
// CAN first: a signal may arrive in the middle of an escape sequence, and
// CAN makes the terminal drop what it has of it.  The screen is cleared and
// the cursor put home before the alternate screen is left: a terminal
// without one (the Linux console, tmux with alternate-screen off, many
// serial terminals) then shows the blank screen that DOS leaves, and one
// with it brings the user's screen back as it was.
const char leaveSequence[] = "\x18\x1b[0m\x1b[2J\x1b[H\x1b[?25h\x1b[?7h\x1b[?1049l";

const int inputDescriptor = STDIN_FILENO;

// Shared with the signal handlers, hence plain flags.
volatile sig_atomic_t screenWanted = 0;    // the program has taken the screen
volatile sig_atomic_t keyboardWanted = 0;  // ... the keyboard
volatile sig_atomic_t screenActive = 0;    // the terminal is in our state now
volatile sig_atomic_t keyboardActive = 0;
volatile sig_atomic_t redrawNeeded = 0;  // back from a stop: contents unknown
volatile sig_atomic_t sizeChanged = 1;   // the terminal's size must be asked again
volatile sig_atomic_t outputDescriptor = -1;
bool outputChosen = false;
bool keyboardChecked = false;
uint16_t terminalColumns = 0;
uint16_t terminalRows = 0;
bool outputBroken = false;
bool handlersInstalled = false;
struct termios savedInput;

TerminalRenderer renderer;
char renderBuffer[TerminalRenderer::outputCapacity];

// Signal-safe.  False when the terminal took not everything.
bool writeRaw(int descriptor, const char* data, size_t length) {
    return hostWriteAll(descriptor, data, length);
}

bool writeOutput(const char* data, size_t length) {
    return writeRaw(outputDescriptor, data, length);
}

// Signal-safe: write(2) and tcsetattr(3) only.
void applyKeyboard() {
    if (!keyboardWanted || keyboardActive) {
        return;
    }
    struct termios raw = savedInput;
    // Keys one by one and unechoed; Enter stays CR, Ctrl-S and Ctrl-Q are
    // keys rather than flow control, Ctrl-V is not a quoting prefix.  ISIG
    // stays: Ctrl-C is Ctrl-Break, Ctrl-Z suspends, Ctrl-\ quits.  NOFLSH:
    // a Ctrl-C must not throw away picture bytes that were written but not
    // yet shown, or the terminal would lag behind what the renderer
    // believes it shows, and only changes are sent from then on.
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | IEXTEN));
    raw.c_lflag |= NOFLSH;
    raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR | IXON));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(inputDescriptor, TCSADRAIN, &raw);
    keyboardActive = 1;
}

void applyScreen() {
    if (!screenWanted || screenActive) {
        return;
    }
    if (outputDescriptor >= 0) {
        writeRaw(outputDescriptor, enterSequence, sizeof enterSequence - 1);
    }
    screenActive = 1;
    redrawNeeded = 1;
}

void releaseTerminal() {
    if (screenActive) {
        screenActive = 0;
        if (outputDescriptor >= 0) {
            writeRaw(outputDescriptor, leaveSequence, sizeof leaveSequence - 1);
        }
    }
    if (keyboardActive) {
        keyboardActive = 0;
        tcsetattr(inputDescriptor, TCSADRAIN, &savedInput);
    }
}

void setDefaultAction(int signalNumber) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
}

// A signal that ends the program: give the terminal back, then let the
// signal do what it would have done, so that the parent sees the real cause.
void onEndingSignal(int signalNumber) {
    const int savedErrno = errno;
    screenWanted = 0;
    keyboardWanted = 0;
    releaseTerminal();
    snapshotAtEnd();
    setDefaultAction(signalNumber);
    raise(signalNumber);  // delivered as soon as this handler returns
    errno = savedErrno;
}

void installHandler(int signalNumber, void (*handler)(int), int flags) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signalNumber, &action, nullptr);
}

// Ctrl-Z: the shell gets its terminal back while we are stopped, and ours
// is set up again when we continue.
void onSuspend(int) {
    const int savedErrno = errno;
    releaseTerminal();
    setDefaultAction(SIGTSTP);
    sigset_t suspend;
    sigemptyset(&suspend);
    sigaddset(&suspend, SIGTSTP);
    sigset_t previous;
    raise(SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &suspend, &previous);  // stops here
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    installHandler(SIGTSTP, onSuspend, SA_RESTART);
    applyKeyboard();
    applyScreen();
    errno = savedErrno;
}

// Continued after a stop we did not see coming (SIGSTOP): whatever the
// shell did to the terminal meanwhile, ours is set up again and redrawn.
void onContinue(int) {
    const int savedErrno = errno;
    if (keyboardWanted && keyboardActive) {
        keyboardActive = 0;
    }
    applyKeyboard();
    redrawNeeded = 1;
    sizeChanged = 1;
    errno = savedErrno;
}

// A terminal may rewrap or cut its contents when resized: everything is
// cleared and drawn again, at the new size.
void onResize(int) {
    sizeChanged = 1;
    redrawNeeded = 1;
}

bool actionIsDefault(int signalNumber) {
    struct sigaction current;
    if (sigaction(signalNumber, nullptr, &current) != 0) {
        return false;
    }
    return (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL;
}

// Signals are taken over only where nothing else has claimed them: an
// ignored SIGHUP (nohup) stays ignored, a sanitizer's SIGSEGV report stays.
void installIfDefault(int signalNumber, void (*handler)(int), int flags) {
    if (actionIsDefault(signalNumber)) {
        installHandler(signalNumber, handler, flags);
    }
}

const int endingSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGABRT,
                             SIGSEGV, SIGBUS, SIGFPE,  SIGILL};

void onExit() {
    screenWanted = 0;
    keyboardWanted = 0;
    releaseTerminal();
}

void installHandlers() {
    if (handlersInstalled) {
        return;
    }
    handlersInstalled = true;
    for (size_t i = 0; i < sizeof endingSignals / sizeof endingSignals[0]; ++i) {
        installIfDefault(endingSignals[i], onEndingSignal, 0);
    }
    interruptEndWith(onEndingSignal);
    installIfDefault(SIGTSTP, onSuspend, SA_RESTART);
    installIfDefault(SIGCONT, onContinue, SA_RESTART);
    installIfDefault(SIGWINCH, onResize, SA_RESTART);
    atexit(onExit);
}

void measureTerminal(uint16_t& columns, uint16_t& rows) {
    columns = 0;
    rows = 0;
    struct winsize size;
    if (outputDescriptor >= 0 && ioctl(outputDescriptor, TIOCGWINSZ, &size) == 0) {
        columns = size.ws_col;
        rows = size.ws_row;
    }
}

}  // namespace

void terminalUseOutput(int descriptor) {
    if (!screenWanted) {
        outputDescriptor = descriptor;
        outputChosen = true;
    }
}

void terminalTakeKeyboard() {
    if (keyboardChecked) {
        return;
    }
    keyboardChecked = true;
    installHandlers();
    if (tcgetattr(inputDescriptor, &savedInput) != 0) {
        return;  // not a terminal: the bytes are read as they come
    }
    keyboardWanted = 1;
    applyKeyboard();
}

void terminalTakeScreen() {
    if (screenWanted) {
        return;
    }
    installHandlers();
    if (!outputChosen) {
        outputDescriptor = isatty(STDOUT_FILENO) ? STDOUT_FILENO : -1;
        outputChosen = true;
    }
    if (outputDescriptor >= 0) {
        // Typed keys must not echo into the picture.
        terminalTakeKeyboard();
    }
    screenWanted = 1;
    applyScreen();
}

void terminalRefresh() {
    snapshotPoll();
    if (!screenActive || outputDescriptor < 0 || outputBroken) {
        return;
    }
    if (redrawNeeded) {
        redrawNeeded = 0;
        renderer.invalidate();
    }
    if (sizeChanged) {
        sizeChanged = 0;
        measureTerminal(terminalColumns, terminalRows);
    }
    VideoHostState video;
    videoHostState(video);
    renderer.configure(terminalColumns, terminalRows, video.mode == videoModeMonoText,
                       pcActiveCodePage(), hostCharset());
    TerminalCursor cursor;
    cursor.visible = (video.cursorShape & cursorShapeOff) == 0;
    cursor.row = video.cursorRow;
    cursor.column = video.cursorColumn;
    const size_t length = renderer.render(video.cells, cursor, renderBuffer);
    if (length > 0 && !writeOutput(renderBuffer, length)) {
        // The terminal is gone; the program goes on until it learns so from
        // the keyboard or a hang-up.
        outputBroken = true;
    }
}

void terminalBell() {
    if (screenActive && outputDescriptor >= 0 && !outputBroken) {
        writeOutput("\a", 1);
    }
}

void terminalWatchInterrupt() {
    interruptEndWith(onEndingSignal);
}

void terminalHangUp() {
    screenWanted = 0;
    keyboardWanted = 0;
    releaseTerminal();
    snapshotAtEnd();
    setDefaultAction(SIGHUP);
    raise(SIGHUP);
    _exit(128 + SIGHUP);
}
