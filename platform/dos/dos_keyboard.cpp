#include "platform/dos/dos_keyboard.h"

#include "platform/machine/machine.h"

void DosKeyboard::begin() {
    // The BIOS keyboard needs no preparation.
}

void DosKeyboard::end() {}

bool DosKeyboard::keyReady() {
    return biosKeystrokeStatus();
}

uint16_t DosKeyboard::readKey() {
    return biosReadKeystroke();
}

bool DosKeyboard::shiftDown() {
    return (biosShiftFlags() & (shiftFlagRight | shiftFlagLeft)) != 0;
}
