// The remote export source over a scripted network: when the network
// starts and the server is resolved, what the user is told, remote paths,
// refusals and the other spelling of a name, endless texts, and the
// Ctrl-Break flag that lasts until the user's next command.
#include "net/remote_source.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_text.h"
#include "base/status_sink.h"
#include "settings/settings.h"
#include "tests/support/case_names.h"
#include "tests/support/recording_sinks.h"
#include "tests/support/scripted_network.h"
#include "text/data_sink.h"

namespace {

const char* const password = "pw-0f-k7q2zx";

class RemoteSourceTest : public ::testing::Test {
protected:
    RemoteSourceTest() {
        std::strcpy(settings.server, "ftp.example.org");
        settings.port = 2121;
        std::strcpy(settings.user, "reader");
        std::strcpy(settings.password, password);
        std::strcpy(settings.path, "/WIKI");
    }

    ~RemoteSourceTest() override {
        // Checked without printing what was found.
        for (const std::string& line : status.lines) {
            EXPECT_TRUE(line.find(password) == std::string::npos)
                << "a status line holds the password";
        }
        EXPECT_TRUE(std::strstr(error.text(), password) == nullptr)
            << "the error text holds the password";
    }

    // A server that lets the reader in and then answers the given lines.
    ScriptedConnection& session() {
        return net.expectConnection()
            .line("220 Welcome")
            .answer("331 Password required")
            .answer("230 Logged in")
            .answer("200 Type set to I");
    }

    // PASV and RETR for one file, with the data connection that brings it.
    static void serveFile(ScriptedNetwork& network, ScriptedConnection& control,
                          const std::string& body) {
        control.answer("227 Entering Passive Mode (127,0,0,1,39,16)")
            .answer("150 Opening")
            .line("226 Done");
        network.expectConnection().data(body).closeByPeer();
    }

    FakeClock clock;
    ScriptedNetwork net{clock, 100};
    Settings settings;
    RecordingStatus status;
    ErrorText error;
    RemoteSource source{&net, &clock, &settings, &status, &error};
};

TEST_F(RemoteSourceTest, FirstConnectResolvesAndLaterOnesOnlyConnect) {
    session().answer("221 Bye");
    session().answer("221 Bye");

    ASSERT_TRUE(source.connect()) << error.text();
    EXPECT_EQ(status.lines, (std::vector<std::string>{"Resolving ftp.example.org",
                                                      "Connecting to ftp.example.org"}));
    EXPECT_EQ(net.resolvedName, "ftp.example.org");
    EXPECT_EQ(net.connection(0).port, 2121);
    EXPECT_EQ(std::memcmp(net.connection(0).address, net.resolvedAddress, 4), 0);
    source.disconnect();
    EXPECT_EQ(net.connection(0).sentLines().back(), "QUIT");
    EXPECT_EQ(net.openConnections(), 0);

    status.lines.clear();
    ASSERT_TRUE(source.connect()) << error.text();
    EXPECT_EQ(status.lines, (std::vector<std::string>{"Connecting to ftp.example.org"}));
    EXPECT_EQ(net.starts, 1);
    EXPECT_EQ(net.resolves, 1);

    source.shutdown();
    EXPECT_EQ(net.stops, 1);
    EXPECT_EQ(net.openConnections(), 0);
}

TEST_F(RemoteSourceTest, StartFailureIsReportedInTheStacksWords) {
    const struct {
        NetStart failure;
        const char* message;
    } cases[] = {
        {NetStart::notConfigured, "mTCP is not set up (MTCPCFG)"},
        {NetStart::noPacketDriver, "Cannot start TCP/IP (packet driver loaded?)"},
    };
    int starts = 0;
    for (const auto& c : cases) {
        net.startFailure = c.failure;
        EXPECT_FALSE(source.connect());
        EXPECT_STREQ(error.text(), c.message);
        EXPECT_EQ(net.resolves, 0);
        EXPECT_TRUE(status.lines.empty());
        EXPECT_EQ(net.starts, ++starts);
    }
    // The next operation tries again.
    net.startFailure = NetStart::started;
    session();
    EXPECT_TRUE(source.connect()) << error.text();
    EXPECT_EQ(net.starts, starts + 1);
}

TEST_F(RemoteSourceTest, UnresolvedServerStopsTheNetworkAgain) {
    net.resolveSucceeds = false;
    EXPECT_FALSE(source.connect());
    EXPECT_STREQ(error.text(), "Cannot resolve ftp.example.org");
    EXPECT_EQ(net.stops, 1);
    EXPECT_TRUE(net.attempts.empty());

    net.resolveSucceeds = true;
    session();
    status.lines.clear();
    EXPECT_TRUE(source.connect()) << error.text();
    EXPECT_EQ(status.lines.front(), "Resolving ftp.example.org");
    EXPECT_EQ(net.starts, 2);
}

TEST_F(RemoteSourceTest, FailedLoginKeepsTheNetworkStarted) {
    net.expectConnection()
        .line("220 Hi")
        .answer("331 Password")
        .answer("530 Login incorrect.")
        .answer("221 Bye");
    session();
    EXPECT_FALSE(source.connect());
    EXPECT_STREQ(error.text(), "Login failed: 530 Login incorrect.");
    status.lines.clear();
    EXPECT_TRUE(source.connect()) << error.text();
    EXPECT_EQ(status.lines, (std::vector<std::string>{"Connecting to ftp.example.org"}));
    EXPECT_EQ(net.stops, 0);
}

TEST_F(RemoteSourceTest, MissingFileIsNamedWithItsFullPath) {
    ScriptedConnection& control = session();
    control.answer("227 Entering Passive Mode (127,0,0,1,39,16)")
        .answer("550 WIKI.INI: No such file");
    net.expectConnection();
    ASSERT_TRUE(source.connect());
    char text[64];
    EXPECT_EQ(source.fetchText("WIKI.INI", text, sizeof text), Outcome::missing);
    EXPECT_STREQ(error.text(), "/WIKI/WIKI.INI is not on the server");
    EXPECT_EQ(control.sentLines().back(), "RETR /WIKI/WIKI.INI");
}

TEST_F(RemoteSourceTest, TextLongerThanTheBufferIsCut) {
    ScriptedConnection& control = session();
    serveFile(net, control, "FORMAT=1\r\nGENERATION=42\r\n");
    ASSERT_TRUE(source.connect());
    char text[12];
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(source.fetchText("WIKI.INI", text, sizeof text), Outcome::fetched);
    EXPECT_STREQ(text, "FORMAT=1\r\nG");
}

// The folder setting and the name inside the export make the path that
// RETR asks for.
struct RemotePathCase {
    const char* name;
    const char* folder;
    const char* file;
    const char* retr;
};

class RemotePathTest : public RemoteSourceTest,
                       public ::testing::WithParamInterface<RemotePathCase> {};

TEST_P(RemotePathTest, FolderAndNameMakeTheRetrPath) {
    const RemotePathCase& c = GetParam();
    std::strcpy(settings.path, c.folder);
    ScriptedConnection& control = session();
    serveFile(net, control, "x");
    ASSERT_TRUE(source.connect());
    char text[8];
    EXPECT_EQ(source.fetchText(c.file, text, sizeof text), Outcome::fetched);
    EXPECT_EQ(control.sentLines().back(), c.retr);
}

const RemotePathCase remotePathCases[] = {
    {"EmptyFolderStillGivesALeadingSlash", "", "WIKI.INI", "RETR /WIKI.INI"},
    {"FolderWithTrailingSlashIsNotDoubled", "/pub/wiki/", "EN/INDEX.TXT",
     "RETR /pub/wiki/EN/INDEX.TXT"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RemotePathTest, ::testing::ValuesIn(remotePathCases), CaseNames());

TEST_F(RemoteSourceTest, OverlongNameIsCutToThePathBuffer) {
    std::string folder(79, 'f');
    std::strcpy(settings.path, folder.c_str());
    ScriptedConnection& control = session();
    control.answer("227 Entering Passive Mode (127,0,0,1,39,16)").answer("550 No");
    net.expectConnection();
    ASSERT_TRUE(source.connect());
    char text[8];
    std::string name(200, 'n');
    EXPECT_EQ(source.fetchText(name.c_str(), text, sizeof text), Outcome::missing);
    std::string path = folder + "/" + name;
    EXPECT_EQ(control.sentLines().back(), "RETR " + path.substr(0, 159));
    EXPECT_EQ(std::string(error.text()),
              (path.substr(0, 159) + " is not on the server").substr(0, 79));
}

TEST_F(RemoteSourceTest, FailedTransferGivesTwo) {
    ScriptedConnection& control = session();
    control.answer("227 Entering Passive Mode (127,0,0,1,39,16)").answer("150 Opening");
    net.expectConnection().data("FORMAT").fail();
    ASSERT_TRUE(source.connect());
    char text[64];
    EXPECT_EQ(source.fetchText("WIKI.INI", text, sizeof text), Outcome::failed);
    EXPECT_STREQ(error.text(), "Data connection error");
}

TEST_F(RemoteSourceTest, DownloadReportsItsBytesUnderTheLabel) {
    ScriptedConnection& control = session();
    control.answer("227 Entering Passive Mode (127,0,0,1,39,16)")
        .answer("150 Opening")
        .line("226 Done");
    ScriptedConnection& data = net.expectConnection();
    for (int i = 0; i < 8; ++i) {
        data.data(std::string(1000, 'p'));
    }
    data.closeByPeer();
    ASSERT_TRUE(source.connect());
    status.lines.clear();
    StringSink sink;
    EXPECT_TRUE(source.fetchToSink("EN/P0000042.TXT", sink, "EN P0000042.TXT")) << error.text();
    EXPECT_EQ(sink.bytes.size(), 8000u);
    EXPECT_EQ(control.sentLines().back(), "RETR /WIKI/EN/P0000042.TXT");
    EXPECT_EQ(status.lines, (std::vector<std::string>{"EN P0000042.TXT  6000 bytes"}));
}

// The size the list gives bounds the whole transfer; a text fetched into
// memory is bounded by its buffer.
TEST_F(RemoteSourceTest, ADrippingServerIsCutOffByTheListedSize) {
    for (int file = 0; file < 2; ++file) {
        ScriptedConnection& control = session();
        control.answer("227 Entering Passive Mode (127,0,0,1,39,16)")
            .answer("150 Opening")
            .line("226 Done");
        ScriptedConnection& data = net.expectConnection();
        for (int i = 0; i < 600; ++i) {
            data.data("d").silent(250);
        }
        data.closeByPeer();
        ASSERT_TRUE(source.connect());
        uint32_t before = clock.now;
        if (file == 0) {
            // A page of 2 KB by its list.
            StringSink sink(2048);
            EXPECT_FALSE(source.fetchToSink("EN/P0000042.TXT", sink, "EN P0000042.TXT"));
        } else {
            char text[512];
            EXPECT_EQ(source.fetchText("WIKI.INI", text, sizeof text), Outcome::failed);
        }
        EXPECT_STREQ(error.text(), "Transfer timed out");
        EXPECT_LT(clock.now - before, 100000u);
        source.disconnect();
        error.clear();
    }
}

TEST_F(RemoteSourceTest, RefusedDownloadCarriesTheServersLine) {
    ScriptedConnection& control = session();
    control.answer("227 Entering Passive Mode (127,0,0,1,39,16)").answer("550 Permission denied");
    net.expectConnection();
    control.answer("227 Entering Passive Mode (127,0,0,1,39,17)").answer("550 No such file");
    net.expectConnection();
    ASSERT_TRUE(source.connect());
    StringSink sink;
    EXPECT_FALSE(source.fetchToSink("EN/P0000042.TXT", sink, "EN P0000042.TXT"));
    // The name as the caller knows it, and the server's first answer.
    EXPECT_STREQ(error.text(), "Cannot download /WIKI/EN/P0000042.TXT: 550 Permission denied");
    std::vector<std::string> sent = control.sentLines();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "RETR /WIKI/EN/P0000042.TXT"), 1);
    EXPECT_EQ(sent.back(), "RETR /WIKI/EN/p0000042.txt");
}

// A file list in one letter case, a server that keeps the files in the
// other: the name is asked for once more in the other spelling.
struct SpellingCase {
    const char* name;
    const char* asked;
    const char* first;   // the first RETR
    const char* second;  // the second, or null when there is none
};

class SpellingTest : public RemoteSourceTest, public ::testing::WithParamInterface<SpellingCase> {};

TEST_P(SpellingTest, RefusedSpellingIsTriedOnceInTheOther) {
    const SpellingCase& c = GetParam();
    std::strcpy(settings.path, "/Wiki");
    ScriptedConnection& control = session();
    control.answer("227 Entering Passive Mode (127,0,0,1,39,16)").answer("550 No such file");
    net.expectConnection();
    if (c.second != nullptr) {
        serveFile(net, control, "the page");
    }
    ASSERT_TRUE(source.connect());
    StringSink sink;
    bool fetched = source.fetchToSink(c.asked, sink, "EN page");
    EXPECT_EQ(fetched, c.second != nullptr) << error.text();
    std::vector<std::string> sent = control.sentLines();
    std::vector<std::string> retr;
    for (const std::string& line : sent) {
        if (line.rfind("RETR ", 0) == 0) {
            retr.push_back(line.substr(5));
        }
    }
    std::vector<std::string> expected{c.first};
    if (c.second != nullptr) {
        expected.push_back(c.second);
        EXPECT_EQ(sink.bytes, "the page");
        EXPECT_FALSE(error.isSet()) << error.text();
    } else {
        EXPECT_EQ(std::string(error.text()),
                  std::string("Cannot download ") + c.first + ": 550 No such file");
    }
    EXPECT_EQ(retr, expected);
}

const SpellingCase spellingCases[] = {
    // Only the file name changes: the folders are the server's own.
    {"SmallLettersThenCapitals", "en/p0000042.txt", "/Wiki/en/p0000042.txt",
     "/Wiki/en/P0000042.TXT"},
    {"CapitalsThenSmallLetters", "EN/P0000042.TXT", "/Wiki/EN/P0000042.TXT",
     "/Wiki/EN/p0000042.txt"},
    {"MixedThenCapitals", "EN/P0000042.txt", "/Wiki/EN/P0000042.txt", "/Wiki/EN/P0000042.TXT"},
    {"NoLettersNoSecondTry", "EN/1234-567.890", "/Wiki/EN/1234-567.890", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Cases, SpellingTest, ::testing::ValuesIn(spellingCases), CaseNames());

TEST_F(RemoteSourceTest, EndlessTextStopsWhenTheBufferIsFull) {
    ScriptedConnection& control = session();
    control.answer("227 Entering Passive Mode (127,0,0,1,39,16)")
        .answer("150 Opening")
        .line("426 Connection closed; transfer aborted.");
    ScriptedConnection& endless = net.expectConnection();
    for (int i = 0; i < 500; ++i) {
        endless.data("GENERATION=7\r\n" + std::string(2000, '#'));
    }
    serveFile(net, control, "FORMAT=1\r\n");
    ASSERT_TRUE(source.connect());
    char text[512];
    EXPECT_EQ(source.fetchText("WIKI.INI", text, sizeof text), Outcome::fetched) << error.text();
    EXPECT_EQ(std::strlen(text), 511u);
    EXPECT_EQ(std::string(text, 14), "GENERATION=7\r\n");
    EXPECT_TRUE(endless.closed);
    EXPECT_LE(endless.receiveCalls, 2u);
    // The session is in step: the next file comes as it should.
    EXPECT_EQ(source.fetchText("EN/FILES.LST", text, sizeof text), Outcome::fetched)
        << error.text();
    EXPECT_STREQ(text, "FORMAT=1\r\n");
}

TEST_F(RemoteSourceTest, FailedDownloadKeepsItsReasonThroughTheQuit) {
    ScriptedConnection& control = session();
    control.answer("227 Entering Passive Mode (127,0,0,1,39,16)").answer("150 Opening");
    // Silent for 30.1 s, and the QUIT is never answered.
    net.expectConnection().data("par").silent(301).closeByPeer();
    ASSERT_TRUE(source.connect());
    StringSink sink;
    EXPECT_FALSE(source.fetchToSink("EN/P0000042.TXT", sink, "EN P0000042.TXT"));
    source.disconnect();
    EXPECT_STREQ(error.text(), "Transfer timed out");
    EXPECT_EQ(control.sentLines().back(), "QUIT");
}

TEST_F(RemoteSourceTest, PasswordInAnyReplyReachesNoMessage) {
    ScriptedConnection& control = session();
    control.answer("227 Entering Passive Mode (127,0,0,1,39,16)")
        .answer("150 Opening")
        .line(std::string("451 Read error for user reader, password ") + password);
    net.expectConnection().data("page").closeByPeer();
    ASSERT_TRUE(source.connect());
    StringSink sink;
    EXPECT_FALSE(source.fetchToSink("EN/P0000042.TXT", sink, "EN P0000042.TXT"));
    EXPECT_EQ(std::string(error.text()),
              "Transfer failed: 451 Read error for user reader, password ************");
    // The fixture checks the status lines and the error text once more.
}

TEST_F(RemoteSourceTest, ShutdownAndDisconnectWithoutConnectDoNothing) {
    source.disconnect();
    source.shutdown();
    EXPECT_EQ(net.starts, 0);
    EXPECT_EQ(net.stops, 0);
    EXPECT_TRUE(net.attempts.empty());
    EXPECT_TRUE(status.lines.empty());
    EXPECT_FALSE(error.isSet());
}

TEST_F(RemoteSourceTest, CtrlBreakLastsUntilTheUsersNextCommand) {
    ScriptedConnection& first = session();
    first.answer("227 Entering Passive Mode (127,0,0,1,39,16)")
        .answer("150 Opening")
        .line("226 Done");
    first.answer("221 Bye");
    net.expectConnection().data("par").pressBreak().data("tial").closeByPeer();
    ScriptedConnection& second = session();
    serveFile(net, second, "whole page");

    ASSERT_TRUE(source.connect());
    StringSink broken;
    EXPECT_FALSE(source.fetchToSink("EN/P0000001.TXT", broken, "EN P0000001.TXT"));
    EXPECT_STREQ(error.text(), "Interrupted");
    source.disconnect();
    EXPECT_TRUE(source.interrupted());

    // A second connection of the same command does not even try.
    error.clear();
    size_t attempts = net.attempts.size();
    EXPECT_FALSE(source.connect());
    EXPECT_STREQ(error.text(), "Interrupted");
    EXPECT_EQ(net.attempts.size(), attempts);

    // The user's next command is not cut short by the old key press.
    error.clear();
    source.clearInterrupt();
    EXPECT_FALSE(source.interrupted());
    ASSERT_TRUE(source.connect()) << error.text();
    StringSink whole;
    EXPECT_TRUE(source.fetchToSink("EN/P0000001.TXT", whole, "EN P0000001.TXT")) << error.text();
    EXPECT_EQ(whole.bytes, "whole page");
}

TEST_F(RemoteSourceTest, CtrlBreakWhileTheQuitIsAnsweredStopsTheNextConnection) {
    // SYNC looks at the export over one connection and downloads over the
    // next: the key pressed in between must stop the downloads.
    ScriptedConnection& check = session();
    serveFile(net, check, "FORMAT=1\r\n");
    check.awaitLine().pressBreak().silent(1000);
    session();
    ASSERT_TRUE(source.connect());
    char text[64];
    ASSERT_EQ(source.fetchText("WIKI.INI", text, sizeof text), Outcome::fetched);
    uint32_t before = clock.now;
    source.disconnect();
    EXPECT_LT(clock.now - before, 1000u) << "the QUIT answer is not waited for after the key";
    EXPECT_FALSE(error.isSet()) << error.text();
    size_t attempts = net.attempts.size();
    EXPECT_FALSE(source.connect());
    EXPECT_STREQ(error.text(), "Interrupted");
    EXPECT_EQ(net.attempts.size(), attempts);
}

TEST_F(RemoteSourceTest, CtrlBreakWhileResolvingSaysInterrupted) {
    net.resolveSucceeds = false;
    net.breakPressed = true;
    EXPECT_FALSE(source.connect());
    EXPECT_STREQ(error.text(), "Interrupted");
    EXPECT_EQ(net.stops, 1);
}

TEST_F(RemoteSourceTest, CtrlBreakDuringAnOperationIsNotForgottenWithinIt) {
    // Pressed while the files of one connection are fetched: the fetches
    // after it on the same connection fail too.
    ScriptedConnection& control = session();
    control.answer("227 Entering Passive Mode (127,0,0,1,39,16)")
        .answer("150 Opening")
        .line("226 Done");
    net.expectConnection().data("a").pressBreak().data("b").closeByPeer();
    ASSERT_TRUE(source.connect());
    char text[16];
    EXPECT_EQ(source.fetchText("A.TXT", text, sizeof text), Outcome::failed);
    EXPECT_EQ(source.fetchText("B.TXT", text, sizeof text), Outcome::failed);
    EXPECT_STREQ(error.text(), "Interrupted");
}

}  // namespace
