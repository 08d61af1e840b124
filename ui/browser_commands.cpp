// The commands on the server's export: refresh (F5 and the start), the
// download of every page (F6) and the switch to the next language (F2).
#include "ui/browser.h"

#include <stdio.h>

#include "base/error_text.h"
#include "net/export_source.h"
#include "store/export_descriptor.h"
#include "store/page_document.h"
#include "store/page_index.h"
#include "text/text_tools.h"
#include "ui/screen_frame.h"
#include "wiki/wiki_core.h"

uint16_t Browser::keptNumber() const {
    return mode == pageMode ? document->pageNumber() : selectedNumber();
}

void Browser::showFailure(const char* message) {
    errorText->set("%s", message);
    frame->showError(*errorText);
    errorText->clear();
}

bool Browser::showChangedExport(uint16_t keep, int16_t top, bool sameLanguage) {
    // Reopening the page may fail with a message of its own: the caller
    // keeps the reason of the change and shows it afterwards.
    rebuildList(keep);
    if (mode == pageMode) {
        // A page reached by a link need not be in the index; in the same
        // language its cached file is the page that was shown.
        bool there = index->findByNumber(keep) != -1 || (sameLanguage && core->hasPageFile(keep));
        if (there && openPage(keep, top))
            return true;
        showContents();
    } else {
        drawContentsScreen();
    }
    return false;
}

void Browser::refresh() {
    uint16_t keep = keptNumber();
    int16_t top = pageTop;
    frame->status("Looking for changes...");
    // One session for the export's files and the open page they changed.
    // It ends before the outcome is shown: a key pressed on seeing it must
    // not be taken for one typed blind during the transfer, and dropped.
    core->keepSession();
    SyncResult result = core->openLanguage();
    KeptError reason(*errorText);
    errorText->clear();
    showChangedExport(keep, top, true);
    core->endCommand();
    if (result == SyncResult::failed) {
        showFailure(reason.text());
        return;
    }
    char message[80];
    if (core->takeIndexNote(message, sizeof message)) {
        frame->status(message);
        return;
    }
    snprintf(message, sizeof message, "%d pages, export #%lu%s", index->pageCount(),
             static_cast<unsigned long>(core->descriptor().generation),
             result == SyncResult::fetched ? " (new)" : "");
    frame->status(message);
}

void Browser::downloadAll() {
    if (index->count() == 0) {
        // No list of the pages yet (no cache, and the server was not
        // reached): the list comes first, and its failure is the news.
        refresh();
        if (index->count() == 0)
            return;
    }
    const ExportSource& source = core->source();
    char message[80];
    snprintf(message, sizeof message, "%s the pages...", source.transferWord());
    frame->status(message);
    PageDownload download = core->downloadMissingPages();
    if (!download.done) {
        frame->showError(*errorText);
        errorText->clear();
        return;
    }
    if (download.fetched == 0)
        snprintf(message, sizeof message, "Every %s page is on the disk already", core->language());
    else
        snprintf(message, sizeof message, "%s %d pages: every %s page can be read offline",
                 source.transferredWord(), download.fetched, core->language());
    frame->status(message);
}

void Browser::switchLanguage() {
    if (compareNoCase(core->nextLanguage(), core->language()) == 0) {
        frame->status("The wiki has one language only");
        return;
    }
    uint16_t keep = keptNumber();
    if (!core->chooseLanguage(core->nextLanguage())) {
        frame->showError(*errorText);
        errorText->clear();
        return;
    }
    // The cached pages of the new language are there at once; the server
    // is asked afterwards.
    core->openCached();
    frame->status("Changing the language...");
    // One session, as for a refresh.
    core->keepSession();
    SyncResult result = core->openLanguage();
    KeptError reason(*errorText);
    errorText->clear();
    bool reported = showChangedExport(keep, pageTop, false);
    core->endCommand();
    if (reported)
        return;
    if (result == SyncResult::failed) {
        showFailure(reason.text());
        return;
    }
    char message[80];
    if (core->takeIndexNote(message, sizeof message)) {
        frame->status(message);
        return;
    }
    snprintf(message, sizeof message, "Language: %s", core->language());
    frame->status(message);
}
