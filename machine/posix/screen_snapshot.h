// A picture of the PC's text screen in a file, for a bug report or for the
// pictures of the documentation: with QUARVEL_PC_SNAPSHOT=FILE in the
// environment, the machine writes its video memory to FILE each time the
// process receives SIGUSR1 (at the next moment the program waits, when the
// terminal is brought up to date) and once more when the program ends.
// The file is replaced whole (written beside it, then renamed), so a reader
// never sees half of one.
//
// The file, all numbers little-endian:
//   0  8  "QVSCREEN"
//   8  1  format version, 1
//   9  1  header size in bytes (20); the cells follow it
//  10  2  code page of the character generator (437 or 852)
//  12  1  video mode: 3 colour adapter, 7 monochrome adapter
//  13  1  columns (80)
//  14  1  rows (25)
//  15  1  cursor row, as the BIOS has it
//  16  1  cursor column
//  17  1  0
//  18  2  cursor shape as set with INT 10h AH=01h: start scan line in the
//         high byte, end scan line in the low byte, 2000h set when off
//  20     columns x rows cells of two bytes, the character first, its
//         attribute second, row by row: the video memory as it is
#ifndef QUARVEL_MACHINE_POSIX_SCREEN_SNAPSHOT_H
#define QUARVEL_MACHINE_POSIX_SCREEN_SNAPSHOT_H

#include <cstddef>
#include <cstdint>

#include "machine/posix/video_host.h"

const uint8_t snapshotVersion = 1;
const size_t snapshotHeaderSize = 20;
const size_t snapshotSize = snapshotHeaderSize + 4000;

// The whole file for a state of the adapter: snapshotSize bytes into out.
void snapshotEncode(const VideoHostState& video, uint16_t codePage, uint8_t* out);

// Where the host refreshes the terminal: writes the file when SIGUSR1 came
// since the last look.
void snapshotPoll();

// Writes the file now, if one is wanted: at the end of the program.  Only
// calls that are safe in a signal handler, so an ending signal can take a
// last picture too.
void snapshotAtEnd();

#endif
