// The contents screen: the list of the pages of the language, cut down by
// the search typed into it or to the pages that a find across the cache
// found, and its selection.  Enter opens the selected page on the page
// screen.
#ifndef QUARVEL_UI_CONTENTS_SCREEN_H
#define QUARVEL_UI_CONTENTS_SCREEN_H

#include <stdint.h>

#include "base/portability.h"
#include "store/page_index.h"
#include "ui/browser_screen.h"
#include "ui/cache_search.h"
#include "ui/contents_view.h"
#include "ui/list_view.h"
#include "ui/screen_layout.h"

class ErrorText;
class FindPrompt;
class FoldedNeedle;
class InputReader;
class PageDocument;
class ScreenSwitch;
class ScreenFrame;
class ShownScreen;
class WikiCore;
struct Settings;

class ContentsScreen : public BrowserScreen {
public:
    static const int16_t listRows = layout::listRows;
    static const int16_t maxFiltered = PageIndex::capacity;
    static const uint16_t searchSize = 32;

    ContentsScreen(ShownScreen* shown, WikiCore* core, PageDocument* document, PageIndex* index,
                   ScreenFrame* frame, InputReader* input, Settings* settings, ErrorText* errorText,
                   FindPrompt* prompt, ScreenSwitch* screens);

    bool handle(const InputEvent& event) override;
    void redraw() override;

    // The list made again from the index, with the page of that number
    // selected (the first when it is not listed); not drawn.
    void rebuildAround(uint16_t number);
    // The same, and drawn.
    void selectAround(uint16_t number);
    // The contents take the screen from a page, with that page selected.
    void showAround(uint16_t number);
    // The page selected; 0 when the list is empty.
    uint16_t selectedNumber() const;

    // For whoever watches the screen from outside.
    const char* searchText() const { return search; }
    const ListView& listView() const { return list; }
    const CacheSearch& cacheSearch() const { return finder; }

private:
    ShownScreen* shown;
    WikiCore* core;
    PageIndex* index;
    ScreenFrame* frame;
    InputReader* input;
    Settings* settings;
    FindPrompt* prompt;
    ScreenSwitch* screens;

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
    // Where the search as long as it is now was found in each entry that
    // still holds it: the place in the title, or routeMatch plus the place
    // in the route; unknownMatch when no place was kept (a search of one
    // letter is decided without one, and Backspace brings back entries
    // whose place was never taken).  A character more then costs one
    // comparison for most entries.
    static const int16_t unknownMatch = -1;
    static const int16_t routeMatch = 0x4000;
    int16_t matchedAt[maxFiltered];
    uint16_t charactersIndexVersion;
    bool charactersKnown;

    CacheSearch finder;
    ContentsView view;

    void rebuildList(uint16_t keepNumber);
    void narrowList();
    // The list of the search one character shorter, from failedAt.
    void widenList();
    // The entries that match the search as failedAt has it, into filtered.
    void collectMatches(uint16_t keepNumber);
    // The contents search: entry p's title or route holds the needle; the
    // place found is kept in matchedAt.
    bool entryHolds(int16_t p, const FoldedNeedle& needle);
    // The same for an entry that held the needle less its last character.
    bool entryStillHolds(int16_t p, const FoldedNeedle& needle);
    void listChanged();
    void drawContentsScreen();
    void moveSelection(uint8_t scanCode);
    void typeCharacter(uint8_t ch);
    void clearSearch();

    // F3: the pages of the cache that hold a text, and back to the whole
    // contents.
    void findInCache();
    void endCacheFind();
    void openSelected();
};

// A 16-bit program cannot hold an object larger than one segment.
QUARVEL_FITS_SEGMENT(ContentsScreen, "the contents screen must stay below 64 KB");

#endif
