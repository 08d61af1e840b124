#include "text/crc32.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

uint32_t crcOf(const char* text) {
    Crc32 crc;
    crc.reset();
    crc.update(text, static_cast<uint32_t>(strlen(text)));
    return crc.value();
}

struct CrcCase {
    const char* text;
    uint32_t value;
};

TEST(Crc32, KnownValues) {
    const CrcCase cases[] = {
        {"", 0},
        {"123456789", 0xCBF43926u},
        {"abc", 0x352441C2u},
        {"a", 0xE8B7BE43u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const CrcCase& c : cases)
        EXPECT_EQ(c.value, crcOf(c.text)) << c.text;
}

TEST(Crc32, BlocksGiveTheSameValueAsOneCall) {
    uint8_t data[5000];
    for (size_t i = 0; i < sizeof data; ++i)
        data[i] = static_cast<uint8_t>(i * 7u + (i >> 8));
    Crc32 whole;
    whole.reset();
    whole.update(data, sizeof data);

    const uint32_t blockSizes[] = {1, 3, 512, 2048, 4999};
    for (uint32_t block : blockSizes) {
        Crc32 parts;
        parts.reset();
        for (uint32_t done = 0; done < sizeof data; done += block) {
            uint32_t count = sizeof data - done < block ? sizeof data - done : block;
            parts.update(data + done, count);
        }
        EXPECT_EQ(whole.value(), parts.value()) << block;
    }
}

// The register shifted one bit at a time: the definition itself, with no
// table, against which the program's faster methods are held.
uint32_t bitwiseCrc(const uint8_t* data, size_t length) {
    uint32_t r = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        r ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 1u) != 0 ? (r >> 1) ^ 0xEDB88320u : r >> 1;
    }
    return ~r;
}

TEST(Crc32, EveryLengthAndAlignmentMatchesTheBitwiseDefinition) {
    uint8_t data[300];
    uint32_t seed = 12345;
    for (uint8_t& byte : data) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(seed >> 16);
    }
    for (size_t start = 0; start < 9; ++start) {
        for (size_t length = 0; start + length <= sizeof data; ++length) {
            Crc32 crc;
            crc.reset();
            crc.update(data + start, static_cast<uint32_t>(length));
            ASSERT_EQ(bitwiseCrc(data + start, length), crc.value())
                << "start " << start << " length " << length;
        }
    }
    // A value carried over between blocks of odd sizes.
    Crc32 parts;
    parts.reset();
    parts.update(data, 13);
    parts.update(data + 13, 250);
    parts.update(data + 263, 37);
    EXPECT_EQ(bitwiseCrc(data, sizeof data), parts.value());
}

TEST(Crc32, ResetStartsAgainAndEmptyUpdateKeepsTheValue) {
    Crc32 crc;
    EXPECT_EQ(0u, crc.value());
    crc.reset();
    crc.update("garbage", 7);
    crc.reset();
    EXPECT_EQ(0u, crc.value());
    crc.update("123456789", 9);
    crc.update("", 0);
    EXPECT_EQ(0xCBF43926u, crc.value());

    // Every byte value goes through the table.
    uint8_t all[256];
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<uint8_t>(i);
    crc.reset();
    crc.update(all, sizeof all);
    EXPECT_EQ(0x29058C73u, crc.value());
}

}  // namespace
