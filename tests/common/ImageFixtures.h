/*
 * Builds BMP, TGA, PNG, JPEG and GIF files as byte vectors. BMP and TGA are assembled by hand: a
 * header function returns the start of the file and the maker appends palette and pixel bytes to
 * it. PNG, JPEG and GIF go through lodepng, libjpeg and giflib, whose output is copied or appended
 * to the vector. No state is kept between calls. Callers must pass at least width * height pixels
 * or indices.
 */
#pragma once
// Small image files made in memory for decoder and texture tests. Pixels are
// given as 0xAARRGGBB, row 0 at the top.
#include <cstdint>
#include <string>
#include <functional>
#include <vector>

typedef std::vector<unsigned char> Bytes;

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include <gif_lib.h>
#include <jpeglib.h>
#include <lodepng.h>

namespace image_fixtures_detail
{
// Low byte first whatever the host's byte order: 0x1234 is stored as 34 12.
inline void Put16(Bytes& b, unsigned v)
{
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
inline void Put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b.push_back((v >> (8 * i)) & 0xFF);
}
// These four split one pixel: 0x80FF4020 gives A 0x80, R 0xFF, G 0x40 and B 0x20.
inline unsigned char A(uint32_t p)
{
    return p >> 24;
}
inline unsigned char R(uint32_t p)
{
    return (p >> 16) & 0xFF;
}
inline unsigned char G(uint32_t p)
{
    return (p >> 8) & 0xFF;
}
inline unsigned char B(uint32_t p)
{
    return p & 0xFF;
}

// Writes the 14-byte file header and the 40-byte info header. The sizes are promised here, so the
// caller must then append exactly palette_count four-byte entries and pixel_bytes bytes.
inline Bytes BmpHeaders(int width, int height, int bpp, uint32_t palette_count, size_t pixel_bytes)
{
    Bytes b;
    // Where the pixels start: 54 without a palette, 1078 with 256 entries.
    size_t offset = 14 + 40 + palette_count * 4;
    b.push_back('B');
    b.push_back('M');
    Put32(b, (uint32_t)(offset + pixel_bytes));
    Put32(b, 0);
    Put32(b, (uint32_t)offset);
    Put32(b, 40);
    Put32(b, (uint32_t)width);
    // A negative height marks rows stored top-down; the cast keeps its two's complement, so -2
    // becomes FE FF FF FF.
    Put32(b, (uint32_t)height);
    Put16(b, 1);
    Put16(b, bpp);
    Put32(b, 0);
    Put32(b, (uint32_t)pixel_bytes);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, palette_count);
    Put32(b, 0);
    return b;
}

// Bytes left at zero mean no image id, no colour map and an origin of 0,0.
inline Bytes TgaHeader(int type, int width, int height, int bits, bool top_down)
{
    Bytes b(18, 0);
    b[2] = type;
    b[12] = width & 0xFF;
    b[13] = width >> 8;
    b[14] = height & 0xFF;
    b[15] = height >> 8;
    b[16] = bits;
    // The low bits count the alpha bits and 0x20 says the first row is the top one: 0x28 for 32
    // bits top-down, 0 for 24 bits bottom-up.
    b[17] = (bits == 32 ? 8 : 0) | (top_down ? 0x20 : 0);
    return b;
}

inline Bytes MakePng(int width, int height, const std::vector<uint32_t>& pixels)
{
    std::vector<unsigned char> rgba;
    for (uint32_t p : pixels)
    {
        rgba.push_back(R(p));
        rgba.push_back(G(p));
        rgba.push_back(B(p));
        rgba.push_back(A(p));
    }
    unsigned char* out = nullptr;
    size_t size = 0;
    lodepng_encode32(&out, &size, rgba.data(), width, height);
    Bytes b(out, out + size);
    // lodepng allocated this buffer with malloc and left it to the caller; b already holds its own
    // copy.
    free(out);
    return b;
}

// Compresses a picture with libjpeg into memory: `set_up` adjusts the
// compressor after its defaults, `fill_row` writes row y's samples.
inline Bytes CompressJpeg(int width, int height, int components, J_COLOR_SPACE space,
                          const std::function<void(jpeg_compress_struct&)>& set_up,
                          const std::function<void(int, unsigned char*)>& fill_row)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    // The error manager must be in place before the compressor is created, since creation can
    // already report errors through it.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    // The defaults depend on in_color_space and overwrite earlier settings, so set_up has to come
    // after them.
    jpeg_set_defaults(&cinfo);
    set_up(cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row((size_t)width * components);
    // jpeg_write_scanlines advances next_scanline. The one row buffer is reused, so fill_row must
    // write all width * components samples or the previous row's remain.
    while (cinfo.next_scanline < cinfo.image_height)
    {
        fill_row((int)cinfo.next_scanline, row.data());
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes b(out, out + size);
    // Destroying the compressor does not release the memory destination's buffer.
    free(out);
    return b;
}

// Alpha is dropped, and the coding is lossy, so decoded pixels are only close to those given.
inline Bytes MakeJpeg(int width, int height, const std::vector<uint32_t>& pixels, int quality = 95)
{
    return CompressJpeg(
        width, height, 3, JCS_RGB, [&](jpeg_compress_struct& cinfo) { jpeg_set_quality(&cinfo, quality, TRUE); },
        [&](int y, unsigned char* row)
        {
            for (int x = 0; x < width; x++)
            {
                uint32_t p = pixels[(size_t)y * width + x];
                row[x * 3] = R(p);
                row[x * 3 + 1] = G(p);
                row[x * 3 + 2] = B(p);
            }
        });
}

inline Bytes MakeBmp24(int width, int height, const std::vector<uint32_t>& pixels, bool top_down = false)
{
    // Rows are padded to four bytes: width 3 is 72 bits, rounded up to 3 words, so 9 pixel bytes
    // and 3 of padding.
    size_t stride = ((width * 24 + 31) / 32) * 4;
    Bytes b = BmpHeaders(width, top_down ? -height : height, 24, 0, stride * height);
    for (int row = 0; row < height; row++)
    {
        int y = top_down ? row : height - 1 - row;
        size_t start = b.size();
        for (int x = 0; x < width; x++)
        {
            uint32_t p = pixels[y * width + x];
            b.push_back(B(p));
            b.push_back(G(p));
            b.push_back(R(p));
        }
        // Measured from the row's start, because the 54 header bytes are not themselves a multiple
        // of four.
        while (b.size() - start < stride)
            b.push_back(0);
    }
    return b;
}

inline Bytes MakeBmp8(int width, int height, const std::vector<uint8_t>& indices, const std::vector<uint32_t>& palette)
{
    size_t stride = ((width * 8 + 31) / 32) * 4;
    Bytes b = BmpHeaders(width, height, 8, (uint32_t)palette.size(), stride * height);
    for (uint32_t p : palette)
    {
        // Palette entries are stored as blue, green, red and a zero byte; their alpha is dropped.
        b.push_back(B(p));
        b.push_back(G(p));
        b.push_back(R(p));
        b.push_back(0);
    }
    for (int row = 0; row < height; row++)
    {
        int y = height - 1 - row;
        size_t start = b.size();
        for (int x = 0; x < width; x++)
            b.push_back(indices[y * width + x]);
        while (b.size() - start < stride)
            b.push_back(0);
    }
    return b;
}

inline Bytes MakeTga(int width, int height, const std::vector<uint32_t>& pixels, int bits, bool top_down = false)
{
    Bytes b = TgaHeader(2, width, height, bits, top_down);
    for (int row = 0; row < height; row++)
    {
        // The row order must agree with the top_down flag given to the header. Unlike BMP, rows
        // have no padding.
        int y = top_down ? row : height - 1 - row;
        for (int x = 0; x < width; x++)
        {
            uint32_t p = pixels[y * width + x];
            b.push_back(B(p));
            b.push_back(G(p));
            b.push_back(R(p));
            if (bits == 32) b.push_back(A(p));
        }
    }
    return b;
}

// Run-length coded, top-down, 32 bits: equal neighbours become runs, the rest raw packets of one.
inline Bytes MakeTgaRle(int width, int height, const std::vector<uint32_t>& pixels)
{
    Bytes b = TgaHeader(10, width, height, 32, true);
    size_t count = (size_t)width * height;
    for (size_t i = 0; i < count;)
    {
        size_t run = 1;
        // A packet holds at most 128 pixels, as its count has seven bits. Runs may continue across
        // the end of a row.
        while (i + run < count && run < 128 && pixels[i + run] == pixels[i])
            run++;
        uint32_t p = pixels[i];
        // The count is stored less one: five equal pixels give 0x84 and one pixel, a lone pixel
        // gives 0 and itself.
        b.push_back(run > 1 ? (unsigned char)(0x80 | (run - 1)) : 0);
        b.push_back(B(p));
        b.push_back(G(p));
        b.push_back(R(p));
        b.push_back(A(p));
        i += run;
    }
    return b;
}

// One frame of a GIF: its place on the screen, palette indices row by row,
// and the colour made clear (-1 none).
struct GifFrame
{
    int left, top, width, height;
    // Always in top-to-bottom order, width * height entries; interlace changes only the order in
    // which rows are stored.
    std::vector<uint8_t> indices;
    int transparent = -1;
    bool interlace = false;
};

// giflib's output callback: appends to the vector passed to EGifOpen. Returning the full size
// reports success.
inline int GifWrite(GifFileType* gif, const GifByteType* data, int size)
{
    Bytes* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + size);
    return size;
}

// A GIF of a screen width x height with the frames in order; palette entries
// 0xRRGGBB, padded to a power of two. No palette at all leaves the global
// colour table out.
inline Bytes MakeGifFrames(int width, int height, const std::vector<uint32_t>& palette,
                           const std::vector<GifFrame>& frames)
{
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GifWrite, &error);
    if (!gif) return out;
    ColorMapObject* map = nullptr;
    if (!palette.empty())
    {
        // Three colours give a table of 4, five a table of 8; the added entries are black.
        int count = 2;
        while (count < (int)palette.size())
            count *= 2;
        std::vector<GifColorType> colours((size_t)count, GifColorType{0, 0, 0});
        for (size_t i = 0; i < palette.size(); i++)
            colours[i] = {(GifByteType)(palette[i] >> 16), (GifByteType)(palette[i] >> 8), (GifByteType)palette[i]};
        map = GifMakeMapObject(count, colours.data());
    }
    // Graphics control extensions need GIF89a, and the version must be set before the screen
    // descriptor, which writes the file's signature.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, width, height, 8, 0, map);
    for (const GifFrame& f : frames)
    {
        // The extension applies to the image after it, so it goes first. Index 0 is a valid clear
        // colour.
        if (f.transparent >= 0)
        {
            GraphicsControlBlock gcb{};
            gcb.TransparentColor = f.transparent;
            GifByteType block[4];
            EGifGCBToExtension(&gcb, block);
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, block);
        }
        EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlace, nullptr);
        // Interlaced rows are stored pass by pass.
        std::vector<int> rows;
        if (!f.interlace)
            for (int y = 0; y < f.height; y++)
                rows.push_back(y);
        else
        {
            // A height of 10 gives rows 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
            static const int first[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; pass++)
                for (int y = first[pass]; y < f.height; y += step[pass])
                    rows.push_back(y);
        }
        for (int y : rows)
            EGifPutLine(gif, const_cast<GifPixelType*>(f.indices.data() + (size_t)y * f.width), f.width);
    }
    EGifCloseFile(gif, &error);
    // giflib made its own copy of the map for the screen, so this one is still ours; null is
    // accepted.
    GifFreeMapObject(map);
    return out;
}

// A single-frame GIF covering its screen.
inline Bytes MakeGif(int width, int height, const std::vector<uint8_t>& indices, const std::vector<uint32_t>& palette,
                     int transparent = -1, bool interlace = false)
{
    GifFrame frame{0, 0, width, height, indices, transparent, interlace};
    return MakeGifFrames(width, height, palette, {frame});
}

inline bool WriteBytes(const std::string& path, const Bytes& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    // An empty vector's data() may be null, which fwrite must not be given.
    bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered bytes may reach the disk only at close, so its result counts too; fclose comes
    // first so that the file is closed even after a failed write.
    return fclose(f) == 0 && ok;
}

// The folder is relative to the working directory. An existing one is reused with whatever files
// it holds.
inline std::string TestScratchFolder(const char* name)
{
    std::string path = std::string("scratch_") + name;
    mkdir(path.c_str(), 0755);
    return path;
}
} // namespace image_fixtures_detail

using image_fixtures_detail::CompressJpeg;
using image_fixtures_detail::GifFrame;
using image_fixtures_detail::MakeBmp24;
using image_fixtures_detail::MakeBmp8;
using image_fixtures_detail::MakeGif;
using image_fixtures_detail::MakeGifFrames;
using image_fixtures_detail::MakeJpeg;
using image_fixtures_detail::MakePng;
using image_fixtures_detail::MakeTga;
using image_fixtures_detail::MakeTgaRle;
using image_fixtures_detail::TestScratchFolder;
using image_fixtures_detail::WriteBytes;
