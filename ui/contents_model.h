// What the contents screen shows, handed to the view for one drawing.
// Every member points into the browser or the core: nothing is copied.
#ifndef QUARVEL_UI_CONTENTS_MODEL_H
#define QUARVEL_UI_CONTENTS_MODEL_H

#include <stdint.h>

class ListView;
class PageIndex;

struct ContentsModel {
    const PageIndex* index;   // the open language's index
    const int16_t* filtered;  // index positions of the listed entries
    int16_t count;            // listed entries
    const ListView* list;     // selection and scroll position
    const char* search;       // the search text, empty for none
    const char* language;     // the language being read
    uint32_t generation;      // the known export's generation, 0 for none
    // The wiki's name in the display code page; empty when the export
    // gives none.  It changes only with the generation.
    const char* wikiName = "";
    uint16_t listVersion;  // changes whenever filtered is rebuilt
    // What the list is when it holds the pages found with F3, instead of
    // the column heading; null for the whole contents.
    const char* heading = nullptr;
};

#endif
