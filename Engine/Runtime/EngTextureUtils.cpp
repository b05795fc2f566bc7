// Pixel services on textures and raw pixel buffers (no device needed).
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "EngDebug.h"
#include "EngMemory.h"
#include "EngTexture.h"

// The extension is found by position, not by searching: the dot must stand four or five characters
// from the end, so only three- and four-letter extensions are recognised. A null name, one shorter
// than four characters or an extension not listed gives ETFE_NONE. For "dat" the caller's
// typeForDat is returned unchanged.
_EngTextureFileExt EngTexture_GetFileExtTypeFromFilename(const char* name, _EngTextureFileExt typeForDat)
{
    if (!name) return ETFE_NONE;
    size_t length = strlen(name);
    if (length < 4) return ETFE_NONE;
    const char* ext = nullptr;
    // For "a.jpeg", of length 6, index 2 holds 'j', so the second test finds the dot at index 1
    // and ext points at "jpeg". The length check there keeps the index from going below zero for a
    // four-character name.
    if (name[length - 4] == '.')
        ext = name + length - 3;
    else if (length >= 5 && name[length - 5] == '.')
        ext = name + length - 4;
    if (!ext) return ETFE_NONE;
    if (!strcasecmp(ext, "bmp")) return ETFE_BMP;
    if (!strcasecmp(ext, "tga")) return ETFE_TGA;
    if (!strcasecmp(ext, "jpg") || !strcasecmp(ext, "jpeg")) return ETFE_JPG;
    if (!strcasecmp(ext, "png")) return ETFE_PNG;
    if (!strcasecmp(ext, "gif")) return ETFE_GIF;
    if (!strcasecmp(ext, "dds")) return ETFE_DDS;
    if (!strcasecmp(ext, "dat")) return typeForDat;
    return ETFE_NONE;
}

// Types 3 to 5 take alpha from the strongest channel (high), so dark pixels turn transparent;
// types 6 to 8 take it from the weakest (low), so pixels near white do. The counters are static,
// so the limits on log lines hold for the whole run, not per picture.
unsigned char EngTexture_GetPixelAlphaFromBrightness(char type, unsigned char r, unsigned char g, unsigned char b)
{
    static int file_reports = 0, unknown_reports = 0;
    int high = r > g ? r : g;
    high = high > b ? high : b;
    int low = r < g ? r : g;
    low = low < b ? low : b;
    switch (type)
    {
    case 0:
        return 255;
    case 1:
        return 0;
    case 2:
        if (file_reports < 20)
        {
            file_reports++;
            DebugError(ENG_FN, "Alpha from file specified");
        }
        return 0;
    case 3:
        return (unsigned char)high;
    case 4:
        // Between the two limits alpha is a ramp: high 32 gives 0, 48 gives 128 and 63 gives 248.
        // The tests must come first, because outside that range the product would not fit a byte.
        if (high >= 64) return 255;
        if (high < 32) return 0;
        return (unsigned char)(high * 8 - 256);
    case 5:
        return high >= 32 ? 255 : (unsigned char)(high * 8);
    case 6:
        return (unsigned char)(255 - low);
    case 7:
        // The same kind of ramp, falling: low 192 gives 248 and 223 gives 0.
        if (low < 192) return 255;
        if (low >= 224) return 0;
        return (unsigned char)((223 - low) * 8);
    case 8:
        // Here the ramp ends at white itself: low 224 gives 248, and only 255 in all three
        // channels gives 0.
        return low < 224 ? 255 : (unsigned char)((255 - low) * 8);
    case 9:
        return 255;
    default:
        if (unknown_reports < 5)
        {
            unknown_reports++;
            DebugError(ENG_FN, "Unknown alpha type %d", type);
        }
        return 0;
    }
}

namespace
{
// Widens 4 bits to 8 so that both ends are exact: 15 gives 255 and 1 gives 31. Zero is a case of
// its own because the formula would turn it into 15.
unsigned char Nibble(unsigned n)
{
    return n ? (unsigned char)(n * 16 + 15) : 0;
}
} // namespace

// Unpacks one 16-bit texel into byte channels. An output pointer may be null when that channel is
// not wanted, and an unsupported format leaves the outputs untouched. Five- and six-bit channels
// are only shifted up, so full red in 5-6-5 (0xF800) comes out as 248, not 255.
bool EngTextureDX9_GetColPartsFromBit16(_EngTextureBit16 texel, _D3DFORMAT format, unsigned char* r, unsigned char* g,
                                        unsigned char* b, unsigned char* a)
{
    unsigned v = texel.low | (texel.high << 8);
    unsigned char cr, cg, cb, ca;
    switch (format)
    {
    case D3DFMT_R5G6B5:
        cr = ((v >> 11) & 0x1F) * 8;
        cg = ((v >> 5) & 0x3F) * 4;
        cb = (v & 0x1F) * 8;
        ca = 255;
        break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        cr = ((v >> 10) & 0x1F) * 8;
        cg = ((v >> 5) & 0x1F) * 8;
        cb = (v & 0x1F) * 8;
        ca = (v & 0x8000) ? 255 : 0;
        break;
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A4R4G4B4:
        cr = Nibble((v >> 8) & 0xF);
        cg = Nibble((v >> 4) & 0xF);
        cb = Nibble(v & 0xF);
        ca = Nibble((v >> 12) & 0xF);
        break;
    default:
        DebugError(ENG_FN, "Format not supported: %d", (int)format);
        return false;
    }
    if (r) *r = cr;
    if (g) *g = cg;
    if (b) *b = cb;
    if (a) *a = ca;
    return true;
}

// The reverse of EngTextureDX9_GetColPartsFromBit16. The low bits are dropped, not rounded: red
// 255 is stored as 31 and reads back as 248, while a value that came from unpacking packs to the
// same bits again. With a null texel the call only tells whether the format is supported.
bool EngTextureDX9_SetBit16FromColParts(unsigned char r, unsigned char g, unsigned char b, unsigned char a,
                                        _D3DFORMAT format, _EngTextureBit16* texel)
{
    unsigned v;
    switch (format)
    {
    case D3DFMT_R5G6B5:
        v = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
        break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        // One bit of alpha remains, so 128 and above count as opaque and 127 and below as clear.
        v = ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        break;
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A4R4G4B4:
        v = ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
        break;
    default:
        DebugError(ENG_FN, "Format not supported: %d", (int)format);
        return false;
    }
    if (texel)
    {
        texel->low = (unsigned char)(v & 0xFF);
        texel->high = (unsigned char)(v >> 8);
    }
    return true;
}

namespace
{
// Halves a buffer of pixels of the given byte size. The destination is read as
// dstW x dstH; source indices stay inside the source whatever sizes are given.
bool ReducePixels(const char* caller, int bytes, int srcW, int srcH, const unsigned char* src, int dstW, int dstH,
                  unsigned char* dst)
{
    if (srcW < 1 || srcH < 1 || dstW < 1 || dstH < 1 || !src || !dst)
    {
        DebugErrorCode(caller, ENG_RESULT_BAPA);
        return false;
    }
    // With neither side smaller there is nothing to average. The source is still copied to the top
    // left of the destination, so false here does not mean that dst was left alone.
    if (dstW >= srcW && dstH >= srcH)
    {
        DebugError(caller, "Nothing to do.");
        for (int y = 0; y < srcH; y++)
            memcpy(dst + (size_t)y * dstW * bytes, src + (size_t)y * srcW * bytes, (size_t)srcW * bytes);
        return false;
    }
    // The step is a fixed two source pixels on a side that shrinks, not srcW / dstW. A width of
    // 100 reduced to 10 would therefore average columns 0 to 19 only; callers should pass half
    // sizes.
    bool half_w = dstW < srcW, half_h = dstH < srcH;
    int out_w = half_w ? dstW : srcW, out_h = half_h ? dstH : srcH;
    // The clamp matters when a half size was rounded up: for 5 columns reduced to 3, the last pair
    // is columns 4 and 5, and 5 is read as 4.
    auto at = [&](int x, int y)
    {
        if (x >= srcW) x = srcW - 1;
        if (y >= srcH) y = srcH - 1;
        return src + ((size_t)y * srcW + x) * bytes;
    };
    for (int y = 0; y < out_h; y++)
    {
        for (int x = 0; x < out_w; x++)
        {
            unsigned char* out = dst + ((size_t)y * dstW + x) * bytes;
            int sx = half_w ? x * 2 : x, sy = half_h ? y * 2 : y;
            for (int c = 0; c < bytes; c++)
            {
                if (half_w && half_h)
                {
                    // Each stage truncates, so the result can be one below the plain mean: 1, 0,
                    // 1, 2 give 0 and 1, then 0, where the mean is 1.
                    int top = (at(sx, sy)[c] + at(sx + 1, sy)[c]) >> 1;
                    int bottom = (at(sx, sy + 1)[c] + at(sx + 1, sy + 1)[c]) >> 1;
                    out[c] = (unsigned char)((top + bottom) >> 1);
                }
                else if (half_w)
                    out[c] = (unsigned char)((at(sx, sy)[c] + at(sx + 1, sy)[c]) >> 1);
                else
                    out[c] = (unsigned char)((at(sx, sy)[c] + at(sx, sy + 1)[c]) >> 1);
            }
        }
    }
    return true;
}

// Halves the picture repeatedly until both sides fit: 3000x500 with a limit of 1024 becomes
// 1500x250, then 750x125. parms->data must come from EngMalloc, since it is freed here and
// replaced; other copies of the old pointer are stale afterwards.
bool ReduceIfNeeded(const char* caller, int bytes, _EngTextureReduceTextureDataSizeParms* parms, int maxSize)
{
    if (!parms || !parms->data || parms->width < 1 || parms->height < 1)
    {
        DebugErrorCode(caller, ENG_RESULT_BAPA);
        return false;
    }
    // Sides stop shrinking at 1, so a limit of zero or less would keep the loop running forever.
    if (maxSize <= 0)
    {
        DebugError(caller, "No max texture size.");
        return false;
    }
    while (parms->width > maxSize || parms->height > maxSize)
    {
        int w = parms->width / 2, h = parms->height / 2;
        if (w < 1) w = 1;
        if (h < 1) h = 1;
        DebugNoteWithCaller(caller, "Reducing size to %dx%d as %dx%d is too big (%d).", w, h, parms->width,
                            parms->height, maxSize);
        // The new buffer is obtained before the old one is released. If that fails, parms still
        // describes the last complete picture, possibly already reduced by earlier rounds.
        unsigned char* smaller = (unsigned char*)EngMalloc((EngUInt32)((size_t)w * h * bytes), caller, 0);
        if (!smaller) return false;
        ReducePixels(caller, bytes, parms->width, parms->height, parms->data, w, h, smaller);
        EngFree(parms->data, 0, caller);
        parms->data = smaller;
        parms->width = w;
        parms->height = h;
    }
    return true;
}
} // namespace

// Four bytes per pixel. The channels are averaged separately, so their order does not matter; rows
// must be packed without padding.
bool EngTexture_ReducePixelsDataSize(int srcW, int srcH, const unsigned char* src, int dstW, int dstH,
                                     unsigned char* dst)
{
    return ReducePixels(ENG_FN, 4, srcW, srcH, src, dstW, dstH, dst);
}

bool EngTexture_ReduceRGBPixelsDataSize(int srcW, int srcH, const unsigned char* src, int dstW, int dstH,
                                        unsigned char* dst)
{
    return ReducePixels(ENG_FN, 3, srcW, srcH, src, dstW, dstH, dst);
}

bool EngTexture_ReduceTextureDataSizeIfNeeded(_EngTextureReduceTextureDataSizeParms* parms, int maxSize)
{
    return ReduceIfNeeded(ENG_FN, 4, parms, maxSize);
}

bool EngTexture_Reduce24BitTextureDataSizeIfNeeded(_EngTextureReduceTextureDataSizeParms* parms, int maxSize)
{
    return ReduceIfNeeded(ENG_FN, 3, parms, maxSize);
}

const char* EngTextureDX9_GetFormatName(_D3DFORMAT format)
{
    // One buffer serves all calls, so the next call overwrites the text returned by the previous
    // one. Copy it if two names are needed at once.
    static char buffer[32];
    const char* name = "???";
    switch (format)
    {
#define ENG_FORMAT_NAME(f)                                                                                             \
    case f:                                                                                                            \
        name = #f;                                                                                                     \
        break;
        ENG_FORMAT_NAME(D3DFMT_UNKNOWN)
        ENG_FORMAT_NAME(D3DFMT_R8G8B8)
        ENG_FORMAT_NAME(D3DFMT_A8R8G8B8)
        ENG_FORMAT_NAME(D3DFMT_X8R8G8B8)
        ENG_FORMAT_NAME(D3DFMT_R5G6B5)
        ENG_FORMAT_NAME(D3DFMT_X1R5G5B5)
        ENG_FORMAT_NAME(D3DFMT_A1R5G5B5)
        ENG_FORMAT_NAME(D3DFMT_A4R4G4B4)
        ENG_FORMAT_NAME(D3DFMT_R3G3B2)
        ENG_FORMAT_NAME(D3DFMT_A8)
        ENG_FORMAT_NAME(D3DFMT_A8R3G3B2)
        ENG_FORMAT_NAME(D3DFMT_X4R4G4B4)
        ENG_FORMAT_NAME(D3DFMT_A2B10G10R10)
        ENG_FORMAT_NAME(D3DFMT_A8B8G8R8)
        ENG_FORMAT_NAME(D3DFMT_X8B8G8R8)
        ENG_FORMAT_NAME(D3DFMT_G16R16)
        ENG_FORMAT_NAME(D3DFMT_A2R10G10B10)
        ENG_FORMAT_NAME(D3DFMT_A16B16G16R16)
        ENG_FORMAT_NAME(D3DFMT_A8P8)
        ENG_FORMAT_NAME(D3DFMT_P8)
        ENG_FORMAT_NAME(D3DFMT_L8)
        ENG_FORMAT_NAME(D3DFMT_A8L8)
        ENG_FORMAT_NAME(D3DFMT_A4L4)
        ENG_FORMAT_NAME(D3DFMT_V8U8)
        ENG_FORMAT_NAME(D3DFMT_L6V5U5)
        ENG_FORMAT_NAME(D3DFMT_X8L8V8U8)
        ENG_FORMAT_NAME(D3DFMT_Q8W8V8U8)
        ENG_FORMAT_NAME(D3DFMT_V16U16)
        ENG_FORMAT_NAME(D3DFMT_A2W10V10U10)
        ENG_FORMAT_NAME(D3DFMT_UYVY)
        ENG_FORMAT_NAME(D3DFMT_R8G8_B8G8)
        ENG_FORMAT_NAME(D3DFMT_YUY2)
        ENG_FORMAT_NAME(D3DFMT_G8R8_G8B8)
        ENG_FORMAT_NAME(D3DFMT_DXT1)
        ENG_FORMAT_NAME(D3DFMT_DXT2)
        ENG_FORMAT_NAME(D3DFMT_DXT3)
        ENG_FORMAT_NAME(D3DFMT_DXT4)
        ENG_FORMAT_NAME(D3DFMT_DXT5)
        ENG_FORMAT_NAME(D3DFMT_D16_LOCKABLE)
        ENG_FORMAT_NAME(D3DFMT_D32)
        ENG_FORMAT_NAME(D3DFMT_D15S1)
        ENG_FORMAT_NAME(D3DFMT_D24S8)
        ENG_FORMAT_NAME(D3DFMT_D24X8)
        ENG_FORMAT_NAME(D3DFMT_D24X4S4)
        ENG_FORMAT_NAME(D3DFMT_D16)
        ENG_FORMAT_NAME(D3DFMT_L16)
        ENG_FORMAT_NAME(D3DFMT_D32F_LOCKABLE)
        ENG_FORMAT_NAME(D3DFMT_D24FS8)
        ENG_FORMAT_NAME(D3DFMT_VERTEXDATA)
        ENG_FORMAT_NAME(D3DFMT_INDEX16)
        ENG_FORMAT_NAME(D3DFMT_INDEX32)
        ENG_FORMAT_NAME(D3DFMT_Q16W16V16U16)
        ENG_FORMAT_NAME(D3DFMT_MULTI2_ARGB8)
        ENG_FORMAT_NAME(D3DFMT_R16F)
        ENG_FORMAT_NAME(D3DFMT_G16R16F)
        ENG_FORMAT_NAME(D3DFMT_A16B16G16R16F)
        ENG_FORMAT_NAME(D3DFMT_R32F)
        ENG_FORMAT_NAME(D3DFMT_G32R32F)
        ENG_FORMAT_NAME(D3DFMT_A32B32G32R32F)
        ENG_FORMAT_NAME(D3DFMT_CxV8U8)
#undef ENG_FORMAT_NAME
    default:
        break;
    }
    snprintf(buffer, sizeof(buffer), "%s", name);
    return buffer;
}
