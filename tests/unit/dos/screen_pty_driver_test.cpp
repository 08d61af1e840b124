// A small program on the real screen and keyboard services, driven from a
// pseudo-terminal by tests/e2e/test_terminal_pty.py: it draws a known
// picture through DosScreen and shows the code of every key DosKeyboard
// reads, until Q is typed.  Run on its own (without QUARVEL_PTY_DRIVER=1)
// it has no terminal to drive and is skipped.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "dos/dos_keyboard.h"
#include "dos/dos_screen.h"
#include "machine/machine.h"

namespace {

void putText(DosScreen& screen, int row, int column, const char* text, uint8_t attribute) {
    for (; *text != '\0'; ++text, ++column) {
        screen.putCell(static_cast<uint16_t>(row * 80 + column), static_cast<uint8_t>(*text),
                       attribute);
    }
}

void fillRow(DosScreen& screen, int row, uint8_t attribute) {
    for (int column = 0; column < 80; ++column) {
        screen.putCell(static_cast<uint16_t>(row * 80 + column), ' ', attribute);
    }
}

void drawPicture(DosScreen& screen) {
    fillRow(screen, 0, 0x1F);
    putText(screen, 0, 1, "QUARVEL screen check", 0x1F);
    putText(screen, 0, 70, "right end", 0x1F);
    // The sixteen foreground colours, then the eight backgrounds.
    for (int colour = 0; colour < 16; ++colour) {
        screen.putCell(static_cast<uint16_t>(2 * 80 + colour), static_cast<uint8_t>('A' + colour),
                       static_cast<uint8_t>(colour));
    }
    for (int colour = 0; colour < 8; ++colour) {
        screen.putCell(static_cast<uint16_t>(3 * 80 + colour), static_cast<uint8_t>('a' + colour),
                       static_cast<uint8_t>(colour << 4 | 0x0F));
    }
    const uint8_t glyphs[] = {0x10, 0x1A, 0xC4, 0xB3, 0x82, 0x85, 0x01, 0xDB};
    for (int i = 0; i < 8; ++i) {
        screen.putCell(static_cast<uint16_t>(5 * 80 + i), glyphs[i], 0x07);
    }
    putText(screen, 7, 0, "Keys read: 0", 0x0E);
    fillRow(screen, 24, 0x70);
    putText(screen, 24, 1, "Q", 0x74);
    putText(screen, 24, 3, "Quit  C Cursor  H Hide", 0x70);
    screen.putCell(1999, 'Z', 0x4F);
    screen.present();
}

}  // namespace

TEST(ScreenPtyDriver, DrawsAndEchoesKeys) {
    const char* driving = getenv("QUARVEL_PTY_DRIVER");
    if (driving == nullptr || strcmp(driving, "1") != 0) {
        GTEST_SKIP() << "run by test_terminal_pty.py in a pseudo-terminal";
    }
    static DosScreen screen(true);
    static DosKeyboard keyboard;
    keyboard.begin();
    screen.open();
    screen.hideCursor();
    drawPicture(screen);

    unsigned count = 0;
    for (;;) {
        while (!keyboard.keyReady()) {
            hostRefreshScreen();
        }
        const uint16_t key = keyboard.readKey();
        ++count;
        char line[40];
        snprintf(line, sizeof line, "Keys read: %u, last %04X   ", count, key);
        putText(screen, 7, 0, line, 0x0E);
        snprintf(line, sizeof line, "%04X", key);
        putText(screen, 8 + static_cast<int>(count % 10), 0, line, 0x07);
        screen.present();
        if (key == 0x1051) {  // Q
            break;
        }
        if (key == 0x2E43) {  // C
            biosSetCursorShape(cursorShapeColour);
            screen.setCursor(7, 40);
        } else if (key == 0x2348) {  // H
            screen.hideCursor();
        }
    }
    screen.close();
    keyboard.end();
}
