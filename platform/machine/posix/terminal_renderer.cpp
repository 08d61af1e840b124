/*
 * Turns an 80 by 25 grid of character and attribute pairs into the escape sequences that bring a
 * terminal up to date. render compares the new cells with the copy kept from its last call and
 * sends the changed ones, while moveTo, setAttribute and drawCell record where the terminal's
 * cursor and colours now stand, so that needless sequences are left out. The bytes gather in the
 * caller's buffer through Writer. configure drops the kept picture when the terminal or its mode
 * changes, and the next render then clears and repaints.
 */
#include "platform/machine/posix/terminal_renderer.h"

#include <cstring>

#include "platform/machine/posix/pc_glyphs.h"

namespace {

const uint16_t pcColumns = 80;
const uint16_t pcRows = 25;

// Unchanged cells between two changed ones on a row are sent again rather
// than jumped over when that is shorter than a cursor move.
const int16_t gapWorthBridging = 4;

const char smallTerminalNotice[] = "Make the terminal at least 80 x 25";

// The PC numbers its colours blue 1, green 2, cyan 3, red 4, magenta 5,
// brown 6; ANSI numbers them red 1, green 2, yellow 3, blue 4, magenta 5,
// cyan 6.
const uint8_t ansiForPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// What the monochrome adapter does with an attribute: black on black is
// invisible, black on grey is inverse, blue on black underlined, bit 3
// bright, every other attribute normal.
bool monoInvisible(uint8_t attribute) {
    // The mask drops the bright bit (3) and the blink bit (7), so 0x08 and 0x88 count as black on
    // black too.
    return (attribute & 0x77) == 0x00;
}

bool monoInverse(uint8_t attribute) {
    return (attribute & 0x77) == 0x70;
}

bool monoUnderlined(uint8_t attribute) {
    return (attribute & 0x77) == 0x01;
}

}  // namespace

// Collects output in a buffer it does not own; a byte that finds no room is dropped, so length
// never passes room.
class TerminalRenderer::Writer {
public:
    Writer(char* buffer, size_t capacity) : out(buffer), room(capacity), length(0) {}

    void put(const char* text) {
        while (*text != '\0') {
            put(*text++);
        }
    }

    void put(char byte) {
        if (length < room) {
            out[length++] = byte;
        }
    }

    void putNumber(unsigned value) {
        char digits[8];
        int count = 0;
        // Digits come out lowest first and are sent in reverse: 25 is stored as 5, 2. Testing
        // after the first digit lets 0 still give one.
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0 && count < 8);
        while (count > 0) {
            put(digits[--count]);
        }
    }

    size_t size() const { return length; }

private:
    char* out;
    size_t room;
    size_t length;
};

const size_t TerminalRenderer::outputCapacity;

TerminalRenderer::TerminalRenderer()
    : columns(pcColumns),
      rows(pcRows),
      mono(false),
      codePage(437),
      valid(false),
      attribute(-1),
      cursorRow(-1),
      cursorColumn(-1),
      cursorVisible(true) {
    std::memset(shown, 0, sizeof shown);
}

void TerminalRenderer::configure(uint16_t newColumns, uint16_t newRows, bool newMono,
                                 uint16_t newCodePage) {
    if (newColumns == 0 || newRows == 0) {
        // A terminal that does not tell its size is taken to fit the PC.
        newColumns = pcColumns;
        newRows = pcRows;
    }
    if (newColumns != columns || newRows != rows || newMono != mono || newCodePage != codePage) {
        columns = newColumns;
        rows = newRows;
        mono = newMono;
        codePage = newCodePage;
        invalidate();
    }
}

void TerminalRenderer::invalidate() {
    valid = false;
}

bool TerminalRenderer::noticeShown() const {
    return columns < pcColumns || rows < pcRows;
}

uint16_t TerminalRenderer::visibleRows() const {
    if (!noticeShown()) {
        return pcRows;
    }
    // The bottom line is kept for the notice: a 60 by 25 terminal shows 24 rows of the picture, a
    // 60 by 30 one all 25. configure never stores 0 rows, so the subtraction cannot wrap.
    const uint16_t above = static_cast<uint16_t>(rows - 1);
    return above < pcRows ? above : pcRows;
}

uint16_t TerminalRenderer::visibleColumns() const {
    return columns < pcColumns ? columns : pcColumns;
}

// Rows and columns count from 0 here and from 1 in the sequence, where a missing column means 1:
// row 4 gives ESC[5H at column 0 and ESC[5;10H at column 9.
void TerminalRenderer::moveTo(Writer& writer, uint16_t row, uint16_t column) {
    writer.put("\x1b[");
    writer.putNumber(row + 1u);
    if (column > 0) {
        writer.put(';');
        writer.putNumber(column + 1u);
    }
    writer.put('H');
    cursorRow = static_cast<int16_t>(row);
    cursorColumn = static_cast<int16_t>(column);
}

void TerminalRenderer::setAttribute(Writer& writer, uint8_t wanted) {
    // An attribute of -1 means the terminal's colours are not known; it equals no byte, so the
    // next cell sends its full sequence.
    if (attribute == wanted) {
        return;
    }
    attribute = wanted;
    const bool blink = (wanted & 0x80) != 0;
    if (mono) {
        writer.put("\x1b[0");
        if (monoInverse(wanted)) {
            writer.put(";7");
        } else if (!monoInvisible(wanted)) {
            if (wanted & 0x08) {
                writer.put(";1");
            }
            if (monoUnderlined(wanted)) {
                writer.put(";4");
            }
        }
        if (blink) {
            writer.put(";5");
        }
        writer.put('m');
        return;
    }
    // The high bit of the background is blink, as the PC's text mode has it
    // unless a program reprograms the adapter.
    const uint8_t foreground = wanted & 0x0F;
    const uint8_t background = (wanted >> 4) & 0x07;
    writer.put("\x1b[0;");
    if (blink) {
        writer.put("5;");
    }
    // Attribute 0x1E has foreground 14, which is bright with PC colour 6, and background 1: 90 + 3
    // and 40 + 4 give ESC[0;93;44m.
    writer.putNumber((foreground & 0x08 ? 90u : 30u) + ansiForPc[foreground & 0x07]);
    writer.put(';');
    writer.putNumber(40u + ansiForPc[background]);
    writer.put('m');
}

void TerminalRenderer::drawCell(Writer& writer, const uint8_t* cells, uint16_t index) {
    const uint8_t character = cells[2 * index];
    const uint8_t cellAttribute = cells[2 * index + 1];
    setAttribute(writer, cellAttribute);
    uint16_t glyph = pcGlyphIn(codePage, character);
    // A control code would act on the terminal instead of filling a cell, and the cursor column
    // counted below would be wrong.
    if (glyph < 0x20 || glyph == 0x7F || (mono && monoInvisible(cellAttribute))) {
        glyph = ' ';
    }
    char encoded[4];
    const int length = pcEncodeUtf8(glyph, encoded);
    for (int i = 0; i < length; ++i) {
        writer.put(encoded[i]);
    }
    // Past the terminal's last column the cursor stays put or wraps,
    // depending on the terminal: its place is then unknown.
    ++cursorColumn;
    if (cursorColumn >= static_cast<int16_t>(columns)) {
        cursorColumn = -1;
    }
}

void TerminalRenderer::drawNotice(Writer& writer) {
    moveTo(writer, static_cast<uint16_t>(rows - 1), 0);
    writer.put("\x1b[0;7m");
    uint16_t length = 0;
    for (const char* at = smallTerminalNotice; *at != '\0' && length < columns; ++at) {
        writer.put(*at);
        ++length;
    }
    writer.put("\x1b[0m\x1b[K");
    // The notice set its colours without setAttribute, so the recorded attribute no longer holds.
    attribute = -1;
    cursorColumn = length < columns ? static_cast<int16_t>(length) : -1;
}

size_t TerminalRenderer::render(const uint8_t* cells, const TerminalCursor& cursor, char* out) {
    Writer writer(out, outputCapacity);
    const bool full = !valid;
    const uint16_t shownRows = visibleRows();
    const uint16_t shownColumns = visibleColumns();

    if (full) {
        writer.put("\x1b[0m\x1b[2J");
        attribute = -1;
        cursorRow = -1;
        cursorColumn = -1;
        cursorVisible = true;  // not known: make sure it is switched off
    }

    bool drawing = false;
    for (uint16_t row = 0; row < shownRows; ++row) {
        for (uint16_t column = 0; column < shownColumns; ++column) {
            // The stride stays 80 even on a narrower terminal: row 2, column 5 is cell 165, bytes
            // 330 and 331.
            const uint16_t index = static_cast<uint16_t>(row * pcColumns + column);
            if (!full && cells[2 * index] == shown[2 * index] &&
                cells[2 * index + 1] == shown[2 * index + 1]) {
                continue;
            }
            if (!drawing) {
                drawing = true;
                // A visible cursor would run along the row being drawn.
                if (cursorVisible) {
                    writer.put("\x1b[?25l");
                    cursorVisible = false;
                }
            }
            // With the cursor at column 10 and the next changed cell at 13, cells 10 to 12 are
            // sent again and the cursor arrives by itself. This is done only if they all have the
            // attribute in force, as a colour change would cost more than the move it saves.
            bool bridged = false;
            if (cursorRow == static_cast<int16_t>(row) && cursorColumn >= 0 &&
                cursorColumn < static_cast<int16_t>(column) &&
                static_cast<int16_t>(column) - cursorColumn <= gapWorthBridging) {
                bridged = true;
                for (int16_t gap = cursorColumn; gap < static_cast<int16_t>(column); ++gap) {
                    if (cells[2 * (row * pcColumns + gap) + 1] != attribute) {
                        bridged = false;
                        break;
                    }
                }
                if (bridged) {
                    for (int16_t gap = cursorColumn; gap < static_cast<int16_t>(column); ++gap) {
                        drawCell(writer, cells, static_cast<uint16_t>(row * pcColumns + gap));
                    }
                }
            }
            if (!bridged && (cursorRow != static_cast<int16_t>(row) ||
                             cursorColumn != static_cast<int16_t>(column))) {
                moveTo(writer, row, column);
            }
            drawCell(writer, cells, index);
        }
    }
    // Cells outside a small terminal are recorded too, though not sent. That works because a new
    // size reaches configure, which forces a full repaint.
    std::memcpy(shown, cells, sizeof shown);

    // Later frames leave the notice's line alone, so it is drawn only after a clear.
    if (full && noticeShown()) {
        drawNotice(writer);
    }

    const bool cursorWanted =
        cursor.visible && cursor.row < shownRows && cursor.column < shownColumns;
    if (cursorWanted) {
        if (cursorRow != cursor.row || cursorColumn != cursor.column) {
            moveTo(writer, cursor.row, cursor.column);
        }
        if (!cursorVisible) {
            writer.put("\x1b[?25h");
            cursorVisible = true;
        }
    } else if (cursorVisible) {
        writer.put("\x1b[?25l");
        cursorVisible = false;
    }
    valid = true;
    return writer.size();
}
