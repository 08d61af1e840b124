// The probe of the core: a fixed table of cases run through the real code
// of the core, each printing one line of results.  The same program is
// built for the host and for a 16-bit CPU (the AVR, on a simulator); the
// two must print the same bytes, so whatever the core computes differently
// with 16-bit int, size_t and pointers shows as a line that differs.
//
// Only what both compilers have is used: the C headers of the core, no C++
// library, nothing allocated but the blocks of the arena.
#ifndef QUARVEL_TESTS_PROBE_PROBE_H
#define QUARVEL_TESTS_PROBE_PROBE_H

#include <stddef.h>
#include <stdint.h>

// One line of results: "name: field field ...", written out as it is made
// (no buffer: the small machine's memory is for the core) and ended by
// finish.  Only one line is made at a time.
class Line {
public:
    explicit Line(const char* name);
    Line& text(const char* value);
    // A label and a value, as " label=value".
    Line& field(const char* label, uint32_t value);
    Line& signedField(const char* label, int32_t value);
    Line& hexField(const char* label, uint32_t value);
    Line& textField(const char* label, const char* value);
    Line& flag(const char* label, bool value);
    // The CRC-32 of the bytes, as a hexadecimal field.
    Line& crcField(const char* label, const void* data, uint32_t length);
    void finish();
    // The case could not run (its memory was not there): says why and
    // finishes the line, which then differs from the other machine's.
    void fail(const char* why);
};

// The blocks a case needs, taken at its start and given back after it.  On
// the AVR they come from one block of the memory that is left; on the host
// each is a block of its own, so that a sanitizer sees a case writing past
// the end of one.
namespace arena {
// Null when the block does not fit.
void* take(uint32_t size);
// The block made larger, its bytes kept: in place when it is the last one
// taken; null (and the block unchanged) when it does not fit.
void* grow(void* block, uint32_t oldSize, uint32_t newSize);
void reset();
}  // namespace arena

// Writes the text to the probe's output (the UART on the AVR).
void probeWrite(const char* text);

// A case: runs, then fills and finishes its line.  text is the case's
// input where the table gives one.
struct ProbeCase {
    const char* name;
    void (*run)(const char* name, const char* text);
    const char* text;
};

// The tables of the case groups, each ending with a null name.
extern const ProbeCase textCases[];
extern const ProbeCase settingsCases[];
extern const ProbeCase storeCases[];
extern const ProbeCase pageCases[];
extern const ProbeCase wikiCases[];

// The numbers of a case's text, in order ("65535 65536"); false past the
// last one.
bool nextNumber(const char*& text, uint32_t& value);
// The case's text has that word in it.
bool caseSays(const char* text, const char* word);

// A deterministic byte pattern: byte i of stream seed.
uint8_t patternByte(uint32_t seed, uint32_t i);

#endif
