/*
 * Passes key queries to the BIOS and the console check to DOS; begin and end set a flag shared by
 * the whole program, not kept per object.
 */
#include "platform/dos/dos_keyboard.h"

#include "platform/machine/machine.h"

namespace {

bool inUse = false;

}  // namespace

bool dosKeyboardInUse() {
    return inUse;
}

void DosKeyboard::begin() {
    // The BIOS keyboard needs no preparation.
    inUse = true;
}

void DosKeyboard::end() {
    inUse = false;
}

bool DosKeyboard::keyReady() {
    return biosKeystrokeStatus();
}

uint16_t DosKeyboard::readKey() {
    return biosReadKeystroke();
}

bool DosKeyboard::shiftDown() {
    return (biosShiftFlags() & (shiftFlagRight | shiftFlagLeft)) != 0;
}

bool DosKeyboard::isConsole() {
    // Handle 0 must have both bits set; a failed call counts as no console.
    const DosResult information = dosDeviceInformation(0);
    const uint16_t wanted = dosDeviceIsDevice | dosDeviceConsoleInput;
    return !information.carry && (information.ax & wanted) == wanted;
}
