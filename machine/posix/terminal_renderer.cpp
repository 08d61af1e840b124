#include "machine/posix/terminal_renderer.h"

#include <cstring>

#include "machine/posix/pc_glyphs.h"

namespace {

const uint16_t pcColumns = 80;
const uint16_t pcRows = 25;

// Unchanged cells between two changed ones on a row are sent again rather
// than jumped over when that is shorter than a cursor move.
const int16_t gapWorthBridging = 4;

const char smallTerminalNotice[] = "Make the terminal at least 80 x 25";

// The row of the PC's screen that holds the status line and its messages.
const uint16_t statusRow = 23;

// The PC numbers its colours blue 1, green 2, cyan 3, red 4, magenta 5,
// brown 6; ANSI numbers them red 1, green 2, yellow 3, blue 4, magenta 5,
// cyan 6.
const uint8_t ansiForPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// What the monochrome adapter does with an attribute: black on black is
// invisible, black on grey is inverse, blue on black underlined, bit 3
// bright, every other attribute normal.
bool monoInvisible(uint8_t attribute) {
    return (attribute & 0x77) == 0x00;
}

bool monoInverse(uint8_t attribute) {
    return (attribute & 0x77) == 0x70;
}

bool monoUnderlined(uint8_t attribute) {
    return (attribute & 0x77) == 0x01;
}

}  // namespace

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
      charset(HostCharset::utf8),
      valid(false),
      attribute(-1),
      cursorRow(-1),
      cursorColumn(-1),
      cursorVisible(true) {
    std::memset(shown, 0, sizeof shown);
}

void TerminalRenderer::configure(uint16_t newColumns, uint16_t newRows, bool newMono,
                                 uint16_t newCodePage, HostCharset newCharset) {
    if (newColumns == 0 || newRows == 0) {
        // A terminal that does not tell its size is taken to fit the PC.
        newColumns = pcColumns;
        newRows = pcRows;
    }
    if (newColumns != columns || newRows != rows || newMono != mono || newCodePage != codePage ||
        newCharset != charset) {
        charset = newCharset;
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

bool TerminalRenderer::noticeInTitle() const {
    // With a row to spare below the picture the notice goes there; without
    // one it takes the right end of the title bar, so that the status line
    // (the program's messages and errors) is never what gets covered.
    return noticeShown() && rows <= pcRows;
}

uint16_t TerminalRenderer::noticeStart() const {
    const uint16_t length = static_cast<uint16_t>(sizeof smallTerminalNotice - 1);
    const uint16_t shownColumns = visibleColumns();
    return shownColumns > length ? static_cast<uint16_t>(shownColumns - length) : 0;
}

int16_t TerminalRenderer::terminalRowOf(uint16_t pcRow) const {
    if (rows >= pcRows) {
        return static_cast<int16_t>(pcRow);
    }
    // Too few rows: the key legend (the last row) is left out and the
    // status line takes the terminal's last row, right under what fits of
    // the rows above it.
    const uint16_t last = static_cast<uint16_t>(rows - 1);
    if (pcRow == statusRow) {
        return static_cast<int16_t>(last);
    }
    if (pcRow < last && pcRow < statusRow) {
        return static_cast<int16_t>(pcRow);
    }
    return -1;
}

uint16_t TerminalRenderer::visibleRows() const {
    uint16_t count = 0;
    for (uint16_t row = 0; row < pcRows; ++row) {
        if (terminalRowOf(row) >= 0) {
            ++count;
        }
    }
    return count;
}

uint16_t TerminalRenderer::visibleColumns() const {
    return columns < pcColumns ? columns : pcColumns;
}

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
    if (glyph < 0x20 || glyph == 0x7F || (mono && monoInvisible(cellAttribute))) {
        glyph = ' ';
    }
    char encoded[4];
    const int length = hostEncode(charset, glyph, encoded);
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
    const bool inTitle = noticeInTitle();
    const uint16_t start = inTitle ? noticeStart() : 0;
    moveTo(writer, inTitle ? 0 : static_cast<uint16_t>(rows - 1), start);
    writer.put("\x1b[0;7m");
    uint16_t column = start;
    for (const char* at = smallTerminalNotice; *at != '\0' && column < columns; ++at) {
        writer.put(*at);
        ++column;
    }
    writer.put("\x1b[0m");
    if (!inTitle && column < columns) {
        writer.put("\x1b[K");
    }
    attribute = -1;
    cursorColumn = column < columns ? static_cast<int16_t>(column) : -1;
}

size_t TerminalRenderer::render(const uint8_t* cells, const TerminalCursor& cursor, char* out) {
    Writer writer(out, outputCapacity);
    const bool full = !valid;
    const uint16_t shownColumns = visibleColumns();
    // Cells of the title bar under the notice are not drawn.
    const uint16_t titleColumns = noticeInTitle() ? noticeStart() : shownColumns;

    if (full) {
        writer.put("\x1b[0m\x1b[2J");
        attribute = -1;
        cursorRow = -1;
        cursorColumn = -1;
        cursorVisible = true;  // not known: make sure it is switched off
    }

    // The program looks at the keyboard and the clock far more often than
    // it draws: an unchanged picture costs one comparison, not a walk over
    // every cell.
    const bool unchanged = !full && std::memcmp(cells, shown, sizeof shown) == 0;
    bool drawing = false;
    for (uint16_t row = 0; row < pcRows && !unchanged; ++row) {
        const int16_t place = terminalRowOf(row);
        if (place < 0) {
            continue;
        }
        const uint16_t rowColumns = row == 0 ? titleColumns : shownColumns;
        for (uint16_t column = 0; column < rowColumns; ++column) {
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
            bool bridged = false;
            if (cursorRow == place && cursorColumn >= 0 &&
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
            if (!bridged && (cursorRow != place || cursorColumn != static_cast<int16_t>(column))) {
                moveTo(writer, static_cast<uint16_t>(place), column);
            }
            drawCell(writer, cells, index);
        }
    }
    if (!unchanged) {
        std::memcpy(shown, cells, sizeof shown);
    }

    if (full && noticeShown()) {
        drawNotice(writer);
    }

    const int16_t cursorPlace = cursor.row < pcRows ? terminalRowOf(cursor.row) : -1;
    const bool cursorWanted = cursor.visible && cursorPlace >= 0 &&
                              cursor.column < (cursor.row == 0 ? titleColumns : shownColumns);
    if (cursorWanted) {
        if (cursorRow != cursorPlace || cursorColumn != cursor.column) {
            moveTo(writer, static_cast<uint16_t>(cursorPlace), cursor.column);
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
