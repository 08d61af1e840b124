#ifndef QUARVEL_WIKI_SYNC_RESULT_H
#define QUARVEL_WIKI_SYNC_RESULT_H

// The outcome of bringing a language's export files up to date.
enum class SyncResult {
    Fetched = 0,  // the server's export was newer (or the cache incomplete) and is now cached
    Current = 1,  // the cache already held the server's export; nothing was written
    Failed = 2    // the error text says why
};

#endif
