/*
 * Gives descriptor texts to ExportDescriptor::parse and checks the fields it fills and the lookups
 * that work on them. Parsing goes line by line, and a damaged value costs only its own key. Each
 * parse starts the languages, the name, the list checks and the range flag afresh, but keeps
 * FORMAT and GENERATION from before when the text lacks them; reset clears those as well. The
 * lookups hasLanguage, nextLanguage and listCheck then use what the last parse left.
 */
#include "store/export_descriptor.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Joins the stored codes with single blanks, so one string comparison covers their number, order
// and spelling.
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

// The expected fields are compared for refused texts too, since parse fills in what it could read
// before it answers false.
struct ParseCase {
    const char* text;
    bool valid;
    int16_t format;
    uint32_t generation;
    const char* languages;
};

TEST(ExportDescriptorTest, ParsesTheDescriptor) {
    // The 46 letters and the comma make up the 47 characters that count. What is left is one long
    // code, which is cut to AAA.
    const std::string longValue = "LANGUAGES=" + std::string(46, 'A') + ",HU\n";
    // The table below keeps only a pointer into this string, so it has to be a named object that
    // outlives the loop.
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
        d.reset();
        // Through the whole table the result is true exactly when the format is 1 and at least one
        // language was found. GENERATION has no say in it: a text without one is valid and gives
        // 0.
        EXPECT_EQ(c.valid, d.parse(c.text));
        EXPECT_EQ(c.format, d.format);
        EXPECT_EQ(c.generation, d.generation);
        EXPECT_EQ(c.languages, languagesOf(d));
    }
}

TEST(ExportDescriptorTest, AGenerationPast32BitsIsNoGeneration) {
    const struct {
        const char* lines;
        bool inRange;
        uint32_t generation;  // what the descriptor holds afterwards
    } cases[] = {
        {"GENERATION=4294967295\n", true, 4294967295u},
        {"GENERATION=+12\n", true, 12u},
        {"GENERATION=0004294967295\n", true, 4294967295u},
        {"GENERATION=\n", true, 0u},
        {"GENERATION=4294967296\n", false, 7u},
        {"GENERATION=4294967303\n", false, 7u},
        {"GENERATION=99999999999999999999\n", false, 7u},
        {"GENERATION=-1\n", false, 7u},
        // The last line decides, as for every key.
        {"GENERATION=4294967303\nGENERATION=8\n", true, 8u},
        {"GENERATION=8\nGENERATION=4294967303\n", false, 8u},
    };
    for (const auto& c : cases) {
        ExportDescriptor d;
        // The 7 marks a value that parse left alone. It equals what 4294967303 would give if it
        // wrapped at 32 bits (4294967296 + 7), so the generation alone could not show the
        // overflow, and generationInRange has to tell.
        d.generation = 7;
        std::string text = std::string("FORMAT=1\nLANGUAGES=EN\n") + c.lines;
        // A generation out of range does not make the descriptor invalid; callers learn of it from
        // the flag alone.
        EXPECT_TRUE(d.parse(text.c_str())) << c.lines;
        EXPECT_EQ(d.generationInRange, c.inRange) << c.lines;
        EXPECT_EQ(d.generation, c.generation) << c.lines;
        // The next text starts afresh.
        EXPECT_TRUE(d.parse("FORMAT=1\nLANGUAGES=EN\n"));
        // This text has no GENERATION line, so the number stays as it was while the flag goes back
        // to true.
        EXPECT_TRUE(d.generationInRange);
    }
}

TEST(ExportDescriptorTest, ReadsTheWikisName) {
    // The limit is in bytes, not letters: of these 50 only 47 are kept, and a UTF-8 letter such as
    // the one in the second case below uses up two.
    const std::string longName = "NAME=" + std::string(50, 'n') + "\n";
    const struct {
        const char* text;
        const char* name;
    } cases[] = {
        {"FORMAT=1\nLANGUAGES=EN\nNAME=Retro Wiki\n", "Retro Wiki"},
        {"FORMAT=1\nLANGUAGES=EN\nname = \"Z\xC3\xBCrich Wiki\"\n", "Z\xC3\xBCrich Wiki"},
        {"FORMAT=1\nLANGUAGES=EN\n", ""},
        {"FORMAT=1\nLANGUAGES=EN\nNAME=First\nNAME=Last\n", "Last"},
        {"NAMES=x\nFORMAT=1\nLANGUAGES=EN\n", ""},
        // Only 47 bytes of a value count.
        {longName.c_str(), "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ExportDescriptor d;
        d.parse(c.text);
        EXPECT_STREQ(c.name, d.name);
    }
    // A descriptor read again without the key has no name left of the one before.
    ExportDescriptor d;
    ASSERT_TRUE(d.parse("FORMAT=1\nLANGUAGES=EN\nNAME=Old\n"));
    ASSERT_TRUE(d.parse("FORMAT=1\nLANGUAGES=EN\n"));
    EXPECT_STREQ("", d.name);
    // The result is not checked: the text lists no language, so parse refuses it, yet the name is
    // stored and gives reset something to clear.
    d.parse("NAME=x\n");
    d.reset();
    EXPECT_STREQ("", d.name);
}

TEST(ExportDescriptorTest, ParseStartsTheLanguagesAgainButKeepsMissingKeys) {
    ExportDescriptor d;
    d.reset();
    ASSERT_TRUE(d.parse("FORMAT=1\nGENERATION=5\nLANGUAGES=EN,DE\n"));
    // This text has no FORMAT line and is valid only because the 1 of the parse before is still
    // held. A caller that wants to judge a text on its own has to call reset first.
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
    // The second parse rewrites the first object's language table in place, so the copy would
    // change too if it merely pointed there.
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
    // The whole code has to match, in either case: HUN is not found through HU.
    EXPECT_FALSE(d.hasLanguage("HUN"));
    EXPECT_FALSE(d.hasLanguage(""));

    // The last language leads back to the first, and a code that is not in the list also gives the
    // first, so a caller with an outdated choice lands on a language that exists.
    const struct {
        const char* code;
        const char* next;
    } cases[] = {{"EN", "HU"}, {"HU", "DE"}, {"DE", "EN"}, {"en", "HU"}, {"FR", "EN"}, {"", "EN"}};
    for (const auto& c : cases) {
        EXPECT_STREQ(c.next, d.nextLanguage(c.code)) << c.code;
    }

    ExportDescriptor single;
    ASSERT_TRUE(single.parse("FORMAT=1\nLANGUAGES=EN\n"));
    EXPECT_STREQ("EN", single.nextLanguage("EN"));

    ExportDescriptor empty;
    const char* code = "XY";
    // This compares pointers, not texts: the argument itself comes back, so the result is valid
    // only as long as the caller's string is.
    EXPECT_EQ(code, empty.nextLanguage(code)) << "an empty list gives the code itself";
}

}  // namespace

namespace {

TEST(ExportDescriptorTest, ReadsTheListCheckOfEachLanguage) {
    // A value is a CRC in hex, then blanks or a tab, then a size in decimal. A sign, a 0x prefix
    // and trailing blanks are accepted, but both numbers must fit in 32 bits. Where present is
    // false, the last two fields are not compared.
    const struct {
        const char* line;
        bool present;
        uint32_t crc;
        uint32_t size;
    } cases[] = {
        {"FILES_EN=1a2B3c4D 1234", true, 0x1A2B3C4Du, 1234u},
        {"files_en = \"0 0\"", true, 0u, 0u},
        {"FILES_EN=FFFFFFFF\t4294967295", true, 0xFFFFFFFFu, 4294967295u},
        // The forms a FILES.LST line may take.
        {"FILES_EN=0x1A2B3C4D +1234", true, 0x1A2B3C4Du, 1234u},
        {"FILES_EN=+0X1a 9  ", true, 0x1Au, 9u},
        // A value that does not read is ignored, as an unknown key is.
        {"FILES_EN=see the list", false, 0, 0},
        {"FILES_EN=1A2B3C4D", false, 0, 0},             // no size
        {"FILES_EN=1A2B3C4D 12x", false, 0, 0},         // size not decimal
        {"FILES_EN=1A2B3C4D 12 x", false, 0, 0},        // something after it
        {"FILES_EN=1A2B3C4D 4294967296", false, 0, 0},  // beyond 32 bits
        {"FILES_EN=123456789 1", false, 0, 0},          // nine hex digits
        {"FILES_EN=1A2B3C4D -1", false, 0, 0},
        {"FILES_EN=0x 1", false, 0, 0},
        {"FILES_EN=zz 1", false, 0, 0},
        {"FILES_EN=", false, 0, 0},
        {"FILES_ENGL=1 1", false, 0, 0},  // no language code of 3
        {"FILES_=1 1", false, 0, 0},
        {"FILES=1 1", false, 0, 0},
    };
    for (const auto& c : cases) {
        ExportDescriptor d;
        std::string text = std::string("FORMAT=1\nLANGUAGES=EN,HU\n") + c.line + "\n";
        EXPECT_TRUE(d.parse(text.c_str())) << "an unknown or odd key spoils nothing: " << c.line;
        EXPECT_EQ(d.generation, 0u);
        EXPECT_EQ(languagesOf(d), "EN HU");
        const ExportDescriptor::ListCheck* check = d.listCheck("en");
        // Presence is told by the pointer and not by zeros, because "0 0" is a proper entry with
        // both numbers 0.
        ASSERT_EQ(check != nullptr, c.present) << c.line;
        // HU is in the language list but has no FILES_HU line, so being listed is not enough to
        // get an entry.
        EXPECT_EQ(d.listCheck("HU"), nullptr);
        if (check != nullptr) {
            EXPECT_EQ(check->crc, c.crc) << c.line;
            EXPECT_EQ(check->size, c.size) << c.line;
        }
    }
}

TEST(ExportDescriptorTest, TheLastListLineOfALanguageWinsAndParseStartsThemAgain) {
    ExportDescriptor d;
    // The FILES_ lines come in another order than the languages, so an entry has to be found by
    // its code and not by its position.
    ASSERT_TRUE(d.parse("FORMAT=1\nLANGUAGES=EN,HU\nFILES_HU=1 1\nFILES_EN=2 2\nFILES_EN=3 3\n"));
    ASSERT_NE(d.listCheck("EN"), nullptr);
    EXPECT_EQ(d.listCheck("EN")->crc, 3u);
    ASSERT_NE(d.listCheck("HU"), nullptr);
    EXPECT_EQ(d.listCheck("HU")->size, 1u);
    // A line that does not read takes nothing away from the one before.
    ExportDescriptor damaged;
    ASSERT_TRUE(damaged.parse("FORMAT=1\nLANGUAGES=EN\nFILES_EN=2 2\nFILES_EN=see the list\n"));
    ASSERT_NE(damaged.listCheck("EN"), nullptr);
    EXPECT_EQ(damaged.listCheck("EN")->crc, 2u);
    // Taken before the next parse clears the original, the copy has to keep its own entries; the
    // last check reads the 3 from it.
    ExportDescriptor copy = d;
    ASSERT_TRUE(d.parse("FORMAT=1\nLANGUAGES=EN\n"));
    EXPECT_EQ(d.listCheck("EN"), nullptr) << "an old export names no list";
    ASSERT_NE(copy.listCheck("EN"), nullptr);
    EXPECT_EQ(copy.listCheck("EN")->crc, 3u);
}

}  // namespace
