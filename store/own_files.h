// The files the program keeps in a language's cache folder under names of
// its own: the export files, the names they wait under during a refresh,
// and the one a download is written to until it is checked.  They are
// listed here once, and every check of a name takes this list, so that a
// file the program adds is protected wherever names from the server come
// in: a line of FILES.LST that names one of them names no page, is never
// fetched over it and never swept away as stale.
#ifndef QUARVEL_STORE_OWN_FILES_H
#define QUARVEL_STORE_OWN_FILES_H

#include <stdint.h>

class OwnFiles {
public:
    // Every name in capitals, as the cache writes it.
    static constexpr char exportFile[] = "WIKI.INI";
    static constexpr char listFile[] = "FILES.LST";
    static constexpr char indexFile[] = "INDEX.TXT";
    // The new export files wait under these names until they are checked.
    static constexpr char newExport[] = "WIKI.NEW";
    static constexpr char newList[] = "FILES.NEW";
    static constexpr char newIndex[] = "INDEX.NEW";
    // A download, until it matches its line, under a name of its own:
    // "_NEW" and four hexadecimal digits, ".TMP".  Earlier versions wrote
    // every download as "_NEW.TMP", which the pattern takes in too.
    static constexpr char downloadPattern[] = "_NEW*.TMP";
    static void downloadFileName(uint16_t number, char out[13]);
    static bool isDownload(const char* name);
    // The cache's lock, in the cache folder itself.
    static constexpr char lock[] = "QUARVEL.LCK";

    // One of the names above, in any letter case.
    static bool holds(const char* name);
    // A name a line of FILES.LST may give a download: a plain file name
    // (text/dos_names.h) that is none of the program's own, except the
    // index, which the list names so that its download can be checked.
    static bool listable(const char* name);
};

#endif
