// The one way to a page's text: opens a page by its number, fetching the
// page file first when the cache lacks it.
#ifndef QUARVEL_WIKI_PAGE_NAVIGATOR_H
#define QUARVEL_WIKI_PAGE_NAVIGATOR_H

#include <stdint.h>

#include "store/page_document.h"

class WikiCore;

class PageNavigator {
public:
    PageNavigator(WikiCore* core, PageDocument* document);

    bool load(uint16_t number);

    void close();
    uint16_t pageNumber() const;
    int16_t bodyLineCount() const;
    bool isTruncated() const;
    bool bodyLine(int16_t index, char* buffer, uint16_t size);
    // Changes whenever a body line may read differently than before.
    uint16_t linesVersion() const;
    bool bodyLineHasLink(int16_t index) const;
    const char* title() const;
    const char* url() const;
    bool linkTarget(int16_t number, char* buffer, uint16_t size);
    // Searches the page's file in the cache of the open language for a
    // folded needle without opening it and without fetching it when it is
    // missing; the first matching body line in foundLine.
    PageDocument::FileMatch findInCachedPage(uint16_t number, const char* needle,
                                             uint16_t needleLength, char* line, uint16_t lineSize,
                                             uint16_t& foundLine);

private:
    WikiCore* core;
    PageDocument* document;
};

#endif
