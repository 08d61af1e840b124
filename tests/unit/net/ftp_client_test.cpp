// The FTP client against scripted servers: replies as real servers write
// them (and as broken ones do), passive mode, transfers, time-outs on a
// clock that moves 100 ms with every receive and poll, Ctrl-Break.
#include "net/ftp_client.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_text.h"
#include "base/status_sink.h"
#include "net/transfer_deadline.h"
#include "tests/support/case_names.h"
#include "tests/support/scripted_network.h"
#include "text/data_sink.h"

namespace {

// Eleven characters long, so the runs of eleven asterisks in the expected messages stand for all
// of it. The scripts and tables below spell the same text out literally; change it here and they
// must change too.
const char* const password = "s3cret-9qz7";

// Collects a transfer in memory and can play a full disk. A block is taken whole or refused whole,
// so a refused write leaves bytes as it was.
class StringSink : public DataSink {
public:
    bool write(const void* data, uint16_t length, ErrorText& error) override {
        // The limit is tested on the total after the new block, before anything is stored: with
        // failAfter 4, a first block of ten bytes gives 0 + 10 > 4 and is refused outright. The
        // cast to long keeps the sum signed, to match failAfter.
        if (failAfter >= 0 && static_cast<long>(bytes.size()) + length > failAfter) {
            error.set("Disk full?");
            return false;
        }
        bytes.append(static_cast<const char*>(data), length);
        ++writes;
        return true;
    }
    std::string bytes;
    // Negative means no limit; 0 would refuse the first block that is not empty.
    long failAfter = -1;
    int writes = 0;
};

struct Report {
    std::string label;
    uint32_t bytes;
    uint32_t at;
};

// Stamps every progress call with the time on the fake clock, so a test can measure the gaps
// between reports. It holds only a reference to the clock, which must outlive it.
class RecordingListener : public StatusSink {
public:
    explicit RecordingListener(FakeClock& fakeClock) : clock(fakeClock) {}
    void status(const char*) override {}
    void progress(const char* label, uint32_t bytes) override {
        // A std::string must not be built from a null pointer, so a missing label is recorded as a
        // text that a comparison can show.
        reports.push_back(Report{label != nullptr ? label : "(null)", bytes, clock.now});
    }
    FakeClock& clock;
    std::vector<Report> reports;
};

// A server that lets the client in.
ScriptedConnection& loggedIn(ScriptedNetwork& net) {
    return net.expectConnection()
        .line("220 Welcome")
        .answer("331 Password required")
        .answer("230 Logged in")
        .answer("200 Type set to I");
}

// Each test gets a fresh clock, network and client. The pattern is to script the network
// completely, then open the session, then look at the error text, the outcome and what the fake
// server recorded.
class FtpClientTest : public ::testing::Test {
protected:
    // The address is handed over ready for use; the host name turns up only in messages such as
    // the one for a failed connect.
    bool openSession() { return ftp.open("ftp.example", server, 21, "reader", password); }

    // A logged-in session whose next PASV names port 50000 and whose data
    // connection is the given script.
    ScriptedConnection& sessionWithRetr(const std::string& retrAnswer) {
        // The port follows from the last two numbers of the PASV reply: 195 * 256 + 80 = 50000.
        // Only the control connection is scripted here. Connections are handed out in the order
        // they are scripted, so a test adds its data connection, or the refusal of one, after this
        // call.
        ScriptedConnection& control = loggedIn(net);
        control.answer("227 Entering Passive Mode (10,0,0,5,195,80)").answer(retrAnswer);
        return control;
    }

    // Not even a failing check may print the password.
    void expectNoPassword() {
        // The comparison is wrapped in EXPECT_TRUE because a failing EXPECT_STREQ or EXPECT_EQ
        // would print its operands, and with them the password.
        EXPECT_TRUE(std::strstr(error.text(), password) == nullptr)
            << "the error text holds the password";
        EXPECT_TRUE(std::strstr(ftp.lastReply(), password) == nullptr)
            << "the last reply holds the password";
    }

    FakeClock clock;
    // The second argument is the 100 ms by which each receive or poll moves the clock. The counts
    // of silent receives and the time windows in the tests are worked out from this step.
    ScriptedNetwork net{clock, 100};
    ErrorText error;
    // Members are built in the order of their declaration, and the client is given net, clock and
    // error, so it has to stay below all three.
    FtpClient ftp{net, clock, error};
    // Differs on purpose from the addresses inside the PASV replies, so a data connection that
    // followed the reply instead of the control connection would be noticed.
    const uint8_t server[4] = {192, 0, 2, 7};
};

std::string shown(const char* text) {
    std::string line = text;
    // The search goes on from the place of the replacement. The placeholder does not contain the
    // password, so the loop comes to an end, and a second occurrence further on is still found.
    for (size_t at = line.find(password); at != std::string::npos; at = line.find(password, at)) {
        line.replace(at, std::strlen(password), "<password>");
    }
    return line;
}

// What the client sent, with the password written as <password>, so that
// a failing comparison does not print it.
std::vector<std::string> transcript(const ScriptedConnection& connection) {
    // Works on a copy, so the recording inside the connection keeps the line as it was sent.
    std::vector<std::string> sent = connection.sentLines();
    for (std::string& line : sent) {
        line = shown(line.c_str());
    }
    return sent;
}

// Copies each text into a string of its own, so a pointer into a temporary is good enough as long
// as it lives until the call returns. A null pointer is not allowed among the items.
std::vector<std::string> lines(std::initializer_list<const char*> items) {
    std::vector<std::string> result;
    for (const char* item : items) {
        result.push_back(item);
    }
    return result;
}

// --- Greeting and login -------------------------------------------------

struct OpenCase {
    const char* name;
    std::function<void(ScriptedConnection&)> script;
    bool opens;
    // Compared only when the open is meant to fail; successful rows leave it empty, and the test
    // then checks for an empty error text by itself.
    const char* message;                // expected error text when it fails
    std::vector<std::string> commands;  // what the client sent, in order
};

class FtpOpenTest : public FtpClientTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(FtpOpenTest, GreetsLogsInAndSelectsBinary) {
    const OpenCase& c = GetParam();
    ScriptedConnection& control = net.expectConnection();
    // The script has to be complete before the client connects, since opening the session runs
    // through it in one call.
    c.script(control);

    bool opened = openSession();

    EXPECT_EQ(opened, c.opens);
    if (c.opens) {
        EXPECT_EQ(shown(error.text()), "");
        // In the rows that succeed, the QUIT at the end of the expected commands comes from this
        // close. In the rows that fail, the client has already sent it from within open, and the
        // test does not call close.
        ftp.close();
    } else {
        EXPECT_EQ(shown(error.text()), c.message);
    }
    EXPECT_EQ(transcript(control), c.commands);
    EXPECT_EQ(control.receiveBufferSize, FtpClient::controlReceiveBuffer);
    // Holds on both paths: a failed open must clean up its own connection.
    EXPECT_EQ(net.openConnections(), 0);
    expectNoPassword();
}

// Every row ends with QUIT, even where the connection is already broken or the greeting never
// came. A row's commands also show how far the login went: no USER after a bad greeting, no PASS
// after a refused USER.
const OpenCase openCases[] = {
    {"MultiLineGreeting",
     [](ScriptedConnection& c) {
         // A multi-line reply ends at a line that begins with the code and a space. The second
         // line begins with the code and a hyphen, so the 220 after it is only text, and the third
         // has no code at all. A client that stopped early would take "220 Ready" for the answer
         // to USER.
         c.line("220-Welcome to the wiki")
             .line("220-220 this line does not end it")
             .line("   and neither does this one")
             .line("220 Ready")
             .answer("331 Password required")
             .answer("230 Logged in")
             .answer("200 Type set to I")
             .answer("221 Bye");
     },
     true, "", lines({"USER reader", "PASS <password>", "TYPE I", "QUIT"})},
    {"GreetingInPieces",
     [](ScriptedConnection& c) {
         // Cuts the reply where a careless reader would stumble: inside the code, between CR and
         // LF, and with the end of one line and most of the next in a single chunk. Bytes behind a
         // line end must be kept for the next read.
         c.data("22").data("0 Hel").data("lo\r").data("\n331 early bird\r").data("\n");
         c.answer("230 Logged in").answer("200 Type set to I").answer("221 Bye");
     },
     // The early 331 is the answer to USER: replies are read in order.
     true, "", lines({"USER reader", "PASS <password>", "TYPE I", "QUIT"})},
    {"UserAnsweredWith230",
     [](ScriptedConnection& c) {
         c.line("220 Hi").answer("230 No password needed").answer("200 OK").answer("221 Bye");
     },
     true, "", lines({"USER reader", "TYPE I", "QUIT"})},
    {"UserRefused",
     [](ScriptedConnection& c) { c.line("220 Hi").answer("530 Not for you").answer("221 Bye"); },
     false, "Login failed: 530 Not for you", lines({"USER reader", "QUIT"})},
    {"PasswordRefused",
     [](ScriptedConnection& c) {
         // Here USER is accepted and PASS refused; the message carries the same prefix as for a
         // refused USER, followed by the server's own line.
         c.line("220 Hi")
             .answer("331 Password required")
             .answer("530 Login incorrect.")
             .answer("221 Bye");
     },
     false, "Login failed: 530 Login incorrect.",
     lines({"USER reader", "PASS <password>", "QUIT"})},
    {"ServerRepeatsThePassword",
     [](ScriptedConnection& c) {
         // The reply is blotted out character for character, so the eleven characters turn into
         // eleven asterisks and the rest of the line keeps its position.
         c.line("220 Hi")
             .answer("331 Password required")
             .answer("530 Password s3cret-9qz7 is wrong")
             .answer("221 Bye");
     },
     false, "Login failed: 530 Password *********** is wrong",
     lines({"USER reader", "PASS <password>", "QUIT"})},
    {"GreetingOf421",
     [](ScriptedConnection& c) { c.line("421 Too many users, try later").answer("221 Bye"); },
     false, "FTP error: 421 Too many users, try later", lines({"QUIT"})},
    {"TypeRefused",
     [](ScriptedConnection& c) {
         // Login alone is not enough for an open session: if binary mode is refused, open fails
         // and says QUIT, although the user name and password were accepted.
         c.line("220 Hi")
             .answer("331 Password required")
             .answer("230 Logged in")
             .answer("504 Type not implemented")
             .answer("221 Bye");
     },
     false, "TYPE I failed: 504 Type not implemented",
     lines({"USER reader", "PASS <password>", "TYPE I", "QUIT"})},
    {"ClosedBeforeTheGreeting", [](ScriptedConnection& c) { c.closeByPeer(); }, false,
     "Server closed the connection", lines({"QUIT"})},
    {"BrokenWhileLoggingIn", [](ScriptedConnection& c) { c.line("220 Hi").awaitLine().fail(); },
     false, "Connection error", lines({"USER reader", "QUIT"})},
    {"CtrlBreakWhileWaitingForTheGreeting", [](ScriptedConnection& c) { c.pressBreak(); }, false,
     "Interrupted", lines({"QUIT"})},
    {"GreetingWithoutCode", [](ScriptedConnection& c) { c.line("Hello there").answer("221 Bye"); },
     false, "FTP error: Hello there", lines({"QUIT"})},
    // 150 silent receives: 15 s between the preliminary reply and the
    // greeting proper.
    {"PreliminaryReplyBeforeTheGreeting",
     [](ScriptedConnection& c) {
         // A 120 is not the greeting, so nothing may be sent after it. The 15 s of silence stay
         // below the 20 s that a reply line may take.
         c.line("120 Service ready in 1 minute")
             .silent(150)
             .line("220 Ready")
             .answer("331 Password required")
             .answer("230 Logged in")
             .answer("200 Type set to I")
             .answer("221 Bye");
     },
     true, "", lines({"USER reader", "PASS <password>", "TYPE I", "QUIT"})},
    {"MultiLinePreliminaryReply",
     [](ScriptedConnection& c) {
         // Three replies stand before USER: a 120 of two lines, a 120 of one line, and the 220 of
         // two lines. The preliminary ones must each be read to their end and dropped; the first
         // line of the 220 must not be taken for the whole greeting.
         c.line("120-Starting up")
             .line("120 Almost there")
             .line("120 Any moment now")
             .line("220-Welcome")
             .line("220 Ready")
             .answer("230 No password needed")
             .answer("200 OK")
             .answer("221 Bye");
     },
     true, "", lines({"USER reader", "TYPE I", "QUIT"})},
    {"PreliminaryReplyAndNothingMore",
     [](ScriptedConnection& c) { c.line("120 Service ready in 10 minutes"); }, false,
     "Server does not answer", lines({"QUIT"})},
    {"PreliminaryReplyThenARefusal",
     [](ScriptedConnection& c) { c.line("120 Wait").line("421 Gave up").answer("221 Bye"); }, false,
     "FTP error: 421 Gave up", lines({"QUIT"})},
    // Every line a server sends may repeat the password, not only the
    // answers to USER and PASS.
    {"GreetingRepeatsThePassword",
     [](ScriptedConnection& c) { c.line("421 No room for s3cret-9qz7").answer("221 Bye"); }, false,
     "FTP error: 421 No room for ***********", lines({"QUIT"})},
    {"LatePasswordReplyReadAsTheTypeReply",
     [](ScriptedConnection& c) {
         // The text that repeats the password arrives only after the 230, as the answer to TYPE I,
         // so the blotting must not stop once login is done.
         c.line("220 Hi")
             .answer("331 Password required")
             .answer("230 Logged in")
             .answer("530 Password s3cret-9qz7 arrived twice")
             .answer("221 Bye");
     },
     false, "TYPE I failed: 530 Password *********** arrived twice",
     lines({"USER reader", "PASS <password>", "TYPE I", "QUIT"})},
    {"ControlBytesInAReply",
     [](ScriptedConnection& c) {
         // The escape, bell and delete characters each become one question mark, four in all,
         // while the printable rest of the sequences stays. Without this a server could move the
         // cursor or change colours on the user's screen.
         c.line("220 Hi").answer("530 \x1b[2J\x1b[31mNot for you\x07\x7f").answer("221 Bye");
     },
     false, "Login failed: 530 ?[2J?[31mNot for you??", lines({"USER reader", "QUIT"})},
};

// GoogleTest runs a TEST_P body only through such an instantiation, once for each row of the
// table.
INSTANTIATE_TEST_SUITE_P(Cases, FtpOpenTest, ::testing::ValuesIn(openCases), CaseNames());

TEST_F(FtpClientTest, GivesUpConnectingAfterThreeAttempts) {
    // Nothing is scripted on the network, so every connect attempt fails and the count below shows
    // when the client stops trying.
    EXPECT_FALSE(openSession());
    EXPECT_STREQ(error.text(), "Cannot connect to ftp.example:21");
    ASSERT_EQ(net.attempts.size(), 3u);
    for (const ConnectAttempt& attempt : net.attempts) {
        EXPECT_EQ(std::memcmp(attempt.address, server, 4), 0);
        EXPECT_EQ(attempt.port, 21);
        // Written as a number, while the login test above compares with
        // FtpClient::controlReceiveBuffer: together they pin the constant to 1024.
        EXPECT_EQ(attempt.receiveBufferSize, 1024);
    }
}

TEST_F(FtpClientTest, ThirdConnectAttemptStillCounts) {
    // Refusals and connections are used up in the order they are scripted: two attempts fail and
    // the third meets the server that lets the client in.
    net.refuseConnection();
    net.refuseConnection();
    loggedIn(net);
    EXPECT_TRUE(openSession()) << error.text();
    EXPECT_EQ(net.attempts.size(), 3u);
}

TEST_F(FtpClientTest, CtrlBreakBeforeConnectingMakesNoAttempt) {
    // A willing server is scripted although it is not used: the missing attempt is then due to the
    // key and not to a lack of servers.
    loggedIn(net);
    net.breakPressed = true;
    EXPECT_FALSE(openSession());
    EXPECT_STREQ(error.text(), "Interrupted");
    EXPECT_TRUE(net.attempts.empty());
}

TEST_F(FtpClientTest, CtrlBreakDuringAConnectAttemptEndsTheOpenAtOnce) {
    net.breakDuringConnect();
    // The server stands ready behind the interrupted attempt. A client that tried again would get
    // in and show two attempts and one connection.
    loggedIn(net);
    EXPECT_FALSE(openSession());
    EXPECT_STREQ(error.text(), "Interrupted");
    EXPECT_EQ(net.attempts.size(), 1u) << "no second attempt after the key";
    EXPECT_EQ(net.connectionCount(), 0u);
}

TEST_F(FtpClientTest, CtrlBreakDuringTheDataConnectEndsTheTransfer) {
    sessionWithRetr("150 Opening");
    // Scripted after the control connection, so the key is pressed in the second connect, the one
    // for data. The session itself opens normally.
    net.breakDuringConnect();
    ASSERT_TRUE(openSession());
    StringSink sink;
    EXPECT_EQ(ftp.retrieve("/A", sink, nullptr, nullptr), Outcome::failed);
    EXPECT_STREQ(error.text(), "Interrupted");
    EXPECT_EQ(net.attempts.size(), 2u) << "the control connection and one data attempt";
}

// --- Waiting for replies ------------------------------------------------

TEST_F(FtpClientTest, ReplyLineMayTakeTwentySeconds) {
    // Each receive moves the clock 100 ms: 200 silent ones are 20.0 s.
    net.expectConnection().silent(200).line("220 Hi").answer("230 In").answer("200 OK");
    // The wait has run to exactly 20000 ms when the line arrives, and that still counts as in
    // time; the next test adds one more silent receive.
    EXPECT_TRUE(openSession()) << error.text();
}

TEST_F(FtpClientTest, SilenceOfMoreThanTwentySecondsEndsTheWait) {
    ScriptedConnection& control = net.expectConnection();
    // 201 silent receives make 20100 ms, the first reading above the limit. The greeting behind
    // them comes too late to open the session and is left for the read after QUIT.
    control.silent(201).line("220 Hi").answer("230 In").answer("200 OK");
    EXPECT_FALSE(openSession());
    EXPECT_STREQ(error.text(), "Server does not answer");
    // Given up at the first reading past 20000 ms, not later.
    EXPECT_EQ(control.receiveCalls, 201u + 1u /* the QUIT answer */);
}

TEST_F(FtpClientTest, LongReplyLineIsCutAndTheNextLineStillRead) {
    std::string longGreeting = "220 " + std::string(300, 'x');
    ScriptedConnection& control = net.expectConnection();
    // The greeting is 304 characters long. What does not fit must be read and dropped up to the
    // line end; otherwise the leftover would pass for the answer to USER and every later reply
    // would be off by one.
    control.line(longGreeting)
        .answer("331 Password required")
        .answer("230 Logged in")
        .answer("200 OK");
    control.answer("227 Entering Passive Mode (127,0,0,1,4,1)");
    std::string longRefusal = "550 " + std::string(251, 'n') + "TAIL";
    // "550 " and 251 letters are exactly the 255 characters a reply line keeps, so TAIL is the
    // first part to be lost.
    control.answer(longRefusal);
    // The client makes the data connection before it reads the answer to RETR, so a test needs one
    // scripted even when the file is refused.
    net.expectConnection();

    ASSERT_TRUE(openSession()) << error.text();
    StringSink sink;
    EXPECT_EQ(ftp.retrieve("/A", sink, nullptr, nullptr), Outcome::missing);
    EXPECT_EQ(std::string(ftp.lastReply()), longRefusal.substr(0, 255));
}

// A logged-in session, PASV, RETR and a data connection with the given
// bytes; the final reply is the caller's.
ScriptedConnection& transferThen(ScriptedNetwork& net, const std::string& body) {
    // Until the caller adds a final reply, the control connection stays silent after the 150, and
    // the client would wait until it times out. The peer's close marks the end of the file.
    ScriptedConnection& control = loggedIn(net);
    control.answer("227 Entering Passive Mode (10,0,0,5,195,80)").answer("150 Opening");
    net.expectConnection().data(body).closeByPeer();
    return control;
}

// Each row is a way to send the last reply of a transfer. The two times form a window on the fake
// clock: the lower end shows that the client did not give up early, the upper end that it did not
// wait longer than allowed.
struct FinalReplyCase {
    const char* name;
    std::function<void(ScriptedConnection&)> finalReply;
    Outcome result;
    const char* message;
    uint32_t atLeastMs;  // the time the client waited, at least ...
    uint32_t atMostMs;   // ... and at most
};

class FtpReplyTimeTest : public FtpClientTest,
                         public ::testing::WithParamInterface<FinalReplyCase> {};

// The clock moves 100 ms with every receive, and each receive hands out one
// chunk of the script.
TEST_P(FtpReplyTimeTest, EveryReplyEndsInBoundedTime) {
    const FinalReplyCase& c = GetParam();
    ScriptedConnection& control = transferThen(net, "page");
    c.finalReply(control);
    ASSERT_TRUE(openSession());
    StringSink sink;
    // Taken after the login, so only the transfer counts. The few receives for PASV, RETR and the
    // data are included, which is why the windows are a second wide.
    uint32_t before = clock.now;
    EXPECT_EQ(ftp.retrieve("/A", sink, nullptr, nullptr), c.result);
    uint32_t waited = clock.now - before;
    EXPECT_STREQ(error.text(), c.message);
    EXPECT_GE(waited, c.atLeastMs);
    EXPECT_LE(waited, c.atMostMs);
}

// Builds a multi-line reply at one line, thus 100 ms, per receive. 500 lines with the opening and
// the last take 50.2 s; 2000 lines would take more than 200 s. The pointer is kept in the lambda,
// so it must outlive it, as a string literal does.
std::function<void(ScriptedConnection&)> manyLines(int count, const char* last) {
    return [count, last](ScriptedConnection& c) {
        c.line("226-Transfer complete");
        for (int i = 0; i < count; ++i) {
            c.line("226-and one more line");
        }
        // Null leaves the reply open: lines keep their hyphen and the end is not sent.
        if (last != nullptr) {
            c.line(last);
        }
    };
}

// Each byte of the text after nine silent receives: one byte a second.
std::function<void(ScriptedConnection&)> dripped(const std::string& text, int times) {
    // The text is captured by value because the table keeps the function long after the argument
    // is gone.
    return [text, times](ScriptedConnection& c) {
        for (int k = 0; k < times; ++k) {
            for (char ch : text) {
                // Nine silent receives and the one with the byte make ten steps of 100 ms. A text
                // of eight bytes, line end included, thus takes 8 s.
                c.silent(9).data(std::string(1, ch));
            }
        }
    };
}

// Two limits show here: 20 s for a single line and 60 s for the whole reply. The 43 bytes of the
// long line would need 43 s and run into the first. Lines of seven bytes take 7 s each, well
// within the first, so only the second can stop them.
const FinalReplyCase finalReplyCases[] = {
    {"ManyLinesWithinAMinute", manyLines(500, "226 Done"), Outcome::fetched, "", 50000, 51000},
    {"LinesWithoutEnd", manyLines(2000, nullptr), Outcome::failed, "Server does not answer", 60000,
     61000},
    {"LinesWithoutEndAfterAnOpening",
     [](ScriptedConnection& c) {
         // Each further line repeats the code behind its hyphen. That second code must not be read
         // as the end of the reply, so the client is left with the limit of a minute.
         c.line("226-Done");
         for (int i = 0; i < 2000; ++i) {
             c.line("226-226-no end");
         }
     },
     Outcome::failed, "Server does not answer", 60000, 61000},
    // Seven bytes a line, one a second: every line within 20 s, the reply
    // never.
    {"ShortLinesDrippedForever", dripped("226-x\r\n", 40), Outcome::failed,
     "Server does not answer", 60000, 61000},
    {"ShortReplyDripped", dripped("226 Ok\r\n", 1), Outcome::fetched, "", 8000, 9000},
    {"LongLineDripped", dripped("226 This line takes half a minute to come\r\n", 1),
     Outcome::failed, "Server does not answer", 20000, 21000},
    // A byte with every receive, never a line end: 20 s from the start of
    // the line, although bytes keep coming.
    {"BytesWithoutALineEnd",
     [](ScriptedConnection& c) {
         // Enough bytes for 300 s, so the end after 20 s comes from the limit and not from a
         // script that has run dry.
         for (int i = 0; i < 3000; ++i) {
             c.data("z");
         }
     },
     Outcome::failed, "Server does not answer", 20000, 21000},
};

INSTANTIATE_TEST_SUITE_P(Cases, FtpReplyTimeTest, ::testing::ValuesIn(finalReplyCases),
                         CaseNames());

TEST_F(FtpClientTest, PreliminaryRepliesWithoutEndGiveUpAfterAMinute) {
    ScriptedConnection& control = net.expectConnection();
    // Every 120 is a complete reply that arrives in time. A limit that began anew with each of
    // them would let the server hold the client for 200 s here; the minute has to cover them
    // together.
    for (int i = 0; i < 2000; ++i) {
        control.line("120 Not yet");
    }
    uint32_t before = clock.now;
    EXPECT_FALSE(ftp.open("ftp.example", server, 21, "reader", password));
    EXPECT_STREQ(error.text(), "Server does not answer");
    // The greeting took a minute; the QUIT that follows gets one more
    // line, a 120 that it takes for its answer.
    EXPECT_GE(clock.now - before, 60000u);
    EXPECT_LE(clock.now - before, 61000u);
}

// --- The password -------------------------------------------------------

struct SecretCase {
    const char* name;
    const char* reply;
    const char* message;
};

class FtpSecretTest : public FtpClientTest, public ::testing::WithParamInterface<SecretCase> {};

TEST_P(FtpSecretTest, NoPartOfThePasswordReachesAMessage) {
    const SecretCase& c = GetParam();
    net.expectConnection()
        .line("220 Hi")
        .answer("331 Password required")
        .answer(c.reply)
        .answer("221 Bye");
    EXPECT_FALSE(openSession());
    // In the row "CutByTheMessage", the prefix and the words before the password fill exactly 79
    // characters, so the message ends just where the first asterisk would stand.
    EXPECT_STREQ(error.text(), c.message);
    expectNoPassword();
    // Looks for the first four characters only, which also catches a leftover that is too short to
    // be found as the whole password. The last reply is checked because callers can read it as
    // well as the error text.
    EXPECT_EQ(std::strstr(ftp.lastReply(), "s3cr"), nullptr);
}

// Every stretch of at least four characters that matches a part of the password becomes as many
// asterisks. In "PartsSideBySide" the first four and the last four characters match, while the
// three between them are too short and stay. In "OneAfterAnother" seven characters and eleven
// adjoin, which gives eighteen.
const SecretCase secretCases[] = {
    {"Whole", "530 s3cret-9qz7", "Login failed: 530 ***********"},
    {"Twice", "530 s3cret-9qz7!s3cret-9qz7", "Login failed: 530 ***********!***********"},
    {"Beginning", "530 Wrong: s3cre", "Login failed: 530 Wrong: *****"},
    {"BeginningOfFour", "530 s3cr?", "Login failed: 530 ****?"},
    {"ThreeCharactersSayNothing", "530 s3c is not it", "Login failed: 530 s3c is not it"},
    {"OneAfterAnother", "530 s3cret-s3cret-9qz7", "Login failed: 530 ******************"},
    // Any part of four characters or more, wherever it stands in the
    // password and in whatever letter case the server writes it.
    {"Capitals", "530 S3CRET-9QZ7", "Login failed: 530 ***********"},
    {"Middle", "530 cret-9 is not it", "Login failed: 530 ****** is not it"},
    {"End", "530 Wrong: t-9qz7.", "Login failed: 530 Wrong: ******."},
    {"EndInSmallCapitals", "530 ET-9qZ7", "Login failed: 530 *******"},
    {"PartsSideBySide", "530 s3crqz7cret", "Login failed: 530 ****qz7****"},
    {"SecondLineOfTwo", "530-Wrong password\r\n530 3cret-9", "Login failed: 530 *******"},
    // The error text keeps 79 characters: what is left at its end would be
    // the start of the password.
    {"CutByTheMessage",
     "530 The password you gave, which we will not repeat in full, was s3cret-9qz7",
     "Login failed: 530 The password you gave, which we will not repeat in full, was "},
};

INSTANTIATE_TEST_SUITE_P(Cases, FtpSecretTest, ::testing::ValuesIn(secretCases), CaseNames());

// Short passwords are no secret worth blotting out of ordinary words, and
// whatever the password, every reply code is read as the server sent it.
struct LoginCase {
    const char* name;
    const char* password;
    const char* greeting;
    const char* userReply;
    const char* passReply;
};

class FtpLoginTest : public FtpClientTest, public ::testing::WithParamInterface<LoginCase> {};

// The codes must be judged on the line as it arrived and not on the blotted one. With the password
// "220 ready" the whole greeting would turn into asterisks, and a client that looked for the code
// afterwards would find none and refuse the login.
TEST_P(FtpLoginTest, ThePasswordNeverChangesAReply) {
    const LoginCase& c = GetParam();
    ScriptedConnection& control = net.expectConnection()
                                      .line(c.greeting)
                                      .answer(c.userReply)
                                      .answer(c.passReply)
                                      .answer("200 Type set to I")
                                      .answer("221 Bye");
    // Opened directly because each row brings its own password; openSession would send the
    // fixture's.
    EXPECT_TRUE(ftp.open("ftp.example", server, 21, "reader", c.password)) << error.text();
    ftp.close();
    EXPECT_EQ(
        control.sentLines(),
        lines({"USER reader", (std::string("PASS ") + c.password).c_str(), "TYPE I", "QUIT"}));
    EXPECT_STREQ(ftp.lastReply(), "221 Bye");
}

// The first four passwords are shorter than the four characters from which blotting starts, yet
// match digits of a reply code. The last two are long enough and equal a whole reply.
const LoginCase loginCases[] = {
    {"OneDigitOfTheGreeting", "2", "220 ready", "331 Password required", "230 Logged in"},
    {"TwoDigitsOfTheGreeting", "22", "220 ready", "331 Password required", "230 Logged in"},
    {"TheCodeOfTheUserReply", "331", "220 ready", "331 Password required", "230 Logged in"},
    {"TheCodeOfTheLogin", "230", "220 ready", "331 Password required", "230 Logged in"},
    {"TheWholeGreeting", "220 ready", "220 ready", "331 Password required", "230 Logged in"},
    {"TheWholeLoginReply", "230 Logged in", "220 Hi", "331 Password required", "230 Logged in"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FtpLoginTest, ::testing::ValuesIn(loginCases), CaseNames());

TEST_F(FtpClientTest, ShortPasswordsAreShownAsTheServerWroteThem) {
    // Two characters are below the limit of four, so the message repeats the server's line
    // unchanged.
    net.expectConnection()
        .line("220 Hi")
        .answer("331 Password required")
        .answer("530 Password 22 is wrong")
        .answer("221 Bye");
    EXPECT_FALSE(ftp.open("ftp.example", server, 21, "reader", "22"));
    EXPECT_STREQ(error.text(), "Login failed: 530 Password 22 is wrong");
}

TEST_F(FtpClientTest, LineCutAtItsLengthKeepsNoBeginningOfThePassword) {
    // The reply line keeps 255 characters: the password straddles the cut.
    std::string refusal = "550 " + std::string(246, 'n') + password;
    ScriptedConnection& control = sessionWithRetr(refusal);
    net.expectConnection();
    ASSERT_TRUE(openSession());
    StringSink sink;
    EXPECT_EQ(ftp.retrieve("/A", sink, nullptr, nullptr), Outcome::missing);
    // 250 characters stand before the password, so five of its characters fit into the 255 that
    // are kept. They must appear as five asterisks although the rest of the password was cut off.
    EXPECT_EQ(std::string(ftp.lastReply()), "550 " + std::string(246, 'n') + "*****");
    (void)control;
}

// --- Sending ------------------------------------------------------------

struct SendCase {
    // The function sets how the fake server takes bytes, not what it answers; the answers are
    // those of a normal login. The message counts only in rows where the open fails.
    const char* name;
    std::function<void(ScriptedConnection&)> sending;
    bool opens;
    const char* message;
};

class FtpSendTest : public FtpClientTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(FtpSendTest, CommandsGoOutWhole) {
    const SendCase& c = GetParam();
    ScriptedConnection& control = loggedIn(net);
    c.sending(control);
    EXPECT_EQ(openSession(), c.opens);
    if (c.opens) {
        // QUIT is missing from this list because the session is still open when the transcript is
        // taken.
        EXPECT_EQ(transcript(control), lines({"USER reader", "PASS <password>", "TYPE I"}));
    } else {
        EXPECT_EQ(shown(error.text()), c.message);
    }
    expectNoPassword();
}

// With a limit of one or three bytes a send takes only part of a command, and the client must go
// on from the first byte not yet taken. Repeating or skipping a byte would show in the transcript.
const SendCase sendCases[] = {
    {"OneByteAtATime", [](ScriptedConnection& c) { c.sendLimit(1); }, true, ""},
    {"ThreeBytesAtATime", [](ScriptedConnection& c) { c.sendLimit(3); }, true, ""},
    // A poll (100 ms) between sends: 201 refusals are 20.1 s in all, but
    // the limit is tested before each poll, and 20.1 s is only seen once
    // the 202nd send is due.
    {"TakenJustInTime", [](ScriptedConnection& c) { c.sendStalls(201); }, true, ""},
    {"NeverTaken", [](ScriptedConnection& c) { c.sendNothing(); }, false, "Cannot send to server"},
    {"TakenTooLate", [](ScriptedConnection& c) { c.sendStalls(202); }, false,
     "Cannot send to server"},
    {"SendError", [](ScriptedConnection& c) { c.sendFails(); }, false, "Connection error"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FtpSendTest, ::testing::ValuesIn(sendCases), CaseNames());

TEST_F(FtpClientTest, CommandLineIsCutAt197Characters) {
    ScriptedConnection& control = sessionWithRetr("550 No");
    net.expectConnection();
    ASSERT_TRUE(openSession());
    StringSink sink;
    // With "RETR " in front this makes 306 characters, of which 197 are sent.
    std::string path = "/" + std::string(300, 'p');
    EXPECT_EQ(ftp.retrieve(path.c_str(), sink, nullptr, nullptr), Outcome::missing);
    std::vector<std::string> sent = control.sentLines();
    // USER, PASS, TYPE I, PASV and RETR. The assertion also guards the index below.
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[4], ("RETR " + path).substr(0, 197));
}

TEST_F(FtpClientTest, LineBreakInANameCannotStartAnotherCommand) {
    ScriptedConnection& control = sessionWithRetr("550 No");
    net.expectConnection();
    ASSERT_TRUE(openSession());
    StringSink sink;
    // The command ends at the first line break in the name, so the server is asked for the part
    // before it and gets nothing of what follows.
    EXPECT_EQ(ftp.retrieve("/WIKI/A.TXT\r\nDELE /WIKI/WIKI.INI", sink, nullptr, nullptr),
              Outcome::missing);
    EXPECT_EQ(control.sentLines().back(), "RETR /WIKI/A.TXT");
    // Searches the raw bytes as well, since a remnant without a line end might not show up as a
    // line.
    EXPECT_EQ(control.sent().find("DELE"), std::string::npos);
}

// --- Passive mode -------------------------------------------------------

struct PasvCase {
    const char* name;
    const char* reply;
    int port;  // expected data port; -1 when PASV fails
    const char* message;
};

class FtpPasvTest : public FtpClientTest, public ::testing::WithParamInterface<PasvCase> {};

TEST_P(FtpPasvTest, DataConnectionGoesToTheControlAddress) {
    const PasvCase& c = GetParam();
    ScriptedConnection& control = loggedIn(net);
    // The answers to RETR and the final 226 are scripted for every row; where PASV fails they and
    // the data connection simply remain unused.
    control.answer(c.reply).answer("150 Opening BINARY connection").line("226 Done");
    net.expectConnection().data("payload").closeByPeer();
    ASSERT_TRUE(openSession());

    StringSink sink;
    Outcome result = ftp.retrieve("/WIKI/WIKI.INI", sink, nullptr, nullptr);

    if (c.port >= 0) {
        EXPECT_EQ(result, Outcome::fetched) << error.text();
        EXPECT_EQ(sink.bytes, "payload");
        // Must hold before connection(1) is touched: index 0 is the control connection and index 1
        // the data connection.
        ASSERT_EQ(net.connectionCount(), 2u);
        ScriptedConnection& data = net.connection(1);
        EXPECT_EQ(data.port, c.port);
        // The address in the PASV reply is ignored and only its port is used. The rows name
        // several other addresses, and the connection still has to go to the server of the
        // session.
        EXPECT_EQ(std::memcmp(data.address, server, 4), 0);
        EXPECT_EQ(data.receiveBufferSize, FtpClient::dataReceiveBuffer);
        EXPECT_TRUE(data.closed);
    } else {
        EXPECT_EQ(result, Outcome::failed);
        EXPECT_STREQ(error.text(), c.message);
        // After a reply without a usable port the control connection is the only attempt: no data
        // connection is tried.
        EXPECT_EQ(net.attempts.size(), 1u);
    }
}

// The port is the fifth number times 256 plus the sixth: 4 and 1 give 1025, 0 and 21 give 21. A
// fifth number of 300 is reduced to 44, which gives 11271. The six numbers may stand anywhere
// behind the code, but a space after a comma spoils them, and without the code they are not
// considered.
const PasvCase pasvCases[] = {
    {"OtherAddressInParentheses", "227 Entering Passive Mode (10,0,0,5,195,80)", 50000, ""},
    {"WithoutParentheses", "227 Entering Passive Mode 10,0,0,5,4,1", 1025, ""},
    {"RightAfterTheCode", "227 =127,0,0,1,0,21.", 21, ""},
    {"FifthNumberTakenModulo256", "227 Entering Passive Mode (1,2,3,4,300,7)", 44 * 256 + 7, ""},
    {"FiveNumbers", "227 Entering Passive Mode (10,0,0,5,195)", -1,
     "Bad PASV reply: 227 Entering Passive Mode (10,0,0,5,195)"},
    {"NoNumbers", "227 Entering Passive Mode", -1, "Bad PASV reply: 227 Entering Passive Mode"},
    {"SpaceAfterAComma", "227 Entering Passive Mode (10, 0,0,5,195,80)", -1,
     "Bad PASV reply: 227 Entering Passive Mode (10, 0,0,5,195,80)"},
    {"Refused", "500 PASV not understood", -1, "PASV failed: 500 PASV not understood"},
    {"AnswerWithoutCode", "Entering Passive Mode (1,2,3,4,5,6)", -1,
     "PASV failed: Entering Passive Mode (1,2,3,4,5,6)"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FtpPasvTest, ::testing::ValuesIn(pasvCases), CaseNames());

// --- Retrieving ---------------------------------------------------------

struct RetrCase {
    const char* name;
    const char* retrAnswer;
    const char* finalAnswer;  // null: none is sent
    Outcome result;
    const char* message;  // null: the error text stays as it was
};

class FtpRetrTest : public FtpClientTest, public ::testing::WithParamInterface<RetrCase> {};

TEST_P(FtpRetrTest, ResultFollowsTheServersAnswers) {
    const RetrCase& c = GetParam();
    ScriptedConnection& control = sessionWithRetr(c.retrAnswer);
    if (c.finalAnswer != nullptr) {
        // A plain line, since no command asks for the final reply: it follows the end of the data.
        // If the client left it unread, the next command would get it as its answer.
        control.line(c.finalAnswer);
    }
    net.expectConnection().data("page text").closeByPeer();
    ASSERT_TRUE(openSession());
    // Put there beforehand to show which results touch the text: success and a missing file must
    // leave it alone, a failure must replace it.
    error.set("earlier message");

    StringSink sink;
    EXPECT_EQ(ftp.retrieve("/WIKI/EN/P0000001.TXT", sink, nullptr, nullptr), c.result);
    EXPECT_STREQ(error.text(), c.message != nullptr ? c.message : "earlier message");
    // The data connection must be gone after every outcome, even after a refusal, while the
    // control connection stays open for the next file.
    EXPECT_TRUE(net.connection(1).closed);
    EXPECT_EQ(net.openConnections(), 1);
    ftp.close();
    EXPECT_EQ(net.openConnections(), 0);
}

// Both 125 and 150 start a transfer, and both 226 and 250 confirm it. Data that arrived completely
// is not enough: a 451 at the end still makes the result a failure. A 550 means only that the file
// is missing, which is a result of its own.
const RetrCase retrCases[] = {
    {"Confirmed226", "150 Opening BINARY connection", "226 Transfer complete", Outcome::fetched,
     "earlier message"},
    {"Confirmed250", "150 Opening BINARY connection", "250 Done", Outcome::fetched,
     "earlier message"},
    {"AlreadyOpen125", "125 Data connection already open", "226 Done", Outcome::fetched,
     "earlier message"},
    {"FileMissing", "550 /WIKI/EN/P0000001.TXT: No such file", nullptr, Outcome::missing, nullptr},
    {"FinalReplyIs451", "150 Opening", "451 Local error in processing", Outcome::failed,
     "Transfer failed: 451 Local error in processing"},
    {"AnswerWithoutCode", "what?", nullptr, Outcome::failed, "Transfer failed: what?"},
    {"FinalReplyRepeatsThePassword", "150 Opening", "451 Cannot read s3cret-9qz7", Outcome::failed,
     "Transfer failed: 451 Cannot read ***********"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FtpRetrTest, ::testing::ValuesIn(retrCases), CaseNames());

TEST_F(FtpClientTest, DataArrivesInOrderAcrossManyChunks) {
    sessionWithRetr("150 Opening").line("226 Done");
    ScriptedConnection& data = net.expectConnection();
    std::string expected;
    for (int i = 0; i < 50; ++i) {
        // The lengths climb in steps of 97 from 1 to 2911 bytes and then wrap: i = 31 gives 3007 %
        // 3000 + 1 = 8. The letter changes with each chunk, so a lost, doubled or swapped one
        // shows in the comparison.
        std::string chunk(static_cast<size_t>(1 + i * 97 % 3000), static_cast<char>('A' + i % 26));
        expected += chunk;
        data.data(chunk);
    }
    data.closeByPeer();
    ASSERT_TRUE(openSession());
    StringSink sink;
    EXPECT_EQ(ftp.retrieve("/A", sink, nullptr, nullptr), Outcome::fetched) << error.text();
    EXPECT_EQ(sink.bytes, expected);
}

struct DataFailureCase {
    const char* name;
    // Takes the network and not a connection, because one of the failures is that no data
    // connection comes about at all.
    std::function<void(ScriptedNetwork&)> data;
    long sinkFailsAfter;
    const char* message;
};

class FtpDataFailureTest : public FtpClientTest,
                           public ::testing::WithParamInterface<DataFailureCase> {};

TEST_P(FtpDataFailureTest, FailedTransferLeavesTheControlConnectionOpen) {
    const DataFailureCase& c = GetParam();
    sessionWithRetr("150 Opening").line("226 Done");
    // Has to run after the control connection is scripted; otherwise the client would log in on
    // the connection meant for data.
    c.data(net);
    ASSERT_TRUE(openSession());
    StringSink sink;
    sink.failAfter = c.sinkFailsAfter;
    EXPECT_EQ(ftp.retrieve("/A", sink, "EN A", nullptr), Outcome::failed);
    EXPECT_STREQ(error.text(), c.message);
    // One open connection is the control connection, so the data connection was closed although
    // the transfer failed.
    EXPECT_EQ(net.openConnections(), 1);
}

const DataFailureCase dataFailureCases[] = {
    {"DataConnectionBreaks", [](ScriptedNetwork& n) { n.expectConnection().data("part").fail(); },
     -1, "Data connection error"},
    {"DataConnectionRefused",
     [](ScriptedNetwork& n) {
         // Three refusals, as many as the client makes attempts for the control connection.
         n.refuseConnection();
         n.refuseConnection();
         n.refuseConnection();
     },
     -1, "Data connection failed"},
    {"SinkFails", [](ScriptedNetwork& n) { n.expectConnection().data("0123456789").closeByPeer(); },
     4, "Disk full?"},
    {"CtrlBreakDuringTheDownload",
     [](ScriptedNetwork& n) {
         // The key is pressed between two chunks, so the transfer is already under way and has
         // delivered data when it is interrupted.
         n.expectConnection().data("first").pressBreak().data("second").closeByPeer();
     },
     -1, "Interrupted"},
    // 301 silent receives: 30.1 s since the last byte.
    {"SilentForMoreThanThirtySeconds",
     [](ScriptedNetwork& n) { n.expectConnection().data("x").silent(301).data("y").closeByPeer(); },
     -1, "Transfer timed out"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FtpDataFailureTest, ::testing::ValuesIn(dataFailureCases),
                         CaseNames());

TEST_F(FtpClientTest, TransferPastItsLimitStopsAndTheSessionGoesOn) {
    ScriptedConnection& control = loggedIn(net);
    // The 426 is what a server says when the client drops the data connection. It must be read as
    // part of the first transfer, or it would be taken for the answer to the next PASV.
    control.answer("227 Entering Passive Mode (10,0,0,5,195,80)")
        .answer("150 Opening")
        .line("426 Connection closed; transfer aborted.");
    ScriptedConnection& endless = net.expectConnection();
    // About 10 MB, far more than the limit of 5000 bytes, so the transfer can end only because the
    // client stops it.
    for (int i = 0; i < 5000; ++i) {
        endless.data(std::string(2048, 'e'));
    }
    control.answer("227 Entering Passive Mode (10,0,0,5,195,81)")
        .answer("150 Opening")
        .line("226 Done");
    net.expectConnection().data("next file").closeByPeer();
    ASSERT_TRUE(openSession());

    StringSink sink;
    EXPECT_EQ(ftp.retrieve("/ENDLESS", sink, nullptr, nullptr, 5000), Outcome::tooLong);
    // Passing the limit is an outcome of its own and leaves no error text; the caller has to look
    // at the result.
    EXPECT_FALSE(error.isSet()) << error.text();
    EXPECT_GT(sink.bytes.size(), 5000u);
    // The size is known only after a block has been received, so the sink may get more than the
    // limit, but by no more than one block.
    EXPECT_LE(sink.bytes.size(), 5000u + FtpClient::dataChunk);
    EXPECT_TRUE(endless.closed);
    // Three chunks of 2048 bytes make 6144 and pass the limit; one further receive is tolerated.
    // The rest of the endless file must not be drained.
    EXPECT_LE(endless.receiveCalls, 4u);

    StringSink next;
    // The file has exactly nine bytes: a transfer that just reaches its limit is still complete.
    EXPECT_EQ(ftp.retrieve("/NEXT", next, nullptr, nullptr, 9), Outcome::fetched) << error.text();
    EXPECT_EQ(next.bytes, "next file");
}

TEST_F(FtpClientTest, DataMayPauseForThirtySeconds) {
    sessionWithRetr("150 Opening").line("226 Done");
    // 300 silent receives are exactly 30.0 s and still allowed; the table of failures above has
    // the case with 301.
    net.expectConnection().data("x").silent(300).data("y").closeByPeer();
    ASSERT_TRUE(openSession());
    StringSink sink;
    EXPECT_EQ(ftp.retrieve("/A", sink, nullptr, nullptr), Outcome::fetched) << error.text();
    EXPECT_EQ(sink.bytes, "xy");
}

struct PaceCase {
    const char* name;
    uint32_t expected;  // the size the list gives
    uint16_t chunk;     // bytes the server sends at a time ...
    uint32_t pauses;    // ... with this many empty receives (100 ms each) between
    uint32_t chunks;    // how many it would send
    Outcome result;
    uint32_t atMostMs;  // the transfer has ended by then
};

class FtpPaceTest : public FtpClientTest, public ::testing::WithParamInterface<PaceCase> {};

// Every pause stays below the 30 s of silence: only the deadline of the
// whole file can end a server that drips.
TEST_P(FtpPaceTest, AWholeFileHasADeadlineFromItsListedSize) {
    const PaceCase& c = GetParam();
    sessionWithRetr("150 Opening").line("226 Done");
    ScriptedConnection& data = net.expectConnection();
    for (uint32_t i = 0; i < c.chunks; ++i) {
        // One period is the chunk's own receive and the pauses after it: 250 pauses make 25.1 s,
        // nine make 1.0 s.
        data.data(std::string(c.chunk, 'd')).silent(c.pauses);
    }
    data.closeByPeer();
    ASSERT_TRUE(openSession());
    StringSink sink;
    uint32_t before = clock.now;
    // The listed size goes in as the last argument and sets only the deadline. The size limit
    // stays off, so a failure here cannot come from the amount of data.
    EXPECT_EQ(ftp.retrieve("/A", sink, nullptr, nullptr, FtpClient::noLimit, c.expected), c.result)
        << error.text();
    // For the dripping rows the bound is the deadline and one period of 25.1 s, which leaves room
    // for a client that notices the time only when the next byte arrives. The steady row needs
    // about 40 s of its 140 s, and the row without a size takes some 301 s and must still succeed.
    EXPECT_LE(clock.now - before, c.atMostMs);
    if (c.result == Outcome::failed) {
        EXPECT_STREQ(error.text(), "Transfer timed out");
    } else {
        EXPECT_EQ(sink.bytes.size(), static_cast<size_t>(c.chunk) * c.chunks);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FtpPaceTest,
    ::testing::Values(
        // 2 KB a byte every 25 s: 14 hours without the deadline of 68 s.
        PaceCase{"DripsAPage", 2048, 1, 250, 2048, Outcome::failed, 68000 + 25100},
        // WIKI.INI's 511 bytes the same way: a minute and a second.
        PaceCase{"DripsADescriptor", 511, 1, 250, 511, Outcome::failed, 61000 + 25100},
        // 20 KB at 512 bytes a second, twice the pace the deadline allows for.
        PaceCase{"SlowButSteady", 20480, 512, 9, 40, Outcome::fetched, 141000},
        // A file whose size nobody gave has no deadline of its own.
        PaceCase{"SizeUnknown", FtpClient::noLimit, 1, 250, 12, Outcome::fetched, 400000}),
    CaseNames());

TEST(FtpTransferDeadline, GrowsWithTheSizeAndNeverWraps) {
    EXPECT_EQ(transferDeadlineMs(0), 60000u);
    // The values fit a minute plus one second for each full 256 bytes: 2048 bytes are eight blocks
    // and give 68 s. For 20502 bytes the 22 beyond the 80th block add nothing.
    EXPECT_EQ(transferDeadlineMs(2048), 68000u);
    EXPECT_EQ(transferDeadlineMs(20502), 140000u);
    // The plain calculation would give about 16.8 billion ms, more than 32 bits hold, so the
    // result stays at the largest value. A wrapped one would be a short deadline for a huge file.
    EXPECT_EQ(transferDeadlineMs(4294967295u), 0xFFFFFFFFu);
    // The two sizes are one block of 256 bytes apart. The larger still fits into 32 bits, at about
    // 3.9 billion ms, so the deadline must keep growing there and not be capped early.
    EXPECT_GT(transferDeadlineMs(1000000000u), transferDeadlineMs(999999744u));
}

// After a failure the QUIT gets two seconds: a silent server costs the time
// of the wait that failed and no second one.
TEST_F(FtpClientTest, AFrozenGreetingCostsItsOwnWaitAndAShortQuit) {
    ScriptedConnection& control = net.expectConnection();
    control.silent(1000000);
    uint32_t before = clock.now;
    EXPECT_FALSE(openSession());
    EXPECT_STREQ(error.text(), "Server does not answer");
    // Without a greeting the client sends no login, but it still says QUIT before it gives up.
    EXPECT_EQ(control.sentLines(), std::vector<std::string>{"QUIT"});
    EXPECT_GT(clock.now - before, FtpClient::replyTimeoutMs);
    // The 300 ms leave room for the steps by which the clock overruns the two limits.
    EXPECT_LE(clock.now - before, FtpClient::replyTimeoutMs + FtpClient::quitAfterFailureMs + 300);
}

TEST_F(FtpClientTest, AFrozenTransferCostsItsSilenceAndAShortQuit) {
    ScriptedConnection& control = sessionWithRetr("150 Opening");
    // The control connection falls silent too, so neither a final reply nor an answer to QUIT can
    // shorten the wait.
    control.silent(1000000);
    net.expectConnection().data("x").silent(1000000);
    ASSERT_TRUE(openSession());
    StringSink sink;
    uint32_t before = clock.now;
    // The listed 4096 bytes allow 76 s by the deadline, so it is the shorter limit on silence that
    // ends this transfer.
    EXPECT_EQ(ftp.retrieve("/A", sink, nullptr, nullptr, FtpClient::noLimit, 4096),
              Outcome::failed);
    ftp.close();
    EXPECT_STREQ(error.text(), "Transfer timed out");
    EXPECT_EQ(control.sentLines().back(), "QUIT");
    EXPECT_LE(clock.now - before,
              FtpClient::transferTimeoutMs + FtpClient::quitAfterFailureMs + 1000);

    // A session that did its work waits for the answer to QUIT as for any.
    ScriptedConnection& next = loggedIn(net);
    // The answer to QUIT comes after 10 s, far more than the short wait after a failure allows.
    // Reading it shows that the failure of the previous session has no effect on this one.
    next.awaitLine().silent(100).line("221 Goodbye");
    ASSERT_TRUE(openSession()) << error.text();
    ftp.close();
    EXPECT_STREQ(ftp.lastReply(), "221 Goodbye");
}

TEST_F(FtpClientTest, ProgressIsReportedAtMostEvery500Ms) {
    sessionWithRetr("150 Opening").line("226 Done");
    ScriptedConnection& data = net.expectConnection();
    for (int i = 0; i < 40; ++i) {
        // One chunk for each receive, so the 40 chunks take 4 s and bytes and time grow together.
        data.data(std::string(100, 'd'));
    }
    data.closeByPeer();
    ASSERT_TRUE(openSession());
    StringSink sink;
    RecordingListener listener(clock);
    uint32_t begin = clock.now;

    EXPECT_EQ(ftp.retrieve("/WIKI/EN/P0000001.TXT", sink, "EN P0000001.TXT", &listener),
              Outcome::fetched);

    // A chunk every 100 ms: a report with every sixth chunk, 600 ms apart.
    ASSERT_EQ(listener.reports.size(), 6u);
    uint32_t previous = 0;
    for (size_t i = 0; i < listener.reports.size(); ++i) {
        const Report& report = listener.reports[i];
        EXPECT_EQ(report.label, "EN P0000001.TXT");
        // The count is the total since the start of the file, not the amount since the last
        // report.
        EXPECT_EQ(report.bytes, 600u * (i + 1));
        EXPECT_GT(report.at - (i == 0 ? begin : previous), FtpClient::progressIntervalMs);
        previous = report.at;
    }
}

// --- Ending the session -------------------------------------------------

TEST_F(FtpClientTest, CloseWithoutSessionDoesNothing) {
    // Without a session there is nobody to say QUIT to: close must neither connect nor set an
    // error.
    ftp.close();
    EXPECT_TRUE(net.attempts.empty());
    EXPECT_FALSE(error.isSet());
}

struct QuitCase {
    const char* name;
    std::function<void(ScriptedNetwork&)> data;
    long sinkFailsAfter;
    // Added to the control script behind the 150, so it begins with what the client gets after the
    // transfer has ended or failed.
    std::function<void(ScriptedConnection&)> quit;  // what follows on the control connection
    const char* message;                            // what the user sees afterwards
};

class FtpQuitTest : public FtpClientTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(FtpQuitTest, TheFirstReasonIsTheOneReported) {
    const QuitCase& c = GetParam();
    ScriptedConnection& control = sessionWithRetr("150 Opening");
    c.quit(control);
    c.data(net);
    ASSERT_TRUE(openSession());
    StringSink sink;
    sink.failAfter = c.sinkFailsAfter;
    Outcome result = ftp.retrieve("/A", sink, nullptr, nullptr);
    ftp.close();
    // An empty message stands for a transfer that succeeded, so the table needs no column for the
    // outcome.
    EXPECT_EQ(result, c.message[0] == '\0' ? Outcome::fetched : Outcome::failed);
    // Read after close: a QUIT that gets no answer or meets a broken connection must not overwrite
    // the reason the user needs to see, nor invent one after a success.
    EXPECT_STREQ(error.text(), c.message);
    EXPECT_EQ(net.openConnections(), 0);
}

void quitUnanswered(ScriptedConnection& c) {
    (void)c;
}
void quitBreaks(ScriptedConnection& c) {
    // Waits for the next command first. After RETR that is QUIT, so the connection breaks only
    // then and not while the transfer is still running.
    c.awaitLine().fail();
}
void quitClosed(ScriptedConnection& c) {
    // The same with an orderly close: the server goes away on QUIT without sending a 221.
    c.awaitLine().closeByPeer();
}

// The first four rows pair a failed transfer with a bad end of the session and expect the message
// of the transfer. In the last one the 226 has been read, only the answer to QUIT is missing, and
// the text stays empty.
const QuitCase quitCases[] = {
    {"TimedOutThenSilence",
     [](ScriptedNetwork& n) { n.expectConnection().data("x").silent(301).closeByPeer(); }, -1,
     quitUnanswered, "Transfer timed out"},
    {"TimedOutThenABrokenConnection",
     [](ScriptedNetwork& n) { n.expectConnection().data("x").silent(301).closeByPeer(); }, -1,
     quitBreaks, "Transfer timed out"},
    {"DiskFullThenClosed",
     [](ScriptedNetwork& n) { n.expectConnection().data("0123456789").closeByPeer(); }, 4,
     quitClosed, "Disk full?"},
    {"DataBrokenThenSilence", [](ScriptedNetwork& n) { n.expectConnection().data("part").fail(); },
     -1, quitUnanswered, "Data connection error"},
    // A session that did its work reports nothing when only QUIT fails.
    {"DoneThenSilence", [](ScriptedNetwork& n) { n.expectConnection().data("all").closeByPeer(); },
     -1, [](ScriptedConnection& c) { c.line("226 Done"); }, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, FtpQuitTest, ::testing::ValuesIn(quitCases), CaseNames());

TEST_F(FtpClientTest, CloseSaysQuitAndReadsTheAnswer) {
    ScriptedConnection& control = loggedIn(net);
    control.answer("221 Goodbye");
    ASSERT_TRUE(openSession());
    ftp.close();
    EXPECT_EQ(control.sentLines().back(), "QUIT");
    EXPECT_STREQ(ftp.lastReply(), "221 Goodbye");
    EXPECT_TRUE(control.closed);
    EXPECT_FALSE(error.isSet());
    ftp.close();
    EXPECT_EQ(control.sentLines().size(), 4u);
}

}  // namespace
