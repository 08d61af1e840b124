// Where the start-up obtains its memory.  Everything large is obtained once,
// through this, so that running out of memory can only happen at start.
#ifndef QUARVEL_APP_MEMORY_ALLOCATOR_H
#define QUARVEL_APP_MEMORY_ALLOCATOR_H

#include <stdint.h>
#include <stdlib.h>

class MemoryAllocator {
public:
    // Null when the memory is not there.
    virtual void* allocate(uint32_t size) = 0;
    virtual void release(void* block) = 0;

protected:
    ~MemoryAllocator() {}
};

class HeapAllocator : public MemoryAllocator {
public:
    void* allocate(uint32_t size) override { return malloc(size); }
    void release(void* block) override { free(block); }
};

#endif
