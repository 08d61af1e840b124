// The character set of the host terminal, as the locale names it.
//
// The PC's screen and console draw glyphs; a host terminal takes bytes in
// the character set of its locale (LC_ALL, else LC_CTYPE, else LANG): UTF-8
// on most systems today, an 8-bit set such as Latin-1 on older ones, plain
// ASCII under the C and POSIX locales.  A glyph that set lacks is drawn by
// its nearest look-alike: a letter by its base letter, a frame line by
// + - |, an arrow by < > ^ v, anything else by '?'.  What the terminal sends
// back is read in the same set, so a Latin-1 terminal can type its accents.
#ifndef QUARVEL_MACHINE_POSIX_HOST_CHARSET_H
#define QUARVEL_MACHINE_POSIX_HOST_CHARSET_H

#include <cstdint>

enum class HostCharset : uint8_t { utf8, ascii, latin1, latin2 };

// From the three locale variables (any may be null): the first one set and
// not empty counts.  "C", "POSIX" and no locale at all are ASCII; a locale
// without a named set (de_DE) has the traditional Latin-1.
HostCharset hostCharsetOf(const char* lcAll, const char* lcCtype, const char* lang);
// The set of this process's locale, read once.
HostCharset hostCharset();

// Writes what the terminal shows for a code point into out (room for 3
// bytes) and returns its length.  Control characters pass as they are.
int hostEncode(HostCharset charset, uint16_t codePoint, char* out);

// The code point of a byte of an 8-bit set that a terminal sent, 0 for a
// byte that is no character (the C1 controls).
uint16_t hostDecodeByte(HostCharset charset, uint8_t byte);

// The nearest character of plain ASCII for a code point (the base letter
// of an accented one, + - | for a frame, '?' when there is none).
char hostAsciiFor(uint16_t codePoint);

#endif
