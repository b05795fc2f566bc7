/*
 * Checks the texture helpers that work on plain values and memory: file type from a name, alpha
 * from colour, packing and unpacking of 16-bit texels, halving of pixel buffers, and format names.
 * Several tests run a table of inputs against results worked out by hand. Refusals are checked by
 * return value and often by the debug log, which outlives a single call, so a test empties it with
 * DebugResetForTests before the calls whose messages it looks for.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "EngDebug.h"
#include "EngMemory.h"
#include "EngTexture.h"

namespace
{
// Matches any part of any message still in the log, so a message from an earlier step also counts
// unless the log was reset in between.
bool LogHas(const char* text)
{
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (strstr(DebugGetMessage(i), text)) return true;
    return false;
}
} // namespace

TEST(EngTextureUtils, ImageTypeFromFileName)
{
    struct Case
    {
        const char* name;
        // The answer for names ending in ".dat", whose extension does not tell the picture type.
        // Other names ignore it: "a.tiff" gives ETFE_NONE although this is ETFE_PNG.
        _EngTextureFileExt for_dat;
        _EngTextureFileExt expected;
    } cases[] = {
        {"photo.JPEG", ETFE_NONE, ETFE_JPG}, {"Data\\Main\\0001.dat", ETFE_PNG, ETFE_PNG},
        {"a.tiff", ETFE_PNG, ETFE_NONE},     {"x.Tga", ETFE_NONE, ETFE_TGA},
        {"b.bmp", ETFE_NONE, ETFE_BMP},      {"c.png", ETFE_NONE, ETFE_PNG},
        {"d.gif", ETFE_NONE, ETFE_GIF},      {"e.dds", ETFE_NONE, ETFE_DDS},
        {".jpg", ETFE_NONE, ETFE_JPG},       {"jpg", ETFE_NONE, ETFE_NONE},
        {"ajpeg", ETFE_NONE, ETFE_NONE},     {"photo.jpg.txt", ETFE_NONE, ETFE_NONE},
        {nullptr, ETFE_PNG, ETFE_NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, EngTexture_GetFileExtTypeFromFilename(c.name, c.for_dat)) << (c.name ? c.name : "null");
}

TEST(EngTextureUtils, AlphaFromBrightness)
{
    // Several types are ramps of 32 steps, 8 alpha levels a step. Type 4 starts at 32: 40 gives
    // (40 - 32) * 8 = 64, 63 gives 248, and from 64 on it is 255. Type 7 runs the other way at the
    // bright end: 200 gives (223 - 200) * 8 = 184. The rows sit on both sides of the limits.
    struct Case
    {
        char type;
        unsigned char r, g, b, alpha;
    } cases[] = {
        {0, 0, 0, 0, 255},     {1, 255, 255, 255, 0},   {3, 10, 200, 30, 200},   {4, 40, 10, 10, 64},
        {4, 64, 0, 0, 255},    {4, 31, 0, 0, 0},        {4, 63, 0, 0, 248},      {5, 31, 0, 0, 248},
        {5, 32, 0, 0, 255},    {6, 255, 40, 255, 215},  {7, 200, 250, 250, 184}, {7, 191, 250, 250, 255},
        {7, 224, 250, 250, 0}, {8, 224, 250, 250, 248}, {8, 223, 250, 250, 255}, {9, 0, 0, 0, 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.alpha, EngTexture_GetPixelAlphaFromBrightness(c.type, c.r, c.g, c.b)) << (int)c.type;

    DebugResetForTests();
    // The log entries are capped but the result is not: all 30 calls return 0 while 20 messages
    // are kept, and the 8 calls with type 12 leave 5.
    for (int i = 0; i < 30; i++)
        EXPECT_EQ(0, EngTexture_GetPixelAlphaFromBrightness(2, 1, 2, 3));
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(0, EngTexture_GetPixelAlphaFromBrightness(12, 1, 2, 3));
    int from_file = 0, unknown = 0;
    for (int i = 0; i < DebugGetNumMessages(); i++)
    {
        from_file += strstr(DebugGetMessage(i), "Alpha from file specified") != nullptr;
        unknown += strstr(DebugGetMessage(i), "Unknown alpha type 12") != nullptr;
    }
    EXPECT_EQ(20, from_file);
    EXPECT_EQ(5, unknown);
}

TEST(EngTextureUtils, SixteenBitTexels)
{
    unsigned char r, g, b, a;
    // A4R4G4B4 with nibbles a 15, r 0, g 1, b 15.
    ASSERT_TRUE(EngTextureDX9_GetColPartsFromBit16({0x1F, 0xF0}, D3DFMT_A4R4G4B4, &r, &g, &b, &a));
    // A nibble n other than 0 widens to n * 16 + 15, so 1 gives 31 and 15 gives 255, while 0 stays
    // 0.
    EXPECT_EQ(0, r);
    EXPECT_EQ(31, g);
    EXPECT_EQ(255, b);
    EXPECT_EQ(255, a);

    // The low byte comes first, so this is 0xF81F: red 31 and blue 31 widen to 31 * 8 = 248. The
    // format has no alpha bits, and alpha reads as 255.
    ASSERT_TRUE(EngTextureDX9_GetColPartsFromBit16({0x1F, 0xF8}, D3DFMT_R5G6B5, &r, &g, &b, &a));
    EXPECT_EQ(248, r);
    EXPECT_EQ(0, g);
    EXPECT_EQ(248, b);
    EXPECT_EQ(255, a);

    // 0x03E0 has the five green bits set and the top bit clear. That unused bit is still read as
    // alpha, hence 0.
    ASSERT_TRUE(EngTextureDX9_GetColPartsFromBit16({0xE0, 0x03}, D3DFMT_X1R5G5B5, &r, &g, &b, &a));
    EXPECT_EQ(0, r);
    EXPECT_EQ(248, g);
    EXPECT_EQ(0, a);

    // Packing keeps the top bits; unpacking gives them back.
    struct RoundTrip
    {
        _D3DFORMAT format;
        unsigned char r, g, b;
    } trips[] = {{D3DFMT_R5G6B5, 248, 128, 8}, {D3DFMT_A1R5G5B5, 248, 128, 8}, {D3DFMT_A4R4G4B4, 255, 143, 0}};
    for (const RoundTrip& trip : trips)
    {
        _EngTextureBit16 t;
        ASSERT_TRUE(EngTextureDX9_SetBit16FromColParts(0xF8, 0x80, 0x08, 0xFF, trip.format, &t));
        ASSERT_TRUE(EngTextureDX9_GetColPartsFromBit16(t, trip.format, &r, &g, &b, &a));
        EXPECT_EQ(trip.r, r) << trip.format;
        EXPECT_EQ(trip.g, g) << trip.format;
        EXPECT_EQ(trip.b, b) << trip.format;
        EXPECT_EQ(255, a) << trip.format;
    }
    _EngTextureBit16 t;
    // Alpha 0x80 is enough to set the single alpha bit: 1 11111 00000 00000 is 0xFC00.
    ASSERT_TRUE(EngTextureDX9_SetBit16FromColParts(0xFF, 0x00, 0x00, 0x80, D3DFMT_A1R5G5B5, &t));
    EXPECT_EQ(0xFC, t.high);
    EXPECT_EQ(0x00, t.low);

    DebugResetForTests();
    EXPECT_FALSE(EngTextureDX9_GetColPartsFromBit16(t, D3DFMT_A8R8G8B8, &r, &g, &b, &a));
    EXPECT_FALSE(EngTextureDX9_SetBit16FromColParts(1, 2, 3, 4, D3DFMT_L8, &t));
    // The message carries the numeric value of the format: 21 is D3DFMT_A8R8G8B8 and 50 is
    // D3DFMT_L8.
    EXPECT_TRUE(LogHas("Format not supported: 21"));
    EXPECT_TRUE(LogHas("Format not supported: 50"));
}

TEST(EngTextureUtils, HalvingPixelBuffers)
{
    // 4 x 2 pixels of 4 bytes; every byte of a pixel holds the same value.
    const unsigned char values[8] = {0, 10, 20, 31, 100, 110, 120, 130};
    std::vector<unsigned char> src;
    for (unsigned char v : values)
        src.insert(src.end(), 4, v);

    std::vector<unsigned char> both(2 * 1 * 4);
    // Both sides halve, so each result is the mean of a 2 x 2 block: 55 for the first and 75 for
    // the second.
    ASSERT_TRUE(EngTexture_ReducePixelsDataSize(4, 2, src.data(), 2, 1, both.data()));
    EXPECT_EQ(((0 + 10) / 2 + (100 + 110) / 2) / 2, both[0]);
    EXPECT_EQ(((20 + 31) / 2 + (120 + 130) / 2) / 2, both[4]);

    std::vector<unsigned char> wide(2 * 2 * 4);
    ASSERT_TRUE(EngTexture_ReducePixelsDataSize(4, 2, src.data(), 2, 2, wide.data()));
    // Only the width halves: (20 + 31) / 2 is cut to 25, and byte 12 is the second pixel of the
    // second row.
    EXPECT_EQ(25, wide[4]);
    EXPECT_EQ(125, wide[12]);

    std::vector<unsigned char> tall(4 * 1 * 4);
    ASSERT_TRUE(EngTexture_ReducePixelsDataSize(4, 2, src.data(), 4, 1, tall.data()));
    // Only the height halves: column 3 gives (31 + 130) / 2 = 80.
    EXPECT_EQ(80, tall[12]);

    // 3-byte pixels, 3 x 1 halved in width: the odd last column never reads past the row.
    const unsigned char rgb[9] = {10, 20, 30, 50, 60, 70, 200, 200, 200};
    unsigned char out[3];
    ASSERT_TRUE(EngTexture_ReduceRGBPixelsDataSize(3, 1, rgb, 1, 1, out));
    EXPECT_EQ(30, out[0]);
    EXPECT_EQ(50, out[2]);

    DebugResetForTests();
    std::vector<unsigned char> same(src.size());
    // False means that nothing was reduced, yet the pixels are still copied to the target.
    EXPECT_FALSE(EngTexture_ReducePixelsDataSize(4, 2, src.data(), 4, 2, same.data()));
    EXPECT_EQ(src, same);
    EXPECT_TRUE(LogHas("Nothing to do."));
    EXPECT_FALSE(EngTexture_ReducePixelsDataSize(0, 2, src.data(), 1, 1, same.data()));
    EXPECT_FALSE(EngTexture_ReducePixelsDataSize(4, 2, nullptr, 1, 1, same.data()));
    EXPECT_TRUE(LogHas("Bad parameters."));
}

TEST(EngTextureUtils, ReduceIfNeededHalvesUntilItFits)
{
    DebugResetForTests();
    _EngTextureReduceTextureDataSizeParms parms;
    parms.width = 3000;
    parms.height = 1000;
    parms.data = (unsigned char*)EngMalloc(3000 * 1000 * 4, "test", 1);
    // Both sides halve together until the larger one fits, so the height shrinks too although 1000
    // was within the limit from the start.
    ASSERT_TRUE(EngTexture_ReduceTextureDataSizeIfNeeded(&parms, 1024));
    EXPECT_EQ(750, parms.width);
    EXPECT_EQ(250, parms.height);
    EXPECT_TRUE(LogHas("Reducing size to 1500x500 as 3000x1000 is too big (1024)."));
    EXPECT_TRUE(LogHas("Reducing size to 750x250 as 1500x500 is too big (1024)."));
    EXPECT_FALSE(EngTexture_ReduceTextureDataSizeIfNeeded(&parms, 0));
    EXPECT_TRUE(LogHas("No max texture size."));
    // Freed through parms, since the reduction works on the structure and the pointer in it is the
    // one to go by afterwards.
    EngFree(parms.data, 0, "test");

    parms.width = 9;
    parms.height = 2;
    parms.data = (unsigned char*)EngMalloc(9 * 2 * 3, "test", 1);
    // One halving is enough here, with the odd side rounded down: 9 / 2 = 4.
    ASSERT_TRUE(EngTexture_Reduce24BitTextureDataSizeIfNeeded(&parms, 4));
    EXPECT_EQ(4, parms.width);
    EXPECT_EQ(1, parms.height);
    EngFree(parms.data, 0, "test");
    EXPECT_FALSE(EngTexture_ReduceTextureDataSizeIfNeeded(nullptr, 1024));
}

TEST(EngTextureUtils, FormatNames)
{
    EXPECT_STREQ("D3DFMT_A8R8G8B8", EngTextureDX9_GetFormatName(D3DFMT_A8R8G8B8));
    EXPECT_STREQ("D3DFMT_UNKNOWN", EngTextureDX9_GetFormatName(D3DFMT_UNKNOWN));
    EXPECT_STREQ("D3DFMT_DXT5", EngTextureDX9_GetFormatName(D3DFMT_DXT5));
    EXPECT_STREQ("D3DFMT_UYVY", EngTextureDX9_GetFormatName(D3DFMT_UYVY));
    EXPECT_STREQ("D3DFMT_CxV8U8", EngTextureDX9_GetFormatName(D3DFMT_CxV8U8));
    // Values between the named formats have no name and get the placeholder text rather than a
    // null pointer.
    EXPECT_STREQ("???", EngTextureDX9_GetFormatName((_D3DFORMAT)118));
    EXPECT_STREQ("???", EngTextureDX9_GetFormatName((_D3DFORMAT)19));
}
