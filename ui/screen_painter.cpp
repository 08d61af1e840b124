/*
 * Turns text and attributes into screen cells and passes them to the screen service, addressed by
 * a running index of row * 80 + column. The static make functions only fill memory the caller
 * owns, while the put functions and fillBlank draw. Fields, blanks and legends are gathered in a
 * local buffer of one row and sent together; putText, and a field starting left of column 0, go
 * cell by cell.
 */
#include "ui/screen_painter.h"

#include "platform/services.h"
#include "ui/colours.h"

ScreenPainter::ScreenPainter(Screen* screen) : service(screen) {}

int16_t ScreenPainter::putText(int16_t index, const char* text, int16_t maxLength,
                               uint8_t attribute) {
    for (int16_t written = 0; written < maxLength && text[written] != '\0'; ++written)
        index = putChar(index, static_cast<uint8_t>(text[written]), attribute);
    return index;
}

// The cell at to is not touched. A range of 200 cells goes out as 80, 80 and 40.
void ScreenPainter::fillBlank(int16_t from, int16_t to, uint8_t attribute) {
    uint16_t cells[columns];
    const uint16_t blank = cell(' ', attribute);
    while (from < to) {
        int16_t count = static_cast<int16_t>(to - from);
        if (count > columns)
            count = columns;
        for (int16_t i = 0; i < count; ++i)
            cells[i] = blank;
        putCells(from, cells, count);
        from = static_cast<int16_t>(from + count);
    }
}

// There is no look for a terminator: text must hold count characters and out must have room for as
// many cells. A count of 10 takes two turns of four, then two single cells.
void ScreenPainter::makeCells(uint16_t* out, const char* text, uint16_t count, uint8_t attribute) {
    const uint16_t shifted = static_cast<uint16_t>(attribute << 8);
    const uint8_t* from = reinterpret_cast<const uint8_t*>(text);
    // Four cells a turn: the loop's own counting was as much as the cells.
    for (; count >= 4; count = static_cast<uint16_t>(count - 4)) {
        out[0] = static_cast<uint16_t>(from[0] | shifted);
        out[1] = static_cast<uint16_t>(from[1] | shifted);
        out[2] = static_cast<uint16_t>(from[2] | shifted);
        out[3] = static_cast<uint16_t>(from[3] | shifted);
        out += 4;
        from += 4;
    }
    for (uint16_t i = 0; i < count; ++i)
        out[i] = static_cast<uint16_t>(from[i] | shifted);
}

// Cells after the text keep what they held, unlike in makeField, and column must not be negative.
void ScreenPainter::makeTextCells(uint16_t* cells, int16_t column, const char* text,
                                  int16_t maxLength, uint8_t attribute) {
    for (int16_t written = 0; written < maxLength && text[written] != '\0' && column < columns;
         ++written)
        cells[column++] = cell(static_cast<uint8_t>(text[written]), attribute);
}

int16_t ScreenPainter::makeField(uint16_t* cells, int16_t column, const char* text,
                                 uint8_t attribute, int16_t width) {
    if (width <= 0)
        return column;
    int16_t end = static_cast<int16_t>(column + width);
    // Column 70 with width 20 stops at 80, so ten cells are filled and 80 is returned.
    if (end > columns)
        end = columns;
    const uint16_t shifted = static_cast<uint16_t>(attribute << 8);
    int16_t col = column;
    for (; col < end && *text != '\0'; ++col)
        cells[col] = static_cast<uint16_t>(static_cast<uint8_t>(*text++) | shifted);
    for (; col < end; ++col)
        cells[col] = static_cast<uint16_t>(' ' | shifted);
    return col;
}

void ScreenPainter::putField(int16_t column, int16_t row, const char* text, uint8_t attribute,
                             int16_t width) {
    if (width <= 0 || column >= columns)
        return;
    // The row buffer has no place for a negative column. Row 5, column -2 starts at index 398,
    // which is column 78 of row 4.
    if (column < 0) {
        // Runs back into the row above, cell by cell as ever.
        int16_t end = static_cast<int16_t>(column + width);
        if (end > columns)
            end = columns;
        int16_t index = cellIndex(row, column);
        for (int16_t col = column; col < end; ++col)
            index = putChar(index, static_cast<uint8_t>(*text != '\0' ? *text++ : ' '), attribute);
        return;
    }
    uint16_t cells[columns];
    int16_t end = makeField(cells, column, text, attribute, width);
    // Only the cells from column to end were filled; the rest of the buffer is uninitialised and
    // must not be sent.
    putCells(cellIndex(row, column), cells + column, static_cast<int16_t>(end - column));
}

int16_t ScreenPainter::putLegend(int16_t index, const char* text) {
    uint16_t cells[columns];
    int16_t count = 0;
    uint8_t attribute = colour::legend;
    for (; *text != '\0'; ++text) {
        if (*text == '~') {
            // The exclusive or makes a second "~" restore the first attribute.
            attribute = static_cast<uint8_t>(attribute ^ colour::legendKeyToggle);
            continue;
        }
        // A full buffer is sent before the next cell is stored, so a legend may be longer than a
        // row.
        if (count == columns) {
            putCells(index, cells, count);
            index = static_cast<int16_t>(index + count);
            count = 0;
        }
        cells[count++] = cell(static_cast<uint8_t>(*text), attribute);
    }
    putCells(index, cells, count);
    return static_cast<int16_t>(index + count);
}

void ScreenPainter::present() {
    service->present();
}
