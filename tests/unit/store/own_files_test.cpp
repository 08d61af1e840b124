#include "store/own_files.h"

#include <gtest/gtest.h>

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
                                 OwnFiles::download};
    for (const char* name : names) {
        EXPECT_TRUE(OwnFiles::holds(name)) << name;
    }
}

}  // namespace
