#include "PlatMemory.h"

#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
const size_t k_mmap_threshold = 64 * 1024 * 1024;
// Below the threshold, so that the block comes from the heap.
const size_t k_heap_reserve = 56 * 1024 * 1024;
const uintptr_t k_huge_page = 2 * 1024 * 1024;
bool g_set_up = false;

// Grows the heap by the reserve at once and asks for huge pages on it. The
// start fills it with pictures, fonts and the software renderer's textures;
// in small pages each first touch of a page costs a fault, and on some
// machines those faults take a good part of the start.
void ReserveHeapInHugePages()
{
    char* before = (char*)sbrk(0);
    void* block = malloc(k_heap_reserve);
    char* after = (char*)sbrk(0);
    if (block && before != (char*)-1 && after != (char*)-1 && after > before)
    {
        char* from = (char*)(((uintptr_t)before + k_huge_page - 1) & ~(k_huge_page - 1));
        char* to = (char*)((uintptr_t)after & ~(k_huge_page - 1));
        // Where the system offers no huge pages this changes nothing.
        if (to > from) madvise(from, (size_t)(to - from), MADV_HUGEPAGE);
    }
    // The heap's top is kept (see the trim threshold), so the reserve stays.
    free(block);
}
} // namespace

void PlatMemorySetupAllocator()
{
    if (g_set_up) return;
    g_set_up = true;
    // Large blocks come from the heap, not from their own mappings, and the
    // heap's top is never trimmed: a block freed this frame serves the next.
    mallopt(M_MMAP_THRESHOLD, (int)k_mmap_threshold);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TOP_PAD, 16 * 1024 * 1024);
    ReserveHeapInHugePages();
}
