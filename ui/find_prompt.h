// The "Find: " prompt of F3, on the page or the contents screen, and the
// last text asked for, which both screens look for again on Enter alone.
#ifndef QUARVEL_UI_FIND_PROMPT_H
#define QUARVEL_UI_FIND_PROMPT_H

#include <stdint.h>

class InputReader;
class ScreenFrame;

class FindPrompt {
public:
    static const uint16_t textSize = 32;  // the rules of the contents search

    FindPrompt(ScreenFrame* frame, InputReader* input);

    // A new text, Enter alone for the last one again, or nothing (Esc, or
    // Enter alone before any text).
    // findNoText: Enter alone, with no earlier text to look for again.
    enum Request : int16_t { findGivenUp, findAgain, findNew, findNoText };
    Request ask(bool onPage);
    // The last text, in the display code page.
    const char* text() const { return findText; }
    bool hasText() const { return findText[0] != '\0'; }

private:
    ScreenFrame* frame;
    InputReader* input;
    char findText[textSize];
};

#endif
