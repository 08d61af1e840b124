// The drawing of the contents screen: title bar, column headings, 20 list
// rows, the search prompt or route with the position counter, and the
// legend, on the frame both screens share.
#ifndef QUARVEL_UI_CONTENTS_VIEW_H
#define QUARVEL_UI_CONTENTS_VIEW_H

#include <stdint.h>

#include "store/page_index.h"
#include "ui/contents_model.h"
#include "ui/screen_layout.h"

class ScreenFrame;
class ScreenPainter;

class ContentsView {
public:
    static const int16_t listRows = layout::listRows;

    explicit ContentsView(ScreenFrame* frame);

    void drawContents(const ContentsModel& model);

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

    // The date text last made for each list row, by its seconds.
    struct RowDate {
        bool known;
        uint32_t seconds;
        char text[dateTextSize];
    };

    ScreenFrame* frame;
    ScreenPainter* painter;
    ContentsDrawn drawn;
    RowDate rowDates[listRows];
    // The frame's forgettings when the dates were last good.
    uint16_t datesMadeAt;

    bool sameContentsBesidesSelection(const ContentsModel& model) const;
    void rememberContents(const ContentsModel& model);
    void drawContentsFooter(const ContentsModel& model);
    void drawListRow(const ContentsModel& model, int16_t row, int16_t item);
    void forgetDates();
};

#endif
