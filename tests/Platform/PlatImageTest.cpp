/*
 * Decodes small PNG, BMP, TGA, GIF and JPEG files built in memory and compares their pixels with
 * known ones, then feeds the decoder damaged files that it must refuse. Decoded runs the decoder
 * and owns the picture, and ExpectPixels compares it channel by channel. The damaged files are
 * sound ones that were cut short or had bytes overwritten at fixed offsets, so those offsets
 * depend on the layout the builders write. Pixels are 0xAARRGGBB, with the top row first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "ImageFixtures.h"
#include "PlatImage.h"

namespace
{
// Four distinct colours in a 3 x 2 picture: enough to see flips and swaps.
const int W = 3, H = 2;
// Only pixel 4 has an alpha other than 255, so it is the one that tells a format that keeps alpha
// from one that drops it.
const std::vector<uint32_t> k_pixels = {
    0xFFFF0000, 0xFF00FF00, 0xFF0000FF, // red green blue
    0xFFFFFFFF, 0x80102030, 0xFF000000, // white, half-clear dark, black
};

// Gives the expected pixel for formats that carry no alpha: 0x80102030 becomes 0xFF102030, with
// the colour untouched.
uint32_t Opaque(uint32_t p)
{
    return p | 0xFF000000u;
}

// Ties the picture to a scope: it is decoded on construction and freed on destruction. The
// destructor also runs after a refused file, so a failed decode has to leave the image in a state
// that PlatImageFree accepts.
struct Decoded
{
    PlatImage image;
    bool ok = false;
    char error[128] = "";
    explicit Decoded(const Bytes& bytes)
    {
        ok = PlatImageDecode(bytes.data(), bytes.size(), &image, error, sizeof(error));
    }
    ~Decoded() { PlatImageFree(&image); }
};

// Fits only W x H pictures. The channels are compared one by one so that the tolerance applies to
// each; byte 0 in a message is blue and byte 3 alpha. A failed ASSERT leaves this helper only, and
// the calling test goes on.
void ExpectPixels(const Decoded& d, const std::vector<uint32_t>& expected, int tolerance = 0)
{
    ASSERT_TRUE(d.ok) << d.error;
    ASSERT_EQ(W, d.image.width);
    ASSERT_EQ(H, d.image.height);
    for (int i = 0; i < W * H; i++)
    {
        for (int shift = 0; shift < 32; shift += 8)
        {
            int got = (d.image.pixels[i] >> shift) & 0xFF, want = (expected[i] >> shift) & 0xFF;
            EXPECT_NEAR(want, got, tolerance) << "pixel " << i << " byte " << shift / 8;
        }
    }
}
} // namespace

TEST(PlatImage, EachFormatDecodesByContentWithRowZeroAtTheTop)
{
    std::vector<uint32_t> opaque;
    for (uint32_t p : k_pixels)
        opaque.push_back(Opaque(p));

    Decoded png(MakePng(W, H, k_pixels));
    ExpectPixels(png, k_pixels);
    EXPECT_EQ(1, png.image.has_alpha);

    ExpectPixels(Decoded(MakeBmp24(W, H, k_pixels)), opaque);
    ExpectPixels(Decoded(MakeBmp24(W, H, k_pixels, true)), opaque);
    ExpectPixels(Decoded(MakeBmp8(W, H, {0, 1, 2, 3, 4, 5}, k_pixels)), opaque);

    Decoded tga32(MakeTga(W, H, k_pixels, 32));
    ExpectPixels(tga32, k_pixels);
    EXPECT_EQ(1, tga32.image.has_alpha);
    ExpectPixels(Decoded(MakeTga(W, H, k_pixels, 24, true)), opaque);
    ExpectPixels(Decoded(MakeTgaRle(W, H, k_pixels)), k_pixels);

    // JPEG is lossy; a large flat picture keeps its colour closely.
    std::vector<uint32_t> flat(16 * 16, 0xFF3366CC);
    Bytes jpeg = MakeJpeg(16, 16, flat);
    Decoded j(jpeg);
    ASSERT_TRUE(j.ok) << j.error;
    EXPECT_EQ(16, j.image.width);
    EXPECT_EQ(0, j.image.has_alpha);
    for (int shift = 0; shift < 32; shift += 8)
        EXPECT_NEAR((0xFF3366CCu >> shift) & 0xFF, (j.image.pixels[100] >> shift) & 0xFF, 3);

    // Detection gets only the first bytes, without a file name. The temporary file lives until the
    // end of the whole statement, so its data pointer stays valid during the call.
    EXPECT_EQ(PLAT_IMAGE_PNG, PlatImageDetectKind(MakePng(1, 1, {0}).data(), 60));
    EXPECT_EQ(PLAT_IMAGE_JPEG, PlatImageDetectKind(jpeg.data(), jpeg.size()));
}

TEST(PlatImage, RunLengthTgaWithLongRunsDecodes)
{
    // These 200 pixels are more than the 128 that one TGA packet can hold, so several packets are
    // needed. The odd pixel 77, in row 1 and column 37, interrupts the run.
    std::vector<uint32_t> pixels(40 * 5, 0xFF112233);
    pixels[77] = 0xFFABCDEF;
    Decoded d(MakeTgaRle(40, 5, pixels));
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(0xFFABCDEFu, d.image.pixels[77]);
    EXPECT_EQ(0xFF112233u, d.image.pixels[199]);
}

TEST(PlatImage, GifGivesItsFirstFrameWithTheTransparentColourClear)
{
    const std::vector<uint32_t> palette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x102030, 0x000000};
    Decoded plain(MakeGif(W, H, {0, 1, 2, 3, 4, 5}, palette));
    std::vector<uint32_t> opaque;
    for (uint32_t p : k_pixels)
        opaque.push_back(Opaque(p));
    ExpectPixels(plain, opaque);
    EXPECT_EQ(0, plain.image.has_alpha);
    // 13 bytes are the signature (6) and the screen descriptor (7), which is enough to tell a GIF.
    EXPECT_EQ(PLAT_IMAGE_GIF, PlatImageDetectKind(MakeGif(1, 1, {0}, palette).data(), 13));

    // Colour 4 is the clear one; an index past the table shows black.
    Decoded clear(MakeGif(W, H, {0, 1, 2, 3, 4, 7}, palette, 4));
    // The clear pixel loses its colour too: it is 0x00000000 and not 0x00102030.
    ExpectPixels(clear, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0x00000000, 0xFF000000});
    EXPECT_EQ(1, clear.image.has_alpha);

    // Interlaced rows land where they belong.
    std::vector<uint8_t> rows;
    // Ten rows reach all four interlace passes, stored in the order 0 8, 4, 2 6, 1 3 5 7 9. Left
    // in that order, row 8 with shade 0 would land on row 1, where shade 1 is expected.
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 2; x++)
            rows.push_back((uint8_t)(y % 4));
    Decoded interlaced(MakeGif(2, 10, rows, {0x000000, 0x111111, 0x222222, 0x333333}, -1, true));
    ASSERT_TRUE(interlaced.ok) << interlaced.error;
    // Palette entry k is k * 0x111111, so row 6 has shade 6 % 4 = 2 and must read 0xFF222222.
    for (int y = 0; y < 10; y++)
        EXPECT_EQ(0xFF000000u | 0x111111u * (uint32_t)(y % 4), interlaced.image.pixels[y * 2 + 1]) << y;

    // A frame smaller than the screen leaves the rest clear; later frames are not drawn.
    Decoded partial(
        MakeGifFrames(4, 3, {0x000000, 0xFFFFFF}, {{1, 1, 2, 1, {1, 1}}, {0, 0, 4, 3, std::vector<uint8_t>(12, 0)}}));
    ASSERT_TRUE(partial.ok) << partial.error;
    EXPECT_EQ(4, partial.image.width);
    EXPECT_EQ(1, partial.image.has_alpha);
    // The first frame is 2 x 1 at column 1, row 1 of a picture 4 wide, which makes pixels 1 * 4 +
    // 1 = 5 and 6. The second frame would turn everything opaque black if it were drawn.
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(i == 5 || i == 6 ? 0xFFFFFFFFu : 0u, partial.image.pixels[i]) << i;
}

namespace
{
struct BadCase
{
    const char* name;
    std::function<Bytes()> make;
};

// Never lengthens the data: a keep beyond the end returns it whole, so a cut case must stay below
// the file's size to break anything.
Bytes Cut(Bytes b, size_t keep)
{
    b.resize(keep < b.size() ? keep : b.size());
    return b;
}
// The drop must not exceed the size, because the subtraction is unsigned.
Bytes CutBy(Bytes b, size_t drop)
{
    return Cut(b, b.size() - drop);
}
// Works on its own copy of the file. at() throws for an offset outside the data, so a wrong offset
// shows up instead of writing elsewhere.
Bytes Set(Bytes b, size_t at, unsigned char value)
{
    b.at(at) = value;
    return b;
}
// Writes the lowest byte first, as BMP headers store numbers: 1000 becomes E8 03 00 00. PNG stores
// them the other way round, so PngWithSize does its own writing.
Bytes Set32(Bytes b, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        b.at(at + i) = (value >> (8 * i)) & 0xFF;
    return b;
}
// A PNG whose IHDR gives another size, with the chunk's checksum made valid again.
Bytes PngWithSize(uint32_t width, uint32_t height)
{
    Bytes b = MakePng(W, H, k_pixels);
    for (int i = 0; i < 4; i++)
    {
        b[16 + i] = (width >> (24 - 8 * i)) & 0xFF;
        b[20 + i] = (height >> (24 - 8 * i)) & 0xFF;
    }
    // The header chunk starts at byte 8, after the signature. With a stale checksum the file could
    // be refused for that alone, and the size would go untested.
    lodepng_chunk_generate_crc(b.data() + 8);
    return b;
}
Bytes Png()
{
    return MakePng(W, H, k_pixels);
}
Bytes Jpeg()
{
    // Noise compresses badly, which keeps the scan long enough for a cut 20 bytes into it to fall
    // inside the image data.
    std::vector<uint32_t> noise(32 * 32);
    for (size_t i = 0; i < noise.size(); i++)
        noise[i] = 0xFF000000u | (uint32_t)(i * 2654435761u >> 8);
    return MakeJpeg(32, 32, noise);
}
// Offset of the byte after the first marker of the given kind.
size_t JpegMarker(const Bytes& b, unsigned char kind)
{
    // Skips the two bytes of the start marker and takes the first match. The result points at the
    // segment's two length bytes, so in a C0 segment +2 is the sample precision, +3 and +4 the
    // height, +5 and +6 the width. It is 0 when there is no match.
    for (size_t i = 2; i + 1 < b.size(); i++)
        if (b[i] == 0xFF && b[i + 1] == kind) return i + 2;
    return 0;
}
Bytes Bmp()
{
    return MakeBmp24(W, H, k_pixels);
}
Bytes Bmp8()
{
    return MakeBmp8(W, H, {0, 1, 2, 3, 4, 5}, k_pixels);
}
Bytes Tga()
{
    return MakeTga(W, H, k_pixels, 32);
}
Bytes TgaRle()
{
    return MakeTgaRle(40, 5, std::vector<uint32_t>(200, 0xFF112233));
}
Bytes Gif()
{
    return MakeGif(W, H, {0, 1, 2, 3, 4, 5}, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x102030, 0});
}

// Offset of the first byte of the JPEG's entropy-coded scan.
size_t JpegScanStart(const Bytes& b)
{
    // DA begins the scan header. Its length, high byte first, counts its own two bytes, so adding
    // it to their offset lands on the first byte of the scan: a length of 12 gives at + 12.
    size_t at = JpegMarker(b, 0xDA);
    return at + (b[at] << 8 | b[at + 1]);
}
} // namespace

// Every broken file is refused with a reason, leaves no picture behind and,
// under the sanitizers, reads nothing outside the data it was given.
TEST(PlatImage, TruncatedAndCorruptFilesAreRefused)
{
    // The bare numbers are header offsets. In the PNG, 33 is the 8-byte signature plus the 25-byte
    // header chunk, 29 starts that chunk's checksum, and the closing chunk takes 12 bytes. In the
    // BMP, 10 holds the pixel offset, 14 the header size, 18 the width, 22 the height, 28 the bit
    // depth, 30 the compression and 46 the palette length. A height of 0x80000000 has no positive
    // counterpart in 32 bits, so it cannot simply be negated like other top-down heights.
    const BadCase cases[] = {
        {"empty", [] { return Bytes(); }},
        {"text", [] { return Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}; }},
        {"png signature only", [] { return Cut(Png(), 8); }},
        {"png inside IHDR", [] { return Cut(Png(), 20); }},
        {"png after IHDR", [] { return Cut(Png(), 33); }},
        {"png without IEND", [] { return CutBy(Png(), 12); }},
        {"png one byte short", [] { return CutBy(Png(), 1); }},
        {"png IHDR checksum", [] { return Set(Png(), 29, Png()[29] ^ 0xFF); }},
        {"png pixel data", [] { return Set(Png(), 45, Png()[45] ^ 0x55); }},
        {"png zero width", [] { return PngWithSize(0, 2); }},
        {"png huge size", [] { return PngWithSize(100000, 100000); }},
        {"png big height, little data", [] { return PngWithSize(3, 8000); }},
        {"jpeg SOI only", [] { return Cut(Jpeg(), 3); }},
        {"jpeg inside headers", [] { return Cut(Jpeg(), 100); }},
        {"jpeg at scan start",
         []
         {
             Bytes b = Jpeg();
             return Cut(b, JpegScanStart(b));
         }},
        {"jpeg inside scan",
         []
         {
             Bytes b = Jpeg();
             return Cut(b, JpegScanStart(b) + 20);
         }},
        {"jpeg without EOI", [] { return CutBy(Jpeg(), 2); }},
        {"jpeg end before image", [] { return Set(Jpeg(), 3, 0xD9); }},
        {"jpeg sample precision",
         []
         {
             Bytes b = Jpeg();
             return Set(b, JpegMarker(b, 0xC0) + 2, 7);
         }},
        {"jpeg zero height",
         []
         {
             Bytes b = Jpeg();
             size_t at = JpegMarker(b, 0xC0);
             return Set(Set(b, at + 3, 0), at + 4, 0);
         }},
        {"jpeg huffman table id",
         []
         {
             Bytes b = Jpeg();
             // The byte after the length holds the table's class and number. 0x1F asks for table
             // 15, while JPEG allows numbers up to 3.
             return Set(b, JpegMarker(b, 0xC4) + 2, 0x1F);
         }},
        {"bmp file header only", [] { return Cut(Bmp(), 14); }},
        {"bmp inside info header", [] { return Cut(Bmp(), 30); }},
        {"bmp without pixels", [] { return Cut(Bmp(), 54); }},
        {"bmp one byte short", [] { return CutBy(Bmp(), 1); }},
        {"bmp pixel offset past end", [] { return Set32(Bmp(), 10, 0x7FFFFFF0); }},
        {"bmp unknown header size", [] { return Set32(Bmp(), 14, 41); }},
        {"bmp zero width", [] { return Set32(Bmp(), 18, 0); }},
        {"bmp huge width", [] { return Set32(Bmp(), 18, 0x40000000); }},
        {"bmp negative width", [] { return Set32(Bmp(), 18, 0xFFFFFFFD); }},
        {"bmp most negative height", [] { return Set32(Bmp(), 22, 0x80000000); }},
        {"bmp 16 bits", [] { return Set(Bmp(), 28, 16); }},
        {"bmp run-length", [] { return Set32(Bmp(), 30, 1); }},
        {"bmp palette truncated", [] { return Cut(Bmp8(), 60); }},
        {"bmp palette too long", [] { return Set32(Bmp8(), 46, 1000); }},
        {"bmp index past palette",
         []
         {
             Bytes b = Bmp8();
             // Three indices are padded to a row of 4 bytes, so two rows take the last 8 bytes and
             // this is the first index stored. 200 is far past the six colours.
             return Set(b, b.size() - 8, 200);
         }},
        {"tga header only", [] { return Cut(Tga(), 18); }},
        {"tga one byte short", [] { return CutBy(Tga(), 1); }},
        {"tga id past end", [] { return Set(Tga(), 0, 255); }},
        {"tga colour map", [] { return Set(Tga(), 1, 1); }},
        {"tga grey", [] { return Set(Tga(), 2, 3); }},
        {"tga 16 bits", [] { return Set(Tga(), 16, 16); }},
        {"tga zero width", [] { return Set(Set(Tga(), 12, 0), 13, 0); }},
        {"tga rle truncated", [] { return CutBy(TgaRle(), 3); }},
        {"tga rle packet header only", [] { return Cut(TgaRle(), 19); }},
        {"tga rle run past picture",
         []
         {
             Bytes b = TgaRle();
             // After the 18-byte header comes a packet of one count byte and one 4-byte pixel, so
             // byte 23 is the second packet's count. 0xFF makes it a run of 128, too many for what
             // is left of the 200 pixels.
             return Set(b, 18 + 5, 0xFF);
         }},
        {"gif signature only", [] { return Cut(Gif(), 6); }},
        {"gif screen only", [] { return Cut(Gif(), 13); }},
        {"gif inside colours", [] { return Cut(Gif(), 20); }},
        {"gif inside pixel data", [] { return CutBy(Gif(), 4); }},
        {"gif without a picture",
         []
         {
             // 13 bytes of header and 24 of colours: six colours are rounded up to a table of 8,
             // at 3 bytes each. 0x3B is the trailer, so the file ends properly but holds no frame.
             Bytes b = Cut(Gif(), 13 + 24);
             b.push_back(0x3B);
             return b;
         }},
        {"gif zero width", [] { return Set(Set(Gif(), 6, 0), 7, 0); }},
        {"gif huge screen", [] { return Set(Set(Gif(), 6, 0xFF), 7, 0xFF); }},
        {"gif without colours", [] { return Set(Gif(), 10, Gif()[10] & 0x7F); }},
        {"gif frame past its limits",
         []
         {
             Bytes b = Gif();
             // The frame's descriptor follows the colours, with its width at +5 and +6, low byte
             // first. This makes it 0x7FFF = 32767 wide on a screen of 3.
             return Set(Set(b, 13 + 24 + 5, 0xFF), 13 + 24 + 6, 0x7F);
         }},
    };
    // The files the cases break are sound to begin with.
    for (const Bytes& sound : {Png(), Jpeg(), Bmp(), Bmp8(), Tga(), TgaRle(), Gif()})
        EXPECT_TRUE(Decoded(sound).ok);
    for (const BadCase& c : cases)
    {
        Bytes bytes = c.make();
        // Exactly as long as the data: a read past it is caught by the sanitizer.
        unsigned char* exact = (unsigned char*)malloc(bytes.size() ? bytes.size() : 1);
        // An empty vector may give a null data pointer, which memcpy must not get even for zero
        // bytes.
        if (!bytes.empty()) memcpy(exact, bytes.data(), bytes.size());
        PlatImage image;
        char error[128] = "";
        EXPECT_FALSE(PlatImageDecode(exact, bytes.size(), &image, error, sizeof(error))) << c.name;
        EXPECT_NE('\0', error[0]) << c.name;
        EXPECT_EQ(nullptr, image.pixels) << c.name;
        EXPECT_EQ(0, image.width) << c.name;
        PlatImageFree(&image);
        free(exact);
    }
}

TEST(PlatImage, FilesAreReadWithBackslashPaths)
{
    std::string folder = TestScratchFolder("platimage");
    ASSERT_TRUE(WriteBytes(folder + "/0101.dat", MakeTga(W, H, k_pixels, 32)));
    PlatImage image;
    char error[128];
    // The file was written with a forward slash. Where a backslash is an ordinary character in
    // names, this path is found only if the loader converts it.
    std::string path = folder + "\\0101.dat";
    ASSERT_TRUE(PlatImageLoadFile(path.c_str(), &image, error, sizeof(error))) << error;
    EXPECT_EQ(k_pixels[4], image.pixels[4]);
    PlatImageFree(&image);
    EXPECT_FALSE(PlatImageLoadFile((folder + "/missing.png").c_str(), &image, error, sizeof(error)));
    EXPECT_FALSE(PlatImageLoadFile("", &image, error, sizeof(error)));
}

namespace
{
// A grey progressive JPEG written with the given scans (component 0 only).
Bytes MakeProgressiveGreyJpeg(int side, const std::vector<jpeg_scan_info>& scans)
{
    return CompressJpeg(
        side, side, 1, JCS_GRAYSCALE,
        [&](jpeg_compress_struct& cinfo)
        {
            // The compressor keeps this pointer and makes no copy, so the scans have to outlive
            // the CompressJpeg call; the caller's vector does.
            cinfo.scan_info = scans.data();
            cinfo.num_scans = (int)scans.size();
        },
        [&](int y, unsigned char* row)
        {
            for (int x = 0; x < side; x++)
                row[x] = (unsigned char)(x * 7 + y * 13);
        });
}

// DC, then every AC coefficient in a scan of its own; with `refine`, each
// coefficient first at half precision and then refined: 127 scans.
Bytes ManyScanJpeg(bool refine)
{
    std::vector<jpeg_scan_info> scans = {{1, {0}, 0, 0, 0, 0}};
    // The last four numbers are the first and last coefficient, then the previous and the new
    // precision shift. The first scan and these 63 make 64 scans.
    for (int k = 1; k < 64; k++)
        scans.push_back({1, {0}, k, k, 0, refine ? 1 : 0});
    // Shift 1 to 0 supplies the bit left out above, so these 63 scans must come after the first
    // ones. 64 + 63 = 127.
    for (int k = 1; refine && k < 64; k++)
        scans.push_back({1, {0}, k, k, 1, 0});
    return MakeProgressiveGreyJpeg(16, scans);
}

// A PNG whose header declares another size and sample format (checksum made valid).
Bytes PngDeclaring(uint32_t side, unsigned char depth, unsigned char colour_type)
{
    // PngWithSize has already made the checksum valid, but the depth and colour type at 24 and 25
    // are covered by it too, so it is computed again. Type 6 is RGBA: at 16 bits a pixel takes 8
    // bytes, and a side of 8192 declares 512 MiB.
    Bytes b = PngWithSize(side, side);
    b[24] = depth;
    b[25] = colour_type;
    lodepng_chunk_generate_crc(b.data() + 8);
    return b;
}

// Adds the JPEG end marker, so that a shortened file is not refused merely for lacking one.
Bytes WithEnd(Bytes b)
{
    b.push_back(0xFF);
    b.push_back(0xD9);
    return b;
}
} // namespace

// Sizes that the data cannot back and work that grows without bound are
// refused before the decoder allocates or loops: each with its own reason.
TEST(PlatImage, HostileSizesAndScanCountsAreRefusedUpFront)
{
    const struct
    {
        const char* name;
        std::function<Bytes()> make;
        const char* reason;
    } cases[] = {
        {"jpeg 8192 square without image data",
         []
         {
             Bytes b = Jpeg();
             size_t at = JpegMarker(b, 0xC0);
             // 0x20 and 0x00 make 0x2000 = 8192, written first as the height and then as the
             // width.
             b = Set(Set(Set(Set(b, at + 3, 0x20), at + 4, 0), at + 5, 0x20), at + 6, 0);
             return WithEnd(Cut(b, JpegScanStart(b)));
         },
         "JPEG size beyond its data"},
        {"jpeg scan that is only an end marker",
         []
         {
             Bytes b = Jpeg();
             return WithEnd(Cut(b, JpegScanStart(b) + 4));
         },
         "Corrupt JPEG data"},
        {"jpeg with 127 scans", [] { return ManyScanJpeg(true); }, "Too many JPEG scans"},
        {"png 16-bit RGBA 8192 square", [] { return PngDeclaring(8192, 16, 6); }, "PNG too large to decode"},
        {"png 8-bit RGBA 8192 square", [] { return PngDeclaring(8192, 8, 6); }, "PNG too large to decode"},
        {"png signature only", [] { return Cut(Png(), 8); }, "Truncated PNG file"},
        {"png cut inside its header", [] { return Cut(Png(), 20); }, "Truncated PNG file"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Decoded d(c.make());
        EXPECT_FALSE(d.ok);
        // The reason is compared as well, since a file refused for some other defect would not
        // show that the limit in question works.
        EXPECT_NE(std::string(d.error).find(c.reason), std::string::npos) << d.error;
        EXPECT_EQ(nullptr, d.image.pixels);
    }
    // Sixty-four scans are a sound progressive file.
    Decoded sound(ManyScanJpeg(false));
    // Keeps the scan limit from being set too low: 64 scans must still decode, while the 127 above
    // must not.
    EXPECT_TRUE(sound.ok) << sound.error;
    EXPECT_EQ(16, sound.image.width);
}
