/*
 * Answers key requests through the BIOS and, between begin and end, watches for Esc during long
 * operations. Either look for Esc empties the keyboard buffer, so other keys typed meanwhile are
 * dropped. escapeTyped looks at most once a timer tick; escapeTypedNow ignores that limit.
 */
#include "dos/dos_keyboard.h"

#include "base/bios_keys.h"
#include "machine/machine.h"

namespace {

bool takeTypedKeys() {
    bool escape = false;
    while (biosKeyBuffered()) {
        if (biosReadKeystroke() == key::escape) {
            escape = true;
        }
    }
    return escape;
}

}  // namespace

// The BIOS tick count never gets this high, so the first look is not skipped.
DosKeyboard::DosKeyboard() : inUse(false), lastLookTick(0xFFFFFFFFu) {}

bool DosKeyboard::escapeTyped() {
    if (!inUse) {
        return false;
    }
    const uint32_t tick = biosTickCount();
    // Compared for equality, so the count's restart at midnight cannot block later looks.
    if (tick == lastLookTick) {
        return false;
    }
    lastLookTick = tick;
    return takeTypedKeys();
}

bool DosKeyboard::escapeTypedNow() {
    return inUse && takeTypedKeys();
}

void DosKeyboard::begin() {
    inUse = true;
    // The BIOS keyboard needs no preparation; the first look has the host
    // stop echoing what is typed, before the first key can arrive.
    biosKeyBuffered();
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

bool DosKeyboard::escapeMeant() {
    return biosEscapeMeant();
}

bool DosKeyboard::isConsole() {
    // Handle 0 is standard input; redirected from a file, it lacks the device bit.
    const DosResult information = dosDeviceInformation(0);
    const uint16_t wanted = dosDeviceIsDevice | dosDeviceConsoleInput;
    return !information.carry && (information.ax & wanted) == wanted;
}
