/*
 * Checks how a KEY=value text is parsed into an export descriptor and how its language list is
 * searched and cycled. Most checks feed a whole text to parse and then compare the fields, with
 * the list flattened into one string. A text is valid here only with format 1 and at least one
 * language, yet the fields are filled in even when parse returns false. State carries over between
 * parses of one object: the language list starts afresh, while a number whose key is missing keeps
 * its earlier value.
 */
#include "store/export_descriptor.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Joins the codes with single spaces, so that one comparison covers their count, order and
// spelling; an empty list gives an empty string.
std::string languagesOf(const ExportDescriptor& d) {
    std::string all;
    for (int16_t i = 0; i < d.languageCount; ++i) {
        if (i > 0) {
            all += ' ';
        }
        all += d.languages[i];
    }
    return all;
}

struct ParseCase {
    const char* text;
    bool valid;
    int16_t format;
    uint32_t generation;
    const char* languages;
};

TEST(ExportDescriptorTest, ParsesTheDescriptor) {
    // The 46 letters and the comma fill 47 characters, so HU would start at the 48th.
    const std::string longValue = "LANGUAGES=" + std::string(46, 'A') + ",HU\n";
    // A named string, because the table keeps only its c_str pointer and the text must outlive the
    // loop.
    const std::string cases_text_long = "FORMAT=1\n" + longValue;
    const ParseCase cases[] = {
        {"format = 1\nGeneration=\"17\"\nlanguages=en,hu\n", true, 1, 17, "EN HU"},
        {"\xEF\xBB\xBF"
         "FORMAT=1\r\nGENERATION=4294967295\r\nLANGUAGES=EN\r\n",
         true, 1, 4294967295u, "EN"},
        {"FORMAT=2\nLANGUAGES=EN\n", false, 2, 0, "EN"},
        {"FORMAT=1\nGENERATION=3\n", false, 1, 3, ""},
        {"FORMAT=1\nLANGUAGES=\n", false, 1, 0, ""},
        {"FORMAT=1\nLANGUAGES=EN,, HU  DE\n", true, 1, 0, "EN HU DE"},
        {"FORMAT=1\nLANGUAGES=ENGLISH\n", true, 1, 0, "ENG"},
        {"FORMAT=1\nLANGUAGES=A,B,C,D,E,F,G,H,I,J\n", true, 1, 0, "A B C D E F G H"},
        {"FORMAT=1\nLANGUAGES=EN\nLANGUAGES=HU,DE\n", true, 1, 0, "EN HU DE"},
        {"FORMAT=1\nLANGUAGES=A,B,C,D,E,F,G,H\nLANGUAGES=X\n", true, 1, 0, "A B C D E F G H"},
        // A tab does not separate codes: the token is cut to three bytes.
        {"FORMAT=1\nLANGUAGES=EN\tHU\n", true, 1, 0, "EN\t"},
        // The last FORMAT wins; comments, sections and unknown keys are ignored.
        {"; c\n[s]\nFORMAT=3\nFORMAT=1\nOTHER=9\n#LANGUAGES=XX\nLANGUAGES=EN\n", true, 1, 0, "EN"},
        // 16-bit format: 65537 is 1.
        {"FORMAT=65537\nLANGUAGES=EN\n", true, 1, 0, "EN"},
        {"FORMAT=one\nLANGUAGES=EN\n", false, 0, 0, "EN"},
        // Only 47 characters of a value count: ",HU" is past them.
        {cases_text_long.c_str(), true, 1, 0, "AAA"},
        // A Ctrl-Z ends the text.
        {"FORMAT=1\nLANGUAGES=EN\n\x1ALANGUAGES=HU\n", true, 1, 0, "EN"},
        {"", false, 0, 0, ""},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        ExportDescriptor d;
        // Without a reset, a case lacking GENERATION has no fixed starting value to be compared
        // with 0.
        d.reset();
        EXPECT_EQ(c.valid, d.parse(c.text));
        EXPECT_EQ(c.format, d.format);
        EXPECT_EQ(c.generation, d.generation);
        EXPECT_EQ(c.languages, languagesOf(d));
    }
}

TEST(ExportDescriptorTest, ParseStartsTheLanguagesAgainButKeepsMissingKeys) {
    ExportDescriptor d;
    d.reset();
    ASSERT_TRUE(d.parse("FORMAT=1\nGENERATION=5\nLANGUAGES=EN,DE\n"));
    // Valid without a FORMAT line, since the 1 from the parse before still stands.
    EXPECT_TRUE(d.parse("LANGUAGES=HU\n"));
    EXPECT_EQ(1, d.format);
    EXPECT_EQ(5u, d.generation);
    EXPECT_EQ("HU", languagesOf(d));
    d.reset();
    EXPECT_EQ(0, d.format);
    EXPECT_EQ(0u, d.generation);
    EXPECT_EQ(0, d.languageCount);
}

TEST(ExportDescriptorTest, CopiesAreIndependentValues) {
    ExportDescriptor a;
    ASSERT_TRUE(a.parse("FORMAT=1\nGENERATION=7\nLANGUAGES=EN\n"));
    ExportDescriptor b = a;
    a.parse("GENERATION=8\nLANGUAGES=HU\n");
    EXPECT_EQ(7u, b.generation);
    EXPECT_STREQ("EN", b.languages[0]);
}

TEST(ExportDescriptorTest, FindsAndCyclesLanguages) {
    ExportDescriptor d;
    ASSERT_TRUE(d.parse("FORMAT=1\nLANGUAGES=EN,HU,DE\n"));
    EXPECT_TRUE(d.hasLanguage("hu"));
    EXPECT_TRUE(d.hasLanguage("DE"));
    EXPECT_FALSE(d.hasLanguage("FR"));
    // A longer code does not match on its first two letters: the whole code has to agree, apart
    // from case.
    EXPECT_FALSE(d.hasLanguage("HUN"));
    EXPECT_FALSE(d.hasLanguage(""));

    const struct {
        const char* code;
        const char* next;
    } cases[] = {{"EN", "HU"}, {"HU", "DE"}, {"DE", "EN"}, {"en", "HU"}, {"FR", "EN"}, {"", "EN"}};
    // The last code wraps round to the first, and a code not in the list, the empty one included,
    // also leads to the first.
    for (const auto& c : cases) {
        EXPECT_STREQ(c.next, d.nextLanguage(c.code)) << c.code;
    }

    ExportDescriptor single;
    ASSERT_TRUE(single.parse("FORMAT=1\nLANGUAGES=EN\n"));
    EXPECT_STREQ("EN", single.nextLanguage("EN"));

    ExportDescriptor empty;
    const char* code = "XY";
    // On two char pointers EXPECT_EQ compares addresses, so the very pointer passed in must come
    // back, not a copy of its text.
    EXPECT_EQ(code, empty.nextLanguage(code)) << "an empty list gives the code itself";
}

}  // namespace
