// The web service's records keep the memory their workers grew to, which is
// the C library's allocator's doing: a program of its own, built without the
// sanitizers even in the sanitized build (their allocator takes the place of
// the C library's and takes no settings), whose heap holds nothing but what
// this test puts there.
#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "WebServiceRecords.h"

namespace
{
// Once the records are opened, a block freed at the top of the heap stays
// there (mallinfo2's keepcost, the top chunk's size), where the C library's
// own trim threshold (128 KB) would hand it back to the kernel and the next
// form would fault its pages in again. 16 MB in blocks below the mmap
// threshold, freed from the top down: most of it stays.
TEST(WebServiceRecordsMemoryTest, MemoryFreedAtTheTopOfTheHeapIsKept)
{
    char pattern[] = "/tmp/cribbage-webmemory-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    ASSERT_TRUE(WebServiceRecords::Open(folder));
    std::vector<char*> blocks;
    for (int i = 0; i < 256; i++)
    {
        blocks.push_back((char*)malloc(64 << 10));
        ASSERT_NE(blocks.back(), nullptr);
        memset(blocks.back(), i, 64 << 10);
    }
    for (auto block = blocks.rbegin(); block != blocks.rend(); ++block)
        free(*block);
    EXPECT_GE(mallinfo2().keepcost, (size_t)(8 << 20)) << "the freed top of the heap was handed back";
    EXPECT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
}
} // namespace
