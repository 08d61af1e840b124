// A screen of the browser: it owns what it shows, draws itself and takes
// the events while it is the one shown.  A new screen is one more class
// behind this interface.
#ifndef QUARVEL_UI_BROWSER_SCREEN_H
#define QUARVEL_UI_BROWSER_SCREEN_H

#include "ui/input_event.h"

class BrowserScreen {
public:
    // One event; false means leave the browser.
    virtual bool handle(const InputEvent& event) = 0;
    // Drawn again from every line read afresh.
    virtual void redraw() = 0;

protected:
    ~BrowserScreen() {}
};

#endif
