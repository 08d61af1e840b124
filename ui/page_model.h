// What the page screen shows, handed to the view for one drawing.
#ifndef QUARVEL_UI_PAGE_MODEL_H
#define QUARVEL_UI_PAGE_MODEL_H

#include <stdint.h>

struct PageModel {
    const char* title;
    int16_t lineCount;                  // body lines of the page
    const char* const* lines;           // the visible lines, in UTF-8 as the file holds them
    const uint16_t* lengths = nullptr;  // their bytes, or measured when null
    int16_t shown;                      // lines filled for this drawing, 0 to 22
    int16_t top;                        // body line in screen row 1
    int16_t linkLine;                   // the selected link, linkLine -1 for none
    int16_t linkColumn;
    int16_t linkLength;
    const char* language;
    uint16_t codePage = 437;  // what the lines are drawn in
    // The document's version: the same version and top are the same lines.
    uint16_t version = 0;
    int16_t matchLine = -1;  // the text found with F3, matchLine -1 for none
    int16_t matchColumn = 0;
    int16_t matchLength = 0;
};

#endif
