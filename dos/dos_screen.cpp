#include "dos/dos_screen.h"

#include <string.h>

#include "machine/machine.h"

namespace {

const uint8_t attributeNormal = 0x07;
const uint8_t attributeInverse = 0x70;
const uint8_t attributeUnderline = 0x01;

// Video memory holds each cell as character, attribute: a cell value in
// memory has that layout where the low byte comes first, as on the PC.
bool cellsLaidOutAsVideo() {
    const uint16_t probe = 0x0201;
    uint8_t first;
    memcpy(&first, &probe, 1);
    return first == 0x01;
}

}  // namespace

DosScreen::DosScreen(bool detectAdapter)
    : detect(detectAdapter), mono(false), video(videoMemory(videoSegmentColour)) {}

void DosScreen::open() {
    if (!detect) {
        biosSetVideoMode(videoModeColourText);
        return;
    }
    // The user chose the text mode before starting us; we only need to know
    // where its memory is and whether colours can be seen at all.
    mono = biosGetVideoMode() == videoModeMonoText;
    video = videoMemory(mono ? videoSegmentMono : videoSegmentColour);
}

void DosScreen::close() {
    if (!detect) {
        biosSetVideoMode(videoModeColourText);
        return;
    }
    // Leave DOS a clean screen with the usual underline cursor at the top.
    for (uint16_t index = 0; index < videoCells; ++index) {
        putCell(index, ' ', attributeNormal);
    }
    biosSetCursorShape(mono ? cursorShapeMono : cursorShapeColour);
    setCursor(0, 0);
}

namespace {

// A monochrome adapter shows no colours: anything drawn on a coloured
// background stands out as inverse, and the rest is normal, except blue on
// black, which the adapter shows underlined (01h) or bright underlined
// (09h): links keep their mark.
uint8_t monochromeAttribute(uint8_t attribute) {
    if ((attribute & 0xF0) != 0) {
        return attributeInverse;
    }
    if ((attribute & 0x07) == attributeUnderline) {
        return static_cast<uint8_t>(attribute & 0x0F);
    }
    return attributeNormal;
}

}  // namespace

void DosScreen::putCell(uint16_t index, uint8_t character, uint8_t attribute) {
    // Callers compute indexes in signed arithmetic, so 65535 is really -1.
    const int16_t cell = static_cast<int16_t>(index);
    if (cell < 0 || cell >= static_cast<int16_t>(videoCells)) {
        return;
    }
    if (mono) {
        attribute = monochromeAttribute(attribute);
    }
    uint8_t* at = video + 2 * cell;
    at[0] = character;
    at[1] = attribute;
}

void DosScreen::putCells(uint16_t index, const uint16_t* cells, uint16_t count) {
    // The same cells as putCell would take, one at a time: a start below
    // the screen (a negative index) loses its first cells, the end is cut
    // at the last cell.
    int32_t first = static_cast<int16_t>(index);
    int32_t end = first + count;
    int32_t skip = 0;
    if (first < 0) {
        skip = -first;
        first = 0;
    }
    if (end > static_cast<int32_t>(videoCells)) {
        end = videoCells;
    }
    if (first >= end) {
        return;
    }
    cells += skip;
    uint8_t* at = video + 2 * first;
    uint16_t length = static_cast<uint16_t>(end - first);
    if (mono) {
        for (uint16_t i = 0; i < length; ++i) {
            at[2 * i] = static_cast<uint8_t>(cells[i]);
            at[2 * i + 1] = monochromeAttribute(static_cast<uint8_t>(cells[i] >> 8));
        }
        return;
    }
    if (cellsLaidOutAsVideo()) {
        memcpy(at, cells, 2u * length);
        return;
    }
    for (uint16_t i = 0; i < length; ++i) {
        at[2 * i] = static_cast<uint8_t>(cells[i]);
        at[2 * i + 1] = static_cast<uint8_t>(cells[i] >> 8);
    }
}

uint16_t DosScreen::getCell(uint16_t index) {
    // Nothing asks past the last cell; if something did, it must not read
    // beyond the video memory.
    if (index >= videoCells) {
        return 0;
    }
    const uint8_t* at = video + 2 * index;
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

void DosScreen::scroll(uint8_t top, uint8_t bottom, int16_t lines, uint8_t attribute) {
    if (lines == 0 || top > bottom || bottom >= videoRows) {
        return;
    }
    // The BIOS takes 0 lines as "blank the window", which a count of
    // the window's height or more means here too.
    int16_t height = static_cast<int16_t>(bottom - top + 1);
    int16_t count = lines < 0 ? static_cast<int16_t>(-lines) : lines;
    if (count > height) {
        count = height;
    }
    if (mono) {
        attribute = monochromeAttribute(attribute);
    }
    biosScrollWindow(lines > 0, static_cast<uint8_t>(count), attribute, top, 0, bottom,
                     static_cast<uint8_t>(videoColumns - 1));
}

void DosScreen::present() {
    // Every putCell is on the screen already.
}

void DosScreen::hideCursor() {
    biosSetCursorShape(cursorShapeOff);
}

void DosScreen::setCursor(uint8_t row, uint8_t column) {
    biosSetCursorPosition(0, row, column);
}

bool DosScreen::monochrome() {
    return mono;
}
