// The main font as the program makes it draws every letter a player's name
// may hold: each Windows-1252 byte the name check lets into a name has its
// glyph, and names with such letters take the width of their plain spelling.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "EngDebug.h"
#include "EngFont.h"
#include "EngLogProbe.h"
#include "Program.h"
#include "UserClass.h"

namespace
{
class NameGlyphsTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        DebugResetForTests();
        font = new EngFont;
        created = CribbageMWinCreateFontApart_Temp(0, "Data\\Main\\0100.dat", font) == 1;
    }
    static void TearDownTestSuite()
    {
        delete font;
        font = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(created) << EngLogErrorRecords(); }

    static inline EngFont* font = nullptr;
    static inline bool created = false;
};
} // namespace

TEST_F(NameGlyphsTest, EveryByteTheNameCheckAdmitsHasAGlyph)
{
    std::string missing;
    int admitted = 0;
    for (int c = 1; c < 256; c++)
    {
        const char name[] = {'A', (char)c, 'b', 0};
        if (!UserIsNameValid(name, 20, nullptr)) continue;
        admitted++;
        // The blanks (the space and the no-break space) have a width and no ink.
        const bool blank = c == ' ' || c == 0xA0;
        if ((!blank && font->GetSheetOfChar(c) < 0) || !(font->GetCharWidth((char)c) > 0.0f))
        {
            char code[8];
            snprintf(code, sizeof(code), " %02X", c);
            missing += code;
        }
    }
    // The printable ASCII less the check's 27 marks, and the upper half less
    // the five bytes the code page leaves unassigned.
    EXPECT_EQ(admitted, (95 - 27) + (128 - 5));
    EXPECT_EQ(missing, "") << "bytes without a glyph in the main font";
    // The unassigned bytes stand for control codes; no font draws them.
    for (int c : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
    {
        const char name[] = {'A', (char)c, 'b', 0};
        EXPECT_FALSE(UserIsNameValid(name, 20, nullptr)) << c;
    }
}

TEST_F(NameGlyphsTest, NamesWithWindows1252LettersAreDrawnAtTheirWholeWidth)
{
    // Each name, in Windows-1252, beside its spelling without the marks.
    const struct
    {
        const char* name;
        const char* plain;
    } names[] = {
        {"\xC5sa J\xF8r\xF6\xEB Gr\xFC\xDF", "Asa Joroe Gruss"},
        {"S\xF8ren \xD8stergaard", "Soren Ostergaard"},
        {"J\xF6rg M\xFCller", "Jorg Muller"},
        {"Zo\xEB Bront\xEB", "Zoe Bronte"},
        {"\xC5ngstr\xF6m", "Angstrom"},
        {"\xDEr\xE1inn \xD0\xFD", "Thrainn Dy"},
        {"Fran\xE7ois \xC9mile", "Francois Emile"},
        // Hex escapes run on through hex digits: the literals are cut after them.
        {"\x8A"
         "arlota C\x9C"
         "ur",
         "Sarlota Coeur"},
        {"\x8E"
         "eljko \x9A"
         "imi\xE6",
         "Zeljko Simiae"},
        {"Ma\xFF"
         "a \x9F"
         "ves",
         "Maya Yves"},
    };
    for (const auto& n : names)
    {
        ASSERT_TRUE(UserIsNameValid(n.name, 20, nullptr)) << n.plain;
        for (const char* at = n.name; *at; ++at)
            EXPECT_TRUE(*at == ' ' || font->GetSheetOfChar((unsigned char)*at) >= 0)
                << n.plain << ": byte " << (int)(unsigned char)*at << " has no glyph";
        // A letter left out would take its width with it; the marks change
        // the widths of the letters only a little.
        const float drawn = font->GetStringWidth(n.name), plain = font->GetStringWidth(n.plain);
        EXPECT_GT(drawn, plain * 0.85f) << n.plain;
        EXPECT_LT(drawn, plain * 1.2f) << n.plain;
    }
}
