/*
 * Judges the terminal by the text of its type name alone, and the form without arguments passes
 * the environment's values to the one that decides.
 */
#include "machine/posix/terminal_kind.h"

#include <cstdlib>
#include <cstring>

namespace {

bool endsWith(const char* text, const char* tail) {
    const size_t textLength = std::strlen(text);
    const size_t tailLength = std::strlen(tail);
    // The length test comes first: with a shorter text the subtraction would wrap.
    return textLength >= tailLength && std::strcmp(text + textLength - tailLength, tail) == 0;
}

}  // namespace

bool terminalShowsColour(const char* noColor, const char* term) {
    if (noColor != nullptr && noColor[0] != '\0') {
        return false;
    }
    if (term == nullptr || term[0] == '\0' || std::strcmp(term, "dumb") == 0) {
        return false;
    }
    // The digit keeps "vte" out of this case; && stops at the terminating null of a short name
    // such as "v".
    if (term[0] == 'v' && term[1] == 't' && term[2] >= '0' && term[2] <= '9') {
        return false;
    }
    return !endsWith(term, "-mono") && !endsWith(term, "-m");
}

bool terminalCanDraw(const char* term) {
    return term != nullptr && term[0] != '\0' && std::strcmp(term, "dumb") != 0;
}

bool terminalShowsColour() {
    return terminalShowsColour(getenv("NO_COLOR"), getenv("TERM"));
}
