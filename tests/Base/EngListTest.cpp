/*
 * Exercises the two containers of the engine: an indexed list that grows in blocks and can be
 * sorted, and a linked list with a current position. Both copy the data they are given and answer
 * with an index, or -1 when they refuse. Refusals are checked through their return values and
 * through the error log, which the fixture clears before each test. The tests also check that a
 * list still works after a refusal or after it has been emptied.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "EngDebug.h"
#include "EngList.h"
#include "EngLogProbe.h"

namespace
{
// Reads an entry that was stored with its terminator: the size counts that byte, so size - 1
// characters make the string. An entry that does not exist reads as "<null>" and so cannot pass
// for an empty one.
std::string EntryText(EngIndexedList& list, int index)
{
    int size = 0;
    const char* data = (const char*)list.GetEntryData(index, &size);
    return data ? std::string(data, size - 1) : std::string("<null>");
}

// Sort hands its callback sort pointers and not the entries' data, so each must be translated
// before the texts can be compared.
int CompareTexts(const void* a, const void* b)
{
    const char* ta = (const char*)EngIndexedList_GetDataFromSortPointer(a, 1);
    const char* tb = (const char*)EngIndexedList_GetDataFromSortPointer(b, 1);
    return strcmp(ta, tb);
}

class ListTest : public ::testing::Test
{
  protected:
    void SetUp() override { DebugResetForTests(); }
};

// Checks growth, copying and zero filling, first with the default block and then with a block of
// 3.
TEST_F(ListTest, IndexedListGrowsByItsBlockAndCopiesData)
{
    // A block size of 0 selects the default, which the capacities below show to be 64.
    EngIndexedList list(0);
    EXPECT_EQ(list.GetNumEntries(), 0);
    for (int i = 0; i < 64; i++)
        ASSERT_EQ(list.Add(&i, sizeof(i)), i);
    EXPECT_EQ(list.GetCapacity(), 64);
    int value = 64;
    // The 65th entry no longer fits, so the capacity grows by one more block, from 64 to 128.
    EXPECT_EQ(list.Add(&value, sizeof(value)), 64);
    EXPECT_EQ(list.GetCapacity(), 128);
    value = 999; // the list kept its own copy
    for (int i = 0; i < 65; i++)
    {
        int size = 0;
        int* data = (int*)list.GetEntryData(i, &size);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(*data, i);
        EXPECT_EQ(size, (int)sizeof(int));
    }
    // Four entries need two blocks of 3, hence a capacity of 6.
    EngIndexedList small(3);
    for (int i = 0; i < 4; i++)
        small.AddEmpty(8);
    EXPECT_EQ(small.GetCapacity(), 6);
    // The last entry lies in the second block, so this also shows that entries added after growth
    // are zeroed.
    const char* zeros = (const char*)small.GetEntryData(3, nullptr);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(zeros[i], 0);
}

// Covers sizes that are not positive and indexes on both sides of the valid range.
TEST_F(ListTest, IndexedListRefusesBadSizesAndIndexes)
{
    EngIndexedList list(4);
    int value = 7;
    EXPECT_EQ(list.Add(&value, 0), -1);
    EXPECT_EQ(list.AddEmpty(-5), -1);
    EXPECT_NE(EngLogErrorRecords().find("Data size not ok"), std::string::npos);
    // Nothing has been stored so far, as both additions were refused, so this meets the case of a
    // missing array and not that of a bad index.
    EXPECT_FALSE(list.RemoveEntry(0));
    EXPECT_NE(EngLogErrorRecords().find("No list."), std::string::npos);

    list.Add(&value, sizeof(value));
    int size = 123;
    // With one entry, index 1 is the first bad one. The size output is set to 0 and does not keep
    // its old 123.
    EXPECT_EQ(list.GetEntryData(1, &size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(list.GetEntryData(-1, nullptr), nullptr);
    EXPECT_NE(EngLogErrorRecords().find("Entry does not exist (1, 1)"), std::string::npos);
    EXPECT_FALSE(list.RemoveEntry(3));
    EXPECT_NE(EngLogErrorRecords().find("Bad num 3 (1)."), std::string::npos);
}

TEST_F(ListTest, IndexedListRemovesEntriesInPlace)
{
    EngIndexedList list(4);
    // Two bytes per entry: the letter and its terminator, as EntryText expects.
    for (const char* text : {"A", "B", "C"})
        list.Add(text, 2);
    // Removing the middle entry moves "C" from index 2 to 1, so indexes held by a caller are out
    // of date after a removal. The capacity does not shrink.
    ASSERT_TRUE(list.RemoveEntry(1));
    ASSERT_EQ(list.GetNumEntries(), 2);
    EXPECT_EQ(EntryText(list, 0), "A");
    EXPECT_EQ(EntryText(list, 1), "C");
    EXPECT_EQ(list.GetCapacity(), 4);

    ASSERT_TRUE(list.RemoveEntry(1));
    ASSERT_TRUE(list.RemoveEntry(0)); // the only entry: the array goes too
    EXPECT_EQ(list.GetNumEntries(), 0);
    EXPECT_EQ(list.GetCapacity(), 0);
    // An emptied list allocates afresh, and its indexes start at 0 again.
    EXPECT_EQ(list.Add("D", 2), 0);
    EXPECT_EQ(EntryText(list, 0), "D");
}

TEST_F(ListTest, IndexedListSortsThroughSortPointers)
{
    // Five names with a block of 2 make the list grow twice before it is sorted, and their lengths
    // differ, so sorting must keep each size with its data.
    EngIndexedList list(2);
    const char* names[] = {"pear", "apple", "fig", "banana", "cherry"};
    for (const char* name : names)
        list.Add(name, (int)strlen(name) + 1);
    list.Sort(CompareTexts);
    const char* sorted[] = {"apple", "banana", "cherry", "fig", "pear"};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(EntryText(list, i), sorted[i]);

    // Sorting a single entry and translating a null sort pointer are both legal: neither may log
    // anything.
    EngIndexedList one(2);
    one.Add("x", 2);
    one.Sort(CompareTexts); // one entry: nothing to do
    EXPECT_EQ(EntryText(one, 0), "x");
    EXPECT_EQ(EngIndexedList_GetDataFromSortPointer(nullptr, 0), nullptr);
    EXPECT_EQ(DebugGetNumMessages(), 0);
}

// Follows the current position through additions, and then finds, copies and overwrites elements
// by index.
TEST_F(ListTest, LinkedListCursorAndSearch)
{
    EngLinkedList list;
    EXPECT_EQ(list.GetNumElements(), 0);
    int values[] = {10, 20, 30, 20};
    // The last argument says whether the new element becomes current. It is 0 here, yet the first
    // element becomes current anyway, since the list had no position before.
    EXPECT_EQ(list.Add(&values[0], sizeof(int), 0), 0);
    EXPECT_EQ(list.GetCurrentPos(), 0); // the first element becomes current
    EXPECT_EQ(list.Add(&values[1], sizeof(int), 0), 1);
    EXPECT_EQ(list.GetCurrentPos(), 0);
    // With 1 the cursor jumps to the new element at index 2.
    EXPECT_EQ(list.Add(&values[2], sizeof(int), 1), 2);
    EXPECT_EQ(list.GetCurrentPos(), 2);
    EXPECT_EQ(*(int*)list.GetCurrentData(), 30);

    // An adopted block is freed by the list.
    int* adopted = (int*)malloc(sizeof(int));
    *adopted = 20;
    // AddPointer takes over the malloc block itself instead of copying it, so the test must not
    // free it.
    EXPECT_EQ(list.AddPointer(adopted, sizeof(int), 0), 3);
    EXPECT_EQ(list.GetNumElements(), 4);

    int found = -1;
    int twenty = 20;
    // The search compares contents, not addresses. The value 20 is at index 1 and index 3, and the
    // lower index is reported.
    EXPECT_TRUE(list.DoesEntryDataExist(&twenty, sizeof(int), &found));
    EXPECT_EQ(found, 1); // the first of the two equal blocks
    int missing = 5;
    EXPECT_FALSE(list.DoesEntryDataExist(&missing, sizeof(int), &found));

    int out = 0;
    EXPECT_TRUE(list.CopyElementData(2, sizeof(int), &out));
    EXPECT_EQ(out, 30);
    int replacement = 33;
    EXPECT_TRUE(list.OverwriteData(2, &replacement, sizeof(int)));
    EXPECT_EQ(*(int*)list.GetElementData(2, sizeof(int)), 33);

    EXPECT_TRUE(list.SetCurrentPos(1));
    EXPECT_EQ(*(int*)list.GetCurrentData(), 20);
    EXPECT_EQ(DebugGetNumMessages(), 0);
}

// Once a constant element size is set, other sizes are refused; the list must stay intact through
// this and the other kinds of misuse.
TEST_F(ListTest, LinkedListRefusesMisuseAndStaysUsable)
{
    EngLinkedList list;
    list.SetElementConstantSize(16);
    // Fifteen characters and the terminator fill the 16 bytes exactly.
    char block[16] = "sixteen bytes..";
    EXPECT_EQ(list.Add(block, 8, 0), -1);
    EXPECT_NE(EngLogErrorRecords().find("Data size is not constant data size (8 != 16)"), std::string::npos);
    EXPECT_EQ(list.Add(block, 16, 0), 0);
    EXPECT_EQ(list.Add(block, 0, 0), -1);
    EXPECT_NE(EngLogErrorRecords().find("Invalid data size 0"), std::string::npos);

    // The "max" in the message is the number of elements, so with one element the highest valid
    // index is 0.
    EXPECT_EQ(list.GetElementData(5, 16), nullptr);
    EXPECT_NE(EngLogErrorRecords().find("Bad index 5 [max = 1]"), std::string::npos);
    // The size passed to GetElementData is a check against the stored size: asking for 8 bytes of
    // a 16-byte element gives null.
    EXPECT_EQ(list.GetElementData(0, 8), nullptr);
    EXPECT_NE(EngLogErrorRecords().find("Data size of element 16 is not 8"), std::string::npos);

    // A bad position is refused and leaves the cursor and the list intact.
    EXPECT_FALSE(list.SetCurrentPos(3));
    EXPECT_NE(EngLogErrorRecords().find("Bad pos [max = 1]"), std::string::npos);
    EXPECT_TRUE(list.IsListOk());
    EXPECT_EQ(list.GetCurrentPos(), 0);
    // Index 1 shows that the refused additions left no element behind.
    EXPECT_EQ(list.Add(block, 16, 0), 1);

    EXPECT_TRUE(list.ReleaseAll());
    EXPECT_EQ(list.GetNumElements(), 0);
    // An empty list has no current element, which is reported as -1.
    EXPECT_EQ(list.GetCurrentPos(), -1);
    EXPECT_EQ(list.Add(block, 16, 0), 0); // the constant size stays
    EXPECT_EQ(list.GetCurrentPos(), 0);
}
} // namespace
