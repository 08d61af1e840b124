// What the terminal needs to know of the emulated video adapter.
#ifndef QUARVEL_MACHINE_POSIX_VIDEO_HOST_H
#define QUARVEL_MACHINE_POSIX_VIDEO_HOST_H

#include <cstdint>

struct VideoHostState {
    const uint8_t* cells;  // the 4000 bytes of the text video memory
    uint8_t mode;          // 3 colour, 7 monochrome
    uint16_t cursorShape;  // as set with INT 10h AH=01h
    uint8_t cursorRow;     // page 0
    uint8_t cursorColumn;
};

void videoHostState(VideoHostState& state);

#endif
