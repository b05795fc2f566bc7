/*
 * Holds a picture as one block of 32-bit pixels, alpha in the top byte, then red, green and blue,
 * with the top row first, and moves it between TGA files, engine textures, other pictures and JPEG
 * files. The block must exist before pixels can be composed into it; loading and copying can also
 * allocate it, but only when there is none yet. Scaling takes the nearest source pixel through
 * index tables, and the blending helpers mix channels in whole numbers. Writing goes to a
 * replacement file that takes the old one's place only at the end. JPEG output first repacks the
 * pixels as RGB and then runs libjpeg, whose errors come back by longjmp.
 */
#include "EngTga.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "EngDebug.h"
#include "EngFile.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngRenderAccess.h"
#include "EngTexture.h"

namespace
{
const int k_header_size = 18;

inline unsigned A(EngUInt32 p)
{
    return p >> 24;
}
inline unsigned R(EngUInt32 p)
{
    return (p >> 16) & 0xFF;
}
inline unsigned G(EngUInt32 p)
{
    return (p >> 8) & 0xFF;
}
inline unsigned B(EngUInt32 p)
{
    return p & 0xFF;
}
// The parts are joined without masking, so each must already be at most 255; a green of 256 would
// set a bit of red.
inline EngUInt32 Pixel(unsigned r, unsigned g, unsigned b, unsigned a)
{
    return ((EngUInt32)a << 24) | ((EngUInt32)r << 16) | ((EngUInt32)g << 8) | (EngUInt32)b;
}

// A colour component 0..1 as a byte, truncated; values outside are held to the ends.
unsigned char ColourByte(float c)
{
    // Written as a negated test so that NaN also ends up as 0 and does not reach the conversion
    // below.
    if (!(c > 0.0f)) return 0;
    if (c >= 1.0f) return 255;
    return (unsigned char)(c * 255.0f);
}

inline int ClampByte(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// Each channel floor(src x w / 255) + floor(dst x (255 - w) / 255), at most 255.
inline unsigned BlendChannel(unsigned s, unsigned d, unsigned w)
{
    // Both products are truncated before the sum: s 200, d 100 and w 128 give 100 + 49 = 149,
    // where BlendSumChannel gives 150. The weight must not exceed 255, or 255 - w wraps round.
    unsigned c = s * w / 255 + d * (255 - w) / 255;
    return c > 255 ? 255 : c;
}
// Each channel floor((src x w + dst x (255 - w)) / 255), at most 255.
inline unsigned BlendSumChannel(unsigned s, unsigned d, unsigned w)
{
    unsigned c = (s * w + d * (255 - w)) / 255;
    return c > 255 ? 255 : c;
}

// Only the colour is mixed; the destination keeps its alpha. The weight comes from the caller, so
// the source alpha counts only if it is passed as w.
inline EngUInt32 Blend(EngUInt32 src, EngUInt32 dst, unsigned w)
{
    return Pixel(BlendChannel(R(src), R(dst), w), BlendChannel(G(src), G(dst), w), BlendChannel(B(src), B(dst), w),
                 A(dst));
}
inline EngUInt32 BlendSum(EngUInt32 src, EngUInt32 dst, unsigned w)
{
    return Pixel(BlendSumChannel(R(src), R(dst), w), BlendSumChannel(G(src), G(dst), w),
                 BlendSumChannel(B(src), B(dst), w), A(dst));
}

// An alpha or weight weakened by a factor below 1 (optionally from the top down).
inline int Weaken(int value, float factor, char invert)
{
    // A factor of 1 or more, or NaN, leaves the value alone. Value 155 with factor 0.5 becomes 77,
    // but 205 when inverted, since then the distance to 255 is what shrinks.
    if (!(factor < 1.0f)) return value;
    int w = invert ? 255 - (int)((255 - value) * factor) : (int)(value * factor);
    return ClampByte(w);
}

inline unsigned Min3(unsigned a, unsigned b, unsigned c)
{
    unsigned m = a < b ? a : b;
    return m < c ? m : c;
}
inline unsigned Max3(unsigned a, unsigned b, unsigned c)
{
    unsigned m = a > b ? a : b;
    return m > c ? m : c;
}

// Source columns (or rows) for each destination column: start + trunc(i x span /
// count), mirrored within the source when flip is set.
void SampleTable(std::vector<int>& table, int count, int start, int span, int whole, bool flip)
{
    table.resize((size_t)count);
    // With whole 10, start 2, span 8 and count 4 the table is 2, 4, 6, 8, or 9, 7, 5, 3 when
    // flipped. The mirrored start makes the flipped entries fall in the same window of the source.
    int from = flip ? whole - start - span : start;
    for (int i = 0; i < count; i++)
    {
        // The product is taken in 64 bits so that large sizes do not overflow before the division.
        int at = from + (int)((long long)i * span / count);
        table[(size_t)i] = flip ? whole - 1 - at : at;
    }
}

// Texel mix: colour blended by w, alpha raised by the weight over the image's own.
inline EngUInt32 TexelMix(EngUInt32 texel, EngUInt32 dst, int w)
{
    // The weight may lie outside a byte after the caller applied its factor, so it is held to
    // 0..255 first.
    unsigned uw = (unsigned)ClampByte(w);
    float d = (float)A(dst) / 255.0f;
    // The destination alpha is scaled up by the weight, at most doubled: 100 with full weight
    // comes to about 200. A destination alpha of 0 therefore stays 0 whatever is drawn on it.
    float a = d + d * ((float)uw / 255.0f);
    if (a > 1.0f) a = 1.0f;
    unsigned alpha = (unsigned)(255.0f * a);
    return Pixel(BlendChannel(R(texel), R(dst), uw), BlendChannel(G(texel), G(dst), uw),
                 BlendChannel(B(texel), B(dst), uw), alpha);
}
} // namespace

EngTga::EngTga() : m_data(nullptr), m_width(0), m_height(0), m_bpp(0), m_size(0) {}

EngTga::~EngTga()
{
    Destroy();
}

// The pointer has to be tested along with the sizes, because Destroy leaves the sizes and depth at
// their old values.
bool EngTga::HoldsData() const
{
    return m_data && m_bpp == 32 && m_width > 0 && m_height > 0 && m_size > 0;
}

// The negative colour means no fill, so the new pixels are indeterminate until the caller writes
// them.
char EngTga::Create(int width, int height, int bits)
{
    return CreateWithColour(width, height, bits, -1.0f, -1.0f, -1.0f, -1.0f);
}

// Allocates the block and sets the sizes, for 32 bits only. An existing block is refused, not
// replaced: call Destroy first. After a failure the object is as it was before.
char EngTga::CreateWithColour(int width, int height, int bits, float r, float g, float b, float a)
{
    if (width < 1 || height < 1 || bits != 32 || width > ENG_TGA_MAX_SIDE || height > ENG_TGA_MAX_SIDE)
    {
        DebugError(ENG_FN, "Invalid parameters");
        return 0;
    }
    if (m_data)
    {
        DebugError(ENG_FN, "Data already created");
        return 0;
    }
    size_t count = (size_t)width * (size_t)height;
    m_data = (EngUInt32*)malloc(count * 4);
    if (!m_data)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
        return 0;
    }
    m_width = width;
    m_height = height;
    m_bpp = 32;
    m_size = (int)(count * 4);
    // One negative component is enough to skip the fill.
    if (r >= 0.0f && g >= 0.0f && b >= 0.0f && a >= 0.0f)
    {
        EngUInt32 p = Pixel(ColourByte(r), ColourByte(g), ColourByte(b), ColourByte(a));
        for (size_t i = 0; i < count; i++)
            m_data[i] = p;
    }
    return 1;
}

// May be called with no block present, and Create can follow it.
void EngTga::Destroy()
{
    free(m_data);
    m_data = nullptr;
}

// ---------------------------------------------------------------- TGA files

char EngTga::LoadFromFile(const char* path, char create)
{
    EngFile file;
    if (!path || !file.OpenForReading(path, 0, 0))
    {
        DebugError(ENG_FN, "Could not open file <%s>", path ? path : "");
        return 0;
    }
    unsigned char header[k_header_size];
    if (file.FRead(header, 12) != 12)
    {
        DebugError(ENG_FN, "Problems [0] loading file <%s>", path);
        return 0;
    }
    // In the TGA layout this means no ID text, no colour map, image type 2 (uncompressed true
    // colour) and an origin of zero. The result is only noted here, so a file that ends within the
    // header is reported as a read problem, not as a bad format.
    static const unsigned char k_expected[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    bool badFormat = memcmp(header, k_expected, 12) != 0;
    if (file.FRead(header + 12, 6) != 6)
    {
        DebugError(ENG_FN, "Problems [0] loading file <%s>", path);
        return 0;
    }
    // The sizes are stored low byte first: 0x80, 0x02 is 128 + 512 = 640.
    int width = header[12] | (header[13] << 8);
    int height = header[14] | (header[15] << 8);
    int bits = header[16];
    if (badFormat || width == 0 || height == 0 || (bits != 16 && bits != 24 && bits != 32) ||
        width > ENG_TGA_MAX_SIDE || height > ENG_TGA_MAX_SIDE)
    {
        DebugError(ENG_FN, "Bad Format in file: <%s>", path);
        return 0;
    }
    // A truncated file is refused before anything is allocated for it.
    if (bits != 16)
    {
        // Counted in 64 bits so the product cannot wrap. Checking have against the header size
        // first keeps the subtraction from going below zero. Extra bytes after the pixels are
        // accepted.
        unsigned long long need = (unsigned long long)width * (unsigned long long)height * (unsigned)(bits / 8);
        EngUInt32 have = file.GetSize();
        if (have < (EngUInt32)k_header_size || need > (unsigned long long)(have - k_header_size))
        {
            DebugError(ENG_FN,
                       bits == 32 ? "Problems reading data [2] in file <%s>" : "Problems reading data [3] in file <%s>",
                       path);
            return 0;
        }
    }
    // 24-bit pixels are widened while loading, so they need a 32-bit block. A 16-bit file keeps 16
    // here and fails the comparison with m_bpp below.
    int imageBits = bits == 24 ? 32 : bits;

    bool created = false;
    // With create set, the object must be empty and takes its size from the file. Without it, the
    // existing block must already match the file's width and height.
    if (create)
    {
        if (m_data)
        {
            DebugError(ENG_FN, "Invalid Data [1]");
            return 0;
        }
        if (!Create(width, height, 32))
        {
            DebugError(ENG_FN, "Could not create m_data");
            return 0;
        }
        // Remembered so that a later failure frees only a block made by this call. A block the
        // caller had before stays allocated, though some of its rows may already be overwritten.
        created = true;
    }
    else if (!m_data)
    {
        DebugError(ENG_FN, "Invalid Data [1]");
        return 0;
    }
    if ((m_bpp != 24 && m_bpp != 32) || m_width != width || m_height != height || imageBits != m_bpp ||
        (long long)m_size != (long long)height * width * m_bpp / 8)
    {
        DebugError(ENG_FN, "Invalid Data [2]");
        if (created) Destroy();
        return 0;
    }
    // Rows are stored bottom-up: the first row in the file is the picture's last.
    if (bits == 32)
    {
        // The file holds blue, green, red, alpha, which on a little-endian machine is the byte
        // order of a pixel in m_data, so rows are read straight into place.
        EngUInt32 rowBytes = (EngUInt32)width * 4;
        for (int row = 0; row < height; row++)
            if (file.FRead(m_data + (size_t)(height - 1 - row) * width, rowBytes) != rowBytes)
            {
                DebugError(ENG_FN, "Problems reading data [2] in file <%s>", path);
                if (created) Destroy();
                return 0;
            }
        return 1;
    }
    EngUInt32 rowBytes = (EngUInt32)width * 3;
    // One row is enough: it is refilled for each line and expanded into the block.
    unsigned char* buffer = (unsigned char*)EngMalloc(rowBytes, ENG_FN, 0);
    if (!buffer)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
        if (created) Destroy();
        return 0;
    }
    for (int row = 0; row < height; row++)
    {
        if (file.FRead(buffer, rowBytes) != rowBytes)
        {
            DebugError(ENG_FN, "Problems reading data [3] in file <%s>", path);
            EngFree(buffer, 0, ENG_FN);
            if (created) Destroy();
            return 0;
        }
        // File row 0 goes to the last row of the block. The bytes come as blue, green, red, and
        // alpha is set to 255 because the file has none.
        EngUInt32* out = m_data + (size_t)(height - 1 - row) * width;
        for (int x = 0; x < width; x++)
            out[x] = Pixel(buffer[x * 3 + 2], buffer[x * 3 + 1], buffer[x * 3], 255);
    }
    EngFree(buffer, 0, ENG_FN);
    return 1;
}

char EngTga::SaveToFile(const char* path)
{
    if (!path || !path[0])
    {
        DebugError(ENG_FN, "No filename");
        return 0;
    }
    if (!m_data)
    {
        DebugError(ENG_FN, "Invalid parameters");
        return 0;
    }
    if (m_width < 1 || m_height < 1 || m_bpp != 32)
    {
        DebugError(ENG_FN, "Invalid m_data passed in (filename=%s)", path);
        return 0;
    }
    // Written beside the old file and renamed over it only when whole, so a
    // failed save leaves the last good picture.
    EngFile file;
    if (!file.CreateForReplacing(path, 0))
    {
        DebugError(ENG_FN, "Could not create file <%s>", path);
        return 0;
    }
    // The bytes left at zero matter: LoadFromFile compares the first twelve, and a zero in the
    // last one tells readers that the origin is at the bottom left, which fits the row order
    // below.
    unsigned char header[k_header_size] = {0};
    header[2] = 2;
    header[12] = (unsigned char)(m_width & 0xFF);
    header[13] = (unsigned char)(m_width >> 8);
    header[14] = (unsigned char)(m_height & 0xFF);
    header[15] = (unsigned char)(m_height >> 8);
    header[16] = 32;
    if (file.FWrite(header, k_header_size) != (EngUInt32)k_header_size)
    {
        DebugError(ENG_FN, "Problems [0] creating file <%s>", path);
        return 0;
    }
    EngUInt32 rowBytes = (EngUInt32)m_width * 4;
    // The bottom row goes first, the reverse of the order in memory.
    for (int row = m_height - 1; row >= 0; row--)
        if (file.FWrite(m_data + (size_t)row * m_width, rowBytes) != rowBytes)
        {
            DebugError(ENG_FN, "Problems creating data [DP] in file <%s>", path);
            return 0;
        }
    // Until this succeeds the file at path is still the old one; the returns above leave without
    // it.
    return file.FinishReplacing() ? 1 : 0;
}

// ---------------------------------------------------------------- copies

char EngTga::CreateFromOtherTga(EngTga* other, char create)
{
    if (create)
    {
        // An image less than 2 pixels wide or high is refused when creating, but not when copying
        // into a block that already has the same size.
        if (!other || !other->HoldsData() || other->m_width < 2 || other->m_height < 2 || m_data)
        {
            DebugError(ENG_FN, "Invalid parameters [1]");
            return 0;
        }
        if (!Create(other->m_width, other->m_height, 32)) return 0;
    }
    else if (!other || !other->HoldsData() || !HoldsData() || other->m_width != m_width || other->m_height != m_height)
    {
        DebugError(ENG_FN, "Invalid parameters [2]");
        return 0;
    }
    memcpy(m_data, other->m_data, (size_t)m_width * m_height * 4);
    return 1;
}

char EngTga::CreateFromTwiceSizeData(EngTga* other, char create)
{
    if (create)
    {
        // At least 2 by 2, so that the halved sides are not zero.
        if (!other || !other->HoldsData() || other->m_width < 2 || other->m_height < 2 || m_data)
        {
            DebugError(ENG_FN, "Invalid parameters [1]");
            return 0;
        }
        if (!Create(other->m_width / 2, other->m_height / 2, 32)) return 0;
    }
    else if (!other || !other->HoldsData() || !HoldsData() || other->m_width / 2 != m_width ||
             other->m_height / 2 != m_height)
    {
        DebugError(ENG_FN, "Invalid parameters [2]");
        return 0;
    }
    // Byte-wise means: the upper pair, the lower pair, then those two.
    auto mean = [](EngUInt32 p, EngUInt32 q) -> EngUInt32
    { return ((p & 0xFEFEFEFEu) >> 1) + ((q & 0xFEFEFEFEu) >> 1) + (p & q & 0x01010101u); };
    // The mean clears the lowest bit of each byte before shifting, so nothing slides into the
    // neighbouring channel, and adds back the bit that both bytes share: 3 and 5 give 1 + 2 + 1 =
    // 4.
    int ow = other->m_width;
    for (int y = 0; y < m_height; y++)
    {
        // Two source rows feed one output row. With an odd size the last row or column is left
        // out: 5 columns give 2 pixels, from columns 0 to 3.
        const EngUInt32* upper = other->m_data + (size_t)(2 * y) * ow;
        const EngUInt32* lower = upper + ow;
        EngUInt32* out = m_data + (size_t)y * m_width;
        for (int x = 0; x < m_width; x++)
            out[x] = mean(mean(upper[2 * x], upper[2 * x + 1]), mean(lower[2 * x], lower[2 * x + 1]));
    }
    return 1;
}

// ---------------------------------------------------------------- composing

char EngTga::FillFromOtherTga(int srcX, int srcY, int srcW, int srcH, EngTga* other, int dstX, int dstY, int dstW,
                              int dstH, char flipX, char flipY, _EngTgaAlphaType mode, char alphaOnly, float factor,
                              char invertFactor)
{
    if (!other)
    {
        DebugError(ENG_FN, "No other tga");
        return 0;
    }
    // Only the pointer is tested here; the other picture's depth and the rectangles are checked in
    // FillFromData.
    if (!other->m_data)
    {
        DebugError(ENG_FN, "Invalid other tga");
        return 0;
    }
    return FillFromData(other->m_width, other->m_height, other->m_bpp, srcX, srcY, srcW, srcH,
                        (const unsigned char*)other->m_data, dstX, dstY, dstW, dstH, flipX, flipY, mode, alphaOnly,
                        factor, invertFactor);
}

char EngTga::FillFromData(int srcWidth, int srcHeight, int srcBits, int srcX, int srcY, int srcW, int srcH,
                          const unsigned char* srcData, int dstX, int dstY, int dstW, int dstH, char flipX, char flipY,
                          _EngTgaAlphaType mode, char alphaOnly, float factor, char invertFactor)
{
    // Scales the source rectangle to the destination rectangle and combines the two pixel by pixel
    // as mode says. The checks come before the first write, so a refused call changes nothing.
    if (!srcData)
    {
        DebugError(ENG_FN, "No data");
        return 0;
    }
    if ((srcBits != 24 && srcBits != 32) || srcWidth < 1)
    {
        DebugError(ENG_FN, "Invalid from data");
        return 0;
    }
    if (!HoldsData())
    {
        DebugError(ENG_FN, "Invalid dest");
        return 0;
    }
    // A negative size means the full side of the source. It fits only with a start of 0, since the
    // range check below adds the two. The sums use 64 bits so that huge arguments cannot wrap past
    // the test.
    if (srcW < 0) srcW = srcWidth;
    if (srcH < 0) srcH = srcHeight;
    if (srcX < 0 || srcY < 0 || (long long)srcX + srcW > srcWidth || (long long)srcY + srcH > srcHeight)
    {
        DebugError(ENG_FN, "Invalid from sizes");
        return 0;
    }
    if (dstW < 0) dstW = m_width;
    if (dstH < 0) dstH = m_height;
    if (dstW < 1 || dstH < 1 || srcW < 1 || srcH < 1)
    {
        DebugError(ENG_FN, "Invalid parameters");
        return 0;
    }
    if (dstX < 0 || dstY < 0 || (long long)dstX + dstW > m_width || (long long)dstY + dstH > m_height)
    {
        DebugError(ENG_FN, "Invalid to sizes");
        return 0;
    }

    // Source positions are worked out once per column and row, which leaves only lookups for the
    // inner loop.
    std::vector<int> columns, rows;
    SampleTable(columns, dstW, srcX, srcW, srcWidth, flipX != 0);
    SampleTable(rows, dstH, srcY, srcH, srcHeight, flipY != 0);
    const bool wide = srcBits == 32;
    // Source rows are taken as packed, with no padding at their ends, for 24 bits too.
    const size_t srcPitch = (size_t)srcWidth * (wide ? 4 : 3);
    const bool weaken = factor < 1.0f;

    for (int j = 0; j < dstH; j++)
    {
        const unsigned char* srcRow = srcData + (size_t)rows[(size_t)j] * srcPitch;
        EngUInt32* out = m_data + (size_t)(dstY + j) * m_width + dstX;
        for (int i = 0; i < dstW; i++)
        {
            EngUInt32 s;
            // The source is a plain byte pointer and may not be aligned for a 32-bit read, hence
            // memcpy.
            if (wide)
                memcpy(&s, srcRow + (size_t)columns[(size_t)i] * 4, 4);
            else
            {
                const unsigned char* p = srcRow + (size_t)columns[(size_t)i] * 3;
                s = Pixel(p[2], p[1], p[0], 255);
            }
            EngUInt32 d = out[i];
            int alpha = weaken ? Weaken((int)A(s), factor, invertFactor) : (int)A(s);
            // Only alpha is replaced, with the weakened source value; the colour stays and mode is
            // not looked at.
            if (alphaOnly)
            {
                out[i] = (d & 0x00FFFFFFu) | ((EngUInt32)alpha << 24);
                continue;
            }
            switch (mode)
            {
            case ETAT_COLOUR:
                out[i] = (s & 0x00FFFFFFu) | (d & 0xFF000000u);
                break;
            case ETAT_BLEND:
                out[i] = Blend(s, d, (unsigned)alpha);
                break;
            // Unlike ETAT_BLEND, an opaque source pixel replaces the destination with its alpha
            // included. Partly clear ones are blended and keep the destination alpha, and clear
            // ones change nothing.
            case ETAT_BLEND_SKIP_CLEAR:
                if (alpha == 255)
                    out[i] = s;
                else if (alpha != 0)
                    out[i] = Blend(s, d, (unsigned)alpha);
                break;
            case ETAT_LIGHTNESS:
            case ETAT_DARKNESS:
            case ETAT_LIGHTNESS_ALL:
            case ETAT_DARKNESS_ALL:
            {
                // The weakest channel decides, so a strongly coloured pixel counts as dark: (255,
                // 255, 0) gives m = 0.
                int m = (int)Min3(R(s), G(s), B(s));
                int w;
                // The first two modes have a cut at 191. For m = 200, ETAT_LIGHTNESS weighs 200
                // and ETAT_DARKNESS 55; for m = 100 they weigh 0 and 255. The _ALL modes use m or
                // 255 - m without a cut.
                if (mode == ETAT_LIGHTNESS)
                    w = m < 191 ? 0 : m;
                else if (mode == ETAT_DARKNESS)
                    w = 255 - m > 64 ? 255 : 255 - m;
                else if (mode == ETAT_LIGHTNESS_ALL)
                    w = m;
                else
                    w = 255 - m;
                // The factor acts on the weight here; the weakened alpha is not used by these
                // modes.
                if (weaken) w = Weaken(w, factor, invertFactor);
                out[i] = BlendSum(s, d, (unsigned)w);
                break;
            }
            case ETAT_SHADE:
            {
                // The source darkens what is there: m = 128 turns a destination channel of 200
                // into 100, and white leaves the colour as it is. The result takes the source's
                // alpha, not the destination's.
                unsigned m = Min3(R(s), G(s), B(s));
                EngUInt32 colour =
                    m == 255 ? (d & 0x00FFFFFFu) : Pixel(R(d) * m / 255, G(d) * m / 255, B(d) * m / 255, 0);
                out[i] = colour | ((EngUInt32)alpha << 24);
                break;
            }
            default:
                out[i] = s;
                break;
            }
        }
    }
    return 1;
}

// ---------------------------------------------------------------- textures

char EngTga::CreateFromTexture(EngTexture* texture)
{
    if (!texture || !texture->IsCreated())
    {
        DebugError(ENG_FN, "Texture not ok");
        return 0;
    }
    // Create refuses an object that already has a block, so an existing picture is not
    // overwritten.
    if (!Create(texture->GetWidth(), texture->GetHeight(), 32)) return 0;
    if (!FillFromTexture(0, 0, -1, -1, texture, 0, 0, -1, -1, 0, 0, ETAT_COPY_2, 1.0f))
    {
        // Its pixels were never filled: an image of noise is worse than none.
        Destroy();
        return 0;
    }
    return 1;
}

char EngTga::FillFromTexture(int srcX, int srcY, int srcW, int srcH, EngTexture* texture, int dstX, int dstY, int dstW,
                             int dstH, char flipX, char flipY, _EngTgaAlphaType mode, float factor)
{
    if (!EngRenderIsDX9()) return 0;
    if (texture)
    {
        // Only exactly -1 stands for the full source side; other negative sizes go on and are
        // refused. For the destination, a negative size of whatever value means the full side.
        if (srcW == -1) srcW = texture->GetWidth();
        if (srcH == -1) srcH = texture->GetHeight();
    }
    if (dstW < 0) dstW = m_width;
    if (dstH < 0) dstH = m_height;
    return FillFromTexture_DX9(srcX, srcY, srcW, srcH, texture, dstX, dstY, dstW, dstH, flipX, flipY, mode, factor);
}

char EngTga::FillFromTexture_DX9(int srcX, int srcY, int srcW, int srcH, EngTexture* texture, int dstX, int dstY,
                                 int dstW, int dstH, char flipX, char flipY, _EngTgaAlphaType mode, float factor)
{
    if (!EngRenderGetBackend()) return 0;
    if (!texture || dstW < 1 || dstH < 1 || srcW < 1 || srcH < 1)
    {
        DebugError(ENG_FN, "Invalid parameters");
        return 0;
    }
    EngTextureDX9* half = texture->GetDX9();
    if (!half)
    {
        DebugError(ENG_FN, "No tex (dx9)");
        return 0;
    }
    int tw = texture->GetWidth(), th = texture->GetHeight();
    if (tw < 1 || th < 1 || !texture->IsCreated())
    {
        DebugError(ENG_FN, "Invalid texture");
        return 0;
    }
    if (!HoldsData())
    {
        DebugError(ENG_FN, "Invalid data");
        return 0;
    }
    // Negative corners are refused as well: they would reach outside both pictures.
    if (srcX < 0 || srcY < 0 || dstX < 0 || dstY < 0 || (long long)srcX + srcW > tw || (long long)srcY + srcH > th ||
        (long long)dstX + dstW > m_width || (long long)dstY + dstH > m_height)
    {
        DebugError(ENG_FN, "Invalid sizes");
        return 0;
    }
    _EngTextureGetPixelDataInfo info;
    // Once this has succeeded, DoneWithPixelData must be called before leaving; both returns
    // further down do so. A new return in between needs it too.
    if (!texture->PrepareToGetPixelData(&info)) return 0;
    const unsigned char* bits = texture->GetPixelDataBuffer(&info);
    if (!bits || (info.format != D3DFMT_A8R8G8B8 && info.format != D3DFMT_X8R8G8B8))
    {
        DebugError(ENG_FN, "Unsupported format: %d", (int)info.format);
        texture->DoneWithPixelData(&info);
        return 0;
    }
    // The top byte has no defined content in the X format, so texels read from it are forced to
    // alpha 255.
    const bool opaque = info.format == D3DFMT_X8R8G8B8;

    // Texels are sampled without mirroring first, each held inside the texture,
    // then mirrored about the whole texture.
    std::vector<int> columns((size_t)dstW), rows((size_t)dstH);
    // Unlike SampleTable, flipping here can move the window: with a texture 10 wide, srcX 2 and
    // srcW 4, columns 2 to 5 become 7 down to 4. The flag counts only when it is exactly 1.
    for (int i = 0; i < dstW; i++)
    {
        int c = srcX + (int)((long long)i * srcW / dstW);
        if (c > tw - 1) c = tw - 1;
        columns[(size_t)i] = flipX == 1 ? tw - 1 - c : c;
    }
    for (int j = 0; j < dstH; j++)
    {
        int r = srcY + (int)((long long)j * srcH / dstH);
        if (r > th - 1) r = th - 1;
        rows[(size_t)j] = flipY == 1 ? th - 1 - r : r;
    }

    for (int j = 0; j < dstH; j++)
    {
        // Rows are info.pitch bytes apart, which can be more than the width times four.
        const unsigned char* row = bits + (size_t)rows[(size_t)j] * info.pitch;
        EngUInt32* out = m_data + (size_t)(dstY + j) * m_width + dstX;
        for (int i = 0; i < dstW; i++)
        {
            EngUInt32 t;
            memcpy(&t, row + (size_t)columns[(size_t)i] * 4, 4);
            if (opaque) t |= 0xFF000000u;
            EngUInt32 d = out[i];
            int a = (int)A(t);
            switch (mode)
            {
            case ETAT_COPY:
            case ETAT_COLOUR:
                out[i] = (t & 0x00FFFFFFu) | (d & 0xFF000000u);
                break;
            case ETAT_COPY_2:
                out[i] = t;
                break;
            case ETAT_COPY_3:
                out[i] = (t & 0x00FFFFFFu) | ((EngUInt32)(255 - a) << 24);
                break;
            // The weight is alpha times factor times the strongest channel: alpha 200, factor 0.5
            // and a channel of 255 give 100. Texels with alpha 0 are skipped, so their colour has
            // no influence.
            case ETAT_BRIGHTEST:
                if (a) out[i] = TexelMix(t, d, (int)(a * factor * (float)Max3(R(t), G(t), B(t)) / 255.0f));
                break;
            // The same with the distance of the weakest channel from 255, so dark texels cover
            // most and white ones get weight 0.
            case ETAT_DARKEST:
                if (a) out[i] = TexelMix(t, d, (int)(a * factor * (float)(255 - Min3(R(t), G(t), B(t))) / 255.0f));
                break;
            default:
                if (a)
                {
                    int w;
                    // A factor strictly between 0 and 1 scales the alpha, and exactly -1 inverts
                    // it, so alpha 55 weighs 200. With other values, 0 among them, the texel's
                    // alpha is used unscaled.
                    if (factor > 0.0f && factor < 1.0f)
                        w = EngRoundFloat(a * factor);
                    else if (factor == -1.0f)
                        w = 255 - a;
                    else
                        w = a;
                    out[i] = TexelMix(t, d, w);
                }
                break;
            }
        }
    }
    texture->DoneWithPixelData(&info);
    return 1;
}

char EngTga::FillTexture(EngTexture* texture)
{
    if (!EngRenderIsDX9()) return 0;
    return FillTexture_DX9(texture);
}

char EngTga::FillTexture_DX9(EngTexture* texture)
{
    if (!texture || !texture->IsCreated() || !m_data)
    {
        DebugError(ENG_FN, "Invalid parameters");
        return 0;
    }
    if (!texture->GetDX9())
    {
        DebugError(ENG_FN, "No tex (dx9)");
        return 0;
    }
    int tw = texture->GetWidth(), th = texture->GetHeight();
    if (tw < 1 || th < 1)
    {
        DebugError(ENG_FN, "Invalid texure");
        return 0;
    }
    int depth = texture->GetBytesPerPixel() * 8;
    // Pixels are copied one to one with no scaling, so the sizes must agree exactly.
    if (tw != m_width || th != m_height || (depth != m_bpp && depth != 16))
    {
        DebugError(ENG_FN, "Incompatible texure and data");
        return 0;
    }
    _EngTextureGetPixelDataInfo info;
    if (!texture->PrepareToGetPixelData(&info)) return 0;
    unsigned char* bits = texture->GetPixelDataBuffer(&info);
    if (!bits || (info.format != D3DFMT_A8R8G8B8 && info.format != D3DFMT_X8R8G8B8))
    {
        DebugError(ENG_FN, "Unsupported format: %d", (int)info.format);
        texture->DoneWithPixelData(&info);
        return 0;
    }
    // Copied row by row because the texture's pitch may be larger than a packed row. The alpha
    // bytes go along unchanged.
    for (int y = 0; y < m_height; y++)
        memcpy(bits + (size_t)y * info.pitch, m_data + (size_t)y * m_width, (size_t)m_width * 4);
    texture->DoneWithPixelData(&info);
    return 1;
}

// ---------------------------------------------------------------- pixel operations

char EngTga::SetDataPartColour(int x, int y, int w, int h, float r, float g, float b, float a)
{
    // A negative size is replaced by the picture's own, which is meaningful only while there is a
    // block.
    if (!m_data && (w < 0 || h < 0))
    {
        DebugError(ENG_FN, "Invalid parameters");
        return 0;
    }
    // The full width fits only with x = 0, and the full height only with y = 0. A size of zero
    // passes the checks and paints nothing.
    if (w < 0) w = m_width;
    if (h < 0) h = m_height;
    if (!HoldsData() || x < 0 || x >= m_width || y < 0 || y >= m_height || (long long)x + w > m_width ||
        (long long)y + h > m_height)
    {
        DebugError(ENG_FN, "Invalid parameters");
        return 0;
    }
    // y counts rows up from the picture's bottom edge.
    EngUInt32 p = Pixel(ColourByte(r), ColourByte(g), ColourByte(b), ColourByte(a));
    // In a picture 100 high, y = 10 and h = 20 paint rows 70 to 89 of the block, whose row 0 is
    // the top.
    for (int row = m_height - y - h; row < m_height - y; row++)
    {
        EngUInt32* out = m_data + (size_t)row * m_width + x;
        for (int i = 0; i < w; i++)
            out[i] = p;
    }
    return 1;
}

char EngTga::InvertAlpha()
{
    if (!HoldsData())
    {
        DebugError(ENG_FN, "Invalid parameter");
        return 0;
    }
    size_t count = (size_t)m_width * m_height;
    // Flipping the eight alpha bits equals 255 minus alpha: 64 becomes 191. A second call restores
    // the picture.
    for (size_t i = 0; i < count; i++)
        m_data[i] ^= 0xFF000000u;
    return 1;
}

char EngTga::FadeAlpha(float factor)
{
    if (!HoldsData())
    {
        DebugError(ENG_FN, "Invalid parameter");
        return 0;
    }
    // A factor outside 0..1, or NaN, changes nothing and still counts as success.
    if (!(factor >= 0.0f && factor <= 1.0f)) return 1;
    size_t count = (size_t)m_width * m_height;
    for (size_t i = 0; i < count; i++)
    {
        // Truncated, so 255 at factor 0.5 becomes 127. The loss stays in the picture, and repeated
        // fades multiply.
        unsigned alpha = (unsigned)(factor * (float)A(m_data[i]));
        m_data[i] = (m_data[i] & 0x00FFFFFFu) | ((EngUInt32)alpha << 24);
    }
    return 1;
}

// The two pictures may differ in size: alpha is taken from the nearest source pixel at the same
// relative place, so a source 4 wide spreads over 8 columns as 0, 0, 1, 1, 2, 2, 3, 3. Colours are
// kept.
char EngTga::CopyAlphaFromOtherTga(EngTga* other)
{
    if (!other)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return 0;
    }
    if (!HoldsData() || !other->HoldsData())
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return 0;
    }
    int ow = other->m_width, oh = other->m_height;
    for (int y = 0; y < m_height; y++)
    {
        int oy = (int)((long long)y * oh / m_height);
        if (oy > oh - 1) oy = oh - 1;
        EngUInt32* out = m_data + (size_t)y * m_width;
        const EngUInt32* from = other->m_data + (size_t)oy * ow;
        for (int x = 0; x < m_width; x++)
        {
            int ox = (int)((long long)ow * x / m_width);
            if (ox > ow - 1) ox = ow - 1;
            out[x] = (out[x] & 0x00FFFFFFu) | (from[ox] & 0xFF000000u);
        }
    }
    return 1;
}

// ---------------------------------------------------------------- JPEG writing

namespace
{
// libjpeg's default error handling prints and calls exit(); ours jumps back to
// the writer, which abandons the file.
struct JpegErrorManager
{
    // Must stay the first member: libjpeg only knows a pointer to this part, and JpegErrorExit
    // casts it back to the whole structure.
    jpeg_error_mgr base;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that this handler does not return. The text is formatted first, while cinfo is
// still intact, and the jump is valid only while Compress is running.
void JpegErrorExit(j_common_ptr cinfo)
{
    JpegErrorManager* manager = (JpegErrorManager*)cinfo->err;
    (*cinfo->err->format_message)(cinfo, manager->message);
    longjmp(manager->jump, 1);
}

// Warnings and other messages are dropped instead of being printed to stderr.
void JpegOutputMessage(j_common_ptr) {}

// The compressed bytes go straight into the file being replaced; a write the
// system refuses (a full disk) is a libjpeg error like any other.
struct JpegFileDestination
{
    // First member for the same reason as in JpegErrorManager: the callbacks cast cinfo->dest
    // back.
    jpeg_destination_mgr base;
    // Borrowed from EngJpegWriteFileFromBuffer, which must keep the file open until Compress has
    // returned.
    EngFile* file;
    JOCTET buffer[16384];
};

void JpegInitDestination(j_compress_ptr cinfo)
{
    JpegFileDestination* dest = (JpegFileDestination*)cinfo->dest;
    dest->base.next_output_byte = dest->buffer;
    dest->base.free_in_buffer = sizeof(dest->buffer);
}

// Called when the buffer is full. The whole buffer is written regardless of free_in_buffer, as
// libjpeg expects, and TRUE tells it to go on with the emptied buffer.
boolean JpegEmptyOutputBuffer(j_compress_ptr cinfo)
{
    JpegFileDestination* dest = (JpegFileDestination*)cinfo->dest;
    if (!dest->file->Write(dest->buffer, (EngUInt32)sizeof(dest->buffer))) ERREXIT(cinfo, JERR_FILE_WRITE);
    dest->base.next_output_byte = dest->buffer;
    dest->base.free_in_buffer = sizeof(dest->buffer);
    return TRUE;
}

void JpegTermDestination(j_compress_ptr cinfo)
{
    JpegFileDestination* dest = (JpegFileDestination*)cinfo->dest;
    // What remains is the buffer size less the free part: with 16000 of 16384 bytes free, 384 are
    // written.
    EngUInt32 left = (EngUInt32)(sizeof(dest->buffer) - dest->base.free_in_buffer);
    if (left && !dest->file->Write(dest->buffer, left)) ERREXIT(cinfo, JERR_FILE_WRITE);
}

// Runs the compressor; false after a libjpeg error, whose text is then in manager.message.
bool Compress(jpeg_compress_struct* cinfo, JpegErrorManager* manager, JpegFileDestination* dest, int quality, int dpi,
              unsigned width, unsigned height, const unsigned char* rgb)
{
    // An error in the calls below lands here a second time with a nonzero value. The destination
    // and the file belong to the caller, so the jump skips no destructor in this function.
    if (setjmp(manager->jump))
    {
        jpeg_destroy_compress(cinfo);
        return false;
    }
    jpeg_create_compress(cinfo);
    // Has to follow jpeg_create_compress, which clears the structure apart from a few fields such
    // as err.
    cinfo->dest = &dest->base;
    cinfo->image_width = width;
    cinfo->image_height = height;
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    // Needs in_color_space to be set already, and resets the density and quality settings, so
    // those come after it.
    jpeg_set_defaults(cinfo);
    if (dpi > 0)
    {
        // Unit 1 is dots per inch. The field has 16 bits, so larger values are held to 65535; with
        // zero or less the libjpeg default stays.
        cinfo->density_unit = 1;
        cinfo->X_density = (UINT16)(dpi > 65535 ? 65535 : dpi);
        cinfo->Y_density = cinfo->X_density;
    }
    jpeg_set_quality(cinfo, quality, TRUE);
    jpeg_start_compress(cinfo, TRUE);
    size_t stride = (size_t)width * 3;
    // jpeg_write_scanlines advances next_scanline itself, which is what ends the loop.
    while (cinfo->next_scanline < cinfo->image_height)
    {
        JSAMPROW row = (JSAMPROW)(rgb + (size_t)cinfo->next_scanline * stride);
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    jpeg_destroy_compress(cinfo);
    return true;
}
} // namespace

// JPEG has no alpha, so that byte is dropped and the colour is written as stored, even for clear
// pixels.
char EngJpegSaveToFileFromTga(const char* path, EngTga* tga, int quality, int dpi)
{
    if (!path || !path[0] || !tga || !tga->m_data)
    {
        DebugError(ENG_FN, "Invalid Parameters");
        return 0;
    }
    if (tga->m_bpp != 32)
    {
        DebugError(ENG_FN, "Invalid data Bpp (%d)", tga->m_bpp);
        return 0;
    }
    size_t count = (size_t)tga->m_width * (size_t)tga->m_height;
    // The extra byte keeps the request above zero, so a null result does mean that memory ran out.
    unsigned char* rgb = (unsigned char*)malloc(count * 3 + 1);
    if (!rgb)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
        return 0;
    }
    for (size_t i = 0; i < count; i++)
    {
        EngUInt32 p = tga->m_data[i];
        rgb[i * 3] = (unsigned char)R(p);
        rgb[i * 3 + 1] = (unsigned char)G(p);
        rgb[i * 3 + 2] = (unsigned char)B(p);
    }
    char result = EngJpegWriteFileFromBuffer(path, quality, dpi, (unsigned)tga->m_width, (unsigned)tga->m_height, rgb);
    free(rgb);
    return result;
}

// The buffer must hold width x height x 3 bytes, red first, with rows packed from the top. It is
// only read and stays the caller's.
char EngJpegWriteFileFromBuffer(const char* path, int quality, int dpi, unsigned width, unsigned height,
                                unsigned char* rgb)
{
    if (!path || !path[0] || !rgb)
    {
        DebugError(ENG_FN, "Invalid Parameters");
        return 0;
    }
    // Written beside the old file and renamed over it only when whole.
    EngFile file;
    if (!file.CreateForReplacing(path, 0))
    {
        DebugError(ENG_FN, "Cannot open file %s", path);
        return 0;
    }
    jpeg_compress_struct cinfo;
    JpegErrorManager manager;
    manager.message[0] = 0;
    // jpeg_std_error fills in the default handlers, so the two replacements must be set after it.
    cinfo.err = jpeg_std_error(&manager.base);
    manager.base.error_exit = JpegErrorExit;
    manager.base.output_message = JpegOutputMessage;
    // On the heap because of its 16 KB buffer; nothrow makes a failure show up as null.
    JpegFileDestination* dest = new (std::nothrow) JpegFileDestination;
    if (!dest)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
        return 0;
    }
    dest->file = &file;
    dest->base.init_destination = JpegInitDestination;
    dest->base.empty_output_buffer = JpegEmptyOutputBuffer;
    dest->base.term_destination = JpegTermDestination;
    bool compressed = Compress(&cinfo, &manager, dest, quality, dpi, width, height, rgb);
    // Reached after success and error alike, since Compress turns the jump into an ordinary
    // return.
    delete dest;
    if (!compressed)
    {
        DebugError(ENG_FN, "Could not write JPEG file %s (%s)", path, manager.message);
        return 0; // the file object abandons the replacement
    }
    return file.FinishReplacing() ? 1 : 0;
}
