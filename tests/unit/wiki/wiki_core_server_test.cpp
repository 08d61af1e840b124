// The wiki core over the real remote source and FTP client, on scripted
// servers that misbehave: a page that never ends, a file list in small
// letters on a server that keeps capitals, names with control bytes.  The
// cache is in memory; the clock moves 100 ms with every receive.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/error_text.h"
#include "base/status_sink.h"
#include "net/remote_source.h"
#include "settings/settings.h"
#include "store/cache_store.h"
#include "store/own_files.h"
#include "store/page_index.h"
#include "tests/support/list_line.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/scripted_network.h"
#include "text/crc32.h"
#include "wiki/wiki_core.h"

namespace {

// The pages a download fetched, or -1 when it failed.
int fetchedPages(const PageDownload& download) {
    return download.done ? download.fetched : -1;
}

class QuietStatus : public StatusSink {
public:
    void status(const char* text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

const std::string pageOne = "TITLE=One\nURL=\n\nThe first page.\n";
const std::string pageTwo = "TITLE=Two\nURL=\n\nThe second page, a little longer.\n";

class WikiCoreServerTest : public ::testing::Test {
protected:
    WikiCoreServerTest()
        : indexText(40000, '\0'),
          fileList(WikiCore::listSize, '\0'),
          transfer(WikiCore::listSize, '\0'),
          exportText(512, '\0'),
          pageIndex(&indexText[0]),
          remote(&net, &clock, &settings, &status, &error),
          store(&files, &error),
          core(&remote, &store, &pageIndex, buffers(), &settings, &status, &error) {
        core.chooseLanguage("EN");
        std::strcpy(settings.server, "ftp.example.org");
        std::strcpy(settings.path, "/WIKI");
        store.setFolder("C:\\CACHE");
        files.addFolder("C:\\CACHE\\EN");
    }

    WikiBuffers buffers() {
        WikiBuffers group;
        group.fileList = &fileList[0];
        group.transfer = &transfer[0];
        group.exportText = &exportText[0];
        return group;
    }

    // The cache holds the export files of a language whose list is given;
    // its pages are missing.
    // The export files agree with each other, so that nothing is fetched
    // again before the page.
    void cacheWithList(const std::string& list) {
        const std::string index =
            "1\t0\t0\t1700000000\tEN\t/one\tOne\n2\t0\t0\t1700000000\tEN\t/two\tTwo\n";
        files.addFile("C:\\CACHE\\EN\\FILES.LST", listLine("INDEX.TXT", index) + list);
        files.addFile("C:\\CACHE\\EN\\WIKI.INI", "FORMAT=1\nGENERATION=3\nLANGUAGES=EN\n");
        files.addFile("C:\\CACHE\\EN\\INDEX.TXT", index);
        core.openCached();
    }

    // A server that lets the reader in.
    ScriptedConnection& session() {
        return net.expectConnection()
            .line("220 Welcome")
            .answer("331 Password required")
            .answer("230 Logged in")
            .answer("200 Type set to I");
    }

    // PASV and the answer to RETR; a data connection when the file comes.
    void refuse(ScriptedConnection& control) {
        control.answer("227 Entering Passive Mode (127,0,0,1,39,16)").answer("550 No such file");
        net.expectConnection();
    }
    void serve(ScriptedConnection& control, const std::string& body) {
        control.answer("227 Entering Passive Mode (127,0,0,1,39,16)")
            .answer("150 Opening")
            .line("226 Done");
        net.expectConnection().data(body).closeByPeer();
    }

    static std::vector<std::string> retrLines(const ScriptedConnection& control) {
        std::vector<std::string> found;
        for (const std::string& line : control.sentLines()) {
            if (line.rfind("RETR ", 0) == 0) {
                found.push_back(line.substr(5));
            }
        }
        return found;
    }

    bool isCached(const char* name) const {
        return files.hasFile((std::string("C:\\CACHE\\EN\\") + name).c_str());
    }
    // No download file is left in the cache, under any of its names.
    bool noDownloadLeft() const { return files.namesWhere(OwnFiles::isDownload).empty(); }

    FakeClock clock;
    ScriptedNetwork net{clock, 100};
    MemoryFileSystem files;
    ErrorText error;
    Settings settings;
    QuietStatus status;
    std::string indexText, fileList, transfer, exportText;
    PageIndex pageIndex;
    RemoteSource remote;
    CacheStore store;
    WikiCore core;
};

// --- A page that never ends ---------------------------------------------

TEST_F(WikiCoreServerTest, EndlessPageStopsAtItsListedSize) {
    cacheWithList(listLine("P0000001.TXT", pageOne));
    ScriptedConnection& control = session();
    control.answer("227 Entering Passive Mode (127,0,0,1,39,16)")
        .answer("150 Opening")
        .line("426 Connection closed; transfer aborted.")
        .answer("221 Bye");
    ScriptedConnection& endless = net.expectConnection();
    for (int i = 0; i < 2000; ++i) {
        endless.data(std::string(2048, 'E'));
    }
    files.resetCounters();

    EXPECT_FALSE(core.fetchPageFile(1));
    EXPECT_STREQ(error.text(), "EN/P0000001.TXT: bad checksum");
    EXPECT_FALSE(isCached("P0000001.TXT"));
    EXPECT_TRUE(noDownloadLeft());
    EXPECT_EQ(files.bytesWritten, 0u) << "not one byte past the listed size was written";
    EXPECT_TRUE(endless.closed);
    EXPECT_LE(endless.receiveCalls, 2u);
    EXPECT_EQ(net.openConnections(), 0);
}

TEST_F(WikiCoreServerTest, PageOneByteLongerThanListedKeepsNothing) {
    cacheWithList(listLine("P0000001.TXT", pageOne));
    ScriptedConnection& control = session();
    serve(control, pageOne + "!");
    control.answer("221 Bye");
    EXPECT_FALSE(core.fetchPageFile(1));
    EXPECT_STREQ(error.text(), "EN/P0000001.TXT: bad checksum");
    EXPECT_FALSE(isCached("P0000001.TXT"));
    EXPECT_TRUE(noDownloadLeft());
}

// --- Names in small letters ---------------------------------------------

TEST_F(WikiCoreServerTest, SyncAndAPageOpenAskForTheSameNameAndTryTheOtherSpelling) {
    // A list in small letters on a server that keeps its files in capitals.
    std::string list = listLine("p0000001.txt", pageOne) + listLine("p0000002.txt", pageTwo);
    cacheWithList(list);

    // A page opened by its number.
    ScriptedConnection& open = session();
    refuse(open);
    serve(open, pageOne);
    open.answer("221 Bye");
    EXPECT_TRUE(core.ensurePageFile(1)) << error.text();
    EXPECT_EQ(retrLines(open),
              (std::vector<std::string>{"/WIKI/EN/p0000001.txt", "/WIKI/EN/P0000001.TXT"}));
    EXPECT_EQ(files.content("C:\\CACHE\\EN\\P0000001.TXT"), pageOne);

    // SYNC's downloads by the list.
    ScriptedConnection& sync = session();
    refuse(sync);
    serve(sync, pageTwo);
    sync.answer("221 Bye");
    EXPECT_EQ(fetchedPages(core.downloadMissingPages()), 1) << error.text();
    EXPECT_EQ(retrLines(sync),
              (std::vector<std::string>{"/WIKI/EN/p0000002.txt", "/WIKI/EN/P0000002.TXT"}));
    EXPECT_EQ(files.content("C:\\CACHE\\EN\\P0000002.TXT"), pageTwo);
    EXPECT_TRUE(noDownloadLeft());
}

TEST_F(WikiCoreServerTest, ListedSpellingThatTheServerHasNeedsOneRequest) {
    cacheWithList(listLine("p0000001.txt", pageOne));
    ScriptedConnection& control = session();
    serve(control, pageOne);
    control.answer("221 Bye");
    EXPECT_TRUE(core.ensurePageFile(1)) << error.text();
    EXPECT_EQ(retrLines(control), std::vector<std::string>{"/WIKI/EN/p0000001.txt"});
}

// --- Outside text on the console ----------------------------------------

TEST_F(WikiCoreServerTest, ControlBytesOfAListedNameAreShownAsQuestionMarks) {
    std::string list = listLine("\x1b[2J\x07.TXT", "data");
    EXPECT_FALSE(core.fetchListedFile("\x1b[2J\x07.TXT", list.c_str()));
    EXPECT_STREQ(error.text(), "Bad file name in FILES.LST: ?[2J?.TXT");
    EXPECT_TRUE(noDownloadLeft());
}

}  // namespace
