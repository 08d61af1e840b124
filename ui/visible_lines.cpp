/*
 * Each fill reads from the document only the lines its slots do not hold yet, and rebuilds the
 * pointers and lengths in screen order every time, because a scroll moves a buffered line to
 * another row.
 */
#include "ui/visible_lines.h"

VisibleLines::VisibleLines()
    : lineBuffers(),
      linePointers(),
      bufferedLine(),
      bufferedLength(),
      lineLengths(),
      bufferedVersion(0) {
    for (int16_t k = 0; k < rows; ++k) {
        linePointers[k] = lineBuffers[k];
        bufferedLine[k] = -1;
    }
}

void VisibleLines::forget() {
    for (int16_t k = 0; k < rows; ++k)
        bufferedLine[k] = -1;
}

int16_t VisibleLines::fill(PageDocument* document, int16_t top) {
    int16_t lineCount = static_cast<int16_t>(document->bodyLineCount());
    uint16_t version = document->version();
    if (version != bufferedVersion) {
        forget();
        bufferedVersion = version;
    }
    int16_t filled = 0;
    for (int16_t k = 0; k < rows; ++k) {
        int16_t line = static_cast<int16_t>(top + k);
        if (line >= lineCount)
            break;
        int16_t slot = static_cast<int16_t>(line % rows);
        if (bufferedLine[slot] != line) {
            // Converted while drawn: a row comes into view once, so a
            // conversion of its own would be a second pass over it.
            int32_t length =
                document->storedBodyLine(static_cast<uint16_t>(line), lineBuffers[slot], lineSize);
            if (length < 0) {
                // The slot gives up its old line as well, so a later fill reads it again; the
                // count returned stops before this row.
                bufferedLine[slot] = -1;
                break;
            }
            bufferedLine[slot] = line;
            bufferedLength[slot] = static_cast<uint16_t>(length);
        }
        linePointers[k] = lineBuffers[slot];
        lineLengths[k] = bufferedLength[slot];
        ++filled;
    }
    return filled;
}
