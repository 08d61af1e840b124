// The export over HTTP against scripted web servers: what each kind of
// answer makes of a fetch (the file, a missing file, a failure and its
// message), redirects, the login and where it goes, the proxy, the one
// connection that carries a session and is opened again when the server
// closed it, and the bounds that keep a hostile server from holding us.
#include "net/http_source.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_text.h"
#include "base/status_sink.h"
#include "settings/settings.h"
#include "tests/support/recording_sinks.h"
#include "tests/support/scripted_network.h"
#include "text/data_sink.h"

namespace {

const char* const password = "pw-0f-reader";
// Base64 of "reader:pw-0f-reader".
const char* const token = "cmVhZGVyOnB3LTBmLXJlYWRlcg==";

std::string ok(const std::string& body, const std::string& fields = "") {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + fields +
           "\r\n" + body;
}

std::string answer(const std::string& status, const std::string& fields = "") {
    return "HTTP/1.1 " + status + "\r\n" + fields + "Content-Length: 0\r\n\r\n";
}

class HttpSourceTest : public ::testing::Test {
protected:
    HttpSourceTest() {
        std::strcpy(settings.source, "http://wiki.example.org:8080/WIKI/");
        std::strcpy(settings.user, "reader");
        std::strcpy(settings.password, password);
        settings.loginGiven = true;
    }

    ~HttpSourceTest() override {
        for (const std::string& line : status.lines) {
            EXPECT_TRUE(line.find(password) == std::string::npos) << "a status line holds it";
        }
        EXPECT_TRUE(std::strstr(error.text(), password) == nullptr) << "the error holds it";
        EXPECT_TRUE(std::strstr(error.text(), token) == nullptr) << "the error holds the token";
    }

    void start() {
        ASSERT_TRUE(source.configure()) << error.text();
        ASSERT_TRUE(source.connect()) << error.text();
    }

    FakeClock clock;
    ScriptedNetwork net{clock, 100};
    Settings settings;
    RecordingStatus status;
    ErrorText error;
    HttpSource source{&net, &clock, &settings, &status, &error};
};

struct AnswerCase {
    const char* what;
    std::string bytes;  // the server's answer to the first request
    Outcome result;
    const char* text;  // the text fetched, or the error's
};

class HttpAnswerTest : public HttpSourceTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(HttpAnswerTest, AnswerToAFetch) {
    const AnswerCase& c = GetParam();
    net.expectConnection().awaitRequest().data(c.bytes).closeByPeer();
    start();
    char buffer[64];
    Outcome result = source.fetchText("WIKI.INI", buffer, sizeof buffer);
    EXPECT_EQ(static_cast<int>(c.result), static_cast<int>(result)) << error.text();
    EXPECT_STREQ(c.text, result == Outcome::fetched ? buffer : error.text());
    EXPECT_EQ("GET /WIKI/WIKI.INI HTTP/1.1", net.connection(0).sentLines().at(0));
}

const std::string longLine(1100, 'x');

std::string manyHeaders() {
    std::string fields;
    for (int i = 0; i < 101; ++i) {
        fields += "X-Line: " + std::to_string(i) + "\r\n";
    }
    return "HTTP/1.1 200 OK\r\n" + fields + "\r\n";
}

INSTANTIATE_TEST_SUITE_P(
    Answers, HttpAnswerTest,
    ::testing::Values(
        AnswerCase{"length", ok("FORMAT=1"), Outcome::fetched, "FORMAT=1"},
        AnswerCase{"chunked",
                   "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nFOR\r\n"
                   "5;name=value\r\nMAT=1\r\n0\r\nX-Trailer: 1\r\n\r\n",
                   Outcome::fetched, "FORMAT=1"},
        AnswerCase{"to the close", "HTTP/1.0 200 OK\r\n\r\nFORMAT=1", Outcome::fetched, "FORMAT=1"},
        AnswerCase{"interim first", "HTTP/1.1 100 Continue\r\n\r\n" + ok("FORMAT=1"),
                   Outcome::fetched, "FORMAT=1"},
        AnswerCase{"longer than the buffer", ok(std::string(100, 'a')), Outcome::fetched,
                   "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        AnswerCase{"404", answer("404 Not Found"), Outcome::missing,
                   "/WIKI/WIKI.INI is not on the server (404 Not Found)"},
        AnswerCase{"410", answer("410 Gone"), Outcome::missing,
                   "/WIKI/WIKI.INI is not on the server (410 Gone)"},
        AnswerCase{"soft 404", ok("<html>No such page</html>", "Content-Type: text/html\r\n"),
                   Outcome::missing,
                   "/WIKI/WIKI.INI is not on the server (a web page came instead)"},
        AnswerCase{"soft 404 in mixed case",
                   ok("<html>No such page</html>", "Content-Type: Text/HTML\r\n"), Outcome::missing,
                   "/WIKI/WIKI.INI is not on the server (a web page came instead)"},
        // Not read one way or the other: refused at once, not after the
        // 30 s a body of unknown length would wait for the close.
        AnswerCase{"blank before a colon", "HTTP/1.1 200 OK\r\nContent-Length : 8\r\n\r\nFORMAT=1",
                   Outcome::failed, "Bad HTTP answer: Content-Length : 8"},
        AnswerCase{"tab before a colon",
                   "HTTP/1.1 200 OK\r\nTransfer-Encoding\t: chunked\r\n\r\n8\r\nFORMAT=1",
                   Outcome::failed, "Bad HTTP answer: Transfer-Encoding?: chunked"},
        AnswerCase{"blank before the colon of a field not read",
                   "HTTP/1.1 200 OK\r\nContent-Length: 8\r\nServer : x\r\n\r\nFORMAT=1",
                   Outcome::fetched, "FORMAT=1"},
        AnswerCase{"503", answer("503 Service Unavailable"), Outcome::failed,
                   "HTTP error: 503 Service Unavailable"},
        AnswerCase{"control bytes", answer("500 Bad\x1b[2J"), Outcome::failed,
                   "HTTP error: 500 Bad?[2J"},
        AnswerCase{"password echoed", answer("403 no pw-0f-reader here"), Outcome::failed,
                   "HTTP error: 403 no ************ here"},
        AnswerCase{"not HTTP", "SSH-2.0-OpenSSH_9.2\r\n", Outcome::failed,
                   "Bad HTTP answer: SSH-2.0-OpenSSH_9.2"},
        AnswerCase{"status line over 1 KB", "HTTP/1.1 200 " + longLine + "\r\n\r\n",
                   Outcome::failed, "Bad HTTP answer: a status line over 1 KB"},
        AnswerCase{"header over 1 KB", "HTTP/1.1 200 OK\r\nX: " + longLine + "\r\n\r\n",
                   Outcome::failed, "Bad HTTP answer: a header line over 1 KB"},
        AnswerCase{"101 header lines", manyHeaders(), Outcome::failed,
                   "Bad HTTP answer: more than 100 header lines"},
        AnswerCase{"chunk past 32 bits",
                   "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n100000000\r\n",
                   Outcome::failed, "Bad HTTP answer: a chunk size past 32 bits"},
        AnswerCase{"chunk line over its limit",
                   "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1;" + longLine + "\r\n",
                   Outcome::failed, "Bad HTTP answer: a chunk-size line over its limit"},
        AnswerCase{"chunk size not hex",
                   "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", Outcome::failed,
                   "Bad HTTP answer: bad chunk size"},
        AnswerCase{"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nFORMAT",
                   Outcome::failed, "Download cut short: the server closed the connection"},
        AnswerCase{"chunks cut short",
                   "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nFORMAT",
                   Outcome::failed, "Download cut short: the server closed the connection"},
        AnswerCase{"compressed", ok("x", "Content-Encoding: gzip\r\n"), Outcome::failed,
                   "Bad HTTP answer: Content-Encoding: gzip"},
        AnswerCase{"other coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n",
                   Outcome::failed, "Bad HTTP answer: Transfer-Encoding: gzip"},
        AnswerCase{"two lengths",
                   "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd",
                   Outcome::failed, "Bad HTTP answer: bad Content-Length"},
        AnswerCase{"length past 32 bits", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n",
                   Outcome::failed, "Bad HTTP answer: Content-Length past 32 bits"},
        AnswerCase{"redirect without address", "HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n",
                   Outcome::failed, "HTTP error: 302 Found without an address"},
        AnswerCase{"closed at once", "", Outcome::failed, "Server closed the connection"}));

TEST_F(HttpSourceTest, SilentServersAndDrippedHeadsTimeOut) {
    // 20 s for a line, 60 s for the whole head however the lines come.
    net.expectConnection().awaitRequest().silent(250).closeByPeer();
    ScriptedConnection& dripping =
        net.expectConnection().awaitRequest().data("HTTP/1.1 200 OK\r\n");
    for (int i = 0; i < 80; ++i) {
        dripping.silent(100).data("X: y\r\n");
    }
    start();
    char buffer[64];
    EXPECT_EQ(Outcome::failed, source.fetchText("WIKI.INI", buffer, sizeof buffer));
    EXPECT_STREQ("Server does not answer", error.text());
    uint32_t before = clock.now;
    source.disconnect();
    ASSERT_TRUE(source.connect());
    EXPECT_EQ(Outcome::failed, source.fetchText("WIKI.INI", buffer, sizeof buffer));
    EXPECT_STREQ("Server does not answer", error.text());
    EXPECT_LE(clock.now - before, 61000u + 100u * 101u);
}

TEST_F(HttpSourceTest, OneConnectionCarriesTheSessionAndIsOpenedAgainWhenClosed) {
    net.expectConnection()
        .awaitRequest()
        .data(ok("FORMAT=1"))
        .awaitRequest()
        .data("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n")
        .awaitRequest()
        .data(answer("404 Not Found") + "trailing")  // the body says 0: a stray byte
        .closeByPeer();
    net.expectConnection().awaitRequest().data(ok("third")).closeByPeer();
    start();
    char buffer[64];
    ASSERT_EQ(Outcome::fetched, source.fetchText("WIKI.INI", buffer, sizeof buffer));
    ASSERT_EQ(Outcome::fetched, source.fetchText("EN/FILES.LST", buffer, sizeof buffer));
    EXPECT_STREQ("ab", buffer);
    EXPECT_EQ(Outcome::missing, source.fetchText("EN/INDEX.TXT", buffer, sizeof buffer));
    // The server has closed; the next request goes out on a new connection
    // without a word to the user.
    size_t notes = status.lines.size();
    ASSERT_EQ(Outcome::fetched, source.fetchText("EN/INDEX.TXT", buffer, sizeof buffer))
        << error.text();
    EXPECT_STREQ("third", buffer);
    EXPECT_EQ(notes, status.lines.size());
    EXPECT_EQ(2u, net.connectionCount());
    EXPECT_EQ(8080, net.connection(0).port);
    source.disconnect();
    EXPECT_EQ(0, net.openConnections());
}

TEST_F(HttpSourceTest, ARequestThatMeetsTheServersCloseGoesOutOnceMore) {
    // The server closed the kept connection just as the request went out.
    net.expectConnection().awaitRequest().data(ok("one")).awaitRequest().closeByPeer();
    net.expectConnection().awaitRequest().data(ok("two"));
    start();
    char buffer[64];
    ASSERT_EQ(Outcome::fetched, source.fetchText("WIKI.INI", buffer, sizeof buffer));
    ASSERT_EQ(Outcome::fetched, source.fetchText("WIKI.INI", buffer, sizeof buffer))
        << error.text();
    EXPECT_STREQ("two", buffer);
}

TEST_F(HttpSourceTest, TheLoginGoesToTheSourcesHostOnly) {
    net.expectConnection()
        .awaitRequest()
        .data(answer("301 Moved", "Location: /NEW/WIKI.INI\r\n"))
        .awaitRequest()
        .data(answer("302 Found", "Location: http://cdn.example.net/x/WIKI.INI\r\n"));
    net.expectConnection().awaitRequest().data(ok("FORMAT=1"));
    start();
    char buffer[64];
    ASSERT_EQ(Outcome::fetched, source.fetchText("WIKI.INI", buffer, sizeof buffer))
        << error.text();
    std::vector<std::string> first = net.connection(0).sentLines();
    EXPECT_EQ("GET /WIKI/WIKI.INI HTTP/1.1", first.at(0));
    EXPECT_EQ("Host: wiki.example.org:8080", first.at(1));
    const std::string login = std::string("Authorization: Basic ") + token;
    const std::string sent0 = net.connection(0).sent();
    EXPECT_EQ(2, std::count(first.begin(), first.end(), login));
    EXPECT_NE(std::string::npos, sent0.find("GET /NEW/WIKI.INI HTTP/1.1"));
    const std::string sent1 = net.connection(1).sent();
    EXPECT_EQ(0u, sent1.find("GET /x/WIKI.INI HTTP/1.1\r\nHost: cdn.example.net\r\n"));
    EXPECT_EQ(std::string::npos, sent1.find("Authorization"));
    EXPECT_EQ("cdn.example.net", net.resolvedName);
    EXPECT_EQ(80, net.connection(1).port);
}

TEST_F(HttpSourceTest, NoLoginIsSentWhenTheSettingsGiveNone) {
    settings.loginGiven = false;
    net.expectConnection().awaitRequest().data(ok("FORMAT=1"));
    start();
    char buffer[64];
    ASSERT_EQ(Outcome::fetched, source.fetchText("WIKI.INI", buffer, sizeof buffer));
    EXPECT_EQ(std::string::npos, net.connection(0).sent().find("Authorization"));
}

struct RedirectCase {
    const char* what;
    std::vector<std::string> locations;
    const char* message;
};

class HttpRedirectTest : public HttpSourceTest,
                         public ::testing::WithParamInterface<RedirectCase> {};

TEST_P(HttpRedirectTest, RefusedRedirects) {
    const RedirectCase& c = GetParam();
    ScriptedConnection& server = net.expectConnection();
    for (const std::string& location : c.locations) {
        server.awaitRequest().data(answer("301 Moved", "Location: " + location + "\r\n"));
    }
    start();
    char buffer[64];
    EXPECT_EQ(Outcome::failed, source.fetchText("WIKI.INI", buffer, sizeof buffer));
    EXPECT_STREQ(c.message, error.text());
    EXPECT_EQ(1u, net.connectionCount());
}

INSTANTIATE_TEST_SUITE_P(
    Redirects, HttpRedirectTest,
    ::testing::Values(
        RedirectCase{"https",
                     {"https://wiki.example.org/WIKI/WIKI.INI"},
                     "Redirect to https (needs PROXY): https://wiki.example.org/WIKI/WIKI.INI"},
        RedirectCase{"ftp",
                     {"ftp://wiki.example.org/WIKI.INI"},
                     "Redirect to another scheme: ftp://wiki.example.org/WIKI.INI"},
        RedirectCase{"to itself", {"/WIKI/WIKI.INI"}, "Redirect loop: /WIKI/WIKI.INI"},
        RedirectCase{"round two", {"a", "WIKI.INI"}, "Redirect loop: WIKI.INI"},
        RedirectCase{"six", {"1", "2", "3", "4", "5", "6"}, "More than 5 redirects: 6"},
        RedirectCase{"login in it",
                     {"http://u:pw@evil.example/"},
                     "Bad redirect: http://u:pw@evil.example/"}));

struct RedirectHostCase {
    const char* what;
    bool resolves;
    const char* message;
};

class HttpRedirectHostTest : public HttpSourceTest,
                             public ::testing::WithParamInterface<RedirectHostCase> {};

// A server can send the reader to a host named after the password it was
// given; the name is shown in the status line and in the error, blotted.
// The fixture checks every status line and the error for the password.
TEST_P(HttpRedirectHostTest, AHostNamedAfterThePasswordIsBlotted) {
    const RedirectHostCase& c = GetParam();
    net.expectConnection().awaitRequest().data(
        answer("302 Found", "Location: http://pw-0f-reader.invalid/WIKI.INI\r\n"));
    if (!c.resolves) {
        net.unknownName = "pw-0f-reader.invalid";
    }
    start();
    char buffer[64];
    EXPECT_EQ(Outcome::failed, source.fetchText("WIKI.INI", buffer, sizeof buffer));
    EXPECT_STREQ(c.message, error.text());
    EXPECT_EQ("pw-0f-reader.invalid", net.resolvedName);
    const std::string blotted = "************.invalid";
    EXPECT_NE(status.lines.end(),
              std::find(status.lines.begin(), status.lines.end(), "Resolving " + blotted));
}

INSTANTIATE_TEST_SUITE_P(
    Redirects, HttpRedirectHostTest,
    ::testing::Values(RedirectHostCase{"unknown", false, "Cannot resolve ************.invalid"},
                      RedirectHostCase{"refused", true,
                                       "Cannot connect to ************.invalid:80"}));

TEST_F(HttpSourceTest, RelativeRedirectsAreFollowedFromTheFolderAskedFor) {
    net.expectConnection()
        .awaitRequest()
        .data(answer("307 Temporary", "Location: ../OLD/p0000042.txt\r\n"))
        .awaitRequest()
        .data(ok("page"));
    start();
    StringSink sink;
    ASSERT_TRUE(source.fetchToSink("EN/P0000042.TXT", sink, "EN P0000042.TXT")) << error.text();
    EXPECT_EQ("page", sink.bytes);
    EXPECT_NE(std::string::npos, net.connection(0).sent().find("GET /WIKI/EN/../OLD/p0000042.txt"));
}

TEST_F(HttpSourceTest, AMissingFileIsAskedForInTheOtherLetterCase) {
    net.expectConnection()
        .awaitRequest()
        .data(answer("404 Not Found"))
        .awaitRequest()
        .data(ok("page"))
        .awaitRequest()
        .data(answer("404 Not Found"))
        .awaitRequest()
        .data(ok("<html></html>", "Content-Type: text/html; charset=utf-8\r\n"));
    start();
    StringSink sink;
    ASSERT_TRUE(source.fetchToSink("EN/P0000042.TXT", sink, "EN P0000042.TXT")) << error.text();
    EXPECT_EQ("page", sink.bytes);
    EXPECT_NE(std::string::npos, net.connection(0).sent().find("GET /WIKI/EN/p0000042.txt "));
    StringSink missing;
    EXPECT_FALSE(source.fetchToSink("EN/P0000043.TXT", missing, "EN P0000043.TXT"));
    EXPECT_STREQ("Cannot download /WIKI/EN/P0000043.TXT: 404 Not Found", error.text());
    EXPECT_EQ("", missing.bytes);
}

TEST_F(HttpSourceTest, ALengthAboveTheListedSizeIsRefusedBeforeTheBody) {
    net.expectConnection().awaitRequest().data(ok(std::string(5000, 'x')));
    start();
    StringSink sink(2048);
    EXPECT_FALSE(source.fetchToSink("EN/P0000042.TXT", sink, "EN P0000042.TXT"));
    EXPECT_STREQ("EN/P0000042.TXT: the server has 5000 bytes, the list 2048", error.text());
    EXPECT_EQ("", sink.bytes);
    EXPECT_EQ(0, net.openConnections());
}

TEST_F(HttpSourceTest, AWholeFileHasADeadline) {
    // 2 KB listed: a minute and eight seconds, however steadily it drips.
    ScriptedConnection& server = net.expectConnection().awaitRequest().data(
        "HTTP/1.1 200 OK\r\nContent-Length: 2048\r\n\r\n");
    for (int i = 0; i < 2048; ++i) {
        server.silent(5).data("x");
    }
    start();
    StringSink sink(2048);
    EXPECT_FALSE(source.fetchToSink("EN/P0000042.TXT", sink, "EN P0000042.TXT"));
    EXPECT_STREQ("Transfer timed out", error.text());
    EXPECT_LT(sink.bytes.size(), 2048u);
}

TEST_F(HttpSourceTest, ProgressIsReportedWithTheByteCount) {
    ScriptedConnection& server = net.expectConnection().awaitRequest().data(
        "HTTP/1.1 200 OK\r\nContent-Length: 6000\r\n\r\n");
    for (int i = 0; i < 6; ++i) {
        server.silent(6).data(std::string(1000, 'x'));
    }
    start();
    StringSink sink;
    ASSERT_TRUE(source.fetchToSink("EN/P0000042.TXT", sink, "EN P0000042.TXT"));
    EXPECT_EQ("Connecting to wiki.example.org", status.lines.at(1));
    EXPECT_NE(status.lines.end(),
              std::find(status.lines.begin(), status.lines.end(), "EN P0000042.TXT  2000 bytes"));
}

TEST_F(HttpSourceTest, CtrlBreakEndsAWait) {
    net.expectConnection().awaitRequest().data("HTTP/1.1 200 OK\r\n").pressBreak().silent(1000);
    start();
    char buffer[64];
    EXPECT_EQ(Outcome::failed, source.fetchText("WIKI.INI", buffer, sizeof buffer));
    EXPECT_STREQ("Interrupted", error.text());
}

TEST_F(HttpSourceTest, TheProxyGetsWholeAddressesAndHttpsIsItsAlone) {
    std::strcpy(settings.source, "https://secure.example.org/wiki");
    EXPECT_FALSE(source.configure());
    EXPECT_STREQ("SOURCE is https: set PROXY to a proxy that speaks TLS for the PC", error.text());
    std::strcpy(settings.proxy, "proxy.lan:3128");
    net.expectConnection()
        .awaitRequest()
        .data(answer("301 Moved", "Location: http://secure.example.org/wiki/WIKI.INI\r\n"))
        .awaitRequest()
        .data(answer("301 Moved", "Location: https://mirror.example.org/WIKI.INI\r\n"))
        .awaitRequest()
        .data(ok("FORMAT=1"));
    start();
    EXPECT_EQ("proxy.lan", net.resolvedName);
    EXPECT_EQ(3128, net.connection(0).port);
    char buffer[64];
    EXPECT_EQ(Outcome::failed, source.fetchText("WIKI.INI", buffer, sizeof buffer));
    EXPECT_STREQ("Redirect from https to http: http://secure.example.org/wiki/WIKI.INI",
                 error.text());
    ASSERT_EQ(Outcome::fetched, source.fetchText("WIKI.INI", buffer, sizeof buffer))
        << error.text();
    const std::string sent = net.connection(0).sent();
    EXPECT_EQ(0u, sent.find("GET https://secure.example.org/wiki/WIKI.INI HTTP/1.1\r\n"
                            "Host: secure.example.org\r\n"));
    EXPECT_NE(std::string::npos, sent.find("GET https://mirror.example.org/WIKI.INI HTTP/1.1\r\n"
                                           "Host: mirror.example.org\r\nUser-Agent: QUARVEL\r\n"
                                           "Accept: */*\r\n\r\n"));
    EXPECT_EQ(std::string::npos, sent.find("Proxy-Authorization"));
    EXPECT_EQ(1u, net.connectionCount());
}

struct SettingCase {
    const char* source;
    const char* proxy;
    const char* message;
};

TEST_F(HttpSourceTest, SettingsThatCannotBeUsedAreRefusedAtStart) {
    const SettingCase cases[] = {
        // A login is never shown, not even the one written into a setting.
        {"http://user:pw@host/", "", "SOURCE holds a login: put it in USER and PASSWORD"},
        {"http://reader:pw-0f-reader@[::1]/", "",
         "SOURCE holds a login: put it in USER and PASSWORD"},
        {"http://host/", "u:secret@proxy.lan:3128",
         "PROXY must be host:port: ********@proxy.lan:3128"},
        {"http://host/", "http://u:secret@proxy.lan:3128/",
         "PROXY must be host:port: http://********@proxy.lan:3128/"},
        {"http://[::1]/", "", "SOURCE: not a web address: http://[::1]/"},
        {"http://host:99999/", "", "SOURCE: not a web address: http://host:99999/"},
        {"http:///WIKI", "", "SOURCE: not a web address: http:///WIKI"},
        {"http://host/?x=1", "", "SOURCE: not a web address: http://host/?x=1"},
        {"http://host/", "proxy.lan", "PROXY must be host:port: proxy.lan"},
        {"http://host/", "proxy.lan:x", "PROXY must be host:port: proxy.lan:x"},
        {"http://host/", "https://proxy.lan:3128",
         "PROXY must be host:port: https://proxy.lan:3128"},
    };
    for (const SettingCase& c : cases) {
        std::strcpy(settings.source, c.source);
        std::strcpy(settings.proxy, c.proxy);
        EXPECT_FALSE(source.configure()) << c.source;
        EXPECT_STREQ(c.message, error.text());
    }
    std::strcpy(settings.proxy, "http://proxy.lan:3128/");
    EXPECT_TRUE(source.configure()) << error.text();
    EXPECT_EQ(0, net.starts);
}

}  // namespace
