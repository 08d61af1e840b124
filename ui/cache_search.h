// Finding text across the cached pages of the language (F3 on the
// contents): every page file in the cache is read once, in contents order,
// nothing is downloaded, and the contents are cut down to the pages that
// hold the text until Esc brings the whole of them back.  It keeps which
// pages those are and the first line of each that holds the text.
#ifndef QUARVEL_UI_CACHE_SEARCH_H
#define QUARVEL_UI_CACHE_SEARCH_H

#include <stdint.h>

#include "store/page_document.h"
#include "store/page_index.h"

class ErrorText;
class FindPrompt;
class InputReader;
class ScreenFrame;
class WikiCore;
struct Settings;

class CacheSearch {
public:
    static const int16_t maxPages = PageIndex::capacity;
    static const uint16_t lineSize = PageDocument::bodyLineSize;
    static const uint16_t headingSize = 81;
    static const uint16_t languageSize = 4;

    CacheSearch(WikiCore* core, PageDocument* document, PageIndex* index, ScreenFrame* frame,
                InputReader* input, Settings* settings, ErrorText* errorText,
                const FindPrompt* prompt);

    // Reads every cached page file of the language once, in contents
    // order, looking for the prompt's text, with its progress on the status
    // line, until Esc or Ctrl-C.  True when pages were found: the contents
    // then list only those until endList.
    bool searchCache();
    // What the last search of the cache found, for the status line.
    void describeResult(char* out, uint16_t size) const;
    bool listing() const { return listed; }
    // The first body line that holds the text in the page at that index
    // position; -1 for a page that does not, was not searched, or when the
    // contents are not cut down.
    int16_t foundLine(int16_t position) const { return listed ? foundLines[position] : -1; }
    // The contents' column heading while they are cut down.
    const char* heading() const { return headingText; }
    // The positions belong to the index they were found in: another
    // language or another export lists other pages there.
    void forgetStaleList();
    void endList() { listed = false; }
    // How far the last search of the cache got.
    int16_t pagesFound() const { return foundPages; }
    int16_t searched() const { return searchedPages; }
    int16_t notCached() const { return notCachedPages; }
    bool stopped() const { return wasStopped; }

private:
    WikiCore* core;
    PageDocument* document;
    PageIndex* index;
    ScreenFrame* frame;
    InputReader* input;
    Settings* settings;
    ErrorText* errorText;
    const FindPrompt* prompt;

    // foundLines[p] is the first body line holding the text in the page at
    // index position p, -1 for a page that does not or was not searched.
    // The positions stay good while the same export of the same language
    // is open.
    bool listed;
    char listedLanguage[languageSize];
    uint32_t listedGeneration;
    int16_t foundLines[maxPages];
    int16_t foundPages;
    int16_t notCachedPages;
    int16_t unreadablePages;
    int16_t searchedPages;  // index positions looked at, all of them unless stopped
    int16_t totalPages;
    bool wasStopped;
    char headingText[headingSize];

    // A line of a page file on its way through the comparison.
    char line[lineSize];

    bool stopRequested(int16_t position);
    void describeFind(char* out, uint16_t size, bool asHeading) const;
    void composeFind(char* out, uint16_t size, bool asHeading, bool terse, const char* text) const;
};

#endif
