#ifndef QUARVEL_WIKI_SYNC_RESULT_H
#define QUARVEL_WIKI_SYNC_RESULT_H

#include <stdint.h>

// The outcome of bringing a language's export files up to date.
enum class SyncResult : int16_t {
    fetched,  // the server's export was newer (or the cache incomplete) and is now cached
    current,  // the cache already held the server's export; nothing was written
    failed,   // the error text says why
};

#endif
