// The fuzz input as a NUL-terminated text in a heap block of exactly its
// size, so that the address sanitizer sees a read one byte past the end.
#ifndef QUARVEL_TESTS_FUZZ_FUZZ_INPUT_H
#define QUARVEL_TESTS_FUZZ_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

class FuzzText {
public:
    // At most limit bytes of the input are kept.
    FuzzText(const uint8_t* data, size_t size, size_t limit = static_cast<size_t>(-1))
        : length(size < limit ? size : limit), block(static_cast<char*>(std::malloc(length + 1))) {
        std::memcpy(block, data, length);
        block[length] = '\0';
    }
    ~FuzzText() { std::free(block); }
    FuzzText(const FuzzText&) = delete;
    FuzzText& operator=(const FuzzText&) = delete;

    char* text() { return block; }
    size_t size() const { return length; }

private:
    size_t length;
    char* block;
};

// A heap block of exactly size bytes for an output.
class FuzzBuffer {
public:
    explicit FuzzBuffer(size_t size)
        : block(static_cast<char*>(std::malloc(size == 0 ? 1 : size))) {}
    ~FuzzBuffer() { std::free(block); }
    FuzzBuffer(const FuzzBuffer&) = delete;
    FuzzBuffer& operator=(const FuzzBuffer&) = delete;
    char* data() { return block; }

private:
    char* block;
};

#define FUZZ_CHECK(condition) \
    do {                      \
        if (!(condition)) {   \
            __builtin_trap(); \
        }                     \
    } while (0)

#endif
