// The interactive program: the loop that reads events while keeping the
// network alive and hands each to the screen shown (the contents or a
// page), after the commands that every screen shares.  It holds all its
// state in fixed members and allocates nothing while it runs.
#ifndef QUARVEL_UI_BROWSER_H
#define QUARVEL_UI_BROWSER_H

#include <stdint.h>

#include "base/portability.h"
#include "ui/contents_screen.h"
#include "ui/export_commands.h"
#include "ui/find_prompt.h"
#include "ui/input_event.h"
#include "ui/input_reader.h"
#include "ui/page_screen.h"
#include "ui/screen_switch.h"
#include "ui/shown_screen.h"

class ErrorText;
class IdleTask;
class Keyboard;
class PageDocument;
class PageIndex;
class ScreenFrame;
class WikiCore;
struct Settings;

class Browser final : private ScreenSwitch {
public:
    enum Mode : int16_t { contentsMode = 0, pageMode = 1 };

    Browser(WikiCore* core, PageDocument* document, PageIndex* index, ScreenFrame* frame,
            Keyboard* keyboard, IdleTask* idle, Settings* settings, ErrorText* errorText);

    // The interactive loop; returns when the user leaves with Esc.
    void runLoop();

    // One event on the screen shown, as the loop takes it (the loop only
    // forgets an earlier Ctrl-Break before it); false means leave the
    // browser.  For whoever drives the browser event by event, or key by
    // key.
    bool handleEvent(const InputEvent& event);
    bool handleKey(uint16_t key) { return handleEvent(InputEvent::ofKey(key)); }
    // The contents listed again from the index, with the page of that
    // number selected (the first when it is not listed), and drawn.
    void selectInContents(uint16_t number);
    // The screen shown drawn again from every line read afresh.
    void redraw();

    // For whoever watches the browser from outside.
    Mode currentMode() const { return shown.is(&pages) ? pageMode : contentsMode; }
    const ContentsScreen& contentsScreen() const { return contents; }
    const PageScreen& pageScreen() const { return pages; }
    const FindPrompt& findPrompt() const { return prompt; }
    const char* searchText() const { return contents.searchText(); }
    const ListView& listView() const { return contents.listView(); }
    int16_t topLine() const { return pages.topLine(); }
    const LinkSelection& linkSelection() const { return pages.linkSelection(); }
    const BackHistory& backHistory() const { return pages.backHistory(); }

private:
    // The screens ask for one another through here.
    void openFoundPage(uint16_t number, int16_t foundLine) override;
    void rebuildContents(uint16_t number) override;
    void showContents(uint16_t number) override;

    WikiCore* core;
    PageDocument* document;
    ScreenFrame* frame;

    InputReader input;
    FindPrompt prompt;
    ShownScreen shown;
    ContentsScreen contents;
    PageScreen pages;
    ExportCommands commands;
};

// A 16-bit program cannot hold an object larger than one segment.
QUARVEL_FITS_SEGMENT(Browser, "the browser must stay below 64 KB");

#endif
