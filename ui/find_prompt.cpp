// The "Find: " prompt, shared by the page and the contents screen: the
// text is typed by the rules of the contents search, inside the one key
// press of F3, while the network is kept alive as in any wait for a key.
#include <string.h>

#include "base/bios_keys.h"
#include "settings/settings.h"
#include "store/text_match.h"
#include "text/text_tools.h"
#include "ui/browser.h"
#include "ui/browser_view.h"

namespace {

const uint16_t textLength = FindState::textSize - 1;

}  // namespace

Browser::FindRequest Browser::askFindText(bool onPage) {
    char typed[FindState::textSize];
    typed[0] = '\0';
    uint16_t length = 0;
    view->showFindPrompt(typed, onPage);
    for (;;) {
        uint16_t key = waitKey();
        if (!keyHasCharacter(key))
            continue;
        uint8_t ch = keyCharacter(key);
        if (ch == character::escape)
            return findGivenUp;
        if (ch == character::enter) {
            if (length > 0) {
                setFindText(typed);
                return findNew;
            }
            // Enter alone asks for the last text once more.
            return finder.hasText() ? findAgain : findGivenUp;
        }
        if (ch == character::backspace) {
            if (length == 0)
                continue;
            typed[--length] = '\0';
        } else {
            if (ch < 0x20 || length >= textLength || (ch == ' ' && length == 0))
                continue;
            typed[length++] = static_cast<char>(ch);
            typed[length] = '\0';
        }
        view->showFindPrompt(typed, onPage);
    }
}

void Browser::setFindText(const char* typed) {
    copyBounded(finder.text, typed, sizeof finder.text);
    finder.foldedLength =
        foldNeedle(finder.text, finder.folded, sizeof finder.folded, settings->codePage);
}
