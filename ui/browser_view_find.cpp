// The prompt of the find on both screens.
#include <stdio.h>

#include "ui/browser_view.h"
#include "ui/colours.h"

namespace {

const int promptSize = 82;

// The prompt's legend says what Enter does without a text, which is the
// way to the next match.
const char pagePromptLegend[] =
    " ~Enter~ Find  ~Esc~ Give up  ~Enter~ alone: next match  ~Shift+F3~ Previous match";
const char contentsPromptLegend[] =
    " ~Enter~ Search every cached page  ~Esc~ Give up  ~Enter~ alone: the last text again";

}  // namespace

void BrowserView::showFindPrompt(const char* text, bool onPage) {
    // The prompt takes the legend row: the next drawing puts it back.
    forgetDrawing();
    drawLegend(onPage ? pagePromptLegend : contentsPromptLegend);
    char line[promptSize];
    // The underscore stands for the typing cursor, as in the search.
    snprintf(line, promptSize - 1, " Find: %s_", text);
    showStatusLine(line, colour::prompt);
}
