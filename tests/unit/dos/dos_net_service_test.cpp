// The DOS network service on the host's stack, over real sockets on
// 127.0.0.1: start and its two messages, the pool, receive buffers, the
// end-of-data rule, local ports, Ctrl-Break (SIGINT), and the clock that
// runs on the stack's timer.
#include "dos/dos_net_service.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "dos/dos_clock.h"
#include "tests/support/case_names.h"
#include "tests/support/scripted_escape.h"
#include "tests/support/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

// The service takes an address as four bytes in written order; the plain sockets in these tests
// express the same address as htonl(INADDR_LOOPBACK).
const uint8_t loopback[4] = {127, 0, 0, 1};

// The clock is monotonic, so a change of the host's date cannot upset the time bounds. The result
// is cut down to whole milliseconds.
long millisecondsSince(Clock::time_point begin) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count());
}

// A folder of its own for the stack's configuration file, and MTCPCFG
// pointing at it for the test's life.
class StackConfiguration {
public:
    StackConfiguration() {
        path = folder.hostPath("TCP.CFG");
        // The text getenv returns belongs to the environment and may be overwritten by a later
        // setenv, so the old value is copied here before write() can change it.
        const char* old = std::getenv("MTCPCFG");
        hadOld = old != nullptr;
        if (hadOld) {
            oldValue = old;
        }
    }
    // Unset and set-but-empty are different states, so hadOld decides between them; an empty
    // oldValue alone could not tell which one to restore.
    ~StackConfiguration() {
        if (hadOld) {
            setenv("MTCPCFG", oldValue.c_str(), 1);
        } else {
            unsetenv("MTCPCFG");
        }
    }
    void write(const char* text) {
        // A failed assertion returns from write() only, leaving MTCPCFG as it was; the calling
        // test runs on with a fatal failure recorded.
        ASSERT_TRUE(folder.write("TCP.CFG", text));
        setenv("MTCPCFG", path.c_str(), 1);
    }
    TempFolder folder{"quarvel-net-"};
    std::string path;

private:
    bool hadOld = false;
    std::string oldValue;
};

// The other end: a listening socket on 127.0.0.1 and what it accepted.
class Peer {
public:
    // Binding to port 0 lets the kernel pick a free port, which getsockname then reads back into
    // port. The time-out tests pass a backlog of 0 so that the queue fills quickly.
    explicit Peer(int backlog = 8) {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener, backlog);
        socklen_t length = sizeof address;
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~Peer() {
        for (int accepted : connections) {
            ::close(accepted);
        }
        ::close(listener);
    }
    // The next connection, within two seconds; -1 when none came.
    int accept(uint16_t* clientPort = nullptr) {
        pollfd watch{listener, POLLIN, 0};
        // One means the listener is readable. Zero is the time-out and a negative value an error,
        // and both end here, so ::accept is not left to block.
        if (::poll(&watch, 1, 2000) != 1) {
            return -1;
        }
        sockaddr_in client{};
        socklen_t length = sizeof client;
        int accepted = ::accept(listener, reinterpret_cast<sockaddr*>(&client), &length);
        if (accepted >= 0) {
            // The descriptor now belongs to the Peer, whose destructor closes it. A test that
            // closes one itself must take it out of connections, or it would be closed twice.
            connections.push_back(accepted);
            if (clientPort != nullptr) {
                *clientPort = ntohs(client.sin_port);
            }
        }
        return accepted;
    }
    int listener = -1;
    uint16_t port = 0;
    std::vector<int> connections;
};

// Everything that arrives on a handle until the end of data, within a time
// bound; the last result other than a byte count is kept.
struct Received {
    std::string bytes;
    // It stays 0 when the time limit runs out first, so a stalled transfer cannot be mistaken for
    // a result of -1 or -2.
    int16_t end = 0;
};

// A count of 0 means nothing has arrived yet, and the loop asks again at once without sleeping.
// The limit is checked between calls, so it cannot cut short a receive in progress.
Received receiveAll(DosNetService& net, int16_t handle, uint16_t capacity, long limitMs = 5000) {
    Received result;
    std::vector<char> buffer(capacity);
    Clock::time_point begin = Clock::now();
    while (millisecondsSince(begin) < limitMs) {
        int16_t count = net.receive(handle, buffer.data(), capacity);
        if (count > 0) {
            EXPECT_LE(count, capacity);
            result.bytes.append(buffer.data(), static_cast<size_t>(count));
            continue;
        }
        if (count < 0) {
            result.end = count;
            return result;
        }
    }
    return result;
}

// A repeatable pseudo-random sequence: the same size gives the same bytes on every run, so a lost,
// doubled or shifted stretch shows up in a comparison. The unsigned arithmetic wraps at 32 bits,
// and the top byte is used because the low bits of such a generator repeat after short periods.
std::string pattern(size_t size) {
    std::string bytes(size, '\0');
    uint32_t state = 12345;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

void sendAll(int socket, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of what is offered, so the loop continues from the count so far.
        // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would
        // by default end the whole test program.
        ssize_t count = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        ASSERT_GT(count, 0) << std::strerror(errno);
        sent += static_cast<size_t>(count);
    }
}

// Member order matters: net is built with a reference to escape, so escape must come first.
// Destruction runs backwards, so MTCPCFG is restored only after net is gone. SetUp writes a usable
// configuration but does not start the stack; each test chooses when to do that.
class DosNetServiceTest : public ::testing::Test {
protected:
    void SetUp() override { configuration.write("PACKETINT 0x60\n"); }
    void TearDown() override { net.stop(); }

    // A failed assertion here leaves only this helper, so the calling test still goes on to its
    // next line.
    void startStack() { ASSERT_EQ(net.start(), NetStart::started); }

    StackConfiguration configuration;
    ScriptedEscape escape;
    DosNetService net{escape};
};

// --- Start --------------------------------------------------------------

struct StartCase {
    const char* name;
    const char* configuration;  // null: MTCPCFG unset; "-": names a missing file
    NetStart result;
};

class DosNetStartTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(DosNetStartTest, StartNeedsConfigurationAndPacketDriver) {
    const StartCase& c = GetParam();
    StackConfiguration configuration;
    if (c.configuration == nullptr) {
        // The StackConfiguration above has already saved the old value, so its destructor puts it
        // back after this.
        unsetenv("MTCPCFG");
    } else if (std::strcmp(c.configuration, "-") == 0) {
        setenv("MTCPCFG", configuration.folder.hostPath("MISSING.CFG").c_str(), 1);
    } else {
        configuration.write(c.configuration);
    }
    ScriptedEscape escape;
    DosNetService net(escape);
    NetStart result = net.start();
    EXPECT_EQ(c.result, result);
    if (c.result != NetStart::started) {
        // Still stopped: nothing connects.
        Peer peer;
        EXPECT_EQ(net.connect(loopback, peer.port, 1024), -1);
        // A later start tries again.
        configuration.write("PACKETINT 0x60\n");
        // Same service object, new configuration: a failed start must leave nothing behind that
        // blocks the next one. For the missing-file case, write() also moves MTCPCFG from
        // MISSING.CFG to the real file.
        EXPECT_EQ(net.start(), NetStart::started);
    }
    net.stop();
}

// The rows separate no readable configuration from one without a usable packet driver line. A
// vector of 0x21 counts as no driver, while 0x61 is taken. The keyword may be in lower case, the
// line may end in CR LF, a # line is passed over, and 7E is accepted without the 0x prefix.
const StartCase startCases[] = {
    {"Unset", nullptr, NetStart::notConfigured},
    {"MissingFile", "-", NetStart::notConfigured},
    {"NoPacketDriver", "IPADDR 192.168.1.20\nNETMASK 255.255.255.0\n", NetStart::noPacketDriver},
    {"NotAPacketDriverVector", "PACKETINT 0x21\n", NetStart::noPacketDriver},
    {"PacketDriverNamed", "# network card\nIPADDR 192.168.1.20\npacketint 0x61\r\n",
     NetStart::started},
    {"PacketDriverWithoutPrefix", "PACKETINT 7E\n", NetStart::started},
};

INSTANTIATE_TEST_SUITE_P(Cases, DosNetStartTest, ::testing::ValuesIn(startCases), CaseNames());

// The connection is opened before the second start and used after it, so a start that rebuilt the
// pool would lose handle 0 and the text sent through it.
TEST_F(DosNetServiceTest, SecondStartChangesNothing) {
    startStack();
    Peer peer;
    int16_t handle = net.connect(loopback, peer.port, 1024);
    ASSERT_EQ(handle, 0);
    EXPECT_EQ(net.start(), NetStart::started);
    int accepted = peer.accept();
    ASSERT_GE(accepted, 0);
    sendAll(accepted, "still here");
    ::shutdown(accepted, SHUT_WR);
    EXPECT_EQ(receiveAll(net, handle, 64).bytes, "still here");
}

// --- Pool and buffers ---------------------------------------------------

TEST_F(DosNetServiceTest, PoolHoldsTwoConnections) {
    startStack();
    Peer peer;
    EXPECT_EQ(net.connect(loopback, peer.port, 1024), 0);
    EXPECT_EQ(net.connect(loopback, peer.port, 8192), 1);
    Clock::time_point begin = Clock::now();
    EXPECT_EQ(net.connect(loopback, peer.port, 1024), -1);
    // A full pool must be refused at once. The bound is far below the ten seconds an unanswered
    // attempt may take, so waiting for a place would fail here.
    EXPECT_LT(millisecondsSince(begin), 50);
    // Both real connections are taken off the queue first; otherwise the poll below would report
    // them instead of a third.
    EXPECT_GE(peer.accept(), 0);
    EXPECT_GE(peer.accept(), 0);
    // The third attempt sent nothing.
    pollfd watch{peer.listener, POLLIN, 0};
    EXPECT_EQ(::poll(&watch, 1, 100), 0);

    // Handle 1 stays open, so the next connect can only succeed by reusing place 0, and it must
    // return that same number.
    net.close(0);
    EXPECT_EQ(net.connect(loopback, peer.port, 1024), 0);
}

TEST_F(DosNetServiceTest, ReceiveBufferSizes) {
    startStack();
    Peer peer;
    EXPECT_EQ(net.connect(loopback, peer.port, 100), -1);
    // 511 and 512 are the two sides of the limit: the first is refused, the second accepted.
    EXPECT_EQ(net.connect(loopback, peer.port, 511), -1);
    // Nothing was sent for the refused sizes.
    pollfd watch{peer.listener, POLLIN, 0};
    EXPECT_EQ(::poll(&watch, 1, 100), 0);
    int16_t smallest = net.connect(loopback, peer.port, 512);
    EXPECT_GE(smallest, 0);
    net.close(smallest);
    // Larger than the stack takes: reduced to 16384, not refused.
    int16_t largest = net.connect(loopback, peer.port, 60000);
    EXPECT_GE(largest, 0);
}

TEST_F(DosNetServiceTest, NothingListeningFailsWithinTenSeconds) {
    startStack();
    uint16_t closedPort;
    {
        Peer gone;
        // The kernel has just given out this port and the Peer closes it at the end of the block,
        // so nothing is listening there when connect is called.
        closedPort = gone.port;
    }
    Clock::time_point begin = Clock::now();
    EXPECT_EQ(net.connect(loopback, closedPort, 1024), -1);
    // Only an upper bound, because the host may refuse at once. The extra 500 ms allows for
    // scheduling beyond the ten seconds.
    EXPECT_LE(millisecondsSince(begin), 10500);
    // The failed attempt gave its place back.
    Peer peer;
    EXPECT_EQ(net.connect(loopback, peer.port, 1024), 0);
}

TEST_F(DosNetServiceTest, UnansweredConnectGivesUpAfterTenSeconds) {
    startStack();
    // A listener whose queue is full drops further SYNs: the connection
    // neither opens nor fails until the stack's time-out.
    Peer full(0);
    // Nobody calls accept on this listener, so the connection stays in its queue and uses up the
    // room there.
    int16_t first = net.connect(loopback, full.port, 1024);
    ASSERT_GE(first, 0);
    int16_t extra = -1;
    int queued = 0;
    // Four non-blocking attempts fill what room is left. Their results are ignored, since an
    // attempt still in progress is as useful as a finished one; the sockets go into
    // full.connections so that they stay open during the measurement and are closed with the Peer.
    for (; queued < 4; ++queued) {
        int filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(full.port);
        ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        full.connections.push_back(filler);
    }
    Clock::time_point begin = Clock::now();
    extra = net.connect(loopback, full.port, 1024);
    long elapsed = millisecondsSince(begin);
    // Queue length is the host's decision. If the attempt got through anyway, there is no time-out
    // to measure, so the test is skipped.
    if (extra >= 0) {
        GTEST_SKIP() << "this host accepts connections beyond the listen queue";
    }
    // The lower bound proves that the attempt waited for its time-out and did not fail early for
    // another reason; 100 ms is allowed for timer rounding.
    EXPECT_GE(elapsed, 9900);
    EXPECT_LE(elapsed, 12000);
}

TEST_F(DosNetServiceTest, CtrlBreakEndsAConnectAttemptAtOnce) {
    startStack();
    Peer full(0);
    int16_t first = net.connect(loopback, full.port, 1024);
    ASSERT_GE(first, 0);
    for (int queued = 0; queued < 4; ++queued) {
        int filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(full.port);
        ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        full.connections.push_back(filler);
    }
    // This must come before the thread starts, or it could wipe out the key press it is meant to
    // make room for.
    net.clearInterrupt();
    // The key, 300 ms into the attempt.
    std::thread key([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // raise delivers the signal to the calling thread, so the handler runs on this one while
        // connect waits on the other. The signal's action is shared by the whole process, so the
        // stack's handler still applies.
        raise(SIGINT);
    });
    Clock::time_point begin = Clock::now();
    int16_t extra = net.connect(loopback, full.port, 1024);
    long elapsed = millisecondsSince(begin);
    // Joined before any path can leave the test, the skip included; destroying a thread that is
    // still joinable ends the program.
    key.join();
    if (extra >= 0) {
        GTEST_SKIP() << "this host accepts connections beyond the listen queue";
    }
    EXPECT_TRUE(net.interrupted());
    // The thread's 300 ms begin slightly before the measurement does, hence 250. Anything shorter
    // would mean that connect ended without waiting for the key.
    EXPECT_GE(elapsed, 250);
    EXPECT_LE(elapsed, 2000) << "the attempt went on after the key";
    net.clearInterrupt();
    // The place was given back.
    net.close(first);
    Peer peer;
    EXPECT_GE(net.connect(loopback, peer.port, 1024), 0);
}

// --- Receiving and sending ----------------------------------------------

struct TransferCase {
    // receiveBuffer goes to connect, capacity is the most one receive call may return, and size is
    // the total the peer sends. The two limits vary separately, so either can be the smaller.
    const char* name;
    uint16_t receiveBuffer;
    uint16_t capacity;
    size_t size;
};

class DosNetTransferTest : public DosNetServiceTest,
                           public ::testing::WithParamInterface<TransferCase> {};

TEST_P(DosNetTransferTest, BytesComeFirstThenTheEndOfData) {
    const TransferCase& c = GetParam();
    startStack();
    Peer peer;
    int16_t handle = net.connect(loopback, peer.port, c.receiveBuffer);
    ASSERT_GE(handle, 0);
    int accepted = peer.accept();
    ASSERT_GE(accepted, 0);
    std::string bytes = pattern(c.size);
    // The peer writes from a thread of its own: with a small window it
    // cannot hand over more than the window until we read.
    std::thread writer([&] {
        // The lambda holds accepted and bytes by reference, so both must outlive the thread; the
        // join below guarantees that.
        sendAll(accepted, bytes);
        ::shutdown(accepted, SHUT_WR);
    });
    Received received = receiveAll(net, handle, c.capacity, 20000);
    writer.join();
    EXPECT_EQ(received.bytes.size(), bytes.size());
    // Compared inside EXPECT_TRUE, so a mismatch does not print up to three megabytes of binary
    // data. The size check before it already tells a short transfer from a damaged one.
    EXPECT_TRUE(received.bytes == bytes);
    // -2 is the orderly end and -1 an error. Since the bytes are complete as well, the end was not
    // reported ahead of data still waiting.
    EXPECT_EQ(received.end, -2);
    // And it stays at the end.
    char more[16];
    EXPECT_EQ(net.receive(handle, more, sizeof more), -2);
}

// The sizes run from one small piece to many refills: 65537 is one byte past 65536, and 3 << 20 is
// 3145728 bytes, at least 192 receives of 16384. SmallestWindow offers a capacity larger than its
// receive buffer, and OddSizes uses a total that 700 does not divide.
const TransferCase transferCases[] = {
    {"ShortMessage", 1024, 512, 5},           {"SmallestWindow", 512, 2048, 100000},
    {"OddSizes", 1000, 700, 65537},           {"DataConnection", 8192, 2048, 1 << 20},
    {"LargestWindow", 16384, 16384, 3 << 20},
};

INSTANTIATE_TEST_SUITE_P(Cases, DosNetTransferTest, ::testing::ValuesIn(transferCases),
                         CaseNames());

TEST_F(DosNetServiceTest, NothingYetIsZeroNotTheEnd) {
    startStack();
    Peer peer;
    int16_t handle = net.connect(loopback, peer.port, 1024);
    ASSERT_GE(handle, 0);
    ASSERT_GE(peer.accept(), 0);
    char buffer[64];
    // The connection is open and idle, so every answer must be 0; repeating the question shows
    // that asking does not change the state.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(net.receive(handle, buffer, sizeof buffer), 0);
    }
}

TEST_F(DosNetServiceTest, ResetByThePeerIsAnError) {
    startStack();
    Peer peer;
    int16_t handle = net.connect(loopback, peer.port, 1024);
    ASSERT_GE(handle, 0);
    int accepted = peer.accept();
    ASSERT_GE(accepted, 0);
    // Linger switched on with a time of zero makes close send a reset instead of the usual orderly
    // end, which would be reported as -2.
    linger abort{1, 0};
    setsockopt(accepted, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(accepted);
    // The descriptor is already closed. Left in the list, it would be closed again by the
    // destructor, by which time its number might belong to another socket.
    peer.connections.clear();
    Received received = receiveAll(net, handle, 64);
    EXPECT_EQ(received.end, -1);
    EXPECT_EQ(net.send(handle, "x", 1), -1);
}

TEST_F(DosNetServiceTest, SendQueuesWhatFits) {
    startStack();
    Peer peer;
    int16_t handle = net.connect(loopback, peer.port, 1024);
    ASSERT_GE(handle, 0);
    int accepted = peer.accept();
    ASSERT_GE(accepted, 0);
    EXPECT_EQ(net.send(handle, "USER reader\r\n", 13), 13);
    // Zeroed so that the 13 received bytes are followed by a terminator for the string comparison.
    char line[32] = {};
    pollfd watch{accepted, POLLIN, 0};
    ASSERT_EQ(::poll(&watch, 1, 2000), 1);
    EXPECT_EQ(::recv(accepted, line, sizeof line, 0), 13);
    EXPECT_STREQ(line, "USER reader\r\n");

    // A peer that reads nothing: the queue fills and send takes less than
    // offered, then nothing, without blocking.
    std::string block(4096, 'b');
    size_t queued = 0;
    bool partial = false;
    Clock::time_point begin = Clock::now();
    // Two limits keep the loop finite if the queue never fills: the number of rounds and five
    // seconds.
    for (int i = 0; i < 100000 && millisecondsSince(begin) < 5000; ++i) {
        int16_t taken = net.send(handle, block.data(), static_cast<uint16_t>(block.size()));
        // A full queue is not an error: the result must be 0, never negative, while the connection
        // is up.
        ASSERT_GE(taken, 0);
        queued += static_cast<size_t>(taken);
        // A result of 0 counts as partial too, so a queue that goes straight from whole blocks to
        // nothing also passes.
        if (taken < static_cast<int16_t>(block.size())) {
            partial = true;
        }
        if (taken == 0) {
            break;
        }
    }
    EXPECT_TRUE(partial);
    EXPECT_GT(queued, 0u);
}

// --- Local ports --------------------------------------------------------

TEST(DosNetPortTest, PortsRunFrom2048To30000) {
    EXPECT_EQ(DosNetService::portAfter(2048), 2049);
    EXPECT_EQ(DosNetService::portAfter(29999), 30000);
    // After the highest port the sequence wraps to the lowest, not to 30001.
    EXPECT_EQ(DosNetService::portAfter(30000), 2048);
}

TEST_F(DosNetServiceTest, SuccessiveConnectionsUseSuccessivePorts) {
    startStack();
    Peer peer;
    uint16_t first = 0;
    uint16_t second = 0;
    ASSERT_GE(net.connect(loopback, peer.port, 1024), 0);
    ASSERT_GE(peer.accept(&first), 0);
    EXPECT_GE(first, 2048);
    // The first port falls among 20000 values, 2048 to 22047, a narrower range than the one
    // portAfter steps through.
    EXPECT_LE(first, 22047);
    net.close(0);
    ASSERT_GE(net.connect(loopback, peer.port, 1024), 0);
    ASSERT_GE(peer.accept(&second), 0);
    // Closing the first connection does not make its port next in line: if the first was 5000, the
    // second must be 5001.
    EXPECT_EQ(second, DosNetService::portAfter(first));
}

TEST_F(DosNetServiceTest, PortHeldByAnotherProgramIsPassedOver) {
    startStack();
    Peer peer;
    uint16_t first = 0;
    ASSERT_GE(net.connect(loopback, peer.port, 1024), 0);
    ASSERT_GE(peer.accept(&first), 0);

    // The blocker takes exactly the port the next connection would use. If first is 5000, it holds
    // 5001 and the connection must come from 5002.
    uint16_t taken = DosNetService::portAfter(first);
    int blocker = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(taken);
    if (bind(blocker, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(blocker, 1) != 0) {
        ::close(blocker);
        GTEST_SKIP() << "port " << taken << " is not free on this host";
    }
    uint16_t next = 0;
    EXPECT_GE(net.connect(loopback, peer.port, 1024), 0);
    EXPECT_GE(peer.accept(&next), 0);
    EXPECT_EQ(next, DosNetService::portAfter(taken));
    ::close(blocker);
}

// --- Close and stop -----------------------------------------------------

TEST_F(DosNetServiceTest, CloseOfAnythingButAnOpenHandleIsHarmless) {
    // The stack has not been started yet, so this close finds no connection at all.
    net.close(0);
    startStack();
    // With the stack running but nothing open: a negative handle, a valid place that is unused,
    // and a number beyond the two places.
    net.close(-1);
    net.close(1);
    net.close(7);
    Peer peer;
    int16_t handle = net.connect(loopback, peer.port, 1024);
    ASSERT_EQ(handle, 0);
    int accepted = peer.accept();
    ASSERT_GE(accepted, 0);
    net.close(handle);
    // The second close meets a place that is already free and must leave it so.
    net.close(handle);
    // The peer saw an orderly close.
    char byte;
    pollfd watch{accepted, POLLIN, 0};
    ASSERT_EQ(::poll(&watch, 1, 2000), 1);
    // Zero bytes on a readable socket is the orderly end; a reset would give -1.
    EXPECT_EQ(::recv(accepted, &byte, 1, 0), 0);
}

TEST_F(DosNetServiceTest, StopDropsConnectionsAndAStartGivesBothPlacesAgain) {
    startStack();
    Peer peer;
    ASSERT_EQ(net.connect(loopback, peer.port, 1024), 0);
    net.stop();
    // Stopping a stopped stack must do nothing, which the fixture's TearDown relies on when a test
    // has already called stop.
    net.stop();
    EXPECT_EQ(net.connect(loopback, peer.port, 1024), -1);
    startStack();
    // Handle 0 was open when the stack stopped. Getting 0 and then 1 shows that the old connection
    // no longer occupies a place.
    EXPECT_EQ(net.connect(loopback, peer.port, 1024), 0);
    EXPECT_EQ(net.connect(loopback, peer.port, 1024), 1);
    net.close(0);
    net.close(1);
}

// --- Names --------------------------------------------------------------

TEST_F(DosNetServiceTest, ResolvesAddressesAndHostNames) {
    uint8_t address[4] = {};
    // Even a dotted address, which needs no query, is refused while the stack is stopped.
    EXPECT_FALSE(net.resolve("127.0.0.1", address));
    startStack();
    EXPECT_TRUE(net.resolve("127.0.0.1", address));
    EXPECT_EQ(std::memcmp(address, loopback, 4), 0);
    std::memset(address, 0, sizeof address);
    EXPECT_TRUE(net.resolve("localhost", address));
    // Only the first byte is compared, so any address in 127.x.x.x that the host gives for this
    // name will do.
    EXPECT_EQ(address[0], 127);
    // Known now: answered without a query.
    std::memset(address, 0, sizeof address);
    // The name was learned in lower case, so this also requires the lookup to ignore case. The
    // address was zeroed first, so the earlier answer cannot pass for a new one.
    EXPECT_TRUE(net.resolve("LOCALHOST", address));
    EXPECT_EQ(address[0], 127);
}

// --- Ctrl-Break ---------------------------------------------------------

volatile sig_atomic_t programHandlerCalls = 0;

// Runs inside a signal handler, so it does no more than update a volatile sig_atomic_t.
void programHandler(int) {
    programHandlerCalls = programHandlerCalls + 1;
}

TEST_F(DosNetServiceTest, CtrlBreakSetsTheFlagWhileTheStackRuns) {
    struct sigaction mine {};
    mine.sa_handler = programHandler;
    sigemptyset(&mine.sa_mask);
    struct sigaction before {};
    // Installed before the stack starts, so that the start has a program handler to displace and
    // the stop has one to give back.
    ASSERT_EQ(sigaction(SIGINT, &mine, &before), 0);
    programHandlerCalls = 0;

    net.clearInterrupt();
    startStack();
    EXPECT_FALSE(net.interrupted());
    raise(SIGINT);
    // raise returns only after the handler has run on this thread, so the flag can be checked at
    // once without waiting.
    EXPECT_TRUE(net.interrupted());
    EXPECT_EQ(programHandlerCalls, 0);
    // It stays set, through stack work, until cleared.
    net.poll();
    EXPECT_TRUE(net.interrupted());
    net.clearInterrupt();
    EXPECT_FALSE(net.interrupted());

    // A dotted address needs no waiting, and the key stays pressed.
    raise(SIGINT);
    uint8_t address[4];
    EXPECT_TRUE(net.resolve("127.0.0.1", address));
    EXPECT_TRUE(net.interrupted());

    // Stopped, SIGINT is the program's again.
    net.stop();
    // Cleared before the next signal, so a flag found set afterwards could only come from the
    // stack still listening.
    net.clearInterrupt();
    raise(SIGINT);
    EXPECT_EQ(programHandlerCalls, 1);
    EXPECT_FALSE(net.interrupted());
    sigaction(SIGINT, &before, nullptr);
}

// --- Esc ----------------------------------------------------------------

// Esc typed while a transfer runs stops it as Ctrl-Break does.  A question
// looks at the keyboard unless Ctrl-Break is already seen; the close of a
// connection, the end of a transfer, always looks, so that nothing typed
// blind during it is left to act afterwards.
TEST_F(DosNetServiceTest, EscSeenByTheKeyboardIsABreak) {
    enum class Step { ask, closeOpen, closeNotOpen };
    // The first fields set the scene and the rest are expectations: the answer interrupted() gives
    // afterwards, how often the keyboard is looked at in each of its two ways, and whether the
    // typed Esc is still waiting. After Ctrl-Break a question makes no look and leaves the Esc,
    // while a close makes one look and takes it.
    struct Case {
        const char* name;
        bool breakBefore;
        bool escapeTyped;
        Step step;
        bool interrupted;
        int tickLooks;
        int nowLooks;
        bool escapeLeft;
    } const cases[] = {
        {"asked, nothing typed", false, false, Step::ask, false, 1, 0, false},
        {"asked, Esc typed", false, true, Step::ask, true, 1, 0, false},
        {"asked after Ctrl-Break", true, true, Step::ask, true, 0, 0, true},
        {"closed, nothing typed", false, false, Step::closeOpen, false, 0, 1, false},
        {"closed, Esc typed", false, true, Step::closeOpen, true, 0, 1, false},
        {"closed after Ctrl-Break", true, true, Step::closeOpen, true, 0, 1, false},
        {"a handle not open closed", false, true, Step::closeNotOpen, false, 0, 0, true},
    };
    // With SIGINT ignored outside the stack's run, one arriving then cannot end the test program.
    // Each raise below comes while the stack is running.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGINT, &ignore, &before), 0);
    for (const Case& c : cases) {
        net.clearInterrupt();
        startStack();
        Peer peer;
        const int16_t handle = net.connect(loopback, peer.port, 1024);
        ASSERT_EQ(handle, 0) << c.name;
        ASSERT_GE(peer.accept(), 0) << c.name;
        // Assigned in place, because net keeps a reference to this same object. It also clears any
        // looks counted during start and connect, so only the step below is measured.
        escape = ScriptedEscape();
        if (c.breakBefore) {
            raise(SIGINT);
        }
        escape.typed = c.escapeTyped;
        switch (c.step) {
            case Step::ask:
                net.interrupted();
                break;
            case Step::closeOpen:
                net.close(handle);
                break;
            case Step::closeNotOpen:
                // Place 1 exists but holds no connection, so this close must neither look at the
                // keyboard nor take the Esc.
                net.close(1);
                break;
        }
        // The counts are compared before interrupted() is called again, since that question may
        // itself look at the keyboard.
        EXPECT_EQ(c.tickLooks, escape.tickLooks) << c.name;
        EXPECT_EQ(c.nowLooks, escape.nowLooks) << c.name;
        EXPECT_EQ(c.escapeLeft, escape.typed) << c.name;
        // With no key left to find, the answers below can come only from what the step itself
        // recorded. The second question shows that asking does not use up the break.
        escape.typed = false;
        EXPECT_EQ(c.interrupted, net.interrupted()) << c.name;
        EXPECT_EQ(c.interrupted, net.interrupted()) << c.name << ", asked again";
        net.clearInterrupt();
        EXPECT_FALSE(net.interrupted()) << c.name << ", cleared";
        net.stop();
    }
    sigaction(SIGINT, &before, nullptr);
}

// --- The clock ----------------------------------------------------------

TEST_F(DosNetServiceTest, MillisecondsRunOnlyWhileTheStackRuns) {
    DosClock clock;
    uint32_t stopped = clock.milliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // The value held while stopped need not be zero; it only has to stay the same.
    EXPECT_EQ(clock.milliseconds(), stopped);

    startStack();
    Clock::time_point realBegin = Clock::now();
    uint32_t begin = clock.milliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    uint32_t later = clock.milliseconds();
    long real = millisecondsSince(realBegin);
    // Time advances in whole ticks of 55, so every reading is a multiple of 55.
    EXPECT_EQ(later % 55, 0u);
    // 55 ms a tick, and a tick a little shorter than that.
    EXPECT_GE(static_cast<long>(later - begin), real - 120);
    // Readings jump by a whole tick, so a wait of 300 ms may show as 275 or 330; the bounds of 120
    // below and 60 above leave room for that.
    EXPECT_LE(static_cast<long>(later - begin), real + 60);

    net.stop();
    uint32_t held = clock.milliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(clock.milliseconds(), held);
}

TEST(DosClockTest, TicksRunAtEighteenASecond) {
    DosClock clock;
    Clock::time_point realBegin = Clock::now();
    uint16_t begin = clock.ticks();
    std::this_thread::sleep_for(std::chrono::milliseconds(550));
    // The cast keeps the difference right when the 16-bit counter rolls over: from 65530 to 4
    // gives 10.
    uint16_t ticks = static_cast<uint16_t>(clock.ticks() - begin);
    // 1193180 / 65536 is about 18.2 ticks a second, so 550 ms gives about 10. With 1.5 either way,
    // 9, 10 and 11 pass.
    double expected =
        static_cast<double>(millisecondsSince(realBegin)) * 1193180.0 / 65536.0 / 1000.0;
    EXPECT_GE(ticks, expected - 1.5);
    EXPECT_LE(ticks, expected + 1.5);
}

TEST(DosClockTest, TodayIsThePackedLocalDate) {
    // Years since 1980 sit above bit 9, the month above bit 5 and the day below: 46 * 512 + 12 *
    // 32 + 21 = 23957, which is 0x5D95.
    EXPECT_EQ(DosClock::packDate(2026, 12, 21), 0x5D95);
    EXPECT_EQ(DosClock::packDate(1980, 1, 1), 0x0021);
    DosClock clock;
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        uint16_t today = clock.today();
        // tm_year counts from 1900 and tm_mon from 0, so both are shifted to the calendar values
        // packDate takes.
        uint16_t expected = DosClock::packDate(static_cast<uint16_t>(local.tm_year + 1900),
                                               static_cast<uint8_t>(local.tm_mon + 1),
                                               static_cast<uint8_t>(local.tm_mday));
        // A first mismatch goes round again with both dates read afresh; the second attempt is
        // judged whatever it gives, so a real error still fails.
        if (today == expected || attempt == 1) {
            EXPECT_EQ(today, expected);
            break;
        }
        // Read across midnight: once more.
    }
}

}  // namespace
