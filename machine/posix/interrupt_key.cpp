/*
 * Routes SIGINT to the registered listeners, or to an ending handler when there are none.
 * interruptListen and interruptEndWith change the shared pointers and then call update, which
 * installs or removes onInterrupt to match. The handler reads the same pointers when the key
 * arrives. While installed is true, original holds the action that was displaced.
 */
#include "machine/posix/interrupt_key.h"

#include <csignal>
#include <cstring>

namespace {

const int listenerCount = 3;
void (*volatile listeners[listenerCount])() = {nullptr, nullptr, nullptr};
void (*volatile endingHandler)(int) = nullptr;
volatile sig_atomic_t heardCount = 0;

// SIGINT's action before this file took it; in force again when nobody
// wants the key any more.
struct sigaction original;
bool installed = false;

void onInterrupt(int signalNumber) {
    bool heard = false;
    for (int i = 0; i < listenerCount; ++i) {
        // Copied once, so that the pointer tested is the pointer called.
        void (*listener)() = listeners[i];
        if (listener != nullptr) {
            listener();
            heard = true;
        }
    }
    if (heard) {
        heardCount = heardCount + 1;
        return;
    }
    void (*ending)(int) = endingHandler;
    if (ending != nullptr) {
        ending(signalNumber);
        return;
    }
    // SIGINT is blocked while this handler runs, so the raised signal arrives under the restored
    // action once it returns.
    sigaction(SIGINT, &original, nullptr);
    raise(SIGINT);
}

bool wanted() {
    if (endingHandler != nullptr) {
        return true;
    }
    for (int i = 0; i < listenerCount; ++i) {
        if (listeners[i] != nullptr) {
            return true;
        }
    }
    return false;
}

void update() {
    if (wanted() && !installed) {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (sigaction(SIGINT, &action, &original) == 0) {
            installed = true;
        }
    } else if (!wanted() && installed) {
        sigaction(SIGINT, &original, nullptr);
        installed = false;
    }
}

bool originallyDefault() {
    struct sigaction current;
    // With onInterrupt in place the live action is our own, so the saved one answers instead.
    if (installed) {
        current = original;
    } else if (sigaction(SIGINT, nullptr, &current) != 0) {
        return false;
    }
    // With SA_SIGINFO set, sa_handler is not the member in use.
    return (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL;
}

}  // namespace

uint32_t interruptsHeard() {
    return static_cast<uint32_t>(heardCount);
}

void interruptListen(InterruptListener listener, void (*handler)()) {
    listeners[static_cast<int>(listener)] = handler;
    update();
}

void interruptEndWith(void (*ending)(int)) {
    // Null passes regardless, so an ending can be withdrawn at any time.
    if (ending != nullptr && !originallyDefault()) {
        return;
    }
    endingHandler = ending;
    update();
}
