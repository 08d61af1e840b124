// Finding text (F3): the "Find: " prompt, the search of the open page line
// by line, and the search of every cached page of the language for the
// contents.  It keeps the last text asked for, the match shown on a page
// and the pages of the contents that hold the text; the browser shows what
// it finds.
#ifndef QUARVEL_UI_TEXT_FINDER_H
#define QUARVEL_UI_TEXT_FINDER_H

#include <stdint.h>

#include "store/folded_needle.h"
#include "store/page_document.h"
#include "store/page_index.h"
#include "text/code_page.h"
#include "ui/browser_parts.h"

class TextFinder : private BrowserParts {
public:
    static const uint16_t textSize = 32;  // the rules of the contents search
    static const int16_t maxPages = PageIndex::capacity;
    static const uint16_t lineSize = PageDocument::bodyLineSize;
    static const uint16_t headingSize = 81;
    static const uint16_t languageSize = 4;

    explicit TextFinder(const BrowserParts& parts);

    // The prompt, on the page or the contents screen: a new text, Enter
    // alone for the last one again, or nothing (Esc, or Enter alone before
    // any text).
    // findNoText: Enter alone, with no earlier text to look for again.
    enum Request : int16_t { findGivenUp, findAgain, findNew, findNoText };
    Request ask(bool onPage);
    // The last text, in the display code page.
    const char* text() const { return findText; }
    bool hasText() const { return findText[0] != '\0'; }

    // On the open page.  The match is shown only on the page, language and
    // export it was found in.
    bool showsMatch() const;
    // The match shown lies in the rows from top on.
    bool matchInView(int16_t top, int16_t rows) const;
    int16_t matchLine() const { return match.line; }
    int16_t matchColumn() const { return match.column; }
    int16_t matchLength() const { return match.length; }
    void clearMatch() { match.line = -1; }
    // Looks for the text from that line and column to the end of the page
    // (its start, backwards), then once round from the other end; again
    // when it goes on from the match shown.  The match found becomes the
    // one shown, and the words for how it was found come back ("Found",
    // "The only match", ...); nullptr when the text is not on the page.
    const char* findOnPage(int16_t startLine, uint16_t startColumn, bool backwards, bool again);

    // On the contents.  Reads every cached page file of the language once,
    // in contents order, with its progress on the status line, until Esc
    // or Ctrl-C; nothing is downloaded.  True when pages were found: the
    // contents then list only those until endList.
    bool searchCache();
    // What the last search of the cache found, for the status line.
    void describeResult(char* out, uint16_t size) const;
    bool listing() const { return listed; }
    // The first body line that holds the text in the page at that index
    // position; -1 for a page that does not, was not searched, or when the
    // contents are not cut down.
    int16_t foundLine(int16_t position) const { return listed ? foundLines[position] : -1; }
    // The contents' column heading while they are cut down.
    const char* heading() const { return headingText; }
    // The positions belong to the index they were found in: another
    // language or another export lists other pages there.
    void forgetStaleList();
    void endList() { listed = false; }
    // How far the last search of the cache got.
    int16_t pagesFound() const { return foundPages; }
    int16_t searched() const { return searchedPages; }
    int16_t notCached() const { return notCachedPages; }
    bool stopped() const { return wasStopped; }

private:
    char findText[textSize];
    FoldedNeedle needle;  // the same, folded for the comparison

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

    // The contents cut down to the pages that hold the text.  foundLines[p]
    // is the first body line holding it in the page at index position p,
    // -1 for a page that does not or was not searched.  The positions stay
    // good while the same export of the same language is open.
    bool listed;
    char listedLanguage[languageSize];
    uint32_t listedGeneration;
    int16_t foundLines[maxPages];
    int16_t foundPages;
    int16_t notCachedPages;
    int16_t unreadablePages;
    int16_t searchedPages;  // index positions looked at, all of them unless stopped
    int16_t totalPages;
    bool wasStopped;
    char headingText[headingSize];

    // A line of a page on its way through the comparison, and the last
    // character converted on the way.
    char line[lineSize];
    CharacterMemo lastCharacter;

    void setText(const char* typed);
    void foldText();
    int16_t matchIn(int16_t lineNumber, uint16_t column, bool backwards);
    bool stopRequested(int16_t position);
    void describeFind(char* out, uint16_t size, bool asHeading) const;
    void composeFind(char* out, uint16_t size, bool asHeading, bool terse, const char* text) const;
};

#endif
