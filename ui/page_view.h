// The drawing of the page screen: title and position on the title bar, 22
// lines of text in the colours of their styles with the links and the text
// found marked, and the legend, on the frame both screens share.
#ifndef QUARVEL_UI_PAGE_VIEW_H
#define QUARVEL_UI_PAGE_VIEW_H

#include <stdint.h>

#include "text/code_page.h"
#include "ui/colours.h"
#include "ui/page_model.h"
#include "ui/screen_layout.h"

class ScreenFrame;
class ScreenPainter;

class PageView {
public:
    static const int16_t pageRows = layout::pageRows;

    explicit PageView(ScreenFrame* frame);

    void drawPage(const PageModel& model);

    // In the header: a page row asks it at every style code.
    static uint8_t styleAttribute(char style) {
        // Exact characters: an upper-case letter is the default style.
        switch (style) {
            case '1':
                return colour::yellow;
            case '2':
                return colour::lightCyan;
            case '3':
            case 'b':
            case 'h':
                return colour::brightWhite;
            case 'c':
                return colour::lightGreen;
            case 'i':
                return colour::cyan;
            case 'p':
                return colour::lightGreyOnBlue;
            case 'q':
                return colour::brown;
            case 'r':
            case 't':
                return colour::darkGrey;
            default:
                return colour::lightGrey;
        }
    }

private:
    // What the last drawing of the page screen showed, so that a scroll
    // moves the rows that stay and draws only those that come into view,
    // and a new selection or match redraws only the rows it changes.
    struct PageDrawn {
        bool valid;
        uint16_t version;
        int16_t lineCount;
        int16_t top;
        int16_t linkLine;
        int16_t linkColumn;
        int16_t linkLength;
        int16_t matchLine;
        int16_t matchColumn;
        int16_t matchLength;
        int16_t rightLength;  // of the position text on the title bar
    };

    ScreenFrame* frame;
    ScreenPainter* painter;
    PageDrawn pageDrawn;
    CharacterMemo lastCharacter;

    // length: the bytes of line, which its NUL ends.
    void drawBodyLine(const PageModel& model, int16_t row, const char* line, uint16_t length,
                      int16_t number);
    // Scrolls what stays of the last drawing into place when it can; false
    // when every row must be drawn.  changed[k] tells whether row k of the
    // body must be drawn all the same.
    bool keepPageRows(const PageModel& model, bool* changed);
    void rememberPage(const PageModel& model);
};

#endif
