// Turns the bytes a terminal sends for key presses into the 16-bit codes the
// PC keyboard BIOS delivers (scan code in the high byte, character in the
// low byte), as if a US keyboard were attached.
//
// A terminal sends most keys as escape sequences that begin with the byte
// of the Esc key itself, and a sequence may arrive split over several reads.
// The decoder therefore keeps an unfinished sequence until more bytes come
// or its owner reports, through timeOut, that none followed in time: only
// then is a lone ESC the Esc key.
//
// Terminals also send things that are not keys: replies and reports in
// control strings (OSC, DCS, APC, PM, SOS, ended by ST or BEL) and mouse
// reports (X10 and SGR).  They are read to their end and dropped, so that
// none of their bytes turns into a typed character.
//
// Text arrives in the terminal's character set (UTF-8, or an 8-bit set);
// a character becomes the byte of the active code page by the conversion
// the program's own text goes through, so a letter the code page lacks
// becomes the letter the screen shows for it (o with double acute is o
// with diaeresis in code page 437): whatever can be read can be typed.  A
// character with no such stand-in is dropped.
//
// Alt with a key arrives as ESC before the key's own bytes; Alt with a
// sequence (ESC ESC [ A) is that key with Alt, never Esc and some letters.
#ifndef QUARVEL_MACHINE_POSIX_KEYBOARD_DECODER_H
#define QUARVEL_MACHINE_POSIX_KEYBOARD_DECODER_H

#include <cstddef>
#include <cstdint>

#include "machine/posix/host_charset.h"

class KeyboardDecoder {
public:
    // codePage: one the program takes (any other value is taken as 437).
    // charset: what the terminal sends text in.
    explicit KeyboardDecoder(uint16_t codePage, HostCharset charset = HostCharset::utf8);

    void feed(uint8_t byte);
    void feed(const uint8_t* bytes, size_t count);

    // True while the start of a sequence is held back.
    bool incomplete() const;
    // How long (ms) to wait after the last byte of a held start before
    // timeOut.  A local terminal sends a key's bytes at once; a link with
    // lag may split them.  The wait starts at escapeWaitFloor, short enough
    // for Esc to feel immediate and long enough for the usual split, and
    // grows to twice the slowest gap seen inside a sequence, up to
    // escapeWaitCeiling, so that a slow link is learnt from its first keys.
    // A sequence whose first split came later than the wait is learnt from
    // too: its ESC has gone out as Esc, but [ or O within the ceiling
    // still reads the rest as the key, and the Esc is marked retracted.
    uint16_t escapeWait() const { return wait; }
    static const uint16_t escapeWaitFloor = 150;
    static const uint16_t escapeWaitCeiling = 600;
    // The next bytes arrived after a gap of that many ms, in time, while
    // a start was held: when they continue a sequence (not a key typed
    // after Esc), the gap tells how slow the link is.  Call before feed.
    void noteGap(uint32_t milliseconds, uint8_t nextByte);
    // No byte followed the held start in time: settle it (a lone ESC is the
    // Esc key, a cut-off sequence is dropped).
    void timeOut();
    // After timeOut gave a lone Esc: true while a late [ or O (up to the
    // ceiling after the ESC) may still show it was a key's start.
    bool escapeUnsettled() const { return lateEscape; }
    // The window of a late sequence has passed (or was never open).
    void settleEscape() { lateEscape = false; }
    // True when the last Esc given by timeOut turned out to be the start of
    // a key's sequence.  Asking clears the mark.
    bool takeEscapeRetracted();

    bool keyWaiting() const;
    // The next key; 0 when none is waiting.
    uint16_t takeKey();

    // Keys the buffer holds at most; later ones are lost, as when the PC's
    // keyboard buffer is full.
    static const uint8_t bufferSize = 32;
    // How many more bytes can be fed without losing a key: a byte makes
    // two keys at most (Esc and a control key).  The terminal holds the
    // rest of a burst until the program has taken keys.
    uint8_t room() const { return static_cast<uint8_t>((bufferSize - keyCount) / 2); }

    // True once after keys were lost to a full buffer (the BIOS beeps).
    bool takeOverflow();

private:
    enum State : uint8_t {
        ground,         // between keys
        escape,         // after ESC
        doubleEscape,   // after ESC ESC: Alt with a sequence, or Esc twice
        csi,            // after ESC [
        linuxFunction,  // after ESC [ [ (linux console F1..F5)
        ss3,            // after ESC O
        utf8,           // inside a multi-byte character
        controlString,  // inside OSC, DCS, APC, PM or SOS
        stringEscape,   // ESC inside a control string: ST or a new sequence
        mouseReport     // the three raw bytes of an X10 mouse report
    };

    void plainByte(uint8_t byte);
    void afterEscape(uint8_t byte);
    void insideCsi(uint8_t byte);
    void insideSs3(uint8_t byte);
    void insideUtf8(uint8_t byte);
    void insideString(uint8_t byte);
    void finishCsi(uint8_t final);
    void startUtf8(uint8_t lead);
    void push(uint16_t key);
    void typed(uint16_t codePoint);
    void reset();

    uint16_t codePage;
    HostCharset charset;
    // The sequence being read came after ESC ESC: the key is Alt with it.
    bool altSequence;
    bool lateEscape;
    bool escapeRetracted;
    State state;
    bool afterCarriageReturn;
    // Parameters of the CSI or SS3 sequence being read.
    uint16_t parameters[4];
    uint8_t parameterCount;
    bool parameterStarted;
    bool privateMarker;
    uint8_t sequenceLength;
    // The character being assembled from UTF-8.
    uint32_t codePoint;
    uint8_t continuationLeft;
    uint32_t minimumCodePoint;
    // The byte after ESC that opened a control string (Alt with that key
    // when nothing follows), and the bytes of a mouse report still to come.
    uint8_t stringIntroducer;
    uint8_t mouseBytesLeft;
    bool overflowed;
    uint16_t wait;

    uint16_t keys[bufferSize];
    uint8_t firstKey;
    uint8_t keyCount;
};

#endif
