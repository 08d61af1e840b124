#include "app/batch_runner.h"

#include <stdio.h>

#include "app/console_printer.h"
#include "app/run.h"
#include "app/wiki_app.h"
#include "base/error_text.h"
#include "base/status_relay.h"
#include "net/export_source.h"
#include "text/code_page.h"
#include "text/text_tools.h"

namespace {

const uint16_t pageLineSize = 400;

}  // namespace

BatchRunner::BatchRunner(WikiCore* core, PageDocument* document, PageIndex* index,
                         ConsolePrinter* console, const Settings* runSettings, ErrorText* error,
                         FileSystem* fileSystem)
    : wikiCore(core),
      pageDocument(document),
      pageIndex(index),
      printer(console),
      settings(runSettings),
      errorText(error),
      files(fileSystem) {}

bool BatchRunner::stopped() {
    if (!files->interrupted()) {
        return false;
    }
    errorText->set("Interrupted");
    return true;
}

bool BatchRunner::useLanguage(const char* lang) {
    return wikiCore->chooseLanguage(lang != nullptr ? lang : settings->lang);
}

int BatchRunner::fail() {
    printer->printError(*errorText);
    errorText->clear();
    // A misspelt key leaves its default in force without a word; when the
    // command then fails, that may be why.
    if (settings->strayLine != 0) {
        char note[80];
        snprintf(note, sizeof note,
                 "Note: line %u of QUARVEL.CFG is no setting and was skipped: %s",
                 static_cast<unsigned>(settings->strayLine), settings->strayWord);
        printer->printMessage(note);
    }
    return 1;
}

bool BatchRunner::openWiki() {
    // openLanguage reads the cached export itself, and falls back on it
    // when the server cannot be reached: nothing is shown in between, so
    // reading it once more first would only double the start.
    if (wikiCore->openLanguage() != Outcome::failed) {
        return true;
    }
    if (pageIndex->count() == 0) {
        return false;
    }
    // Offline only when the server could not be reached: one that answered
    // and whose export could not be kept (a full disk, a bad list) is no
    // network trouble, and the user must look elsewhere.
    char line[120];
    // Another program writing the cache is no network trouble either.
    snprintf(line, sizeof line,
             wikiCore->sourceReached() || wikiCore->cacheBusy()
                 ? "Cache not updated (%s): the pages on the disk"
                 : "Offline (%s): the pages on the disk",
             errorText->text());
    printer->printMessage(line);
    errorText->clear();
    return true;
}

int BatchRunner::sync(const char* lang) {
    wikiCore->beginCommand();
    if (!useLanguage(lang)) {
        return fail();
    }
    // The export is checked and the pages fetched over one login.
    wikiCore->keepSession();
    if (stopped() || wikiCore->openLanguage() == Outcome::failed || stopped()) {
        wikiCore->endCommand();
        return fail();
    }
    // Pages past what the reader holds are downloaded all the same, but
    // the contents never shows them: the user must hear of it.
    char note[128];
    if (wikiCore->describeIndexCut(note, sizeof note)) {
        printer->printMessage(note);
    }
    char name[16];
    uint16_t skipped = wikiCore->skippedLines(name, sizeof name);
    if (skipped > 0) {
        snprintf(note, sizeof note, "%s\\FILES.LST: %u %s skipped: no page can be named \"%s\"%s",
                 wikiCore->language(), static_cast<unsigned>(skipped),
                 skipped == 1 ? "line" : "lines", name, skipped == 1 ? "" : " and the like");
        printer->printMessage(note);
    }
    PageDownload download = wikiCore->downloadMissingPages();
    wikiCore->endCommand();
    if (!download.done) {
        return fail();
    }
    // "downloaded" from the server, "copied" from a folder.
    char word[16];
    copyBounded(word, wikiCore->source().transferredWord(), sizeof word);
    if (word[0] >= 'A' && word[0] <= 'Z') {
        word[0] = static_cast<char>(word[0] - 'A' + 'a');
    }
    char line[80];
    snprintf(line, sizeof line, "%s: export #%lu, %d pages, %d %s", wikiCore->language(),
             static_cast<unsigned long>(wikiCore->descriptor().generation),
             static_cast<int>(pageIndex->pageCount()), static_cast<int>(download.fetched), word);
    printer->printMessage(line);
    return 0;
}

int BatchRunner::show(const char* route, const char* lang) {
    wikiCore->beginCommand();
    if (!useLanguage(lang)) {
        return fail();
    }
    wikiCore->keepSession();
    bool opened = openWiki();
    int16_t position = opened ? pageIndex->findByRoute(route) : -1;
    bool loaded =
        position >= 0 && wikiCore->openPage(pageIndex->entry(position).number, pageDocument);
    // The page is on the disk now or never will be: the session ends
    // before the page is printed, which may take long on a printer.
    wikiCore->endCommand();
    if (!opened) {
        return fail();
    }
    if (position < 0) {
        errorText->set("No page %s", route);
        return fail();
    }
    if (!loaded) {
        return fail();
    }
    char line[pageLineSize];
    const CodePageMap& map = codePageMapOf(pageDocument->displayCodePage());
    for (uint16_t i = 0; i < pageDocument->bodyLineCount(); ++i) {
        int32_t stored = pageDocument->storedBodyLine(i, line, sizeof line);
        if (stored < 0) {
            break;
        }
        // A long page on a slow printer is stopped as a download is.
        if (stopped()) {
            pageDocument->close();
            return fail();
        }
        printer->printPageLine(line, static_cast<uint16_t>(stored), map);
    }
    pageDocument->close();
    return 0;
}

int BatchRunner::check(const char* lang) {
    wikiCore->beginCommand();
    if (!useLanguage(lang)) {
        return fail();
    }
    // The whole check over one lock and, for what must be fetched, one
    // login.
    wikiCore->keepSession();
    CheckReport report = wikiCore->checkCache();
    wikiCore->endCommand();
    if (!report.done) {
        return fail();
    }
    char line[160];
    int length =
        snprintf(line, sizeof line, "%s: %d pages checked, %d damaged", wikiCore->language(),
                 static_cast<int>(report.checked), static_cast<int>(report.damaged));
    if (report.fetched > 0) {
        length += snprintf(line + length, sizeof line - static_cast<size_t>(length),
                           ", %d fetched again", static_cast<int>(report.fetched));
    }
    const int16_t named = report.left < static_cast<int16_t>(CheckReport::namesKept)
                              ? report.left
                              : static_cast<int16_t>(CheckReport::namesKept);
    for (int16_t i = 0; i < named; ++i) {
        length += snprintf(line + length, sizeof line - static_cast<size_t>(length), "%s%s",
                           i == 0 ? ", left: " : " ", report.leftNames[i]);
    }
    if (report.left > named) {
        snprintf(line + length, sizeof line - static_cast<size_t>(length), " and %d more",
                 static_cast<int>(report.left - named));
    }
    printer->printMessage(line);
    if (report.left == 0) {
        errorText->clear();
        return 0;
    }
    return errorText->isSet() ? fail() : 1;
}

int runBatch(Platform& platform, WikiApp& app, StatusRelay& relay, int argc, char** argv) {
    ConsolePrinter printer(platform.output);
    BatchRunner runner(&app.wikiCore, &app.pageDocument, &app.pageIndex, &printer, &app.settings,
                       &app.errorText, platform.files);
    if (argc >= 2 && compareNoCase(argv[1], "SYNC") == 0 && argc <= 3) {
        // At the console Esc stops a SYNC as Ctrl-Break does, and what is
        // typed meanwhile is taken and dropped, never shown in the progress.
        const bool watchKeys = platform.keyboard->isConsole();
        if (watchKeys) {
            platform.keyboard->begin();
        }
        relay.setTarget(&printer);
        int result = runner.sync(argc == 3 ? argv[2] : nullptr);
        relay.setTarget(nullptr);
        if (watchKeys) {
            platform.keyboard->end();
        }
        return result;
    }
    if (argc >= 3 && compareNoCase(argv[1], "SHOW") == 0 && argc <= 4) {
        return runner.show(argv[2], argc == 4 ? argv[3] : nullptr);
    }
    if (argc >= 2 && compareNoCase(argv[1], "CHECK") == 0 && argc <= 3) {
        relay.setTarget(&printer);
        int result = runner.check(argc == 3 ? argv[2] : nullptr);
        relay.setTarget(nullptr);
        return result;
    }
    printer.printUsage(programVersion);
    return 1;
}
