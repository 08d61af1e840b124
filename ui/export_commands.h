// The commands on the server's export, the same on every screen: refresh
// (F5, and at the start), the switch to the next language (F2) and, from
// the contents, the download of every page (F6).  Afterwards the screen
// shown is drawn again around the page that was shown or selected.
#ifndef QUARVEL_UI_EXPORT_COMMANDS_H
#define QUARVEL_UI_EXPORT_COMMANDS_H

#include <stdint.h>

#include "base/outcome.h"
#include "ui/input_event.h"

class ContentsScreen;
class ErrorText;
class KeptError;
class PageIndex;
class PageScreen;
class ScreenFrame;
class ShownScreen;
class WikiCore;

class ExportCommands {
public:
    ExportCommands(ShownScreen* shown, WikiCore* core, PageIndex* index, ScreenFrame* frame,
                   ErrorText* errorText, ContentsScreen* contents, PageScreen* pages);

    // True when the event was one of the commands, and it was carried out.
    bool handle(const InputEvent& event);
    void refresh();
    void downloadAll();
    void switchLanguage();

private:
    ShownScreen* shown;
    WikiCore* core;
    PageIndex* index;
    ScreenFrame* frame;
    ErrorText* errorText;
    ContentsScreen* contents;
    PageScreen* pages;

    uint16_t keptNumber() const;
    void showFailure(const char* message);
    // After the export was looked at: its failure, or the note of an index
    // cut short, shown; false when there is neither.
    bool showTrouble(Outcome result, const KeptError& reason);
    // After a refresh or a language switch: the list rebuilt around the
    // page that was shown or selected, and that page opened again (when it
    // is gone, the contents are shown).  True when the page was reopened.
    // In the same language a cached page that the index does not list is
    // reopened too.
    bool showChangedExport(uint16_t keep, int16_t top, bool sameLanguage);
};

#endif
