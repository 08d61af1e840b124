/*
 * Checks the page screen cell by cell, from the style attributes up to whole rows with links and
 * search matches. A line carries its own control codes: \x01 and a character set the style, \x02
 * with a number and \x03 opens a link, and \x04 closes it. modelOf() keeps the lines in the
 * fixture and builds a model on them, and drawPage() draws them from row 1 with a blank margin, so
 * text column n is on screen column n + 1. The last test compares rows with cells that
 * cellsRunByRun() works out in a second way.
 */
#include "ui/page_view.h"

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

class PageViewTest : public ::testing::Test {
protected:
    PageViewTest() : painter(&screen), frame(&painter, "0.2.0"), view(&frame) {
        screen.fill('.', 0x00);
    }

    MemoryScreen screen;
    ScreenPainter painter;
    ScreenFrame frame;
    PageView view;
};

struct StyleCase {
    char style;
    uint8_t attribute;
};

TEST(PageViewStyleTest, EveryStyleCharacterHasItsAttribute) {
    // A character without a style of its own, such as x, 4 or the terminating zero, gives 0x07.
    // Case matters: b is 0x0F but B is 0x07.
    const StyleCase cases[] = {
        {'1', 0x0E}, {'2', 0x0B}, {'3', 0x0F}, {'b', 0x0F}, {'c', 0x0A},  {'h', 0x0F},
        {'i', 0x03}, {'p', 0x17}, {'q', 0x06}, {'r', 0x08}, {'t', 0x08},  {'0', 0x07},
        {'B', 0x07}, {'P', 0x07}, {'x', 0x07}, {'4', 0x07}, {'\0', 0x07},
    };
    for (const StyleCase& c : cases)
        EXPECT_EQ(c.attribute, PageView::styleAttribute(c.style)) << "style " << c.style;
}

class PageDrawingTest : public PageViewTest {
protected:
    // The lines kept in the fixture, shown from the top.
    PageModel modelOf(const std::vector<std::string>& text, int16_t lineCount, int16_t top = 0) {
        // The text is copied first because the model holds pointers into it, which stay good until
        // the next call replaces the lines. There are 22 pointers, one for each of rows 1 to 22,
        // so a test must not pass more lines than that.
        lines = text;
        for (size_t k = 0; k < lines.size(); ++k)
            pointers[k] = lines[k].c_str();
        PageModel model;
        model.title = "Zorda";
        model.lineCount = lineCount;
        model.lines = pointers;
        model.shown = static_cast<int16_t>(lines.size());
        model.top = top;
        model.language = "EN";
        return model;
    }

    void draw(const std::vector<std::string>& text, int16_t lineCount, int16_t top = 0,
              int16_t linkLine = -1, int16_t linkColumn = 0, int16_t linkLength = 0) {
        PageModel model = modelOf(text, lineCount, top);
        model.linkLine = linkLine;
        model.linkColumn = linkColumn;
        model.linkLength = linkLength;
        view.drawPage(model);
    }

    std::vector<std::string> lines;
    const char* pointers[22];
};

TEST_F(PageDrawingTest, ShortPageShowsItsRangeAndBlankRows) {
    draw(std::vector<std::string>(10, "text"), 10);
    EXPECT_EQ(" Zorda", screen.rowTrimmed(0).substr(0, 6));
    EXPECT_EQ("EN  1-10/10 ", screen.textAt(0, 67, 12));
    EXPECT_EQ(" text ", screen.textAt(1, 0, 6));
    EXPECT_EQ(" text ", screen.textAt(10, 0, 6));
    for (int row = 11; row <= 22; ++row)
        EXPECT_EQ(std::string(80, ' '), screen.rowText(row)) << row;
    EXPECT_EQ(" Tab Next link  Enter Follow  Bksp Back  F2 Language  F3 Find  Esc Contents",
              screen.rowTrimmed(24));
    EXPECT_EQ(std::string(80, '.'), screen.rowText(23));
}

TEST_F(PageDrawingTest, PageWithoutLinesShowsZeroRange) {
    draw({}, 0);
    // For an empty page the range starts at 0, where top + 1 would give 1.
    EXPECT_EQ("EN  0-0/0 ", screen.textAt(0, 69, 10));
    for (int row = 1; row <= 22; ++row)
        EXPECT_TRUE(screen.rowHasAttribute(row, 0x07)) << row;
}

TEST_F(PageDrawingTest, RangeOfAScrolledLongPage) {
    // With top at 78 and 22 lines shown, the range runs from 78 + 1 = 79 to 78 + 22 = 100.
    draw(std::vector<std::string>(22, "x"), 100, 78);
    EXPECT_EQ("EN  79-100/100 ", screen.textAt(0, 64, 15));
}

TEST_F(PageDrawingTest, StylesLinksAndTheSelectedLink) {
    // "ab" default, "cd" bold, then link 7 "EF" in style p with "G" in
    // style 1 still inside it, then plain "h" outside the link.
    std::string line0 =
        "ab\x01"
        "bcd\x01p\x02"
        "7\x03"
        "EF\x01"
        "1G\x04h";
    std::string line1 = "next";
    draw({line0, line1, line0}, 3, 0, 2, 4, 3);
    EXPECT_EQ(" abcdEFGh", screen.textAt(1, 0, 9));
    EXPECT_EQ(0x07, screen.attrAt(1, 0));  // margin
    EXPECT_EQ(0x07, screen.attrAt(1, 1));
    EXPECT_EQ(0x0F, screen.attrAt(1, 3));
    // A link keeps the background of its style and brings its own foreground: style p is 0x17, so
    // 0x10 stays and 0x09 is added. Style 1 has a black background, which leaves 0x09.
    EXPECT_EQ(0x19, screen.attrAt(1, 5)) << "link in style p: light blue on blue";
    EXPECT_EQ(0x09, screen.attrAt(1, 7)) << "link in style 1: light blue on black";
    EXPECT_EQ(0x0E, screen.attrAt(1, 8));
    // The rest of the row gets the background bits of the last style and no foreground, so 0x0E
    // gives 0x00 here.
    EXPECT_TRUE(screen.rowHasAttribute(1, 0x00, 9, 80)) << "the line ends in style 1: black";
    // Styles do not carry into the next line, which ends in black.
    EXPECT_TRUE(screen.rowHasAttribute(2, 0x07, 0, 5)) << screen.rowAttributes(2);
    EXPECT_TRUE(screen.rowHasAttribute(2, 0x00, 5, 80)) << screen.rowAttributes(2);
    // The selected link, whatever its styles, is black on grey.
    EXPECT_TRUE(screen.rowHasAttribute(3, 0x70, 5, 8)) << screen.rowAttributes(3);
    EXPECT_EQ(0x0E, screen.attrAt(3, 8));
}

TEST_F(PageDrawingTest, OnAMonochromeCardTheSelectedLinkStandsOutOfAShadedBand) {
    // Link 7 "EF" in a shaded band (style p) with "G" on black inside it.
    std::string line =
        "ab\x01p\x02"
        "7\x03"
        "EF\x01"
        "1G\x04h";
    screen.mono = true;
    draw({line, line}, 2, 0, 1, 2, 3);
    // Not selected: the usual link colours, which the adapter shows
    // inverse in the band and bright underlined on black.
    EXPECT_EQ(0x19, screen.attrAt(1, 3));
    EXPECT_EQ(0x09, screen.attrAt(1, 5));
    // Selected: inverse on black as on a colour card, but bright
    // underlined inside the band, which the adapter shows inverse.
    EXPECT_TRUE(screen.rowHasAttribute(2, 0x09, 3, 5)) << screen.rowAttributes(2);
    EXPECT_EQ(0x70, screen.attrAt(2, 5));

    // On a colour card the selected link is black on grey everywhere.
    screen.mono = false;
    draw({line, line}, 2, 0, 1, 2, 3);
    EXPECT_TRUE(screen.rowHasAttribute(2, 0x70, 3, 6)) << screen.rowAttributes(2);
}

TEST_F(PageDrawingTest, ShadedLineIsABandToTheEdge) {
    draw({"\x01pquote", "\x01Pupper", "\x01qbrown"}, 3);
    EXPECT_TRUE(screen.rowHasAttribute(1, 0x17, 1, 6));
    // The fill goes on where the five letters end: style p gives 0x17 for columns 1 to 5 and its
    // background 0x10 from column 6 on.
    EXPECT_TRUE(screen.rowHasAttribute(1, 0x10, 6, 80)) << screen.rowAttributes(1);
    EXPECT_TRUE(screen.rowHasAttribute(2, 0x07, 0, 6)) << "upper case is the default style";
    EXPECT_TRUE(screen.rowHasAttribute(2, 0x00, 6, 80));
    EXPECT_TRUE(screen.rowHasAttribute(3, 0x06, 1, 6));
    EXPECT_TRUE(screen.rowHasAttribute(3, 0x00, 6, 80));
}

TEST_F(PageDrawingTest, LongLineShowsItsFirst79Characters) {
    std::string text;
    for (int i = 0; i < 90; ++i)
        text += static_cast<char>('a' + i % 26);
    draw({text}, 1);
    // One blank of margin and 79 characters fill the 80 columns; the other 11 of the 90 must not
    // run on into the next row.
    EXPECT_EQ(" " + text.substr(0, 79), screen.rowText(1));
    EXPECT_EQ(std::string(80, '.'), screen.rowText(23));
    EXPECT_EQ(0, screen.outsideWrites());
}

TEST_F(PageDrawingTest, TheTextFoundIsMarkedOverStylesAndLinks) {
    // "ab" default, "cd" bold, link 7 "EF", then "gh": the match "dEFg"
    // covers a style change and both ends of the link, selected or not.
    std::string line =
        "ab\x01"
        "bcd\x02"
        "7\x03"
        "EF\x04\x01"
        "0gh";
    lines = {line, line};
    for (size_t k = 0; k < lines.size(); ++k)
        pointers[k] = lines[k].c_str();
    PageModel model;
    model.title = "Zorda";
    model.lineCount = 2;
    model.lines = pointers;
    model.shown = 2;
    model.top = 0;
    model.linkLine = 1;
    model.linkColumn = 4;
    model.linkLength = 2;
    model.language = "EN";
    for (int16_t matchLine : {0, 1}) {
        model.matchLine = matchLine;
        model.matchColumn = 3;
        model.matchLength = 4;
        view.drawPage(model);
        int row = matchLine + 1;
        EXPECT_EQ(" abcdEFgh", screen.textAt(row, 0, 9));
        EXPECT_EQ(0x0F, screen.attrAt(row, 3)) << "c, bold, before the match";
        EXPECT_TRUE(screen.rowHasAttribute(row, 0x30, 4, 8)) << screen.rowAttributes(row);
        EXPECT_EQ(0x07, screen.attrAt(row, 8)) << "h, after the match";
        int other = 3 - row;
        EXPECT_FALSE(screen.rowHasAttribute(other, 0x30, 4, 5)) << "the other line is not marked";
    }
}

}  // namespace

// A page row drawn in one walk over the stored UTF-8 line must give the
// cells that converting the line first and colouring it run by run gives.
std::vector<uint16_t> cellsRunByRun(std::string line, int16_t linkColumn, int16_t linkLength,
                                    int16_t matchColumn, int16_t matchLength, bool mono) {
    // The line is taken by value because convertUtf8() works in place. What it returns is the new
    // length, as characters of several bytes shrink. The cursor must be made after this, since it
    // walks the converted text.
    line.resize(convertUtf8(&line[0], 437));
    std::vector<uint16_t> cells(1, ScreenPainter::cell(' ', colour::normal));
    RunCursor cursor(line.c_str());
    TextRun run;
    // The width is tested first, so no run is fetched once the row is full. A shorter line ends
    // when nextRun() fails, and cursor.style is then the style in force at its end, which the fill
    // below needs.
    while (cells.size() < 80 && nextRun(cursor, run)) {
        uint8_t styleColour = PageView::styleAttribute(run.style);
        for (uint16_t i = 0; i < run.length && cells.size() < 80; ++i) {
            int column = run.column + i;
            uint8_t attribute = styleColour;
            if (run.link != 0)
                attribute = column >= linkColumn && column < linkColumn + linkLength
                                ? (mono && (styleColour & colour::backgroundMask) != 0
                                       ? colour::monoSelectedInBand
                                       : colour::selectedLink)
                                : static_cast<uint8_t>((styleColour & colour::backgroundMask) |
                                                       colour::linkForeground);
            // This comes after the link colours so that a match replaces them too.
            if (column >= matchColumn && column < matchColumn + matchLength)
                attribute = colour::match;
            // The cast to an unsigned byte keeps characters above 0x7F from being widened with
            // their sign.
            cells.push_back(ScreenPainter::cell(static_cast<uint8_t>(run.text[i]), attribute));
        }
    }
    uint8_t background =
        static_cast<uint8_t>(PageView::styleAttribute(cursor.style) & colour::backgroundMask);
    cells.resize(80, ScreenPainter::cell(' ', background));
    return cells;
}

TEST_F(PageDrawingTest, RowsAreTheCellsOfTheirRunsInTheDisplayCodePage) {
    const std::string filled(79, 'a');
    // Literals are split after a code such as \x01 because a hex escape takes in all hex digits
    // that follow: \x01b would be one character. The lines built on the filled text end at or just
    // after the last column, where a further style change must no longer show.
    const std::vector<std::string> texts = {
        "\xE2\x80\xA2 \x01"
        "b00001\x01"
        "0 on \x02"
        "7\x03page 7\x04 and \x01"
        "ccode\x01"
        "0",
        filled + "\x01p",
        filled.substr(1) + "\x01pb\x01q",
        filled + "b\x01p",
        filled + "bc",
        "\x01p" + filled + "b",
        "\x01"
        "c" +
            filled +
            "\x01"
            "0" +
            filled + "\x01p",
        "ab\xEF\xBB\xBF"
        "cd \xC3(x \x80 \xF0\x9F\x98\x80 \xC3\xA9t\xC3\xA9 \xE2\x80\xA2",
        "\x01p shaded, the band goes to the edge",
        "stray \x03 codes \x02 7\x03x\x04 and \x02unended",
        "\x02"
        "12\x03\x01"
        "blink in bold\x04 after\x01",
        "\xE2\x80\xA2" + filled + "\x01p",
        "",
    };
    struct Marks {
        int16_t linkColumn, linkLength, matchColumn, matchLength;
        bool mono;
    };
    // In turn: no marks, a link at columns 3 to 8, a match at 2 to 6, and on a monochrome screen a
    // link at 1 to 10 with a match inside it. A match column of -1 stands for none.
    const Marks marks[] = {
        {0, 0, -1, 0, false}, {3, 6, -1, 0, false}, {0, 0, 2, 5, false}, {1, 10, 4, 3, true}};
    for (const std::string& text : texts) {
        for (const Marks& mark : marks) {
            screen.mono = mark.mono;
            PageModel model = modelOf({text}, 1);
            bool linked = mark.linkLength > 0;
            model.linkLine = linked ? 0 : -1;
            model.linkColumn = mark.linkColumn;
            model.linkLength = mark.linkLength;
            model.matchLine = mark.matchColumn >= 0 ? 0 : -1;
            model.matchColumn = mark.matchColumn;
            model.matchLength = mark.matchLength;
            frame.forgetDrawing();
            view.drawPage(model);
            // Marks that are not in use are passed as column 0 with length 0, an empty range that
            // no column falls into.
            std::vector<uint16_t> expected =
                cellsRunByRun(text, linked ? mark.linkColumn : 0, mark.linkLength,
                              mark.matchColumn >= 0 ? mark.matchColumn : 0, mark.matchLength,
                              mark.mono && linked);
            // getCell() counts cells from the top left corner, so 80 + column is in row 1, where
            // the first line of the page stands.
            for (uint16_t column = 0; column < 80; ++column)
                EXPECT_EQ(expected[column], screen.getCell(static_cast<uint16_t>(80 + column)))
                    << "column " << column << " of \"" << text << "\", mark " << mark.linkColumn
                    << "/" << mark.matchColumn;
        }
    }
}
