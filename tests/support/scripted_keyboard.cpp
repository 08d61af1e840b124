/*
 * Plays back a list of steps, each a key or a check, with one position moving through both.
 * keyReady and readKey first run the checks that are due, so a check sees the state just before
 * the next key. Idle answers come from keyReady alone; readKey hands out its key at once.
 */
#include "tests/support/scripted_keyboard.h"

#include <cstdio>
#include <cstdlib>

ScriptedKeyboard::ScriptedKeyboard()
    : position(0),
      idleLeft(0),
      idleArmed(false),
      readCount(0),
      extraCount(0),
      beginCount(0),
      endCount(0) {}

void ScriptedKeyboard::add(uint16_t key, int idleBefore) {
    steps.push_back(Step{key, idleBefore, std::function<void()>()});
}

void ScriptedKeyboard::add(std::initializer_list<uint16_t> keyList) {
    for (uint16_t key : keyList)
        add(key);
}

void ScriptedKeyboard::repeat(uint16_t key, int times) {
    for (int i = 0; i < times; ++i)
        add(key);
}

void ScriptedKeyboard::type(const std::string& text) {
    // Unsigned, so that byte 0xE4 becomes key 0x00E4 and not 0xFFE4 by sign extension.
    for (unsigned char ch : text)
        add(static_cast<uint16_t>(ch));
}

void ScriptedKeyboard::then(std::function<void()> check) {
    steps.push_back(Step{0, 0, check});
}

void ScriptedKeyboard::begin() {
    ++beginCount;
}

void ScriptedKeyboard::end() {
    ++endCount;
}

void ScriptedKeyboard::runChecks() {
    // The check is copied because a step it adds can make the vector move its elements while the
    // function runs.
    while (position < steps.size() && steps[position].check) {
        // Advance first: a check may add further steps.
        std::function<void()> check = steps[position].check;
        ++position;
        check();
    }
}

bool ScriptedKeyboard::keyReady() {
    runChecks();
    if (position == steps.size())
        return true;
    // The count is loaded once per key, and readKey disarms it: idleBefore 2 gives false, false,
    // then true until the key is read.
    if (!idleArmed) {
        idleLeft = steps[position].idleBefore;
        idleArmed = true;
    }
    if (idleLeft > 0) {
        --idleLeft;
        return false;
    }
    return true;
}

uint16_t ScriptedKeyboard::readKey() {
    runChecks();
    ++readCount;
    idleArmed = false;
    if (position < steps.size())
        return steps[position++].key;
    ++extraCount;
    // Sixteen Esc answers are allowed; the seventeenth request aborts.
    if (extraCount > escapeLimit) {
        std::fprintf(stderr,
                     "ScriptedKeyboard: %d Esc keys after the end of the script and "
                     "the program still asks for keys\n",
                     extraCount - 1);
        std::abort();
    }
    return key::escape;
}

bool ScriptedKeyboard::shiftDown() {
    return false;
}
