/*
 * Checks how the input reader takes keys from a scripted keyboard, either waiting for one or
 * draining those already typed. The script states how many looks find nothing before a key
 * appears, so the tests can count the idle calls made during a wait and the keys taken without
 * one.
 */
#include "ui/input_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/bios_keys.h"
#include "base/idle_task.h"
#include "tests/support/scripted_keyboard.h"

namespace {

class CountingIdle : public IdleTask {
public:
    void idle() override { ++calls; }
    int calls = 0;
};

TEST(InputReaderTest, NextWaitsForTheKeyAndKeepsTheNetworkAlive) {
    ScriptedKeyboard keyboard;
    CountingIdle idle;
    keyboard.add(key::down, 3);
    keyboard.add(key::enter);
    InputReader input(&keyboard, &idle);
    InputEvent first = input.next();
    EXPECT_EQ(InputEvent::keyPress, first.kind);
    EXPECT_EQ(key::down, first.key);
    EXPECT_EQ(3, idle.calls) << "one idle step for each look that found no key";
    EXPECT_EQ(key::enter, input.next().key);
    EXPECT_EQ(3, idle.calls) << "a key that is there is read at once";
}

TEST(InputReaderTest, StopTypedDropsTheKeysUpToTheOneThatStops) {
    // The number read includes the key that stops but none behind it: of a, Esc and b two are
    // read. 0x0161 has the high byte 0x01 of Esc but the character 0x61, so the high byte alone
    // must not stop.
    const struct {
        const char* name;
        std::vector<uint16_t> typed;
        bool stops;
        int read;
    } cases[] = {
        {"nothing typed", {}, false, 0},
        {"other keys only", {'a', key::right, key::enter}, false, 3},
        {"Esc", {'a', key::escape, 'b'}, true, 2},
        {"Ctrl-Break", {key::ctrlBreak, 'b'}, true, 1},
        {"Esc's scan code with another character", {0x0161}, false, 1},
    };
    for (const auto& c : cases) {
        ScriptedKeyboard keyboard;
        CountingIdle idle;
        for (uint16_t key : c.typed)
            keyboard.add(key);
        // A pause, then the key that the next wait gets.
        keyboard.add(key::f5, 1);
        // F5 appears one empty look later. A stopTyped() that waited would swallow it, while one
        // that returns at the first empty look leaves it for next().
        InputReader input(&keyboard, &idle);
        EXPECT_EQ(c.stops, input.stopTyped()) << c.name;
        EXPECT_EQ(c.read, keyboard.keysRead()) << c.name;
        if (!c.stops)
            EXPECT_EQ(key::f5, input.next().key) << c.name << ": the key after the pause stays";
    }
}

TEST(InputReaderTest, BeginEndAndEscapeMeantReachTheKeyboard) {
    ScriptedKeyboard keyboard;
    CountingIdle idle;
    InputReader input(&keyboard, &idle);
    input.begin();
    EXPECT_EQ(1, keyboard.begins());
    EXPECT_TRUE(input.escapeMeant());
    input.end();
    EXPECT_EQ(1, keyboard.ends());
}

}  // namespace
