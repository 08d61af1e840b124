// The probe's frame: the result lines, the arena, the output and the run
// of every case in table order.
#include <stdlib.h>
#include <string.h>

#include "tests/probe/probe.h"
#include "text/crc32.h"

#if defined(__AVR__)
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
#else
#include <stdio.h>
#endif

namespace {

// Digits come out last first, so they are collected and then copied back in reverse: 305 is
// collected as 5, 0, 3. The do loop gives 0 its one digit. The value 4294967295 has ten digits, so
// out needs room for ten characters and the terminator after its present text.
void appendDecimal(char* out, uint32_t value) {
    char digits[11];
    uint16_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10u);
        value /= 10u;
    } while (value != 0);
    uint16_t at = static_cast<uint16_t>(strlen(out));
    while (count > 0) {
        out[at++] = digits[--count];
    }
    out[at] = '\0';
}

void appendHex(char* out, uint32_t value) {
    static const char hexDigits[] = "0123456789abcdef";
    uint16_t at = static_cast<uint16_t>(strlen(out));
    // All eight digits are written, so 0x2a gives 0000002a. The shift must be signed, as the loop
    // ends when it goes from 0 to -4.
    for (int16_t shift = 28; shift >= 0; shift = static_cast<int16_t>(shift - 4)) {
        out[at++] = hexDigits[(value >> shift) & 0xFu];
    }
    out[at] = '\0';
}

}  // namespace

// Nothing is kept in the object: each part is written at once, so the order of the calls is the
// order on the line. A field adds a space, its label, "=" and its value; finish or fail ends the
// line.
Line::Line(const char* name) {
    text(name);
    text(":");
}

Line& Line::text(const char* value) {
    // Control bytes would make the two outputs hard to read side by side.
    char piece[33];
    uint16_t used = 0;
    for (const char* p = value; *p != '\0'; ++p) {
        uint8_t c = static_cast<uint8_t>(*p);
        piece[used++] = c < 0x20 || c >= 0x7F ? '.' : *p;
        // A full piece is written and started again, so the length of the text is not limited: 40
        // characters go out as 32 and 8.
        if (used == sizeof piece - 1u) {
            piece[used] = '\0';
            probeWrite(piece);
            used = 0;
        }
    }
    piece[used] = '\0';
    probeWrite(piece);
    return *this;
}

Line& Line::field(const char* label, uint32_t value) {
    char number[12] = "";
    appendDecimal(number, value);
    return textField(label, number);
}

Line& Line::signedField(const char* label, int32_t value) {
    char number[13] = "";
    if (value < 0) {
        strcpy(number, "-");
        // Negating as unsigned also works for -2147483648, whose magnitude does not fit in
        // int32_t.
        appendDecimal(number, 0u - static_cast<uint32_t>(value));
    } else {
        appendDecimal(number, static_cast<uint32_t>(value));
    }
    return textField(label, number);
}

Line& Line::hexField(const char* label, uint32_t value) {
    char number[9] = "";
    appendHex(number, value);
    return textField(label, number);
}

Line& Line::textField(const char* label, const char* value) {
    text(" ");
    text(label);
    text("=");
    return text(value);
}

Line& Line::flag(const char* label, bool value) {
    return textField(label, value ? "yes" : "no");
}

Line& Line::crcField(const char* label, const void* data, uint32_t length) {
    Crc32 crc;
    crc.reset();
    crc.update(data, length);
    return hexField(label, crc.value());
}

void Line::finish() {
    probeWrite("\n");
}

void Line::fail(const char* why) {
    text(" ");
    text(why);
    finish();
}

// Leaves text just behind the number, so that repeated calls walk through a list: "12 7" gives 12,
// then 7, then false. On false the value is left as it was.
bool nextNumber(const char*& text, uint32_t& value) {
    while (*text == ' ') {
        ++text;
    }
    if (*text < '0' || *text > '9') {
        return false;
    }
    value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10u + static_cast<uint32_t>(*text - '0');
    }
    return true;
}

bool caseSays(const char* text, const char* word) {
    return text != nullptr && strstr(text, word) != nullptr;
}

// Depends on nothing but its arguments, so expected data can be computed again instead of kept.
// For seed 1 and i 0, x is 40503 and the result is 40503 >> 11 = 19.
uint8_t patternByte(uint32_t seed, uint32_t i) {
    // A cheap mix of both words; every byte value turns up.
    uint32_t x = i * 2654435761u + seed * 40503u;
    return static_cast<uint8_t>((x >> 24) ^ (x >> 11) ^ i);
}

#if defined(__AVR__)

namespace {

char* arenaBase = nullptr;
uint32_t arenaSize = 0;
uint32_t arenaUsed = 0;

void uartPut(char c) {
    while ((UCSR0A & (1 << UDRE0)) == 0) {
    }
    // Writing a one clears TXC0. It must happen before the byte is sent, so that stopMachine waits
    // for the last byte and not for an earlier one.
    UCSR0A = static_cast<uint8_t>(UCSR0A | (1 << TXC0));
    UDR0 = static_cast<uint8_t>(c);
}

void startMachine() {
    UBRR0H = 0;
    UBRR0L = 0;
    UCSR0A = 1 << U2X0;
    UCSR0B = 1 << TXEN0;
    UCSR0C = 3 << UCSZ00;
    // The largest block the heap gives is the arena of every case.
    for (uint32_t size = 0xF000u; size >= 0x1000u; size -= 0x10u) {
        arenaBase = static_cast<char*>(malloc(static_cast<size_t>(size)));
        if (arenaBase != nullptr) {
            arenaSize = size;
            break;
        }
    }
}

void stopMachine() {
    // The last byte leaves the port before the CPU stops for good.
    while ((UCSR0A & (1 << TXC0)) == 0) {
    }
    // Sleeping with interrupts off is what uart_runner takes as the end of the program.
    cli();
    set_sleep_mode(SLEEP_MODE_IDLE);
    sleep_enable();
    sleep_cpu();
}

}  // namespace

void probeWrite(const char* text) {
    for (; *text != '\0'; ++text) {
        uartPut(*text);
    }
}

void* arena::take(uint32_t size) {
    // Even sizes keep every block on an even address, as the PC would.
    size = (size + 1u) & ~1u;
    // Comparing with the room left avoids a sum that could wrap around.
    if (arenaBase == nullptr || size > arenaSize - arenaUsed) {
        return nullptr;
    }
    void* block = arenaBase + arenaUsed;
    arenaUsed += size;
    return block;
}

// The block taken last is given back and taken again at the same address, so nothing is copied; if
// that fails, its room is claimed again and the block stays valid. Another block is copied to a
// new place and its old room stays used until reset. newSize must not be below oldSize there, as
// oldSize bytes are copied.
void* arena::grow(void* block, uint32_t oldSize, uint32_t newSize) {
    uint32_t oldEven = (oldSize + 1u) & ~1u;
    if (block != nullptr && static_cast<char*>(block) + oldEven == arenaBase + arenaUsed) {
        arenaUsed -= oldEven;
        void* same = take(newSize);
        if (same == nullptr) {
            arenaUsed += oldEven;
        }
        return same;
    }
    void* moved = take(newSize);
    if (moved != nullptr && block != nullptr) {
        memcpy(moved, block, oldSize);
    }
    return moved;
}

void arena::reset() {
    arenaUsed = 0;
}

// A class with a pure virtual function needs this; it is never called.
extern "C" void __cxa_pure_virtual() {
    abort();
}

#else

namespace {

const uint16_t maxBlocks = 256;
void* blocks[maxBlocks];
uint16_t blockCount = 0;

void startMachine() {}
void stopMachine() {
    fflush(stdout);
}

}  // namespace

void probeWrite(const char* text) {
    fputs(text, stdout);
}

void* arena::take(uint32_t size) {
    // No more than the AVR's memory could give, so that a case that would
    // not fit there fails here too.
    if (blockCount == maxBlocks || size > 0xF000u) {
        return nullptr;
    }
    void* block = malloc(size);
    if (block != nullptr) {
        blocks[blockCount++] = block;
    }
    return block;
}

// Success moves the block, so pointers into the old one become invalid. When take fails, the old
// block is untouched and still listed for reset.
void* arena::grow(void* block, uint32_t oldSize, uint32_t newSize) {
    void* moved = take(newSize);
    if (moved == nullptr) {
        return nullptr;
    }
    if (block != nullptr) {
        memcpy(moved, block, oldSize);
        for (uint16_t i = 0; i < blockCount; ++i) {
            if (blocks[i] == block) {
                free(block);
                // The last entry fills the gap, so the first blockCount entries stay the live
                // ones.
                blocks[i] = blocks[--blockCount];
                break;
            }
        }
    }
    return moved;
}

void arena::reset() {
    while (blockCount > 0) {
        free(blocks[--blockCount]);
    }
}

#endif

namespace {

const ProbeCase* const groups[] = {textCases, settingsCases, storeCases, pageCases, wikiCases};

}  // namespace

int main() {
    startMachine();
    uint16_t count = 0;
    for (const ProbeCase* group : groups) {
        for (const ProbeCase* c = group; c->name != nullptr; ++c) {
            // No case may use an arena block of an earlier one. A null name ends each group.
            arena::reset();
            c->run(c->name, c->text);
            ++count;
        }
    }
    arena::reset();
    Line end("end");
    end.field("cases", count).finish();
    stopMachine();
    return 0;
}
