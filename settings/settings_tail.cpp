#include "settings/settings_tail.h"

SettingsTail::SettingsTail() : state(State::lineStart), found(Verdict::remarksOnly) {}

void SettingsTail::take(const char* bytes, uint16_t count) {
    for (uint16_t i = 0; i < count && !decided(); ++i) {
        const char ch = bytes[i];
        if (ch == '\0') {
            found = Verdict::zeroByte;
            return;
        }
        if (ch == 26) {
            // Ctrl-Z ends the text, as it ends it for the reader: whatever
            // follows, an editor's padding included, is no part of it.
            state = State::ended;
            return;
        }
        if (ch == '\r' || ch == '\n') {
            state = State::lineStart;
            continue;
        }
        switch (state) {
            case State::lineStart:
                if (ch == ' ' || ch == '\t') {
                    break;
                }
                // An empty key matches nothing: "=5" is no setting either.
                state =
                    ch == ';' || ch == '#' || ch == '[' || ch == '=' ? State::remark : State::key;
                break;
            case State::key:
                if (ch == '=') {
                    found = Verdict::setting;
                }
                break;
            case State::remark:
            case State::ended:
                break;
        }
    }
}
