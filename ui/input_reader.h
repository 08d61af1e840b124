// The one road from the keyboard to the browser: it waits for the next key
// while keeping the network alive and hands it on as an event.  Whatever
// reads input in the middle of a command (the find prompt, a long search
// that Esc stops) reads it here too.
#ifndef QUARVEL_UI_INPUT_READER_H
#define QUARVEL_UI_INPUT_READER_H

#include "ui/input_event.h"

class IdleTask;
class Keyboard;

class InputReader {
public:
    InputReader(Keyboard* keyboard, IdleTask* idle);

    void begin();
    void end();
    // The next event, waited for.
    InputEvent next();
    // Asked before an Esc ends the browser: false when the Esc just read
    // turned out to be no key of its own.
    bool escapeMeant();
    // For a long task that looks at the keyboard now and then: the keys
    // typed meanwhile are read and dropped, as they would act on a screen
    // that is not there yet; true when one of them (Esc, Ctrl-Break) asks
    // the task to stop.
    bool stopTyped();

private:
    Keyboard* keyboard;
    IdleTask* idle;
};

#endif
