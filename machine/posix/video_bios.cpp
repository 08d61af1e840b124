// INT 10h and the text video memory of the PC, on a host that shows them on
// a terminal.  The adapter is chosen when the program first asks for the
// video services: a colour adapter (mode 3) when the terminal shows
// colours, a monochrome one (mode 7) when it does not or the user asked for
// none, so that the program's monochrome handling really runs.
#include "machine/bios_video.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "machine/posix/terminal_kind.h"
#include "machine/posix/terminal_session.h"
#include "machine/posix/video_host.h"

namespace {

// The memory holds blanks in the normal attribute from the start, as a PC
// screen does after DOS has cleared it.  Built at compile time, so it is
// ready before any other static object asks for its address.
struct VideoMemory {
    uint8_t bytes[videoMemorySize];
    constexpr VideoMemory() : bytes() {
        for (uint16_t i = 0; i < videoMemorySize; i += 2) {
            bytes[i] = 0x20;
            bytes[i + 1] = 0x07;
        }
    }
};

VideoMemory videoMemoryBytes;

const uint8_t videoPages = 8;

struct Adapter {
    bool ready;
    bool mono;
    uint8_t mode;
    uint16_t cursorShape;
    uint8_t cursorRow[videoPages];
    uint8_t cursorColumn[videoPages];
};

Adapter adapter;

void clearScreen() {
    for (uint16_t i = 0; i < videoMemorySize; i += 2) {
        videoMemoryBytes.bytes[i] = 0x20;
        videoMemoryBytes.bytes[i + 1] = 0x07;
    }
    for (uint8_t page = 0; page < videoPages; ++page) {
        adapter.cursorRow[page] = 0;
        adapter.cursorColumn[page] = 0;
    }
    adapter.cursorShape = adapter.mode == videoModeMonoText ? cursorShapeMono : cursorShapeColour;
}

// The first call of any video service finds the adapter and takes the
// terminal over; until then the program has not claimed the screen (SYNC
// and SHOW never do) and the terminal stays as the user left it.
void ensureAdapter() {
    if (adapter.ready) {
        return;
    }
    adapter.ready = true;
    adapter.mono = !terminalShowsColour();
    adapter.mode = adapter.mono ? videoModeMonoText : videoModeColourText;
    adapter.cursorShape = adapter.mono ? cursorShapeMono : cursorShapeColour;
    terminalTakeScreen();
}

}  // namespace

uint8_t* videoMemory(uint16_t segment) {
    if (segment == videoSegmentColour || segment == videoSegmentMono) {
        return videoMemoryBytes.bytes;
    }
    return nullptr;
}

uint8_t biosGetVideoMode() {
    ensureAdapter();
    return adapter.mode;
}

void biosSetVideoMode(uint8_t mode) {
    ensureAdapter();
    if (mode != videoModeColourText && mode != videoModeMonoText) {
        return;
    }
    // A monochrome adapter has no colour mode; its BIOS leaves it in 7.
    adapter.mode = adapter.mono ? videoModeMonoText : mode;
    clearScreen();
}

void biosSetCursorShape(uint16_t shape) {
    ensureAdapter();
    adapter.cursorShape = shape;
}

void biosSetCursorPosition(uint8_t page, uint8_t row, uint8_t column) {
    ensureAdapter();
    if (page < videoPages) {
        adapter.cursorRow[page] = row;
        adapter.cursorColumn[page] = column;
    }
}

void biosScrollWindow(bool up, uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left,
                      uint8_t bottom, uint8_t right) {
    ensureAdapter();
    // A window past the screen's edge stops at it, as the adapter's does.
    if (bottom >= videoRows) {
        bottom = videoRows - 1;
    }
    if (right >= videoColumns) {
        right = videoColumns - 1;
    }
    if (top > bottom || left > right) {
        return;
    }
    uint8_t height = static_cast<uint8_t>(bottom - top + 1);
    if (lines == 0 || lines > height) {
        lines = height;
    }
    uint8_t* bytes = videoMemoryBytes.bytes;
    const uint16_t width = static_cast<uint16_t>(2 * (right - left + 1));
    for (uint8_t k = 0; k < height; ++k) {
        // Up: row top + k takes row top + k + lines; down, from the bottom.
        uint8_t row = up ? static_cast<uint8_t>(top + k) : static_cast<uint8_t>(bottom - k);
        uint8_t* to = bytes + 2 * (row * videoColumns + left);
        if (k + lines < height) {
            uint8_t from =
                up ? static_cast<uint8_t>(row + lines) : static_cast<uint8_t>(row - lines);
            const uint8_t* source = bytes + 2 * (from * videoColumns + left);
            for (uint16_t i = 0; i < width; ++i) {
                to[i] = source[i];
            }
        } else {
            for (uint16_t i = 0; i < width; i += 2) {
                to[i] = 0x20;
                to[i + 1] = attribute;
            }
        }
    }
}

void videoHostState(VideoHostState& state) {
    state.cells = videoMemoryBytes.bytes;
    state.mode = adapter.mode;
    state.cursorShape = adapter.cursorShape;
    state.cursorRow = adapter.cursorRow[0];
    state.cursorColumn = adapter.cursorColumn[0];
}

uint16_t biosScreenColumns() {
    // The console of a command is the host terminal, whose width is the
    // user's to choose; the PC's own screen never reads this.
    struct winsize size;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 &&
        size.ws_col < videoColumns) {
        return size.ws_col;
    }
    return videoColumns;
}
