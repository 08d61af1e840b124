#include "ui/screen_painter.h"

#include "platform/services.h"

namespace {

const uint8_t legendAttribute = 0x70;
const uint8_t legendKeyToggle = 0x04;  // 0x70 <-> 0x74: red key names on grey

}  // namespace

ScreenPainter::ScreenPainter(Screen* screen) : service(screen) {}

int16_t ScreenPainter::putText(int16_t index, const char* text, int16_t maxLength,
                               uint8_t attribute) {
    for (int16_t written = 0; written < maxLength && text[written] != '\0'; ++written)
        index = putChar(index, static_cast<uint8_t>(text[written]), attribute);
    return index;
}

void ScreenPainter::fillBlank(int16_t from, int16_t to, uint8_t attribute) {
    for (int16_t index = from; index < to; ++index)
        putChar(index, ' ', attribute);
}

void ScreenPainter::putField(int16_t column, int16_t row, const char* text, uint8_t attribute,
                             int16_t width) {
    if (width <= 0)
        return;
    int16_t end = static_cast<int16_t>(column + width);
    if (end > columns)
        end = columns;
    int16_t index = cellIndex(row, column);
    int16_t col = column;
    for (; col < end && *text != '\0'; ++col)
        index = putChar(index, static_cast<uint8_t>(*text++), attribute);
    for (; col < end; ++col)
        index = putChar(index, ' ', attribute);
}

int16_t ScreenPainter::putLegend(int16_t index, const char* text) {
    uint8_t attribute = legendAttribute;
    for (; *text != '\0'; ++text) {
        if (*text == '~')
            attribute = static_cast<uint8_t>(attribute ^ legendKeyToggle);
        else
            index = putChar(index, static_cast<uint8_t>(*text), attribute);
    }
    return index;
}

void ScreenPainter::present() {
    service->present();
}
