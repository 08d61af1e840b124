// The browser allocates nothing while it runs: every heap allocation of the
// process is counted, while the browser tours its screens and while it
// finds text.
#include "tests/support/browser_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

// ------------------------------------------------------------ heap counting
//
// Every heap allocation of the process is counted, whatever asks for it:
// operator new ends in malloc, and malloc is either replaced here (plain
// builds) or watched through the sanitizer's hooks (ASan builds, whose
// allocator cannot be replaced).

namespace {
volatile long heapAllocations = 0;
}

#if defined(__SANITIZE_ADDRESS__)
#define QUARVEL_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUARVEL_SANITIZER_HEAP 1
#endif
#endif

#ifdef QUARVEL_SANITIZER_HEAP
// The sanitizer runtime's own hook interface (declared here: the compiler
// does not always ship its header).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*,
                                                                            size_t),
                                                         void (*freeHook)(const volatile void*));
namespace {
void countAllocation(const volatile void*, size_t) {
    heapAllocations = heapAllocations + 1;
}
void ignoreRelease(const volatile void*) {}
struct HookInstaller {
    HookInstaller() { __sanitizer_install_malloc_and_free_hooks(countAllocation, ignoreRelease); }
} hookInstaller;
}  // namespace
#else
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* malloc(size_t size) {
    heapAllocations = heapAllocations + 1;
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    heapAllocations = heapAllocations + 1;
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) {
    heapAllocations = heapAllocations + 1;
    return __libc_realloc(pointer, size);
}
}
#endif

namespace {

using namespace browser_testing;

// The heap allocations of one run of the browser's loop, with the status
// shown on its view as the program shows it.
long allocationsOfRun(Browser& browser, StatusRelay& relay, ScreenFrame& frame) {
    relay.setTarget(&frame);
    long before = heapAllocations;
    browser.runLoop();
    long used = heapAllocations - before;
    relay.setTarget(nullptr);
    return used;
}

TEST_F(BrowserFindTest, FindingAllocatesNothingAndWhatItCosts) {
    // A search over the 600 pages, twice (the first meets whatever the C
    // library sets up on first use), and one through the page of 6000 lines.
    // The checks of a measured session must not allocate themselves: they
    // only take the time, in a lambda small enough to be stored in place.
    struct Marks {
        std::chrono::steady_clock::time_point at[2];
        int count = 0;
        double milliseconds() const {
            return std::chrono::duration<double, std::milli>(at[1] - at[0]).count();
        }
    };
    useExport(wiki->bigExport);
    long allocations[2] = {0, 0};
    Marks contents;
    for (int round = 0; round < 2; ++round) {
        ScriptedKeyboard script;
        Browser fresh(&core, &document, &index, &frame, &script, &idle, &settings, &error);
        Marks* marks = &contents;
        marks->count = 0;
        script.then([marks] { marks->at[marks->count++] = std::chrono::steady_clock::now(); });
        script.add(f3Key);
        script.type("needle");
        script.add(key::enter);
        script.add(key::right, 40);  // more than the looks at the keyboard in 600 pages
        script.then([marks] { marks->at[marks->count++] = std::chrono::steady_clock::now(); });
        script.add({key::enter, f3Key, key::enter, key::escape, key::escape, key::escape});
        allocations[round] = allocationsOfRun(fresh, relay, frame);
        EXPECT_EQ(3, fresh.contentsScreen().cacheSearch().pagesFound());
        EXPECT_EQ(600, fresh.contentsScreen().cacheSearch().searched());
        EXPECT_EQ(0, script.extraEscapes());
    }
    EXPECT_EQ(0, allocations[1]) << "a search of 600 pages allocates nothing";

    // The page of 6000 lines of 78 characters, searched through.
    ASSERT_TRUE(shell("rm -rf " + shellQuoted(cacheFolder + "/EN")));
    useExport(wiki->findExport);
    Marks page;
    Marks* marks = &page;
    ScriptedKeyboard script;
    Browser fresh(&core, &document, &index, &frame, &script, &idle, &settings, &error);
    script.type("page 39");
    script.add(key::enter);
    script.then([marks] { marks->at[marks->count++] = std::chrono::steady_clock::now(); });
    script.add(f3Key);
    script.type("nowhere");
    script.add(key::enter);
    script.then([marks] { marks->at[marks->count++] = std::chrono::steady_clock::now(); });
    script.add({key::escape, key::escape, key::escape});
    long pageAllocations = allocationsOfRun(fresh, relay, frame);
    EXPECT_EQ(-1, fresh.pageScreen().pageFinder().matchLine()) << "not found, after every line";
    EXPECT_STREQ("nowhere", fresh.findPrompt().text());
    EXPECT_EQ(0, pageAllocations);
    EXPECT_EQ(0, script.extraEscapes());
    double contentsMs = contents.milliseconds();
    double pageMs = page.milliseconds();
    std::printf(
        "find: the contents search of 600 cached pages of 2 KiB took %.1f ms, the search of a "
        "page of 6000 lines of 78 characters %.1f ms; heap allocations %ld and %ld\n",
        contentsMs, pageMs, allocations[1], pageAllocations);
}

// ------------------------------------------------------------ memory

// A tour of everything the browser does on a cache that holds both
// languages: search, movement, pages, links, back, refresh, download of
// every page and the language switch.  24 keys.
void addTour(ScriptedKeyboard& keyboard) {
    keyboard.type("ch");
    keyboard.add({key::backspace, key::backspace, key::down, key::pageDown, key::end,
                  key::home,      key::enter,     key::tab,  key::enter,    key::tab,
                  key::enter,     key::pageDown,  key::home, key::shiftTab, key::backspace,
                  key::backspace, key::escape,    key::f5,   key::f6,       key::f2,
                  key::f2,        key::up});
}

TEST_F(BrowserTest, TheBrowserAllocatesNothingWhileItRuns) {
    fillCache();
    ASSERT_TRUE(shell("mkdir -p " + shellQuoted(cacheFolder + "/HU") + " && cp " +
                      shellQuoted(wiki->export1) + "/HU/* " + shellQuoted(wiki->export1) +
                      "/WIKI.INI " + shellQuoted(cacheFolder + "/HU")));
    // The counter sees every allocation of the process.
    long probe = heapAllocations;
    void* volatile block = std::malloc(24);
    std::free(block);
    ASSERT_GT(heapAllocations, probe);

    auto session = [&](ScriptedKeyboard& script) {
        Browser fresh(&core, &document, &index, &frame, &script, &idle, &settings, &error);
        return allocationsOfRun(fresh, relay, frame);
    };
    // The first session meets whatever the C library sets up on first use.
    ScriptedKeyboard warm;
    addTour(warm);
    ScriptedKeyboard few;
    few.add({key::down, key::enter, key::tab, key::escape, key::escape});
    ScriptedKeyboard many;
    for (int i = 0; i < 20; ++i)
        addTour(many);
    many.repeat(key::down, 19);
    many.add(key::escape);

    long warmUp = session(warm);
    long forFive = session(few);
    int fetchesBefore = remote.fetches();
    long forFiveHundred = session(many);

    std::printf(
        "heap allocations while the browser ran: %ld in a session of %d keys, "
        "%ld in one of %d keys (%ld in a first session of %d keys)\n",
        forFive, few.keysRead(), forFiveHundred, many.keysRead(), warmUp, warm.keysRead());
    EXPECT_EQ(5, few.keysRead());
    EXPECT_EQ(500, many.keysRead());
    EXPECT_EQ(0, few.extraEscapes());
    EXPECT_EQ(0, many.extraEscapes()) << "the long session ended by its own last Esc";
    EXPECT_GE(remote.fetches() - fetchesBefore, 1 + 20 * 3) << "it refreshed on the way";
    EXPECT_EQ(forFive, forFiveHundred);
    EXPECT_EQ(0, forFiveHundred) << "not even the services allocated";
}

}  // namespace
