// Fonts on a device: sheet textures and glyph quads, the text-drawing
// preparation, string drawing with its width limit, cursor and skip modes, and
// word-wrapped text; on the null back-end, and one pixel test on OpenGL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "DrawTestSupport.h"
#include "EngFont.h"
#include "EngVertexBufferDX9.h"

// Mesa's llvmpipe keeps blocks the leak checker cannot name (see the GL pixel
// tests): nothing allocated during the pixel test is leak-checked.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace
{
const char* k_main_font = "Data\\Main\\0100.dat";
const char* k_text = "Fifteen two, and a pair is 4";

// The main font with plain cells (no shadow, no blur): glyph pixels are drawing units.
bool CreatePlainFont(EngFont& font, int max_char = 255)
{
    font.SetCreateOptions(nullptr);
    return font.CreateFromFontFile(k_main_font, 1, 0, 12, 0, max_char, nullptr, 0, 1.0f, 1.0f, 6.0f, 18.0f, 0, 0, 0, 0,
                                   1) == 1;
}

class FontDrawTest : public DrawTest
{
  protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        device->BeginRendering();
    }
    void TearDown() override
    {
        EngFontRestoreAfterDrawingIfNeeded();
        if (device->GetDX9() && device->GetDX9()->IsRendering()) device->EndRendering();
        DrawTest::TearDown();
    }
    int Draws() const { return (int)record->drawn.size(); }
    // Glyph quads drawn: six vertices each, in the draws' triangle lists.
    int Glyphs() const
    {
        size_t vertices = 0;
        for (const std::vector<PlatVertex>& draw : record->drawn)
            vertices += draw.size();
        return (int)(vertices / 6);
    }
};

TEST_F(FontDrawTest, CreationMakesSheetTexturesAndAQuadPerGlyph)
{
    EngFont font;
    const int32_t options[16] = {2, 7, 6, 0, 0x3F443B2E, 3, 2};
    font.SetCreateOptions(options);
    ASSERT_EQ(1, font.CreateFromFontFile(k_main_font, 1, 0, 12, 0, 255, nullptr, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1));
    EXPECT_GE(font.GetSheetCount(), 1);
    EXPECT_EQ(0, DrawLogCount("<ERROR>"));

    EngFontPrepareForDrawing(0);
    ClearDrawn();
    font.DrawString(10, 10, 0, 0, "ab c", 0);
    EXPECT_EQ(4, Glyphs()); // the space has its own (empty) quad
    EXPECT_EQ(1, Draws());  // one sheet: one draw
    for (PlatTextureHandle texture : record->drawn_textures)
        EXPECT_NE(0u, texture);

    // Without hanging quads the glyphs get no rectangle, and that is reported.
    EngFont flat;
    char wanted[128] = {};
    wanted['A'] = wanted['B'] = 1;
    ASSERT_EQ(1, flat.CreateFromFontFile(k_main_font, 0, 0, 12, 32, 127, wanted, 128, 1, 1, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(2, DrawLogCount("normal polygon order not finished"));
}

TEST_F(FontDrawTest, EverySheetReachesItsTextureNotOnlyTheLast)
{
    // Large glyphs: the cells fill several sheets. Each sheet texture is made
    // empty on first use and filled when its sheet is finished, either because
    // the next sheet opens or because creation ends.
    EngFont font;
    const int32_t options[16] = {2};
    font.SetCreateOptions(options);
    record->calls.clear();
    ASSERT_EQ(1, font.CreateFromFontFile(k_main_font, 1, 0, 40, 32, 255, nullptr, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1));
    const int sheets = font.GetSheetCount();
    ASSERT_GE(sheets, 2);
    EXPECT_EQ(sheets, PlatNullRenderCountCalls("CreateTexture 512 512"));
    EXPECT_EQ(sheets, PlatNullRenderCountCalls("UpdateTexture"));
    EXPECT_EQ(0, DrawLogCount("<ERROR>"));
}

TEST_F(FontDrawTest, AStringIsOneDrawPerRunOfGlyphsOnOneSheet)
{
    EngFont font;
    const int32_t options[16] = {2};
    font.SetCreateOptions(options);
    ASSERT_EQ(1, font.CreateFromFontFile(k_main_font, 1, 0, 40, 32, 255, nullptr, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1));
    const int first = font.GetSheetOfChar('a'), last = font.GetSheetOfChar(0xFF);
    ASSERT_NE(first, last);
    EngFontPrepareForDrawing(1);
    struct Case
    {
        const char* text;
        int draws, glyphs;
    };
    const Case cases[] = {{"aab", 1, 3},
                          {"aa\xFF\xFF", 2, 4},
                          {"a\xFF"
                           "a",
                           3, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ClearDrawn();
        font.DrawStringPart(10, 10, c.text, 0, 0);
        EXPECT_EQ(c.draws, Draws());
        EXPECT_EQ(c.glyphs, Glyphs());
        for (size_t i = 1; i < record->drawn_textures.size(); i++)
            EXPECT_NE(record->drawn_textures[i - 1], record->drawn_textures[i]);
    }
    // The second glyph lies one advance right of where the first lies.
    ClearDrawn();
    font.DrawStringPart(10, 10, "aa", 0, 0);
    ASSERT_EQ(1, Draws());
    ASSERT_EQ(12u, record->drawn[0].size());
    EXPECT_FLOAT_EQ(record->drawn[0][0].x + font.GetCharWidth('a'), record->drawn[0][6].x);
    EXPECT_FLOAT_EQ(record->drawn[0][0].y, record->drawn[0][6].y);
}

TEST_F(FontDrawTest, Windows1252PunctuationHasGlyphs)
{
    EngFont font;
    ASSERT_TRUE(CreatePlainFont(font));
    // Euro, single and double curly quotes, bullet, en and em dash, ellipsis:
    // the bytes stand for these characters, not for control codes.
    for (unsigned char byte : {0x80, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x85})
    {
        EXPECT_GT(font.GetCharWidth((char)byte), 0.0f) << (int)byte;
        EXPECT_GE(font.GetSheetOfChar(byte), 0) << (int)byte;
    }
    EXPECT_LT(font.GetCharWidth((char)0x96), font.GetCharWidth((char)0x97)); // en dash narrower than em dash
    // The code page leaves 81 unassigned: no glyph, no width.
    EXPECT_EQ(0.0f, font.GetCharWidth((char)0x81));
    EXPECT_EQ(-1, font.GetSheetOfChar(0x81));
    EXPECT_FLOAT_EQ(font.GetCharWidth('5') + font.GetCharWidth((char)0x80), font.GetStringWidth("5\x80"));
    EngFontPrepareForDrawing(1);
    ClearDrawn();
    font.DrawStringPart(10, 10,
                        "\x93"
                        "Go\x94 \x96 5\x80",
                        0, 0);
    EXPECT_EQ(9, Glyphs());
}

TEST_F(FontDrawTest, CreationWithoutADeviceHalfFails)
{
    device->Release();
    EngFont font;
    EXPECT_EQ(0, CreatePlainFont(font));
    EXPECT_TRUE(DrawLogHas("No directx9 device"));
}

TEST_F(FontDrawTest, DrawingNeedsAPreparationAndAScene)
{
    EngFont font;
    ASSERT_TRUE(CreatePlainFont(font));
    EXPECT_EQ(0.0f, font.DrawStringPart(10, 10, "abc", 0, 0));
    EXPECT_TRUE(DrawLogHas("2D Not setup"));
    EngFontPrepareForDrawingPure2();
    EXPECT_GT(font.DrawStringPart(10, 10, "abc", 0, 0), 10.0f);
    EngFontRestoreAfterDrawing();
    device->EndRendering();
    EngFontPrepareForDrawing(1);
    DebugResetForTests();
    EXPECT_EQ(0.0f, font.DrawStringPart(10, 10, "abc", 0, 0));
    EXPECT_TRUE(DrawLogHas("Scene not on"));
    EXPECT_EQ(0.0f, font.DrawStringPart(10, 10, nullptr, 0, 0));
}

TEST_F(FontDrawTest, PreparationSetsTheTextStatesAndRestoreUndoesThem)
{
    device->TurnOffLighting();
    device->TurnOffAlphaModulation();
    device->DisableBlending();
    EngFontPrepareForDrawing(1);
    char mode = -1;
    EXPECT_TRUE(EngFontIsPreparedForDrawing(&mode));
    EXPECT_EQ(1, mode);
    EXPECT_TRUE(device->IsPreparedFor2D());
    EXPECT_TRUE(record->lighting);
    EXPECT_TRUE(record->alpha_modulation);
    EXPECT_TRUE(record->blending);
    EXPECT_EQ(PLAT_BLEND_SRCALPHA, record->blend_source);
    EXPECT_EQ(PLAT_BLEND_INVSRCALPHA, record->blend_destination);

    // A pixel preparation while layout units are prepared is a mix: restored and prepared again.
    char prepared = -1;
    EXPECT_EQ(1, EngFontPrepareForDrawingWithOrientationIfNeeded(1, &prepared));
    EXPECT_EQ(0, prepared);
    EXPECT_EQ(0, EngFontPrepareForDrawingWithOrientationIfNeeded(0, &prepared));
    EXPECT_EQ(1, prepared);
    EXPECT_TRUE(DrawLogHas("Ratio mix problem"));
    EXPECT_TRUE(EngFontIsPreparedForDrawing(&mode));
    EXPECT_EQ(0, mode);

    // Saving takes the preparation away; restoring brings it back in its mode.
    EngFontSaveAndUnPrepareStateOrRestoreAndPrepareState(1);
    EXPECT_FALSE(EngFontIsPreparedForDrawing(nullptr));
    EngFontSaveAndUnPrepareStateOrRestoreAndPrepareState(1);
    EXPECT_TRUE(DrawLogHas("Already saved"));
    EngFontSaveAndUnPrepareStateOrRestoreAndPrepareState(0);
    EXPECT_TRUE(EngFontIsPreparedForDrawing(&mode));
    EXPECT_EQ(0, mode);
    EngFontSaveAndUnPrepareStateOrRestoreAndPrepareState(0);
    EXPECT_TRUE(DrawLogHas("Not saved"));

    EXPECT_EQ(1, EngFontRestoreAfterDrawingIfNeeded());
    EXPECT_FALSE(device->IsPreparedFor2D());
    EXPECT_FALSE(record->lighting);
    EXPECT_FALSE(record->alpha_modulation);
    EXPECT_FALSE(record->blending);
    EXPECT_EQ(0, EngFontRestoreAfterDrawingIfNeeded());
    EngFontRestoreAfterDrawing();
    EXPECT_TRUE(DrawLogHas("Not setup."));
}

TEST_F(FontDrawTest, StringPartsHonourCountWidthLimitSkipAndCursor)
{
    EngFont font;
    ASSERT_TRUE(CreatePlainFont(font, 127));
    EngFontPrepareForDrawing(1);
    auto W = [&](const char* s) { return font.GetStringWidth(s); };
    const float x = 20.0f;
    struct Case
    {
        const char* name;
        const char* text;
        int count;
        float max_width;
        float skip_x; // < 0: skip mode off
        int draws;
        float result;
    };
    const Case cases[] = {
        {"whole text", "Fifteen", 0, 0, -1, 7, x + W("Fifteen")},
        {"count", "Fifteen", 3, 0, -1, 3, x + W("Fif")},
        {"count past the end is the whole text", "Fifteen", 50, 0, -1, 7, x + W("Fifteen")},
        {"width limit stops at a start offset on the limit", "Fifteen", 0, W("Fi"), -1, 2, x + W("Fi")},
        {"width limit inside a character draws it", "Fifteen", 0, W("Fi") + 0.5f, -1, 3, x + W("Fif")},
        {"skip leaves out characters that start left of x", "Fifteen", 0, 0, W("Fif") - 0.5f, 4, x + W("Fifteen")},
        {"a character outside the font neither draws nor advances",
         "a\xC8"
         "b",
         0, 0, -1, 2, x + W("ab")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        font.SetSkipCharsBeforeX(c.skip_x >= 0, c.skip_x);
        ClearDrawn();
        EXPECT_FLOAT_EQ(c.result, font.DrawStringPart(x, 40, c.text, c.count, c.max_width));
        EXPECT_EQ(c.draws, Glyphs());
    }
    font.SetSkipCharsBeforeX(0, 0);

    // The cursor index records the start x of its character, or the end when it is the length.
    font.SetCursorCharIndex(2);
    font.DrawStringPart(x, 40, "Fifteen", 0, 0);
    EXPECT_FLOAT_EQ(x + W("Fi"), font.SetCursorCharIndex(7));
    const float end = font.DrawStringPart(x, 40, "Fifteen", 0, 0);
    EXPECT_FLOAT_EQ(end, font.SetCursorCharIndex(-1));

    // Alignment moves the start; scale widens the advance.
    EXPECT_FLOAT_EQ(x, font.DrawStringPartHorzAligned(x + W("Fifteen") / 2, 40, 1, "Fifteen", 0, 0, 0) - W("Fifteen"));
    EXPECT_FLOAT_EQ(x, font.DrawStringPartHorzAligned(x + W("Fifteen"), 40, 2, "Fifteen", 0, 0, 0) - W("Fifteen"));
    const float unscaled = W("Fifteen");
    font.SetScale(2, 1);
    EXPECT_FLOAT_EQ(x + 2 * unscaled, font.DrawStringPart(x, 40, "Fifteen", 0, 0));
}

TEST_F(FontDrawTest, ColouredTextUsesTheMaterialAndResetsIt)
{
    EngFont font;
    ASSERT_TRUE(CreatePlainFont(font));
    EngFontPrepareForDrawing(1);
    font.SetColour(1.0f, 0.5f, 0.0f, 0.5f);
    record->calls.clear();
    ClearDrawn();
    font.DrawStringPart(0, 0, "A", 0, 0);
    ASSERT_EQ(1, Draws());
    // The glyph's diffuse is the material's: black with the text's alpha.
    EXPECT_EQ(EngVertexBufferDX9_ColourToARGB(0, 0, 0, 0.5f), record->drawn[0][0].diffuse);
    EXPECT_EQ(2, PlatNullRenderCountCalls("SetMaterial"));
}

TEST_F(FontDrawTest, PreparedDrawWrapsOneString)
{
    EngFont font;
    ASSERT_TRUE(CreatePlainFont(font));
    ClearDrawn();
    EXPECT_GT(font.DrawString(320, 240, 1, 1, "Fifteen", 1), 0.0f);
    EXPECT_EQ(7, Glyphs());
    EXPECT_FALSE(EngFontIsPreparedForDrawing(nullptr));
    EXPECT_FALSE(device->IsPreparedFor2D());
}

TEST_F(FontDrawTest, MultilineTextDrawsEachLine)
{
    EngFont font;
    ASSERT_TRUE(CreatePlainFont(font));
    EngFontPrepareForDrawing(1);
    ClearDrawn();
    int count = 0;
    font.DrawMultilineText(10, 10, font.GetStringWidth("one tw"), 400, 0, 0, "one two", 1, 0, nullptr, nullptr, &count,
                           nullptr);
    EXPECT_EQ(2, count);
    EXPECT_EQ(6, Glyphs()); // "one" and "two": the blank at the break is not drawn

    std::string word(300, 'x');
    ClearDrawn();
    font.DrawMultilineText(10, 10, 100000, 400, 0, 0, word.c_str(), 1, 0, nullptr, nullptr, &count, nullptr);
    EXPECT_EQ(255, Glyphs());
    EXPECT_TRUE(DrawLogHas("Line part too long"));
}

// On OpenGL: the text is drawn where it is measured to be.
class FontPixelTest : public FontDrawTest
{
  protected:
    FontPixelTest() { kind = PLAT_RENDER_OPENGL; }
    void SetUp() override
    {
        if (__lsan_disable) __lsan_disable();
        FontDrawTest::SetUp();
    }
    void TearDown() override
    {
        FontDrawTest::TearDown();
        if (__lsan_enable) __lsan_enable();
    }
};

TEST_F(FontPixelTest, InkLiesInsideTheMeasuredBox)
{
    EngFont font;
    ASSERT_TRUE(CreatePlainFont(font));
    device->SetClearColour(0, 0, 0);
    device->ClearColourAndDepth();
    EngFontPrepareForDrawing(0);
    font.SetColour(1, 1, 1, 1);
    const int x = 40, y = 20;
    font.DrawString((float)x, (float)y, 0, 0, k_text, 0);
    EngFontRestoreAfterDrawing();

    const float width = font.GetStringWidth(k_text);
    const float height = font.GetHeight(1);
    ASSERT_LT(x + width + 20, (float)eng_screen_width);
    PlatRenderBackend* backend = device->GetDX9()->GetBackend();
    int inside = 0, outside = 0, left_half = 0, right_half = 0;
    for (int py = 0; py < y + (int)height + 20; py++)
        for (int px = 0; px < x + (int)width + 20; px++)
        {
            EngUInt8 rgba[4] = {0, 0, 0, 0};
            ASSERT_TRUE(backend->ReadPixel(px, py, rgba));
            if (rgba[0] < 40) continue;
            // One pixel of filtering around the box is allowed.
            const bool in = px >= x - 1 && px <= x + width + 1 && py >= y - 1 && py <= y + height + 1;
            (in ? inside : outside)++;
            if (in && px < x + width / 2) left_half++;
            if (in && px >= x + width / 2) right_half++;
        }
    EXPECT_EQ(0, outside);
    EXPECT_GT(inside, 200);
    EXPECT_GT(left_half, 50);
    EXPECT_GT(right_half, 50);
}
// Ink of the frame inside a box, as counts per quarter.
struct Quarters
{
    int top_left = 0, top_right = 0, bottom_left = 0, bottom_right = 0;
    int Total() const { return top_left + top_right + bottom_left + bottom_right; }
};

TEST_F(FontPixelTest, LayoutModeTextStandsUprightWhereItIsPlaced)
{
    EngFont font;
    ASSERT_TRUE(CreatePlainFont(font));
    device->SetClearColour(0, 0, 0);
    device->ClearColourAndDepth();
    // Layout units on 800 x 600: 1.25 pixels each. An L is not symmetric:
    // upside down its bar would be on top, mirrored its stem on the right.
    EngFontPrepareForDrawing(1);
    font.SetColour(1, 1, 1, 1);
    const float x = 200, y = 100;
    const float right = font.DrawString(x, y, 0, 0, "L", 0);
    EngFontRestoreAfterDrawing();
    PlatRenderBackend* backend = device->GetDX9()->GetBackend();
    const int left_px = (int)(x * 1.25f), top_px = (int)(y * 1.25f);
    const int right_px = (int)(right * 1.25f) + 2, bottom_px = (int)((y + font.GetHeight(1)) * 1.25f) + 2;
    // The ink's box.
    int ink_left = 10000, ink_right = -1, ink_top = 10000, ink_bottom = -1, outside = 0;
    for (int py = top_px - 30; py < bottom_px + 30; py++)
        for (int px = left_px - 30; px < right_px + 30; px++)
        {
            EngUInt8 rgba[4];
            ASSERT_TRUE(backend->ReadPixel(px, py, rgba));
            if (rgba[0] < 128) continue;
            if (px < left_px - 1 || px > right_px || py < top_px - 1 || py > bottom_px) outside++;
            ink_left = std::min(ink_left, px);
            ink_right = std::max(ink_right, px);
            ink_top = std::min(ink_top, py);
            ink_bottom = std::max(ink_bottom, py);
        }
    EXPECT_EQ(0, outside);
    ASSERT_GT(ink_right, ink_left + 4);
    ASSERT_GT(ink_bottom, ink_top + 8);
    Quarters q;
    const int mid_x = (ink_left + ink_right) / 2, mid_y = (ink_top + ink_bottom) / 2;
    for (int py = ink_top; py <= ink_bottom; py++)
        for (int px = ink_left; px <= ink_right; px++)
        {
            EngUInt8 rgba[4];
            ASSERT_TRUE(backend->ReadPixel(px, py, rgba));
            if (rgba[0] < 128) continue;
            if (py < mid_y)
                (px < mid_x ? q.top_left : q.top_right)++;
            else
                (px < mid_x ? q.bottom_left : q.bottom_right)++;
        }
    EXPECT_GT(q.top_left, 10);              // the stem
    EXPECT_GT(q.bottom_left, 10);           // the stem and the bar
    EXPECT_GT(q.bottom_right, 10);          // the bar
    EXPECT_LT(q.top_right, q.Total() / 20); // nothing up there
}

TEST_F(FontPixelTest, Windows1252PunctuationIsDrawn)
{
    EngFont font;
    ASSERT_TRUE(CreatePlainFont(font));
    PlatRenderBackend* backend = device->GetDX9()->GetBackend();
    for (const char* text : {"\x80", "\x93\x94", "\x95", "\x97"})
    {
        SCOPED_TRACE((int)(unsigned char)text[0]);
        device->SetClearColour(0, 0, 0);
        device->ClearColourAndDepth();
        EngFontPrepareForDrawing(1);
        font.SetColour(1, 1, 1, 1);
        font.DrawString(100, 100, 0, 0, text, 0);
        EngFontRestoreAfterDrawing();
        int ink = 0;
        for (int py = 110; py < 170; py++)
            for (int px = 120; px < 200; px++)
            {
                EngUInt8 rgba[4];
                ASSERT_TRUE(backend->ReadPixel(px, py, rgba));
                ink += rgba[0] > 128;
            }
        EXPECT_GT(ink, 6);
    }
}
} // namespace
