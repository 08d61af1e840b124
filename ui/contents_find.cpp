// Finding text across the cached pages of the language (F3 on the
// contents): every page file in the cache is read once, in contents order,
// nothing is downloaded, and the list is cut down to the pages that hold
// the text until Esc brings back the whole contents.
#include <stdio.h>

#include "base/bios_keys.h"
#include "base/error_text.h"
#include "platform/services.h"
#include "settings/settings.h"
#include "store/page_document.h"
#include "store/page_index.h"
#include "store/text_match.h"
#include "text/text_tools.h"
#include "ui/browser.h"
#include "ui/browser_view.h"
#include "ui/screen_layout.h"
#include "wiki/page_navigator.h"
#include "wiki/wiki_core.h"

namespace {

// A look at the keyboard is cheap on the PC but not free on every host;
// a few pages between looks keep Esc quick either way.
const int16_t pagesPerKeyboardLook = 16;
const int16_t pagesPerStatus = 8;
const int messageSize = 160;

const char* pagesWord(int16_t count) {
    return count == 1 ? "page" : "pages";
}

}  // namespace

void Browser::checkFoundList() {
    // The positions belong to the index they were found in: another
    // language or another export lists other pages there.
    if (finder.listing && (compareNoCase(finder.listedLanguage, core->language()) != 0 ||
                           finder.listedGeneration != core->descriptor().generation ||
                           finder.total != index->count()))
        finder.listing = false;
}

bool Browser::stopRequested(int16_t position) {
    if (core->breakPressed())
        return true;
    if (position % pagesPerKeyboardLook != pagesPerKeyboardLook - 1)
        return false;
    while (keyboard->keyReady()) {
        uint16_t key = keyboard->readKey();
        // Other keys typed meanwhile would act on a list that is not
        // there yet: they are dropped.
        if (key == key::ctrlBreak ||
            (keyHasCharacter(key) && keyCharacter(key) == character::escape))
            return true;
    }
    return false;
}

void Browser::describeFind(char* out, uint16_t size, bool heading) const {
    char found[messageSize];
    if (finder.stopped && !heading)
        snprintf(found, sizeof found, "Stopped after %d of %d pages, found in %d %s so far: %s",
                 finder.searched, finder.total, finder.foundPages, pagesWord(finder.foundPages),
                 finder.text);
    else
        snprintf(found, sizeof found, "Found in %d %s: %s", finder.foundPages,
                 pagesWord(finder.foundPages), finder.text);
    // Each note in its own field: three of them fit the buffer with room
    // to spare, so none is cut.
    char stopped[48] = "";
    char missing[48] = "";
    char unreadable[48] = "";
    if (finder.stopped && heading)
        snprintf(stopped, sizeof stopped, "  (stopped after %d of %d)", finder.searched,
                 finder.total);
    if (finder.notCached > 0)
        snprintf(missing, sizeof missing, "  (%d not in the cache, not searched)",
                 finder.notCached);
    if (finder.unreadable > 0)
        snprintf(unreadable, sizeof unreadable, "  (%d unreadable)", finder.unreadable);
    snprintf(out, size, "%s%s%s%s%s", heading ? " " : "", found, stopped, missing, unreadable);
}

void Browser::findInContents() {
    int16_t total = index->count();
    if (total == 0) {
        view->status("There are no pages to search");
        return;
    }
    FindRequest request = askFindText(false);
    if (request == findGivenUp) {
        drawContentsScreen();
        view->clearStatus();
        return;
    }
    finder.foldedLength =
        foldNeedle(finder.text, finder.folded, sizeof finder.folded, settings->codePage);
    finder.listing = false;
    finder.foundPages = 0;
    finder.notCached = 0;
    finder.unreadable = 0;
    finder.searched = 0;
    finder.total = total;
    finder.stopped = false;
    // A Ctrl-Break from before is not meant for this search.
    core->beginCommand();
    char message[messageSize];
    for (int16_t p = 0; p < total; ++p) {
        finder.foundLine[p] = -1;
        if (finder.stopped)
            continue;
        // Every eighth page is enough to watch it go, and the line right
        // before each look at the keyboard shows how far it got.
        if (p == 0 || p % pagesPerStatus == pagesPerStatus - 1) {
            snprintf(message, sizeof message, "Searching %d of %d", p + 1, total);
            view->status(message);
        }
        if (stopRequested(p)) {
            finder.stopped = true;
            continue;
        }
        uint16_t line = 0;
        PageDocument::FileMatch result =
            navigator->findInCachedPage(index->entry(p).number, finder.folded, finder.foldedLength,
                                        finder.line, FindState::lineSize, line);
        finder.searched = static_cast<int16_t>(p + 1);
        if (result == PageDocument::matchFound) {
            finder.foundLine[p] = static_cast<int16_t>(line);
            ++finder.foundPages;
        } else if (result == PageDocument::matchNotCached) {
            ++finder.notCached;
        } else if (result == PageDocument::matchUnreadable) {
            ++finder.unreadable;
        }
    }
    core->beginCommand();
    errorText->clear();

    if (finder.foundPages == 0) {
        drawContentsScreen();
        if (finder.stopped)
            snprintf(message, sizeof message, "Stopped after %d of %d pages, not found so far: %s",
                     finder.searched, finder.total, finder.text);
        else if (finder.notCached > 0)
            snprintf(message, sizeof message,
                     "Not found: %s  (%d %s not in the cache, not searched)", finder.text,
                     finder.notCached, pagesWord(finder.notCached));
        else
            snprintf(message, sizeof message, "Not found: %s", finder.text);
        view->status(message);
        return;
    }
    finder.listing = true;
    copyBounded(finder.listedLanguage, core->language(), sizeof finder.listedLanguage);
    finder.listedGeneration = core->descriptor().generation;
    describeFind(finder.heading, sizeof finder.heading, true);
    // The list is the pages found, whole: a title search typed before is
    // gone, one typed now narrows the pages found.
    search[0] = '\0';
    rebuildList(0);
    list.setPosition(0, 0);
    list.clamp();
    drawContentsScreen();
    describeFind(message, sizeof message, false);
    view->status(message);
}

void Browser::endContentsFind() {
    uint16_t keep = selectedNumber();
    finder.listing = false;
    rebuildList(keep);
    drawContentsScreen();
    view->clearStatus();
}

void Browser::openFromContents() {
    int16_t line = finder.listing ? finder.foundLine[filtered[list.selected]] : -1;
    uint16_t number = selectedNumber();
    history.clear();
    if (line < 0) {
        openPage(number, 0);
        return;
    }
    if (!openPage(number, static_cast<int16_t>(line - layout::centreRow)))
        return;
    // The match itself, found again in its line, and highlighted.
    finder.clearMatch();
    findFrom(line, 0, false, false);
    if (navigator->isTruncated())
        showPageStatus();
}
