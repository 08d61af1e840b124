/*
 * Runs the page screen from key to drawing. handle picks the action for a key; the action changes
 * pageTop, the selected link or the match, and drawPageScreen gathers this state and the document
 * into a PageModel for the view. Pages are changed through open, which goes back to the page shown
 * before when the new one fails. The links, the finder and this screen work on one document, so
 * opening a page changes it for all three.
 */
#include "ui/page_screen.h"

#include <stdio.h>
#include <string.h>

#include "base/bios_keys.h"
#include "base/error_text.h"
#include "store/page_index.h"
#include "text/text_tools.h"
#include "ui/find_prompt.h"
#include "ui/page_model.h"
#include "ui/screen_frame.h"
#include "ui/screen_switch.h"
#include "ui/shown_screen.h"
#include "wiki/wiki_core.h"

namespace {

// One less than the visible rows, so one line of the old view stays.
const int16_t pageStep = layout::pageStep;
const int16_t centreRow = layout::centreRow;
const uint16_t targetSize = 160;
const int messageSize = 200;
const int findMessageSize = 160;
const uint16_t pastAnyLine = PageScreen::lineSize;
const int16_t visibleColumns = 79;
const char* const noTextYet = "Find a text with F3 first";

bool isWikiTarget(const char* target) {
    return target[0] == '#';
}

uint16_t wikiTargetNumber(const char* target) {
    return static_cast<uint16_t>(parseDecimal(target + 1));
}

}  // namespace

PageScreen::PageScreen(ShownScreen* shownScreen, WikiCore* wikiCore, PageDocument* pageDocument,
                       PageIndex* pageIndex, ScreenFrame* screenFrame, Settings* settings,
                       ErrorText* error, FindPrompt* findPrompt, ScreenSwitch* screenSwitch)
    : shown(shownScreen),
      core(wikiCore),
      document(pageDocument),
      index(pageIndex),
      frame(screenFrame),
      errorText(error),
      prompt(findPrompt),
      screens(screenSwitch),
      history(),
      pageTop(0),
      links(pageDocument),
      lines(),
      finder(wikiCore, pageDocument, settings, findPrompt),
      view(screenFrame) {}

bool PageScreen::handle(const InputEvent& event) {
    const uint16_t key = event.key;
    if (key == key::shiftTab) {
        previousLink();
        return true;
    }
    if (!keyHasCharacter(key)) {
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
                // Scan codes that scrollPage does not know change nothing, yet the key still
                // counts as handled.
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

void PageScreen::redraw() {
    lines.forget();
    drawPageScreen();
}

bool PageScreen::open(uint16_t number, int16_t top) {
    // 0 when another screen is shown: there is then no page to go back to if the opening fails.
    uint16_t previous = shown->is(this) ? document->pageNumber() : 0;
    frame->status("Opening the page...");
    bool ok = core->openPage(number, document);
    screens->rebuildContents(number);
    if (!ok) {
        KeptError reason(*errorText);
        // The page still on the screen is opened again, so that scrolling
        // and its links keep working; that may write a message of its own.
        if (previous != 0)
            core->openPage(previous, document);
        reason.restore(*errorText);
        frame->showError(*errorText);
        errorText->clear();
        // pageTop and the links have not been touched yet, so they still fit the page opened
        // again.
        return false;
    }
    // From here on the page has opened. The top can only be clamped now, against the new page's
    // line count, and the old selection has to go before the drawing, as its line and column mean
    // nothing on this page.
    shown->show(this);
    pageTop = top;
    clampTop();
    links.clear();
    drawPageScreen();
    showPageStatus();
    return true;
}

void PageScreen::showPageStatus() {
    if (document->isTruncated()) {
        // The address is where the whole page can be read: it stays whole
        // where it fits, and keeps both its ends where it does not.
        const char* const words = "The page is too long, the end is left out: ";
        const char* const terse = "Too long, the end is left out: ";
        const uint16_t statusWidth = 78;
        char message[160];
        snprintf(message, sizeof message, "%s%s", words, document->url());
        // The longer wording takes 43 characters, so an address of up to 35 stays whole with it.
        // Past that the shorter one, of 31, leaves 47 for the address. A message cut off by
        // snprintf is still over 78, so the test holds for very long addresses too.
        if (strlen(message) > statusWidth) {
            char address[statusWidth + 1];
            shortenInMiddle(address, document->url(),
                            static_cast<uint16_t>(statusWidth - strlen(terse)));
            snprintf(message, sizeof message, "%s%s", terse, address);
        }
        frame->status(message);
    } else {
        frame->clearStatus();
    }
}

void PageScreen::showSelectedLink() {
    // Scrolling only sets pageTop, so it has to come before the drawing that uses it.
    scrollToLine(links.selection().line);
    drawPageScreen();
    showLinkStatus();
}

void PageScreen::showLinkStatus() {
    char target[targetSize];
    if (!links.target(target, sizeof target)) {
        frame->clearStatus();
        return;
    }
    char message[messageSize];
    if (isWikiTarget(target)) {
        int16_t position = index->findByNumber(wikiTargetNumber(target));
        const char* name = position >= 0 ? index->entry(position).title : "a page";
        // 0x1A is the PC's arrow pointing right.
        snprintf(message, sizeof message, "\x1A %s", name);
    } else {
        snprintf(message, sizeof message, "Web: %s", target);
    }
    frame->status(message);
}

void PageScreen::nextLink() {
    if (links.selectNext(pageTop))
        showSelectedLink();
    else
        frame->status("There are no links on this page");
}

void PageScreen::previousLink() {
    int16_t lineCount = static_cast<int16_t>(document->bodyLineCount());
    if (lineCount <= 0)
        return;
    // From the end of the view when no link is selected.
    int32_t lastVisible = pageTop + pageRows - 1;
    if (lastVisible > lineCount - 1)
        lastVisible = lineCount - 1;
    if (links.selectPrevious(static_cast<int16_t>(lastVisible)))
        showSelectedLink();
    else
        frame->status("There are no links on this page");
}

void PageScreen::followLink() {
    if (!links.selection().isSet()) {
        frame->status("Select a link with Tab first");
        return;
    }
    char target[targetSize];
    if (!links.target(target, sizeof target))
        return;
    if (!isWikiTarget(target)) {
        char message[messageSize];
        snprintf(message, sizeof message, "A web page, open it in a browser: %s", target);
        frame->status(message);
        return;
    }
    // The page being left is noted before the next one opens (that resets
    // the line and the link), but it enters the history only once the step
    // has worked: pushing first and popping after a failure would lose the
    // oldest entry of a full history.
    HistoryEntry entry;
    entry.number = static_cast<int16_t>(document->pageNumber());
    entry.top = pageTop;
    entry.linkLine = links.selection().line;
    entry.linkColumn = links.selection().column;
    if (open(wikiTargetNumber(target), 0))
        history.push(entry);
}

void PageScreen::goBack() {
    HistoryEntry entry;
    // The entry is off the history before its page opens, so after a failure the next step back
    // takes the one before it.
    if (!history.pop(entry)) {
        showContents();
        return;
    }
    if (!open(static_cast<uint16_t>(entry.number), entry.top))
        return;
    if (entry.linkLine < 0)
        return;
    // Selects the link that was followed from here; if the line no longer has a link at or after
    // that column, the page stays open with none selected.
    if (links.selectAt(entry.linkLine, static_cast<uint16_t>(entry.linkColumn)))
        showSelectedLink();
}

void PageScreen::showContents() {
    // The contents end the trail: a page opened from there has nothing to go back to.
    history.clear();
    screens->showContents(document->pageNumber());
}

void PageScreen::openFound(uint16_t number, int16_t foundLine) {
    history.clear();
    if (foundLine < 0) {
        open(number, 0);
        return;
    }
    if (!open(number, static_cast<int16_t>(foundLine - centreRow)))
        return;
    // The match itself, found again in its line, and highlighted.
    finder.clearMatch();
    // This searches for the text the prompt holds, from the start of foundLine, and goes on round
    // the page if that line has no match.
    findFrom(foundLine, 0, false, false);
    // The search has put its own message over the notice that the page was cut.
    if (document->isTruncated())
        showPageStatus();
}

bool PageScreen::reopen(uint16_t number, int16_t top, bool sameLanguage) {
    // A page reached by a link need not be in the index; in the same
    // language its cached file is the page that was shown.
    bool there = index->findByNumber(number) != -1 || (sameLanguage && core->hasPageFile(number));
    if (there && open(number, top))
        return true;
    showContents();
    return false;
}

void PageScreen::drawPageScreen() {
    int16_t lineCount = static_cast<int16_t>(document->bodyLineCount());
    uint16_t version = document->version();
    // The model only points to the lines and lengths kept in lines, so they have to be filled
    // first and left alone until drawPage returns.
    int16_t filled = lines.fill(document, pageTop);
    PageModel model;
    model.title = document->title();
    model.lineCount = lineCount;
    model.lines = lines.lines();
    model.lengths = lines.lengths();
    model.shown = filled;
    model.top = pageTop;
    model.linkLine = links.selection().line;
    model.linkColumn = links.selection().column;
    model.linkLength = links.selection().length;
    model.language = core->language();
    model.version = version;
    model.codePage = document->displayCodePage();
    // Without a match that belongs to this page the model keeps its default line of -1, which
    // stands for none.
    if (finder.showsMatch()) {
        model.matchLine = finder.matchLine();
        model.matchColumn = finder.matchColumn();
        model.matchLength = finder.matchLength();
    }
    view.drawPage(model);
}

void PageScreen::clampTop() {
    int16_t lineCount = static_cast<int16_t>(document->bodyLineCount());
    // The last screen of a page is always a full one.
    if (pageTop > lineCount - pageRows)
        pageTop = static_cast<int16_t>(lineCount - pageRows);
    // Has to come second: 10 lines on 22 rows give -12 above, which this raises to 0.
    if (pageTop < 0)
        pageTop = 0;
}

void PageScreen::scrollPage(uint8_t scanCode) {
    // Wider than pageTop, so that a step past either end can be computed first and cut to range
    // before it is narrowed.
    int32_t target;
    switch (scanCode) {
        case scan::up:
            target = pageTop - 1;
            break;
        case scan::down:
            target = pageTop + 1;
            break;
        case scan::pageUp:
            target = pageTop - pageStep;
            break;
        case scan::pageDown:
            target = pageTop + pageStep;
            break;
        case scan::home:
            target = 0;
            break;
        case scan::end:
            // Beyond the last allowed top; clampTop pulls it back, from 100 to 78 for 100 lines on
            // 22 rows.
            target = document->bodyLineCount();
            break;
        default:
            return;
    }
    int16_t before = pageTop;
    if (target < 0)
        target = 0;
    if (target > INT16_MAX)
        target = INT16_MAX;
    pageTop = static_cast<int16_t>(target);
    clampTop();
    if (pageTop == before)
        return;
    // A link scrolled out of sight is dropped, or Enter would follow it unseen; the status line
    // may still name it, so that is cleared too.
    if (links.outOfView(pageTop, pageRows)) {
        links.clear();
        frame->clearStatus();
    }
    drawPageScreen();
}

void PageScreen::scrollToLine(int16_t line) {
    if (line >= pageTop && line < pageTop + pageRows)
        return;
    pageTop = static_cast<int16_t>(line - centreRow);
    clampTop();
}

void PageScreen::findOnPage() {
    FindPrompt::Request request = prompt->ask(true);
    if (request == FindPrompt::findGivenUp || request == FindPrompt::findNoText) {
        drawPageScreen();
        if (request == FindPrompt::findNoText)
            frame->status(noTextYet);
        else
            frame->clearStatus();
        return;
    }
    // One column further skips the match itself but not one that overlaps it: "aa" in "aaa" is
    // found at 0 and then at 1. When the match has been scrolled away, the search starts at the
    // top of the view.
    if (request == FindPrompt::findAgain && finder.matchInView(pageTop, pageRows))
        findFrom(finder.matchLine(), static_cast<uint16_t>(finder.matchColumn() + 1), false, true);
    else
        findFrom(pageTop, 0, false, false);
}

void PageScreen::findPreviousOnPage() {
    if (!prompt->hasText()) {
        frame->status(noTextYet);
        return;
    }
    if (finder.matchInView(pageTop, pageRows)) {
        findFrom(finder.matchLine(), static_cast<uint16_t>(finder.matchColumn()), true, true);
        return;
    }
    // From the end of the view, as Shift+Tab looks for links.
    int16_t lineCount = static_cast<int16_t>(document->bodyLineCount());
    int32_t lastVisible = pageTop + pageRows - 1;
    if (lastVisible > lineCount - 1)
        lastVisible = lineCount - 1;
    // On an empty page the bound above gives -1; the finder then searches no line and the text is
    // reported as not found.
    if (lastVisible < 0)
        lastVisible = 0;
    findFrom(static_cast<int16_t>(lastVisible), pastAnyLine, true, false);
}

void PageScreen::findFrom(int16_t line, uint16_t column, bool backwards, bool again) {
    const char* how = finder.findOnPage(line, column, backwards, again);
    if (how != nullptr) {
        showMatch(how);
        return;
    }
    // The view stays where it was; the prompt's legend goes, and so does
    // the mark of an earlier match, which is not what was asked for now.
    finder.clearMatch();
    drawPageScreen();
    char message[findMessageSize];
    snprintf(message, sizeof message, "Not found: %s", prompt->text());
    frame->status(message);
}

void PageScreen::showMatch(const char* how) {
    int16_t line = finder.matchLine();
    int16_t column = finder.matchColumn();
    scrollToLine(line);
    // Checked after scrolling, as it is the new view that decides whether the link can still be
    // seen.
    if (links.outOfView(pageTop, pageRows))
        links.clear();
    drawPageScreen();
    char message[findMessageSize];
    // Columns count from 0: four characters at column 75 end just at the edge, 75 + 4 = 79, and
    // five are reported as past it. The messages count lines and columns from 1.
    if (column + finder.matchLength() > visibleColumns)
        snprintf(message, sizeof message, "%s in line %d, column %d, past the right edge: %s", how,
                 line + 1, column + 1, prompt->text());
    else
        snprintf(message, sizeof message, "%s in line %d: %s", how, line + 1, prompt->text());
    frame->status(message);
}
