// What differs between the compilers the program is built with: the DOS
// compiler of the real program, the 16-bit check build, and the host's.
#ifndef QUARVEL_BASE_PORTABILITY_H
#define QUARVEL_BASE_PORTABILITY_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

// QUARVEL_WIDE_PATHS is 1 where the registers are wider than 16 bits and the
// code may take its faster paths (eight bytes a step, the C library's
// scans, which a host's library runs many bytes a step).  A 16-bit build
// takes the plain loops; so does a host build with QUARVEL_16BIT_PATHS, so
// that what it counts is what the PC runs.
#if SIZE_MAX > 0xFFFFu && !defined(QUARVEL_16BIT_PATHS)
#define QUARVEL_WIDE_PATHS 1
#else
#define QUARVEL_WIDE_PATHS 0
#endif

// The first of count bytes from text on that is byte, or null: memchr where
// the library is quick at it, a plain loop where the PC's would be.
inline const char* findByte(const char* text, char byte, size_t count) {
#if QUARVEL_WIDE_PATHS
    return static_cast<const char*>(memchr(text, byte, count));
#else
    for (const char* end = text + count; text < end; ++text) {
        if (*text == byte)
            return text;
    }
    return nullptr;
#endif
}

// Lets the compiler check the arguments of a printf-like function; other
// compilers take the declaration without it.
#if defined(__GNUC__)
#define QUARVEL_PRINTF_FORMAT(formatIndex, firstArgument) \
    __attribute__((format(printf, formatIndex, firstArgument)))
#else
#define QUARVEL_PRINTF_FORMAT(formatIndex, firstArgument)
#endif

// Every large object must fit one 64 KB segment of the 8086.  A 16-bit
// compiler refuses a larger object by itself; on a wider host the size is
// checked here, as a number of at least 32 bits, so that the test reads the
// same on both.
template <unsigned long size>
struct FitsSegment {
    static const bool value = size <= 0xFFFFul;
};
#define QUARVEL_FITS_SEGMENT(type, message) static_assert(FitsSegment<sizeof(type)>::value, message)

// Tables that only a few code paths read stay out of the data segment: in
// the AVR's program memory for the 16-bit check (a DOS build would give
// them a far segment of their own), read through these two calls.
#if defined(__AVR__)
#include <avr/pgmspace.h>
#define QUARVEL_FAR_TABLE PROGMEM
inline uint8_t readTableByte(const uint8_t* at) {
    return pgm_read_byte(at);
}
inline uint16_t readTableWord(const uint16_t* at) {
    return pgm_read_word(at);
}
#else
#define QUARVEL_FAR_TABLE
inline uint8_t readTableByte(const uint8_t* at) {
    return *at;
}
inline uint16_t readTableWord(const uint16_t* at) {
    return *at;
}
#endif

// Placement new builds an object in a block that the start-up obtained.
// Compilers without the C++ library's <new> get the one-line form.
#if defined(__has_include)
#if __has_include(<new>)
#include <new>
#define QUARVEL_HAS_NEW_HEADER 1
#endif
#endif
#if !defined(QUARVEL_HAS_NEW_HEADER)
inline void* operator new(size_t, void* place) noexcept {
    return place;
}
#endif

#endif
