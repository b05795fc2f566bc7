/*
 * Checks the engine's memory and string helpers at the edges of their contracts: truncating
 * copies, word searches, logged allocation and small conversions. Buffers are sized or guarded so
 * that a write or read past the limit shows up. Several helpers take a flag that decides whether a
 * null or empty argument is an error or is passed over silently, so the tests check the error
 * count as well as the result. The count adds up within a test until the log is reset.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngMath.h"
#include "EngMemory.h"

namespace
{
// Clears the log before each test, as the expected error counts start from zero.
class EngMemoryTest : public ::testing::Test
{
  protected:
    void SetUp() override { DebugResetForTests(); }
};
} // namespace

TEST_F(EngMemoryTest, SafeStrcpyAtAndAroundItsLimit)
{
    // The size is that of the whole buffer, terminator included, so at most size - 1 characters
    // are copied.
    struct Case
    {
        const char* source;
        int size;
        const char* expected;
    };
    // "abcdef" needs 7 bytes: 6 cuts off the last letter, 7 fits exactly and 8 leaves one byte
    // untouched. A null source copies as an empty text.
    const Case cases[] = {
        {"abcdef", 4, "abc"},    {"abcdef", 1, ""}, {"abcdef", 6, "abcde"}, {"abcdef", 7, "abcdef"},
        {"abcdef", 8, "abcdef"}, {"", 5, ""},       {nullptr, 5, ""},       {"a", 2, "a"},
    };
    for (const Case& c : cases)
    {
        // Guard bytes show that nothing is written past size.
        char buffer[12];
        // No source text contains '#', so a changed guard byte can come only from the copy.
        memset(buffer, '#', sizeof(buffer));
        EXPECT_EQ(EngSafeStrcpy(buffer, c.source, c.size), buffer);
        EXPECT_STREQ(buffer, c.expected) << c.size;
        for (int i = c.size; i < (int)sizeof(buffer); i++)
            EXPECT_EQ(buffer[i], '#') << c.size << " at " << i;
    }
    // With size 0 there is no room even for a terminator, so the buffer must stay as it is,
    // without an error.
    char untouched[4] = {'x', 'y', 'z', 0};
    EngSafeStrcpy(untouched, "abc", 0);
    EXPECT_STREQ(untouched, "xyz");
    EXPECT_EQ(EngLogErrorCount(), 0);
    EXPECT_EQ(EngSafeStrcpy(nullptr, "abc", 4), nullptr);
    EXPECT_TRUE(EngLogHasError("No string"));
}

// Checks the case-sensitive and case-insensitive searches with one table of cases, then the limits
// of reading and the refused arguments.
TEST_F(EngMemoryTest, StrStrFindsOnlyWholeMatchesInsideTheText)
{
    struct Case
    {
        const char* text;
        const char* word;
        // When this is not zero, a match counts only if a space, tab, CR, LF or the end of the
        // text follows. What stands before the match is not looked at, so "xtab" matches at 1.
        char end_of_word;
        bool ignore_case;
        int position; // -1: not found
    };
    // In "tabs tab" the match at 0 is followed by "s", so the search has to carry on and find the
    // one at 5. "ta" and "xta" end in the middle of the word and must not match.
    const Case cases[] = {
        {"tab end", "tab", 1, false, 0}, {"table", "tab", 1, false, -1},   {"xtab", "tab", 1, false, 1},
        {"table", "tab", 0, false, 0},   {"a tab\tb", "tab", 1, false, 2}, {"tab\r", "tab", 1, false, 0},
        {"tab\n", "tab", 1, false, 0},   {"tabs tab", "tab", 1, false, 5}, {"ta", "tab", 0, false, -1},
        {"tab", "tab", 0, false, 0},     {"xta", "tab", 0, false, -1},     {"", "tab", 0, false, -1},
        {"TaBle", "tab", 0, true, 0},    {"TaBle", "tab", 0, false, -1},   {"x TAB", "tab", 1, true, 2},
        {"TABLE", "tab", 1, true, -1},
    };
    for (const Case& c : cases)
    {
        const char* found =
            c.ignore_case ? EngStrIStr(c.text, c.word, c.end_of_word) : EngStrStr(c.text, c.word, c.end_of_word);
        int position = found ? (int)(found - c.text) : -1;
        EXPECT_EQ(position, c.position) << "[" << c.text << "] " << c.word << " " << (int)c.end_of_word;
    }
    EXPECT_EQ(EngLogErrorCount(), 0);

    // The search stops where the word no longer fits: a text without its
    // terminator's neighbours readable still works (sanitizers watch this).
    char* exact = (char*)EngMalloc(4, "test", 0);
    // Three letters and the terminator fill the 4-byte block, so a read one byte further already
    // leaves the allocation.
    memcpy(exact, "xta", 4);
    EXPECT_EQ(EngStrStr(exact, "ta", 1), exact + 1);
    EXPECT_EQ(EngStrIStr(exact, "TAB", 0), nullptr);
    EngFree(exact, 1, "test");

    char modifiable[] = "one two";
    // A search in a writable text gives a writable pointer into that same text, not into a copy,
    // as the change below shows.
    char* hit = EngStrStr(modifiable, "two", 1);
    ASSERT_EQ(hit, modifiable + 4);
    hit[0] = 'T';
    EXPECT_STREQ(modifiable, "one Two");

    // A null text, a null word and an empty word are each refused, and each of the two functions
    // logs its own error, hence 2 per round.
    const char* bad[][2] = {{nullptr, "a"}, {"abc", nullptr}, {"abc", ""}};
    for (auto& b : bad)
    {
        DebugResetForTests();
        EXPECT_EQ(EngStrStr(b[0], b[1], 0), nullptr);
        EXPECT_EQ(EngStrIStr(b[0], b[1], 0), nullptr);
        EXPECT_EQ(EngLogErrorCount(), 2);
        EXPECT_TRUE(EngLogHasError("Invalid parameters"));
    }
}

// The owner is a name that the log prints with a failure; the old block's fate on a refused size
// is the other point to watch.
TEST_F(EngMemoryTest, AllocationFailuresAreLoggedUnderTheOwner)
{
    // The owner is a decorated C++ name. The log shows it without the leading '?' and without the
    // part from "@@" on.
    EXPECT_EQ(EngMalloc(0, "?Load@Deck@@QAEXXZ", 0), nullptr);
    EXPECT_TRUE(EngLogHasError("( Load@Deck )    EngMalloc: Zero size"));
    EXPECT_EQ(EngMalloc(0, nullptr, 0), nullptr);
    EXPECT_TRUE(EngLogHasError("Zero size"));

    DebugResetForTests();
    // The last argument asks for zeroed memory.
    unsigned char* zeroed = (unsigned char*)EngMalloc(64, "owner", 1);
    ASSERT_NE(zeroed, nullptr);
    for (int i = 0; i < 64; i++)
        EXPECT_EQ(zeroed[i], 0);
    unsigned char* grown = (unsigned char*)EngRealloc(zeroed, 128, "owner");
    ASSERT_NE(grown, nullptr);
    // Byte 63 is the last one of the old block, so its zero has to survive the move to the larger
    // block.
    EXPECT_EQ(grown[63], 0);
    // A refused size keeps the old block for the caller.
    EXPECT_EQ(EngRealloc(grown, 0, "owner"), nullptr);
    EXPECT_TRUE(EngLogHasError("EngRealloc: Zero size"));
    // Unlike the standard realloc, a null old block is refused and does not act as a plain
    // allocation.
    EXPECT_EQ(EngRealloc(nullptr, 8, "owner"), nullptr);
    EXPECT_TRUE(EngLogHasError("EngRealloc: No old memory pointer"));
    EngZeroMemory(grown, 128);
    EngFree(grown, 1, "owner");

    DebugResetForTests();
    // The middle argument decides whether freeing null is an error: with 0 it passes silently,
    // with 1 it is logged.
    EngFree(nullptr, 0, "owner");
    EXPECT_EQ(EngLogErrorCount(), 0);
    EngFree(nullptr, 1, "owner");
    EXPECT_TRUE(EngLogHasError("EngFree: Zero size"));
    EngZeroMemory(nullptr, 4);
    EXPECT_EQ(EngLogErrorCount(), 2);
}

// Covers the flag for empty strings, the texts used for printing, and the colour setter.
TEST_F(EngMemoryTest, StringCopiesAndColours)
{
    // With flag 0 an empty string is legal and gives a block holding just the terminator. The same
    // call with 1, further down, is refused and logged.
    char* copy = EngMallocStringFromString("", 0, "owner");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "");
    EngFree(copy, 1, "owner");
    copy = EngMallocStringFromString("deck", 1, "owner");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "deck");
    EngFree(copy, 1, "owner");
    EXPECT_EQ(EngLogErrorCount(), 0);
    EXPECT_EQ(EngMallocStringFromString("", 1, "owner"), nullptr);
    EXPECT_EQ(EngMallocStringFromString(nullptr, 1, "owner"), nullptr);
    EXPECT_EQ(EngLogErrorCount(), 2);
    // Null gives null under either flag, but with 0 no error is added, so the count stays at 2.
    EXPECT_EQ(EngMallocStringFromString(nullptr, 0, "owner"), nullptr);
    EXPECT_EQ(EngLogErrorCount(), 2);

    EXPECT_STREQ(EngStrOrNone(nullptr), "(none)");
    // The text reads in the order in which the characters were passed to the macro.
    EXPECT_STREQ(EngMainGetFourCharCodeText(ENG_FOURCC('M', 'A', 'I', 'N')), "MAIN");

    _ColourRGBA colour = {0, 0, 0, 0};
    EngSetColourRGBA(&colour, 0.25f, 0.5f, 0.75f, 1.0f);
    EXPECT_EQ(colour.r, 0.25f);
    EXPECT_EQ(colour.g, 0.5f);
    EXPECT_EQ(colour.b, 0.75f);
    EXPECT_EQ(colour.a, 1.0f);
    // A null colour adds the third error.
    EngSetColourRGBA(nullptr, 1, 1, 1, 1);
    EXPECT_EQ(EngLogErrorCount(), 3);
}
