#include "store/folded_needle.h"

#include <gtest/gtest.h>

#include <string>

#include "text/code_page.h"

namespace {

TEST(FoldedNeedleTest, MatchesWithoutCaseAndAccents) {
    const struct {
        const char* text;
        const char* needle;
        uint16_t codePage;
        bool found;
    } cases[] = {
        {"", "", 437, true},
        {"anything", "", 437, true},
        {"", "a", 437, false},
        {"Menu", "men", 437, true},
        {"Hallo", "LLO", 437, true},
        {"Hallo", "llox", 437, false},    // the text ends first
        {"aab", "ab", 437, true},         // a partial match at 0 does not hide the one at 1
        {"K\x84se", "kase", 437, true},   // a-diaeresis folds to A
        {"\x8E", "a", 437, true},         // A-diaeresis as well
        {"Sz\x8Bl", "SZOL", 852, true},   // o-double-acute in 852
        {"Sz\x8Bl", "SZOL", 437, false},  // the same byte is i-diaeresis in 437
        {"\x91", "A", 437, false},        // ae has no decomposition
        {"/dos/zorda", "DOS/Z", 437, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.found, FoldedNeedle(c.needle, c.codePage).foundIn(c.text))
            << "text '" << c.text << "' needle '" << c.needle << "' cp " << c.codePage;
    }
}

// The definition, one pair of characters at a time, each folded as it comes.
bool containsByDefinition(const std::string& text, const std::string& needle, uint16_t codePage) {
    for (size_t start = 0; start <= text.size(); ++start) {
        size_t i = 0;
        while (start + i < text.size() && i < needle.size() &&
               foldForSearch(static_cast<uint8_t>(text[start + i]), codePage) ==
                   foldForSearch(static_cast<uint8_t>(needle[i]), codePage))
            ++i;
        if (i == needle.size())
            return true;
    }
    return false;
}

TEST(FoldedNeedleTest, AgreesWithTheDefinitionOnRandomTextsAndLongNeedles) {
    // Few distinct letters, in both cases and with accents of both code
    // pages, so that matches and near misses are common.
    const char alphabet[] = "aAbB\x84\x8E\x8B\x8A\x91 ";
    uint32_t seed = 2024;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    for (int round = 0; round < 4000; ++round) {
        std::string text, needle;
        size_t textLength = next(40), needleLength = 1 + next(round % 10 == 0 ? 90 : 5);
        for (size_t i = 0; i < textLength; ++i)
            text += alphabet[next(sizeof alphabet - 1)];
        if (next(2) == 0 && textLength > 0) {
            size_t from = next(static_cast<uint32_t>(textLength));
            needle = text.substr(from, needleLength);
        } else {
            for (size_t i = 0; i < needleLength; ++i)
                needle += alphabet[next(sizeof alphabet - 1)];
        }
        uint16_t codePage = next(2) == 0 ? 437 : 852;
        const FoldedNeedle folded(needle.c_str(), codePage);
        const bool contains = containsByDefinition(text, needle, codePage);
        ASSERT_EQ(contains, folded.foundIn(text.c_str()))
            << "text '" << text << "' needle '" << needle << "' cp " << codePage;
        // Where it is found first; and the needle one character longer
        // there exactly when that place's next character is the new one.
        const int16_t at = folded.findIn(text.c_str(), 0);
        if (needle.size() < FoldedNeedle::capacity) {
            ASSERT_EQ(contains, at >= 0) << "text '" << text << "' needle '" << needle << "'";
        }
        if (at >= 0) {
            ASSERT_TRUE(containsByDefinition(text.substr(static_cast<size_t>(at), needle.size()),
                                             needle, codePage));
            for (int16_t before = 0; before < at; ++before) {
                ASSERT_FALSE(containsByDefinition(
                    text.substr(static_cast<size_t>(before), needle.size()), needle, codePage));
            }
            const std::string longer = needle + alphabet[next(sizeof alphabet - 1)];
            const bool there = containsByDefinition(
                text.substr(static_cast<size_t>(at), longer.size()), longer, codePage);
            ASSERT_EQ(there, FoldedNeedle(longer.c_str(), codePage).extendsAt(text.c_str(), at))
                << "text '" << text << "' needle '" << longer << "' at " << at;
        }
    }
    // A needle longer than the folded copy holds, found and not found.
    std::string longText(100, 'x');
    longText += std::string(80, '\x84') + "!";
    EXPECT_TRUE(FoldedNeedle((std::string(80, 'a') + "!").c_str(), 437).foundIn(longText.c_str()));
    EXPECT_FALSE(FoldedNeedle((std::string(81, 'a') + "!").c_str(), 437).foundIn(longText.c_str()));
}

TEST(FoldedNeedleTest, FoldedCopyIsFoldedAndCut) {
    FoldedNeedle lantern("L\x84nt!", 437);
    EXPECT_EQ(5u, lantern.size());
    EXPECT_STREQ("LANT!", lantern.text());
    // The copy that F3 compares holds capacity - 1 characters; the rest of
    // a longer needle is left out of it.
    FoldedNeedle longer(std::string(70, 'a').c_str(), 437);
    EXPECT_EQ(FoldedNeedle::capacity - 1u, longer.size());
    EXPECT_EQ(std::string(FoldedNeedle::capacity - 1u, 'A'), longer.text());
}

}  // namespace
