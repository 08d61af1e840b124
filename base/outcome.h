// What became of fetching something, in the words every layer uses: a
// file from a folder, a server's RETR or GET, a language's export brought up
// to date.  A layer that needs a word no other does keeps it to itself, but
// "fetched, missing, failed" are said one way across the program.
#ifndef QUARVEL_BASE_OUTCOME_H
#define QUARVEL_BASE_OUTCOME_H

#include <stdint.h>

enum class Outcome : int16_t {
    fetched,  // it came whole, and is where the caller asked for it
    missing,  // the source has no such file: the error text, or the reply, names it
    failed,   // the error text says why
    current,  // the cache already held the source's export: nothing was written
    tooLong,  // more came than the caller's limit: the transfer stopped there
};

#endif
