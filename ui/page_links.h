// The link chosen with Tab on the open page, and the walk through the
// document's lines that finds the next or the previous one, round the page
// once, so that the only link of a page is found again.
#ifndef QUARVEL_UI_PAGE_LINKS_H
#define QUARVEL_UI_PAGE_LINKS_H

#include <stdint.h>

#include "store/page_document.h"
#include "ui/link_selection.h"

struct LinkSpan;

class PageLinks {
public:
    static const uint16_t lineSize = PageDocument::bodyLineSize;

    explicit PageLinks(PageDocument* document);

    const LinkSelection& selection() const { return selected; }
    void clear() { selected.clear(); }
    // The selected link lies outside the rows from top on.
    bool outOfView(int16_t top, int16_t rows) const;
    // Tab: the first link after the selected one, or from the line top
    // when none is selected.  False when the page has no link.
    bool selectNext(int16_t top);
    // Shift+Tab: the last link before the selected one, or before the end
    // of the line lastVisible when none is selected.
    bool selectPrevious(int16_t lastVisible);
    // The link of that line that starts at or after the column, as it was
    // selected when the page was left.
    bool selectAt(int16_t line, uint16_t column);
    // The target of the selected link as the page header gives it.
    bool target(char* out, uint16_t size) const;

private:
    PageDocument* document;
    LinkSelection selected;

    void select(int16_t line, const LinkSpan& span);
};

#endif
