// The whole transfer path against a real FTP server (pyftpdlib on
// 127.0.0.1): the remote source and the FTP client over the DOS network
// service and the DOS clock, on the host's TCP/IP stack.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <gtest/gtest.h>

#include "base/error_text.h"
#include "base/status_sink.h"
#include "dos/dos_clock.h"
#include "dos/dos_net_service.h"
#include "net/ftp_client.h"
#include "net/remote_source.h"
#include "settings/settings.h"
#include "tests/support/scripted_escape.h"
#include "tests/support/temp_folder.h"
#include "text/crc32.h"
#include "text/data_sink.h"

namespace {

const char* const user = "reader";
const char* const password = "Real-s3cret";

std::string sourceFolder() {
    const char* fromTest = std::getenv("QUARVEL_SOURCE");
    if (fromTest != nullptr && fromTest[0] != '\0') {
        return fromTest;
    }
    std::string file = __FILE__;
    return file.substr(0, file.rfind("/tests/unit/"));
}

std::string content(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    uint32_t state = seed;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

uint32_t crcOf(const std::string& bytes) {
    Crc32 crc;
    crc.reset();
    crc.update(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return crc.value();
}

// The test server as a child process.  It goes when the suite ends, and
// on its own should this program die first (its standard input closes).
class ServerProcess {
public:
    bool start(const std::string& root) {
        std::string script = sourceFolder() + "/tests/support/ftp_server.py";
        int input[2];
        int output[2];
        if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) {
            return false;
        }
        pid = fork();
        if (pid == 0) {
            dup2(input[0], 0);
            dup2(output[1], 1);
            execl("/usr/bin/python3", "python3", script.c_str(), "--root", root.c_str(), "--user",
                  user, "--password", password, "--exit-on-stdin-eof", static_cast<char*>(nullptr));
            _exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        toServer = input[1];
        fromServer = output[0];
        if (pid < 0) {
            return false;
        }
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (line.find('\n') == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd watch{fromServer, POLLIN, 0};
            if (::poll(&watch, 1, 200) != 1) {
                continue;
            }
            char chunk[64];
            ssize_t got = ::read(fromServer, chunk, sizeof chunk);
            if (got <= 0) {
                break;
            }
            line.append(chunk, static_cast<size_t>(got));
        }
        if (line.compare(0, 5, "PORT ") != 0) {
            return false;
        }
        port = static_cast<uint16_t>(std::atoi(line.c_str() + 5));
        return port != 0;
    }

    void stop() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            for (int i = 0; i < 100; ++i) {
                if (waitpid(pid, &status, WNOHANG) == pid) {
                    pid = -1;
                    break;
                }
                usleep(50000);
            }
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                pid = -1;
            }
        }
        if (toServer >= 0) {
            ::close(toServer);
            toServer = -1;
        }
        if (fromServer >= 0) {
            ::close(fromServer);
            fromServer = -1;
        }
    }

    uint16_t port = 0;

private:
    pid_t pid = -1;
    int toServer = -1;
    int fromServer = -1;
};

struct ServedFile {
    const char* name;
    size_t size;
};

const ServedFile servedFiles[] = {
    {"EMPTY.BIN", 0},          {"ONE.BIN", 1}, {"PAGE.TXT", 2048}, {"ONEMEG.BIN", 1u << 20},
    {"FIVEMEG.BIN", 5u << 20},
};

class CrcSink : public DataSink {
public:
    CrcSink() { crc.reset(); }
    bool write(const void* data, uint16_t length, ErrorText& error) override {
        if (length == 0 || length > FtpClient::dataChunk) {
            error.set("Bad block of %u bytes", static_cast<unsigned>(length));
            return false;
        }
        crc.update(data, length);
        size += length;
        if (raiseBreakAt != 0 && size >= raiseBreakAt) {
            raiseBreakAt = 0;
            raise(SIGINT);
        }
        return true;
    }
    Crc32 crc;
    uint32_t size = 0;
    uint32_t raiseBreakAt = 0;
};

class RecordingStatus : public StatusSink {
public:
    void status(const char* text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

// Counts what reaches the real service.
class CountingNet : public NetService {
public:
    explicit CountingNet(NetService& inner) : net(inner) {}
    NetStart start() override { return net.start(); }
    void stop() override { net.stop(); }
    bool resolve(const char* host, uint8_t address[4]) override {
        return net.resolve(host, address);
    }
    int16_t connect(const uint8_t* address, uint16_t port, uint16_t size) override {
        ++connects;
        return net.connect(address, port, size);
    }
    int16_t send(int16_t handle, const void* data, uint16_t length) override {
        return net.send(handle, data, length);
    }
    int16_t receive(int16_t handle, void* buffer, uint16_t capacity) override {
        int16_t count = net.receive(handle, buffer, capacity);
        if (count > 0) {
            received += static_cast<uint32_t>(count);
        }
        return count;
    }
    void close(int16_t handle) override { net.close(handle); }
    void poll() override { net.poll(); }
    bool interrupted() override { return net.interrupted(); }
    void clearInterrupt() override { net.clearInterrupt(); }
    int connects = 0;
    uint32_t received = 0;

private:
    NetService& net;
};

class FtpRealServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(folder.make("quarvel-ftp-"));
        std::string root = folder.hostPath("root");
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        ASSERT_EQ(mkdir((root + "/WIKI").c_str(), 0700), 0);
        for (const ServedFile& file : servedFiles) {
            ASSERT_TRUE(folder.write(std::string("root/WIKI/") + file.name,
                                     content(file.size, static_cast<uint32_t>(file.size))));
        }
        ASSERT_TRUE(folder.write("TCP.CFG", "PACKETINT 0x60\n"));
        ASSERT_TRUE(folder.write("NODRIVER.CFG", "IPADDR 10.0.0.2\n"));
        ASSERT_TRUE(server.start(root)) << "the test FTP server did not start";
    }

    static void TearDownTestSuite() {
        server.stop();
        folder.remove();
    }

    FtpRealServerTest() {
        const char* old = std::getenv("MTCPCFG");
        if (old != nullptr) {
            oldConfiguration = old;
            hadConfiguration = true;
        }
        setenv("MTCPCFG", folder.hostPath("TCP.CFG").c_str(), 1);
        std::strcpy(settings.server, "localhost");
        settings.port = server.port;
        std::strcpy(settings.user, user);
        std::strcpy(settings.password, password);
        std::strcpy(settings.path, "/WIKI");
    }

    ~FtpRealServerTest() override {
        source.shutdown();
        net.stop();
        // Checked without printing what was found.
        for (const std::string& line : status.lines) {
            EXPECT_TRUE(line.find(password) == std::string::npos)
                << "a status line holds the password";
        }
        EXPECT_TRUE(std::strstr(error.text(), password) == nullptr)
            << "the error text holds the password";
        if (hadConfiguration) {
            setenv("MTCPCFG", oldConfiguration.c_str(), 1);
        } else {
            unsetenv("MTCPCFG");
        }
    }

    static TempFolder folder;
    static ServerProcess server;

    ScriptedEscape escape;
    DosNetService net{escape};
    DosClock clock;
    CountingNet counting{net};
    Settings settings;
    RecordingStatus status;
    ErrorText error;
    RemoteSource source{&counting, &clock, &settings, &status, &error};

private:
    bool hadConfiguration = false;
    std::string oldConfiguration;
};

TempFolder FtpRealServerTest::folder;
ServerProcess FtpRealServerTest::server;

TEST_F(FtpRealServerTest, FetchesFilesOfEverySize) {
    ASSERT_TRUE(source.connect()) << error.text();
    for (const ServedFile& file : servedFiles) {
        SCOPED_TRACE(file.name);
        CrcSink sink;
        std::string name = std::string(file.name);
        ASSERT_TRUE(source.fetchToSink(name.c_str(), sink, ("EN " + name).c_str())) << error.text();
        EXPECT_EQ(sink.size, file.size);
        EXPECT_EQ(sink.crc.value(), crcOf(content(file.size, static_cast<uint32_t>(file.size))));
    }
    // A small text, byte for byte, into memory.
    char text[4096];
    EXPECT_EQ(source.fetchText("PAGE.TXT", text, sizeof text), Outcome::fetched) << error.text();
    EXPECT_EQ(std::memcmp(text, content(2048, 2048).data(), 2048), 0);
    source.disconnect();
}

TEST_F(FtpRealServerTest, MissingFileGivesItsReplyCodeAndTheSessionGoesOn) {
    ASSERT_TRUE(source.connect()) << error.text();
    char text[64];
    EXPECT_EQ(source.fetchText("NOPE.TXT", text, sizeof text), Outcome::missing);
    EXPECT_STREQ(error.text(), "/WIKI/NOPE.TXT is not on the server");
    EXPECT_EQ(source.fetchText("ONE.BIN", text, sizeof text), Outcome::fetched) << error.text();

    source.disconnect();

    // The same refusal as the FTP client sees it: the code, no message.
    FtpClient ftp(net, clock, error);
    uint8_t address[4] = {127, 0, 0, 1};
    error.clear();
    ASSERT_TRUE(ftp.open("localhost", address, server.port, user, password)) << error.text();
    CrcSink sink;
    EXPECT_EQ(ftp.retrieve("/WIKI/NOPE.TXT", sink, nullptr, nullptr), Outcome::missing);
    EXPECT_FALSE(error.isSet()) << error.text();
    EXPECT_EQ(std::strncmp(ftp.lastReply(), "550 ", 4), 0) << ftp.lastReply();
    ftp.close();
    EXPECT_EQ(std::strncmp(ftp.lastReply(), "221", 3), 0) << ftp.lastReply();
}

TEST_F(FtpRealServerTest, NameInTheOtherLetterCaseIsFoundOnTheSecondTry) {
    // The server's file system tells the spellings apart; the file is
    // ONE.BIN.
    ASSERT_TRUE(source.connect()) << error.text();
    CrcSink sink;
    EXPECT_TRUE(source.fetchToSink("one.bin", sink, "EN one.bin")) << error.text();
    EXPECT_EQ(sink.size, 1u);
    CrcSink missing;
    EXPECT_FALSE(source.fetchToSink("none.bin", missing, "EN none.bin"));
    EXPECT_EQ(std::strncmp(error.text(), "Cannot download /WIKI/none.bin: 550 ", 36), 0)
        << error.text();
    source.disconnect();
}

TEST_F(FtpRealServerTest, TextTooLongForItsBufferIsCutAndTheSessionGoesOn) {
    ASSERT_TRUE(source.connect()) << error.text();
    static char text[4096];
    uint32_t before = counting.received;
    EXPECT_EQ(source.fetchText("FIVEMEG.BIN", text, sizeof text), Outcome::fetched) << error.text();
    // Stopped when the buffer was full, not read to the end.
    EXPECT_LT(counting.received - before, 64u * 1024u);
    std::string five = content(5u << 20, 5u << 20);
    EXPECT_EQ(std::memcmp(text, five.data(), std::strlen(text)), 0);
    char one[8];
    EXPECT_EQ(source.fetchText("ONE.BIN", one, sizeof one), Outcome::fetched) << error.text();
    EXPECT_EQ(one[0], content(1, 1)[0]);
    source.disconnect();
}

TEST_F(FtpRealServerTest, SecondConnectAfterDisconnectOnlyConnects) {
    ASSERT_TRUE(source.connect()) << error.text();
    EXPECT_EQ(status.lines,
              (std::vector<std::string>{"Resolving localhost", "Connecting to localhost"}));
    source.disconnect();
    status.lines.clear();
    ASSERT_TRUE(source.connect()) << error.text();
    EXPECT_EQ(status.lines, (std::vector<std::string>{"Connecting to localhost"}));
    char text[8];
    EXPECT_EQ(source.fetchText("ONE.BIN", text, sizeof text), Outcome::fetched) << error.text();
}

TEST_F(FtpRealServerTest, WrongPasswordFailsTheLogin) {
    std::strcpy(settings.password, "not-the-password");
    EXPECT_FALSE(source.connect());
    EXPECT_STREQ(error.text(), "Login failed: 530 Authentication failed.");
    EXPECT_TRUE(std::strstr(error.text(), "not-the-password") == nullptr);
}

TEST_F(FtpRealServerTest, ServerThatIsNotThereCannotBeConnected) {
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    uint16_t deadPort = ntohs(address.sin_port);
    ::close(probe);

    std::strcpy(settings.server, "127.0.0.1");
    settings.port = deadPort;
    auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(source.connect());
    auto elapsed = std::chrono::steady_clock::now() - begin;
    char expected[64];
    std::snprintf(expected, sizeof expected, "Cannot connect to 127.0.0.1:%u",
                  static_cast<unsigned>(deadPort));
    EXPECT_STREQ(error.text(), expected);
    EXPECT_EQ(counting.connects, 3);
    EXPECT_LT(elapsed, std::chrono::seconds(5));
}

TEST_F(FtpRealServerTest, StartMessagesOfTheNetwork) {
    unsetenv("MTCPCFG");
    EXPECT_FALSE(source.connect());
    EXPECT_STREQ(error.text(), "mTCP is not set up (MTCPCFG)");

    setenv("MTCPCFG", folder.hostPath("NODRIVER.CFG").c_str(), 1);
    EXPECT_FALSE(source.connect());
    EXPECT_STREQ(error.text(), "Cannot start TCP/IP (packet driver loaded?)");

    setenv("MTCPCFG", folder.hostPath("TCP.CFG").c_str(), 1);
    EXPECT_TRUE(source.connect()) << error.text();
}

TEST_F(FtpRealServerTest, CtrlBreakEndsTheDownloadButNotTheNextOne) {
    ASSERT_TRUE(source.connect()) << error.text();
    CrcSink broken;
    broken.raiseBreakAt = 100000;
    EXPECT_FALSE(source.fetchToSink("FIVEMEG.BIN", broken, "EN FIVEMEG.BIN"));
    EXPECT_STREQ(error.text(), "Interrupted");
    EXPECT_LT(broken.size, 5u << 20);
    source.disconnect();

    // Within the same command the key still holds.
    error.clear();
    int connects = counting.connects;
    EXPECT_FALSE(source.connect());
    EXPECT_STREQ(error.text(), "Interrupted");
    EXPECT_EQ(counting.connects, connects);

    // The user's next command starts afresh.
    error.clear();
    source.clearInterrupt();
    ASSERT_TRUE(source.connect()) << error.text();
    CrcSink whole;
    EXPECT_TRUE(source.fetchToSink("FIVEMEG.BIN", whole, "EN FIVEMEG.BIN")) << error.text();
    EXPECT_EQ(whole.size, 5u << 20);
    EXPECT_EQ(whole.crc.value(), crcOf(content(5u << 20, 5u << 20)));
}

}  // namespace
