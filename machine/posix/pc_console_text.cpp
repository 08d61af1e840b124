// The DOS console (CON, through the BIOS teletype) acts on five control
// bytes: bell, backspace, tab, line feed and carriage return.  Every other
// byte, the rest of the control range included, is drawn as its glyph, so
// a 0x10 in a message shows as the triangle the PC draws.  Drawing them
// also keeps an escape byte from reaching the host terminal as the start of
// a command sequence, which the PC would never have obeyed without ANSI.SYS.
#include "machine/posix/pc_console_text.h"

#include "machine/posix/pc_glyphs.h"

int pcConsoleText(uint16_t codePage, uint8_t byte, char* out, HostCharset charset) {
    switch (byte) {
        case 0x07:
        case 0x08:
        case 0x09:
        case 0x0A:
        case 0x0D:
            out[0] = static_cast<char>(byte);
            return 1;
        default:
            return hostEncode(charset, pcGlyphIn(codePage, byte), out);
    }
}
