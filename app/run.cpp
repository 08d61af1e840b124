#include "app/run.h"

#include <string.h>
#include "base/portability.h"

#include "app/console_printer.h"
#include "app/memory_allocator.h"
#include "app/settings_file.h"
#include "app/wiki_app.h"
#include "base/status_relay.h"
#include "text/path.h"
#include "text/text_tools.h"

const char* const programVersion = "0.2.0";

namespace {

const uint16_t pathSize = 128;
// Room left in a 128-byte path for a backslash and "QUARVEL.CFG".
const size_t longestProgramFolder = pathSize - 1 - 1 - 11;

const char* const notEnoughMemory = "Not enough memory";

template <typename Block>
bool obtain(MemoryAllocator& allocator, Block*& block, uint32_t size) {
    block = static_cast<Block*>(allocator.allocate(size));
    return block != nullptr;
}

// In the order of ownership; nothing more is asked for after a refusal.
bool allocateBuffers(MemoryAllocator& allocator, WorkBuffers& buffers) {
    return obtain(allocator, buffers.indexText, WorkBuffers::indexTextSize) &&
           obtain(allocator, buffers.fileList, WorkBuffers::fileListSize) &&
           obtain(allocator, buffers.transfer, WorkBuffers::transferSize) &&
           obtain(allocator, buffers.exportText, WorkBuffers::exportTextSize) &&
           obtain(allocator, buffers.lineStarts, WorkBuffers::lineStartsSize) &&
           obtain(allocator, buffers.linkLines, WorkBuffers::linkLinesSize);
}

void releaseBuffers(MemoryAllocator& allocator, WorkBuffers* buffers) {
    if (buffers == nullptr) {
        return;
    }
    // Blocks not obtained are null, and releasing null is harmless.
    allocator.release(buffers->linkLines);
    allocator.release(buffers->lineStarts);
    allocator.release(buffers->exportText);
    allocator.release(buffers->transfer);
    allocator.release(buffers->fileList);
    allocator.release(buffers->indexText);
    allocator.release(buffers);
}

}  // namespace

bool isHelpArgument(const char* argument) {
    if (strcmp(argument, "/?") == 0) {
        return true;
    }
    return argument[0] == '-' && (argument[1] == 'h' || argument[1] == 'H') && argument[2] == '\0';
}

void findProgramFolder(const char* programPath, const char* currentFolder, char* folder,
                       uint16_t size) {
    if (strchr(programPath, '\\') != nullptr) {
        copyBounded(folder, programPath, size);
        // A path too long for the buffer is kept whole-but-cut rather than
        // cut at its last backslash, which would name some other, shorter
        // folder; the start-up then refuses it as too long.
        if (strlen(programPath) < size) {
            char* last = strrchr(folder, '\\');
            if (last != nullptr) {
                *last = '\0';
            }
        }
    } else {
        copyBounded(folder, currentFolder, size);
    }
    size_t length = strlen(folder);
    if (length > 3 && folder[length - 1] == '\\') {
        folder[length - 1] = '\0';
        --length;
    }
    if (length == 2) {
        folder[2] = '\\';
        folder[3] = '\0';
    }
}

bool loadSettings(Platform& platform, WikiApp& app) {
    if (strlen(platform.programFolder) > longestProgramFolder) {
        app.errorText.set("The program folder is longer than %u characters",
                          static_cast<unsigned>(longestProgramFolder));
        return false;
    }
    char settingsPath[pathSize];
    joinPath(settingsPath, platform.programFolder, "QUARVEL.CFG");

    char text[settingsTextLimit + 1];
    SettingsRead read = readSettingsFile(*platform.files, settingsPath, text, app.errorText);
    if (read == SettingsRead::refused) {
        return false;
    }
    if (read == SettingsRead::read) {
        SettingsProblem problem;
        if (!parseSettings(app.settings, text, &problem)) {
            if (problem.kind == SettingsProblem::codePage) {
                app.errorText.set("CODEPAGE in %s: 437 or 852", settingsPath);
            } else if (problem.kind == SettingsProblem::port) {
                app.errorText.set("PORT must be 1 to 65535");
            } else {
                app.errorText.set("%s is longer than %u characters", problem.key,
                                  static_cast<unsigned>(problem.longest));
            }
            return false;
        }
    }

    char cacheFolder[pathSize];
    if (app.settings.cache[0] != '\0') {
        copyBounded(cacheFolder, app.settings.cache, sizeof cacheFolder);
    } else {
        joinPath(cacheFolder, platform.programFolder, "CACHE");
    }
    // The store keeps 79 characters of its folder; a longer one cut short
    // would put the cache into some other folder.
    if (strlen(cacheFolder) > CacheStore::folderSize - 1) {
        app.errorText.set("The cache folder is longer than %u characters: set CACHE",
                          static_cast<unsigned>(CacheStore::folderSize - 1));
        return false;
    }
    app.cacheStore.setFolder(cacheFolder);
    if (app.settings.source[0] != '\0') {
        // The setting holds 79 characters: one that long may have been cut,
        // and a cut path names some other folder.
        if (strlen(app.settings.source) >= sizeof app.settings.source - 1) {
            app.errorText.set(
                HttpSource::isWebAddress(app.settings.source)
                    ? "The source address is longer than %u characters: shorten SOURCE"
                    : "The source folder is longer than %u characters: shorten SOURCE",
                static_cast<unsigned>(sizeof app.settings.source - 2));
            return false;
        }
        if (HttpSource::isWebAddress(app.settings.source)) {
            if (!app.httpSource.configure()) {
                return false;
            }
            app.wikiCore.useSource(&app.httpSource);
        } else {
            app.folderSource.setCacheFolder(cacheFolder);
            app.wikiCore.useSource(&app.folderSource);
        }
    }
    app.pageDocument.setCodePage(app.settings.codePage);
    return true;
}

int run(Platform& platform, int argc, char** argv) {
    HeapAllocator heap;
    return runWith(platform, argc, argv, heap);
}

int runWith(Platform& platform, int argc, char** argv, MemoryAllocator& allocator) {
    ConsolePrinter printer(platform.output);
    if (argc > 1 && isHelpArgument(argv[1])) {
        printer.printUsage(programVersion);
        return 0;
    }

    // A batch command takes Ctrl-Break from its first step to its last: the
    // key stops it with a message and a status, never by ending the program
    // between two steps.  DOS gives the key back when the program ends.
    if (argc > 1) {
        platform.files->watchBreak(true);
    }
    WorkBuffers* buffers = static_cast<WorkBuffers*>(allocator.allocate(sizeof(WorkBuffers)));
    bool obtained = false;
    if (buffers != nullptr) {
        memset(buffers, 0, sizeof *buffers);
        obtained = allocateBuffers(allocator, *buffers);
    }
    StatusRelay relay;
    WikiApp* app = nullptr;
    if (obtained) {
        void* place = allocator.allocate(sizeof(WikiApp));
        if (place != nullptr) {
            app = new (place) WikiApp(platform, *buffers, &relay);
        }
    }
    if (app == nullptr) {
        printer.printMessage(notEnoughMemory);
        releaseBuffers(allocator, buffers);
        return 1;
    }

    int result;
    if (!loadSettings(platform, *app)) {
        printer.printError(app->errorText);
        result = 1;
    } else if (argc <= 1 && (!platform.keyboard->isConsole() || !platform.output->isConsole())) {
        // Keys from a file would run the browser blind, a picture into a
        // file would leave the user with nothing on the screen; and the
        // refusal itself goes where the user looks, not into that file.
        TextOutput* errors = platform.errors != nullptr ? platform.errors : platform.output;
        ConsolePrinter errorPrinter(platform.output->isConsole() ? platform.output : errors);
        errorPrinter.printMessage("The browser needs a terminal: use SYNC or SHOW");
        result = 1;
    } else if (argc <= 1) {
        if (app->wikiCore.chooseLanguage(app->settings.lang)) {
            // A browser that cannot be had is told as every other refusal.
            if (runBrowser(platform, *app, relay, allocator)) {
                result = 0;
            } else {
                printer.printMessage(notEnoughMemory);
                result = 1;
            }
        } else {
            printer.printError(app->errorText);
            result = 1;
        }
    } else {
        result = runBatch(platform, *app, relay, argc, argv);
    }

    app->remoteSource.shutdown();
    app->folderSource.shutdown();
    app->httpSource.shutdown();
    app->~WikiApp();
    allocator.release(app);
    releaseBuffers(allocator, buffers);
    return result;
}
