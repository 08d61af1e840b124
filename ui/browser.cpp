#include "ui/browser.h"

#include "base/bios_keys.h"
#include "base/idle_task.h"
#include "platform/services.h"
#include "settings/settings.h"
#include "store/page_document.h"
#include "ui/screen_frame.h"
#include "ui/wait_for_key.h"
#include "wiki/wiki_core.h"

Browser::Browser(WikiCore* wikiCore, PageDocument* pageDocument, PageIndex* pageIndex,
                 ScreenFrame* screenFrame, Keyboard* keys, IdleTask* idleTask,
                 Settings* runSettings, ErrorText* error)
    : BrowserParts{wikiCore, pageDocument, pageIndex,   screenFrame,
                   keys,     idleTask,     runSettings, error},
      mode(contentsMode),
      list(),
      filtered(),
      filteredCount(0),
      search(),
      listVersion(0),
      listIndexVersion(0),
      listSearchLength(0),
      failedAt(),
      keptFrom(0),
      entryCharacters(),
      charactersIndexVersion(0),
      charactersKnown(false),
      history(),
      pageTop(0),
      selectedLink(),
      lineBuffers(),
      linePointers(),
      bufferedLine(),
      bufferedLength(),
      lineLengths(),
      bufferedVersion(0),
      finder(*this),
      contentsView(screenFrame),
      pageView(screenFrame) {
    list.setRows(listRows);
    search[0] = '\0';
    selectedLink.clear();
    for (int16_t k = 0; k < pageRows; ++k) {
        linePointers[k] = lineBuffers[k];
        bufferedLine[k] = -1;
    }
}

void Browser::runLoop() {
    keyboard->begin();
    frame->open();
    // The pages on the disk are readable at once, whatever the server says
    // later; with no cache the list is simply empty.
    core->openCached();
    selectInContents(0);
    core->beginCommand();
    refresh();
    bool going = true;
    while (going) {
        uint16_t key = waitForKey(keyboard, idle);
        // Each key is a command of its own; a Ctrl-Break pressed while
        // nothing ran, or in the command before, must not end this one.
        core->beginCommand();
        going = handleKey(key);
    }
    document->close();
    frame->close();
    keyboard->end();
}

bool Browser::handleKey(uint16_t key) {
    return mode == contentsMode ? contentsKey(key) : pageKey(key);
}

void Browser::selectInContents(uint16_t number) {
    rebuildList(number);
    drawContentsScreen();
}

void Browser::redraw() {
    if (mode == contentsMode) {
        drawContentsScreen();
        return;
    }
    forgetBufferedLines();
    drawPageScreen();
}

bool Browser::commonKey(uint8_t scanCode) {
    switch (scanCode) {
        case scan::f2:
            switchLanguage();
            return true;
        case scan::f5:
            refresh();
            return true;
        default:
            return false;
    }
}

bool Browser::contentsKey(uint16_t key) {
    if (!keyHasCharacter(key)) {
        if (commonKey(keyScanCode(key)))
            return true;
        switch (keyScanCode(key)) {
            case scan::f3:
                findInContents();
                break;
            case scan::f6:
                downloadAll();
                break;
            default:
                moveSelection(keyScanCode(key));
                break;
        }
        return true;
    }
    uint8_t ch = keyCharacter(key);
    if (ch == character::escape) {
        if (search[0] != '\0')
            clearSearch();
        else if (finder.listing())
            endContentsFind();
        else
            return !keyboard->escapeMeant();
    } else if (ch == character::enter) {
        if (filteredCount > 0)
            openFromContents();
    } else {
        typeCharacter(ch);
    }
    return true;
}

bool Browser::pageKey(uint16_t key) {
    if (key == key::shiftTab) {
        previousLink();
        return true;
    }
    if (!keyHasCharacter(key)) {
        if (commonKey(keyScanCode(key)))
            return true;
        switch (keyScanCode(key)) {
            case scan::f3:
                findOnPage();
                break;
            case scan::shiftF3:
                findPreviousOnPage();
                break;
            case scan::left:
                goBack();
                break;
            default:
                scrollPage(keyScanCode(key));
                break;
        }
        return true;
    }
    switch (keyCharacter(key)) {
        case character::tab:
            nextLink();
            break;
        case character::enter:
            followLink();
            break;
        case character::backspace:
            goBack();
            break;
        case character::escape:
            showContents();
            break;
        default:
            break;
    }
    return true;
}
