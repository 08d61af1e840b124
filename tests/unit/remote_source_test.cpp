// The remote export source over a scripted network: when the network
// starts and the server is resolved, what the user is told, remote paths,
// refusals, and the Ctrl-Break flag that each operation starts clear.
#include "net/remote_source.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_text.h"
#include "base/status_sink.h"
#include "settings/settings.h"
#include "tests/support/scripted_network.h"
#include "text/data_sink.h"

namespace {

// The fixture's destructor searches the remaining status lines and the error text for this value,
// so it must not turn up by chance in a message that a test expects.
const char* const password = "pw-0f-reader";

class RecordingStatus : public StatusSink {
public:
    void status(const char* text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

class StringSink : public DataSink {
public:
    // Accepts each piece, so a failed fetchToSink in these tests comes from the network side.
    // Appending by length keeps zero bytes too.
    bool write(const void* data, uint16_t length, ErrorText&) override {
        bytes.append(static_cast<const char*>(data), length);
        return true;
    }
    std::string bytes;
};

// A test queues the connections it needs before the call that opens them, in the order of opening:
// the control connection first, then the data connection of the file fetched over it.
class RemoteSourceTest : public ::testing::Test {
protected:
    // The source member already holds its pointer to settings when this body fills them in, so
    // RemoteSource has to read them when it connects or fetches, not when it is constructed. The
    // port differs from the default 21, so a match on 2121 proves that the setting was used.
    RemoteSourceTest() {
        std::strcpy(settings.server, "ftp.example.org");
        settings.port = 2121;
        std::strcpy(settings.user, "reader");
        std::strcpy(settings.password, password);
        std::strcpy(settings.path, "/WIKI");
    }

    // Runs after the body of each test built on this fixture. The members are still alive here,
    // because they are destroyed after the destructor's body.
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
        // The greeting is a line() because a server sends it unprompted; each answer() is for a
        // command, here the user name, the password and the transfer type. Tests add further
        // replies through the returned reference and read sentLines() from it after queueing more
        // connections, so it has to stay valid while the network's list grows.
        return net.expectConnection()
            .line("220 Welcome")
            .answer("331 Password required")
            .answer("230 Logged in")
            .answer("200 Type set to I");
    }

    // PASV and RETR for one file, with the data connection that brings it.
    static void serveFile(ScriptedNetwork& network, ScriptedConnection& control,
                          const std::string& body) {
        // In the reply to PASV the last two numbers give the port: 39 * 256 + 16 = 10000. The 226
        // is a line() and not an answer(), since it follows the end of the data and no command
        // asks for it.
        control.answer("227 Entering Passive Mode (127,0,0,1,39,16)")
            .answer("150 Opening")
            .line("226 Done");
        // With no length sent ahead, the peer's close is what marks the end of the file.
        network.expectConnection().data(body).closeByPeer();
    }

    FakeClock clock;
    ScriptedNetwork net{clock, 100};
    Settings settings;
    RecordingStatus status;
    ErrorText error;
    // Declared after everything it points to, so it is built last and destroyed first. In the same
    // way net comes after the clock it refers to.
    RemoteSource source{&net, &clock, &settings, &status, &error};
};

TEST_F(RemoteSourceTest, FirstConnectResolvesAndLaterOnesOnlyConnect) {
    session().answer("221 Bye");
    // The second farewell is for shutdown(), which finds this connection still open.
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
    // No resolving line this time: the address found by the first connect is used again. The
    // counters below run over both connects, so a single start means that disconnect() left the
    // network running; shutdown() is what stops it.
    EXPECT_EQ(status.lines, (std::vector<std::string>{"Connecting to ftp.example.org"}));
    EXPECT_EQ(net.starts, 1);
    EXPECT_EQ(net.resolves, 1);

    source.shutdown();
    EXPECT_EQ(net.stops, 1);
    EXPECT_EQ(net.openConnections(), 0);
}

TEST_F(RemoteSourceTest, StartFailureIsReportedInTheServicesWords) {
    net.startMessage = "Cannot start TCP/IP (packet driver loaded?)";
    EXPECT_FALSE(source.connect());
    EXPECT_STREQ(error.text(), "Cannot start TCP/IP (packet driver loaded?)");
    // Starting comes before everything else: when it fails, no name is looked up and no status
    // line is shown.
    EXPECT_EQ(net.resolves, 0);
    EXPECT_TRUE(status.lines.empty());
    // The next operation tries again.
    net.startMessage = nullptr;
    session();
    EXPECT_TRUE(source.connect()) << error.text();
    // The failed start is counted as well, hence 2.
    EXPECT_EQ(net.starts, 2);
}

TEST_F(RemoteSourceTest, UnresolvedServerStopsTheNetworkAgain) {
    net.resolveSucceeds = false;
    EXPECT_FALSE(source.connect());
    EXPECT_STREQ(error.text(), "Cannot resolve ftp.example.org");
    // A failed lookup undoes the start, so the next connect begins from nothing: it starts the
    // network a second time and resolves the name again.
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
    // This script belongs to the first connect and the session() after it to the second. The 221
    // is there for a QUIT after the refused password.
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
    // Unlike a failed lookup, a refused login keeps the address, so the retry goes straight to
    // connecting.
    EXPECT_EQ(status.lines, (std::vector<std::string>{"Connecting to ftp.example.org"}));
    EXPECT_EQ(net.stops, 0);
}

TEST_F(RemoteSourceTest, MissingFileIsNamedWithItsFullPath) {
    ScriptedConnection& control = session();
    control.answer("227 Entering Passive Mode (127,0,0,1,39,16)")
        .answer("550 WIKI.INI: No such file");
    // The data connection has to be queued although no byte will come over it, because PASV is
    // settled before the server refuses RETR.
    net.expectConnection();
    ASSERT_TRUE(source.connect());
    char text[64];
    // A plain no from the server gives refused; a transfer that breaks off gives failed, as
    // FailedTransferGivesTwo shows.
    EXPECT_EQ(source.fetchText("WIKI.INI", text, sizeof text), RemoteSource::refused);
    EXPECT_STREQ(error.text(), "/WIKI/WIKI.INI is not on the server");
    EXPECT_EQ(control.sentLines().back(), "RETR /WIKI/WIKI.INI");
}

TEST_F(RemoteSourceTest, TextLongerThanTheBufferIsCut) {
    ScriptedConnection& control = session();
    serveFile(net, control, "FORMAT=1\r\nGENERATION=42\r\n");
    ASSERT_TRUE(source.connect());
    char text[12];
    // The fill makes a missing terminator visible. Of the 25 characters sent, 11 fit beside the
    // terminator: the 8 of FORMAT=1, CR, LF and the G. A cut text still counts as fetched.
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(source.fetchText("WIKI.INI", text, sizeof text), RemoteSource::fetched);
    EXPECT_STREQ(text, "FORMAT=1\r\nG");
}

// The folder setting and the name inside the export make the path that
// RETR asks for.
struct RemotePathCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    const char* folder;
    const char* file;
    const char* retr;
};

class RemotePathTest : public RemoteSourceTest,
                       public ::testing::WithParamInterface<RemotePathCase> {};

TEST_P(RemotePathTest, FolderAndNameMakeTheRetrPath) {
    const RemotePathCase& c = GetParam();
    // Replaces the folder set by the base fixture. It has to happen before the fetch, which builds
    // the path.
    std::strcpy(settings.path, c.folder);
    ScriptedConnection& control = session();
    serveFile(net, control, "x");
    ASSERT_TRUE(source.connect());
    char text[8];
    EXPECT_EQ(source.fetchText(c.file, text, sizeof text), RemoteSource::fetched);
    EXPECT_EQ(control.sentLines().back(), c.retr);
}

const RemotePathCase remotePathCases[] = {
    {"EmptyFolderStillGivesALeadingSlash", "", "WIKI.INI", "RETR /WIKI.INI"},
    {"FolderWithTrailingSlashIsNotDoubled", "/pub/wiki/", "EN/INDEX.TXT",
     "RETR /pub/wiki/EN/INDEX.TXT"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RemotePathTest, ::testing::ValuesIn(remotePathCases),
                         [](const ::testing::TestParamInfo<RemotePathCase>& info) {
                             return info.param.name;
                         });

TEST_F(RemoteSourceTest, OverlongNameIsCutToThePathBuffer) {
    std::string folder(79, 'f');
    std::strcpy(settings.path, folder.c_str());
    ScriptedConnection& control = session();
    control.answer("227 Entering Passive Mode (127,0,0,1,39,16)").answer("550 No");
    net.expectConnection();
    ASSERT_TRUE(source.connect());
    char text[8];
    std::string name(200, 'n');
    EXPECT_EQ(source.fetchText(name.c_str(), text, sizeof text), RemoteSource::refused);
    // The whole path would be 79 + 1 + 200 = 280 characters. RETR carries the first 159: the
    // folder, the slash and 79 letters of the name.
    std::string path = folder + "/" + name;
    EXPECT_EQ(control.sentLines().back(), "RETR " + path.substr(0, 159));
    // The message has a limit of its own, 79 characters. The folder alone fills it here, so the
    // closing words are lost.
    EXPECT_EQ(std::string(error.text()),
              (path.substr(0, 159) + " is not on the server").substr(0, 79));
}

TEST_F(RemoteSourceTest, FailedTransferGivesTwo) {
    ScriptedConnection& control = session();
    control.answer("227 Entering Passive Mode (127,0,0,1,39,16)").answer("150 Opening");
    // Some bytes arrive before the connection breaks; they must not make the result count as
    // fetched.
    net.expectConnection().data("FORMAT").fail();
    ASSERT_TRUE(source.connect());
    char text[64];
    EXPECT_EQ(source.fetchText("WIKI.INI", text, sizeof text), RemoteSource::failed);
    EXPECT_STREQ(error.text(), "Data connection error");
}

TEST_F(RemoteSourceTest, DownloadReportsItsBytesUnderTheLabel) {
    ScriptedConnection& control = session();
    control.answer("227 Entering Passive Mode (127,0,0,1,39,16)")
        .answer("150 Opening")
        .line("226 Done");
    ScriptedConnection& data = net.expectConnection();
    // Eight pieces of 1000 bytes make 8000, yet a single progress line is expected, at 6000. The
    // end of the transfer adds no line with the total.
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

TEST_F(RemoteSourceTest, RefusedDownloadCarriesTheServersLine) {
    ScriptedConnection& control = session();
    control.answer("227 Entering Passive Mode (127,0,0,1,39,16)").answer("550 Permission denied");
    net.expectConnection();
    ASSERT_TRUE(source.connect());
    StringSink sink;
    EXPECT_FALSE(source.fetchToSink("EN/P0000042.TXT", sink, "EN P0000042.TXT"));
    // Here the server's own reply is passed on after the full path, whereas fetchText words a 550
    // itself as "is not on the server".
    EXPECT_STREQ(error.text(), "Cannot download /WIKI/EN/P0000042.TXT: 550 Permission denied");
}

TEST_F(RemoteSourceTest, ShutdownAndDisconnectWithoutConnectDoNothing) {
    // Neither call may take a started network for granted: a stop without a start would show up in
    // net.stops.
    source.disconnect();
    source.shutdown();
    EXPECT_EQ(net.starts, 0);
    EXPECT_EQ(net.stops, 0);
    EXPECT_TRUE(net.attempts.empty());
    EXPECT_TRUE(status.lines.empty());
    EXPECT_FALSE(error.isSet());
}

TEST_F(RemoteSourceTest, CtrlBreakEndsOnlyTheOperationItWasPressedIn) {
    ScriptedConnection& first = session();
    first.answer("227 Entering Passive Mode (127,0,0,1,39,16)")
        .answer("150 Opening")
        .line("226 Done");
    first.answer("221 Bye");
    // The key is pressed between two pieces, so the fetch has to fail although the rest of the
    // file is waiting and the peer closes normally.
    net.expectConnection().data("par").pressBreak().data("tial").closeByPeer();
    ScriptedConnection& second = session();
    serveFile(net, second, "whole page");

    ASSERT_TRUE(source.connect());
    StringSink broken;
    EXPECT_FALSE(source.fetchToSink("EN/P0000001.TXT", broken, "EN P0000001.TXT"));
    EXPECT_STREQ(error.text(), "Interrupted");
    source.disconnect();
    // Neither the failed fetch nor disconnect() clears the flag. The connect() below has to do it,
    // or the second download would end as Interrupted too.
    EXPECT_TRUE(net.interrupted());

    // The user's next operation is not cut short by the old key press.
    error.clear();
    int clearsBefore = net.clears;
    ASSERT_TRUE(source.connect()) << error.text();
    EXPECT_GT(net.clears, clearsBefore);
    StringSink whole;
    EXPECT_TRUE(source.fetchToSink("EN/P0000001.TXT", whole, "EN P0000001.TXT")) << error.text();
    EXPECT_EQ(whole.bytes, "whole page");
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
    EXPECT_EQ(source.fetchText("A.TXT", text, sizeof text), RemoteSource::failed);
    // Nothing is queued for this file, neither replies nor a data connection. If fetchText cleared
    // the flag itself, the key press would be forgotten between two files of one operation.
    EXPECT_EQ(source.fetchText("B.TXT", text, sizeof text), RemoteSource::failed);
    EXPECT_STREQ(error.text(), "Interrupted");
}

}  // namespace
