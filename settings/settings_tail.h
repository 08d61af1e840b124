// What stands in QUARVEL.CFG past the part the start-up reads.  A file
// that grew long with remarks loses nothing when its tail is cut off; one
// whose tail holds a setting would silently lose it, so only that, and a
// zero byte that ends the text early, are refused.  The tail is read in
// pieces of any size, with the rules of the settings file's lines.
#ifndef QUARVEL_SETTINGS_SETTINGS_TAIL_H
#define QUARVEL_SETTINGS_SETTINGS_TAIL_H

#include <stdint.h>

class SettingsTail {
public:
    enum class Verdict : uint8_t {
        remarksOnly,  // blank lines, comments, lines without a key: nothing is lost
        setting,      // a line of the form KEY = value
        zeroByte,     // a zero byte before any Ctrl-Z
    };

    // The tail starts at the beginning of a line.
    SettingsTail();
    void take(const char* bytes, uint16_t count);
    Verdict verdict() const { return found; }
    // Nothing after this piece can change the verdict.
    bool decided() const { return state == State::ended || found != Verdict::remarksOnly; }

private:
    enum class State : uint8_t { lineStart, remark, key, ended };
    State state;
    Verdict found;
};

#endif
