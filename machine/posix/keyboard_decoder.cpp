#include "machine/posix/keyboard_decoder.h"

#include "base/bios_keys.h"
#include "machine/posix/pc_glyphs.h"
#include "text/code_page.h"

namespace {

// Scan codes of the letters A..Z on a US keyboard.
const uint8_t letterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Scan codes of the printable ASCII characters 20h..3Fh and of the
// punctuation among 5Bh..60h and 7Bh..7Eh; letters come from letterScan.
const uint8_t lowScan[32] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35   // 89:;<=>?
};

uint8_t scanOf(uint8_t character) {
    if (character >= 0x20 && character < 0x40) {
        return lowScan[character - 0x20];
    }
    if (character >= 'A' && character <= 'Z') {
        return letterScan[character - 'A'];
    }
    if (character >= 'a' && character <= 'z') {
        return letterScan[character - 'a'];
    }
    switch (character) {
        case '@':
            return 0x03;
        case '[':
        case '{':
            return 0x1A;
        case '\\':
        case '|':
            return 0x2B;
        case ']':
        case '}':
            return 0x1B;
        case '^':
            return 0x07;
        case '_':
            return 0x0C;
        case '`':
        case '~':
            return 0x29;
        default:
            return 0;
    }
}

uint16_t keyOf(uint8_t scan, uint8_t character) {
    return static_cast<uint16_t>((scan << 8) | character);
}

// Alt with a key the BIOS has no code of its own for: its scan code alone.
uint16_t altOf(uint8_t scan) {
    return keyOf(scan, 0);
}

// Alt with a printable key: the BIOS reports the scan code alone, with the
// digit row and - = moved to codes of their own.
uint16_t altKeyOf(uint8_t character) {
    const uint8_t scan = scanOf(character);
    if (scan >= 0x02 && scan <= 0x0B) {
        return altOf(static_cast<uint8_t>(scan + altKey::digitScanShift));
    }
    if (scan == scanOf('-')) {
        return altKey::minus;
    }
    if (scan == scanOf('=')) {
        return altKey::equals;
    }
    if (scan == scan::space) {
        return altKey::space;
    }
    return altOf(scan);
}

// The keys without a character that terminals send as sequences.
enum NamedKey : uint8_t {
    namedUp,
    namedDown,
    namedRight,
    namedLeft,
    namedHome,
    namedEnd,
    namedPageUp,
    namedPageDown,
    namedInsert,
    namedDelete,
    namedCentre,
    namedF1,
    namedF2,
    namedF3,
    namedF4,
    namedF5,
    namedF6,
    namedF7,
    namedF8,
    namedF9,
    namedF10,
    namedF11,
    namedF12,
    namedNone
};

// In the order of NamedKey.
const KeyVariants namedCodes[namedNone] = {
    keyVariants::up,     keyVariants::down, keyVariants::right,        keyVariants::left,      //
    keyVariants::home,   keyVariants::end,  keyVariants::pageUp,       keyVariants::pageDown,  //
    keyVariants::insert, keyVariants::del,  keyVariants::keypadCentre,                         //
    keyVariants::f1,     keyVariants::f2,   keyVariants::f3,           keyVariants::f4,        //
    keyVariants::f5,     keyVariants::f6,   keyVariants::f7,           keyVariants::f8,        //
    keyVariants::f9,     keyVariants::f10,  keyVariants::f11,          keyVariants::f12,
};

// xterm reports modifiers as 1 + a bit set: 1 Shift, 2 Alt, 4 Ctrl, 8 Meta.
uint16_t namedKeyCode(NamedKey key, uint16_t modifier) {
    const KeyVariants& codes = namedCodes[key];
    const uint16_t bits = modifier > 1 ? static_cast<uint16_t>(modifier - 1) : 0;
    if (bits & 4) {
        return codes.ctrl;
    }
    if (bits & 10) {
        return codes.alt;
    }
    if (bits & 1) {
        return codes.shift;
    }
    return codes.plain;
}

// The final letter of ESC [ ... or ESC O ...: arrows, Home/End, keypad 5
// and F1..F4 (xterm, VT100 application mode).
NamedKey namedKeyForLetter(uint8_t final) {
    switch (final) {
        case 'A':
            return namedUp;
        case 'B':
            return namedDown;
        case 'C':
            return namedRight;
        case 'D':
            return namedLeft;
        case 'H':
            return namedHome;
        case 'F':
            return namedEnd;
        case 'E':
        case 'G':
            return namedCentre;
        case 'P':
            return namedF1;
        case 'Q':
            return namedF2;
        case 'R':
            return namedF3;
        case 'S':
            return namedF4;
        default:
            return namedNone;
    }
}

// ESC [ n ~ (VT220, and rxvt with $ ^ @ in place of ~).
NamedKey namedKeyForNumber(uint16_t number) {
    switch (number) {
        case 1:
        case 7:
            return namedHome;
        case 2:
            return namedInsert;
        case 3:
            return namedDelete;
        case 4:
        case 8:
            return namedEnd;
        case 5:
            return namedPageUp;
        case 6:
            return namedPageDown;
        case 11:
            return namedF1;
        case 12:
            return namedF2;
        case 13:
            return namedF3;
        case 14:
            return namedF4;
        case 15:
            return namedF5;
        case 17:
            return namedF6;
        case 18:
            return namedF7;
        case 19:
            return namedF8;
        case 20:
            return namedF9;
        case 21:
            return namedF10;
        case 23:
            return namedF11;
        case 24:
            return namedF12;
        default:
            return namedNone;
    }
}

// The keys past F12, ESC [ 25 ~ to ESC [ 34 ~: Shift with F3 to F10, as
// the VT220 numbering has it, which rxvt and the Linux console keep
// (Shift+F1 and F2 share 23 and 24 with F11 and F12 there).
NamedKey shiftedKeyForNumber(uint16_t number) {
    static const uint8_t numbers[8] = {25, 26, 28, 29, 31, 32, 33, 34};
    for (uint8_t i = 0; i < 8; ++i) {
        if (numbers[i] == number) {
            return static_cast<NamedKey>(namedF3 + i);
        }
    }
    return namedNone;
}

// The numeric keypad in application mode (ESC O p .. ESC O y and friends)
// sends its own letters; the PC gives the keypad's character and scan code.
uint16_t keypadKey(uint8_t final) {
    switch (final) {
        case 'j':
            return 0x372A;  // *
        case 'k':
            return 0x4E2B;  // +
        case 'l':
            return 0x332C;  // ,
        case 'm':
            return 0x4A2D;  // -
        case 'n':
            return 0x532E;  // .
        case 'o':
            return 0x352F;  // /
        case 'p':
            return 0x5230;
        case 'q':
            return 0x4F31;
        case 'r':
            return 0x5032;
        case 's':
            return 0x5133;
        case 't':
            return 0x4B34;
        case 'u':
            return 0x4C35;
        case 'v':
            return 0x4D36;
        case 'w':
            return 0x4737;
        case 'x':
            return 0x4838;
        case 'y':
            return 0x4939;
        case 'X':
            return 0x0D3D;  // =
        case 'M':
            return key::enter;
        default:
            return 0;
    }
}

const uint8_t sequenceLimit = 24;
const uint16_t parameterLimit = 9999;

// xterm's modifier bits, 1 plus: Shift 1, Alt 2, Ctrl 4.
uint16_t withModifier(uint16_t modifier, uint16_t bit) {
    const uint16_t bits = modifier > 1 ? static_cast<uint16_t>(modifier - 1) : 0;
    return static_cast<uint16_t>((bits | bit) + 1);
}

const uint16_t shiftBit = 1;
const uint16_t altBit = 2;

}  // namespace

const uint8_t KeyboardDecoder::bufferSize;
const uint16_t KeyboardDecoder::escapeWaitFloor;
const uint16_t KeyboardDecoder::escapeWaitCeiling;

KeyboardDecoder::KeyboardDecoder(uint16_t page, HostCharset set)
    : codePage(pcKnownCodePage(page)),
      charset(set),
      altSequence(false),
      lateEscape(false),
      escapeRetracted(false),
      state(ground),
      afterCarriageReturn(false),
      parameterCount(0),
      parameterStarted(false),
      privateMarker(false),
      sequenceLength(0),
      codePoint(0),
      continuationLeft(0),
      minimumCodePoint(0),
      stringIntroducer(0),
      mouseBytesLeft(0),
      overflowed(false),
      wait(escapeWaitFloor),
      firstKey(0),
      keyCount(0) {
    for (uint8_t i = 0; i < 4; ++i) {
        parameters[i] = 0;
    }
    for (uint8_t i = 0; i < bufferSize; ++i) {
        keys[i] = 0;
    }
}

void KeyboardDecoder::feed(const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        feed(bytes[i]);
    }
}

void KeyboardDecoder::feed(uint8_t byte) {
    switch (state) {
        case ground:
            plainByte(byte);
            break;
        case escape:
            afterEscape(byte);
            break;
        case doubleEscape:
            state = ground;
            if (byte == '[' || byte == 'O') {
                reset();
                state = byte == '[' ? csi : ss3;
                altSequence = true;
            } else if (byte == character::escape) {
                push(key::escape);
                state = doubleEscape;
            } else {
                push(key::escape);
                afterEscape(byte);
            }
            break;
        case csi:
            insideCsi(byte);
            break;
        case linuxFunction:
            state = ground;
            if (byte >= 'A' && byte <= 'E') {
                push(namedCodes[namedF1 + (byte - 'A')].plain);
            } else {
                plainByte(byte);
            }
            break;
        case ss3:
            insideSs3(byte);
            break;
        case utf8:
            insideUtf8(byte);
            break;
        case controlString:
            insideString(byte);
            break;
        case stringEscape:
            if (byte == '\\') {
                reset();  // ST: the string is over
            } else {
                // The string broke off; this ESC starts something new.
                reset();
                afterEscape(byte);
            }
            break;
        case mouseReport:
            if (--mouseBytesLeft == 0) {
                reset();
            }
            break;
    }
}

void KeyboardDecoder::noteGap(uint32_t milliseconds, uint8_t nextByte) {
    const bool sequenceStart = nextByte == '[' || nextByte == 'O';
    if (lateEscape && state == ground) {
        // The Esc went out when the wait ran out, but the rest of a key came
        // after all: the link is that slow.  The ESC is taken back into the
        // sequence, so the rest reads as the key and not as typed letters.
        lateEscape = false;
        if (!sequenceStart || milliseconds > escapeWaitCeiling) {
            return;
        }
        escapeRetracted = true;
        state = escape;
    } else if (state == ground || ((state == escape || state == doubleEscape) && !sequenceStart)) {
        return;
    }
    const uint32_t wanted = 2 * milliseconds;
    if (wanted > wait) {
        wait = wanted > escapeWaitCeiling ? escapeWaitCeiling : static_cast<uint16_t>(wanted);
    }
}

bool KeyboardDecoder::takeOverflow() {
    const bool was = overflowed;
    overflowed = false;
    return was;
}

bool KeyboardDecoder::incomplete() const {
    return state != ground;
}

bool KeyboardDecoder::takeEscapeRetracted() {
    const bool was = escapeRetracted;
    escapeRetracted = false;
    return was;
}

void KeyboardDecoder::timeOut() {
    if (state == escape || state == doubleEscape) {
        if (state == doubleEscape) {
            push(key::escape);
        }
        push(key::escape);
        reset();
        lateEscape = true;
        return;
    }
    if (state == csi && sequenceLength == 0) {
        push(altOf(scanOf('[')));
    } else if (state == ss3 && sequenceLength == 0) {
        push(altOf(scanOf('O')));
    } else if (state == controlString && sequenceLength == 0) {
        push(altKeyOf(stringIntroducer));
    }
    // Anything longer was a sequence cut off in transit: nothing sensible
    // can be made of its start.
    reset();
}

bool KeyboardDecoder::keyWaiting() const {
    return keyCount > 0;
}

uint16_t KeyboardDecoder::takeKey() {
    if (keyCount == 0) {
        return 0;
    }
    const uint16_t key = keys[firstKey];
    firstKey = static_cast<uint8_t>((firstKey + 1) % bufferSize);
    --keyCount;
    return key;
}

void KeyboardDecoder::push(uint16_t key) {
    if (keyCount >= bufferSize) {
        overflowed = true;
        return;
    }
    keys[(firstKey + keyCount) % bufferSize] = key;
    ++keyCount;
}

void KeyboardDecoder::reset() {
    state = ground;
    altSequence = false;
    parameterCount = 0;
    parameterStarted = false;
    privateMarker = false;
    sequenceLength = 0;
    continuationLeft = 0;
    mouseBytesLeft = 0;
}

void KeyboardDecoder::plainByte(uint8_t byte) {
    const bool wasCarriageReturn = afterCarriageReturn;
    afterCarriageReturn = false;
    if (byte == character::escape) {
        reset();
        state = escape;
        return;
    }
    if (byte == character::enter) {
        push(key::enter);
        afterCarriageReturn = true;
        return;
    }
    if (byte == 0x0A) {
        // A terminal that sends CR LF for Enter must not give two presses.
        if (!wasCarriageReturn) {
            push(key::enter);
        }
        return;
    }
    if (byte == character::backspace || byte == 0x7F) {
        push(key::backspace);
        return;
    }
    if (byte == character::tab) {
        push(key::tab);
        return;
    }
    if (byte == 0x00) {
        push(0x0300);  // Ctrl+2
        return;
    }
    if (byte < character::escape) {
        push(keyOf(letterScan[byte - 1], byte));  // Ctrl+letter
        return;
    }
    if (byte < 0x20) {
        static const uint8_t controlScan[4] = {0x2B, 0x1B, 0x07, 0x0C};  // Ctrl+\ ] 6 -
        push(keyOf(controlScan[byte - 0x1C], byte));
        return;
    }
    if (byte < 0x7F) {
        push(keyOf(scanOf(byte), byte));
        return;
    }
    if (charset == HostCharset::latin1 || charset == HostCharset::latin2) {
        const uint16_t character = hostDecodeByte(charset, byte);
        if (character != 0) {
            typed(character);
        }
        return;
    }
    startUtf8(byte);
}

void KeyboardDecoder::afterEscape(uint8_t byte) {
    state = ground;
    if (byte == '[') {
        reset();
        state = csi;
        return;
    }
    if (byte == 'O') {
        reset();
        state = ss3;
        return;
    }
    if (byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X') {
        // OSC, DCS, APC, PM, SOS: a reply or report up to ST, never keys.
        reset();
        stringIntroducer = byte;
        state = controlString;
        return;
    }
    if (byte == character::escape) {
        // Alt with a key that sends a sequence, or Esc pressed twice: what
        // follows tells.
        state = doubleEscape;
        return;
    }
    // Terminals send Alt+key as ESC and the key.
    if (byte >= 0x20 && byte < 0x7F) {
        push(altKeyOf(byte));
        return;
    }
    if (byte == 0x7F || byte == character::backspace) {
        push(altOf(scan::backspace));
        return;
    }
    if (byte == character::enter || byte == 0x0A) {
        push(altOf(scan::enter));
        return;
    }
    if (byte == character::tab) {
        // rxvt and some Linux console keymaps send Shift+Tab so; Alt+Tab
        // seldom reaches a program at all.
        push(key::shiftTab);
        return;
    }
    if (byte >= 0x80) {
        // Alt with a letter beyond ASCII: the BIOS has no code for it, the
        // letter itself is what the user meant to type.
        plainByte(byte);
        return;
    }
    push(key::escape);
    plainByte(byte);
}

void KeyboardDecoder::insideCsi(uint8_t byte) {
    if (byte == '[' && sequenceLength == 0) {
        state = linuxFunction;
        return;
    }
    if (byte < 0x20 || byte >= 0x7F) {
        // A control byte cuts the sequence short; it is a key of its own.
        reset();
        plainByte(byte);
        return;
    }
    if (++sequenceLength > sequenceLimit) {
        reset();
        return;
    }
    if (byte >= '0' && byte <= '9') {
        if (!parameterStarted) {
            parameterStarted = true;
            if (parameterCount < 4) {
                parameters[parameterCount] = 0;
            }
            ++parameterCount;
        }
        if (parameterCount <= 4) {
            uint16_t& value = parameters[parameterCount - 1];
            const uint16_t next = static_cast<uint16_t>(value * 10 + (byte - '0'));
            value = next > parameterLimit ? parameterLimit : next;
        }
        return;
    }
    if (byte == ';' || byte == ':') {
        if (!parameterStarted) {
            // An empty parameter counts as its default.
            if (parameterCount < 4) {
                parameters[parameterCount] = 0;
            }
            ++parameterCount;
        }
        parameterStarted = false;
        return;
    }
    if (byte >= 0x3C && byte <= 0x3F) {
        // < = > ? mark replies and private reports, never keys.
        privateMarker = true;
        return;
    }
    if (byte == '$' || byte >= 0x40) {
        // rxvt ends its modified keys with $ where others put ~.
        finishCsi(byte);
        return;
    }
    // Other intermediate bytes: the sequence goes on.
}

void KeyboardDecoder::finishCsi(uint8_t final) {
    const uint8_t count = parameterCount > 4 ? 4 : parameterCount;
    const bool isPrivate = privateMarker;
    const uint16_t first = count >= 1 ? parameters[0] : 0;
    const uint16_t given = count >= 2 ? parameters[1] : 1;
    const uint16_t modifier = altSequence ? withModifier(given, altBit) : given;
    const bool bare = parameterCount == 0 && sequenceLength == 1;
    reset();
    if (isPrivate) {
        return;  // SGR mouse reports (ESC [ <) among them
    }
    if (final == 'M' && bare) {
        // X10 mouse report: button, column and row follow as raw bytes.
        state = mouseReport;
        mouseBytesLeft = 3;
        return;
    }
    if (final == 'Z') {
        push(key::shiftTab);
        return;
    }
    if (final == '~' || final == '$' || final == '^' || final == '@') {
        NamedKey key = namedKeyForNumber(first);
        uint16_t rxvtModifier = modifier;
        if (key == namedNone) {
            key = shiftedKeyForNumber(first);
            if (key == namedNone) {
                return;
            }
            rxvtModifier = withModifier(rxvtModifier, shiftBit);
        }
        if (final == '$') {
            rxvtModifier = withModifier(rxvtModifier, shiftBit);
        } else if (final == '^') {
            rxvtModifier = withModifier(rxvtModifier, 4);  // Ctrl
        } else if (final == '@') {
            rxvtModifier = withModifier(rxvtModifier, 4 | shiftBit);
        }
        push(namedKeyCode(key, rxvtModifier));
        return;
    }
    if (final >= 'a' && final <= 'd') {
        // rxvt: Shift with an arrow.
        push(namedKeyCode(namedKeyForLetter(static_cast<uint8_t>(final - 'a' + 'A')),
                          withModifier(modifier, shiftBit)));
        return;
    }
    const NamedKey key = namedKeyForLetter(final);
    if (key != namedNone) {
        push(namedKeyCode(key, modifier));
    }
    // Anything else (focus reports, replies, unknown keys) is not a key the
    // PC would know.
}

void KeyboardDecoder::insideSs3(uint8_t byte) {
    if (byte < 0x20 || byte >= 0x7F) {
        reset();
        plainByte(byte);
        return;
    }
    if (byte >= '0' && byte <= '9' && sequenceLength < 2) {
        // Old xterm puts the modifier here: ESC O 5 A.
        ++sequenceLength;
        parameters[0] = static_cast<uint16_t>(byte - '0');
        parameterCount = 1;
        return;
    }
    const uint16_t given = parameterCount > 0 ? parameters[0] : 1;
    const bool alt = altSequence;
    const uint16_t modifier = alt ? withModifier(given, altBit) : given;
    reset();
    if (byte >= 'a' && byte <= 'd') {
        // rxvt: Ctrl with an arrow.
        push(namedKeyCode(namedKeyForLetter(static_cast<uint8_t>(byte - 'a' + 'A')),
                          withModifier(modifier, 4)));
        return;
    }
    const NamedKey key = namedKeyForLetter(byte);
    if (key != namedNone) {
        push(namedKeyCode(key, modifier));
        return;
    }
    const uint16_t keypad = keypadKey(byte);
    if (keypad != 0 && !alt) {
        push(keypad);
    }
}

void KeyboardDecoder::insideString(uint8_t byte) {
    if (sequenceLength < 255) {
        ++sequenceLength;
    }
    if (byte == 0x07) {
        reset();  // BEL ends an OSC in the xterm form
    } else if (byte == character::escape) {
        state = stringEscape;
    } else if (byte == 0x18 || byte == 0x1A) {
        reset();  // CAN and SUB cancel a string
    }
}

void KeyboardDecoder::startUtf8(uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        codePoint = lead & 0x1Fu;
        continuationLeft = 1;
        minimumCodePoint = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        codePoint = lead & 0x0Fu;
        continuationLeft = 2;
        minimumCodePoint = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        codePoint = lead & 0x07u;
        continuationLeft = 3;
        minimumCodePoint = 0x10000;
    } else {
        return;  // not the start of a character
    }
    state = utf8;
}

void KeyboardDecoder::insideUtf8(uint8_t byte) {
    if ((byte & 0xC0) != 0x80) {
        // The character broke off; the new byte starts afresh.
        reset();
        plainByte(byte);
        return;
    }
    codePoint = (codePoint << 6) | (byte & 0x3Fu);
    if (--continuationLeft > 0) {
        return;
    }
    reset();
    if (codePoint < minimumCodePoint || codePoint > 0xFFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return;
    }
    typed(static_cast<uint16_t>(codePoint));
}

void KeyboardDecoder::typed(uint16_t character) {
    // The conversion the program's text goes through, so that a letter
    // shows and is typed as the same byte.
    const uint8_t byte = mapCodePoint(character, codePageMapOf(codePage));
    // A character with no stand-in comes out as '?', which was not typed;
    // nothing maps into the control range, which would make a command key.
    if ((byte == '?' && character != '?') || byte < 0x20 || byte == 0x7F) {
        return;
    }
    if (byte < 0x80) {
        push(keyOf(scanOf(byte), byte));
    } else {
        // As the PC gives a character typed with Alt and the keypad: no
        // scan code.
        push(byte);
    }
}
