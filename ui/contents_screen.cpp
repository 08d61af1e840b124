/*
 * Shows the contents as a list that can be narrowed by a typed title search, by the pages a cache
 * find turned up, or by both. Keys come in through handle, which changes the search text, the
 * selection or the find, and the handlers then rebuild the list and draw it. failedAt remembers
 * for each index position whether it still matches, so one more or one less letter seldom needs a
 * full pass. Version and length stamps taken with each list decide whether that shortcut may be
 * used; otherwise rebuildList starts afresh.
 */
#include "ui/contents_screen.h"

#include <string.h>

#include "base/bios_keys.h"
#include "settings/settings.h"
#include "store/character_sets.h"
#include "store/folded_needle.h"
#include "store/page_index.h"
#include "text/code_page.h"
#include "text/text_tools.h"
#include "ui/contents_model.h"
#include "ui/find_prompt.h"
#include "ui/input_reader.h"
#include "ui/screen_frame.h"
#include "ui/screen_layout.h"
#include "ui/screen_switch.h"
#include "ui/shown_screen.h"
#include "wiki/wiki_core.h"

namespace {

// One less than the visible rows, so the item at the edge stays in view.
const int16_t listPageStep = layout::listPageStep;
// One byte of the buffer is kept for the terminating zero.
const uint16_t searchLength = ContentsScreen::searchSize - 1;
const int messageSize = 160;
const char* const noTextYet = "Find a text with F3 first";

}  // namespace

// The list stays empty until the first rebuildList, and charactersKnown being false makes that
// first call build the character sets whatever version the index reports.
ContentsScreen::ContentsScreen(ShownScreen* shownScreen, WikiCore* wikiCore, PageDocument* document,
                               PageIndex* pageIndex, ScreenFrame* screenFrame, InputReader* reader,
                               Settings* runSettings, ErrorText* errorText, FindPrompt* findPrompt,
                               ScreenSwitch* screenSwitch)
    : shown(shownScreen),
      core(wikiCore),
      index(pageIndex),
      frame(screenFrame),
      input(reader),
      settings(runSettings),
      prompt(findPrompt),
      screens(screenSwitch),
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
      finder(wikiCore, document, pageIndex, screenFrame, reader, runSettings, errorText,
             findPrompt),
      view(screenFrame) {
    list.setRows(listRows);
    search[0] = '\0';
}

// The result is false only for an Esc that has nothing left to undo here and that escapeMeant
// confirms. Esc undoes one layer at a time: with a search typed over a list of found pages, the
// first press clears the search and the second ends the find.
bool ContentsScreen::handle(const InputEvent& event) {
    const uint16_t key = event.key;
    if (!keyHasCharacter(key)) {
        if (keyScanCode(key) == scan::f3)
            findInCache();
        else
            moveSelection(keyScanCode(key));
        return true;
    }
    uint8_t ch = keyCharacter(key);
    if (ch == character::escape) {
        if (search[0] != '\0')
            clearSearch();
        else if (finder.listing())
            endCacheFind();
        else
            return !input->escapeMeant();
    } else if (ch == character::enter) {
        if (filteredCount > 0)
            openSelected();
    } else {
        typeCharacter(ch);
    }
    return true;
}

void ContentsScreen::redraw() {
    drawContentsScreen();
}

// Rebuilds without drawing, for a caller that does not want the screen touched yet; selectAround
// does the same and draws.
void ContentsScreen::rebuildAround(uint16_t number) {
    rebuildList(number);
}

void ContentsScreen::selectAround(uint16_t number) {
    rebuildList(number);
    drawContentsScreen();
}

// Makes this the shown screen before anything is drawn, and scrolls the kept page into view, as
// the top row may be left from an earlier list.
void ContentsScreen::showAround(uint16_t number) {
    shown->show(this);
    rebuildList(number);
    list.ensureVisible();
    drawContentsScreen();
    frame->clearStatus();
}

// The full pass: it tests every entry against the whole search text and resets what failedAt,
// matchedAt and keptFrom hold. It is right from any earlier state, so it is the fallback whenever
// a shortcut does not apply.
void ContentsScreen::rebuildList(uint16_t keepNumber) {
    int16_t total = index->count();
    // Must come before collectMatches, which trusts the finder's line numbers to belong to the
    // present index.
    finder.forgetStaleList();
    FoldedNeedle needle(search, settings->codePage);
    uint16_t length = static_cast<uint16_t>(strlen(search));
    // The character sets depend on the entries and not on the search, so they are made once per
    // index version and reused for each later search.
    if (!charactersKnown || charactersIndexVersion != index->version()) {
        CharacterSets sets(settings->codePage);
        for (int16_t p = 0; p < total; ++p) {
            const PageIndexEntry& entry = index->entry(p);
            entryCharacters[p] = sets.of(entry.route, sets.of(entry.title, 0));
        }
        charactersIndexVersion = index->version();
        charactersKnown = true;
    }
    // Every entry is tried, also those a list of pages found leaves out,
    // so that what is kept holds for the whole index.
    for (int16_t p = 0; p < total; ++p)
        failedAt[p] =
            length == 0 || entryHolds(p, needle) ? stillMatches : static_cast<uint8_t>(length);
    // Entries that failed here are marked with this length although a shorter text might have
    // failed too. The marks therefore cannot tell what a text shorter than keptFrom would find,
    // and typeCharacter does not widen below it.
    keptFrom = length;
    collectMatches(keepNumber);
}

// Builds filtered, in index order, from the marks in failedAt and the finder's list without
// comparing any text. If keepNumber is not among the matches, as with an empty list's 0, the
// selection falls on the first row.
void ContentsScreen::collectMatches(uint16_t keepNumber) {
    filteredCount = 0;
    int16_t newSelected = 0;
    int16_t total = index->count();
    for (int16_t p = 0; p < total && filteredCount < maxFiltered; ++p) {
        if (failedAt[p] != stillMatches || (finder.listing() && finder.foundLine(p) < 0))
            continue;
        if (index->entry(p).number == keepNumber)
            newSelected = filteredCount;
        filtered[filteredCount] = p;
        ++filteredCount;
    }
    listChanged();
    // The top row stays where it was and moves only as far as the
    // selection needs.
    list.setCount(filteredCount);
    list.setPosition(newSelected, list.top);
    list.clamp();
}

void ContentsScreen::narrowList() {
    // Every text that holds the longer search text holds the shorter one,
    // so the new matches are among the old ones: the same list as a full
    // rebuild, from a look at far fewer entries.
    FoldedNeedle needle(search, settings->codePage);
    uint8_t length = static_cast<uint8_t>(strlen(search));
    int16_t total = index->count();
    int16_t kept = 0;
    for (int16_t p = 0; p < total; ++p) {
        if (failedAt[p] != stillMatches)
            continue;
        if (!entryStillHolds(p, needle)) {
            // The mark is the length at which the entry dropped out. Typing "b" after "a" marks
            // the entries lost with 2, so a backspace over the "b" can bring back just those.
            failedAt[p] = length;
            continue;
        }
        // The limit and the list of found pages hold back only what is shown; the marks above are
        // still updated for every entry, since widenList relies on them.
        if ((!finder.listing() || finder.foundLine(p) >= 0) && kept < maxFiltered)
            filtered[kept++] = p;
    }
    filteredCount = kept;
    listChanged();
    list.setCount(filteredCount);
    list.setPosition(0, list.top);
    list.clamp();
}

// Undoes one narrowing after the last letter is already gone from search. Going from "abc" to "ab"
// makes dropped 3: entries marked 3 return, those marked 2 stay out.
void ContentsScreen::widenList() {
    uint8_t dropped = static_cast<uint8_t>(strlen(search) + 1u);
    int16_t total = index->count();
    for (int16_t p = 0; p < total; ++p) {
        if (failedAt[p] == dropped) {
            failedAt[p] = stillMatches;
            matchedAt[p] = unknownMatch;
        }
    }
    finder.forgetStaleList();
    collectMatches(0);
}

// Tests title, then route, and notes in matchedAt where the text was found. Places in the route
// are stored with routeMatch added, so one number tells both the string and the offset; a place
// too large for that scheme is stored as unknownMatch and costs only a new look later.
bool ContentsScreen::entryHolds(int16_t p, const FoldedNeedle& needle) {
    matchedAt[p] = unknownMatch;
    uint32_t wanted = needle.characterSet();
    // A character of the search that occurs in neither title nor route rules the entry out without
    // reading its strings. The reverse proves nothing for longer texts, as the letters may be
    // scattered.
    if ((entryCharacters[p] & wanted) != wanted)
        return false;
    if (needle.oneLetter())
        return true;
    const PageIndexEntry& entry = index->entry(p);
    if (!needle.whole())
        return needle.foundIn(entry.title) || needle.foundIn(entry.route);
    int16_t at = needle.findIn(entry.title, 0);
    if (at >= 0) {
        matchedAt[p] = at < routeMatch ? at : unknownMatch;
        return true;
    }
    at = needle.findIn(entry.route, 0);
    if (at >= 0) {
        matchedAt[p] = at < routeMatch ? static_cast<int16_t>(routeMatch + at) : unknownMatch;
        return true;
    }
    return false;
}

// Valid only when the search has grown at its end since matchedAt was set. A miss at the
// remembered place is not a failure, because the longer text may occur further on or in the route,
// so entryHolds has the last word.
bool ContentsScreen::entryStillHolds(int16_t p, const FoldedNeedle& needle) {
    const int16_t at = matchedAt[p];
    if (at != unknownMatch) {
        const PageIndexEntry& entry = index->entry(p);
        const bool inRoute = at >= routeMatch;
        // A title that still holds the search where it held the shorter
        // one; only where it does not is the first place looked for again.
        if (needle.extendsAt(inRoute ? entry.route : entry.title,
                             inRoute ? static_cast<int16_t>(at - routeMatch) : at))
            return true;
    }
    return entryHolds(p, needle);
}

// Stamps the list with what it was made from. The length alone can stand for the search text
// because each change to search in this class is followed by a new list.
void ContentsScreen::listChanged() {
    ++listVersion;
    listIndexVersion = index->version();
    listSearchLength = static_cast<uint16_t>(strlen(search));
}

// Returns 0 for an empty list. Call it before a rebuild when the page is to be kept, as filtered
// is overwritten there.
uint16_t ContentsScreen::selectedNumber() const {
    if (filteredCount == 0)
        return 0;
    return index->entry(filtered[list.selected]).number;
}

void ContentsScreen::drawContentsScreen() {
    ContentsModel model;
    model.index = index;
    model.filtered = filtered;
    model.count = filteredCount;
    model.list = &list;
    model.search = search;
    model.language = core->language();
    model.generation = core->descriptor().generation;
    // The name is converted in place, so it is done on a copy and the descriptor keeps its UTF-8.
    // The model points at this local buffer, which is gone once this method returns.
    char wikiName[ExportDescriptor::valueSize];
    copyBounded(wikiName, core->descriptor().name, sizeof wikiName);
    convertUtf8(wikiName, settings->codePage);
    model.wikiName = wikiName;
    model.heading = finder.listing() ? finder.heading() : nullptr;
    model.listVersion = listVersion;
    view.drawContents(model);
}

void ContentsScreen::moveSelection(uint8_t scanCode) {
    // Signed and wide, so that a step past either end can be seen and pulled back: Page Up near
    // the top gives a negative target, which becomes 0.
    int32_t target;
    switch (scanCode) {
        case scan::up:
            target = list.selected - 1;
            break;
        case scan::down:
            target = list.selected + 1;
            break;
        case scan::pageUp:
            target = list.selected - listPageStep;
            break;
        case scan::pageDown:
            target = list.selected + listPageStep;
            break;
        case scan::home:
            target = 0;
            break;
        case scan::end:
            target = filteredCount - 1;
            break;
        default:
            return;
    }
    if (filteredCount == 0)
        return;
    if (target < 0)
        target = 0;
    if (target > filteredCount - 1)
        target = filteredCount - 1;
    list.select(static_cast<int16_t>(target));
    drawContentsScreen();
}

// Edits the search by one character and picks the cheapest way to the new list. length is the
// length before the edit throughout, which is what listSearchLength is compared with.
void ContentsScreen::typeCharacter(uint8_t ch) {
    uint16_t length = 0;
    while (search[length] != '\0')
        ++length;
    if (ch == character::backspace) {
        if (length == 0)
            return;
        search[length - 1] = '\0';
        // What the search one character shorter found is known while the
        // list is the one of the longer text, over the same index.
        if (length - 1u >= keptFrom && length > 1 && listSearchLength == length &&
            listIndexVersion == index->version()) {
            widenList();
            list.setPosition(0, 0);
            drawContentsScreen();
            return;
        }
    } else {
        // A search never starts with a blank: it would match nearly
        // everything and show nothing the reader can see.
        if (ch < 0x20 || length >= searchLength || (ch == ' ' && length == 0))
            return;
        search[length] = static_cast<char>(ch);
        search[length + 1] = '\0';
        // The list is still the one of the search text before this
        // character, over the same index.
        if (length > 0 && listSearchLength == length && listIndexVersion == index->version()) {
            narrowList();
            list.setPosition(0, 0);
            drawContentsScreen();
            return;
        }
    }
    // Reached for the first letter, for a backspace that empties the search or goes below
    // keptFrom, and when the index has changed since the list was made.
    rebuildList(0);
    list.setPosition(0, 0);
    drawContentsScreen();
}

void ContentsScreen::clearSearch() {
    // Read first, so that the selected page stays selected in the longer list. A list of found
    // pages stays in force, as only the search is dropped.
    uint16_t keep = selectedNumber();
    search[0] = '\0';
    rebuildList(keep);
    drawContentsScreen();
}

void ContentsScreen::findInCache() {
    if (index->count() == 0) {
        frame->status("There are no pages to search");
        return;
    }
    const FindPrompt::Request request = prompt->ask(false);
    if (request == FindPrompt::findGivenUp || request == FindPrompt::findNoText) {
        drawContentsScreen();
        if (request == FindPrompt::findNoText)
            frame->status(noTextYet);
        else
            frame->clearStatus();
        return;
    }
    if (finder.searchCache()) {
        // The list is the pages found, whole: a title search typed before
        // is gone, one typed now narrows the pages found.
        search[0] = '\0';
        rebuildList(0);
        list.setPosition(0, 0);
        list.clamp();
    }
    drawContentsScreen();
    char message[messageSize];
    finder.describeResult(message, sizeof message);
    frame->status(message);
}

void ContentsScreen::endCacheFind() {
    uint16_t keep = selectedNumber();
    finder.endList();
    rebuildList(keep);
    drawContentsScreen();
    frame->clearStatus();
}

// Needs a list that is not empty, which handle checks. The finder is asked by index position, not
// by page number, and gives -1 when no find is in force.
void ContentsScreen::openSelected() {
    screens->openFoundPage(selectedNumber(), finder.foundLine(filtered[list.selected]));
}
