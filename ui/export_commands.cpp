#include "ui/export_commands.h"

#include <stdio.h>

#include "base/bios_keys.h"
#include "base/error_text.h"
#include "net/export_source.h"
#include "store/export_descriptor.h"
#include "store/page_document.h"
#include "store/page_index.h"
#include "text/text_tools.h"
#include "ui/contents_screen.h"
#include "ui/page_screen.h"
#include "ui/screen_frame.h"
#include "ui/shown_screen.h"
#include "wiki/wiki_core.h"

ExportCommands::ExportCommands(ShownScreen* shownScreen, WikiCore* wikiCore, PageIndex* pageIndex,
                               ScreenFrame* screenFrame, ErrorText* error,
                               ContentsScreen* contentsScreen, PageScreen* pageScreen)
    : shown(shownScreen),
      core(wikiCore),
      index(pageIndex),
      frame(screenFrame),
      errorText(error),
      contents(contentsScreen),
      pages(pageScreen) {}

bool ExportCommands::handle(const InputEvent& event) {
    if (keyHasCharacter(event.key))
        return false;
    switch (keyScanCode(event.key)) {
        case scan::f2:
            switchLanguage();
            return true;
        case scan::f5:
            refresh();
            return true;
        case scan::f6:
            // A page has no use for it: there the key does nothing at all.
            if (!shown->is(contents))
                return false;
            downloadAll();
            return true;
        default:
            return false;
    }
}

uint16_t ExportCommands::keptNumber() const {
    return shown->is(pages) ? pages->pageNumber() : contents->selectedNumber();
}

void ExportCommands::showFailure(const char* message) {
    errorText->set("%s", message);
    frame->showError(*errorText);
    errorText->clear();
}

bool ExportCommands::showChangedExport(uint16_t keep, int16_t top, bool sameLanguage) {
    // Reopening the page may fail with a message of its own: the caller
    // keeps the reason of the change and shows it afterwards.
    contents->rebuildAround(keep);
    if (shown->is(pages))
        return pages->reopen(keep, top, sameLanguage);
    contents->redraw();
    return false;
}

void ExportCommands::refresh() {
    uint16_t keep = keptNumber();
    int16_t top = pages->topLine();
    frame->status("Looking for changes...");
    // One session for the export's files and the open page they changed.
    // It ends before the outcome is shown: a key pressed on seeing it must
    // not be taken for one typed blind during the transfer, and dropped.
    core->keepSession();
    Outcome result = core->openLanguage();
    KeptError reason(*errorText);
    errorText->clear();
    showChangedExport(keep, top, true);
    core->endCommand();
    if (showTrouble(result, reason)) {
        return;
    }
    char message[80];
    snprintf(message, sizeof message, "%d pages, export #%lu%s", index->pageCount(),
             static_cast<unsigned long>(core->descriptor().generation),
             result == Outcome::fetched ? " (new)" : "");
    frame->status(message);
}

bool ExportCommands::showTrouble(Outcome result, const KeptError& reason) {
    if (result == Outcome::failed) {
        showFailure(reason.text());
        return true;
    }
    // An index cut to what the reader holds says so before any news.
    char message[80];
    if (core->takeIndexNote(message, sizeof message)) {
        frame->status(message);
        return true;
    }
    return false;
}

void ExportCommands::downloadAll() {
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

void ExportCommands::switchLanguage() {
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
    Outcome result = core->openLanguage();
    KeptError reason(*errorText);
    errorText->clear();
    bool reported = showChangedExport(keep, pages->topLine(), false);
    core->endCommand();
    if (reported)
        return;
    if (showTrouble(result, reason)) {
        return;
    }
    char message[80];
    snprintf(message, sizeof message, "Language: %s", core->language());
    frame->status(message);
}
