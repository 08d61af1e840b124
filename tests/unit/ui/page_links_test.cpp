/*
 * Checks how links on an open page are selected by stepping and by column, and how the selection
 * yields a target. The fixture puts a page file into a file system in memory and opens it through
 * the document. PageLinks then works on that document and keeps a selection of line, column and
 * length. Columns count the characters shown, without the control codes around a link.
 */
#include "ui/page_links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/error_text.h"
#include "store/cache_store.h"
#include "store/page_document.h"
#include "tests/support/memory_file_system.h"

namespace {

// The path is made of the store's folder, the language and the padded page number, so it must
// agree with setFolder() and open() in the fixture, or the page is not found.
const char* const pagePath = "C:\\CACHE\\EN\\P0000042.TXT";

// Line 1 holds two links (columns 2 and 8, three characters each), line 3
// one (column 0, five characters); lines 0 and 2 none.
const char* const linkedPage =
    "TITLE=Links\nL=1 #7\nL=2 https://example.org/two\nL=3 #9\n\n"
    "no link\n"
    "a \x02"
    "1\x03"
    "one\x04 b \x02"
    "2\x03"
    "two\x04\n"
    "plain\n"
    "\x02"
    "3\x03"
    "three\x04\n";

class PageLinksTest : public ::testing::Test {
protected:
    // The document gets raw pointers to the two line tables and their capacity of 100. The vectors
    // are declared before it and must not be resized, as that could move their storage.
    PageLinksTest()
        : store(&fs, &error),
          lineStarts(100),
          linkLines(100),
          document(&fs, &store, &error, lineStarts.data(), linkLines.data(), 100) {
        store.setFolder("C:\\CACHE");
    }

    bool openPage(const std::string& content) {
        fs.addFile(pagePath, content);
        return document.open("EN", 42);
    }

    MemoryFileSystem fs;
    ErrorText error;
    CacheStore store;
    std::vector<uint32_t> lineStarts;
    std::vector<uint8_t> linkLines;
    PageDocument document;
};

// A step of Tab (next from the top line given) or Shift+Tab (previous
// from the last visible line given).
struct Step {
    bool next;
    int16_t from;
};

TEST_F(PageLinksTest, TabAndShiftTabWalkTheLinksRoundThePage) {
    const struct {
        const char* name;
        std::vector<Step> steps;
        int16_t line, column, length;
    } cases[] = {
        {"Tab from the top", {{true, 0}}, 1, 2, 3},
        {"Tab from a view below the first link", {{true, 2}}, 3, 0, 5},
        {"Tab twice: the second link of the line", {{true, 0}, {true, 0}}, 1, 8, 3},
        {"Tab three times: the next line with a link", {{true, 0}, {true, 0}, {true, 0}}, 3, 0, 5},
        {"Tab past the last link: round to the first",
         {{true, 0}, {true, 0}, {true, 0}, {true, 0}},
         1,
         2,
         3},
        {"Shift+Tab from the end of the view", {{false, 3}}, 3, 0, 5},
        {"Shift+Tab from a view above every link: round from the end", {{false, 0}}, 3, 0, 5},
        {"Shift+Tab from the last link", {{false, 3}, {false, 3}}, 1, 8, 3},
        {"Shift+Tab past the first link: round to the last", {{true, 0}, {false, 3}}, 3, 0, 5},
        {"Tab then Shift+Tab: back to the first", {{true, 0}, {true, 0}, {false, 3}}, 1, 2, 3},
    };
    ASSERT_TRUE(openPage(linkedPage));
    for (const auto& c : cases) {
        // A new object for each case starts without a selection, so the cases do not depend on
        // their order.
        PageLinks links(&document);
        for (const Step& step : c.steps)
            ASSERT_TRUE(step.next ? links.selectNext(step.from) : links.selectPrevious(step.from))
                << c.name;
        EXPECT_EQ(c.line, links.selection().line) << c.name;
        EXPECT_EQ(c.column, links.selection().column) << c.name;
        EXPECT_EQ(c.length, links.selection().length) << c.name;
    }
}

TEST_F(PageLinksTest, APageWithoutLinksSelectsNothing) {
    ASSERT_TRUE(openPage("TITLE=None\n\nfirst\nsecond\n"));
    PageLinks links(&document);
    EXPECT_FALSE(links.selectNext(0));
    EXPECT_FALSE(links.selectPrevious(1));
    EXPECT_FALSE(links.selection().isSet());
    char target[40];
    EXPECT_FALSE(links.target(target, sizeof target)) << "no link, no target";
}

TEST_F(PageLinksTest, SelectAtFindsTheLinkFromTheColumnAndNamesItsTarget) {
    // A link is found by its first column, at or after the one given and on that line alone.
    // Column 3 lies inside the link that starts at 2, so the one at 8 is found; no link starts at
    // column 9 or later, so nothing is.
    const struct {
        int16_t line;
        uint16_t column;
        bool found;
        int16_t foundColumn;
        const char* target;
    } cases[] = {
        {1, 0, true, 2, "#7"}, {1, 2, true, 2, "#7"}, {1, 3, true, 8, "https://example.org/two"},
        {1, 9, false, 0, ""},  {3, 0, true, 0, "#9"}, {0, 0, false, 0, ""},
        {2, 0, false, 0, ""},
    };
    ASSERT_TRUE(openPage(linkedPage));
    for (const auto& c : cases) {
        PageLinks links(&document);
        EXPECT_EQ(c.found, links.selectAt(c.line, c.column)) << c.line << "/" << c.column;
        char target[40] = "";
        EXPECT_EQ(c.found, links.target(target, sizeof target));
        if (!c.found)
            continue;
        EXPECT_EQ(c.line, links.selection().line);
        EXPECT_EQ(c.foundColumn, links.selection().column);
        EXPECT_STREQ(c.target, target);
    }
}

TEST_F(PageLinksTest, OutOfViewOnlyForASelectedLinkOutsideTheRows) {
    ASSERT_TRUE(openPage(linkedPage));
    PageLinks links(&document);
    EXPECT_FALSE(links.outOfView(2, 1)) << "nothing selected";
    ASSERT_TRUE(links.selectAt(3, 0));
    const struct {
        int16_t top, rows;
        bool out;
    } cases[] = {{0, 3, true}, {0, 4, false}, {3, 1, false}, {1, 3, false}, {4, 2, true}};
    for (const auto& c : cases)
        EXPECT_EQ(c.out, links.outOfView(c.top, c.rows)) << c.top << "+" << c.rows;
    links.clear();
    EXPECT_FALSE(links.selection().isSet());
    EXPECT_FALSE(links.outOfView(0, 1));
}

}  // namespace
