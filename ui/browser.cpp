#include "ui/browser.h"

#include "store/page_document.h"
#include "ui/screen_frame.h"
#include "wiki/wiki_core.h"

Browser::Browser(WikiCore* wikiCore, PageDocument* pageDocument, PageIndex* index,
                 ScreenFrame* screenFrame, Keyboard* keyboard, IdleTask* idle, Settings* settings,
                 ErrorText* errorText)
    : core(wikiCore),
      document(pageDocument),
      frame(screenFrame),
      input(keyboard, idle),
      prompt(screenFrame, &input),
      shown(&contents),
      contents(&shown, wikiCore, pageDocument, index, screenFrame, &input, settings, errorText,
               &prompt, this),
      pages(&shown, wikiCore, pageDocument, index, screenFrame, settings, errorText, &prompt, this),
      commands(&shown, wikiCore, index, screenFrame, errorText, &contents, &pages) {}

void Browser::runLoop() {
    input.begin();
    frame->open();
    // The pages on the disk are readable at once, whatever the server says
    // later; with no cache the list is simply empty.
    core->openCached();
    selectInContents(0);
    core->beginCommand();
    commands.refresh();
    bool going = true;
    while (going) {
        InputEvent event = input.next();
        // Each event is a command of its own; a Ctrl-Break pressed while
        // nothing ran, or in the command before, must not end this one.
        core->beginCommand();
        going = handleEvent(event);
    }
    document->close();
    frame->close();
    input.end();
}

bool Browser::handleEvent(const InputEvent& event) {
    if (commands.handle(event))
        return true;
    return shown.current()->handle(event);
}

void Browser::selectInContents(uint16_t number) {
    contents.selectAround(number);
}

void Browser::redraw() {
    shown.current()->redraw();
}

void Browser::openFoundPage(uint16_t number, int16_t foundLine) {
    pages.openFound(number, foundLine);
}

void Browser::rebuildContents(uint16_t number) {
    contents.rebuildAround(number);
}

void Browser::showContents(uint16_t number) {
    contents.showAround(number);
}
