/*
 * Checks the arithmetic that keeps a selected item inside a list and inside its visible rows.
 * After clamp() or select() on a filled list, top <= selected < top + rows holds, and top has
 * moved no further than that needs.
 */
#include "ui/list_view.h"

#include <gtest/gtest.h>

namespace {

TEST(ListViewTest, StartsEmptyWithOneRow) {
    ListView list;
    EXPECT_EQ(0, list.count);
    EXPECT_EQ(0, list.selected);
    EXPECT_EQ(0, list.top);
    EXPECT_EQ(1, list.rows);
}

struct ClampCase {
    int16_t count, selected, top;
    int16_t wantSelected, wantTop;
};

TEST(ListViewTest, ClampKeepsTheSelectionInsideAndInView) {
    const ClampCase cases[] = {
        {45, 50, 0, 44, 25},                         // past the end: last item, scrolled to it
        {45, 10, 30, 10, 10},                        // above the view: scrolled up to it
        {45, 19, 0, 19, 0},                          // last visible row: no scrolling
        {45, 20, 0, 20, 1},                          // one below: by one row
        {0, 5, 3, 0, 0},                             // empty list
        {3, -2, 0, 0, 0},     {45, 30, 15, 30, 15},  // already fine: untouched
    };
    for (const ClampCase& c : cases) {
        ListView list;
        list.setRows(20);
        list.setCount(c.count);
        // setPosition() stores bad values as they are, so clamp() alone has to mend them. Item 50
        // of 45 becomes 44, and top becomes 44 - 20 + 1 = 25.
        list.setPosition(c.selected, c.top);
        list.clamp();
        EXPECT_EQ(c.wantSelected, list.selected) << c.count << "/" << c.selected << "/" << c.top;
        EXPECT_EQ(c.wantTop, list.top) << c.count << "/" << c.selected << "/" << c.top;
    }
}

TEST(ListViewTest, SelectScrollsOnlyAsFarAsNeeded) {
    ListView list;
    list.setRows(20);
    list.setCount(45);
    list.select(19);
    EXPECT_EQ(0, list.top);
    list.select(20);
    EXPECT_EQ(1, list.top);
    list.select(44);
    EXPECT_EQ(25, list.top);
    // With top at 25 the rows show items 25 to 44, so 30 needs no scrolling.
    list.select(30);
    EXPECT_EQ(25, list.top);
    list.select(0);
    EXPECT_EQ(0, list.top);
}

TEST(ListViewTest, SetPositionStoresWithoutChecks) {
    ListView list;
    list.setPosition(7, 9);
    EXPECT_EQ(7, list.selected);
    EXPECT_EQ(9, list.top);
    // Scrolls up to item 7 though the list is empty: ensureVisible() moves top and does not hold
    // the selection against the count.
    list.ensureVisible();
    EXPECT_EQ(7, list.top);
}

}  // namespace
