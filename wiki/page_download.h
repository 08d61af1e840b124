#ifndef QUARVEL_WIKI_PAGE_DOWNLOAD_H
#define QUARVEL_WIKI_PAGE_DOWNLOAD_H

#include <stdint.h>

// What a download of the missing pages came to.
struct PageDownload {
    bool done;        // false: the error text says why
    int16_t fetched;  // the pages fetched, before the failure when not done
};

#endif
