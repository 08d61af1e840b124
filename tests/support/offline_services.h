// Services for tests that run the start-up without a network, a screen or
// a keyboard of their own: every network call fails, the clock stands
// still, the screen keeps its cells and the keyboard answers Esc.
#ifndef QUARVEL_TESTS_SUPPORT_OFFLINE_SERVICES_H
#define QUARVEL_TESTS_SUPPORT_OFFLINE_SERVICES_H

#include <algorithm>
#include <cstring>

#include "base/bios_keys.h"
#include "platform/services.h"

class OfflineNetwork : public NetService {
public:
    NetStart start() override {
        ++starts;
        return NetStart::notConfigured;
    }
    void stop() override {}
    bool resolve(const char*, uint8_t*) override { return false; }
    int16_t connect(const uint8_t*, uint16_t, uint16_t) override { return -1; }
    int16_t send(int16_t, const void*, uint16_t) override { return -1; }
    int16_t receive(int16_t, void*, uint16_t) override { return -1; }
    void close(int16_t) override {}
    void poll() override {}
    bool interrupted() override { return breakFlag; }
    void clearInterrupt() override { breakFlag = false; }
    int starts = 0;
    bool breakFlag = false;  // set by a test: Ctrl-Break as the stack reports it
};

class StoppedClock : public ClockService {
public:
    uint32_t milliseconds() override { return 0; }
    uint16_t ticks() override { return 0; }
    uint16_t today() override { return 0x5D95; }
};

class CellScreen : public Screen {
public:
    CellScreen() { std::memset(cells, 0, sizeof cells); }
    void open() override {}
    void close() override {}
    void putCell(uint16_t index, uint8_t character, uint8_t attribute) override {
        if (index < 2000) {
            cells[index] = static_cast<uint16_t>(character | (attribute << 8));
        }
    }
    void putCells(uint16_t index, const uint16_t* from, uint16_t count) override {
        // A whole row at once when it lies on the screen, as it does for
        // every row the browser draws; the benchmark counts this.
        if (index < 2000 && count <= 2000 - index) {
            std::memcpy(cells + index, from, count * sizeof cells[0]);
            return;
        }
        for (uint16_t i = 0; i < count; ++i) {
            uint16_t at = static_cast<uint16_t>(index + i);
            if (at < 2000)
                cells[at] = from[i];
        }
    }
    uint16_t getCell(uint16_t index) override { return index < 2000 ? cells[index] : 0; }
    void present() override {}
    void scroll(uint8_t top, uint8_t bottom, int16_t lines, uint8_t attribute) override {
        if (top > bottom || bottom >= 25 || lines == 0)
            return;
        int height = bottom - top + 1;
        int count = lines < 0 ? -lines : lines;
        if (count < height) {
            int from = lines > 0 ? top + count : top;
            int to = lines > 0 ? top : top + count;
            std::memmove(cells + to * 80, cells + from * 80,
                         static_cast<size_t>(height - count) * 80 * sizeof cells[0]);
        } else {
            count = height;
        }
        // One blank row, copied to the others: the PC's BIOS blanks them in
        // the same call, so this should cost the benchmark next to nothing.
        uint16_t* blank = cells + (lines > 0 ? bottom + 1 - count : top) * 80;
        std::fill_n(blank, 80, static_cast<uint16_t>(' ' | (attribute << 8)));
        for (int row = 1; row < count; ++row)
            std::memcpy(blank + row * 80, blank, 80 * sizeof cells[0]);
    }
    void hideCursor() override {}
    void setCursor(uint8_t, uint8_t) override {}
    bool monochrome() override { return false; }
    uint16_t cells[2000];
};

class EscapeKeyboard : public Keyboard {
public:
    void begin() override {}
    void end() override {}
    bool keyReady() override { return true; }
    uint16_t readKey() override { return key::escape; }
    bool shiftDown() override { return false; }
    bool isConsole() override { return true; }
};

#endif
