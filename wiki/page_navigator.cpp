/*
 * Serves one page at a time from a shared PageDocument, in whatever language the core has open.
 * load comes first and the reading methods then pass straight through to the document. No page
 * state is kept here, so anything else that opens or closes a page on that document changes what
 * they return.
 */
#include "wiki/page_navigator.h"

#include "store/page_document.h"
#include "wiki/wiki_core.h"

PageNavigator::PageNavigator(WikiCore* wikiCore, PageDocument* pageDocument)
    : core(wikiCore), document(pageDocument) {}

bool PageNavigator::load(uint16_t number) {
    // The file has to be in the cache before the open; on failure the document's open is not
    // called.
    if (!core->ensurePageFile(number)) {
        return false;
    }
    return document->open(core->language(), number);
}

void PageNavigator::close() {
    document->close();
}

uint16_t PageNavigator::pageNumber() const {
    return document->pageNumber();
}

int16_t PageNavigator::bodyLineCount() const {
    return static_cast<int16_t>(document->bodyLineCount());
}

bool PageNavigator::isTruncated() const {
    return document->isTruncated();
}

bool PageNavigator::bodyLine(int16_t index, char* buffer, uint16_t size) {
    // The sign is tested before the cast, which would turn -1 into 65535; a negative index leaves
    // the buffer untouched.
    return index >= 0 && document->bodyLine(static_cast<uint16_t>(index), buffer, size);
}

uint16_t PageNavigator::linesVersion() const {
    return document->version();
}

bool PageNavigator::bodyLineHasLink(int16_t index) const {
    return index >= 0 && document->bodyLineHasLink(static_cast<uint16_t>(index));
}

const char* PageNavigator::title() const {
    return document->title();
}

const char* PageNavigator::url() const {
    return document->url();
}

bool PageNavigator::linkTarget(int16_t number, char* buffer, uint16_t size) {
    return number >= 0 && document->linkTarget(static_cast<uint16_t>(number), buffer, size);
}

PageDocument::FileMatch PageNavigator::findInCachedPage(uint16_t number, const char* needle,
                                                        uint16_t needleLength, char* line,
                                                        uint16_t lineSize, uint16_t& foundLine) {
    // The language is asked of the core at each call, not remembered from load.
    return document->findInFile(core->language(), number, needle, needleLength, line, lineSize,
                                foundLine);
}
