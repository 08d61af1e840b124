// The lines of the open page that the page screen shows, kept between its
// drawings in the form the file holds them: body line n stays in buffer
// n mod 22, so that any 22 lines in a row have buffers of their own and a
// scroll reads only the lines that came into view.
#ifndef QUARVEL_UI_VISIBLE_LINES_H
#define QUARVEL_UI_VISIBLE_LINES_H

#include <stdint.h>

#include "store/page_document.h"
#include "ui/screen_layout.h"

class VisibleLines {
public:
    static const int16_t rows = layout::pageRows;
    static const uint16_t lineSize = PageDocument::bodyLineSize;

    VisibleLines();

    // The lines from top on, as many as the page has up to a screen full,
    // read where the buffers do not hold them yet; returns how many are
    // there.  A document of another version is read afresh.
    int16_t fill(PageDocument* document, int16_t top);
    // The next fill reads every line again.
    void forget();
    // The lines of the last fill in screen order, and their bytes.
    const char* const* lines() const { return linePointers; }
    const uint16_t* lengths() const { return lineLengths; }

private:
    char lineBuffers[rows][lineSize];
    char* linePointers[rows];
    // Which body line each buffer holds (-1 for none), as the document
    // was at bufferedVersion.
    int16_t bufferedLine[rows];
    // The bytes of each buffered line, and of each visible one in order.
    uint16_t bufferedLength[rows];
    uint16_t lineLengths[rows];
    uint16_t bufferedVersion;
};

#endif
