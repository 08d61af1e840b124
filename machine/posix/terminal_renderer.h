// Turns the PC's text video memory into the bytes that bring an ANSI
// terminal up to date.  It remembers what the terminal shows, so each call
// sends only the cells that changed since the last one, and the colours,
// glyphs and cursor of the PC's text mode become their terminal forms.
//
// The 80 x 25 picture is drawn from the terminal's top-left corner and cut
// at its edges.  In a terminal with fewer than 25 rows the key legend (the
// last row) is left out and the status line stays in the terminal's last
// row, so that the program's messages and errors can always be read; the
// rows between are cut.  A terminal smaller than 80 x 25 shows the notice
// "Make the terminal at least 80 x 25", so the user knows why part of the
// picture is missing: in a spare row below the picture when there is one,
// else at the right end of the title bar.
//
// Nothing here touches a terminal: the caller writes the bytes, which keeps
// the rendering testable.
#ifndef QUARVEL_MACHINE_POSIX_TERMINAL_RENDERER_H
#define QUARVEL_MACHINE_POSIX_TERMINAL_RENDERER_H

#include <cstddef>
#include <cstdint>

#include "machine/posix/host_charset.h"

struct TerminalCursor {
    bool visible;
    uint8_t row;
    uint8_t column;
};

class TerminalRenderer {
public:
    // Room render needs at most: every cell with a move, a full colour
    // change and a three-byte glyph, plus the notice and the cursor.
    static const size_t outputCapacity = 2000 * 26 + 512;

    TerminalRenderer();

    // The terminal's size in cells (0 means unknown and is taken as 80 x
    // 25), whether only the monochrome attributes can be shown, the code
    // page whose glyphs the bytes stand for, and the terminal's character
    // set (in an 8-bit or ASCII set a glyph it lacks is drawn by its
    // look-alike, the frame by + - |).  A change redraws everything.
    void configure(uint16_t columns, uint16_t rows, bool mono, uint16_t codePage,
                   HostCharset charset = HostCharset::utf8);

    // The terminal's contents are no longer known (new terminal, resize,
    // return from a suspension): the next render clears it and draws all.
    void invalidate();

    // Writes into out (outputCapacity bytes) what brings the terminal from
    // its last known state to cells (4000 bytes of video memory) and the
    // cursor; returns the number of bytes written, 0 when nothing changed.
    size_t render(const uint8_t* cells, const TerminalCursor& cursor, char* out);

    // How many rows of the picture the terminal shows.
    uint16_t visibleRows() const;
    uint16_t visibleColumns() const;
    bool noticeShown() const;

private:
    class Writer;

    void drawCell(Writer& writer, const uint8_t* cells, uint16_t index);
    void moveTo(Writer& writer, uint16_t row, uint16_t column);
    void setAttribute(Writer& writer, uint8_t attribute);
    void drawNotice(Writer& writer);
    // Where a row of the picture stands on the terminal; -1 when it is not
    // shown.
    int16_t terminalRowOf(uint16_t pcRow) const;
    bool noticeInTitle() const;
    uint16_t noticeStart() const;

    uint16_t columns;
    uint16_t rows;
    bool mono;
    uint16_t codePage;
    HostCharset charset;
    bool valid;
    // What the terminal shows: the last cells drawn, the attribute in force
    // (-1 unknown), the cursor position (-1 unknown) and its visibility.
    uint8_t shown[4000];
    int16_t attribute;
    int16_t cursorRow;
    int16_t cursorColumn;
    bool cursorVisible;
};

#endif
