/*
 * Converts text between Windows-1252, UTF-8 and UTF-16 and compares the result with known values,
 * for sound input, broken input and characters the target cannot hold. The helpers call a
 * converter twice, first without a buffer to learn the length and then with one to fill, and check
 * that both calls agree. The tests on single bytes and on a short buffer call the converters
 * directly, with a length of -1 for text that ends at its zero.
 */
#include <gtest/gtest.h>

#include <string>

#include "PlatCodePage.h"

namespace
{
std::string AnsiToUtf8(const std::string& ansi)
{
    int n = PlatAnsiToUtf8(ansi.data(), (int)ansi.size(), nullptr, 0);
    // The count n leaves out the terminator, so the buffer is one longer: the euro byte gives n =
    // 3 and room for 4. The extra unit also gives an empty text a buffer to pass, and the resize
    // below drops it.
    std::string out(n + 1, '\0');
    EXPECT_EQ(n, PlatAnsiToUtf8(ansi.data(), (int)ansi.size(), &out[0], n + 1));
    out.resize(n);
    return out;
}

std::string Utf8ToAnsi(const std::string& utf8, bool* used)
{
    int n = PlatUtf8ToAnsi(utf8.data(), (int)utf8.size(), nullptr, 0, '?', nullptr);
    std::string out(n + 1, '\0');
    *used = false;
    // Only this second call gets the flag, which is cleared just before, so a value left from an
    // earlier conversion cannot pass for a replacement.
    EXPECT_EQ(n, PlatUtf8ToAnsi(utf8.data(), (int)utf8.size(), &out[0], n + 1, '?', used));
    out.resize(n);
    return out;
}

std::u16string Utf8ToUtf16(const std::string& utf8)
{
    int n = PlatUtf8ToUtf16(utf8.data(), (int)utf8.size(), nullptr, 0);
    std::u16string out(n + 1, u'\0');
    EXPECT_EQ(n, PlatUtf8ToUtf16(utf8.data(), (int)utf8.size(), &out[0], n + 1));
    out.resize(n);
    return out;
}

std::string Utf16ToUtf8(const std::u16string& text)
{
    int n = PlatUtf16ToUtf8(text.data(), (int)text.size(), nullptr, 0);
    std::string out(n + 1, '\0');
    EXPECT_EQ(n, PlatUtf16ToUtf8(text.data(), (int)text.size(), &out[0], n + 1));
    out.resize(n);
    return out;
}
} // namespace

// Every Windows-1252 byte goes to UTF-8 and UTF-16 and comes back unchanged.
TEST(PlatCodePage, Windows1252RoundTripsThroughUtf8AndUtf16)
{
    struct Case
    {
        const char* ansi;
        const char* utf8;
    } cases[] = {
        {"abc", "abc"},
        {"\x80", "\xE2\x82\xAC"},                                             // euro sign
        {"Caf\xE9", "Caf\xC3\xA9"},                                           // e acute, Latin-1 range
        {"\x9F", "\xC5\xB8"},                                                 // Y diaeresis
        {"\x99", "\xE2\x84\xA2"},                                             // trade mark
        {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"}, // unassigned bytes keep their value
        {"\xFF", "\xC3\xBF"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(c.utf8, AnsiToUtf8(c.ansi));
        bool used = true;
        EXPECT_EQ(c.ansi, Utf8ToAnsi(c.utf8, &used));
        EXPECT_FALSE(used);
        EXPECT_EQ(c.utf8, Utf16ToUtf8(Utf8ToUtf16(c.utf8)));
    }
    // Starts at 1 because a length of -1 ends the text at its zero, so byte 0 would be an empty
    // string. The buffers of 2 hold one character and the terminator that the way back relies on.
    for (int b = 1; b < 256; b++)
    {
        char in[2] = {(char)b, 0};
        char16_t wide[2];
        ASSERT_EQ(1, PlatAnsiToUtf16(in, -1, wide, 2));
        char back[2];
        bool used = false;
        ASSERT_EQ(1, PlatUtf16ToAnsi(wide, -1, back, 2, '?', &used));
        EXPECT_EQ(in[0], back[0]) << b;
        EXPECT_FALSE(used);
    }
}

TEST(PlatCodePage, CharactersOutsideWindows1252AreReplaced)
{
    struct Case
    {
        const char* utf8;
        const char* ansi;
    } cases[] = {
        {"\xE4\xB8\xAD\xE6\x96\x87", "??"}, // two Chinese characters
        {"a\xF0\x9F\x98\x80z", "a?z"},      // one character beyond the BMP
        {"\xC2\x80", "?"},                  // U+0080 is not the euro byte
        {"\xC5\x92\xC4\x80", "\x8C?"},      // OE ligature kept, A macron replaced
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.utf8);
        bool used = false;
        EXPECT_EQ(c.ansi, Utf8ToAnsi(c.utf8, &used));
        EXPECT_TRUE(used);
    }
}

TEST(PlatCodePage, BrokenUtf8BecomesReplacementCharacters)
{
    const std::u16string R(1, u'\xFFFD');
    // A sequence cut short counts once, as E2 82 before A does. Bytes that cannot begin a valid
    // sequence count one by one, so ED A0 80 gives three replacements.
    struct Case
    {
        const char* name;
        // Some literals below are split because a hex escape swallows every hex digit after it:
        // the b behind \x80 would become part of the number.
        std::string utf8;
        std::u16string wide;
    } cases[] = {
        {"cut two-byte lead at end", "a\xC3", u"a" + R},
        {"stray continuation",
         "\x80"
         "b",
         R + u"b"},
        {"overlong slash", "\xC0\xAF", R + R},
        {"overlong three-byte", "\xE0\x80\xAF", R + R + R},
        {"encoded surrogate", "\xED\xA0\x80", R + R + R},
        {"above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
        {"five-byte lead",
         "\xF8"
         "c",
         R + u"c"},
        {"cut three-byte sequence before ASCII",
         "\xE2\x82"
         "A",
         R + u"A"},
        {"cut four-byte sequence at end", "\xF0\x9F\x98", R},
        {"valid four-byte", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.wide, Utf8ToUtf16(c.utf8));
    }
}

TEST(PlatCodePage, UnpairedSurrogatesBecomeReplacementCharacters)
{
    EXPECT_EQ("\xF0\x9F\x98\x80", Utf16ToUtf8(u"\xD83D\xDE00"));
    EXPECT_EQ("\xEF\xBF\xBD"
              "a",
              Utf16ToUtf8(std::u16string(u"\xD800") + u"a"));
    EXPECT_EQ("a\xEF\xBF\xBD", Utf16ToUtf8(std::u16string(u"a") + u'\xDC00'));
    EXPECT_EQ("\xEF\xBF\xBD", Utf16ToUtf8(std::u16string(1, u'\xD83D')));
}

TEST(PlatCodePage, TooSmallBufferGetsNothingButTheNeedIsReported)
{
    char out[4] = {'x', 'x', 'x', 'x'};
    // The euro sign takes three bytes and z one, which makes 4. The result is 4 whether or not the
    // text was written, so a caller knows that it fitted only when the result is less than the
    // buffer size.
    EXPECT_EQ(4, PlatAnsiToUtf8("\x80z", -1, out, 4)); // needs 5 with the terminator
    EXPECT_EQ(0, out[0]);
    char fits[5];
    EXPECT_EQ(4, PlatAnsiToUtf8("\x80z", -1, fits, 5));
    EXPECT_STREQ("\xE2\x82\xAC"
                 "z",
                 fits);
}
