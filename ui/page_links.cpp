/*
 * Keeps the selected link of the open page and moves the selection. selectNext and selectPrevious
 * start at the selected link, or at the line the caller gives when there is none, and go over the
 * page in two passes; readLinkLine fetches the lines that hold links and select stores the span
 * found. The selection belongs to the page it was made on, so it has to be cleared when another
 * page opens.
 */
#include "ui/page_links.h"

#include "store/link_span.h"

namespace {

const uint16_t pastAnyLine = PageLinks::lineSize;

// Body line i, when it holds a link.
bool readLinkLine(PageDocument* document, int16_t i, char* line, uint16_t size) {
    // The sign is tested first, because the casts would make a large line number out of -1.
    return i >= 0 && document->bodyLineHasLink(static_cast<uint16_t>(i)) &&
           document->bodyLine(static_cast<uint16_t>(i), line, size);
}

}  // namespace

PageLinks::PageLinks(PageDocument* pageDocument) : document(pageDocument), selected() {
    selected.clear();
}

bool PageLinks::outOfView(int16_t top, int16_t rows) const {
    return selected.isSet() && (selected.line < top || selected.line >= top + rows);
}

void PageLinks::select(int16_t line, const LinkSpan& span) {
    selected.line = line;
    selected.column = static_cast<int16_t>(span.column);
    selected.length = static_cast<int16_t>(span.length);
    selected.number = static_cast<int16_t>(span.number);
}

bool PageLinks::selectNext(int16_t top) {
    int16_t lineCount = static_cast<int16_t>(document->bodyLineCount());
    int16_t startLine = top;
    uint16_t startColumn = 0;
    if (selected.isSet()) {
        startLine = selected.line;
        // One past the link's first character, so the selected link itself is found only when the
        // second pass comes round to it.
        startColumn = static_cast<uint16_t>(selected.column + 1);
    }
    char line[lineSize];
    LinkSpan span;
    // To the end of the page, then from its start round to the start line
    // again, now from its beginning: the only link of a page is found again.
    for (int pass = 0; pass < 2; ++pass) {
        int16_t from = pass == 0 ? startLine : 0;
        int16_t to = pass == 0 ? static_cast<int16_t>(lineCount - 1) : startLine;
        for (int16_t i = from; i <= to && i >= 0; ++i) {
            if (readLinkLine(document, i, line, sizeof line) &&
                findLinkFrom(line, startColumn, span)) {
                select(i, span);
                return true;
            }
            // The column holds for the start line only; the second pass takes that line whole.
            startColumn = 0;
        }
    }
    return false;
}

bool PageLinks::selectPrevious(int16_t lastVisible) {
    int16_t lineCount = static_cast<int16_t>(document->bodyLineCount());
    int16_t startLine = lastVisible;
    uint16_t startColumn = pastAnyLine;
    if (selected.isSet()) {
        startLine = selected.line;
        startColumn = static_cast<uint16_t>(selected.column);
    }
    char line[lineSize];
    LinkSpan span;
    for (int pass = 0; pass < 2; ++pass) {
        int16_t from = pass == 0 ? startLine : static_cast<int16_t>(lineCount - 1);
        int16_t to = pass == 0 ? 0 : startLine;
        for (int16_t i = from; i >= to; --i) {
            if (readLinkLine(document, i, line, sizeof line) &&
                findLinkBefore(line, startColumn, span)) {
                select(i, span);
                return true;
            }
            startColumn = pastAnyLine;
        }
    }
    return false;
}

bool PageLinks::selectAt(int16_t lineNumber, uint16_t column) {
    char line[lineSize];
    LinkSpan span;
    if (!document->bodyLine(static_cast<uint16_t>(lineNumber), line, sizeof line) ||
        !findLinkFrom(line, column, span))
        return false;
    // The span's own column is stored, which may lie after the one asked for.
    select(lineNumber, span);
    return true;
}

bool PageLinks::target(char* out, uint16_t size) const {
    return selected.isSet() && selected.number >= 0 &&
           document->linkTarget(static_cast<uint16_t>(selected.number), out, size);
}
