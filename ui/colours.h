// The colours of both screens: the one place the text attributes are
// written down.  An attribute is the PC's colour byte, background in the
// high nibble and foreground in the low one.
#ifndef QUARVEL_UI_COLOURS_H
#define QUARVEL_UI_COLOURS_H

#include <stdint.h>

namespace colour {

// The attributes used, by their colours (on black unless named otherwise).
const uint8_t cyan = 0x03;
const uint8_t brown = 0x06;
const uint8_t lightGrey = 0x07;
const uint8_t darkGrey = 0x08;
const uint8_t lightGreen = 0x0A;
const uint8_t lightCyan = 0x0B;
const uint8_t yellow = 0x0E;
const uint8_t brightWhite = 0x0F;
const uint8_t lightGreyOnBlue = 0x17;
const uint8_t brightWhiteOnBlue = 0x1F;
const uint8_t blackOnCyan = 0x30;
const uint8_t brightWhiteOnRed = 0x4F;
const uint8_t blackOnLightGrey = 0x70;

// The part of an attribute that is its background.
const uint8_t backgroundMask = 0xF0;

// The bars of both screens.
const uint8_t titleBar = brightWhiteOnBlue;
const uint8_t status = brightWhite;
const uint8_t error = brightWhiteOnRed;
// The typed text of a search or a find, and its prompt.
const uint8_t prompt = yellow;
const uint8_t legend = blackOnLightGrey;
// Flips the legend's colour to red key names on grey and back (0x70 <-> 0x74).
const uint8_t legendKeyToggle = 0x04;

// The contents.
const uint8_t normal = lightGrey;
const uint8_t dim = darkGrey;
const uint8_t selected = brightWhiteOnBlue;
const uint8_t columnHeading = blackOnLightGrey;

// A page: links keep the background of their style with this foreground
// (light blue).
const uint8_t linkForeground = 0x09;
const uint8_t selectedLink = blackOnLightGrey;
// A monochrome card shows a shaded band inverse, and the selected link
// (black on grey) would vanish in it: there the selected link is bright
// underlined on black instead, the adapter's other way to show a link.
const uint8_t monoSelectedInBand = 0x09;
// The text found with F3.
const uint8_t match = blackOnCyan;

}  // namespace colour

#endif
