// What both screens of the browser share on the 80 x 25 text screen: the
// title bar on row 0, the status line on row 23 and the key legend on row
// 24, the find prompt that borrows the last two, and the status sink that
// puts progress messages on row 23 the moment they are sent.  It also
// knows whose drawing stands on the screen, so that a view redraws only
// what changed since its own last drawing, and draws whole after another
// view's.
#ifndef QUARVEL_UI_SCREEN_FRAME_H
#define QUARVEL_UI_SCREEN_FRAME_H

#include <stdint.h>

#include "base/status_sink.h"
#include "ui/screen_layout.h"

class ErrorText;
class ScreenPainter;

class ScreenFrame : public StatusSink {
public:
    static const int16_t titleRow = layout::titleRow;
    static const int16_t statusRow = layout::statusRow;
    static const int16_t legendRow = layout::legendRow;

    // The views that draw a whole screen.
    enum Drawer : uint8_t { noDrawer, contentsDrawer, pageDrawer };

    ScreenFrame(ScreenPainter* painter, const char* version);

    void status(const char* text) override;

    void open();
    void close();
    void drawTitleBar(const char* left, const char* right);
    void showStatusLine(const char* text, uint8_t attribute);
    void showError(const ErrorText& errorText);
    void clearStatus();
    void drawLegend(const char* legend);
    // The "Find: " prompt on the status line, with the keys it takes in
    // the legend row; the screen's own legend comes back with its redraw.
    void showFindPrompt(const char* text, bool onPage);

    // The drawer is about to draw: true when what it drew last is still
    // what the screen shows.  From then on the screen is that drawer's.
    bool take(Drawer drawer) {
        bool kept = shownBy == drawer;
        shownBy = drawer;
        return kept;
    }
    // From now on no view counts on what it drew before: the next drawing
    // of a screen rewrites every row it owns.
    void forgetDrawing() { shownBy = noDrawer; }
    // The same, and whatever a view worked out for its rows (the dates of
    // the list) is made again.
    void forgetEverything();
    // Changes with each forgetEverything.
    uint16_t forgettings() const { return forgotten; }

    ScreenPainter* painter() const { return rowPainter; }
    const char* version() const { return versionText; }

private:
    ScreenPainter* rowPainter;
    const char* versionText;
    Drawer shownBy;
    uint16_t forgotten;
};

#endif
