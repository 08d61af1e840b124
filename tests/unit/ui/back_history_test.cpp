/*
 * Checks the back history as a bounded stack: entries come back newest first, the oldest gives way
 * once 32 are held, and an empty history refuses a pop. All fields of a test entry are derived
 * from one number, so mixed-up fields show.
 */
#include "ui/back_history.h"

#include <gtest/gtest.h>

namespace {

HistoryEntry entryFor(int16_t number) {
    return HistoryEntry{number, static_cast<int16_t>(number * 2), static_cast<int16_t>(number - 1),
                        static_cast<int16_t>(number + 3)};
}

TEST(BackHistoryTest, PopsInReverseOrderAndFailsWhenEmpty) {
    BackHistory history;
    // The 99 shows that a failed pop leaves the caller's entry untouched.
    HistoryEntry out = entryFor(99);
    EXPECT_FALSE(history.pop(out));
    EXPECT_EQ(99, out.number);

    history.push(entryFor(1));
    history.push(entryFor(2));
    ASSERT_TRUE(history.pop(out));
    EXPECT_EQ(2, out.number);
    EXPECT_EQ(4, out.top);
    EXPECT_EQ(1, out.linkLine);
    EXPECT_EQ(5, out.linkColumn);
    ASSERT_TRUE(history.pop(out));
    EXPECT_EQ(1, out.number);
    EXPECT_FALSE(history.pop(out));
}

TEST(BackHistoryTest, ThirtyThreePushesKeepTheNewestThirtyTwo) {
    BackHistory history;
    for (int16_t number = 1; number <= 33; ++number)
        history.push(entryFor(number));
    EXPECT_EQ(32, history.size());
    HistoryEntry out;
    // The 33rd push dropped entry 1, so the pops end at 2.
    for (int16_t number = 33; number >= 2; --number) {
        ASSERT_TRUE(history.pop(out));
        EXPECT_EQ(number, out.number);
        EXPECT_EQ(number * 2, out.top);
    }
    EXPECT_FALSE(history.pop(out));
}

TEST(BackHistoryTest, ClearEmptiesAndTheHistoryIsUsableAgain) {
    BackHistory history;
    // 40 pushes exceed the limit, so clear meets a history that has already dropped entries.
    for (int16_t number = 1; number <= 40; ++number)
        history.push(entryFor(number));
    history.clear();
    EXPECT_EQ(0, history.size());
    HistoryEntry out;
    EXPECT_FALSE(history.pop(out));
    history.push(entryFor(7));
    ASSERT_TRUE(history.pop(out));
    EXPECT_EQ(7, out.number);
}

}  // namespace
