// The one owner of SIGINT on the stand-in: the stack, the program's DOS
// handler and the terminal's ending take turns without taking the key from
// each other, whatever order they come and go in.
#include "machine/posix/interrupt_key.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

volatile int dosHeard = 0;
volatile int stackHeard = 0;
volatile int endings = 0;

void onDosBreak() {
    ++dosHeard;
}
void onStackBreak() {
    ++stackHeard;
}
void onEnding(int signalNumber) {
    if (signalNumber == SIGINT)
        ++endings;
}

bool sigintIsDefault() {
    struct sigaction current;
    sigaction(SIGINT, nullptr, &current);
    return current.sa_handler == SIG_DFL;
}

class InterruptKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::signal(SIGINT, SIG_DFL);
        dosHeard = stackHeard = endings = 0;
    }
    void TearDown() override {
        interruptListen(InterruptListener::dosBreak, nullptr);
        interruptListen(InterruptListener::stackBreak, nullptr);
        interruptEndWith(nullptr);
    }
};

}  // namespace

TEST_F(InterruptKeyTest, ListenersThatComeAndGoOutOfOrderKeepTheKey) {
    interruptListen(InterruptListener::dosBreak, onDosBreak);
    interruptListen(InterruptListener::stackBreak, onStackBreak);
    raise(SIGINT);
    EXPECT_EQ(1, dosHeard);
    EXPECT_EQ(1, stackHeard);
    // The program's handler goes while the stack still runs: the stack
    // must go on hearing the key.
    interruptListen(InterruptListener::dosBreak, nullptr);
    raise(SIGINT);
    EXPECT_EQ(1, dosHeard);
    EXPECT_EQ(2, stackHeard);
    interruptListen(InterruptListener::stackBreak, nullptr);
    EXPECT_TRUE(sigintIsDefault()) << "with nobody listening, SIGINT is as it was";
}

TEST_F(InterruptKeyTest, TheEndingActsOnlyWhenNobodyListens) {
    interruptEndWith(onEnding);
    interruptListen(InterruptListener::stackBreak, onStackBreak);
    raise(SIGINT);
    EXPECT_EQ(1, stackHeard);
    EXPECT_EQ(0, endings);
    interruptListen(InterruptListener::stackBreak, nullptr);
    raise(SIGINT);
    EXPECT_EQ(1, endings);
    interruptEndWith(nullptr);
    EXPECT_TRUE(sigintIsDefault());
}

TEST_F(InterruptKeyTest, AnIgnoredKeyStaysIgnoredWhenNobodyListens) {
    std::signal(SIGINT, SIG_IGN);
    interruptEndWith(onEnding);
    raise(SIGINT);
    EXPECT_EQ(0, endings);
    // A listener still hears it, and afterwards the key is ignored again.
    interruptListen(InterruptListener::dosBreak, onDosBreak);
    raise(SIGINT);
    EXPECT_EQ(1, dosHeard);
    interruptListen(InterruptListener::dosBreak, nullptr);
    struct sigaction current;
    sigaction(SIGINT, nullptr, &current);
    EXPECT_EQ(SIG_IGN, current.sa_handler);
}
