// DosTextOutput with standard output redirected into a file, as
// "QUARVEL SHOW ... > PAGE.TXT" does, and standard output on a real
// pseudo-terminal.
#include "dos/dos_text_output.h"
#include "machine/dos_calls.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Runs the writing in a child process whose file descriptor 1 is the
// target: the machine settles where standard output leads at its first
// write, as DOS fixes a program's handles at its start, so each case needs
// a fresh process.  True when the child reports success.
bool writtenInChild(int target, const std::function<bool()>& write) {
    fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        dup2(target, STDOUT_FILENO);
        const bool ok = write();
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string writtenToFile(const std::string& text) {
    char path[] = "/tmp/qtoXXXXXX";
    int file = mkstemp(path);
    EXPECT_GE(file, 0);
    EXPECT_TRUE(writtenInChild(file, [&text]() {
        DosTextOutput output;
        output.write(text.c_str());
        // Nothing may wait in a buffer: the bytes are in the file now, and
        // the output knows it is no console.
        return fsync(STDOUT_FILENO) == 0 && !output.isConsole();
    }));
    std::string content;
    lseek(file, 0, SEEK_SET);
    char block[4096];
    ssize_t got;
    while ((got = read(file, block, sizeof block)) > 0)
        content.append(block, static_cast<size_t>(got));
    close(file);
    unlink(path);
    return content;
}

// A pseudo-terminal: master and slave, the slave raw or in the modes a
// fresh terminal has (which add a CR to every LF).
struct Pty {
    int master = -1;
    int slave = -1;
    explicit Pty(bool raw) {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master, 0);
        EXPECT_EQ(0, grantpt(master));
        EXPECT_EQ(0, unlockpt(master));
        slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        EXPECT_GE(slave, 0);
        struct termios mode;
        EXPECT_EQ(0, tcgetattr(slave, &mode));
        if (raw) {
            // The terminal itself adds nothing to what arrives.
            cfmakeraw(&mode);
        } else {
            mode.c_oflag |= OPOST | ONLCR;
        }
        EXPECT_EQ(0, tcsetattr(slave, TCSANOW, &mode));
    }
    ~Pty() {
        close(slave);
        close(master);
    }
    std::string read(size_t expected) {
        std::string arrived;
        char block[256];
        for (int tries = 0; tries < 50 && arrived.size() < expected; ++tries) {
            struct pollfd ready = {master, POLLIN, 0};
            if (poll(&ready, 1, 2000) <= 0)
                break;
            ssize_t got = ::read(master, block, sizeof block);
            if (got <= 0)
                break;
            arrived.append(block, static_cast<size_t>(got));
        }
        return arrived;
    }
};

TEST(DosTextOutput, RedirectedOutputGetsDosLineEndsAndUnchangedBytes) {
    std::string high;
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        high.push_back(static_cast<char>(byte));
    std::string longLines;
    std::string longExpected;
    for (int i = 0; i < 200; ++i) {
        longLines += "line\n";
        longExpected += "line\r\n";
    }
    struct Case {
        std::string text;
        std::string expected;
    } cases[] = {
        {"Error: Cannot read C:\\X\n", "Error: Cannot read C:\\X\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"no line end", "no line end"},
        {high + "\n", high + "\r\n"},
        {"\x10 \x1A \x07 \x1B[2J", "\x10 \x1A \x07 \x1B[2J"},
        {longLines, longExpected},
        // Runs longer than what goes to DOS at once, with and without a
        // line end right at the edge.
        {std::string(1300, 'x'), std::string(1300, 'x')},
        {std::string(510, 'y') + "\n" + std::string(511, 'z') + "\n",
         std::string(510, 'y') + "\r\n" + std::string(511, 'z') + "\r\n"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, writtenToFile(c.text)) << c.text.substr(0, 40);
}

TEST(DosStandardOutput, ATerminalShowsTheGlyphsOfTheCodePage) {
    Pty pty(true);
    // The machine's code page is 437 unless the environment asks for 852.
    const char* asked = getenv("QUARVEL_PC_CODEPAGE");
    bool cp852 = asked != nullptr && std::string(asked) == "852";
    const char bytes[] = "\x10OK\x1A\r\n\x85\x1B";
    EXPECT_TRUE(writtenInChild(pty.slave, [&bytes]() {
        DosResult result = dosWriteStandardOutput(bytes, sizeof bytes - 1);
        return !result.carry && result.ax == sizeof bytes - 1;
    }));
    std::string expected = std::string(
                               "\xE2\x96\xBA"
                               "OK"
                               "\xE2\x86\x92"
                               "\r\n") +
                           (cp852 ? "\xC5\xAF" : "\xC3\xA0") + "\xE2\x86\x90";
    EXPECT_EQ(expected, pty.read(expected.size()));
}

TEST(DosTextOutput, ATerminalGetsEachLineEndOnce) {
    // A terminal that adds its own CR to a LF (as every terminal does by
    // default) gets the LF alone; a raw one gets the DOS CR LF.  A lone CR
    // (a progress line written over) passes in both.
    struct Case {
        bool raw;
        const char* expected;
    } const cases[] = {
        {false, "one\r\ntwo\r\n\r\nstep 1\rstep 2\r\n"},
        {true, "one\r\ntwo\r\n\r\nstep 1\rstep 2\r\n"},
    };
    for (const Case& c : cases) {
        Pty pty(c.raw);
        EXPECT_TRUE(writtenInChild(pty.slave, []() {
            DosTextOutput output;
            output.write("one\ntwo\n\n");
            output.write("step 1\rstep 2\n");
            return output.isConsole();
        }));
        const std::string arrived = pty.read(strlen(c.expected));
        EXPECT_EQ(c.expected, arrived) << (c.raw ? "raw" : "cooked");
        EXPECT_EQ(std::string::npos, arrived.find("\r\r")) << "no line end twice";
    }
}

}  // namespace
