// Row-and-column drawing on the 80 x 25 text screen.  It holds nothing but
// the service pointer: every cell goes straight to the screen, as the DOS
// build writes straight into video memory.  A row is made up in memory
// where it can be and goes to the screen in one call: one service call per
// cell is most of what a key would cost.
#ifndef QUARVEL_UI_SCREEN_PAINTER_H
#define QUARVEL_UI_SCREEN_PAINTER_H

#include <stdint.h>

#include "platform/services.h"

class ScreenPainter {
public:
    static const int16_t columns = 80;
    static const int16_t rows = 25;

    explicit ScreenPainter(Screen* screen);

    // Both in the header: the screens call them for every cell they draw.
    int16_t cellIndex(int16_t row, int16_t column) const {
        return static_cast<int16_t>(row * columns + column);
    }
    int16_t putChar(int16_t index, uint8_t character, uint8_t attribute) {
        // A negative index becomes a large unsigned one, which the screen
        // ignores like any other cell outside it.
        service->putCell(static_cast<uint16_t>(index), character, attribute);
        return static_cast<int16_t>(index + 1);
    }
    // A cell as the screen holds it.
    static uint16_t cell(uint8_t character, uint8_t attribute) {
        return static_cast<uint16_t>(character | (attribute << 8));
    }
    // count cells made up in memory, from index on.
    void putCells(int16_t index, const uint16_t* cells, int16_t count) {
        if (count > 0)
            service->putCells(static_cast<uint16_t>(index), cells, static_cast<uint16_t>(count));
    }
    // The cells of putField, into cells[column] and on; the next column.
    static int16_t makeField(uint16_t* cells, int16_t column, const char* text, uint8_t attribute,
                             int16_t width);
    // count characters of text in one attribute into out.
    static void makeCells(uint16_t* out, const char* text, uint16_t count, uint8_t attribute);
    // The cells of putText, into cells[column] and on, never past column 79.
    static void makeTextCells(uint16_t* cells, int16_t column, const char* text, int16_t maxLength,
                              uint8_t attribute);
    // Stops at the terminator or after maxLength characters; it runs on
    // into the next row when asked to.
    int16_t putText(int16_t index, const char* text, int16_t maxLength, uint8_t attribute);
    void fillBlank(int16_t from, int16_t to, uint8_t attribute);
    // Exactly width cells, blank after the text, never past column 79.
    void putField(int16_t column, int16_t row, const char* text, uint8_t attribute, int16_t width);
    // "~" switches between the legend's two attributes and is not drawn.
    int16_t putLegend(int16_t index, const char* text);
    void present();

    Screen* screen() const { return service; }

private:
    Screen* service;
};

#endif
