// The page screen: the open page's visible lines and scrolling, the link
// chosen with Tab and followed with Enter, the way back through the pages
// left, and finding text on the page (F3, Shift+F3).  Esc, or Back past
// the first page, gives the screen back to the contents.
#ifndef QUARVEL_UI_PAGE_SCREEN_H
#define QUARVEL_UI_PAGE_SCREEN_H

#include <stdint.h>

#include "base/portability.h"
#include "store/page_document.h"
#include "ui/back_history.h"
#include "ui/browser_screen.h"
#include "ui/link_selection.h"
#include "ui/page_finder.h"
#include "ui/page_links.h"
#include "ui/page_view.h"
#include "ui/screen_layout.h"
#include "ui/visible_lines.h"

class ScreenSwitch;
class ErrorText;
class FindPrompt;
class PageIndex;
class ScreenFrame;
class ShownScreen;
class WikiCore;
struct Settings;

class PageScreen : public BrowserScreen {
public:
    static const int16_t pageRows = layout::pageRows;
    static const uint16_t lineSize = PageDocument::bodyLineSize;

    PageScreen(ShownScreen* shown, WikiCore* core, PageDocument* document, PageIndex* index,
               ScreenFrame* frame, Settings* settings, ErrorText* errorText, FindPrompt* prompt,
               ScreenSwitch* screens);

    bool handle(const InputEvent& event) override;
    void redraw() override;

    // Opens the page of that number with that line at the top and takes
    // the screen; false, with the reason shown, when it cannot be opened
    // (the page shown before stays).
    bool open(uint16_t number, int16_t top);
    // The page chosen on the contents, with a new history: at the top, or
    // with the text found in it (foundLine, -1 for none) shown and marked.
    void openFound(uint16_t number, int16_t foundLine);
    // After the export changed: the page that was shown opened again where
    // it was, when the export still has it (in the same language a cached
    // page the index does not list counts too); else the contents take
    // the screen.  True when the page was reopened.
    bool reopen(uint16_t number, int16_t top, bool sameLanguage);
    uint16_t pageNumber() const { return document->pageNumber(); }

    // For whoever watches the screen from outside.
    int16_t topLine() const { return pageTop; }
    const LinkSelection& linkSelection() const { return links.selection(); }
    const BackHistory& backHistory() const { return history; }
    const PageFinder& pageFinder() const { return finder; }

private:
    ShownScreen* shown;
    WikiCore* core;
    PageDocument* document;
    PageIndex* index;
    ScreenFrame* frame;
    ErrorText* errorText;
    FindPrompt* prompt;
    ScreenSwitch* screens;

    BackHistory history;
    int16_t pageTop;
    PageLinks links;
    VisibleLines lines;

    PageFinder finder;
    PageView view;

    void drawPageScreen();
    void clampTop();
    void scrollPage(uint8_t scanCode);
    void scrollToLine(int16_t line);

    void showPageStatus();
    // The link just selected brought into view, drawn and named.
    void showSelectedLink();
    void showLinkStatus();
    void nextLink();
    void previousLink();
    void followLink();
    void goBack();
    void showContents();

    void findOnPage();
    void findPreviousOnPage();
    void findFrom(int16_t line, uint16_t column, bool backwards, bool again);
    void showMatch(const char* how);
};

// A 16-bit program cannot hold an object larger than one segment.
QUARVEL_FITS_SEGMENT(PageScreen, "the page screen must stay below 64 KB");

#endif
