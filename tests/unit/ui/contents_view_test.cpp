/*
 * Checks the contents screen cell by cell by drawing into a screen in memory and reading back
 * characters and attributes. A test builds index lines with line(), hands them to load(), which
 * parses them and fills the list, and calls draw(), which passes everything to the view in one
 * model. The selection and the search text are fixture state, so a test sets them before draw().
 * Rows 2 to 21 hold the list, row 22 the route or the search prompt with the position, and row 24
 * the key legend.
 */
#include "ui/contents_view.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/error_text.h"
#include "store/page_index.h"
#include "store/run_cursor.h"
#include "tests/support/memory_screen.h"
#include "text/code_page.h"
#include "ui/colours.h"
#include "ui/list_view.h"
#include "ui/screen_frame.h"
#include "ui/screen_painter.h"

namespace {

class ContentsViewTest : public ::testing::Test {
protected:
    ContentsViewTest() : painter(&screen), frame(&painter, "0.2.0"), view(&frame) {
        // A dot with attribute 0x00 stands in each cell first, so a cell that the view leaves
        // alone can be told from one it blanks with a space.
        screen.fill('.', 0x00);
    }

    MemoryScreen screen;
    ScreenPainter painter;
    ScreenFrame frame;
    ContentsView view;
};

// The contents screen over an index parsed from INDEX.TXT lines.
class ContentsDrawingTest : public ContentsViewTest {
protected:
    ContentsDrawingTest() : indexText(), index(indexText) {
        list.setRows(20);
        search[0] = '\0';
    }

    // The filter is the identity, item i showing page i, since no search is run here. It has 600
    // places and is filled without a check, so a test must not load more lines than that. clamp()
    // comes last because it needs the new count to bring the selection into range.
    void load(const std::string& lines) {
        std::snprintf(indexText, sizeof indexText, "%s", lines.c_str());
        index.parse(437);
        count = index.count();
        for (int16_t i = 0; i < count; ++i)
            filtered[i] = i;
        list.setCount(count);
        list.clamp();
    }

    void draw(uint32_t generation = 7, const char* language = "HU", const char* name = "") {
        ContentsModel model;
        model.wikiName = name;
        model.index = &index;
        model.filtered = filtered;
        model.count = count;
        model.list = &list;
        model.search = search;
        model.language = language;
        model.generation = generation;
        view.drawContents(model);
    }

    // Gives one tab-separated line with its newline. snprintf cuts at 199 characters, which would
    // drop the newline and join the line to the next, so titles must stay well below that.
    static std::string line(int number, int level, const char* language, const char* route,
                            const char* title) {
        char text[200];
        // 1700000000 is 2023-11-14.
        std::snprintf(text, sizeof text, "%d\t0\t%d\t1700000000\t%s\t%s\t%s\n", number, level,
                      language, route, title);
        return text;
    }

    char indexText[PageIndex::bufferSize];
    PageIndex index;
    int16_t filtered[600];
    int16_t count = 0;
    ListView list;
    char search[32];
};

TEST_F(ContentsDrawingTest, TheTitleBarNamesTheWikiWhenTheExportDoes) {
    load(line(1, 0, "EN", "/a", "Alpha"));
    draw(7, "EN", "Retro Wiki");
    EXPECT_EQ(" QUARVEL 0.2.0 - Retro Wiki ", screen.textAt(0, 0, 28));
    // A new export with another name draws the frame again.
    draw(8, "EN", "Club Wiki");
    EXPECT_EQ(" QUARVEL 0.2.0 - Club Wiki ", screen.textAt(0, 0, 27));
    draw(9, "EN", "");
    EXPECT_EQ(" QUARVEL 0.2.0 - Velkarro Wiki ", screen.textAt(0, 0, 31));
}

TEST_F(ContentsDrawingTest, FrameHeadingsAndLegend) {
    load(line(1, 0, "HU", "/a", "Alpha"));
    draw(7, "HU");
    EXPECT_EQ(" QUARVEL 0.2.0 - Velkarro Wiki ", screen.textAt(0, 0, 31));
    // The text on the right ends at the edge with two blanks: with the number it takes 8 columns
    // and starts at 72, while "HU  " alone takes 4 and starts at 76.
    EXPECT_EQ("HU  #7 ", screen.textAt(0, 72, 7));
    EXPECT_EQ(' ', screen.charAt(0, 79));
    EXPECT_TRUE(screen.rowHasAttribute(0, 0x1F));

    EXPECT_EQ(" Page", screen.textAt(1, 0, 5));
    EXPECT_EQ("Updated", screen.textAt(1, 66, 7));
    EXPECT_TRUE(screen.rowHasAttribute(1, 0x70));

    EXPECT_EQ(" Enter Read  Type Search  F2 Language  F3 Find  F5 Refresh  F6 Get all  Esc Quit",
              screen.rowTrimmed(24));
    EXPECT_EQ(0x74, screen.attrAt(24, 1));   // E of Enter
    EXPECT_EQ(0x70, screen.attrAt(24, 6));   // the blank after it
    EXPECT_EQ(0x70, screen.attrAt(24, 79));  // grey to the edge
    EXPECT_EQ(std::string(80, '.'), screen.rowText(23)) << "the status line is not touched";
}

TEST_F(ContentsDrawingTest, GenerationZeroShowsOnlyTheLanguage) {
    load(line(1, 0, "HU", "/a", "Alpha"));
    draw(0, "HU");
    EXPECT_EQ("HU  ", screen.textAt(0, 76, 4));
    EXPECT_EQ(' ', screen.charAt(0, 75));
}

TEST_F(ContentsDrawingTest, RowsAreIndentedDatedAndTheSelectionIsBlue) {
    load(line(1, 0, "HU", "/a", "Alpha") + line(2, 1, "hu", "/a/b", "Beta") +
         line(3, 15, "HU", "/deep", "Deep") + line(4, 2, "EN", "/en", "English"));
    list.select(1);
    draw();
    EXPECT_EQ(" Alpha", screen.rowTrimmed(2).substr(0, 6));
    EXPECT_EQ("2023-11-14", screen.textAt(2, 66, 10));
    EXPECT_TRUE(screen.rowHasAttribute(2, 0x07, 0, 66));
    EXPECT_TRUE(screen.rowHasAttribute(2, 0x08, 66, 80));

    // Selected, level 1; "hu" is the language being read, in small letters.
    EXPECT_EQ("   Beta", screen.textAt(3, 0, 7));
    // The title ends at column 6, and 59 blanks reach from there to the date at 66, so a tag
    // anywhere between would show. The language must therefore be compared without regard to case.
    EXPECT_EQ(std::string(59, ' '), screen.textAt(3, 7, 59)) << "no tag";
    EXPECT_TRUE(screen.rowHasAttribute(3, 0x1F)) << screen.rowAttributes(3);

    // Level 15 is indented by 24 blanks, not 30.
    EXPECT_EQ(" " + std::string(24, ' ') + "Deep", screen.textAt(4, 0, 29));

    // Another language: its tag one blank after the title, dark grey.
    EXPECT_EQ("     English [EN]", screen.textAt(5, 0, 17));
    // The title starts at column 1 + 2 * 2 = 5 and its seven letters end at 11, so the blank is at
    // 12 and the tag fills 13 to 16.
    EXPECT_TRUE(screen.rowHasAttribute(5, 0x08, 13, 17));
    EXPECT_EQ(0x07, screen.attrAt(5, 12));

    EXPECT_EQ(std::string(80, ' '), screen.rowText(6));
    EXPECT_TRUE(screen.rowHasAttribute(21, 0x07));

    EXPECT_EQ(" /a/b" + std::string(61, ' '), screen.textAt(22, 0, 66));
    EXPECT_EQ("2/4", screen.textAt(22, 66, 3));
    EXPECT_TRUE(screen.rowHasAttribute(22, 0x08));
}

TEST_F(ContentsDrawingTest, TagOnTheSelectedRowIsWhiteOnBlue) {
    load(line(4, 0, "EN", "/en", "English"));
    draw();
    EXPECT_EQ(" English [EN]", screen.textAt(2, 0, 13));
    EXPECT_TRUE(screen.rowHasAttribute(2, 0x1F));
}

// The tag starts one blank after a title that begins at column 1. With 61 characters that is
// column 63, and the tag's fourth character, at 66, is overwritten by the date. With 62 characters
// it would be 64, so no tag is drawn.
TEST_F(ContentsDrawingTest, TagNeedsRoomBeforeColumn64AndIsCutToSixCharacters) {
    std::string fits(61, 'a');  // tag column 63
    std::string tooLong(62, 'b');
    load(line(1, 0, "EN", "/x", fits.c_str()) + line(2, 0, "EN", "/y", tooLong.c_str()) +
         line(3, 0, "LONGLANG", "/z", "Short"));
    draw();
    EXPECT_EQ("[EN2023-11-14", screen.textAt(2, 63, 13)) << "the date is written last";
    EXPECT_EQ("  2023", screen.textAt(3, 64, 6)) << "no tag after a long title";
    EXPECT_EQ(" Short [LONGL ", screen.textAt(4, 0, 14)) << "[%s] in 8 bytes, then 6 characters";
}

TEST_F(ContentsDrawingTest, SearchShowsThePromptAndFlushTitles) {
    load(line(1, 3, "HU", "/a", "Alpha"));
    std::snprintf(search, sizeof search, "alp");
    draw();
    EXPECT_EQ(" Alpha", screen.textAt(2, 0, 6));
    EXPECT_EQ(" Search: alp_", screen.rowTrimmed(22).substr(0, 13));
    EXPECT_TRUE(screen.rowHasAttribute(22, 0x0E, 0, 66));
    EXPECT_TRUE(screen.rowHasAttribute(22, 0x08, 66, 80));
    EXPECT_EQ("1/1", screen.textAt(22, 66, 3));
}

TEST_F(ContentsDrawingTest, EmptyListShowsBlankRowsAndZeroOfZero) {
    load("");
    draw();
    for (int row = 2; row <= 21; ++row) {
        EXPECT_EQ(std::string(80, ' '), screen.rowText(row)) << row;
        EXPECT_TRUE(screen.rowHasAttribute(row, 0x07)) << row;
    }
    EXPECT_EQ(std::string(66, ' '), screen.textAt(22, 0, 66));
    // The position is the selected item plus one, which would read 1/0 for an empty list, so zero
    // needs its own case.
    EXPECT_EQ("0/0", screen.textAt(22, 66, 3));
}

TEST_F(ContentsDrawingTest, ScrolledListShowsItemsFromTop) {
    std::string lines;
    for (int i = 1; i <= 45; ++i) {
        char title[16];
        std::snprintf(title, sizeof title, "Page %02d", i);
        lines += line(i, 0, "HU", "/p", title);
    }
    load(lines);
    list.select(44);
    draw();
    // Item 44 goes on the last of 20 rows, so top is 44 - 19 = 25. Row 2 then shows item 25, whose
    // title says 26 because the titles count from 1.
    EXPECT_EQ(25, list.top);
    EXPECT_EQ(" Page 26", screen.textAt(2, 0, 8));
    EXPECT_EQ(" Page 45", screen.textAt(21, 0, 8));
    EXPECT_TRUE(screen.rowHasAttribute(21, 0x1F));
    EXPECT_EQ("45/45", screen.textAt(22, 66, 5));
}

// The page screen over prepared lines, as the document delivers them.

}  // namespace
