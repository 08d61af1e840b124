// What the browser keeps of finding text: the last text asked for, the
// match shown on a page, and the pages of the contents that hold the text.
#ifndef QUARVEL_UI_FIND_STATE_H
#define QUARVEL_UI_FIND_STATE_H

#include <stdint.h>

#include "store/page_document.h"
#include "store/page_index.h"

struct FindState {
    static const uint16_t textSize = 32;  // the rules of the contents search
    static const int16_t maxPages = PageIndex::capacity;
    static const uint16_t lineSize = PageDocument::bodyLineSize;
    static const uint16_t headingSize = 81;
    static const uint16_t languageSize = 4;

    char text[textSize];    // the last text, in the display code page
    char folded[textSize];  // the same, folded for the comparison
    uint16_t foldedLength;

    // The match on a page, highlighted while that page of that language
    // and export is shown; matchLine -1 for none.
    uint16_t matchPage;
    char matchLanguage[languageSize];
    uint32_t matchGeneration;
    int16_t matchLine;
    int16_t matchColumn;
    int16_t matchLength;

    // The contents cut down to the pages that hold the text.  foundLine[p]
    // is the first body line holding it in the page at index position p,
    // -1 for a page that does not or was not searched.  The positions stay
    // good while the same export of the same language is open.
    bool listing;
    char listedLanguage[languageSize];
    uint32_t listedGeneration;
    int16_t foundLine[maxPages];
    int16_t foundPages;
    int16_t notCached;
    int16_t unreadable;
    int16_t searched;  // index positions looked at, all of them unless stopped
    int16_t total;
    bool stopped;
    char heading[headingSize];

    // A line of a page on its way through the comparison.
    char line[lineSize];

    FindState();
    bool hasText() const { return text[0] != '\0'; }
    void clearMatch() { matchLine = -1; }
};

#endif
