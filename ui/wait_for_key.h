// The wait for the next key, wherever the browser asks for one.
#ifndef QUARVEL_UI_WAIT_FOR_KEY_H
#define QUARVEL_UI_WAIT_FOR_KEY_H

#include <stdint.h>

#include "base/idle_task.h"
#include "platform/services.h"

inline uint16_t waitForKey(Keyboard* keyboard, IdleTask* idle) {
    // The stack must keep serving its connections while nobody types.
    while (!keyboard->keyReady())
        idle->idle();
    return keyboard->readKey();
}

#endif
