/*
 * Checks text objects built from 8-bit or UTF-16 text, which hand out either form on request, and
 * the free functions that convert and compare strings. The fixture clears the debug messages
 * before and after each test, so a test that looks for a message, or for none, sees just its own.
 */
#include <gtest/gtest.h>

#include <string>

#include "EngDebug.h"
#include "EngUnicode.h"

namespace
{
class EngUnicodeTest : public ::testing::Test
{
  protected:
    void SetUp() override { DebugResetForTests(); }
    void TearDown() override { DebugResetForTests(); }

    static bool Logged(const std::string& text)
    {
        for (int i = 0; i < DebugGetNumMessages(); i++)
            if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) return true;
        return false;
    }
};
} // namespace

TEST_F(EngUnicodeTest, EmptyTextGivesEmptyFormsAndReportsTheMissingUtf16)
{
    const char* empty = "";
    EngUnicode text(empty, 0);
    // Compares addresses, not characters: the object must hand back the caller's own pointer.
    EXPECT_EQ(empty, text.GetAsciiString(0, 1));
    EXPECT_EQ(0, DebugGetNumMessages());
    const char16_t* wide = text.GetUnicodeString(0, 1);
    ASSERT_NE(nullptr, wide);
    EXPECT_EQ(0, wide[0]);
    EXPECT_TRUE(Logged("No string"));
    EXPECT_EQ(nullptr, text.GetUnicodeString(1, 1));
}

TEST_F(EngUnicodeTest, EightBitTextGetsItsUtf16Form)
{
    // Byte 80 must become U+20AC as in Windows-1252; in Latin-1 it would be a control character.
    const char* source = "Caf\xE9 \x80";
    EngUnicode text(source, 0);
    EXPECT_EQ(std::u16string(u"Caf\u00E9 \u20AC"), std::u16string(text.GetUnicodeString(0, 1)));
    EXPECT_EQ(source, text.GetString(0, 1));

    EngUnicode kept(source, 1);
    EXPECT_EQ(source, kept.GetAsciiString(0, 1));
    EXPECT_EQ(nullptr, kept.GetUnicodeString(1, 0));

    // The cast picks the 8-bit constructor; a bare nullptr would fit the UTF-16 one as well.
    EngUnicode none(static_cast<const char*>(nullptr), 1);
    EXPECT_STREQ("", none.GetAsciiString(0, 1));
    EXPECT_TRUE(Logged("No string (NCN)"));
}

TEST_F(EngUnicodeTest, Utf16TextGetsItsFullUtf8Form)
{
    EngUnicode chinese(u"\u4E2D\u6587 ok", 0);
    EXPECT_STREQ("\xE4\xB8\xAD\xE6\x96\x87 ok", chinese.GetAsciiString(0, 1));
    EXPECT_EQ(0, DebugGetNumMessages());

    // U+1F600 is two UTF-16 units, which must join into one four-byte UTF-8 sequence. The
    // constructor already logs the message, yet the conversion still works.
    EngUnicode flagged(u"x\U0001F600", 1);
    EXPECT_TRUE(Logged("Should never be called with only flag set"));
    EXPECT_STREQ("x\xF0\x9F\x98\x80", flagged.GetAsciiString(0, 0));
}

TEST_F(EngUnicodeTest, ConversionsRespectTheirBuffers)
{
    char16_t wide[4];
    EXPECT_FALSE(EngUnicodeConvertAnsiStrToUnicode("abc", wide, 0));
    EXPECT_FALSE(EngUnicodeConvertAnsiStrToUnicode(nullptr, wide, 4));
    EXPECT_TRUE(EngUnicodeConvertAnsiStrToUnicode("abc", wide, 4));
    EXPECT_EQ(std::u16string(u"abc"), std::u16string(wide));
    // Four units hold three letters and the terminator, so this call fails, and the buffer still
    // ends properly after "abc".
    EXPECT_FALSE(EngUnicodeConvertAnsiStrToUnicode("abcdef", wide, 4));
    EXPECT_EQ(std::u16string(u"abc"), std::u16string(wide));

    // U+20AC needs three bytes: "a" + euro + terminator = 5.
    char narrow[5];
    EXPECT_TRUE(EngUnicodeConvertUnicodeStrToAnsi(u"a\u20AC", narrow, 5));
    EXPECT_STREQ("a\xE2\x82\xAC", narrow);
    // One byte short: the log gives the need and the room, and the buffer becomes empty instead of
    // ending inside a character.
    EXPECT_FALSE(EngUnicodeConvertUnicodeStrToAnsi(u"a\u20AC", narrow, 4));
    EXPECT_TRUE(Logged("5 > 4."));
    EXPECT_STREQ("", narrow);
    EXPECT_FALSE(EngUnicodeConvertUnicodeStrToAnsi(u"a", nullptr, 4));
}

TEST_F(EngUnicodeTest, CompareNoCase)
{
    // A null on either side gives -1, so swapping the arguments does not always flip the sign.
    // Byte 200 sorts as a signed char would, -56 against 97 for 'a'.
    struct Case
    {
        const char* a;
        const char* b;
        int count;
        int expected;
    } cases[] = {
        {"Hello World", "hELLO wORLD", 11, 0},
        {"abc", "abd", 2, 0},
        {"abc", "abd", 3, -1},
        {"abd", "ABC", 3, 1},
        {"\xC8", "a", 1, -1}, // byte 200 sorts before ASCII
        {"a", "\xC8", 1, 1},
        {"ab", "AB", 40, 0}, // ends where both texts end
        {"ab", "abc", 3, -1},
        {nullptr, "a", 1, -1},
        {"a", nullptr, 1, -1},
        {"x", "y", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, EngUnicodeCompareNoCase(c.a, c.b, c.count))
            << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null") << " / " << c.count;
}
