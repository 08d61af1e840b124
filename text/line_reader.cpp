#include "text/line_reader.h"

#include <string.h>

#include "text/text_tools.h"

bool KeyValueLine::keyIs(const char* name) const {
    if (keyStart == nullptr)
        return false;
    const char* k = keyStart;
    const char* n = name;
    while (k != keyEnd) {
        if (toUpperAscii(*k) != *n)
            break;
        ++k;
        ++n;
    }
    return k == keyEnd && *n == '\0';
}

void KeyValueLine::copyValue(char* out, uint16_t size) const {
    if (size == 0)
        return;
    uint16_t count = 0;
    if (valueStart != nullptr && valueLength > 0)
        count = static_cast<uint16_t>(valueLength);
    if (count > size - 1)
        count = static_cast<uint16_t>(size - 1);
    for (uint16_t i = 0; i < count; ++i)
        out[i] = valueStart[i];
    out[count] = '\0';
}

void LineReader::start(const char* newText) {
    text = skipByteOrderMark(newText);
    cursor = text;
}

bool LineReader::next(KeyValueLine& line) {
    const char* p = cursor;
    // A DOS text may carry a Ctrl-Z as its end mark.
    if (*p == '\0' || *p == 26)
        return false;
    const char* q = p;
    while (!isLineEnd(*q))
        ++q;
    line.lineStart = p;
    line.lineEnd = q;
    line.keyStart = nullptr;
    line.keyEnd = nullptr;
    line.valueStart = nullptr;
    line.valueLength = 0;

    // NUL and Ctrl-Z stay in place, so the following call reports the end.
    if (*q == '\r')
        ++q;
    if (*q == '\n')
        ++q;
    cursor = q;

    const char* s = skipBlanks(p);
    if (*s == ';' || *s == '#' || *s == '[')
        return true;
    const char* e = s;
    while (e != line.lineEnd && *e != '=')
        ++e;
    if (e == line.lineEnd)
        return true;
    line.keyStart = s;
    line.keyEnd = trimEnd(s, e);

    const char* v = skipBlanks(e + 1);
    const char* w = trimEnd(v, line.lineEnd);
    // The ends are compared, and the length is taken unsigned: with 16-bit
    // pointers the signed difference of a value past 32767 characters
    // turns negative.
    if (w > v + 1 && *v == '"' && w[-1] == '"') {
        ++v;
        --w;
    }
    line.valueStart = v;
    // Lines longer than 32767 characters keep their first 32767 as value.
    size_t length = static_cast<size_t>(w - v);
    line.valueLength = static_cast<int16_t>(length > 32767u ? 32767u : length);
    return true;
}
