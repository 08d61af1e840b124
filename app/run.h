// The spine of the program: answers a help request, obtains all large
// memory at once, loads the settings and hands over to the browser or the
// batch commands.  The result is the exit status.
#ifndef QUARVEL_APP_RUN_H
#define QUARVEL_APP_RUN_H

#include <stdint.h>

#include "platform/services.h"

class MemoryAllocator;
class StatusRelay;
struct WikiApp;

extern const char* const programVersion;

int run(Platform& platform, int argc, char** argv);
// The same with a chosen allocator (tests refuse the n-th request).
int runWith(Platform& platform, int argc, char** argv, MemoryAllocator& allocator);

bool isHelpArgument(const char* argument);
// The folder that holds the executable.  currentFolder ("C:\\PATH") stands
// in when the program path holds no backslash.
void findProgramFolder(const char* programPath, const char* currentFolder, char* folder,
                       uint16_t size);
bool loadSettings(Platform& platform, WikiApp& app);
// False when the browser's memory cannot be had.
bool runBrowser(Platform& platform, WikiApp& app, StatusRelay& relay, MemoryAllocator& allocator);
int runBatch(Platform& platform, WikiApp& app, StatusRelay& relay, int argc, char** argv);

#endif
