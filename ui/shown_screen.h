// Which screen of the browser is the one shown: the screens put themselves
// here when they take over, the browser hands each event to it.
#ifndef QUARVEL_UI_SHOWN_SCREEN_H
#define QUARVEL_UI_SHOWN_SCREEN_H

class BrowserScreen;

class ShownScreen {
public:
    explicit ShownScreen(BrowserScreen* first) : screen(first) {}

    void show(BrowserScreen* next) { screen = next; }
    BrowserScreen* current() const { return screen; }
    bool is(const BrowserScreen* other) const { return screen == other; }

private:
    BrowserScreen* screen;
};

#endif
