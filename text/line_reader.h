// Reader for texts made of lines of the form KEY = value (the settings file
// and WIKI.INI).
#ifndef QUARVEL_TEXT_LINE_READER_H
#define QUARVEL_TEXT_LINE_READER_H

#include <stdint.h>

struct KeyValueLine {
    const char* lineStart;
    const char* lineEnd;   // the CR, LF, NUL or Ctrl-Z that ends the line
    const char* keyStart;  // null when the line holds no key
    const char* keyEnd;
    const char* valueStart;  // null when the line holds no key
    int16_t valueLength;

    // The key equals name (given in capitals), ignoring the key's case.
    bool keyIs(const char* name) const;
    // Copies the value, cut to size - 1 characters, terminated.
    void copyValue(char* out, uint16_t size) const;
};

class LineReader {
public:
    LineReader() : text(nullptr), cursor(nullptr) {}
    void start(const char* newText);
    // False when no line is left.
    bool next(KeyValueLine& line);

private:
    const char* text;
    const char* cursor;
};

#endif
