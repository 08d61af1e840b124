// The commands for the DOS prompt and batch files: SYNC and SHOW.
#ifndef QUARVEL_APP_BATCH_RUNNER_H
#define QUARVEL_APP_BATCH_RUNNER_H

class ConsolePrinter;
class ErrorText;
class PageDocument;
class PageIndex;
class WikiCore;
struct Settings;

class BatchRunner {
public:
    BatchRunner(WikiCore* wikiCore, PageDocument* pageDocument, PageIndex* pageIndex,
                ConsolePrinter* printer, const Settings* settings, ErrorText* errorText);

    // The language of the command, or the one QUARVEL.CFG names.
    bool useLanguage(const char* lang);
    int fail();
    bool openWiki();
    int sync(const char* lang);
    int show(const char* route, const char* lang);

private:
    WikiCore* wikiCore;
    PageDocument* pageDocument;
    PageIndex* pageIndex;
    ConsolePrinter* printer;
    const Settings* settings;
    ErrorText* errorText;
};

#endif
