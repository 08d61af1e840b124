// The browser's drawing: the frame shared by both screens (title bar on row
// 0, status line on row 23, key legend on row 24), the contents and page
// screens, and the status sink that puts progress messages on row 23 the
// moment they are sent.
#ifndef QUARVEL_UI_BROWSER_VIEW_H
#define QUARVEL_UI_BROWSER_VIEW_H

#include <stdint.h>

#include "base/status_sink.h"
#include "store/page_index.h"
#include "text/code_page.h"
#include "ui/colours.h"
#include "ui/contents_model.h"
#include "ui/page_model.h"
#include "ui/screen_layout.h"

class ErrorText;
class ScreenPainter;

class BrowserView : public StatusSink {
public:
    static const int16_t titleRow = layout::titleRow;
    static const int16_t statusRow = layout::statusRow;
    static const int16_t legendRow = layout::legendRow;
    static const int16_t listRows = layout::listRows;
    static const int16_t pageRows = layout::pageRows;

    BrowserView(ScreenPainter* painter, const char* version);

    void status(const char* text) override;

    void open();
    void close();
    void drawTitleBar(const char* left, const char* right);
    void showStatusLine(const char* text, uint8_t attribute);
    void showError(const ErrorText& errorText);
    void clearStatus();
    void drawContents(const ContentsModel& model);
    void drawPage(const PageModel& model);
    // The "Find: " prompt on the status line, with the keys it takes in
    // the legend row; the screen's own legend comes back with its redraw.
    void showFindPrompt(const char* text, bool onPage);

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

    // From now on the view does not count on what it drew or worked out
    // before: the next drawing of a screen rewrites every row it owns.
    void forgetDrawing();
    // The same, and the dates worked out for the list rows are made again.
    void forgetEverything();

private:
    // What the last drawing of the contents screen showed, so that a
    // drawing that differs only in the selection rewrites the two rows and
    // the footer that change.
    struct ContentsDrawn {
        bool valid;
        const PageIndex* index;
        uint16_t indexVersion;
        uint16_t listVersion;
        const int16_t* filtered;
        int16_t count;
        int16_t top;
        int16_t selected;
        uint32_t generation;
        char language[8];
        char search[32];
    };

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

    // The date text last made for each list row, by its seconds.
    struct RowDate {
        bool known;
        uint32_t seconds;
        char text[dateTextSize];
    };

    ScreenPainter* painter;
    const char* version;
    ContentsDrawn drawn;
    PageDrawn pageDrawn;
    CharacterMemo lastCharacter;
    RowDate rowDates[listRows];

    bool sameContentsBesidesSelection(const ContentsModel& model) const;
    void rememberContents(const ContentsModel& model);
    void drawContentsFooter(const ContentsModel& model);

    void drawLegend(const char* legend);
    void drawListRow(const ContentsModel& model, int16_t row, int16_t item);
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
