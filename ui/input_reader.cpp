/*
 * Blocks for one key at a time and hands it on as an event, running the idle task between polls,
 * and also offers a check for a stop key that does not wait.
 */
#include "ui/input_reader.h"

#include "base/bios_keys.h"
#include "base/idle_task.h"
#include "platform/services.h"

InputReader::InputReader(Keyboard* keys, IdleTask* idleTask) : keyboard(keys), idle(idleTask) {}

void InputReader::begin() {
    keyboard->begin();
}

void InputReader::end() {
    keyboard->end();
}

InputEvent InputReader::next() {
    // The stack must keep serving its connections while nobody types.
    while (!keyboard->keyReady())
        idle->idle();
    return InputEvent::ofKey(keyboard->readKey());
}

bool InputReader::escapeMeant() {
    return keyboard->escapeMeant();
}

// Keys read ahead of Esc or Ctrl-Break are discarded, so a call that returns false has emptied the
// queue; keys behind the stop key stay for next().
bool InputReader::stopTyped() {
    while (keyboard->keyReady()) {
        uint16_t key = keyboard->readKey();
        if (key == key::ctrlBreak ||
            (keyHasCharacter(key) && keyCharacter(key) == character::escape))
            return true;
    }
    return false;
}
