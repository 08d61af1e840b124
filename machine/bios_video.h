// The PC's BIOS video services (INT 10h) and its text video memory, in the
// shape the DOS program calls them.  A DOS build maps each call onto int86()
// and the memory onto a far pointer; the POSIX host shows the same memory on
// a terminal.
#ifndef QUARVEL_MACHINE_BIOS_VIDEO_H
#define QUARVEL_MACHINE_BIOS_VIDEO_H

#include <stdint.h>

// Text video memory: 80 x 25 cells of two bytes, the character first, its
// attribute second.  A colour adapter has it at segment B800h, a monochrome
// adapter at B000h.
const uint16_t videoSegmentColour = 0xB800;
const uint16_t videoSegmentMono = 0xB000;
const uint16_t videoColumns = 80;
const uint16_t videoRows = 25;
const uint16_t videoCells = 2000;
const uint16_t videoMemorySize = 4000;

// The first byte of the text video memory at segment:0000, or a null
// pointer for a segment that holds no text screen.  Taking the address does
// not touch the adapter.
uint8_t* videoMemory(uint16_t segment);

// Video modes of the 80 x 25 text screen.
const uint8_t videoModeColourText = 3;  // 80 x 25, 16 colours
const uint8_t videoModeMonoText = 7;    // 80 x 25, monochrome adapter

// INT 10h AH=0Fh: the current video mode (AL).
uint8_t biosGetVideoMode();

// INT 10h AH=00h, AL=mode: sets a text mode, clears the screen, puts the
// cursor at the top-left corner with the normal underline shape.  Modes 3
// and 7 exist; a monochrome adapter cannot show mode 3 and stays in mode 7;
// any other mode number is ignored.
void biosSetVideoMode(uint8_t mode);

// The width of the screen in columns, as the BIOS keeps it at 0040:004Ah
// (80 in the text modes above; the host's console may be narrower).
uint16_t biosScreenColumns();

// INT 10h AH=01h, CX=shape: start scan line in CH, end scan line in CL.
// Bit 5 of CH (CX = 2000h) switches the cursor off.
const uint16_t cursorShapeOff = 0x2000;
const uint16_t cursorShapeColour = 0x0607;  // underline on an 8-line cell
const uint16_t cursorShapeMono = 0x0B0C;    // underline on a 14-line cell
void biosSetCursorShape(uint16_t shape);

// INT 10h AH=02h: BH=page, DH=row, DL=column.  Only page 0 is shown.
void biosSetCursorPosition(uint8_t page, uint8_t row, uint8_t column);

// INT 10h AH=06h (up) or AH=07h (down): the window from row top, column
// left to row bottom, column right (CH, CL, DH, DL) scrolled by lines (AL)
// rows, the rows that come free filled with blanks in attribute (BH).
// lines 0, or as many as the window has rows or more, blanks the window.
void biosScrollWindow(bool up, uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left,
                      uint8_t bottom, uint8_t right);

#endif
