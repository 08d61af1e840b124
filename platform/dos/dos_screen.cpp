#include "platform/dos/dos_screen.h"

#include "platform/machine/machine.h"

namespace {

const uint8_t attributeNormal = 0x07;
const uint8_t attributeInverse = 0x70;
const uint8_t attributeUnderline = 0x01;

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

void DosScreen::putCell(uint16_t index, uint8_t character, uint8_t attribute) {
    // Callers compute indexes in signed arithmetic, so 65535 is really -1.
    const int16_t cell = static_cast<int16_t>(index);
    if (cell < 0 || cell >= static_cast<int16_t>(videoCells)) {
        return;
    }
    if (mono) {
        // A monochrome adapter shows no colours: anything drawn on a
        // coloured background stands out as inverse, and the rest is
        // normal, except blue on black, which the adapter shows underlined
        // (01h) or bright underlined (09h): links keep their mark.
        if ((attribute & 0xF0) != 0) {
            attribute = attributeInverse;
        } else if ((attribute & 0x07) == attributeUnderline) {
            attribute &= 0x0F;
        } else {
            attribute = attributeNormal;
        }
    }
    uint8_t* at = video + 2 * cell;
    at[0] = character;
    at[1] = attribute;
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
