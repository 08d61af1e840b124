// The process entry: one instance of each DOS service in static storage,
// the program folder, the platform record, and the run.
#include "app/run.h"
#include "dos/dos_clock.h"
#include "dos/dos_file_system.h"
#include "dos/dos_keyboard.h"
#include "dos/dos_net_service.h"
#include "dos/dos_screen.h"
#include "dos/dos_text_output.h"
#include "machine/dos_calls.h"

namespace {

// Created in this order and never destroyed: the services outlive the run.
// The keyboard comes first: the network and the file system ask it for Esc.
DosKeyboard keyboard;
DosNetService network(keyboard);
DosClock pcClock;
DosFileSystem files(keyboard);
// Detect keeps the text mode that DOS is in and notices a monochrome card.
DosScreen screen(true);
DosTextOutput output;
DosTextOutput errors(2);

}  // namespace

int main(int argc, char** argv) {
    Platform platform;
    platform.net = &network;
    platform.clock = &pcClock;
    platform.files = &files;
    platform.screen = &screen;
    platform.keyboard = &keyboard;
    platform.output = &output;
    platform.errors = &errors;

    // DOS keeps the full program path after the environment block; the
    // command line's first word may be just the name the user typed.
    char programPath[256];
    if (dosProgramPath(programPath, sizeof programPath).carry) {
        programPath[0] = '\0';
    }
    char currentFolder[programFolderSize];
    if (dosGetCurrentFolder(0, currentFolder, sizeof currentFolder).carry) {
        currentFolder[0] = 'C';
        currentFolder[1] = ':';
        currentFolder[2] = '\\';
        currentFolder[3] = '\0';
    }
    findProgramFolder(programPath, currentFolder, platform.programFolder,
                      sizeof platform.programFolder);
    return run(platform, argc, argv);
}
