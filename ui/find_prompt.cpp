#include "ui/find_prompt.h"

#include "base/bios_keys.h"
#include "text/text_tools.h"
#include "ui/input_reader.h"
#include "ui/screen_frame.h"

namespace {

const uint16_t textLength = FindPrompt::textSize - 1;

}  // namespace

FindPrompt::FindPrompt(ScreenFrame* screenFrame, InputReader* reader)
    : frame(screenFrame), input(reader) {
    findText[0] = '\0';
}

FindPrompt::Request FindPrompt::ask(bool onPage) {
    // The text is typed by the rules of the contents search, inside the one
    // key press of F3, while the network is kept alive as in any wait for
    // a key.
    char typed[textSize];
    typed[0] = '\0';
    uint16_t length = 0;
    frame->showFindPrompt(typed, onPage);
    for (;;) {
        uint16_t key = input->next().key;
        if (!keyHasCharacter(key))
            continue;
        uint8_t ch = keyCharacter(key);
        if (ch == character::escape)
            return findGivenUp;
        if (ch == character::enter) {
            if (length > 0) {
                copyBounded(findText, typed, sizeof findText);
                return findNew;
            }
            // Enter alone asks for the last text once more.
            return hasText() ? findAgain : findNoText;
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
        frame->showFindPrompt(typed, onPage);
    }
}
