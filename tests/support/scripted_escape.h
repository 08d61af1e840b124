// The keyboard's watch for Esc as a test types it: a look finds the Esc the
// test set, once, and every look is counted by its kind.  Left alone it
// never sees Esc, as the keyboard does while nobody has it.
#ifndef QUARVEL_TESTS_SUPPORT_SCRIPTED_ESCAPE_H
#define QUARVEL_TESTS_SUPPORT_SCRIPTED_ESCAPE_H

#include "platform/services.h"

class ScriptedEscape : public EscapeWatch {
public:
    bool escapeTyped() override {
        ++tickLooks;
        return take();
    }
    bool escapeTypedNow() override {
        ++nowLooks;
        return take();
    }

    // Set by a test: Esc waits for the next look, which takes it.
    bool typed = false;
    int tickLooks = 0;
    int nowLooks = 0;

private:
    bool take() {
        const bool found = typed;
        typed = false;
        return found;
    }
};

#endif
