// A text screen held in memory, so that tests can read back what the
// browser drew, character and attribute of every cell.
#ifndef QUARVEL_TESTS_SUPPORT_MEMORY_SCREEN_H
#define QUARVEL_TESTS_SUPPORT_MEMORY_SCREEN_H

#include <cstdint>
#include <string>
#include <vector>

#include "platform/services.h"

class MemoryScreen : public Screen {
public:
    static const int columns = 80;
    static const int rows = 25;
    static const int cellCount = columns * rows;

    MemoryScreen();

    void open() override;
    void close() override;
    void putCell(uint16_t index, uint8_t character, uint8_t attribute) override;
    void putCells(uint16_t index, const uint16_t* cells, uint16_t count) override;
    uint16_t getCell(uint16_t index) override;
    void present() override;
    void scroll(uint8_t top, uint8_t bottom, int16_t lines, uint8_t attribute) override;
    void hideCursor() override;
    void setCursor(uint8_t row, uint8_t column) override;
    bool monochrome() override { return mono; }

    // The adapter that monochrome reports (a colour one unless set).
    bool mono = false;

    // Fills every cell with one character and attribute, to tell cells that
    // were written from those that were not.
    void fill(uint8_t character, uint8_t attribute);

    uint8_t charAt(int row, int column) const;
    uint8_t attrAt(int row, int column) const;
    // The 80 characters of a row, as they stand in the cells.
    std::string rowText(int row) const;
    // The same without trailing blanks.
    std::string rowTrimmed(int row) const;
    // Characters columns from..to-1 of a row.
    std::string textAt(int row, int column, int length) const;
    // True when every cell of columns from..to-1 of the row has the attribute.
    bool rowHasAttribute(int row, uint8_t attribute, int from = 0, int to = columns) const;
    // The attribute of every cell of the row, as two hex digits each, blank
    // separated; for readable failure messages.
    std::string rowAttributes(int row) const;
    // Whether any row holds the text.
    bool contains(const std::string& text) const;

    // While on, every present notes the status line (row 23, without its
    // trailing blanks) when it differs from the last one noted, so that
    // messages overwritten during a long operation can still be checked.
    // Off by default: noting allocates.
    void recordStatusLines(bool on) { recording = on; }
    const std::vector<std::string>& statusLines() const { return noted; }
    void forgetStatusLines() { noted.clear(); }

    bool isOpen() const { return opened; }
    bool cursorHidden() const { return hidden; }
    int cursorRow() const { return row_; }
    int cursorColumn() const { return column_; }
    long presents() const { return presentCount; }
    long scrolls() const { return scrollCount; }
    long cellWrites() const { return writeCount; }
    long outsideWrites() const { return outsideCount; }
    int opens() const { return openCount; }
    int closes() const { return closeCount; }

private:
    uint8_t characters[cellCount];
    uint8_t attributes[cellCount];
    bool opened;
    bool hidden;
    int row_;
    int column_;
    long presentCount;
    long scrollCount = 0;
    long writeCount;
    long outsideCount;
    int openCount;
    int closeCount;
    bool recording;
    std::vector<std::string> noted;
};

#endif
