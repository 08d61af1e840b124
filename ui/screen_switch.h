// How a screen hands the screen to another: it asks the browser, which owns
// every screen, so that no screen needs to know another.
#ifndef QUARVEL_UI_SCREEN_SWITCH_H
#define QUARVEL_UI_SCREEN_SWITCH_H

#include <stdint.h>

class ScreenSwitch {
public:
    // The page chosen on the contents, with a new history: at the top, or
    // with the text found in it (foundLine, -1 for none) shown and marked.
    virtual void openFoundPage(uint16_t number, int16_t foundLine) = 0;
    // The contents list made again from the index around that page, not
    // drawn; and the contents taking the screen with that page selected.
    virtual void rebuildContents(uint16_t number) = 0;
    virtual void showContents(uint16_t number) = 0;

protected:
    ~ScreenSwitch() {}
};

#endif
