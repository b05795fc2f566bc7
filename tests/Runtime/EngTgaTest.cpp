// Images in memory: TGA files, copies, composing modes, pixel operations and
// the transfers to and from textures.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DrawTestSupport.h"
#include "EngLogProbe.h"
#include "EngTexture.h"
#include "EngTga.h"
#include "FileSizeLimit.h"
#include "ImageFixtures.h"

namespace
{
// A failed write is recorded but the path is still returned, so the load that follows fails as
// well.
std::string WriteTga(const std::string& name, const Bytes& bytes)
{
    std::string path = TestScratchFolder("tga") + "/" + name;
    EXPECT_TRUE(WriteBytes(path, bytes));
    return path;
}

// An image holding the given pixels (0xAARRGGBB, row 0 at the top).
void Fill(EngTga& tga, int w, int h, const std::vector<uint32_t>& pixels)
{
    // Create refuses an image that already has data, so the image must be empty. A failed
    // assertion leaves only this helper and the calling test goes on. The list must not hold more
    // than w * h pixels, as the loop below does not check it.
    ASSERT_EQ(1, tga.Create(w, h, 32));
    for (size_t i = 0; i < pixels.size(); i++)
        tga.m_data[i] = pixels[i];
}

// Needs an image with data: Destroy clears m_data but keeps the width and height, so the size
// alone does not show that there are pixels to copy.
std::vector<uint32_t> Pixels(const EngTga& tga)
{
    return std::vector<uint32_t>(tga.m_data, tga.m_data + (size_t)tga.m_width * tga.m_height);
}
} // namespace

TEST(EngTgaFile, A24BitFileLoadsOpaqueWithItsRowsTheRightWayUp)
{
    DebugResetForTests();
    std::vector<uint32_t> pixels = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0, 0xFFD0E0F0, 0xFF010203};
    EngTga tga;
    ASSERT_EQ(1, tga.LoadFromFile(WriteTga("rgb.tga", MakeTga(3, 2, pixels, 24)).c_str(), 1));
    EXPECT_EQ(3, tga.m_width);
    EXPECT_EQ(2, tga.m_height);
    EXPECT_EQ(32, tga.m_bpp);
    // The size is in bytes of the image in memory, 3 * 2 * 4 = 24, whatever the depth of the file.
    EXPECT_EQ(24, tga.m_size);
    EXPECT_EQ(pixels, Pixels(tga));

    // Without create the file is read into the image as it stands.
    std::vector<uint32_t> other = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00, 0x01020304, 0x05060708};
    // The image already has the size of the file, which loading without create requires. The alpha
    // bytes of a 32-bit file are taken over as they are, unlike the 255 filled in for 24 bits.
    ASSERT_EQ(1, tga.LoadFromFile(WriteTga("rgba.tga", MakeTga(3, 2, other, 32)).c_str(), 0));
    EXPECT_EQ(other, Pixels(tga));
}

TEST(EngTgaFile, RefusesFilesItCannotTake)
{
    std::vector<uint32_t> four(4, 0xFF000000);
    Bytes rle = MakeTga(2, 2, four, 32);
    // Byte 2 of a TGA header is the image type, and 10 is run-length coded true colour. Only the
    // type changes, so the refusal rests on that byte.
    rle[2] = 10;
    Bytes withId = MakeTga(2, 2, four, 32);
    // Byte 0 is the length of an identification field placed between the header and the pixels.
    withId[0] = 1;
    Bytes huge = image_fixtures_detail::TgaHeader(2, 65535, 65535, 32, false);
    // The header alone passes the format check, with 16384 * 16384 * 4 bytes of pixels promised,
    // so this case fails later, when no pixel data can be read.
    Bytes bigButShort = image_fixtures_detail::TgaHeader(2, 16384, 16384, 32, false);
    Bytes truncated32 = MakeTga(2, 2, four, 32);
    // One byte short is already a failure. The 32-bit and 24-bit cases end in different messages,
    // [2] and [3], which shows that each has its own read.
    truncated32.resize(truncated32.size() - 1);
    Bytes truncated24 = MakeTga(2, 2, four, 24);
    truncated24.resize(truncated24.size() - 1);
    Bytes zeroWidth = MakeTga(2, 2, four, 32);
    // Bytes 12 and 13 hold the width, low byte first. Clearing the low byte turns a width of 2
    // into 0.
    zeroWidth[12] = 0;
    const struct
    {
        const char* name;
        Bytes bytes;
        const char* error;
    } cases[] = {
        {"rle", rle, "Bad Format in file: <"},
        {"with_id", withId, "Bad Format in file: <"},
        {"zero_width", zeroWidth, "Bad Format in file: <"},
        {"bits8", MakeTga(2, 2, four, 8), "Bad Format in file: <"},
        {"huge", huge, "Bad Format in file: <"},
        {"big_but_short", bigButShort, "Problems reading data [2] in file <"},
        {"truncated32", truncated32, "Problems reading data [2] in file <"},
        {"truncated24", truncated24, "Problems reading data [3] in file <"},
        {"bits16", MakeTga(2, 2, four, 16), "Invalid Data [2]"},
        {"short_header", Bytes(10, 0), "Problems [0] loading file <"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        DebugResetForTests();
        std::string path = WriteTga(std::string(c.name) + ".tga", c.bytes);
        // A new image for each case, loaded with create on, so that a null m_data afterwards shows
        // that the failed load left no half-filled image behind.
        EngTga tga;
        EXPECT_EQ(0, tga.LoadFromFile(path.c_str(), 1));
        EXPECT_EQ(nullptr, tga.m_data);
        EXPECT_TRUE(EngLogHasError(c.error)) << EngLogErrorRecords();
    }

    DebugResetForTests();
    EngTga tga;
    EXPECT_EQ(0, tga.LoadFromFile("scratch_tga/absent.tga", 1));
    EXPECT_TRUE(EngLogHasError("Could not open file <scratch_tga/absent.tga>"));
    std::string good = WriteTga("good.tga", MakeTga(2, 2, four, 32));
    // Loading without create needs an image to load into, and this one has none yet.
    EXPECT_EQ(0, tga.LoadFromFile(good.c_str(), 0));
    EXPECT_TRUE(EngLogHasError("Invalid Data [1]"));
    // With a 3 x 2 image in place both ways of loading the 2 x 2 file are refused: create because
    // there is data already, and no create because the sizes differ.
    ASSERT_EQ(1, tga.CreateWithColour(3, 2, 32, 1, 1, 1, 1));
    EXPECT_EQ(0, tga.LoadFromFile(good.c_str(), 1));
    EXPECT_EQ(0, tga.LoadFromFile(good.c_str(), 0)) << "an image of another size";
    EXPECT_TRUE(EngLogHasError("Invalid Data [2]"));
    EXPECT_EQ(std::vector<uint32_t>(6, 0xFFFFFFFF), Pixels(tga)) << "the image keeps its pixels";
}

TEST(EngTgaCreate, ChecksItsParameters)
{
    DebugResetForTests();
    EngTga tga;
    EXPECT_EQ(0, tga.CreateWithColour(0, 4, 32, 0, 0, 0, 0));
    EXPECT_EQ(0, tga.CreateWithColour(4, 4, 24, 0, 0, 0, 0));
    EXPECT_EQ(0, tga.CreateWithColour(ENG_TGA_MAX_SIDE + 1, 1, 32, 0, 0, 0, 0));
    EXPECT_TRUE(EngLogHasError("Invalid parameters"));
    // Parts are held to 0..1 and multiplied by 255 with the fraction dropped: 0.5 gives 127, or
    // 0x7F, and an alpha of 2.0 gives 0xFF.
    ASSERT_EQ(1, tga.CreateWithColour(2, 1, 32, 1.0f, 0.5f, 0.0f, 2.0f));
    EXPECT_EQ(std::vector<uint32_t>(2, 0xFFFF7F00), Pixels(tga));
    // An image is not replaced silently: Destroy has to come before a second Create, even for
    // another size.
    EXPECT_EQ(0, tga.Create(2, 2, 32));
    EXPECT_TRUE(EngLogHasError("Data already created"));
    tga.Destroy();
    EXPECT_EQ(nullptr, tga.m_data);
    EXPECT_EQ(2, tga.m_width) << "the size stays after Destroy";
}

TEST(EngTgaCopy, CopiesAndHalvesByTwoByTwoMeans)
{
    DebugResetForTests();
    // 5 x 3: the last column and row are not used by the halving.
    EngTga big;
    Fill(big, 5, 3,
         {0x00000000, 0x02020202, 0x10203040, 0x30405060, 0xEEEEEEEE, //
          0x04040404, 0x07070707, 0x50607080, 0x70809000, 0xEEEEEEEE, //
          0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE});
    EngTga half;
    // The second argument asks for the image to be created. With 0 the image must exist already
    // and have exactly half the size of the source, rounded down.
    ASSERT_EQ(1, half.CreateFromTwiceSizeData(&big, 1));
    EXPECT_EQ(2, half.m_width);
    EXPECT_EQ(1, half.m_height);
    // (0+2)>>1 = 1, (4+7)>>1 = 5, (1+5)>>1 = 3; second block by channel likewise.
    EXPECT_EQ((std::vector<uint32_t>{0x03030303, 0x40506048}), Pixels(half));
    EXPECT_EQ(1, half.CreateFromTwiceSizeData(&big, 0)) << "into an image of half the size";
    EXPECT_EQ(0, half.CreateFromTwiceSizeData(&big, 1));
    EXPECT_TRUE(EngLogHasError("Invalid parameters [1]"));
    EngTga wrong;
    // 3 x 1 is what 5 x 3 would give if the width were rounded up. The halving rounds down to 2 x
    // 1, so this size is refused.
    ASSERT_EQ(1, wrong.Create(3, 1, 32));
    EXPECT_EQ(0, wrong.CreateFromTwiceSizeData(&big, 0));
    EXPECT_TRUE(EngLogHasError("Invalid parameters [2]"));

    EngTga copy;
    ASSERT_EQ(1, copy.CreateFromOtherTga(&big, 1));
    EXPECT_EQ(Pixels(big), Pixels(copy));
    EngTga tiny, fromTiny;
    ASSERT_EQ(1, tiny.Create(1, 4, 32));
    EXPECT_EQ(0, fromTiny.CreateFromOtherTga(&tiny, 1)) << "a source of at least 2 x 2";
    EXPECT_EQ(0, copy.CreateFromOtherTga(&half, 0));
}

TEST(EngTgaCompose, ScalesAndMirrorsTheSourceRectangle)
{
    DebugResetForTests();
    EngTga src;
    Fill(src, 4, 2, {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006, 0xFF000007, 0xFF000008});
    EngTga dst;
    ASSERT_EQ(1, dst.CreateWithColour(6, 1, 32, 0, 0, 0, 0));
    // Columns 1..3 of the top row, twice as wide.
    ASSERT_EQ(1, dst.FillFromOtherTga(1, 0, 3, 1, &src, 0, 0, 6, 1, 0, 0, ETAT_COPY, 0, 1.0f, 0));
    EXPECT_EQ((std::vector<uint32_t>{0xFF000002, 0xFF000002, 0xFF000003, 0xFF000003, 0xFF000004, 0xFF000004}),
              Pixels(dst));
    ASSERT_EQ(1, dst.FillFromOtherTga(1, 0, 3, 1, &src, 0, 0, 6, 1, 1, 0, ETAT_COPY, 0, 1.0f, 0));
    EXPECT_EQ((std::vector<uint32_t>{0xFF000004, 0xFF000004, 0xFF000003, 0xFF000003, 0xFF000002, 0xFF000002}),
              Pixels(dst));
    EngTga column;
    ASSERT_EQ(1, column.Create(1, 2, 32));
    // A size of -1 stands for the whole side. Column 0 of the source holds 1 above 5, and the
    // vertical mirror puts 5 on top.
    ASSERT_EQ(1, column.FillFromOtherTga(0, 0, 1, -1, &src, 0, 0, -1, -1, 0, 1, ETAT_COPY, 0, 1.0f, 0));
    EXPECT_EQ((std::vector<uint32_t>{0xFF000005, 0xFF000001}), Pixels(column));

    // A 24-bit source: packed blue, green, red bytes with alpha 255.
    const unsigned char rgb[] = {1, 2, 3, 4, 5, 6};
    // Column 1 is the second pixel, bytes 4, 5, 6, which read as blue, green, red give 0xFF060504.
    // The single source row is stretched over both target rows.
    ASSERT_EQ(1, column.FillFromData(2, 1, 24, 1, 0, 1, 1, rgb, 0, 0, 1, 2, 0, 0, ETAT_COPY, 0, 1.0f, 0));
    EXPECT_EQ((std::vector<uint32_t>{0xFF060504, 0xFF060504}), Pixels(column));

    const struct
    {
        int sx, sy, sw, sh, dx, dy, dw, dh;
        const char* error;
    } refused[] = {
        {-1, 0, 1, 1, 0, 0, 1, 1, "Invalid from sizes"}, {3, 0, 2, 1, 0, 0, 1, 1, "Invalid from sizes"},
        {0, 1, 1, 2, 0, 0, 1, 1, "Invalid from sizes"},  {0, 0, 0, 1, 0, 0, 1, 1, "Invalid parameters"},
        {0, 0, 1, 1, 0, 0, 0, 1, "Invalid parameters"},  {0, 0, 1, 1, -1, 0, 1, 1, "Invalid to sizes"},
        {0, 0, 1, 1, 6, 0, 1, 1, "Invalid to sizes"},    {0, 0, 1, 1, 0, 0, 1, 2, "Invalid to sizes"},
    };
    for (const auto& r : refused)
    {
        SCOPED_TRACE(r.error);
        // Several rows share a message, so the log is emptied to make each row produce its own.
        DebugResetForTests();
        EXPECT_EQ(
            0, dst.FillFromOtherTga(r.sx, r.sy, r.sw, r.sh, &src, r.dx, r.dy, r.dw, r.dh, 0, 0, ETAT_COPY, 0, 1.0f, 0));
        EXPECT_TRUE(EngLogHasError(r.error)) << EngLogErrorRecords();
    }
    DebugResetForTests();
    EXPECT_EQ(0, dst.FillFromOtherTga(0, 0, 1, 1, nullptr, 0, 0, 1, 1, 0, 0, ETAT_COPY, 0, 1.0f, 0));
    EXPECT_TRUE(EngLogHasError("No other tga"));
    EngTga empty;
    EXPECT_EQ(0, dst.FillFromOtherTga(0, 0, 1, 1, &empty, 0, 0, 1, 1, 0, 0, ETAT_COPY, 0, 1.0f, 0));
    EXPECT_TRUE(EngLogHasError("Invalid other tga"));
    EXPECT_EQ(0, empty.FillFromOtherTga(0, 0, 1, 1, &src, 0, 0, 1, 1, 0, 0, ETAT_COPY, 0, 1.0f, 0));
    EXPECT_TRUE(EngLogHasError("Invalid dest"));
    EXPECT_EQ(0, dst.FillFromData(1, 1, 16, 0, 0, 1, 1, rgb, 0, 0, 1, 1, 0, 0, ETAT_COPY, 0, 1.0f, 0));
    EXPECT_TRUE(EngLogHasError("Invalid from data"));
}

TEST(EngTgaCompose, EachModeCombinesSourceAndImage)
{
    const uint32_t src = 0x80C86432; // alpha 128, red 200, green 100, blue 50
    const uint32_t dst = 0x4D0A141E; // alpha 77, red 10, green 20, blue 30
    // In the mixing rows each colour part is (source * weight + image * (255 - weight)) / 256,
    // rounded down, with the image alpha kept. Mode 4 takes the source alpha as weight: red is
    // (200 * 128 + 10 * 127) / 256 = 104, or 0x68. In mode 7 the weight is 50, the darkest
    // channel: red is (200 * 50 + 10 * 205) / 256 = 47, or 0x2F.
    const struct
    {
        int mode;
        uint32_t src;
        float factor;
        // Applied after the factor: the factor weakens the weight first, then the result is turned
        // over.
        char invert;
        // When set, the colour of the image stays and only its alpha is written: 128 * 0.5 = 64,
        // or 0x40.
        char alphaOnly;
        uint32_t expected;
    } cases[] = {
        {0, src, 1, 0, 0, src},
        {1, src, 1, 0, 0, 0x4DC86432},
        {2, src, 1, 0, 0, src},
        {3, src, 1, 0, 0, src},
        {4, src, 1, 0, 0, 0x4D683B27},
        {4, src, 0.5f, 0, 0, 0x4D392722}, // weight 64
        {4, src, 0.5f, 1, 0, 0x4D984F2C}, // weight 255 - 63 = 192
        {4, src, -1, 0, 0, dst},          // a negative factor weakens to nothing
        {5, src, 1, 0, 0, dst},           // darkest channel 50 < 191: weight 0
        {5, 0x00FFFFC8, 1, 0, 0, 0x4DCACCA3},
        {6, src, 1, 0, 0, 0x4DC86432},        // darkness 205 counts as full
        {6, 0x00FFFFC8, 1, 0, 0, 0x4D3E4642}, // darkness 55
        {6, 0x00646464, 1, 0, 0, 0x4D646464}, // darkness 155 counts as full
        {7, src, 1, 0, 0, 0x4D2F2321},
        {8, src, 1, 0, 0, 0x4DA2542E},
        {9, src, 1, 0, 0, 0x4D683B27},
        {9, 0x00C86432, 1, 0, 0, dst},
        {9, 0xFFC86432, 1, 0, 0, 0xFFC86432},
        {10, src, 1, 0, 0, src},
        {11, src, 1, 0, 0, src},
        {12, src, 1, 0, 0, 0x80010305},
        {12, 0x20FFFFFF, 1, 0, 0, 0x200A141E},
        {13, src, 1, 0, 0, src},
        {4, src, 0.5f, 0, 1, 0x400A141E}, // alpha only: weakened alpha, colour stays
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " factor " << c.factor << " invert " << (int)c.invert
                                        << " alphaOnly " << (int)c.alphaOnly);
        // New images for each row, because the call writes over the target and the next row needs
        // the same start colour.
        EngTga s, d;
        Fill(s, 1, 1, {c.src});
        Fill(d, 1, 1, {dst});
        // The modes are given by number so that the table can also cover values the other tests do
        // not name.
        ASSERT_EQ(1, d.FillFromOtherTga(0, 0, 1, 1, &s, 0, 0, 1, 1, 0, 0, (_EngTgaAlphaType)c.mode, c.alphaOnly,
                                        c.factor, c.invert));
        EXPECT_EQ(c.expected, d.m_data[0]) << std::hex << d.m_data[0];
    }
}

TEST(EngTgaPixels, ColourPartsAndAlphaOperations)
{
    DebugResetForTests();
    EngTga tga;
    ASSERT_EQ(1, tga.CreateWithColour(4, 4, 32, 0, 0, 0, 1));
    // Here row 0 is the bottom row, while m_data starts with the top one, so in a 4 x 4 image the
    // rectangle lands at index 12.
    ASSERT_EQ(1, tga.SetDataPartColour(0, 0, 2, 1, 1, 0, 0, 1));
    std::vector<uint32_t> expected(16, 0xFF000000);
    expected[12] = expected[13] = 0xFFFF0000; // the bottom row's two leftmost pixels
    EXPECT_EQ(expected, Pixels(tga));
    // 3 + 2 passes the width of 4. The rectangle is refused whole rather than cut to fit.
    EXPECT_EQ(0, tga.SetDataPartColour(3, 0, 2, 1, 1, 1, 1, 1));
    EXPECT_EQ(0, tga.SetDataPartColour(0, 4, 1, 1, 1, 1, 1, 1));
    EXPECT_TRUE(EngLogHasError("Invalid parameters"));
    ASSERT_EQ(1, tga.SetDataPartColour(0, 0, -1, -1, 0, 0, 1, 1));
    EXPECT_EQ(std::vector<uint32_t>(16, 0xFF0000FF), Pixels(tga));

    // A factor above 1 does not carry alpha past 255 into other bits; the pixels stay as they
    // were.
    ASSERT_EQ(1, tga.FadeAlpha(1.5f));
    EXPECT_EQ(std::vector<uint32_t>(16, 0xFF0000FF), Pixels(tga));
    // 255 * 0.5 is cut to 127, or 0x7F, and the inversion below gives 255 - 127 = 128, or 0x80.
    ASSERT_EQ(1, tga.FadeAlpha(0.5f));
    EXPECT_EQ(std::vector<uint32_t>(16, 0x7F0000FF), Pixels(tga));
    ASSERT_EQ(1, tga.InvertAlpha());
    EXPECT_EQ(std::vector<uint32_t>(16, 0x800000FF), Pixels(tga));

    // Alpha from a 2 x 1 image stretched over 4 x 4.
    EngTga mask;
    Fill(mask, 2, 1, {0x11000000, 0x22FFFFFF});
    ASSERT_EQ(1, tga.CopyAlphaFromOtherTga(&mask));
    // Indices 5 and 6 are columns 1 and 2 of the second row, on either side of the middle where
    // the stretched mask changes from its first pixel to its second. The colour of the mask is
    // ignored.
    EXPECT_EQ(0x110000FFu, tga.m_data[5]);
    EXPECT_EQ(0x220000FFu, tga.m_data[6]);

    EngTga empty;
    EXPECT_EQ(0, empty.InvertAlpha());
    EXPECT_EQ(0, empty.FadeAlpha(0.5f));
    EXPECT_TRUE(EngLogHasError("Invalid parameter"));
    EXPECT_EQ(0, tga.CopyAlphaFromOtherTga(nullptr));
    EXPECT_TRUE(EngLogHasError("Bad parameters."));
    EXPECT_EQ(0, tga.CopyAlphaFromOtherTga(&empty));
    EXPECT_TRUE(EngLogHasError("Not setup."));
}

// Adds texture filling to the drawing fixture, whose set-up the textures need before they can be
// created.
class TgaTextureTest : public DrawTest
{
  protected:
    // A texture holding the given pixels (0xAARRGGBB, row 0 at the top).
    void MakeTexture(EngTexture& texture, int w, int h, const std::vector<uint32_t>& pixels)
    {
        // The creation takes the size by pointer and can change it, so copies are passed and the
        // loops keep the size that was asked for.
        int tw = w, th = h;
        ASSERT_EQ(1, texture.CreateEmptyTexture(&tw, &th, 1));
        _EngTextureGetPixelDataInfo info;
        // Pixels may be written only between PrepareToGetPixelData and DoneWithPixelData, and all
        // three steps share the same info structure.
        ASSERT_EQ(1, texture.PrepareToGetPixelData(&info));
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
            {
                uint32_t p = pixels[(size_t)y * w + x];
                // SetPixelData takes red, green, blue, alpha, so the packed value is split up in
                // that order.
                texture.SetPixelData(&info, x, y, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, p >> 24);
            }
        texture.DoneWithPixelData(&info);
    }
};

TEST_F(TgaTextureTest, CopiesToAndFromTextures)
{
    EngTexture texture;
    std::vector<uint32_t> pixels = {0xFF112233, 0x80445566, 0x00778899, 0x40AABBCC};
    MakeTexture(texture, 2, 2, pixels);
    EngTga tga;
    ASSERT_EQ(1, tga.CreateFromTexture(&texture));
    EXPECT_EQ(pixels, Pixels(tga));

    // Mirroring is about the whole texture.
    EngTga flipped;
    ASSERT_EQ(1, flipped.Create(2, 2, 32));
    // With both mirrors on over the whole texture, the pixel list comes out in reverse order.
    ASSERT_EQ(1, flipped.FillFromTexture(0, 0, -1, -1, &texture, 0, 0, -1, -1, 1, 1, ETAT_COPY_2, 1.0f));
    EXPECT_EQ((std::vector<uint32_t>{0x40AABBCC, 0x00778899, 0x80445566, 0xFF112233}), Pixels(flipped));

    EngTexture target;
    int w = 2, h = 2;
    ASSERT_EQ(1, target.CreateEmptyTexture(&w, &h, 1));
    ASSERT_EQ(1, flipped.FillTexture(&target));
    EngTga back;
    ASSERT_EQ(1, back.CreateFromTexture(&target));
    EXPECT_EQ(Pixels(flipped), Pixels(back));

    EngTga wrongSize;
    // Copying into a texture does not scale: a 3 x 2 image is refused for a 2 x 2 texture.
    ASSERT_EQ(1, wrongSize.Create(3, 2, 32));
    EXPECT_EQ(0, wrongSize.FillTexture(&target));
    EXPECT_TRUE(DrawLogHas("Incompatible texure and data"));
    EXPECT_EQ(0, flipped.FillFromTexture(0, 0, 1, 1, &texture, -1, 0, 1, 1, 0, 0, ETAT_COPY_2, 1.0f));
    // Column 1 plus width 2 passes the edge of the 2 x 2 texture. The call before it fails on the
    // target side, with x at -1.
    EXPECT_EQ(0, flipped.FillFromTexture(1, 0, 2, 1, &texture, 0, 0, 1, 1, 0, 0, ETAT_COPY_2, 1.0f));
    EXPECT_TRUE(DrawLogHas("Invalid sizes"));
    EngTexture notMade;
    EngTga none;
    EXPECT_EQ(0, none.CreateFromTexture(&notMade));
    EXPECT_TRUE(DrawLogHas("Texture not ok"));
    EXPECT_EQ(nullptr, none.m_data);
}

TEST_F(TgaTextureTest, TextureModesMixByTheTexelAlpha)
{
    EngTexture texture;
    MakeTexture(texture, 1, 1, {0x80FF0000}); // red at alpha 128
    const struct
    {
        int mode;
        float factor;
        uint32_t image;
        uint32_t expected;
    } cases[] = {
        {0, 1, 0x4000FF00, 0x40FF0000},
        {2, 1, 0x4000FF00, 0x80FF0000},
        {3, 1, 0x4000FF00, 0x7FFF0000},
        // Mixed by 128: colour 128 + 0 / 0 + 127; alpha 255 x min(1, D + D x W).
        {4, 1, 0x4000FF00, 0x60807F00},
        {4, 1, 0x0000FF00, 0x00807F00}, // alpha 0 stays 0
        {4, 0.5f, 0xFF00FF00, 0xFF40BF00},
        {4, -1, 0xFF00FF00, 0xFF7F8000},
        {10, 1, 0xFF00FF00, 0xFF807F00},
        {11, 1, 0xFF00FF00, 0xFF807F00},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " factor " << c.factor);
        EngTga tga;
        Fill(tga, 1, 1, {c.image});
        ASSERT_EQ(1, tga.FillFromTexture(0, 0, 1, 1, &texture, 0, 0, 1, 1, 0, 0, (_EngTgaAlphaType)c.mode, c.factor));
        EXPECT_EQ(c.expected, tga.m_data[0]) << std::hex << tga.m_data[0];
    }
    // The texel has full red but alpha 0, so any red in the result would show that the colour was
    // used without its weight.
    MakeTexture(texture, 1, 1, {0x00FF0000});
    EngTga untouched;
    Fill(untouched, 1, 1, {0x1200FF00});
    ASSERT_EQ(1, untouched.FillFromTexture(0, 0, 1, 1, &texture, 0, 0, 1, 1, 0, 0, ETAT_BLEND, 1.0f));
    EXPECT_EQ(0x1200FF00u, untouched.m_data[0]) << "a clear texel changes nothing";
}

namespace
{
// An empty result also stands for a file that could not be opened, so a test that needs the file
// has to check for that itself.
Bytes ReadAll(const std::string& path)
{
    Bytes bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return bytes;
    // An int, because fgetc returns EOF outside the range of a byte. In a char a 0xFF byte in the
    // picture could be taken for the end.
    int c;
    while ((c = fgetc(f)) != EOF)
        bytes.push_back((unsigned char)c);
    fclose(f);
    return bytes;
}

// A picture of noise, which compresses badly: its files are large.
void Noise(EngTga& tga, int side)
{
    ASSERT_EQ(1, tga.Create(side, side, 32));
    // A fixed seed gives the same picture on every run. The arithmetic is unsigned, so it wraps
    // without undefined behaviour.
    EngUInt32 seed = 1;
    for (int i = 0; i < side * side; i++)
    {
        seed = seed * 1103515245u + 12345u;
        tga.m_data[i] = seed;
    }
}
} // namespace

TEST(EngTgaFile, SavesThirtyTwoBitFilesBottomRowFirst)
{
    DebugResetForTests();
    std::vector<uint32_t> pixels = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0, 0xFFD0E0F0, 0xFF010203};
    EngTga tga;
    ASSERT_EQ(1, tga.LoadFromFile(WriteTga("in24.tga", MakeTga(3, 2, pixels, 24)).c_str(), 1));
    std::string out = TestScratchFolder("tga") + "/out.tga";
    ASSERT_EQ(1, tga.SaveToFile(out.c_str()));
    // The image came from a 24-bit file but is saved with 32 bits, since that is how it is held in
    // memory.
    Bytes expected = MakeTga(3, 2, pixels, 32);
    expected[17] = 0; // the descriptor is written as 0
    EXPECT_EQ(expected, ReadAll(out));

    // Alpha values from 0 to 0xFE show that nothing is forced opaque on the way out or back, and 2
    // x 3 would show width and height being exchanged.
    std::vector<uint32_t> withAlpha = {0x00102030, 0x80405060, 0x7F708090, 0x01A0B0C0, 0xFED0E0F0, 0x33010203};
    EngTga source, back;
    Fill(source, 2, 3, withAlpha);
    ASSERT_EQ(1, source.SaveToFile(out.c_str()));
    ASSERT_EQ(1, back.LoadFromFile(out.c_str(), 1));
    EXPECT_EQ(2, back.m_width);
    EXPECT_EQ(withAlpha, Pixels(back));

    EngTga empty;
    EXPECT_EQ(0, empty.SaveToFile(out.c_str()));
    EXPECT_TRUE(EngLogHasError("Invalid parameters"));
    // The image is valid for this call and the next, so the name alone causes these failures.
    EXPECT_EQ(0, source.SaveToFile(""));
    EXPECT_TRUE(EngLogHasError("No filename"));
    EXPECT_EQ(0, source.SaveToFile("scratch_tga/no_folder/x.tga"));
    EXPECT_TRUE(EngLogHasError("Could not create file <scratch_tga/no_folder/x.tga>"));
}

TEST(EngTgaFile, AFailedSaveLeavesTheOldFile)
{
    std::string path = TestScratchFolder("tga") + "/kept.tga";
    EngTga small;
    Fill(small, 1, 1, {0xFF00FF00});
    ASSERT_EQ(1, small.SaveToFile(path.c_str()));
    Bytes before = ReadAll(path);
    EngTga big;
    // The picture takes 64 * 64 * 4 = 16384 bytes as a TGA, well above the limit of 4000, so the
    // write has to fail part of the way through.
    Noise(big, 64);
    int code = RunWithFileSizeLimit(4000,
                                    [&]
                                    {
                                        DebugResetForTests();
                                        // The code tells which save wrongly succeeded: 1 for the
                                        // TGA, 2 for the JPEG, and 0 when both failed as they
                                        // must.
                                        if (big.SaveToFile(path.c_str())) return 1;
                                        return EngJpegSaveToFileFromTga(path.c_str(), &big, 90, 0) ? 2 : 0;
                                    });
    EXPECT_EQ(0, code);
    EXPECT_EQ(before, ReadAll(path));
}

TEST(EngJpeg, WritesRgbWithTheDensityAsked)
{
    DebugResetForTests();
    EngTga tga;
    // Alpha is 0 while the colour is full red: the file must still be red, because alpha has no
    // part in the saved colour.
    ASSERT_EQ(1, tga.CreateWithColour(2, 2, 32, 1, 0, 0, 0));
    std::string path = TestScratchFolder("tga") + "/red.jpg";
    ASSERT_EQ(1, EngJpegSaveToFileFromTga(path.c_str(), &tga, 95, 300));
    Bytes file = ReadAll(path);
    ASSERT_FALSE(file.empty());

    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    // libjpeg needs the error manager in place before the decompressor is created, since creation
    // itself can report errors.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    // The decompressor reads straight from this memory, so file must stay alive and unchanged
    // until the decoding is finished.
    jpeg_mem_src(&cinfo, file.data(), (unsigned long)file.size());
    ASSERT_EQ(JPEG_HEADER_OK, jpeg_read_header(&cinfo, TRUE));
    EXPECT_EQ(2u, cinfo.image_width);
    EXPECT_EQ(2u, cinfo.image_height);
    EXPECT_EQ(3, cinfo.num_components);
    // Unit 1 means dots per inch, so 300 is stored as it was asked for.
    EXPECT_EQ(1, cinfo.density_unit);
    EXPECT_EQ(300, cinfo.X_density);
    EXPECT_EQ(300, cinfo.Y_density);
    jpeg_start_decompress(&cinfo);
    // Room for one row: 2 pixels of 3 bytes.
    unsigned char row[6];
    JSAMPROW rows[1] = {row};
    // Reading a row advances output_scanline. All rows must be read before jpeg_finish_decompress,
    // which treats an early end as an error.
    while (cinfo.output_scanline < cinfo.output_height)
    {
        jpeg_read_scanlines(&cinfo, rows, 1);
        // JPEG loses some precision, so the channels are held to a range and not to exactly 255
        // and 0.
        EXPECT_GT(row[0], 240);
        EXPECT_LT(row[1], 20);
        EXPECT_LT(row[2], 20);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
}

TEST(EngJpeg, FailuresReturnZeroAndKeepTheOldFile)
{
    DebugResetForTests();
    std::string path = TestScratchFolder("tga") + "/old.jpg";
    ASSERT_TRUE(WriteBytes(path, Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(0, EngJpegSaveToFileFromTga(path.c_str(), nullptr, 90, 0));
    EXPECT_TRUE(EngLogHasError("Invalid Parameters"));
    EngTga odd;
    ASSERT_EQ(1, odd.Create(2, 2, 32));
    // Create refuses 24 bits, so the depth is changed by hand afterwards to reach the check inside
    // the JPEG writer.
    odd.m_bpp = 24;
    EXPECT_EQ(0, EngJpegSaveToFileFromTga(path.c_str(), &odd, 90, 0));
    EXPECT_TRUE(EngLogHasError("Invalid data Bpp (24)"));
    unsigned char rgb[3] = {1, 2, 3};
    // The arguments after the name are quality, density, width, height and the packed RGB bytes.
    EXPECT_EQ(0, EngJpegWriteFileFromBuffer("scratch_tga/no_folder/x.jpg", 90, 0, 1, 1, rgb));
    EXPECT_TRUE(EngLogHasError("Cannot open file scratch_tga/no_folder/x.jpg"));
    // libjpeg refuses an empty picture: an error of its own, handled without leaving the program.
    EXPECT_EQ(0, EngJpegWriteFileFromBuffer(path.c_str(), 90, 0, 0, 1, rgb));
    EXPECT_TRUE(EngLogHasError("Could not write JPEG file " + path)) << EngLogErrorRecords();
    // The failing saves that were given this path have left the three bytes alone, including the
    // one that failed inside libjpeg.
    EXPECT_EQ((Bytes{'o', 'l', 'd'}), ReadAll(path));
}
