/*
 * Checks the painter's cell arithmetic, cuts and colours on a MemoryScreen filled with dots, where
 * an untouched cell stands out. Calls that take a cell index may run on into the next row, while
 * putField works from a column and stops at column 80. The ByCell helpers draw the same things
 * with one putCell per cell, and one test compares both ways on two screens. Writes outside the
 * screen still reach the screen object, which counts them.
 */
#include "ui/screen_painter.h"

#include <gtest/gtest.h>

#include "tests/support/memory_screen.h"

namespace {

class ScreenPainterTest : public ::testing::Test {
protected:
    ScreenPainterTest() : painter(&screen) { screen.fill('.', 0x00); }

    MemoryScreen screen;
    ScreenPainter painter;
};

TEST_F(ScreenPainterTest, CellIndexIsRowTimesEightyPlusColumn) {
    EXPECT_EQ(0, painter.cellIndex(0, 0));
    EXPECT_EQ(79, painter.cellIndex(0, 79));
    EXPECT_EQ(80, painter.cellIndex(1, 0));
    EXPECT_EQ(1999, painter.cellIndex(24, 79));
}

TEST_F(ScreenPainterTest, PutTextStopsAtTheLimitAndRunsIntoTheNextRow) {
    // Row 2, column 77 is cell 237; five characters end before cell 242, which is row 3, column 2.
    // The result is the cell after the last one written.
    int16_t next = painter.putText(painter.cellIndex(2, 77), "abcdefgh", 5, 0x1E);
    EXPECT_EQ(painter.cellIndex(3, 2), next);
    EXPECT_EQ("abc", screen.textAt(2, 77, 3));
    EXPECT_EQ("de.", screen.textAt(3, 0, 3));
    EXPECT_EQ(0x1E, screen.attrAt(3, 1));

    // Here the text ends before the limit of 10: no blanks are added, unlike in putField.
    next = painter.putText(painter.cellIndex(5, 0), "xy", 10, 0x07);
    EXPECT_EQ(painter.cellIndex(5, 2), next);
    EXPECT_EQ("xy.", screen.textAt(5, 0, 3));
}

TEST_F(ScreenPainterTest, FillBlankCoversTheHalfOpenRange) {
    painter.fillBlank(painter.cellIndex(4, 10), painter.cellIndex(4, 13), 0x4F);
    EXPECT_EQ(".   .", screen.textAt(4, 9, 5));
    EXPECT_EQ(0x00, screen.attrAt(4, 9));
    EXPECT_TRUE(screen.rowHasAttribute(4, 0x4F, 10, 13));
    EXPECT_EQ(0x00, screen.attrAt(4, 13));
}

struct FieldCase {
    int16_t column;
    const char* text;
    int16_t width;
    const char* expected;  // columns 70..79 of row 3 afterwards
};

TEST_F(ScreenPainterTest, PutFieldWritesExactlyItsWidthAndNeverWraps) {
    const FieldCase cases[] = {
        {75, "abcdefgh", 8, ".....abcde"},  // cut at the right edge
        {72, "ab", 6, "..ab    .."},        // blanks after a short text
        {70, "abcdef", 3, "abc......."},    // text cut at the width
        {72, "abc", 0, ".........."},       // nothing at all
        {72, "abc", -4, ".........."},     {79, "", 1, "......... "},
    };
    for (const FieldCase& c : cases) {
        screen.fill('.', 0x00);
        painter.putField(c.column, 3, c.text, 0x70, c.width);
        EXPECT_EQ(c.expected, screen.textAt(3, 70, 10)) << c.text << " at " << c.column;
        EXPECT_EQ(std::string(80, '.'), screen.rowText(4)) << "wrapped into row 4";
        EXPECT_EQ(0, screen.outsideWrites());
    }
    // Fields end at column 80: 75 + 8 is 83, so columns 75 to 79 are coloured and three characters
    // are dropped.
    screen.fill('.', 0x00);
    painter.putField(75, 3, "abcdefgh", 0x70, 8);
    EXPECT_TRUE(screen.rowHasAttribute(3, 0x70, 75, 80));
    EXPECT_EQ(0x00, screen.attrAt(3, 74));
}

TEST_F(ScreenPainterTest, LegendMarksKeyNamesInRed) {
    // Eleven characters are drawn as nine cells, since the two tildes switch the colour and take
    // no cell.
    int16_t next = painter.putLegend(painter.cellIndex(24, 0), " ~Esc~ Quit");
    EXPECT_EQ(painter.cellIndex(24, 9), next);
    EXPECT_EQ(" Esc Quit.", screen.textAt(24, 0, 10));
    const uint8_t expected[] = {0x70, 0x74, 0x74, 0x74, 0x70, 0x70, 0x70, 0x70, 0x70};
    for (int column = 0; column < 9; ++column)
        EXPECT_EQ(expected[column], screen.attrAt(24, column)) << "column " << column;
}

TEST_F(ScreenPainterTest, LegendWithAnOddTildeDrawsTheRestInRed) {
    painter.putLegend(painter.cellIndex(24, 0), "a~b~c~de");
    EXPECT_EQ("abcde", screen.textAt(24, 0, 5));
    EXPECT_EQ(0x70, screen.attrAt(24, 0));
    EXPECT_EQ(0x74, screen.attrAt(24, 1));
    EXPECT_EQ(0x70, screen.attrAt(24, 2));
    EXPECT_EQ(0x74, screen.attrAt(24, 3));
    EXPECT_EQ(0x74, screen.attrAt(24, 4));
}

TEST_F(ScreenPainterTest, CellsOutsideTheScreenAreLeftToTheService) {
    // Cell 24 * 80 + 78 is 1998, so a and b take the last two cells of the screen and c and d fall
    // on 2000 and 2001.
    painter.putText(painter.cellIndex(24, 78), "abcd", 4, 0x07);
    EXPECT_EQ("ab", screen.textAt(24, 78, 2));
    EXPECT_EQ(2, screen.outsideWrites());
    painter.putChar(-1, 'x', 0x07);
    EXPECT_EQ(3, screen.outsideWrites());
}

// Cell by cell, as the painter drew before it made rows up in memory.
void fillBlankByCell(MemoryScreen& screen, int16_t from, int16_t to, uint8_t attribute) {
    // An index below 0 becomes a large unsigned one, -5 for example 65531, and so counts as a
    // write outside instead of touching a cell.
    for (int16_t index = from; index < to; ++index)
        screen.putCell(static_cast<uint16_t>(index), ' ', attribute);
}

void putFieldByCell(MemoryScreen& screen, int16_t column, int16_t row, const char* text,
                    uint8_t attribute, int16_t width) {
    if (width <= 0)
        return;
    int16_t end = static_cast<int16_t>(column + width);
    // Just the right edge is cut: a column of -3 in row 5 starts at cell 397, in row 4.
    if (end > ScreenPainter::columns)
        end = ScreenPainter::columns;
    int16_t index = static_cast<int16_t>(row * 80 + column);
    for (int16_t col = column; col < end; ++col, ++index)
        screen.putCell(static_cast<uint16_t>(index),
                       static_cast<uint8_t>(*text != 0 ? *text++ : ' '), attribute);
}

int16_t putLegendByCell(MemoryScreen& screen, int16_t index, const char* text) {
    // The bit 0x04 is flipped at each tilde, 0x70 to 0x74 and back, so an odd tilde leaves the
    // rest red.
    uint8_t attribute = 0x70;
    for (; *text != '\0'; ++text) {
        if (*text == '~')
            attribute = static_cast<uint8_t>(attribute ^ 0x04);
        else
            screen.putCell(static_cast<uint16_t>(index++), static_cast<uint8_t>(*text), attribute);
    }
    return index;
}

TEST_F(ScreenPainterTest, RowsMadeInMemoryLeaveWhatCellByCellDrawingLeaves) {
    // The painter writes runs of cells in one call: the screen must end as
    // one call per cell leaves it, at the edges of the screen too.
    struct Fill {
        int16_t from;
        int16_t to;
    };
    // Ranges within a row, over several rows (cells 100 to 349 lie in rows 1 to 4), across each
    // end of the screen, and empty.
    const Fill fills[] = {{85, 93}, {100, 350}, {1990, 2010}, {-5, 5}, {400, 400}, {500, 450}};
    struct Field {
        int16_t column;
        int16_t row;
        const char* text;
        int16_t width;
    };
    const Field fields[] = {{0, 3, "whole row", 80},       {70, 24, "past the edge", 30},
                            {-3, 5, "back into row 4", 6}, {10, 25, "below", 5},
                            {0, -1, "above", 5},           {79, 0, "", 1}};
    std::string longLegend;
    // Ten keys of 7 cells and two of 8 make 86 cells, more than a row holds, so from cell 1920 the
    // legend runs 6 cells past the end of the screen.
    for (int k = 0; k < 12; ++k)
        longLegend += " ~F" + std::to_string(k) + "~ Key";
    const char* legends[] = {" ~Esc~ Quit", "no keys", "odd ~tilde", longLegend.c_str()};
    const int16_t legendStarts[] = {1920, 1990, -4, 0};
    MemoryScreen reference;
    // Neither screen is cleared between calls, so both must agree on everything drawn so far, the
    // count of writes outside included. A failed ASSERT leaves the lambda and not the test.
    auto same = [&](const std::string& what) {
        for (int row = 0; row < 25; ++row) {
            ASSERT_EQ(reference.rowText(row), screen.rowText(row)) << what << ", row " << row;
            ASSERT_EQ(reference.rowAttributes(row), screen.rowAttributes(row))
                << what << ", row " << row;
        }
        ASSERT_EQ(reference.outsideWrites(), screen.outsideWrites()) << what;
    };
    reference.fill('.', 0x00);
    for (const Fill& f : fills) {
        painter.fillBlank(f.from, f.to, 0x4F);
        fillBlankByCell(reference, f.from, f.to, 0x4F);
        same("fill " + std::to_string(f.from) + ".." + std::to_string(f.to));
    }
    for (const Field& f : fields) {
        painter.putField(f.column, f.row, f.text, 0x1E, f.width);
        putFieldByCell(reference, f.column, f.row, f.text, 0x1E, f.width);
        same(std::string("field ") + f.text);
    }
    for (const char* legend : legends) {
        for (int16_t start : legendStarts) {
            EXPECT_EQ(putLegendByCell(reference, start, legend), painter.putLegend(start, legend));
            same(std::string("legend ") + legend + " at " + std::to_string(start));
        }
    }
}

TEST_F(ScreenPainterTest, PresentReachesTheService) {
    long before = screen.presents();
    painter.present();
    EXPECT_EQ(before + 1, screen.presents());
}

}  // namespace
