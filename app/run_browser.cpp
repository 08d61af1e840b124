/*
 * Builds the browser in allocated memory over helpers on the stack, runs its loop with the relay
 * aimed at the frame, then takes it down.
 */
#include "base/portability.h"

#include "app/memory_allocator.h"
#include "app/network_idle.h"
#include "app/run.h"
#include "app/wiki_app.h"
#include "base/status_relay.h"
#include "ui/browser.h"
#include "ui/screen_frame.h"
#include "ui/screen_painter.h"

bool runBrowser(Platform& platform, WikiApp& app, StatusRelay& relay, MemoryAllocator& allocator) {
    ScreenPainter painter(platform.screen);
    ScreenFrame frame(&painter, programVersion);
    NetworkIdle idle(platform.net);

    // Obtained before the relay is set, so a refusal leaves nothing to undo.
    void* place = allocator.allocate(sizeof(Browser));
    if (place == nullptr) {
        return false;
    }
    Browser* browser = new (place) Browser(&app.wikiCore, &app.pageDocument, &app.pageIndex, &frame,
                                           platform.keyboard, &idle, &app.settings, &app.errorText);
    relay.setTarget(&frame);
    browser->runLoop();
    // The relay outlives the frame, a local here, and must not keep pointing to it.
    relay.setTarget(nullptr);
    browser->~Browser();
    allocator.release(place);
    return true;
}
