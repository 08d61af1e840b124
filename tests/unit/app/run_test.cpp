/*
 * Runs the whole program start through runWith on a simulated machine and checks the exit status,
 * the exact output, the network starts and the memory taken. Machine ties fake devices to one
 * Platform and builds the command line; CountingAllocator records, and on request refuses, what
 * the start asks for. A test adds its settings file, starts the machine once and then reads the
 * counters of the fakes. The replaced global operator new adds a second count, active only while
 * watching is set. The last tests cover findProgramFolder and the length limits of the program
 * folder.
 */
#include "app/run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "app/memory_allocator.h"
#include "app/wiki_app.h"
#include "app/work_buffers.h"
#include "tests/support/captured_output.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/offline_services.h"
#include "tests/support/scripted_keyboard.h"

namespace {

// Counts every use of the global operator new while a test watches, to show
// that the start-up takes its memory from the allocator and nowhere else.
bool watching = false;
// Grows only while watching is set, and is set to zero by the test just before the start it
// measures.
int newCalls = 0;

}  // namespace

// Replaces operator new for the whole test program, not just this file, so it must behave normally
// when nobody watches. Array new and the standard containers' default allocator end up here too,
// which is why a stray string or vector in the start-up would be noticed.
void* operator new(size_t size) {
    if (watching) {
        ++newCalls;
    }
    // malloc may return null for zero bytes, while operator new has to return a real pointer, so
    // an empty request asks for one byte.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        // This form of operator new may not return null; the test program ends here instead of
        // throwing.
        std::abort();
    }
    return block;
}
// Has to be replaced together with operator new: the blocks come from malloc and must go back
// through free.
void operator delete(void* block) noexcept {
    std::free(block);
}
// The compiler may call this sized form instead of the plain one, so both must free in the same
// way.
void operator delete(void* block, size_t) noexcept {
    std::free(block);
}

namespace {

const char* const usage =
    "QUARVEL 0.2.0 - the Velkarro wiki, read on DOS\n\n"
    "QUARVEL                   browse the wiki\n"
    "QUARVEL SYNC [lang]       download every page, to read them offline\n"
    "QUARVEL SHOW route [lang] print a page (QUARVEL SHOW /dos/zorda > PRN)\n"
    "QUARVEL CHECK [lang]      read every cached page, fetch the damaged again\n\n"
    "The settings are in QUARVEL.CFG next to QUARVEL.EXE.\n";

// Hands out memory until the n-th request, which it refuses; remembers
// what is still held.
class CountingAllocator : public MemoryAllocator {
public:
    // Requests are counted from 1, so the default of 0 never matches and nothing is refused.
    explicit CountingAllocator(int refuse = 0) : refuseAt(refuse) {}
    void* allocate(uint32_t size) override {
        ++requests;
        // A refused request is counted but leaves no entry in sizes or held, so a test can compare
        // requests with the number it chose to refuse.
        if (requests == refuseAt) {
            return nullptr;
        }
        void* block = std::malloc(size);
        // sizes keeps the full history in order, whereas held shrinks again with each release.
        // Both may grow through operator new, so a test that counts news must reserve room in them
        // first.
        sizes.push_back(size);
        held.push_back(block);
        return block;
    }
    // Null is accepted and ignored. A block that is not in held, because it was released before or
    // came from elsewhere, fails the running test instead of reaching free.
    void release(void* block) override {
        if (block == nullptr) {
            return;
        }
        for (size_t i = 0; i < held.size(); ++i) {
            if (held[i] == block) {
                held.erase(held.begin() + static_cast<long>(i));
                std::free(block);
                return;
            }
        }
        ADD_FAILURE() << "released a block that was not obtained";
    }
    int refuseAt;
    int requests = 0;
    std::vector<uint32_t> sizes;
    std::vector<void*> held;
};

// A disk without files that allocates nothing itself, so that whatever the
// start-up allocates shows in the count.
class EmptyDisk : public FileSystem {
public:
    // The visitor is never called, as in a folder without entries; the other calls report failure,
    // so the start finds no settings file and goes on with its defaults.
    void forEach(const char*, uint16_t, FileVisitor&) override {}
    bool find(const char*, uint16_t, FileEntry&) override { return false; }
    bool exists(const char*) override { return false; }
    int16_t openRead(const char*) override { return -1; }
    int16_t create(const char*) override { return -1; }
    int32_t read(int16_t, void*, uint16_t) override { return -1; }
    int32_t write(int16_t, const void*, uint16_t) override { return -1; }
    bool seek(int16_t, uint32_t) override { return false; }
    bool commit(int16_t) override { return false; }
    bool close(int16_t) override { return false; }
    bool remove(const char*) override { return false; }
    bool rename(const char*, const char*) override { return false; }
    bool makeFolder(const char*) override { return false; }
    bool removeFolder(const char*) override { return false; }
    bool clearAttributes(const char*) override { return false; }
    bool freeSpace(const char*, uint32_t&) override { return false; }
};

// A complete offline computer for one start. The platform holds pointers to the other members of
// the same object, so a Machine must stay where it was built: a copy would still point at the
// devices of the first.
struct Machine {
    OfflineNetwork network;
    StoppedClock clock;
    MemoryFileSystem files;
    CellScreen screen;
    EscapeKeyboard keyboard;
    CapturedOutput output;
    Platform platform;

    explicit Machine(const char* folder = "C:\\QUARVEL") {
        platform.net = &network;
        platform.clock = &clock;
        platform.files = &files;
        platform.screen = &screen;
        platform.keyboard = &keyboard;
        platform.output = &output;
        // The browser wants a terminal, so the output counts as one unless a test says otherwise.
        output.console = true;
        std::snprintf(platform.programFolder, sizeof platform.programFolder, "%s", folder);
        files.addFolder(folder);
    }

    // The command line is made before the start, so that a test can watch
    // the start alone.
    void prepare(std::vector<std::string> arguments) {
        words = arguments;
        words.insert(words.begin(), "QUARVEL");
        argv.clear();
        for (std::string& word : words) {
            // argv points into the strings in words, so words may not change between prepare and
            // the end of the run. The pointers are taken only after the program name has been
            // inserted, since inserting moves the strings.
            argv.push_back(&word[0]);
        }
        // The closing null pointer follows the C convention for main; it is not counted in the
        // argument number, which comes from words.
        argv.push_back(nullptr);
    }
    int startPrepared(MemoryAllocator& allocator) {
        return runWith(platform, static_cast<int>(words.size()), argv.data(), allocator);
    }
    int start(std::vector<std::string> arguments, MemoryAllocator& allocator) {
        prepare(arguments);
        return startPrepared(allocator);
    }
    std::vector<std::string> words;
    std::vector<char*> argv;
};

// Help is decided before the settings are read: CODEPAGE=850 would otherwise give an error here.
// What follows the help switch does not matter, as in the case with SYNC.
TEST(Run, HelpRequestsPrintTheUsageEvenWithABrokenSettingsFile) {
    const std::vector<std::string> requests[] = {
        {"/?"}, {"-h"}, {"-H", "ANYTHING"}, {"/?", "SYNC"}};
    for (const std::vector<std::string>& request : requests) {
        Machine machine;
        machine.files.addFile("C:\\QUARVEL\\QUARVEL.CFG", "CODEPAGE=850\n");
        CountingAllocator allocator;
        EXPECT_EQ(machine.start(request, allocator), 0) << request[0];
        EXPECT_EQ(machine.output.text, usage) << request[0];
        EXPECT_EQ(allocator.requests, 0) << "a help request obtains no memory";
    }
}

// The status is what sets these apart from a help request: the same usage text, but 1 instead of
// 0. The cases cover a switch that only resembles help, one argument too many, a missing route and
// an unknown word.
TEST(Run, AnythingElseThatIsNoCommandPrintsTheUsageAndFails) {
    const std::vector<std::string> requests[] = {
        {"/h"}, {"-help"}, {"SYNC", "EN", "X"}, {"SHOW"}, {"LIST"}};
    for (const std::vector<std::string>& request : requests) {
        Machine machine;
        CountingAllocator allocator;
        EXPECT_EQ(machine.start(request, allocator), 1) << request[0];
        EXPECT_EQ(machine.output.text, usage) << request[0];
    }
}

// One bad line is enough: the valid CODEPAGE=852 after the 850 does not repair it. The case with
// /h shows that the settings are judged before the command word, as the error appears instead of
// the usage.
TEST(Run, AnInvalidCodePageStopsEveryStartButHelp) {
    const std::vector<std::string> requests[] = {{}, {"/h"}, {"SYNC"}, {"SHOW", "/dos/zorda"}};
    for (const std::vector<std::string>& request : requests) {
        Machine machine("C:\\WIKI");
        machine.files.addFile("C:\\WIKI\\QUARVEL.CFG", "SERVER=x\nCODEPAGE=850\nCODEPAGE=852\n");
        CountingAllocator allocator;
        EXPECT_EQ(machine.start(request, allocator), 1);
        EXPECT_EQ(machine.output.text, "Error: CODEPAGE in C:\\WIKI\\QUARVEL.CFG: 437 or 852\n");
        EXPECT_TRUE(allocator.held.empty());
        EXPECT_EQ(machine.network.starts, 0) << "nothing may reach the network";
    }
}

// Both outcomes end with status 1, so only the text and the network count tell them apart. The
// code is put in capitals before it is judged, as con is reported as CON, a DOS device name. A
// good code on the command line wins over a bad LANG, so hu passes although the file says two
// dots.
TEST(Run, ALanguageCodeIsCheckedWhereItEnters) {
    // The command line's code, else QUARVEL.CFG's: a code that could not
    // name a folder of the cache is refused before anything is read or
    // fetched; a long one is cut to its three characters, as ever.
    struct Case {
        const char* settings;
        std::vector<std::string> request;
        const char* output;  // null: the code is taken
    } const cases[] = {
        {"", {"SYNC", "E?"}, "Error: Bad language code: \"E?\"\n"},
        {"", {"SHOW", "/", ".."}, "Error: Bad language code: \"..\"\n"},
        {"", {"SYNC", "con"}, "Error: Bad language code: \"CON\"\n"},
        {"LANG=..\n", {}, "Error: Bad language code: \"..\"\n"},
        {"LANG=..\n", {"SYNC"}, "Error: Bad language code: \"..\"\n"},
        {"LANG=..\n", {"SYNC", "hu"}, nullptr},
        {"", {"SYNC", "english"}, nullptr},
    };
    for (const Case& c : cases) {
        Machine machine;
        machine.files.addFile("C:\\QUARVEL\\QUARVEL.CFG", c.settings);
        CountingAllocator allocator;
        std::string shown = c.settings + (c.request.empty() ? "" : " " + c.request.back());
        EXPECT_EQ(machine.start(c.request, allocator), 1) << shown;
        if (c.output != nullptr) {
            EXPECT_EQ(machine.output.text, c.output) << shown;
            EXPECT_EQ(machine.network.starts, 0) << shown;
        } else {
            // Taken: the offline machine gets as far as the network.
            EXPECT_EQ(machine.output.text, "Error: mTCP is not set up (MTCPCFG)\n") << shown;
            EXPECT_EQ(machine.network.starts, 1) << shown;
        }
    }
}

TEST(Run, ACommandThatFailsNamesTheFirstLineThatWasNoSetting) {
    const std::string offline = "Error: mTCP is not set up (MTCPCFG)\n";
    struct Case {
        const char* settings;
        std::vector<std::string> request;
        const char* note;  // null: none
    } const cases[] = {
        {"; the server\r\nSERVR=127.0.0.1\r\nPORT=2121\r\n",
         {"SYNC"},
         "Note: line 2 of QUARVEL.CFG is no setting and was skipped: SERVR\n"},
        {"\r\n\r\n  PASSWORD secret\r\nLANG=HU\r\n",
         {"SHOW", "/"},
         "Note: line 3 of QUARVEL.CFG is no setting and was skipped: PASSWORD\n"},
        {"SERVER=x\n=5\n",
         {"SYNC"},
         "Note: line 2 of QUARVEL.CFG is no setting and was skipped: \n"},
        {"SERVER=x\n; SERVR=y\n[net]\n\n", {"SYNC"}, nullptr},
    };
    for (const Case& c : cases) {
        Machine machine;
        machine.files.addFile("C:\\QUARVEL\\QUARVEL.CFG", c.settings);
        CountingAllocator allocator;
        EXPECT_EQ(machine.start(c.request, allocator), 1) << c.settings;
        EXPECT_EQ(machine.output.text, offline + (c.note != nullptr ? c.note : "")) << c.settings;
    }
    // Skipped lines stay unheard of while nothing fails.
    Machine machine;
    machine.files.addFile("C:\\QUARVEL\\QUARVEL.CFG", "SERVR=127.0.0.1\n");
    CountingAllocator allocator;
    EXPECT_EQ(machine.start({"-h"}, allocator), 0);
    EXPECT_EQ(std::string::npos, machine.output.text.find("Note:"));
}

// A batch command takes Ctrl-Break from its first file call to its end, so
// that the key never ends the program between two steps; a key pressed
// before any transfer stops the command at its next step.  The browser
// leaves the key to the screen as before.
TEST(Run, ABatchCommandTakesCtrlBreakForItsWholeRun) {
    // A null output means that the text is not compared. NONE is no command, yet its start reads
    // the settings with the key already taken; only the network count must stay 0.
    struct Case {
        std::vector<std::string> request;
        bool pressed;
        const char* output;
        int starts;  // of the network
    } const cases[] = {
        {{"SYNC"}, false, "Error: mTCP is not set up (MTCPCFG)\n", 1},
        {{"SYNC"}, true, "Error: Interrupted\n", 0},
        {{"SHOW", "/"}, false, "Error: mTCP is not set up (MTCPCFG)\n", 1},
        {{"NONE"}, false, nullptr, 0},
    };
    for (const Case& c : cases) {
        Machine machine;
        machine.files.addFile("C:\\QUARVEL\\QUARVEL.CFG", "LANG=EN\r\n");
        // Clears what the set-up may have counted, so that the figures below belong to the start
        // alone.
        machine.files.resetCounters();
        machine.files.breakPressed = c.pressed;
        CountingAllocator allocator;
        EXPECT_EQ(machine.start(c.request, allocator), 1) << c.request[0];
        if (c.output != nullptr) {
            EXPECT_EQ(machine.output.text, c.output) << c.request[0];
        }
        EXPECT_EQ(machine.network.starts, c.starts) << c.request[0];
        // Without at least one opened file the next check would hold for nothing: zero unwatched
        // opens proves something only when there were opens.
        EXPECT_GT(machine.files.openReadCalls, 0u) << c.request[0];
        EXPECT_EQ(machine.files.unwatchedOpens, 0u) << c.request[0];
        EXPECT_EQ(machine.files.breakWatches, 1) << c.request[0] << ": still taken at the end";
    }
    Machine machine;
    CountingAllocator allocator;
    EXPECT_EQ(machine.start({"-h"}, allocator), 0);
    EXPECT_EQ(machine.files.breakWatches, 0) << "the usage takes no key";
}

// The lengths lie on both sides of the limit: 79 characters still pass and the start gets as far
// as the network, 80 are refused before it. Cutting the name instead would put the cache into
// another folder.
TEST(Run, ACacheFolderTooLongForTheStoreIsRefusedNotCut) {
    for (size_t length : {70u, 79u, 80u, 100u}) {
        Machine machine;
        std::string folder = "C:\\" + std::string(length - 3, 'C');
        machine.files.addFile("C:\\QUARVEL\\QUARVEL.CFG", "CACHE=" + folder + "\n");
        CountingAllocator allocator;
        EXPECT_EQ(machine.start({"SYNC"}, allocator), 1) << length;
        if (length <= 79) {
            EXPECT_EQ(machine.output.text, "Error: mTCP is not set up (MTCPCFG)\n") << length;
        } else {
            EXPECT_EQ(machine.output.text,
                      "Error: The cache folder is longer than 79 characters: set CACHE\n")
                << length;
            EXPECT_EQ(machine.network.starts, 0) << length;
        }
    }
}

// The argument /h is used because it goes through the whole start-up and then merely prints the
// usage, without network or browser. Everything the test itself needs is reserved or built before
// watching begins, otherwise its own vectors and strings would be counted as well.
TEST(Run, TheStartUpTakesTheSixBlocksAndTheApplicationAndNothingElse) {
    Machine machine;
    CountingAllocator allocator;
    allocator.sizes.reserve(16);
    allocator.held.reserve(16);
    EmptyDisk disk;
    machine.platform.files = &disk;
    machine.prepare({"/h"});
    // The captured text grows while the start is watched; with this room the usage fits without a
    // call to operator new.
    machine.output.text.reserve(4096);
    watching = true;
    newCalls = 0;
    int status = machine.startPrepared(allocator);
    // Switched off before the first check, since the test library and the vector of expected sizes
    // allocate too.
    watching = false;
    EXPECT_EQ(status, 1);
    // Order counts as well as size. The six blocks between the two objects add up to 106271 bytes,
    // so a changed buffer size must be changed here and in the printed sum below.
    const std::vector<uint32_t> expected = {
        sizeof(WorkBuffers), 40000, 20504, 20504, 512, 24000, 751, sizeof(WikiApp)};
    EXPECT_EQ(allocator.sizes, expected);
    EXPECT_TRUE(allocator.held.empty()) << "everything is given back at the end";
    EXPECT_EQ(newCalls, 0);
    std::printf("start-up allocations: %zu requests, %u bytes in the blocks, WikiApp %zu bytes\n",
                allocator.sizes.size(), 40000u + 20504u + 20504u + 512u + 24000u + 751u,
                sizeof(WikiApp));
}

// The eight blocks of the start-up, then the browser itself, which only
// the browser asks for.
TEST(Run, EveryRefusedAllocationSaysNotEnoughMemoryAndGivesBackTheRest) {
    // SYNC makes eight requests before it works, so refusing each of 1 to 8 in turn covers every
    // step of its start-up. An empty command line passes those eight and asks for a ninth, so only
    // that one is refused there.
    struct Case {
        std::vector<std::string> arguments;
        int firstRefused;
        int lastRefused;
    } const cases[] = {
        {{"SYNC"}, 1, 8},
        {{}, 9, 9},
    };
    for (const Case& c : cases) {
        for (int refuse = c.firstRefused; refuse <= c.lastRefused; ++refuse) {
            Machine machine;
            CountingAllocator allocator(refuse);
            EXPECT_EQ(machine.start(c.arguments, allocator), 1) << refuse;
            EXPECT_EQ(machine.output.text, "Not enough memory\n") << refuse;
            // The count must stop at the refused number: with the third request refused, exactly
            // three were made, and the two blocks obtained before it must be back.
            EXPECT_EQ(allocator.requests, refuse) << "nothing is asked for after a refusal";
            EXPECT_TRUE(allocator.held.empty()) << refuse;
        }
    }
}

// Keys and screen must both belong to the console, so either one redirected is enough for the
// refusal. The keyboard is exchanged before the start because the platform only holds a pointer to
// it.
TEST(Run, TheBrowserWithoutATerminalSaysSoAndFails) {
    struct Case {
        bool keysFromConsole;
        bool outputToConsole;
    } const cases[] = {{false, true}, {true, false}, {false, false}};
    for (const Case& c : cases) {
        Machine machine;
        ScriptedKeyboard keyboard;
        keyboard.console = c.keysFromConsole;
        machine.platform.keyboard = &keyboard;
        machine.output.console = c.outputToConsole;
        CountingAllocator allocator;
        EXPECT_EQ(machine.start({}, allocator), 1);
        EXPECT_EQ(machine.output.text, "The browser needs a terminal: use SYNC or SHOW\n");
        EXPECT_EQ(keyboard.begins(), 0) << "the browser did not start";
        EXPECT_EQ(machine.network.starts, 0);
        EXPECT_TRUE(allocator.held.empty());
    }
}

TEST(Run, SettingsFilesOfAnyBytesNeverBreakTheStart) {
    // None of these may stop the start but with a message that names the
    // file: a CODEPAGE line after a Ctrl-Z is never read.  Past the 2047
    // bytes the start reads, remarks and lines without a key are left
    // unread; a setting there, or a zero byte that would end the text
    // early, refuses the file rather than lose what follows.
    const std::string path = "C:\\QUARVEL\\QUARVEL.CFG";
    // Contents with a zero byte need an explicit length, because a string made from a plain
    // literal ends at the first zero. Here 7 characters, the zero, 12 more and the line feed make
    // 21.
    const std::string nul = std::string("PORT=21\0CODEPAGE=850\n", 21) + std::string(10, 'x');
    const std::string tooLong = "Error: " + path + " is longer than 2047 bytes\n";
    const std::string zeroByte = "Error: " + path + " holds a zero byte: save it as plain text\n";
    const std::string utf16 = "Error: " + path + " is UTF-16 text: save it as ASCII or UTF-8\n";
    const std::string badCodePage = "Error: CODEPAGE in " + path + ": 437 or 852\n";
    const std::string remark = "; " + std::string(3000, 'n') + "\r\n";
    // Each start uses /h, so the usage means that the settings were accepted and any other text
    // names the refusal. At the limit, 2040 line feeds and the 7 characters of SERVER= fill
    // exactly 2047 bytes, which leaves the whole value outside. Ctrl-Z ends the text, so a zero
    // byte or a CODEPAGE behind it does no harm. UTF-16 is recognised with a byte order mark or
    // without one, in either byte order. Some literals are split so that an escape does not take
    // in the character after it.
    const std::vector<std::pair<std::string, std::string>> files = {
        {std::string("\0\xff\x01\x02=\n==\r\r\n", 11), zeroByte},
        {std::string(2047, 'A'), usage},
        {std::string(2047, '='), usage},
        {std::string(3000, 'A'), usage},
        {nul, zeroByte},
        {std::string("PORT=21\x1A"
                     "CODEPAGE=850\n\0",
                     22),
         usage},
        {std::string(2047, 'K') + "\nCODEPAGE=850\n", tooLong},
        // The settings before a long tail of remarks are read.
        {"CODEPAGE=850\r\n" + remark + remark + "\r\n  # the end\r\n\r\n", badCodePage},
        {"PORT=21\r\n" + remark + "[more]\r\nno key here\r\n=5\r\n", usage},
        {"PORT=21\r\n" + remark + "CODEPAGE=850\r\n", tooLong},
        {"PORT=21\r\n" + remark + std::string("x\0", 2), zeroByte},
        {"PORT=21\r\n" + remark +
             std::string("\x1A"
                         "CODEPAGE=850\r\n\0",
                         16),
         usage},
        // A setting cut by the limit is a setting lost.
        {std::string(2040, '\n') + "SERVER=ftp.example.org\r\n", tooLong},
        {"\xff\xfeP\0O\0R\0T\0=\0"
         "2\0",
         utf16},
        {std::string("P\0O\0R\0T\0=\0"
                     "2\0",
                     12),
         utf16},
        {std::string("\0P\0O\0R\0T", 8), utf16},
    };
    for (const auto& file : files) {
        const std::string& content = file.first;
        Machine machine;
        // The size is passed along so that zero bytes reach the simulated file; a plain text
        // pointer would lose what follows them.
        machine.files.addFile("C:\\QUARVEL\\QUARVEL.CFG", content.data(), content.size());
        CountingAllocator allocator;
        EXPECT_EQ(machine.start({"/h"}, allocator), 1);
        EXPECT_EQ(machine.output.text, file.second) << content.substr(0, 20);
        EXPECT_TRUE(allocator.held.empty());
    }

    // Noise as long as the start reads may by chance hold an invalid
    // CODEPAGE; either way the start ends cleanly (and, under the
    // sanitizers, without reading past a buffer).
    std::string noise;
    // A fixed seed gives the same bytes on every run, so a failure can be repeated. The unsigned
    // arithmetic wraps by definition, and the bytes come from bits 16 to 23 because the lowest
    // bits of such a generator repeat quickly.
    unsigned seed = 12345;
    for (int i = 0; i < 2047; ++i) {
        seed = seed * 1103515245u + 12345u;
        noise += static_cast<char>(seed >> 16);
    }
    Machine machine;
    machine.files.addFile("C:\\QUARVEL\\QUARVEL.CFG", noise.data(), noise.size());
    CountingAllocator allocator;
    EXPECT_EQ(machine.start({"/h"}, allocator), 1);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the text begins with the error.
    EXPECT_TRUE(machine.output.text == usage ||
                machine.output.text.rfind("Error: CODEPAGE in ", 0) == 0)
        << machine.output.text;
    EXPECT_TRUE(allocator.held.empty());
}

TEST(ProgramFolder, FollowsTheProgramPath) {
    // A path with a folder wins over the current folder; a bare name falls back to it. The folder
    // carries no closing backslash except at a root, where it is needed: C: alone would mean the
    // current folder of that drive, so D: gains one. Doubled backslashes before the name are
    // dropped together.
    struct Case {
        const char* path;
        const char* current;
        const char* folder;
    } const cases[] = {
        {"C:\\WIKI\\QUARVEL.EXE", "C:\\DOS", "C:\\WIKI"},
        {"C:\\QUARVEL.EXE", "C:\\DOS", "C:\\"},
        {"QUARVEL.EXE", "C:\\GAMES", "C:\\GAMES"},
        {"QUARVEL", "C:\\", "C:\\"},
        {"QUARVEL", "D:", "D:\\"},
        {"C:\\A\\B\\\\QUARVEL.EXE", "C:\\", "C:\\A\\B"},
    };
    for (const Case& c : cases) {
        char folder[128];
        findProgramFolder(c.path, c.current, folder, sizeof folder);
        EXPECT_STREQ(folder, c.folder) << c.path;
    }
}

// The root already ends in a backslash, so joining the file name must not add another; the path in
// the message shows the result.
TEST(ProgramFolder, AtTheRootTheSettingsAndTheCacheSitThere) {
    Machine machine("C:\\");
    machine.files.addFile("C:\\QUARVEL.CFG", "CODEPAGE=1\n");
    CountingAllocator allocator;
    EXPECT_EQ(machine.start({"SYNC"}, allocator), 1);
    EXPECT_EQ(machine.output.text, "Error: CODEPAGE in C:\\QUARVEL.CFG: 437 or 852\n");
}

TEST(ProgramFolder, AFolderTooLongForThePathsIsRefusedClearly) {
    // 115 characters still leave room for "\QUARVEL.CFG"; one more does not.
    std::string fits = "C:\\" + std::string(112, 'A');
    std::string tooLong = fits + "B";
    {
        Machine machine(fits.c_str());
        machine.files.addFile((fits + "\\QUARVEL.CFG").c_str(), "CODEPAGE=9\n");
        CountingAllocator allocator;
        EXPECT_EQ(machine.start({"SYNC"}, allocator), 1);
        // The message is the error text's 79 characters of the long path.
        std::string message = "CODEPAGE in " + fits + "\\QUARVEL.CFG: 437 or 852";
        // The first 12 characters go to the words before the path, which leaves 67 for the path
        // itself; the allowed values at the end are cut off.
        EXPECT_EQ(machine.output.text, "Error: " + message.substr(0, 79) + "\n");
    }
    {
        Machine machine(tooLong.c_str());
        CountingAllocator allocator;
        EXPECT_EQ(machine.start({"SYNC"}, allocator), 1);
        EXPECT_EQ(machine.output.text, "Error: The program folder is longer than 115 characters\n");
        EXPECT_TRUE(allocator.held.empty());
    }
    // A program path too long for the folder buffer is not cut at some
    // earlier backslash (that would name another folder): it is kept too
    // long, and refused as above.
    std::string path =
        "C:\\" + std::string(60, 'D') + "\\" + std::string(60, 'E') + "\\QUARVEL.EXE";
    char folder[128];
    findProgramFolder(path.c_str(), "C:\\", folder, sizeof folder);
    EXPECT_GT(std::strlen(folder), 115u);
}

}  // namespace
