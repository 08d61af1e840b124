// DosTextOutput with standard output redirected into a file, as
// "QUARVEL SHOW ... > PAGE.TXT" does, and standard output on a real
// pseudo-terminal.
#include "platform/dos/dos_text_output.h"
#include "platform/machine/dos_calls.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Points file descriptor 1 somewhere else for the life of the object.
class RedirectedOutput {
public:
    // Flushes stdout first, so that text the test runner has already buffered goes to the old
    // target and not in among the bytes under test. The target stays open and remains the caller's
    // to close.
    explicit RedirectedOutput(int target) {
        fflush(stdout);
        saved = dup(STDOUT_FILENO);
        dup2(target, STDOUT_FILENO);
    }
    ~RedirectedOutput() {
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }

private:
    // A duplicate of the earlier descriptor 1, owned by the object: the destructor puts it back
    // with dup2 and then closes it.
    int saved;
};

std::string writtenToFile(const std::string& text) {
    // mkstemp writes the final name over the six X's, so this must be a writable array; unlink
    // needs that name later.
    char path[] = "/tmp/qtoXXXXXX";
    int file = mkstemp(path);
    EXPECT_GE(file, 0);
    {
        RedirectedOutput redirect(file);
        // Declared after the redirection and so destroyed before it, while descriptor 1 still
        // leads to the file.
        DosTextOutput output;
        output.write(text.c_str());
        // Nothing may wait in a buffer: the bytes are in the file now.
        EXPECT_EQ(0, fsync(STDOUT_FILENO));
    }
    std::string content;
    // Descriptor 1 was a duplicate of this one and shared its file offset, which the writing left
    // at the end; without the seek nothing would be read.
    lseek(file, 0, SEEK_SET);
    char block[4096];
    ssize_t got;
    while ((got = read(file, block, sizeof block)) > 0)
        content.append(block, static_cast<size_t>(got));
    close(file);
    unlink(path);
    return content;
}

TEST(DosTextOutput, RedirectedOutputGetsDosLineEndsAndUnchangedBytes) {
    std::string high;
    // The counter is an int because an unsigned byte would wrap after 0xFF and never end the loop.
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
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, writtenToFile(c.text)) << c.text.substr(0, 40);
}

TEST(DosStandardOutput, ATerminalShowsTheGlyphsOfTheCodePage) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    // grantpt and unlockpt have to succeed before the slave side can be opened.
    ASSERT_EQ(0, grantpt(master));
    ASSERT_EQ(0, unlockpt(master));
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    // Raw, so that the terminal itself adds nothing to what arrives.
    struct termios mode;
    ASSERT_EQ(0, tcgetattr(slave, &mode));
    cfmakeraw(&mode);
    ASSERT_EQ(0, tcsetattr(slave, TCSANOW, &mode));

    // The machine's code page is 437 unless the environment asks for 852.
    const char* asked = getenv("QUARVEL_PC_CODEPAGE");
    bool cp852 = asked != nullptr && std::string(asked) == "852";
    const char bytes[] = "\x10OK\x1A\r\n\x85\x1B";
    {
        RedirectedOutput redirect(slave);
        // The literal's closing NUL is left out, which makes 8 bytes. The result must count those
        // 8, not the 15 bytes of UTF-8 that reach the terminal: three for each of the three
        // arrows, two for the accented letter and four that pass unchanged.
        DosResult result = dosWriteStandardOutput(bytes, sizeof bytes - 1);
        EXPECT_FALSE(result.carry);
        EXPECT_EQ(sizeof bytes - 1, result.ax);
    }
    std::string expected = std::string(
                               "\xE2\x96\xBA"
                               "OK"
                               "\xE2\x86\x92"
                               "\r\n") +
                           (cp852 ? "\xC5\xAF" : "\xC3\xA0") + "\xE2\x86\x90";
    std::string arrived;
    char block[256];
    // One read may return only part of what was written, so the pieces are joined until the
    // expected length is there.
    for (int tries = 0; tries < 50 && arrived.size() < expected.size(); ++tries) {
        ssize_t got = read(master, block, sizeof block);
        if (got <= 0)
            break;
        arrived.append(block, static_cast<size_t>(got));
    }
    EXPECT_EQ(expected, arrived);
    close(slave);
    close(master);
}

}  // namespace
