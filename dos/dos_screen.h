// The 80 x 25 text screen of the PC, written straight into the video
// memory; the cursor goes through the BIOS.
#ifndef QUARVEL_DOS_DOS_SCREEN_H
#define QUARVEL_DOS_DOS_SCREEN_H

#include <stdint.h>

#include "platform/services.h"

class DosScreen : public Screen {
public:
    // detect: open finds the adapter and keeps the text mode DOS is in;
    // otherwise open sets colour text mode 3.
    explicit DosScreen(bool detect);

    void open() override;
    void close() override;
    void putCell(uint16_t index, uint8_t character, uint8_t attribute) override;
    void putCells(uint16_t index, const uint16_t* cells, uint16_t count) override;
    uint16_t getCell(uint16_t index) override;
    void present() override;
    void scroll(uint8_t top, uint8_t bottom, int16_t lines, uint8_t attribute) override;
    void hideCursor() override;
    void setCursor(uint8_t row, uint8_t column) override;
    bool monochrome() override;

private:
    bool detect;
    bool mono;
    uint8_t* video;
};

#endif
