#include <gtest/gtest.h>

#include <SDL.h>
#include <string>

#include "PlatInput.h"

namespace
{
TEST(PlatInput, CodePageConversionsBothWays)
{
    struct Case
    {
        const char* utf8;
        const char* code_page;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xE9"},
        {"\xE2\x82\xAC 5", "\x80 5"},
        {"\xE2\x80\x9Cq\xE2\x80\x9D", "\x93q\x94"},
    };
    for (const Case& c : cases)
    {
        char out[64];
        PlatUtf8ToCodePage(c.utf8, out, sizeof(out));
        EXPECT_EQ(std::string(c.code_page), out) << c.utf8;
        PlatCodePageToUtf8(c.code_page, out, sizeof(out));
        EXPECT_EQ(std::string(c.utf8), out) << c.utf8;
    }
}

TEST(PlatInput, UnmappableAndBrokenTextBecomesQuestionMarks)
{
    char out[16];
    PlatUtf8ToCodePage("\xE4\xB8\xAD" "a\xC3", out, sizeof(out)); // CJK, then a cut sequence
    EXPECT_STREQ("?a?", out);
    // A full buffer never splits a character.
    char small[3];
    EXPECT_EQ(1, PlatCodePageToUtf8("a\xE9", small, sizeof(small)));
    EXPECT_STREQ("a", small);
}

TEST(PlatInput, ControlCharactersAsWindowsSendsThem)
{
    EXPECT_EQ(8, PlatControlCharacterForKey(0x08, false, false));
    EXPECT_EQ(127, PlatControlCharacterForKey(0x08, true, false));
    EXPECT_EQ(10, PlatControlCharacterForKey(0x0D, true, false));
    EXPECT_EQ(1, PlatControlCharacterForKey('A', true, false));
    EXPECT_EQ(0, PlatControlCharacterForKey('A', false, false));
    EXPECT_EQ(0, PlatControlCharacterForKey('A', true, true));
    EXPECT_EQ(0, PlatKeyToVirtualKey(SDLK_UNDO));
    EXPECT_EQ(0x2E, PlatKeyToVirtualKey(SDLK_KP_PERIOD, false));
}
} // namespace
