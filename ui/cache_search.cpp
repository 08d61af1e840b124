#include "ui/cache_search.h"

#include <stdio.h>
#include <string.h>

#include "base/error_text.h"
#include "settings/settings.h"
#include "store/folded_needle.h"
#include "text/text_tools.h"
#include "ui/find_prompt.h"
#include "ui/input_reader.h"
#include "ui/screen_frame.h"
#include "wiki/wiki_core.h"

namespace {

// A look at the keyboard is cheap on the PC but not free on every host;
// a few pages between looks keep Esc quick either way.
const int16_t pagesPerKeyboardLook = 16;
const int16_t pagesPerStatus = 8;
const int messageSize = 160;
// What the heading row shows before the date column, and the status line.
const uint16_t headingWidth = 66;
const uint16_t statusWidth = 78;

const char* pagesWord(int16_t count) {
    return count == 1 ? "page" : "pages";
}

const uint16_t textSize = FindPrompt::textSize;

}  // namespace

CacheSearch::CacheSearch(WikiCore* wikiCore, PageDocument* pageDocument, PageIndex* pageIndex,
                         ScreenFrame* screenFrame, InputReader* reader, Settings* runSettings,
                         ErrorText* error, const FindPrompt* findPrompt)
    : core(wikiCore),
      document(pageDocument),
      index(pageIndex),
      frame(screenFrame),
      input(reader),
      settings(runSettings),
      errorText(error),
      prompt(findPrompt),
      listed(false),
      listedGeneration(0),
      foundPages(0),
      notCachedPages(0),
      unreadablePages(0),
      searchedPages(0),
      totalPages(0),
      wasStopped(false) {
    listedLanguage[0] = '\0';
    headingText[0] = '\0';
    line[0] = '\0';
    for (int16_t p = 0; p < maxPages; ++p)
        foundLines[p] = -1;
}

void CacheSearch::forgetStaleList() {
    if (listed &&
        (compareNoCase(listedLanguage, core->language()) != 0 ||
         listedGeneration != core->descriptor().generation || totalPages != index->count()))
        listed = false;
}

bool CacheSearch::stopRequested(int16_t position) {
    if (core->breakPressed())
        return true;
    if (position % pagesPerKeyboardLook != pagesPerKeyboardLook - 1)
        return false;
    // Other keys typed meanwhile would act on a list that is not there
    // yet: they are dropped.
    return input->stopTyped();
}

void CacheSearch::describeFind(char* out, uint16_t size, bool asHeading) const {
    // The heading row leaves room for the date column, the status line
    // holds 78 characters.  Where the whole words do not fit, shorter ones
    // take their place and then the text found is shortened, so that every
    // count stays whole.
    const uint16_t width = asHeading ? headingWidth : statusWidth;
    char text[textSize];
    copyBounded(text, prompt->text(), sizeof text);
    for (int terse = 0; terse < 2; ++terse) {
        composeFind(out, size, asHeading, terse != 0, text);
        if (strlen(out) <= width)
            return;
    }
    const size_t over = strlen(out) - width;
    const size_t textLength = strlen(text);
    // "..." stands for what is left out, and one letter stays at least.
    const size_t keep = textLength > over + 3 + 1 ? textLength - over - 3 : 1;
    if (keep < textLength) {
        text[keep] = '\0';
        copyBounded(text + keep, "...", static_cast<uint16_t>(sizeof text - keep));
    }
    composeFind(out, size, asHeading, true, text);
}

void CacheSearch::composeFind(char* out, uint16_t size, bool asHeading, bool terse,
                              const char* text) const {
    char found[messageSize];
    if (wasStopped && !asHeading && terse)
        snprintf(found, sizeof found, "Stopped at %d of %d, found in %d so far: %s", searchedPages,
                 totalPages, foundPages, text);
    else if (wasStopped && !asHeading)
        snprintf(found, sizeof found, "Stopped after %d of %d pages, found in %d %s so far: %s",
                 searchedPages, totalPages, foundPages, pagesWord(foundPages), text);
    else
        snprintf(found, sizeof found, "Found in %d %s: %s", foundPages, pagesWord(foundPages),
                 text);
    // Each note in its own field: three of them fit the buffer with room
    // to spare, so none is cut.
    char stoppedNote[48] = "";
    char missingNote[48] = "";
    char unreadableNote[48] = "";
    if (wasStopped && asHeading)
        snprintf(stoppedNote, sizeof stoppedNote,
                 terse ? "  (stopped at %d of %d)" : "  (stopped after %d of %d)", searchedPages,
                 totalPages);
    if (notCachedPages > 0)
        snprintf(missingNote, sizeof missingNote,
                 terse ? "  (%d not cached)" : "  (%d not in the cache, not searched)",
                 notCachedPages);
    if (unreadablePages > 0)
        snprintf(unreadableNote, sizeof unreadableNote, "  (%d unreadable)", unreadablePages);
    snprintf(out, size, "%s%s%s%s%s", asHeading ? " " : "", found, stoppedNote, missingNote,
             unreadableNote);
}

bool CacheSearch::searchCache() {
    int16_t total = index->count();
    // The fold follows the code page in force now.
    const FoldedNeedle needle(prompt->text(), settings->codePage);
    listed = false;
    foundPages = 0;
    notCachedPages = 0;
    unreadablePages = 0;
    searchedPages = 0;
    totalPages = total;
    wasStopped = false;
    // A Ctrl-Break from before is not meant for this search.
    core->beginCommand();
    char message[messageSize];
    for (int16_t p = 0; p < total; ++p) {
        foundLines[p] = -1;
        if (wasStopped)
            continue;
        // Every eighth page is enough to watch it go, and the line right
        // before each look at the keyboard shows how far it got.
        if (p == 0 || p % pagesPerStatus == pagesPerStatus - 1) {
            snprintf(message, sizeof message, "Searching %d of %d", p + 1, total);
            frame->status(message);
        }
        if (stopRequested(p)) {
            wasStopped = true;
            continue;
        }
        uint16_t found = 0;
        PageDocument::FileMatch result = document->findInFile(
            core->language(), index->entry(p).number, needle, line, lineSize, found);
        searchedPages = static_cast<int16_t>(p + 1);
        if (result == PageDocument::matchFound) {
            foundLines[p] = static_cast<int16_t>(found);
            ++foundPages;
        } else if (result == PageDocument::matchNotCached) {
            ++notCachedPages;
        } else if (result == PageDocument::matchUnreadable) {
            ++unreadablePages;
        }
    }
    core->beginCommand();
    errorText->clear();
    if (foundPages == 0)
        return false;
    listed = true;
    copyBounded(listedLanguage, core->language(), sizeof listedLanguage);
    listedGeneration = core->descriptor().generation;
    describeFind(headingText, sizeof headingText, true);
    return true;
}

void CacheSearch::describeResult(char* out, uint16_t size) const {
    if (foundPages > 0)
        describeFind(out, size, false);
    else if (wasStopped)
        snprintf(out, size, "Stopped after %d of %d pages, not found so far: %s", searchedPages,
                 totalPages, prompt->text());
    else if (notCachedPages > 0) {
        snprintf(out, size, "Not found: %s  (%d %s not in the cache, not searched)", prompt->text(),
                 notCachedPages, pagesWord(notCachedPages));
        if (strlen(out) > statusWidth)
            snprintf(out, size, "Not found: %s  (%d not cached)", prompt->text(), notCachedPages);
    } else
        snprintf(out, size, "Not found: %s", prompt->text());
}
