// The commands for the DOS prompt and batch files: SYNC, SHOW and CHECK.
#ifndef QUARVEL_APP_BATCH_RUNNER_H
#define QUARVEL_APP_BATCH_RUNNER_H

class ConsolePrinter;
class FileSystem;
class ErrorText;
class PageDocument;
class PageIndex;
class WikiCore;
struct Settings;

class BatchRunner {
public:
    // Ctrl-Break is watched through files for the command's whole run: a
    // key pressed outside a transfer stops the command at its next step.
    BatchRunner(WikiCore* wikiCore, PageDocument* pageDocument, PageIndex* pageIndex,
                ConsolePrinter* printer, const Settings* settings, ErrorText* errorText,
                FileSystem* files);

    // The language of the command, or the one QUARVEL.CFG names.
    bool useLanguage(const char* lang);
    int fail();
    // Ctrl-Break was pressed since the command began: "Interrupted" is set.
    bool stopped();
    bool openWiki();
    int sync(const char* lang);
    int show(const char* route, const char* lang);
    int check(const char* lang);

private:
    WikiCore* wikiCore;
    PageDocument* pageDocument;
    PageIndex* pageIndex;
    ConsolePrinter* printer;
    const Settings* settings;
    ErrorText* errorText;
    FileSystem* files;
};

#endif
