#pragma once
// Images in main memory: 32-bit pixels (alpha << 24 | red << 16 | green << 8 |
// blue, so bytes blue, green, red, alpha), row 0 at the top. They are read from
// and written to uncompressed true-colour TGA files, copied to and from
// textures, composed from one another with scaling, mirroring and blending, and
// written out as JPEG files.
//
// Every operation gives 1 on success and 0 on failure, logged once. Images are
// at most ENG_TGA_MAX_SIDE pixels a side, so that a forged file header cannot
// make the program allocate gigabytes.
#include "EngTypes.h"

class EngTexture;

#define ENG_TGA_MAX_SIDE 16384

// How a source pixel is combined with the image pixel it lands on. Composing
// from images and reading from textures give some of them different meanings.
enum _EngTgaAlphaType : EngInt32
{
    ETAT_COPY = 0,             // the source pixel, alpha included
    ETAT_COLOUR = 1,           // the source colour; the image's alpha stays
    ETAT_COPY_2 = 2,           // from textures: colour and alpha
    ETAT_COPY_3 = 3,           // from textures: colour, inverted alpha
    ETAT_BLEND = 4,            // blend by the source alpha
    ETAT_LIGHTNESS = 5,        // blend by the source's lightness where it is light
    ETAT_DARKNESS = 6,         // blend by the source's darkness, most of it counting as full
    ETAT_LIGHTNESS_ALL = 7,    // blend by the source's lightness
    ETAT_DARKNESS_ALL = 8,     // blend by the source's darkness
    ETAT_BLEND_SKIP_CLEAR = 9, // skip clear source pixels, copy opaque ones, blend the rest
    ETAT_BRIGHTEST = 10,       // from textures: blend by alpha times the brightest channel
    ETAT_DARKEST = 11,         // from textures: blend by alpha times the darkness
    ETAT_SHADE = 12,           // shade by the source's darkest channel, take its alpha
};

class EngTga
{
  public:
    EngTga();
    ~EngTga();
    EngTga(const EngTga&) = delete;
    EngTga& operator=(const EngTga&) = delete;

    char Create(int width, int height, int bits);
    char CreateWithColour(int width, int height, int bits, float r, float g, float b, float a);
    void Destroy();

    char LoadFromFile(const char* path, char create);
    char SaveToFile(const char* path);

    char CreateFromOtherTga(EngTga* other, char create);
    char CreateFromTwiceSizeData(EngTga* other, char create);
    char CreateFromTexture(EngTexture* texture);
    char FillFromTexture(int srcX, int srcY, int srcW, int srcH, EngTexture* texture, int dstX, int dstY, int dstW,
                         int dstH, char flipX, char flipY, _EngTgaAlphaType mode, float factor);
    char FillTexture(EngTexture* texture);

    char FillFromOtherTga(int srcX, int srcY, int srcW, int srcH, EngTga* other, int dstX, int dstY, int dstW, int dstH,
                          char flipX, char flipY, _EngTgaAlphaType mode, char alphaOnly, float factor,
                          char invertFactor);
    char FillFromData(int srcWidth, int srcHeight, int srcBits, int srcX, int srcY, int srcW, int srcH,
                      const unsigned char* srcData, int dstX, int dstY, int dstW, int dstH, char flipX, char flipY,
                      _EngTgaAlphaType mode, char alphaOnly, float factor, char invertFactor);

    char SetDataPartColour(int x, int y, int w, int h, float r, float g, float b, float a);
    char InvertAlpha();
    char FadeAlpha(float factor);
    char CopyAlphaFromOtherTga(EngTga* other);

    EngUInt32* m_data; // m_width x m_height pixels, rows packed; null when empty; C heap
    int m_width;
    int m_height;
    int m_bpp;  // 32 for every image that holds data
    int m_size; // bytes of data

  private:
    char FillFromTexture_DX9(int srcX, int srcY, int srcW, int srcH, EngTexture* texture, int dstX, int dstY, int dstW,
                             int dstH, char flipX, char flipY, _EngTgaAlphaType mode, float factor);
    char FillTexture_DX9(EngTexture* texture);
    bool HoldsData() const;
};

// Writes the image as a JPEG file (its alpha dropped) at the given quality and,
// when dpi > 0, that density.
char EngJpegSaveToFileFromTga(const char* path, EngTga* tga, int quality, int dpi);
// Writes packed red, green, blue rows, top row first, as a JPEG file.
char EngJpegWriteFileFromBuffer(const char* path, int quality, int dpi, unsigned width, unsigned height,
                                unsigned char* rgb);
