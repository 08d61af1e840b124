/*
 * Keeps an 80 by 25 text screen in two parallel arrays, characters and attributes, indexed by row
 * * 80 + column. Drawing calls change the arrays at once, so the reading methods see a cell as
 * soon as it is written, without waiting for present. The counters run on across open and close,
 * so a test can compare totals over several sessions. Row texts and searches are built from the
 * cells through charAt, which takes its row and column unchecked.
 */
#include "tests/support/memory_screen.h"

#include <cstdio>

MemoryScreen::MemoryScreen()
    : opened(false),
      hidden(false),
      row_(0),
      column_(0),
      presentCount(0),
      writeCount(0),
      outsideCount(0),
      openCount(0),
      closeCount(0),
      recording(false) {
    // The cell arrays have no initial value of their own. fill bypasses putCell, so blanking does
    // not count as cell writes.
    fill(' ', 0x07);
}

void MemoryScreen::open() {
    opened = true;
    ++openCount;
}

void MemoryScreen::close() {
    // As the DOS screen leaves it: blank, normal attribute, cursor shown at
    // the top left.
    fill(' ', 0x07);
    opened = false;
    hidden = false;
    row_ = 0;
    column_ = 0;
    ++closeCount;
}

// An index of 2000 or more is counted and dropped, so a stray write shows up in outsideWrites and
// leaves the arrays alone.
void MemoryScreen::putCell(uint16_t index, uint8_t character, uint8_t attribute) {
    if (index >= cellCount) {
        ++outsideCount;
        return;
    }
    characters[index] = character;
    attributes[index] = attribute;
    ++writeCount;
}

// The low byte is the character and the high byte the attribute: 0x0741 is 'A' in attribute 07. A
// run of four from index 1998 stores two cells and counts two as outside.
void MemoryScreen::putCells(uint16_t index, const uint16_t* cells, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i)
        putCell(static_cast<uint16_t>(index + i), static_cast<uint8_t>(cells[i]),
                static_cast<uint8_t>(cells[i] >> 8));
}

uint16_t MemoryScreen::getCell(uint16_t index) {
    if (index >= cellCount)
        return 0;
    return static_cast<uint16_t>(characters[index] | (attributes[index] << 8));
}

void MemoryScreen::scroll(uint8_t top, uint8_t bottom, int16_t lines, uint8_t attribute) {
    // Counted before the arguments are checked, so scrolls() includes calls that change nothing.
    ++scrollCount;
    if (top > bottom || bottom >= rows || lines == 0)
        return;
    int height = bottom - top + 1;
    int count = lines < 0 ? -lines : lines;
    if (count > height)
        count = height;
    // Up: each row takes the one count below it, from the top; down, the
    // one count above it, from the bottom.
    for (int k = 0; k < height; ++k) {
        int row = lines > 0 ? top + k : bottom - k;
        int from = lines > 0 ? row + count : row - count;
        for (int column = 0; column < columns; ++column) {
            // The last count rows have no source inside the region and turn blank. Scrolling rows
            // 2 to 5 up by one copies 3, 4 and 5 into 2, 3 and 4, then blanks 5.
            bool moved = k + count < height;
            characters[row * columns + column] = moved ? characters[from * columns + column] : ' ';
            attributes[row * columns + column] =
                moved ? attributes[from * columns + column] : attribute;
        }
    }
}

void MemoryScreen::present() {
    ++presentCount;
    if (recording) {
        std::string line = rowTrimmed(23);
        // Only the last noted line is compared, so A, A, B, A is kept as A, B, A.
        if (noted.empty() || noted.back() != line)
            noted.push_back(line);
    }
}

void MemoryScreen::hideCursor() {
    hidden = true;
}

void MemoryScreen::setCursor(uint8_t row, uint8_t column) {
    row_ = row;
    column_ = column;
    hidden = false;
}

void MemoryScreen::fill(uint8_t character, uint8_t attribute) {
    for (int i = 0; i < cellCount; ++i) {
        characters[i] = character;
        attributes[i] = attribute;
    }
}

uint8_t MemoryScreen::charAt(int row, int column) const {
    return characters[row * columns + column];
}

uint8_t MemoryScreen::attrAt(int row, int column) const {
    return attributes[row * columns + column];
}

std::string MemoryScreen::rowText(int row) const {
    return textAt(row, 0, columns);
}

std::string MemoryScreen::rowTrimmed(int row) const {
    std::string text = rowText(row);
    size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string MemoryScreen::textAt(int row, int column, int length) const {
    std::string text;
    // Stops at the right edge: length 5 from column 78 gives two characters.
    for (int i = 0; i < length && column + i < columns; ++i)
        text += static_cast<char>(charAt(row, column + i));
    return text;
}

bool MemoryScreen::rowHasAttribute(int row, uint8_t attribute, int from, int to) const {
    for (int column = from; column < to; ++column) {
        if (attrAt(row, column) != attribute)
            return false;
    }
    return true;
}

std::string MemoryScreen::rowAttributes(int row) const {
    std::string text;
    for (int column = 0; column < columns; ++column) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", attrAt(row, column));
        if (column > 0)
            text += ' ';
        text += hex;
    }
    return text;
}

// Looks at one row at a time, so text that wraps onto the next row is not found.
bool MemoryScreen::contains(const std::string& text) const {
    for (int row = 0; row < rows; ++row) {
        if (rowText(row).find(text) != std::string::npos)
            return true;
    }
    return false;
}
