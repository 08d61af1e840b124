// The interactive program: the contents screen with its search, the page
// screen with its links, the back history, and the loop that reads keys
// while keeping the network alive.  It holds all its state in fixed
// members and allocates nothing while it runs.
#ifndef QUARVEL_UI_BROWSER_H
#define QUARVEL_UI_BROWSER_H

#include <stdint.h>

#include "base/portability.h"
#include "store/folded_needle.h"
#include "store/page_document.h"
#include "store/page_index.h"
#include "ui/back_history.h"
#include "ui/contents_view.h"
#include "ui/link_selection.h"
#include "ui/list_view.h"
#include "ui/page_view.h"
#include "ui/screen_layout.h"
#include "ui/text_finder.h"

struct LinkSpan;

class Browser : private BrowserParts {
public:
    static const int16_t listRows = layout::listRows;
    static const int16_t maxFiltered = PageIndex::capacity;
    static const uint16_t searchSize = 32;
    static const int16_t pageRows = layout::pageRows;
    static const uint16_t lineSize = PageDocument::bodyLineSize;

    enum Mode : int16_t { contentsMode = 0, pageMode = 1 };

    Browser(WikiCore* core, PageDocument* document, PageIndex* index, ScreenFrame* frame,
            Keyboard* keyboard, IdleTask* idle, Settings* settings, ErrorText* errorText);

    // The interactive loop; returns when the user leaves with Esc.
    void runLoop();

    // One key on the screen shown, as the loop takes it (the loop only
    // forgets an earlier Ctrl-Break before it); false means leave the
    // browser.  For whoever drives the browser key by key.
    bool handleKey(uint16_t key);
    // The contents listed again from the index, with the page of that
    // number selected (the first when it is not listed), and drawn.
    void selectInContents(uint16_t number);
    // The screen shown drawn again from every line read afresh.
    void redraw();

    // For whoever watches the browser from outside.
    Mode currentMode() const { return mode; }
    const char* searchText() const { return search; }
    const ListView& listView() const { return list; }
    int16_t topLine() const { return pageTop; }
    const LinkSelection& linkSelection() const { return selectedLink; }
    const BackHistory& backHistory() const { return history; }
    const TextFinder& textFinder() const { return finder; }

private:
    Mode mode;

    ListView list;
    int16_t filtered[maxFiltered];
    int16_t filteredCount;
    char search[searchSize];
    // What the filtered list was last built from: the index as it was, and
    // the search text as long as it was then.  The view takes a changed
    // listVersion as a changed list.
    uint16_t listVersion;
    uint16_t listIndexVersion;
    uint16_t listSearchLength;
    // What each search since the last full look at the index found: entry
    // p first failed the search when it was failedAt[p] characters long
    // (stillMatches when it holds the whole search), known for every
    // length from keptFrom on.  Backspace puts back what the longer text
    // dropped, without a look at a single title.
    static const uint8_t stillMatches = 0xFF;
    uint8_t failedAt[maxFiltered];
    uint16_t keptFrom;
    // Which folded characters each entry's title and route hold
    // (FoldedNeedle::characterBit), made once per index, when its whole
    // list is built: most entries fail a search on a character they lack,
    // told by one test, and a search of one letter is decided by it
    // without a look at the texts.
    uint32_t entryCharacters[maxFiltered];
    uint16_t charactersIndexVersion;
    bool charactersKnown;

    BackHistory history;

    int16_t pageTop;
    LinkSelection selectedLink;
    char lineBuffers[pageRows][lineSize];
    char* linePointers[pageRows];
    // Which body line each buffer holds (-1 for none), as the document
    // was at bufferedVersion.
    int16_t bufferedLine[pageRows];
    // The bytes of each buffered line, and of each visible one in order.
    uint16_t bufferedLength[pageRows];
    uint16_t lineLengths[pageRows];
    uint16_t bufferedVersion;

    TextFinder finder;
    ContentsView contentsView;
    PageView pageView;

    // F2 and F5 do the same on both screens; true when the key was one.
    bool commonKey(uint8_t scanCode);
    bool contentsKey(uint16_t key);
    bool pageKey(uint16_t key);

    // Contents screen and search.
    void rebuildList(uint16_t keepNumber);
    void narrowList();
    // The list of the search one character shorter, from failedAt.
    void widenList();
    // The entries that match the search as failedAt has it, into filtered.
    void collectMatches(uint16_t keepNumber);
    // The contents search: entry p's title or route holds the needle.
    bool entryHolds(int16_t p, const FoldedNeedle& needle) const;
    void listChanged();
    uint16_t selectedNumber() const;
    void drawContentsScreen();
    void moveSelection(uint8_t scanCode);
    void typeCharacter(uint8_t ch);
    void clearSearch();

    // Page screen.
    void drawPageScreen();
    // The next drawing of the page screen reads every visible line again.
    void forgetBufferedLines();
    void clampTop();
    void scrollPage(uint8_t scanCode);
    void scrollToLine(int16_t line);
    void clearLinkSelection();
    // A link the reader cannot see is not one Enter should follow.
    bool selectedLinkOutOfView() const;

    // Links and the back history.
    bool openPage(uint16_t number, int16_t top);
    void showPageStatus();
    void selectLink(int16_t line, const LinkSpan& span);
    void showLinkStatus();
    void nextLink();
    void previousLink();
    void followLink();
    void goBack();
    void showContents();

    // Commands on the server's export.
    void refresh();
    void downloadAll();
    void switchLanguage();
    uint16_t keptNumber() const;
    void showFailure(const char* message);
    // After a refresh or a language switch: the list rebuilt around the
    // page that was shown or selected, and that page opened again (when it
    // is gone, the contents are shown).  True when the page was reopened.
    // In the same language a cached page that the index does not list is
    // reopened too.
    bool showChangedExport(uint16_t keep, int16_t top, bool sameLanguage);

    // Finding text (F3): in the open page, and across the cached pages of
    // the language on the contents screen.
    void findOnPage();
    void findPreviousOnPage();
    void findFrom(int16_t line, uint16_t column, bool backwards, bool again);
    void showMatch(const char* how);
    void findInContents();
    void openFromContents();
    void endContentsFind();
};

// A 16-bit program cannot hold an object larger than one segment.
QUARVEL_FITS_SEGMENT(Browser, "the browser must stay below 64 KB");

#endif
