/*
 * Decodes PNG, JPEG, BMP, TGA and GIF data into one array of 32-bit pixels, top row first, with
 * alpha in the highest byte, then red, green and blue. PlatImageLoadFile reads a whole file and
 * passes it to PlatImageDecode, which picks the decoder by the content and not by the file's name.
 * Each decoder checks the picture's sides before allocating its pixels and fills the PlatImage
 * only once everything has succeeded. On failure the image stays reset and the error buffer gets
 * the reason. The caller owns the pixels and gives them back through PlatImageFree.
 */
#include "PlatImage.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <jerror.h>
#include <lodepng.h>

#include "PlatFile.h"

namespace
{
// Files above this size are not pictures the program can use.
const long k_max_file_size = 256L * 1024L * 1024L;

void SetError(char* error, size_t error_size, const char* text)
{
    if (error && error_size > 0) snprintf(error, error_size, "%s", text);
}

// Little-endian and read byte by byte, so neither alignment nor the machine's byte order matters:
// 34 12 gives 0x1234.
EngUInt16 Get16(const unsigned char* p)
{
    return (EngUInt16)(p[0] | (p[1] << 8));
}
EngUInt32 Get32(const unsigned char* p)
{
    // The casts come before the shifts because a top byte of 0x80 or more, shifted as an int,
    // would run into the sign bit.
    return (EngUInt32)p[0] | ((EngUInt32)p[1] << 8) | ((EngUInt32)p[2] << 16) | ((EngUInt32)p[3] << 24);
}

EngUInt32 MakePixel(unsigned r, unsigned g, unsigned b, unsigned a)
{
    // Opaque red comes out as 0xFFFF0000.
    return ((EngUInt32)a << 24) | ((EngUInt32)r << 16) | ((EngUInt32)g << 8) | (EngUInt32)b;
}

// Takes long long so that a BMP height, negated from the lowest 32-bit value, still arrives exact.
bool SizeOk(long long width, long long height)
{
    return width >= 1 && height >= 1 && width <= PLAT_IMAGE_MAX_SIDE && height <= PLAT_IMAGE_MAX_SIDE;
}

// Expects sides that have passed SizeOk. Gives null when memory runs out; the pixels are released
// with free.
EngUInt32* AllocPixels(int width, int height)
{
    return (EngUInt32*)malloc((size_t)width * (size_t)height * sizeof(EngUInt32));
}

// ---------------------------------------------------------------- BMP

bool LooksLikeBmp(const unsigned char* data, size_t size)
{
    // 18 bytes cover the 14-byte file header and the length field of the header that follows, read
    // just below.
    if (size < 18 || data[0] != 'B' || data[1] != 'M') return false;
    EngUInt32 header = Get32(data + 14);
    return header == 12 || header == 40 || header == 52 || header == 56 || header == 108 || header == 124;
}

bool DecodeBmp(const unsigned char* data, size_t size, PlatImage* image, char* error, size_t error_size)
{
    if (!LooksLikeBmp(data, size))
    {
        SetError(error, error_size, "Not a BMP file");
        return false;
    }
    EngUInt32 header = Get32(data + 14);
    // From here on the fields of h can be read freely, as the whole declared header lies within
    // the data.
    if ((size_t)14 + header > size)
    {
        SetError(error, error_size, "Truncated BMP header");
        return false;
    }
    const unsigned char* h = data + 14;
    long long width, height;
    unsigned bpp, compression = 0, colours_used = 0;
    size_t palette_entry = 4;
    // The 12-byte header has 16-bit sizes, no compression or colour count, and palette entries of
    // three bytes instead of four.
    if (header == 12)
    {
        width = Get16(h + 4);
        height = Get16(h + 6);
        bpp = Get16(h + 10);
        palette_entry = 3;
    }
    else
    {
        // Sizes are signed here because a negative height marks rows stored from the top down.
        width = (EngInt32)Get32(h + 4);
        height = (EngInt32)Get32(h + 8);
        bpp = Get16(h + 14);
        compression = Get32(h + 16);
        colours_used = Get32(h + 32);
    }
    bool top_down = height < 0;
    if (top_down) height = -height;
    if (!SizeOk(width, height))
    {
        SetError(error, error_size, "Bad BMP size");
        return false;
    }
    // Uncompressed palette pictures, 24-bit, and 32-bit with the usual channel masks.
    size_t after_header = 14 + (size_t)header;
    if (compression == 3 && bpp == 32)
    {
        // The masks sit at byte 54 either way: behind a 40-byte header, or inside a longer one.
        size_t masks_at = header == 40 ? after_header : 14 + 40;
        if (header == 40) after_header += 12;
        // Only these masks match the fixed byte places from which the pixel loop takes red, green
        // and blue.
        if (masks_at + 12 > size || Get32(data + masks_at) != 0x00FF0000u ||
            Get32(data + masks_at + 4) != 0x0000FF00u || Get32(data + masks_at + 8) != 0x000000FFu)
        {
            SetError(error, error_size, "Unsupported BMP channel masks");
            return false;
        }
    }
    else if (compression != 0 || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32))
    {
        SetError(error, error_size, "Unsupported BMP format");
        return false;
    }
    const unsigned char* palette = nullptr;
    size_t palette_count = 0;
    if (bpp <= 8)
    {
        // A count of zero means the full table, 256 entries at 8 bits. A larger count than the
        // index can reach is refused.
        palette_count = colours_used ? colours_used : (1u << bpp);
        if (palette_count > (1u << bpp))
        {
            SetError(error, error_size, "Bad BMP palette");
            return false;
        }
        if (after_header + palette_count * palette_entry > size)
        {
            SetError(error, error_size, "Truncated BMP palette");
            return false;
        }
        palette = data + after_header;
    }
    size_t offset = Get32(data + 10);
    // Rows are padded to whole groups of four bytes: three pixels of 24 bits are 72 bits, which
    // round up to 12 bytes rather than 9.
    size_t stride = (((size_t)width * bpp + 31) / 32) * 4;
    // The offset is tested first so that the subtraction cannot wrap around.
    if (offset > size || stride * (size_t)height > size - offset)
    {
        SetError(error, error_size, "Truncated BMP pixels");
        return false;
    }
    EngUInt32* pixels = AllocPixels((int)width, (int)height);
    if (!pixels)
    {
        SetError(error, error_size, "No memory");
        return false;
    }
    for (long long row = 0; row < height; row++)
    {
        // Rows normally run from the bottom up, so output row 0 comes from the last stored row
        // unless the height was negative.
        const unsigned char* src = data + offset + stride * (size_t)(top_down ? row : height - 1 - row);
        EngUInt32* dst = pixels + (size_t)row * (size_t)width;
        for (long long x = 0; x < width; x++)
        {
            // Bytes are stored blue, green, red. The fourth byte of a 32-bit pixel is ignored and
            // the picture is opaque.
            if (bpp == 24)
                dst[x] = MakePixel(src[x * 3 + 2], src[x * 3 + 1], src[x * 3], 255);
            else if (bpp == 32)
                dst[x] = MakePixel(src[x * 4 + 2], src[x * 4 + 1], src[x * 4], 255);
            else
            {
                // The leftmost pixel lies in the highest bits. At 4 bits, x = 3 starts at bit 12,
                // so byte 1 is shifted by 0 and its low half is the index.
                size_t bit = (size_t)x * bpp;
                unsigned index = (src[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                // A palette may be shorter than the index range, so each index is checked before
                // its entry is read.
                if (index >= palette_count)
                {
                    free(pixels);
                    SetError(error, error_size, "Bad BMP palette index");
                    return false;
                }
                const unsigned char* entry = palette + index * palette_entry;
                dst[x] = MakePixel(entry[2], entry[1], entry[0], 255);
            }
        }
    }
    image->width = (int)width;
    image->height = (int)height;
    image->pixels = pixels;
    image->has_alpha = 0;
    return true;
}

// ---------------------------------------------------------------- TGA

// TGA has no signature: a plausible header is all there is.
bool LooksLikeTga(const unsigned char* data, size_t size)
{
    if (size < 18) return false;
    unsigned map_type = data[1], type = data[2], bpp = data[16];
    if (map_type > 1) return false;
    // Palette and grey types are recognised here although DecodeTga refuses them, so such a file
    // is reported as unsupported and not as unknown.
    if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11) return false;
    if (bpp != 8 && bpp != 15 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    return Get16(data + 12) > 0 && Get16(data + 14) > 0;
}

bool DecodeTga(const unsigned char* data, size_t size, PlatImage* image, char* error, size_t error_size)
{
    if (!LooksLikeTga(data, size))
    {
        SetError(error, error_size, "Not a TGA file");
        return false;
    }
    unsigned map_type = data[1], type = data[2], bpp = data[16], descriptor = data[17];
    int width = Get16(data + 12), height = Get16(data + 14);
    // True-colour pictures of 24 or 32 bits, plain or run-length coded.
    if (map_type != 0 || (type != 2 && type != 10) || (bpp != 24 && bpp != 32))
    {
        SetError(error, error_size, "Unsupported TGA format");
        return false;
    }
    if (!SizeOk(width, height))
    {
        SetError(error, error_size, "Bad TGA size");
        return false;
    }
    // The first byte gives the length of an identification field between the header and the
    // pixels.
    size_t pos = 18 + (size_t)data[0];
    size_t bytes = bpp / 8;
    size_t count = (size_t)width * (size_t)height;
    // Only a plain picture's length is known in advance; run-length data is checked packet by
    // packet below.
    if (pos > size || (type == 2 && count * bytes > size - pos))
    {
        SetError(error, error_size, "Truncated TGA pixels");
        return false;
    }
    EngUInt32* pixels = AllocPixels(width, height);
    if (!pixels)
    {
        SetError(error, error_size, "No memory");
        return false;
    }
    // Read in file order, then place each pixel by the picture's origin.
    bool top = (descriptor & 0x20) != 0, right = (descriptor & 0x10) != 0;
    // Pixels placed so far, in file order. It drives both loops and gives the position of the next
    // pixel.
    size_t done = 0;
    auto put = [&](const unsigned char* p)
    {
        // With a width of 4 and a height of 10, pixel 5 is at row 1, column 1. Stored from the
        // bottom it goes to row 8; stored from the right, to column 2.
        size_t row = done / (size_t)width, col = done % (size_t)width;
        if (!top) row = (size_t)height - 1 - row;
        if (right) col = (size_t)width - 1 - col;
        pixels[row * (size_t)width + col] = MakePixel(p[2], p[1], p[0], bytes == 4 ? p[3] : 255);
        done++;
    };
    if (type == 2)
    {
        while (done < count)
            put(data + pos + done * bytes);
    }
    else
    {
        while (done < count)
        {
            if (pos >= size) break;
            // The low seven bits hold the length less one, the top bit marks a repeat: 0x83
            // repeats one pixel four times, 0x03 brings four pixels of its own.
            unsigned packet = data[pos++];
            size_t run = (packet & 0x7F) + 1;
            if (run > count - done) break; // a packet may not reach past the picture
            if (packet & 0x80)
            {
                // pos never passes size here, so the remainder cannot wrap.
                if (bytes > size - pos) break;
                for (size_t i = 0; i < run; i++)
                    put(data + pos);
                pos += bytes;
            }
            else
            {
                if (run * bytes > size - pos) break;
                for (size_t i = 0; i < run; i++)
                    put(data + pos + i * bytes);
                pos += run * bytes;
            }
        }
        // Every break above leaves done short of count, so this one test catches all the corrupt
        // cases.
        if (done < count)
        {
            free(pixels);
            SetError(error, error_size, "Corrupt TGA run-length data");
            return false;
        }
    }
    image->width = width;
    image->height = height;
    image->pixels = pixels;
    image->has_alpha = bytes == 4;
    return true;
}

// ---------------------------------------------------------------- JPEG

// libjpeg's default error handling prints and calls exit(); ours jumps back to
// the decoder, which then frees what it holds and refuses the file.
struct JpegErrorManager
{
    // Must stay the first member: the callbacks get a pointer to it from libjpeg and cast it back
    // to the whole manager.
    jpeg_error_mgr base;
    jpeg_progress_mgr progress;
    jmp_buf jump;
    char text[JMSG_LENGTH_MAX];
    int truncated;
    // The buffers live here and not in locals of DecodeJpeg, whose values would be indeterminate
    // after longjmp if changed since setjmp. They are null until allocated, so the cleanup can
    // free them at any stage.
    EngUInt32* pixels;
    unsigned char* row;
};

// A progressive file may hold any number of scans, each a pass over the whole
// picture; real encoders write a dozen or so.
const int k_jpeg_max_scans = 100;
// Even a flat picture costs about a bit per 8 x 8 block and component; a file
// declaring more pixels than this many per byte cannot carry them.
const unsigned long long k_jpeg_max_pixels_per_byte = 1024;

// libjpeg requires that this never returns. The message is formatted before the jump, because the
// cleanup destroys the decoder before reporting it.
void JpegErrorExit(j_common_ptr cinfo)
{
    JpegErrorManager* manager = (JpegErrorManager*)cinfo->err;
    manager->base.format_message(cinfo, manager->text);
    longjmp(manager->jump, 1);
}

void JpegEmitMessage(j_common_ptr cinfo, int level)
{
    JpegErrorManager* manager = (JpegErrorManager*)cinfo->err;
    // Negative levels are warnings; the others are trace messages and are dropped.
    if (level >= 0) return;
    // Replacing the library's own handler means keeping its count of warnings here.
    manager->base.num_warnings++;
    switch (manager->base.msg_code)
    {
    // The memory source warns of this when the data ends early, then would supply an end marker
    // and carry on.
    case JWRN_JPEG_EOF:
        snprintf(manager->text, sizeof(manager->text), "Truncated JPEG file");
        longjmp(manager->jump, 1);
    // The library would paper over missing or corrupt data (grey blocks,
    // resynchronising, guessing); such a file is refused at the first sign.
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_EXTRANEOUS_DATA:
        manager->base.format_message(cinfo, manager->text);
        longjmp(manager->jump, 1);
    // Other warnings are only counted, and decoding goes on.
    default:
        break;
    }
}

// libjpeg calls this regularly while it works, including while it takes in all the scans of a
// progressive file, so scan 101 stops the decoder before the rest is processed.
void JpegProgress(j_common_ptr cinfo)
{
    JpegErrorManager* manager = (JpegErrorManager*)cinfo->err;
    if (cinfo->is_decompressor && ((j_decompress_ptr)cinfo)->input_scan_number > k_jpeg_max_scans)
    {
        snprintf(manager->text, sizeof(manager->text), "Too many JPEG scans");
        longjmp(manager->jump, 1);
    }
}

// Replaces the default, which prints to the standard error stream.
void JpegOutputMessage(j_common_ptr) {}

bool DecodeJpeg(const unsigned char* data, size_t size, PlatImage* image, char* error, size_t error_size)
{
    jpeg_decompress_struct cinfo;
    JpegErrorManager manager;
    // Clears the buffers and the text the cleanup relies on; it has to come before jpeg_std_error,
    // which fills base.
    memset(&manager, 0, sizeof(manager));
    cinfo.err = jpeg_std_error(&manager.base);
    manager.base.error_exit = JpegErrorExit;
    manager.base.emit_message = JpegEmitMessage;
    manager.base.output_message = JpegOutputMessage;
    // Every failure after this point, the library's or our own, jumps back here, so the buffers
    // are freed in one place.
    if (setjmp(manager.jump))
    {
        jpeg_destroy_decompress(&cinfo);
        free(manager.pixels);
        free(manager.row);
        SetError(error, error_size, manager.text[0] ? manager.text : "Corrupt JPEG file");
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // Set after jpeg_create_decompress, which clears the structure apart from its error manager
    // and client data.
    manager.progress.progress_monitor = JpegProgress;
    cinfo.progress = &manager.progress;
    jpeg_mem_src(&cinfo, data, (unsigned long)size);
    jpeg_read_header(&cinfo, TRUE);
    if (manager.truncated || !SizeOk(cinfo.image_width, cinfo.image_height))
    {
        snprintf(manager.text, sizeof(manager.text), "%s", manager.truncated ? "Truncated JPEG file" : "Bad JPEG size");
        longjmp(manager.jump, 1);
    }
    // A file of 1000 bytes may declare at most 1,024,000 pixels. The product is taken in 64 bits.
    if ((unsigned long long)cinfo.image_width * cinfo.image_height >
        (unsigned long long)size * k_jpeg_max_pixels_per_byte)
    {
        snprintf(manager.text, sizeof(manager.text), "JPEG size beyond its data");
        longjmp(manager.jump, 1);
    }
    // Reading the header chooses a default colour space, so the wish for RGB must come after it
    // and before decompression starts.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    // The row buffer and the copy loop both count on three bytes per pixel.
    if (cinfo.output_components != 3)
    {
        snprintf(manager.text, sizeof(manager.text), "Unsupported JPEG colours");
        longjmp(manager.jump, 1);
    }
    int width = (int)cinfo.output_width, height = (int)cinfo.output_height;
    manager.pixels = AllocPixels(width, height);
    manager.row = (unsigned char*)malloc((size_t)width * 3);
    if (!manager.pixels || !manager.row)
    {
        snprintf(manager.text, sizeof(manager.text), "No memory");
        longjmp(manager.jump, 1);
    }
    while (cinfo.output_scanline < cinfo.output_height)
    {
        JSAMPROW rows[1] = {manager.row};
        // Taken before the read, which advances output_scanline.
        size_t y = cinfo.output_scanline;
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) break;
        EngUInt32* dst = manager.pixels + y * (size_t)width;
        for (int x = 0; x < width; x++)
            dst[x] = MakePixel(manager.row[x * 3], manager.row[x * 3 + 1], manager.row[x * 3 + 2], 255);
    }
    if (manager.truncated || cinfo.output_scanline < cinfo.output_height)
    {
        snprintf(manager.text, sizeof(manager.text), "Truncated JPEG file");
        longjmp(manager.jump, 1);
    }
    // Reads on to the end of the image and can still raise an error, so the buffers stay with the
    // manager until it has returned.
    jpeg_finish_decompress(&cinfo);
    if (manager.truncated)
    {
        snprintf(manager.text, sizeof(manager.text), "Truncated JPEG file");
        longjmp(manager.jump, 1);
    }
    jpeg_destroy_decompress(&cinfo);
    // Only the row buffer is freed; the pixels pass to the image.
    free(manager.row);
    image->width = width;
    image->height = height;
    image->pixels = manager.pixels;
    image->has_alpha = 0;
    return true;
}

// ---------------------------------------------------------------- PNG

// Signature (8) and the header chunk (length, type, 13 bytes, checksum).
const size_t k_png_header_bytes = 8 + 25;

// Judges the header first, then lets lodepng decode to its own buffer and repacks that into our
// pixel layout. Both early exits free whatever exists by then.
bool DecodePng(const unsigned char* data, size_t size, PlatImage* image, char* error, size_t error_size)
{
    LodePNGState state;
    lodepng_state_init(&state);
    // Asks for 8-bit RGBA whatever the file stores, so one copy loop serves every PNG colour type.
    state.info_raw.colortype = LCT_RGBA;
    state.info_raw.bitdepth = 8;
    unsigned width = 0, height = 0;
    // Reads the header without decoding any pixels, which gives the size and stored format needed
    // for the checks below.
    unsigned result = lodepng_inspect(&width, &height, &state, data, size);
    const char* reason = nullptr;
    if (result)
        // The signature and the whole header chunk come first; a file that
        // stops inside them is cut short, whatever its size fields read.
        reason = size < k_png_header_bytes ? "Truncated PNG file" : lodepng_error_text(result);
    else if (!SizeOk(width, height))
        reason = "Bad PNG size";
    else
    {
        // What the decoder holds at once: the image in its stored form, then
        // 8-bit RGBA, both checked before any of it is allocated.
        unsigned long long pixels = (unsigned long long)width * height;
        // The stored form can be the larger one: 1000 x 1000 pixels of 16-bit RGBA take 8,000,000
        // bytes, against 4,000,000 once converted.
        unsigned long long stored_bits =
            pixels * lodepng_get_channels(&state.info_png.color) * state.info_png.color.bitdepth;
        if ((stored_bits + 7) / 8 > PLAT_IMAGE_MAX_DECODED_BYTES || pixels * 4 > PLAT_IMAGE_MAX_DECODED_BYTES)
            reason = "PNG too large to decode";
    }
    unsigned char* rgba = nullptr;
    // rgba stays null when the decode is skipped, and free accepts that.
    if (!reason) result = lodepng_decode(&rgba, &width, &height, &state, data, size);
    if (reason || result)
    {
        SetError(error, error_size, reason ? reason : lodepng_error_text(result));
        free(rgba);
        lodepng_state_cleanup(&state);
        return false;
    }
    // Read before the cleanup discards the colour information. It tells whether the format allows
    // transparency, not whether any pixel uses it.
    char has_alpha = lodepng_can_have_alpha(&state.info_png.color) ? 1 : 0;
    lodepng_state_cleanup(&state);
    EngUInt32* pixels = AllocPixels((int)width, (int)height);
    if (!pixels)
    {
        free(rgba);
        SetError(error, error_size, "No memory");
        return false;
    }
    size_t count = (size_t)width * (size_t)height;
    // lodepng gives bytes in the order red, green, blue, alpha; MakePixel packs them into one
    // value.
    for (size_t i = 0; i < count; i++)
        pixels[i] = MakePixel(rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]);
    free(rgba);
    image->width = (int)width;
    image->height = (int)height;
    image->pixels = pixels;
    image->has_alpha = has_alpha;
    return true;
}

// ---------------------------------------------------------------- GIF

// At most this many pixels for each byte of the file: more than LZW can give
// from an honest picture, and a bound on the work a forged one can cause.
const unsigned long long k_gif_max_pixels_per_byte = 4096;

// A reading position over data in memory that it does not own; at never passes size.
struct GifSource
{
    const unsigned char* data;
    size_t size;
    size_t at;
};

// giflib's read callback. At the end of the data it gives fewer bytes than asked, down to 0, which
// giflib takes as a failed read.
int GifRead(GifFileType* gif, GifByteType* out, int count)
{
    GifSource* source = static_cast<GifSource*>(gif->UserData);
    if (!source || !out || count <= 0) return 0;
    size_t take = source->size - source->at;
    if ((size_t)count < take) take = (size_t)count;
    memcpy(out, source->data + source->at, take);
    source->at += take;
    return (int)take;
}

// Reads the extensions and the first frame onto a canvas of the logical
// screen's size; later frames of an animation are not read. Pixels of the
// frame's transparent index, and any the frame leaves uncovered, are clear.
const char* ReadGifFirstFrame(GifFileType* gif, size_t size, EngUInt32* pixels, int width, int height, bool* has_alpha)
{
    // -1 equals no pixel index, as those run from 0 to 255. Each control block replaces the value,
    // so the last one before the frame counts.
    int transparent = -1;
    for (;;)
    {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return "Truncated GIF file";
        if (type == EXTENSION_RECORD_TYPE)
        {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return "Truncated GIF file";
            // The control block before a frame names its transparent index.
            if (block && code == GRAPHICS_EXT_FUNC_CODE && block[0] >= 4)
                transparent = (block[1] & 0x01) ? block[4] : -1;
            // The extension's remaining blocks must be read through, or the next record would be
            // looked for in the middle of them. block becomes null at the end.
            while (block)
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return "Truncated GIF file";
            continue;
        }
        if (type == TERMINATE_RECORD_TYPE) return "GIF without a picture";
        if (type != IMAGE_DESC_RECORD_TYPE) return "Bad GIF file";
        if (DGifGetImageDesc(gif) == GIF_ERROR) return "Truncated GIF file";
        const GifImageDesc& frame = gif->Image;
        // The frame's own colour table goes before the one shared by the whole file.
        const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
        if (!map || !map->Colors || map->ColorCount <= 0) return "GIF without colours";
        if (frame.Left < 0 || frame.Top < 0 || !SizeOk(frame.Width, frame.Height)) return "Bad GIF frame";
        const unsigned long long area = (unsigned long long)frame.Width * (unsigned long long)frame.Height;
        // The frame has limits of its own because it can be larger than the canvas: a file of 1000
        // bytes may have a frame of at most 4,096,000 pixels.
        if (area * 4 > PLAT_IMAGE_MAX_DECODED_BYTES || area > (unsigned long long)size * k_gif_max_pixels_per_byte)
            return "GIF too large to decode";
        // Zero is a fully transparent pixel, so whatever the frame skips or does not cover stays
        // clear.
        memset(pixels, 0, (size_t)width * (size_t)height * sizeof(EngUInt32));
        std::vector<GifPixelType> line((size_t)frame.Width);
        // Interlaced rows come in four passes: every 8th from 0, every 8th
        // from 4, every 4th from 2, every 2nd from 1.
        static const int k_first[4] = {0, 4, 2, 1}, k_step[4] = {8, 8, 4, 2};
        // An interlaced frame 10 rows high arrives as rows 0, 8, then 4, then 2, 6, then 1, 3, 5,
        // 7, 9.
        const int passes = frame.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; pass++)
            for (int y = frame.Interlace ? k_first[pass] : 0; y < frame.Height; y += frame.Interlace ? k_step[pass] : 1)
            {
                // Each row is decoded even if it falls below the canvas, because the compressed
                // data can only be read in sequence.
                if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return "Truncated GIF file";
                const int row = frame.Top + y;
                if (row >= height) continue;
                EngUInt32* out = pixels + (size_t)row * (size_t)width;
                // Columns past the right edge of the canvas are cut off.
                for (int x = 0; x < frame.Width && frame.Left + x < width; x++)
                {
                    const int index = line[(size_t)x];
                    if (index == transparent) continue;
                    // An index past the colour table shows black.
                    const GifColorType c = index < map->ColorCount ? map->Colors[index] : GifColorType{0, 0, 0};
                    out[frame.Left + x] = MakePixel(c.Red, c.Green, c.Blue, 255);
                }
            }
        // A transparent index counts as alpha even if no pixel uses it, and so does a frame that
        // leaves part of the canvas bare.
        const bool covers = frame.Left == 0 && frame.Top == 0 && frame.Width >= width && frame.Height >= height;
        *has_alpha = transparent >= 0 || !covers;
        return nullptr;
    }
}

bool DecodeGif(const unsigned char* data, size_t size, PlatImage* image, char* error, size_t error_size)
{
    GifSource source = {data, size, 0};
    int code = 0;
    // giflib keeps the pointer to source, a local, so the file has to be closed before this
    // function returns.
    GifFileType* gif = DGifOpen(&source, GifRead, &code);
    if (!gif)
    {
        SetError(error, error_size, code == D_GIF_ERR_READ_FAILED ? "Truncated GIF file" : "Bad GIF file");
        return false;
    }
    const int width = gif->SWidth, height = gif->SHeight;
    const char* reason = nullptr;
    EngUInt32* pixels = nullptr;
    bool has_alpha = false;
    if (!SizeOk(width, height) ||
        (unsigned long long)width * (unsigned long long)height * 4 > PLAT_IMAGE_MAX_DECODED_BYTES)
        reason = "Bad GIF size";
    else if (!(pixels = AllocPixels(width, height)))
        reason = "No memory";
    else
        reason = ReadGifFirstFrame(gif, size, pixels, width, height, &has_alpha);
    // Closed on success and failure alike. The reasons are string literals and outlive it.
    DGifCloseFile(gif, &code);
    if (reason)
    {
        free(pixels);
        SetError(error, error_size, reason);
        return false;
    }
    image->width = width;
    image->height = height;
    image->pixels = pixels;
    image->has_alpha = has_alpha ? 1 : 0;
    return true;
}
} // namespace

// Goes from the firmest signatures to the weakest. TGA must come last, since its loose header test
// could also accept data of another kind.
PlatImageKind PlatImageDetectKind(const unsigned char* data, size_t size)
{
    static const unsigned char k_png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (!data) return PLAT_IMAGE_UNKNOWN;
    if (size >= 8 && memcmp(data, k_png, 8) == 0) return PLAT_IMAGE_PNG;
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return PLAT_IMAGE_JPEG;
    if (size >= 6 && (memcmp(data, "GIF87a", 6) == 0 || memcmp(data, "GIF89a", 6) == 0)) return PLAT_IMAGE_GIF;
    if (LooksLikeBmp(data, size)) return PLAT_IMAGE_BMP;
    if (LooksLikeTga(data, size)) return PLAT_IMAGE_TGA;
    return PLAT_IMAGE_UNKNOWN;
}

// The image is reset before decoding, so a failure leaves it empty. A picture it already holds
// must be freed beforehand, because the reset only overwrites the pointer.
bool PlatImageDecode(const unsigned char* data, size_t size, PlatImage* image, char* error, size_t error_size)
{
    SetError(error, error_size, "");
    if (!image) return false;
    *image = PlatImage();
    switch (PlatImageDetectKind(data, size))
    {
    case PLAT_IMAGE_PNG:
        return DecodePng(data, size, image, error, error_size);
    case PLAT_IMAGE_JPEG:
        return DecodeJpeg(data, size, image, error, error_size);
    case PLAT_IMAGE_BMP:
        return DecodeBmp(data, size, image, error, error_size);
    case PLAT_IMAGE_TGA:
        return DecodeTga(data, size, image, error, error_size);
    case PLAT_IMAGE_GIF:
        return DecodeGif(data, size, image, error, error_size);
    default:
        SetError(error, error_size, "Unknown image format");
        return false;
    }
}

bool PlatImageLoadFile(const char* path, PlatImage* image, char* error, size_t error_size)
{
    SetError(error, error_size, "");
    if (!image) return false;
    *image = PlatImage();
    if (!path || !path[0])
    {
        SetError(error, error_size, "No file");
        return false;
    }
    char local[4096];
    // The mapped path with its terminator has to fit the buffer, otherwise the load ends here.
    if (!PlatMakeSystemPath(path, local, sizeof(local)))
    {
        SetError(error, error_size, "Bad path");
        return false;
    }
    // The e asks glibc for close-on-exec, so a child process does not inherit the file.
    FILE* file = fopen(local, "rbe");
    if (!file)
    {
        SetError(error, error_size, "Cannot open file");
        return false;
    }
    long size = -1;
    // size remains -1 if the seek fails, and ftell gives -1 for its own failure, so one test below
    // covers both.
    if (fseek(file, 0, SEEK_END) == 0) size = ftell(file);
    if (size < 0 || size > k_max_file_size || fseek(file, 0, SEEK_SET) != 0)
    {
        fclose(file);
        SetError(error, error_size, "Bad file size");
        return false;
    }
    // An empty file still gets one byte, so null can only mean a lack of memory; the decoder then
    // reports an unknown format.
    unsigned char* data = (unsigned char*)malloc(size ? (size_t)size : 1);
    bool ok = data && fread(data, 1, (size_t)size, file) == (size_t)size;
    fclose(file);
    if (!ok)
    {
        free(data);
        SetError(error, error_size, "Cannot read file");
        return false;
    }
    ok = PlatImageDecode(data, (size_t)size, image, error, error_size);
    // The decoded pixels have their own memory, so the file's bytes can go whatever the outcome.
    free(data);
    return ok;
}

// The reset after free clears the pointer, so freeing the same image twice does no harm.
void PlatImageFree(PlatImage* image)
{
    if (!image) return;
    free(image->pixels);
    *image = PlatImage();
}
