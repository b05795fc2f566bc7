// Fonts: creation from the main font file, measuring, the sheet packer, the
// sheet blur and the word-wrapping layout. These run without a device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "EngDebug.h"
#include "EngFont.h"
#include "EngMath.h"

namespace
{
const char* k_main_font = "Data\\Main\\0100.dat";

bool LogHas(const std::string& text)
{
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) return true;
    return false;
}

int LogCount(const std::string& text)
{
    int n = 0;
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) n++;
    return n;
}

struct DrawnLine
{
    std::string text;
    float x, y;
};

void CollectLine(const char* line, float x, float y, char, char, void* context)
{
    static_cast<std::vector<DrawnLine>*>(context)->push_back({line, x, y});
}

class FontTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        EngFont::SetLineSinkForTests(CollectLine, &lines);
    }
    void TearDown() override
    {
        EngFont::SetLineSinkForTests(nullptr, nullptr);
        DebugResetForTests();
    }

    // The main font as the program makes it, at a size where glyph pixels are drawing units.
    bool CreateMain(EngFont& font, int max_char = 255, int size = 16, float height_extra = 0.0f)
    {
        const int32_t options[16] = {2, 0, 0, 0, 0, 0, 0};
        font.SetCreateOptions(options);
        return font.CreateFromFontFile(k_main_font, 1, 0, size, 0, max_char, nullptr, 0, 1.0f, 1.0f, 0.0f, height_extra,
                                       0, 0, 0, 0, 1) == 1;
    }

    std::vector<std::string> LineTexts() const
    {
        std::vector<std::string> out;
        for (const DrawnLine& l : lines)
            out.push_back(l.text);
        return out;
    }

    std::vector<DrawnLine> lines;
};

TEST_F(FontTest, CreationRejectsBadArgumentsWithTheirMessages)
{
    struct Case
    {
        const char* path;
        int min_char, max_char, size;
        char two_channels;
        const char* message;
    };
    const Case cases[] = {
        {"", 0, 127, 16, 1, "No font file name specified"},
        {k_main_font, 40, 30, 16, 1, "Bad min_char_needed [40]"},
        {k_main_font, -1, 127, 16, 1, "Bad min_char_needed [-1]"},
        {k_main_font, 0, 256, 16, 1, "Bad max_char_needed [256]"},
        {k_main_font, 0, 31, 16, 1, "Bad max_char_needed [31]"},
        {k_main_font, 0, 127, 600, 1, "Bad max bitmap size [600]"},
        {k_main_font, 0, 127, 7, 1, "Bad max bitmap size [7]"},
        {k_main_font, 0, 127, 16, 2, "Bad has_two_channels [2]"},
        {"Data\\Main\\nothere.dat", 0, 127, 16, 1, "Could not find file <Data\\Main\\nothere.dat>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        DebugResetForTests();
        EngFont font;
        EXPECT_EQ(0, font.CreateFromFontFile(c.path, c.two_channels, 0, c.size, c.min_char, c.max_char, nullptr, 0, 1,
                                             1, 0, 0, 0, 0, 0, 0, 1));
        EXPECT_FALSE(font.IsCreated());
        EXPECT_TRUE(LogHas(c.message));
    }
}

TEST_F(FontTest, AFileThatIsNoFontIsReportedAndLeavesNothingBehind)
{
    std::string path = std::string(getenv("CRIBBAGE_FIXTURES")) + "/not_a_font.dat";
    EngFont font;
    EXPECT_EQ(0, font.CreateFromFontFile(path.c_str(), 1, 0, 16, 0, 127, nullptr, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1));
    EXPECT_TRUE(LogHas("Problem loading font <" + path + ">"));
    EXPECT_FALSE(font.IsCreated());
}

TEST_F(FontTest, MainFontMeasuresItsCharacters)
{
    EngFont font;
    ASSERT_TRUE(CreateMain(font, 255, 16, 3.3f));
    EXPECT_TRUE(font.IsCreated());
    EXPECT_EQ(256, font.GetCharCount());
    EXPECT_GE(font.GetSheetCount(), 1);
    EXPECT_FLOAT_EQ(19.3f, font.GetHeight(0));

    // The space has no bitmap: it gets a small cell and keeps its advance.
    EXPECT_GT(font.GetCharWidth(' '), 0.0f);
    EXPECT_GE(font.GetSheetOfChar(' '), 0);
    // Control characters have no glyph.
    EXPECT_EQ(-1, font.GetSheetOfChar(1));
    EXPECT_EQ(0.0f, font.GetCharWidth(1));

    // Widths add up; a byte above 127 is its own (unsigned) character.
    const char* text = "Fifteen two, and a pair is 4";
    float sum = 0;
    for (const char* p = text; *p; p++)
        sum += font.GetCharWidth(*p);
    EXPECT_FLOAT_EQ(sum, font.GetStringWidth(text));
    EXPECT_GT(font.GetCharWidth('\xE9'), 0.0f);
    EXPECT_GE(font.GetSheetOfChar(0xE9), 0);
    EXPECT_FLOAT_EQ(font.GetStringWidth("caf") + font.GetCharWidth('\xE9'), font.GetStringWidth("caf\xE9"));

    EXPECT_EQ(0, font.CreateFromFontFile(k_main_font, 1, 0, 16, 0, 255, nullptr, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1));
    EXPECT_TRUE(LogHas("FD already setup"));
}

TEST_F(FontTest, CharactersOutsideTheCreatedRangeNeitherMeasureNorIndexOutside)
{
    EngFont font;
    ASSERT_TRUE(CreateMain(font, 127));
    EXPECT_EQ(0.0f, font.GetCharWidth('\xC8'));
    EXPECT_FLOAT_EQ(font.GetStringWidth("ab"), font.GetStringWidth("a\xC8"
                                                                   "b"));
    EXPECT_EQ(-1, font.GetSheetOfChar(200));
}

TEST_F(FontTest, OnlyWantedCharactersAreCreated)
{
    char wanted[128] = {};
    wanted['A'] = 1;
    EngFont font;
    ASSERT_EQ(1, font.CreateFromFontFile(k_main_font, 0, 0, 16, 32, 127, wanted, 128, 1, 1, 0, 0, 0, 0, 0, 0, 1));
    EXPECT_GT(font.GetCharWidth('A'), 0.0f);
    EXPECT_EQ(0.0f, font.GetCharWidth('B'));
    EXPECT_EQ(-1, font.GetSheetOfChar('B'));
    EXPECT_FALSE(font.HasTwoChannels());
}

TEST_F(FontTest, ScaleColourAndAlignment)
{
    EngFont font;
    // Setters do nothing before creation.
    font.SetScale(2, 2);
    float sx, sy;
    font.GetScale(&sx, &sy);
    EXPECT_EQ(1.0f, sx);

    ASSERT_TRUE(CreateMain(font, 127, 10, 3.3f));
    const float width = font.GetStringWidth("cribbage");
    EXPECT_NEAR(86.7f, font.GetAlignedY(100, 2), 1e-4);
    EXPECT_NEAR(93.35f, font.GetAlignedY(100, 1), 1e-4);
    EXPECT_EQ(100.0f, font.GetAlignedY(100, 0));

    // (1, 1) and (0, 2) leave the font unscaled.
    for (auto scale : {std::pair<float, float>{1, 1}, {0, 2}})
    {
        font.SetScale(scale.first, scale.second);
        EXPECT_FLOAT_EQ(width, font.GetStringWidth("cribbage"));
        EXPECT_FLOAT_EQ(13.3f, font.GetHeight(1));
    }
    font.SetScale(2, 0.5f);
    EXPECT_FLOAT_EQ(2 * width, font.GetStringWidth("cribbage"));
    EXPECT_FLOAT_EQ(6.65f, font.GetHeight(1));
    EXPECT_FLOAT_EQ(13.3f, font.GetHeight(0));
    EXPECT_NEAR(100 - 6.65f, font.GetAlignedY(100, 2), 1e-4);

    float r, g, b, a;
    font.GetColour(&r, &g, &b, &a);
    EXPECT_EQ(1.0f, r);
    font.SetColour(0.2f, 0.3f, 0.4f, 1.0f);
    font.SetColour(-1, -1, -1, 0.5f);
    font.GetColour(&r, &g, &b, &a);
    EXPECT_FLOAT_EQ(0.2f, r);
    EXPECT_FLOAT_EQ(0.3f, g);
    EXPECT_FLOAT_EQ(0.4f, b);
    EXPECT_FLOAT_EQ(0.5f, a);

    const _Vector2d half = {0.5f, 0.5f};
    font.SetScaleFromVector(&half);
    EXPECT_FLOAT_EQ(width / 2, font.GetStringWidth("cribbage"));
    font.SetScaleFromVector(nullptr);
    _Vector2d now;
    font.GetScaleVector(&now);
    EXPECT_EQ(1.0f, now.x);
    EXPECT_FLOAT_EQ(width, font.GetStringWidth("cribbage"));
    const _ColourRGBA red = {1, 0, 0, 0.25f};
    font.SetColourFromStruct(&red);
    _ColourRGBA got;
    font.GetColour(&got);
    EXPECT_EQ(0.0f, got.g);
    EXPECT_EQ(0.25f, got.a);

    font.Destroy();
    EXPECT_FALSE(font.IsCreated());
    EXPECT_EQ(0.0f, font.GetStringWidth("cribbage"));
}

TEST_F(FontTest, SheetPackerFillsRowsThenOpensSheets)
{
    EngFont font;
    const int32_t options[16] = {2}; // border 2: gap 4
    font.SetCreateOptions(options);
    int x, y, n;
    ASSERT_TRUE(font.AllocSheetPart(100, 50, 1, &x, &y, &n));
    EXPECT_EQ(4, x);
    EXPECT_EQ(4, y);
    EXPECT_EQ(0, n);
    ASSERT_TRUE(font.AllocSheetPart(100, 60, 1, &x, &y, &n));
    EXPECT_EQ(4 + 100 + 4, x); // after the first cell and its gap
    EXPECT_EQ(4, y);
    ASSERT_TRUE(font.AllocSheetPart(310, 10, 1, &x, &y, &n)); // does not fit the row: next row, below the tallest
    EXPECT_EQ(4, x);
    EXPECT_EQ(4 + 60 + 4, y);
    EXPECT_EQ(0, n);
    ASSERT_TRUE(font.AllocSheetPart(10, 450, 1, &x, &y, &n)); // too tall for what is left: a new sheet
    EXPECT_EQ(4, x);
    EXPECT_EQ(4, y);
    EXPECT_EQ(1, n);
    EXPECT_EQ(2, font.GetSheetCount());

    // A cell that would not fit even an empty sheet is refused.
    EXPECT_FALSE(font.AllocSheetPart(509, 10, 1, &x, &y, &n));
    EXPECT_FALSE(font.AllocSheetPart(10, 509, 1, &x, &y, &n));
    EXPECT_TRUE(font.AllocSheetPart(508, 508, 1, &x, &y, &n));
    EXPECT_EQ(3, font.GetSheetCount());
    // Outside measuring a sheet needs its work buffer.
    EXPECT_FALSE(font.AllocSheetPart(600, 10, 0, &x, &y, &n));
    EXPECT_TRUE(LogHas("Cell too large for a sheet (600 x 10)"));
    EXPECT_FALSE(font.AllocSheetPart(10, 600, 1, &x, &y, &n));
    EXPECT_FALSE(font.AllocSheetPart(20, 20, 0, &x, &y, &n));
    EXPECT_TRUE(LogHas("Sheet data not created (3)"));
}

TEST_F(FontTest, GlyphsLargerThanASheetAreLeftOutWithoutWritingPastIt)
{
    // 500 points at 150 dots per inch: most glyph cells are far larger than a sheet.
    const int32_t options[16] = {2, 7, 6, 0, 0x3F443B2E /* about 0.767 */, 3, 2};
    EngFont font;
    font.SetCreateOptions(options);
    ASSERT_EQ(1, font.CreateFromFontFile(k_main_font, 1, 0, 500, 32, 127, nullptr, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1));
    EXPECT_EQ(-1, font.GetSheetOfChar('W'));
    EXPECT_TRUE(LogHas("EngFont::ParseLetter Failed <87 - W>"));
    EXPECT_GE(font.GetSheetOfChar('.'), 0);  // small glyphs still fit
    EXPECT_GT(font.GetCharWidth('W'), 0.0f); // and the advance is known all the same
}

TEST_F(FontTest, BinomialBlurAveragesInnerTexelsAndCopiesTheEdges)
{
    // One channel, 5 x 4: a single bright texel.
    uint8_t data[20] = {};
    data[1 * 5 + 2] = 160;
    BinomColor(1, 0, 1, 5, 4, data, sizeof(data));
    const uint8_t expected[20] = {
        20, 20, 40, 20, 20, // row 0 copies row 1
        20, 20, 40, 20, 20, // inner: 160 x (1, 2, 1) / 16; columns 0 and 4 copy 1 and 3
        10, 10, 20, 10, 10, //
        10, 10, 20, 10, 10, // row 3 copies row 2
    };
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(expected[i], data[i]) << "texel " << i;

    // Two channels: grey and alpha get their own pass counts.
    uint8_t two[5 * 4 * 2] = {};
    two[(1 * 5 + 2) * 2] = 160;     // grey
    two[(1 * 5 + 2) * 2 + 1] = 160; // alpha
    BinomColor(2, 1, 0, 5, 4, two, sizeof(two));
    EXPECT_EQ(160, two[(1 * 5 + 2) * 2]);    // no grey passes
    EXPECT_EQ(40, two[(1 * 5 + 2) * 2 + 1]); // one alpha pass
    EXPECT_EQ(0, two[(1 * 5 + 1) * 2]);

    // No passes for the channels there are: nothing changes.
    uint8_t still[20] = {};
    still[7] = 99;
    BinomColor(1, 5, 0, 5, 4, still, sizeof(still));
    EXPECT_EQ(99, still[7]);
}

TEST_F(FontTest, MultilineLayoutBreaksAtBlanksAndLooksOneCharacterAhead)
{
    EngFont font;
    ASSERT_TRUE(CreateMain(font));
    auto W = [&](const char* s) { return font.GetStringWidth(s); };
    const float wide = 10000.0f;
    std::string long_word(300, 'x');
    struct Case
    {
        const char* name;
        std::string text;
        float box_width;
        char h_align;
        std::vector<std::string> drawn;
        int count;
    };
    const std::vector<Case> cases = {
        {"fits", "one two", W("one two") + 0.5f, 0, {"one two"}, 1},
        {"breaks at the blank", "one two", W("one tw"), 0, {"one", "two"}, 2},
        {"a blank that ends the line starts the next", "one is", W("one") + 0.5f, 0, {"one", "is"}, 2},
        {"centred keeps the leading blank", "one two", W("one tw"), 1, {"one", " two"}, 2},
        // The next character is looked at too: a word never ends flush with the box.
        {"look-ahead cuts a word that would fill the box", "abcd", W("abcd"), 0, {"ab", "cd"}, 2},
        {"a little room is enough", "abcd", W("abcd") + 0.5f, 0, {"abcd"}, 1},
        {"a line feed ends the line", "ab\ncd", wide, 0, {"ab", "cd"}, 2},
        {"a leading line feed is an empty line", "\nab", wide, 0, {"", "ab"}, 2},
        {"a lone line feed counts but is not drawn", "a\n\nb", wide, 0, {"a", "b"}, 3},
        {"no blank: cut inside the word", "xxxxxxxx", W("xxxx") + 0.5f, 0, {"xxx", "xxx", "xx"}, 3},
        {"tabs are blanks", "one\ttwo", W("one\ttw"), 0, {"one", "\ttwo"}, 2},
        {"a long line part is cut", long_word, wide, 0, {std::string(255, 'x')}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        lines.clear();
        DebugResetForTests();
        float widest = -1, used = -1;
        int count = -1;
        char all = -1;
        font.DrawMultilineText(20, 30, c.box_width, 1000, c.h_align, 0, c.text.c_str(), 1, 0, &widest, &used, &count,
                               &all);
        EXPECT_EQ(c.drawn, LineTexts());
        EXPECT_EQ(c.count, count);
        EXPECT_EQ(1, all);
        EXPECT_FLOAT_EQ(c.count * font.GetHeight(1), used);
        for (size_t i = 0; i < lines.size(); i++)
            EXPECT_EQ(20.0f, lines[i].x);
        EXPECT_EQ(c.text.size() > 255, LogHas("Line part too long"));
    }
}

TEST_F(FontTest, MultilineLayoutReportsWhatItShows)
{
    EngFont font;
    ASSERT_TRUE(CreateMain(font));
    const float h = font.GetHeight(1);
    const float narrow = font.GetStringWidth("one tw");
    float widest, used;
    int count;
    char all;

    // One line fits in a box lower than two lines: the rest is not shown.
    font.DrawMultilineText(0, 50, narrow, 2 * h - 1, 0, 0, "one two", 1, 0, &widest, &used, &count, &all);
    EXPECT_EQ(std::vector<std::string>{"one"}, LineTexts());
    EXPECT_EQ(1, count);
    EXPECT_EQ(0, all);
    EXPECT_FLOAT_EQ(h, used);

    // Lines step down by the line height, or by the line advance when one is set.
    lines.clear();
    font.DrawMultilineText(0, 50, narrow, 1000, 0, 0, "one two", 1, 0, &widest, &used, &count, &all);
    ASSERT_EQ(2u, lines.size());
    EXPECT_FLOAT_EQ(50.0f, lines[0].y);
    EXPECT_FLOAT_EQ(50.0f + h, lines[1].y);
    // The widest width the walk reached, blanks included.
    EXPECT_FLOAT_EQ(std::max(font.GetStringWidth("one "), font.GetStringWidth(" two")), widest);
    lines.clear();
    font.SetLineAdvance(7.5f);
    font.DrawMultilineText(0, 50, narrow, 1000, 0, 0, "one two", 1, 0, &widest, &used, &count, &all);
    ASSERT_EQ(2u, lines.size());
    EXPECT_FLOAT_EQ(57.5f, lines[1].y);
    EXPECT_FLOAT_EQ(15.0f, used);
    font.SetLineAdvance(0);

    // Lines before the first line are measured only.
    lines.clear();
    font.DrawMultilineText(0, 50, narrow, 1000, 0, 0, "one two", 1, 1, &widest, &used, &count, &all);
    EXPECT_EQ(std::vector<std::string>{"two"}, LineTexts());
    EXPECT_EQ(1, count);
    EXPECT_EQ(1, all);
    EXPECT_FLOAT_EQ(50.0f, lines[0].y);

    // Measuring without drawing gives the same figures.
    lines.clear();
    font.DrawMultilineText(0, 50, narrow, 1000, 0, 0, "one two", 0, 0, &widest, &used, &count, &all);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(2, count);

    // Empty texts and a lone blank are one empty line; a null text none.
    for (const char* text : {"", " ", "\t"})
    {
        font.DrawMultilineText(0, 50, narrow, 1000, 0, 0, text, 1, 0, &widest, &used, &count, &all);
        EXPECT_EQ(1, count);
        EXPECT_EQ(0.0f, widest);
        EXPECT_FLOAT_EQ(h, used);
        EXPECT_EQ(1, all);
    }
    EXPECT_TRUE(lines.empty());
    font.DrawMultilineText(0, 50, narrow, 1000, 0, 0, nullptr, 1, 0, &widest, &used, &count, &all);
    EXPECT_EQ(0, count);
    EXPECT_EQ(0.0f, used);
    EXPECT_EQ(1, all);
}

TEST_F(FontTest, MissingCharactersAreNotedOnlyWhenAsked)
{
    EngFont font;
    EngFontSetLogMissingChars(1);
    ASSERT_TRUE(CreateMain(font, 127));
    EngFontSetLogMissingChars(0);
    EXPECT_TRUE(LogHas("EngFont::ParseLetter - No char at 1"));
    EXPECT_EQ(0, LogCount("No char at 65"));
}
} // namespace
