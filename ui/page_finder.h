// Finding text on the open page (F3, Shift+F3): line by line through the
// document, from the current match or the top of the view, round the page
// once.  It keeps the match shown; the page screen brings it into view.
#ifndef QUARVEL_UI_PAGE_FINDER_H
#define QUARVEL_UI_PAGE_FINDER_H

#include <stdint.h>

#include "store/folded_needle.h"
#include "store/page_document.h"
#include "text/code_page.h"

class FindPrompt;
class WikiCore;
struct Settings;

class PageFinder {
public:
    static const uint16_t lineSize = PageDocument::bodyLineSize;
    static const uint16_t languageSize = 4;

    PageFinder(WikiCore* core, PageDocument* document, Settings* settings,
               const FindPrompt* prompt);

    // The match is shown only on the page, language and export it was
    // found in.
    bool showsMatch() const;
    // The match shown lies in the rows from top on.
    bool matchInView(int16_t top, int16_t rows) const;
    int16_t matchLine() const { return match.line; }
    int16_t matchColumn() const { return match.column; }
    int16_t matchLength() const { return match.length; }
    void clearMatch() { match.line = -1; }
    // Looks for the prompt's text from that line and column to the end of
    // the page (its start, backwards), then once round from the other end;
    // again when it goes on from the match shown.  The match found becomes
    // the one shown, and the words for how it was found come back ("Found",
    // "The only match", ...); nullptr when the text is not on the page.
    const char* findOnPage(int16_t startLine, uint16_t startColumn, bool backwards, bool again);

private:
    WikiCore* core;
    PageDocument* document;
    Settings* settings;
    const FindPrompt* prompt;

    // The prompt's text, folded for the comparison.
    FoldedNeedle needle;

    // The match on a page; line -1 for none.
    struct Match {
        uint16_t page;
        char language[languageSize];
        uint32_t generation;
        int16_t line;
        int16_t column;
        int16_t length;
    };
    Match match;

    // A line of the page on its way through the comparison, and the last
    // character converted on the way.
    char line[lineSize];
    CharacterMemo lastCharacter;

    int16_t matchIn(int16_t lineNumber, uint16_t column, bool backwards);
};

#endif
