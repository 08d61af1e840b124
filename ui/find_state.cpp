/*
 * Starts with no text, no match and no list of found pages.
 */
#include "ui/find_state.h"

FindState::FindState()
    : foldedLength(0),
      matchPage(0),
      matchGeneration(0),
      matchLine(-1),
      matchColumn(0),
      matchLength(0),
      listing(false),
      listedGeneration(0),
      foundPages(0),
      notCached(0),
      unreadable(0),
      searched(0),
      total(0),
      stopped(false) {
    text[0] = '\0';
    folded[0] = '\0';
    matchLanguage[0] = '\0';
    listedLanguage[0] = '\0';
    heading[0] = '\0';
    line[0] = '\0';
    for (int16_t p = 0; p < maxPages; ++p) {
        foundLine[p] = -1;
    }
}
