#include "store/own_files.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(OwnFilesTest, TellsTheProgramsOwnNamesInAnyLetterCase) {
    const struct {
        const char* name;
        bool own;
        bool listable;
    } cases[] = {
        {"WIKI.INI", true, false},
        {"wiki.ini", true, false},
        {"FILES.LST", true, false},
        {"Files.Lst", true, false},
        // The index is the program's own, but the list names it for the
        // check of its download.
        {"INDEX.TXT", true, true},
        {"index.txt", true, true},
        {"WIKI.NEW", true, false},
        {"FILES.NEW", true, false},
        {"INDEX.NEW", true, false},
        {"index.new", true, false},
        {"_NEW.TMP", true, false},
        {"_new.tmp", true, false},
        // Each download under a name of its own, and the cache's lock.
        {"_NEW0000.TMP", true, false},
        {"_NEW1A2F.TMP", true, false},
        {"_new00ff.tmp", true, false},
        {"_NEWX.TMP", true, false},
        {"QUARVEL.LCK", true, false},
        {"quarvel.lck", true, false},
        {"QUARVEL.LC", false, true},
        {"_NEW0000.TM", false, true},
        {"_NE0000.TMP", false, true},
        // Pages and names that only look like the program's.
        {"P0000042.TXT", false, true},
        {"p0000042.txt", false, true},
        {"WIKI.IN", false, true},
        {"WIKI.INIX", false, false},  // no 8.3 name
        {"FILES.LS", false, true},
        {"INDEX.TX", false, true},
        {"_NEW.TM", false, true},
        {"NEW.TMP", false, true},
        {"WIKIWIKIW.INI", false, false},  // nine characters before the dot
        {"IWIKI.INI", false, true},
        {"I.TXT", false, true},
        // Names the store refuses are never listable, own or not.
        {"CON", false, false},
        {"..\\WIKI.INI", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.own, OwnFiles::holds(c.name)) << c.name;
        EXPECT_EQ(c.listable, OwnFiles::listable(c.name)) << c.name;
    }
}

TEST(OwnFilesTest, EveryNameItGivesIsOneItHolds) {
    const char* const names[] = {OwnFiles::exportFile, OwnFiles::listFile, OwnFiles::indexFile,
                                 OwnFiles::newExport,  OwnFiles::newList,  OwnFiles::newIndex,
                                 OwnFiles::lock};
    for (const char* name : names) {
        EXPECT_TRUE(OwnFiles::holds(name)) << name;
    }
    // Download names: each its own, none a name a list may give.
    char name[13];
    for (uint16_t number : {0u, 1u, 0x9Fu, 0xABCDu, 0xFFFFu}) {
        OwnFiles::downloadFileName(number, name);
        EXPECT_EQ(12u, strlen(name)) << name;
        EXPECT_TRUE(OwnFiles::isDownload(name)) << name;
        EXPECT_TRUE(OwnFiles::holds(name)) << name;
        EXPECT_FALSE(OwnFiles::listable(name)) << name;
    }
    OwnFiles::downloadFileName(0xABCDu, name);
    EXPECT_STREQ("_NEWABCD.TMP", name);
}

}  // namespace
