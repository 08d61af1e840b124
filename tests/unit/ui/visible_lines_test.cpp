#include "ui/visible_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/error_text.h"
#include "store/cache_store.h"
#include "store/page_document.h"
#include "tests/support/memory_file_system.h"

namespace {

const char* const pagePath = "C:\\CACHE\\EN\\P0000042.TXT";

class VisibleLinesTest : public ::testing::Test {
protected:
    VisibleLinesTest()
        : store(&fs, &error),
          lineStarts(100),
          linkLines(100),
          document(&fs, &store, &error, lineStarts.data(), linkLines.data(), 100) {
        store.setFolder("C:\\CACHE");
    }

    // A page of count lines, each its prefix and its number.
    bool openPage(int count, const std::string& prefix) {
        std::string text = "TITLE=Lines\n\n";
        for (int k = 0; k < count; ++k)
            text += prefix + std::to_string(k) + "\n";
        fs.addFile(pagePath, text);
        return document.open("EN", 42);
    }

    // Every row of the last fill is the line it stands for, and its length.
    void expectRows(const VisibleLines& lines, int16_t top, int16_t filled,
                    const std::string& prefix, const std::string& name) {
        for (int16_t k = 0; k < filled; ++k) {
            std::string expected = prefix + std::to_string(top + k);
            EXPECT_EQ(expected, lines.lines()[k]) << name << ", row " << k;
            EXPECT_EQ(expected.size(), lines.lengths()[k]) << name << ", row " << k;
        }
    }

    MemoryFileSystem fs;
    ErrorText error;
    CacheStore store;
    std::vector<uint32_t> lineStarts;
    std::vector<uint8_t> linkLines;
    PageDocument document;
};

TEST_F(VisibleLinesTest, EachFillShowsTheLinesFromTheTopWhateverWasKept) {
    // One VisibleLines through a scroll of every kind: the buffers kept from
    // one fill must never stand for another line in the next.
    const struct {
        int16_t top;
        int16_t filled;
    } steps[] = {{0, 22},  {1, 22}, {3, 22}, {2, 22}, {21, 22}, {0, 22}, {43, 22},
                 {44, 21}, {60, 5}, {64, 1}, {65, 0}, {30, 22}, {8, 22}};
    ASSERT_TRUE(openPage(65, "line "));
    VisibleLines lines;
    for (const auto& step : steps) {
        std::string name = "top " + std::to_string(step.top);
        int16_t filled = lines.fill(&document, step.top);
        EXPECT_EQ(step.filled, filled) << name;
        expectRows(lines, step.top, filled, "line ", name);
    }
}

TEST_F(VisibleLinesTest, AnotherDocumentIsReadAfresh) {
    ASSERT_TRUE(openPage(30, "first "));
    VisibleLines lines;
    ASSERT_EQ(22, lines.fill(&document, 0));
    // The same lines of a page opened anew: its version tells them apart.
    ASSERT_TRUE(openPage(30, "second "));
    ASSERT_EQ(22, lines.fill(&document, 0));
    expectRows(lines, 0, 22, "second ", "the page opened anew");
}

TEST_F(VisibleLinesTest, AKeptLineIsNotReadAgainUntilForgotten) {
    ASSERT_TRUE(openPage(30, "line "));
    VisibleLines lines;
    ASSERT_EQ(22, lines.fill(&document, 4));
    // A mark in the buffer of row 0 (line 4) tells a kept line from one read
    // again.
    const_cast<char*>(lines.lines()[0])[0] = '#';
    ASSERT_EQ(22, lines.fill(&document, 3));
    ASSERT_EQ(22, lines.fill(&document, 4));
    EXPECT_EQ('#', lines.lines()[0][0]) << "line 4 stayed in its buffer through the scroll";
    lines.forget();
    ASSERT_EQ(22, lines.fill(&document, 4));
    expectRows(lines, 4, 22, "line ", "after forget");
}

}  // namespace
