#include "PlatMemory.h"

#include <malloc.h>

void PlatMemorySetupAllocator()
{
    // Large blocks come from the heap, not from their own mappings, and the
    // heap's top is never trimmed: a block freed this frame serves the next.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TOP_PAD, 16 * 1024 * 1024);
}
