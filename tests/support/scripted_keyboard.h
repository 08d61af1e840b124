// A keyboard that types a prepared script of BIOS key codes.  Checks can be
// placed between keys: they run when the program asks for the key after
// them, so a test can read the screen at any point of a session.
//
// When the script runs out the keyboard answers Esc, which leaves every
// screen of the browser in at most three presses.  A program that still
// asks for keys after many more has not ended as it should: the keyboard
// then says so and stops the test program instead of spinning forever.
#ifndef QUARVEL_TESTS_SUPPORT_SCRIPTED_KEYBOARD_H
#define QUARVEL_TESTS_SUPPORT_SCRIPTED_KEYBOARD_H

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/bios_keys.h"
#include "platform/services.h"

class ScriptedKeyboard : public Keyboard {
public:
    static const int escapeLimit = 16;

    ScriptedKeyboard();

    // idleBefore: how many times keyReady answers false before this key.
    void add(uint16_t key, int idleBefore = 0);
    void add(std::initializer_list<uint16_t> keys);
    void repeat(uint16_t key, int times);
    // Each byte as a key with that character and no scan code.
    void type(const std::string& text);
    // Runs when the program asks for the key after everything added so far.
    void then(std::function<void()> check);

    void begin() override;
    void end() override;
    bool keyReady() override;
    uint16_t readKey() override;
    bool shiftDown() override;
    bool isConsole() override { return console; }

    // What isConsole answers: the keys come from the console unless set.
    bool console = true;

    int keysRead() const { return readCount; }
    // Esc keys answered after the script ran out.
    int extraEscapes() const { return extraCount; }
    bool scriptDone() const { return position == steps.size(); }
    int begins() const { return beginCount; }
    int ends() const { return endCount; }

private:
    struct Step {
        uint16_t key;
        int idleBefore;
        std::function<void()> check;  // set for a check step
    };

    std::vector<Step> steps;
    size_t position;
    int idleLeft;
    bool idleArmed;
    int readCount;
    int extraCount;
    int beginCount;
    int endCount;

    void runChecks();
};

#endif
