// Terminal bytes to BIOS key codes: the decoder on its own, and DosKeyboard
// reading them from standard input through the machine's INT 16h.
#include "machine/posix/keyboard_decoder.h"

#include <csignal>
#include <cstring>
#include <ctime>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "dos/dos_keyboard.h"
#include "machine/machine_clock.h"

namespace {

std::vector<uint16_t> decode(const char* bytes, uint16_t codePage = 437) {
    KeyboardDecoder decoder(codePage);
    decoder.feed(reinterpret_cast<const uint8_t*>(bytes), std::strlen(bytes));
    if (decoder.incomplete()) {
        decoder.timeOut();
    }
    std::vector<uint16_t> keys;
    while (decoder.keyWaiting()) {
        keys.push_back(decoder.takeKey());
    }
    return keys;
}

struct KeyCase {
    const char* bytes;
    uint16_t key;
};

TEST(KeyDecoder, SequencesOfCommonTerminalsBecomeBiosCodes) {
    const KeyCase cases[] = {
        // Arrows: xterm normal and application mode, with Shift (no code
        // of its own on the PC), with Ctrl.
        {"\x1b[A", 0x4800},
        {"\x1bOA", 0x4800},
        {"\x1b[1;2A", 0x4800},
        {"\x1b[1;5A", 0x8D00},
        {"\x1b[B", 0x5000},
        {"\x1bOB", 0x5000},
        {"\x1b[C", 0x4D00},
        {"\x1bOC", 0x4D00},
        {"\x1b[D", 0x4B00},
        {"\x1bOD", 0x4B00},
        {"\x1b[1;3D", 0x9B00},
        {"\x1b[a", 0x4800},
        // Home and End: xterm, VT220 / tmux, rxvt.
        {"\x1b[H", 0x4700},
        {"\x1bOH", 0x4700},
        {"\x1b[1~", 0x4700},
        {"\x1b[7~", 0x4700},
        {"\x1b[F", 0x4F00},
        {"\x1bOF", 0x4F00},
        {"\x1b[4~", 0x4F00},
        {"\x1b[8~", 0x4F00},
        {"\x1b[5~", 0x4900},
        {"\x1b[6~", 0x5100},
        {"\x1b[5;5~", 0x8400},
        {"\x1b[2~", 0x5200},
        {"\x1b[3~", 0x5300},
        {"\x1b[2$", 0x5200},
        // Function keys: xterm SS3 and CSI forms, VT220, linux console.
        {"\x1bOP", 0x3B00},
        {"\x1bOQ", 0x3C00},
        {"\x1b[12~", 0x3C00},
        {"\x1b[[B", 0x3C00},
        {"\x1b[1;2Q", 0x5500},
        {"\x1bO2Q", 0x5500},
        {"\x1b[15~", 0x3F00},
        {"\x1b[[E", 0x3F00},
        {"\x1b[15;2~", 0x5800},
        {"\x1b[15;5~", 0x6200},
        {"\x1b[17~", 0x4000},
        {"\x1b[21~", 0x4400},
        {"\x1b[24~", 0x8600},
        // Tab, Shift+Tab, Enter in its forms, Backspace in both forms.
        {"\t", 0x0F09},
        {"\x1b[Z", 0x0F00},
        {"\r", 0x1C0D},
        {"\n", 0x1C0D},
        {"\x1bOM", 0x1C0D},
        {"\x7f", 0x0E08},
        {"\x08", 0x0E08},
        // Letters, digits and punctuation with their US scan codes; Ctrl and
        // Alt combinations.
        {"a", 0x1E61},
        {"A", 0x1E41},
        {"z", 0x2C7A},
        {"1", 0x0231},
        {" ", 0x3920},
        {"/", 0x352F},
        {"~", 0x297E},
        {"\x03", 0x2E03},
        {"\x1b"
         "a",
         0x1E00},
        {"\x1b"
         "1",
         0x7800},
    };
    for (const KeyCase& c : cases) {
        const std::vector<uint16_t> keys = decode(c.bytes);
        ASSERT_EQ(1u, keys.size()) << "bytes " << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(c.key, keys[0]) << std::hex << "bytes " << ::testing::PrintToString(c.bytes)
                                  << " gave " << keys[0];
    }
}

TEST(KeyDecoder, RepliesAndUnknownSequencesAreNoKeys) {
    const char* cases[] = {
        "\x1b[I",        "\x1b[O",                     // focus in and out
        "\x1b[?1;2c",    "\x1b[>0;95;0c",              // device attribute replies
        "\x1b[200~",     "\x1b[99~",                   // paste marker, no such key
        "\x1b[<0;10;5M",                               // a mouse report
        "\x80",          "\xff",          "\xc0\xaf",  // not UTF-8
    };
    for (const char* bytes : cases) {
        EXPECT_TRUE(decode(bytes).empty()) << ::testing::PrintToString(bytes);
    }
}

TEST(KeyDecoder, SeveralKeysInOneRead) {
    EXPECT_EQ((std::vector<uint16_t>{0x4800, 0x5000, 0x1E61}), decode("\x1b[A\x1b[Ba"));
    // Esc, then Alt with a letter; ESC ESC before a
    // sequence is Alt with that key (Alt+Up), never Esc and letters.
    EXPECT_EQ((std::vector<uint16_t>{0x011B, 0x1E00}), decode("\x1b\x1b"
                                                              "a"));
    EXPECT_EQ((std::vector<uint16_t>{0x9800}), decode("\x1b\x1b[A"));
    // CR LF from one Enter gives one key; two Enters give two.
    EXPECT_EQ((std::vector<uint16_t>{0x1C0D, 0x1E61}), decode("\r\na"));
    EXPECT_EQ((std::vector<uint16_t>{0x1C0D, 0x1C0D}), decode("\r\r"));
}

TEST(KeyDecoder, LoneEscIsTheEscKeyOnlyAfterTheWait) {
    KeyboardDecoder decoder(437);
    decoder.feed(0x1B);
    EXPECT_FALSE(decoder.keyWaiting());
    EXPECT_TRUE(decoder.incomplete());
    decoder.timeOut();
    ASSERT_TRUE(decoder.keyWaiting());
    EXPECT_EQ(0x011B, decoder.takeKey());
    EXPECT_FALSE(decoder.incomplete());

    // A sequence cut off in transit is dropped, and what comes next is
    // read as usual.
    decoder.feed(reinterpret_cast<const uint8_t*>("\x1b[1;"), 4);
    decoder.timeOut();
    EXPECT_FALSE(decoder.keyWaiting());
    decoder.feed('q');
    EXPECT_EQ(0x1071, decoder.takeKey());
}

TEST(KeyDecoder, SequencesSplitAcrossReads) {
    struct Split {
        const char* first;
        const char* second;
        uint16_t key;
    };
    const Split cases[] = {
        {"\x1b", "[A", 0x4800},   {"\x1b[", "A", 0x4800},       {"\x1b[1", "5~", 0x3F00},
        {"\x1b[15", "~", 0x3F00}, {"\x1bO", "P", 0x3B00},       {"\x1b[[", "B", 0x3C00},
        {"\xc3", "\xa9", 0x0082}, {"\xe2\x94", "\x80", 0x00C4},
    };
    for (const Split& c : cases) {
        KeyboardDecoder decoder(437);
        decoder.feed(reinterpret_cast<const uint8_t*>(c.first), std::strlen(c.first));
        EXPECT_FALSE(decoder.keyWaiting()) << ::testing::PrintToString(c.first);
        EXPECT_TRUE(decoder.incomplete());
        decoder.feed(reinterpret_cast<const uint8_t*>(c.second), std::strlen(c.second));
        ASSERT_TRUE(decoder.keyWaiting()) << ::testing::PrintToString(c.first);
        EXPECT_EQ(c.key, decoder.takeKey()) << ::testing::PrintToString(c.first);
        EXPECT_FALSE(decoder.keyWaiting());
    }
}

TEST(KeyDecoder, TypedCharactersBecomeTheCodePagesBytes) {
    struct Typed {
        const char* utf8;
        uint16_t codePage;
        int byte;  // -1: nothing is typed
    };
    // A letter the code page lacks is typed as the screen shows it: its
    // letter with another accent, or its base letter.
    const Typed cases[] = {
        {"\xc3\xa9", 437, 0x82},       {"\xc3\xa9", 852, 0x82},    // é
        {"\xc3\xa0", 437, 0x85},       {"\xc5\xaf", 852, 0x85},    // à in 437, ů in 852
        {"\xc5\xaf", 437, 0x1675},     {"\xc3\xa0", 852, 0x1E61},  // u, a
        {"\xc5\x91", 437, 0x94},       {"\xc5\xb1", 437, 0x81},    // ő as ö, ű as ü
        {"\xc3\x81", 437, 0x1E41},     {"\xc3\x93", 852, 0xE0},    // Á as A; Ó is E0h
        {"\xc5\x91", 852, 0x8B},       {"\xc3\x9f", 437, 0xE1},    // ő, ß
        {"\xc5\xa1", 852, 0xE7},       {"\xc3\xb1", 437, 0xA4},    // š, ñ
        {"\xe2\x82\xac", 437, -1},                                 // €
        {"\xe2\x86\x90", 437, -1},      // ← is the glyph of 1Bh, which must not become Esc
        {"\xf0\x9f\x98\x80", 437, -1},  // beyond the BMP
        {"\xe0\x80\xaf", 437, -1},      // overlong /
    };
    for (const Typed& c : cases) {
        const std::vector<uint16_t> keys = decode(c.utf8, c.codePage);
        if (c.byte < 0) {
            EXPECT_TRUE(keys.empty()) << ::testing::PrintToString(c.utf8) << " in " << c.codePage;
        } else {
            ASSERT_EQ(1u, keys.size()) << ::testing::PrintToString(c.utf8) << " in " << c.codePage;
            EXPECT_EQ(c.byte, keys[0]) << ::testing::PrintToString(c.utf8) << " in " << c.codePage;
        }
    }
    // A broken character does not swallow the next key.
    EXPECT_EQ((std::vector<uint16_t>{0x1E41}), decode("\xc3"
                                                      "A"));
}

// On the other code pages a letter is typed as the screen shows it too:
// its own byte, or the Latin letter its fallbacks lead to.
TEST(KeyDecoder, TypedLettersOfTheOtherCodePages) {
    struct Typed {
        const char* utf8;
        uint16_t codePage;
        int key;
    };
    const Typed cases[] = {
        {"\xce\xb1", 737, 0x98},    // alpha
        {"\xce\xac", 737, 0xE1},    // alpha with tonos
        {"\xd1\x91", 866, 0xF1},    // yo
        {"\xd0\xb6", 866, 0xA6},    // zhe
        {"\xc4\xb1", 857, 0x8D},    // dotless i
        {"\xc8\x99", 857, 0x9F},    // s comma below as s cedilla
        {"\xce\xb1", 866, 0x1E61},  // alpha on a Cyrillic page: a
        {"\xd0\xb6", 857, 0x2C7A},  // zhe on a Latin page: z
        {"\xd0\xb6", 851, -1},      // an unknown page is 437, which has no zhe
        {"\xce\xb8", 857, -1},      // theta has no one-letter form
    };
    for (const Typed& c : cases) {
        const std::vector<uint16_t> keys = decode(c.utf8, c.codePage);
        if (c.key < 0) {
            EXPECT_TRUE(keys.empty()) << ::testing::PrintToString(c.utf8) << " in " << c.codePage;
        } else {
            ASSERT_EQ(1u, keys.size()) << ::testing::PrintToString(c.utf8) << " in " << c.codePage;
            EXPECT_EQ(c.key, keys[0]) << ::testing::PrintToString(c.utf8) << " in " << c.codePage;
        }
    }
}

TEST(KeyDecoder, FullBufferDropsLaterKeys) {
    KeyboardDecoder decoder(437);
    for (int i = 0; i < KeyboardDecoder::bufferSize + 8; ++i) {
        decoder.feed(static_cast<uint8_t>(i < KeyboardDecoder::bufferSize ? 'a' : 'b'));
    }
    int count = 0;
    while (decoder.keyWaiting()) {
        EXPECT_EQ(0x1E61, decoder.takeKey());
        ++count;
    }
    EXPECT_EQ(KeyboardDecoder::bufferSize, count);
    EXPECT_EQ(0, decoder.takeKey());
}

TEST(KeyDecoder, ControlStringsAndMouseReportsNeverBecomeKeys) {
    // Each report is followed by an "a": that key alone must come out, so
    // nothing of the report reaches the search text, and nothing after it
    // is lost.
    const char* cases[] = {
        "\x1b]11;rgb:0000/0000/0000\x07",    // OSC reply ended by BEL
        "\x1b]10;rgb:ffff/ffff/ffff\x1b\\",  // ... ended by ST
        "\x1b]52;c;cXVhcnZlbA==\x07",        // OSC 52 clipboard
        "\x1bP1$r0;1m\x1b\\",                // DCS reply (DECRQSS)
        "\x1bP>|xterm(390)\x1b\\",           // DCS version reply
        "\x1b_Gi=1;OK\x1b\\",                // APC (terminal graphics reply)
        "\x1b^private\x1b\\",                // PM
        "\x1bXstart of string\x1b\\",        // SOS
        "\x1b]0;title\x18",                  // cancelled by CAN
        "\x1b[M !!",                         // X10 mouse press at 1,1
        "\x1b[M#\xe0\xff",                   // X10 with coordinates past 95
        "\x1b[M`5+",                         // X10 wheel
        "\x1b[<0;10;5M",                     // SGR press
        "\x1b[<0;10;5m",                     // SGR release
        "\x1b[<64;200;60M",                  // SGR wheel, far right
        "\x1b[32;10;5M",                     // urxvt mouse
    };
    for (const char* report : cases) {
        const std::string bytes = std::string(report) + "a";
        EXPECT_EQ(std::vector<uint16_t>{0x1E61}, decode(bytes.c_str()))
            << ::testing::PrintToString(report);
    }

    // A report split over reads, and two in a row, are dropped as well.
    KeyboardDecoder decoder(437);
    const char* pieces[] = {"\x1b]11;rgb:00", "00/0000/0000\x1b", "\\\x1b[M", " !",
                            "!\x1bP1$r",      "0m\x1b\\b"};
    const size_t count = sizeof pieces / sizeof pieces[0];
    for (size_t i = 0; i < count; ++i) {
        decoder.feed(reinterpret_cast<const uint8_t*>(pieces[i]), std::strlen(pieces[i]));
        // Only the last piece brings a key: the b.
        if (i + 1 < count)
            EXPECT_FALSE(decoder.keyWaiting()) << ::testing::PrintToString(pieces[i]);
    }
    EXPECT_EQ(0x3062, decoder.takeKey());
    EXPECT_FALSE(decoder.keyWaiting());

    // A string cut short by a new sequence gives that sequence its key.
    EXPECT_EQ(std::vector<uint16_t>{0x4800}, decode("\x1b]11;rgb\x1b[A"));

    // The same first bytes with nothing after them are Alt with a key, as
    // before: Alt+P, Alt+], Alt+_ (Alt with the minus key, 8200h).
    EXPECT_EQ(std::vector<uint16_t>{0x1900}, decode("\x1bP"));
    EXPECT_EQ(std::vector<uint16_t>{0x1B00}, decode("\x1b]"));
    EXPECT_EQ(std::vector<uint16_t>{0x8200}, decode("\x1b_"));
}

TEST(KeyDecoder, TheEscWaitLearnsASlowLink) {
    KeyboardDecoder decoder(437);
    EXPECT_EQ(KeyboardDecoder::escapeWaitFloor, decoder.escapeWait());
    EXPECT_GE(decoder.escapeWait(), 100) << "an arrow split by 60 ms of lag is one key";
    EXPECT_LE(decoder.escapeWait(), 200) << "Esc still acts at once";

    // Keys typed after Esc (Alt with a key) teach nothing: they are the
    // user's pace, not the link's.
    decoder.feed(0x1B);
    decoder.noteGap(140, 'x');
    decoder.feed('x');
    EXPECT_EQ(KeyboardDecoder::escapeWaitFloor, decoder.escapeWait());
    decoder.takeKey();

    // A slow rest of a sequence does: twice the gap, up to the ceiling.
    decoder.feed(0x1B);
    decoder.noteGap(120, '[');
    decoder.feed('[');
    EXPECT_EQ(240, decoder.escapeWait());
    decoder.noteGap(90, 'B');
    decoder.feed('B');
    EXPECT_EQ(240, decoder.escapeWait()) << "a faster gap does not shorten the wait";
    EXPECT_EQ(0x5000, decoder.takeKey());
    decoder.feed(0x1B);
    decoder.feed('[');
    decoder.noteGap(5000, 'C');
    decoder.feed('C');
    EXPECT_EQ(KeyboardDecoder::escapeWaitCeiling, decoder.escapeWait());
    EXPECT_EQ(0x4D00, decoder.takeKey());

    // Between keys nothing is held and nothing is learnt.
    KeyboardDecoder idle(437);
    idle.noteGap(400, '[');
    EXPECT_EQ(KeyboardDecoder::escapeWaitFloor, idle.escapeWait());
}

TEST(KeyDecoder, TheKeysOfEachCommonTerminal) {
    // Every key the browser uses, in the forms the common terminal types
    // send: xterm, the Linux console, rxvt, screen and tmux, vt100.
    struct TerminalKey {
        const char* terminal;
        const char* bytes;
        uint16_t key;
    };
    const TerminalKey cases[] = {
        {"xterm", "\x1b[A", 0x4800},
        {"xterm", "\x1bOB", 0x5000},
        {"xterm", "\x1b[H", 0x4700},
        {"xterm", "\x1bOF", 0x4F00},
        {"xterm", "\x1b[5~", 0x4900},
        {"xterm", "\x1b[6~", 0x5100},
        {"xterm", "\x1bOQ", 0x3C00},
        {"xterm", "\x1bOR", 0x3D00},
        {"xterm", "\x1b[1;2R", 0x5600},
        {"xterm", "\x1bO2R", 0x5600},
        {"xterm", "\x1b[15~", 0x3F00},
        {"xterm", "\x1b[17~", 0x4000},
        {"xterm", "\x1b[Z", 0x0F00},
        {"xterm", "\x1b[D", 0x4B00},
        {"linux", "\x1b[1~", 0x4700},
        {"linux", "\x1b[4~", 0x4F00},
        {"linux", "\x1b[[B", 0x3C00},
        {"linux", "\x1b[[C", 0x3D00},
        {"linux", "\x1b[25~", 0x5600},
        {"linux", "\x1b[[E", 0x3F00},
        {"linux", "\x1b\t", 0x0F00},
        {"rxvt", "\x1b[7~", 0x4700},
        {"rxvt", "\x1b[8~", 0x4F00},
        {"rxvt", "\x1b[12~", 0x3C00},
        {"rxvt", "\x1b[13~", 0x3D00},
        {"rxvt", "\x1b[25~", 0x5600},
        {"rxvt", "\x1b[13$", 0x5600},
        {"rxvt", "\x1b[25^", 0x6000},
        {"rxvt", "\x1b[17~", 0x4000},
        {"rxvt", "\x1b\t", 0x0F00},
        {"screen", "\x1b[1~", 0x4700},
        {"screen", "\x1b[4~", 0x4F00},
        {"screen", "\x1bOR", 0x3D00},
        {"screen", "\x1b[25~", 0x5600},
        {"tmux", "\x1b[1;2R", 0x5600},
        {"tmux", "\x1b[Z", 0x0F00},
        {"vt100", "\x1bOA", 0x4800},
        {"vt100", "\x1bOB", 0x5000},
        {"vt100", "\x1bOQ", 0x3C00},
        {"vt100", "\x1bOR", 0x3D00},
        {"vt100", "\x08", 0x0E08},
        {"vt100", "\x1bOM", 0x1C0D},
        // Shift with F4 to F10 past F12, as rxvt and the Linux console
        // number them.
        {"rxvt", "\x1b[26~", 0x5700},
        {"rxvt", "\x1b[28~", 0x5800},
        {"rxvt", "\x1b[29~", 0x5900},
        {"rxvt", "\x1b[34~", 0x5D00},
    };
    for (const TerminalKey& c : cases) {
        const std::vector<uint16_t> keys = decode(c.bytes);
        ASSERT_EQ(1u, keys.size()) << c.terminal << " " << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(c.key, keys[0]) << std::hex << c.terminal << " "
                                  << ::testing::PrintToString(c.bytes) << " gave " << keys[0];
    }
}

TEST(KeyDecoder, AltWithASequenceIsThatKeyWithAlt) {
    // ESC ESC before a sequence (Alt with the key in many terminals) is the
    // key with Alt; never Esc, which would leave the browser, and letters.
    struct Case {
        const char* bytes;
        std::vector<uint16_t> keys;
    };
    const Case cases[] = {
        {"\x1b\x1b[A", {0x9800}},              // Alt+Up
        {"\x1b\x1bOQ", {0x6900}},              // Alt+F2
        {"\x1b\x1b[5~", {0x9900}},             // Alt+PgUp
        {"\x1b\x1b[1;5B", {0x9100}},           // Ctrl+Alt+Down: Ctrl's code
        {"\x1b\x1bOm", {}},                    // Alt with the keypad's minus
        {"\x1b\x1b\x1b[A", {0x011B, 0x9800}},  // Esc, then Alt+Up
        {"\x1b\x1b", {0x011B, 0x011B}},        // Esc twice, nothing after
        {"\x1b\x1b\r", {0x011B, 0x1C00}},      // Esc, then Alt+Enter
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.keys, decode(c.bytes)) << ::testing::PrintToString(c.bytes);
    }
}

TEST(KeyDecoder, ASequenceThatCompletesLateIsLearntAndTakesTheEscBack) {
    struct Case {
        uint32_t gap;        // ms between the ESC and the next byte
        const char* rest;    // what came then
        uint16_t key;        // the key it gives after the Esc
        bool retracted;      // the Esc turns out to be no key of its own
        uint16_t waitAfter;  // the Esc wait learnt
    };
    const Case cases[] = {
        {160, "[B", 0x5000, true, 320},
        {450, "OQ", 0x3C00, true, KeyboardDecoder::escapeWaitCeiling},
        {700, "[B", 0x1A5B, false, KeyboardDecoder::escapeWaitFloor},  // too late: typed
        {200, "x", 0x2D78, false, KeyboardDecoder::escapeWaitFloor},   // a key after Esc
    };
    for (const Case& c : cases) {
        KeyboardDecoder decoder(437);
        decoder.feed(0x1B);
        decoder.timeOut();
        EXPECT_EQ(0x011B, decoder.takeKey());
        EXPECT_TRUE(decoder.escapeUnsettled());
        decoder.noteGap(c.gap, static_cast<uint8_t>(c.rest[0]));
        decoder.feed(reinterpret_cast<const uint8_t*>(c.rest), std::strlen(c.rest));
        EXPECT_FALSE(decoder.escapeUnsettled());
        EXPECT_EQ(c.key, decoder.takeKey()) << c.gap << " " << c.rest;
        EXPECT_EQ(c.retracted, decoder.takeEscapeRetracted()) << c.gap << " " << c.rest;
        EXPECT_FALSE(decoder.takeEscapeRetracted()) << "asking clears the mark";
        EXPECT_EQ(c.waitAfter, decoder.escapeWait()) << c.gap << " " << c.rest;
    }
}

TEST(KeyDecoder, RoomIsWhatCanBeFedWithoutLosingAKey) {
    // Bytes fed within the room never overflow, whatever they are: a byte
    // gives two keys at most (Esc and a control key).
    const char* bursts[] = {"a", "\x1b\x01", "\x1b[B", "\r\n"};
    for (const char* burst : bursts) {
        KeyboardDecoder decoder(437);
        const size_t length = std::strlen(burst);
        for (int round = 0; round < 200; ++round) {
            if (decoder.room() < length) {
                decoder.takeKey();
                continue;
            }
            decoder.feed(reinterpret_cast<const uint8_t*>(burst), length);
        }
        EXPECT_FALSE(decoder.takeOverflow()) << ::testing::PrintToString(burst);
        EXPECT_GT(decoder.room(), 0) << "some room is left once keys are taken";
    }
    KeyboardDecoder empty(437);
    EXPECT_EQ(KeyboardDecoder::bufferSize / 2, empty.room());
}

TEST(KeyDecoder, EightBitTerminalsTypeInTheirSet) {
    struct Case {
        HostCharset charset;
        uint16_t codePage;
        const char* bytes;
        std::vector<uint16_t> keys;
    };
    const Case cases[] = {
        {HostCharset::latin1, 437, "\xe1", {0x00A0}},  // á
        {HostCharset::latin1, 852, "\xe1", {0x00A0}},
        {HostCharset::latin1, 437, "\xdf", {0x00E1}},              // ß
        {HostCharset::latin2, 437, "\xf5", {0x0094}},              // ő as ö
        {HostCharset::latin2, 852, "\xf5", {0x008B}},              // ő
        {HostCharset::latin1, 437, "\x85\x9b", {}},                // C1 controls are no keys
        {HostCharset::latin1, 437, "\xc3\xa1", {0x1E41, 0x00AD}},  // Ã as A and ¡, not UTF-8
        {HostCharset::utf8, 437, "\xc3\xa1", {0x00A0}},
    };
    for (const Case& c : cases) {
        KeyboardDecoder decoder(c.codePage, c.charset);
        decoder.feed(reinterpret_cast<const uint8_t*>(c.bytes), std::strlen(c.bytes));
        std::vector<uint16_t> keys;
        while (decoder.keyWaiting()) {
            keys.push_back(decoder.takeKey());
        }
        EXPECT_EQ(c.keys, keys) << ::testing::PrintToString(c.bytes) << " in " << c.codePage;
    }
}

TEST(KeyDecoder, AFullBufferIsReportedOnce) {
    KeyboardDecoder decoder(437);
    for (int i = 0; i < KeyboardDecoder::bufferSize; ++i) {
        decoder.feed('a');
    }
    EXPECT_FALSE(decoder.takeOverflow()) << "full, but nothing lost yet";
    decoder.feed('b');
    decoder.feed('c');
    EXPECT_TRUE(decoder.takeOverflow());
    EXPECT_FALSE(decoder.takeOverflow());
    decoder.takeKey();
    decoder.feed('d');
    EXPECT_FALSE(decoder.takeOverflow()) << "room again";
}

// DosKeyboard through INT 16h, with standard input replaced by a pipe.
class DosKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedInput = dup(STDIN_FILENO);
        ASSERT_GE(savedInput, 0);
        int ends[2];
        ASSERT_EQ(0, pipe(ends));
        ASSERT_GE(dup2(ends[0], STDIN_FILENO), 0);
        close(ends[0]);
        writer = ends[1];
    }

    void TearDown() override {
        // Whatever the test left unread is taken, so the next test starts empty.
        while (keyboard.keyReady()) {
            keyboard.readKey();
        }
        close(writer);
        dup2(savedInput, STDIN_FILENO);
        close(savedInput);
    }

    void type(const char* bytes) {
        ASSERT_EQ(static_cast<ssize_t>(std::strlen(bytes)),
                  write(writer, bytes, std::strlen(bytes)));
    }

    // Looks at the keyboard until a key is ready, for at most a second.
    bool waitForKey() {
        for (int i = 0; i < 100; ++i) {
            if (keyboard.keyReady()) {
                return true;
            }
        }
        return false;
    }

    DosKeyboard keyboard;
    int savedInput = -1;
    int writer = -1;
};

TEST_F(DosKeyboardTest, KeyReadyLeavesTheKeyWaiting) {
    keyboard.begin();
    EXPECT_FALSE(keyboard.keyReady());
    type("\x1b[15~\r");
    ASSERT_TRUE(waitForKey());
    EXPECT_TRUE(keyboard.keyReady());
    EXPECT_EQ(0x3F00, keyboard.readKey());
    EXPECT_EQ(0x1C0D, keyboard.readKey());
    EXPECT_FALSE(keyboard.keyReady());
    EXPECT_FALSE(keyboard.shiftDown());
    keyboard.end();
}

// Whether a start of a sequence is still held depends on time: on a
// machine so busy that the test itself lost 40 ms, the keyboard was right to
// take it as complete, and the try is repeated.
const long heldTimeLimit = 40;
const int timingTries = 5;

long millisecondsSince(const struct timespec& start) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L;
}

TEST_F(DosKeyboardTest, LoneEscArrivesAfterAShortWait) {
    for (int attempt = 0; attempt < timingTries; ++attempt) {
        struct timespec start;
        clock_gettime(CLOCK_MONOTONIC, &start);
        type("\x1b");
        const bool early = keyboard.keyReady();
        const bool inTime = millisecondsSince(start) < heldTimeLimit;
        ASSERT_TRUE(waitForKey());
        EXPECT_EQ(0x011B, keyboard.readKey());
        EXPECT_FALSE(keyboard.keyReady());
        if (inTime) {
            EXPECT_FALSE(early) << "an ESC alone may still start a sequence";
            return;
        }
    }
    GTEST_SKIP() << "the machine is too busy to judge the Esc wait";
}

TEST_F(DosKeyboardTest, SequenceSplitAcrossWritesIsOneKey) {
    for (int attempt = 0; attempt < timingTries; ++attempt) {
        struct timespec start;
        clock_gettime(CLOCK_MONOTONIC, &start);
        type("\x1b[");
        const bool early = keyboard.keyReady();
        type("B");
        const bool inTime = millisecondsSince(start) < heldTimeLimit;
        std::vector<uint16_t> keys;
        EXPECT_TRUE(waitForKey());
        while (keyboard.keyReady()) {
            keys.push_back(keyboard.readKey());
        }
        if (inTime) {
            EXPECT_FALSE(early);
            EXPECT_EQ(std::vector<uint16_t>{0x5000}, keys);
            return;
        }
    }
    GTEST_SKIP() << "the machine is too busy to judge the Esc wait";
}

TEST_F(DosKeyboardTest, ReadKeyWaitsForTheKey) {
    type("x");
    EXPECT_EQ(0x2D78, keyboard.readKey());
}

// The watch for Esc that a transfer asks: it takes every key typed so far
// while someone has the keyboard, and nothing at all otherwise.  A lone Esc
// is known only after a short wait, so the watch is asked again for up to a
// second, as a transfer asks it.
TEST_F(DosKeyboardTest, TheEscapeWatchTakesTheKeysOnlyWhileTheKeyboardIsHeld) {
    enum class Holder { nobody, held, givenBack };
    struct Case {
        const char* name;
        Holder holder;
        bool (EscapeWatch::*look)();
        const char* typed;
        bool escape;
        bool keysLeft;
    } const cases[] = {
        {"an Esc after other keys", Holder::held, &EscapeWatch::escapeTyped, "ab\x1b", true, false},
        {"an Esc, looked for now", Holder::held, &EscapeWatch::escapeTypedNow, "\x1b", true, false},
        {"keys without an Esc", Holder::held, &EscapeWatch::escapeTyped, "ab\r", false, false},
        {"keys without an Esc, now", Holder::held, &EscapeWatch::escapeTypedNow, "a\x1b[B", false,
         false},
        {"an Esc before the keyboard is held", Holder::nobody, &EscapeWatch::escapeTyped, "\x1b",
         false, true},
        {"an Esc after it is given back", Holder::givenBack, &EscapeWatch::escapeTypedNow, "\x1b",
         false, true},
    };
    for (const Case& c : cases) {
        if (c.holder != Holder::nobody) {
            keyboard.begin();
        }
        if (c.holder == Holder::givenBack) {
            keyboard.end();
        }
        type(c.typed);
        EscapeWatch& watch = keyboard;
        bool escape = false;
        struct timespec start;
        clock_gettime(CLOCK_MONOTONIC, &start);
        while (!escape && millisecondsSince(start) < 1000) {
            escape = (watch.*c.look)();
            usleep(5000);
        }
        EXPECT_EQ(c.escape, escape) << c.name;
        if (c.keysLeft) {
            EXPECT_TRUE(waitForKey()) << c.name;
        } else {
            EXPECT_FALSE(keyboard.keyReady()) << c.name;
        }
        while (keyboard.keyReady()) {
            keyboard.readKey();
        }
        keyboard.end();
    }
}

// A transfer asks on every chunk; the keyboard is looked at once a timer
// tick at most, so a key typed within the tick of a look waits for the next.
TEST_F(DosKeyboardTest, TheEscapeWatchLooksOncePerTick) {
    keyboard.begin();
    EscapeWatch& watch = keyboard;
    for (int attempt = 0; attempt < timingTries; ++attempt) {
        const uint32_t tick = biosTickCount();
        EXPECT_FALSE(watch.escapeTyped());
        type("x");
        EXPECT_FALSE(watch.escapeTyped());
        const bool sameTick = biosTickCount() == tick;
        const bool left = keyboard.keyReady();
        while (keyboard.keyReady()) {
            keyboard.readKey();
        }
        if (sameTick) {
            EXPECT_TRUE(left) << "the second look of a tick takes nothing";
            keyboard.end();
            return;
        }
    }
    keyboard.end();
    GTEST_SKIP() << "the machine is too busy to stay within one timer tick";
}

// With standard input at its end no key can ever come: the program ends
// as on a hang-up of its terminal, once the keys already typed are read.
void readUntilInputEnds() {
    int ends[2];
    if (pipe(ends) != 0 || write(ends[1], "k", 1) != 1) {
        _exit(2);
    }
    close(ends[1]);
    dup2(ends[0], STDIN_FILENO);
    DosKeyboard keyboard;
    for (int i = 0; i < 100 && !keyboard.keyReady(); ++i) {
    }
    if (keyboard.readKey() != 0x256B) {
        _exit(3);
    }
    keyboard.keyReady();
    _exit(0);
}

TEST(DosKeyboardInputEnd, EndsTheProgramAsAHangUp) {
    EXPECT_EXIT(readUntilInputEnds(), ::testing::KilledBySignal(SIGHUP), "");
}

}  // namespace
