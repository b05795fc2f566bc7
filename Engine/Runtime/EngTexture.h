#pragma once
// The engine's device-neutral texture: a handle whose graphics (the device
// texture and the quad that draws it) live in its Direct3D 9 half, made on first
// use while the renderer kind is 1. Every operation does nothing, and gives
// false or 0, without that half. A texture keeps no record of its source: its
// owner loads it again after every device creation.
//
// Also the pixel services used on textures and raw pixel buffers: alpha from
// brightness, 16-bit texels, halving of pixel buffers, format names and image
// types from file names.
#include "EngTypes.h"
#include "PlatD3DFormat.h"

struct _Dimension;
struct _ColourRGBA;
struct _Vector3d;
class EngTextureDX9;

enum _EngTextureFileExt : EngInt32
{
    ETFE_NONE = 0,
    ETFE_BMP = 1,
    ETFE_TGA = 2,
    ETFE_JPG = 3,
    ETFE_PNG = 4,
    ETFE_GIF = 5,
    ETFE_DDS = 6,
};

// A lock of a texture's pixels: level 0, all of it.
struct _EngTextureGetPixelDataInfo
{
    _D3DFORMAT format;
    int pitch;           // bytes per row
    unsigned char* bits; // first byte of row 0; null when not locked
};

struct _EngTextureBit16
{
    unsigned char low, high;
};

struct _EngTextureRGBPixel
{
    unsigned char r, g, b;
};

struct _EngTextureReduceTextureDataSizeParms
{
    int width;
    int height;
    unsigned char* data; // owned (EngMalloc); replaced by the reduction
};

class EngTexture
{
  public:
    EngTexture(const char* name = nullptr, char noConstruct = 0);
    ~EngTexture();
    EngTexture(const EngTexture&) = delete;
    EngTexture& operator=(const EngTexture&) = delete;

    char Construct();

    char LoadFromFile(const char* path, char alpha, char alphaType, char unused = 0);
    char LoadFromFileUsingExt(const char* path, char alpha, char alphaType, _EngTextureFileExt typeForDat,
                              char unused = 0);
    char CreateEmptyTexture(int* width, int* height, char alpha);
    char CreateEmptyTexture2D(int* width, int* height, char alpha);
    void Destroy();
    char IsCreated();
    int GetWidth();
    int GetHeight();
    int GetBytesPerPixel();

    char IsLoadToMemorySupported();
    char LoadFromFileToMemory(const char* path, char alpha, char alphaType);
    char LoadFromTextureInMemory();
    char IsTextureLoadedToMemory();
    char LoadFromFileAndShrinkToHalfSize(const char* path, char alpha, char alphaType);

    void PositionPure(float x, float y, float w, float h);
    void PositionPureFromDimension(const _Dimension* d);
    void PositionRatioed(float x, float y, float w, float h);
    void PositionRatioedFromInts(int x, int y, int w, int h);
    void PositionRatioedFromDimension(const _Dimension* d);
    void PositionRatioedAndDraw(const _Dimension* d);
    void SetPositions3d(char plane, const _Vector3d* a, const _Vector3d* b);

    void SetTextureCoordinates(float uLeft, float vTop, float uRight, float vBottom);
    void SetTextureCoordinatesFromDimension(const _Dimension* d);
    void SetColour(float r, float g, float b, float a);
    void SetColourFromStruct(const _ColourRGBA* colour);
    void SetAlpha(float a);
    void SetNormal(float x, float y, float z);

    void Draw();
    void DrawWithColour(float r, float g, float b, float a);
    void DrawWithTextureCoordinates(float uLeft, float vTop, float uRight, float vBottom);
    void DrawWithTextureCoordinatesFromDimension(const _Dimension* d);
    void DrawWithTextureCoordinatesAndColour(float uLeft, float vTop, float uRight, float vBottom, float r, float g,
                                             float b, float a);
    void DrawWithTextureCoordinatesAndColourAlt(float uLeft, float vTop, float uRight, float vBottom, float r, float g,
                                                float b, float a);
    void DrawWithTextureCoordinatesAndColourStruct(float uLeft, float vTop, float uRight, float vBottom,
                                                   const _ColourRGBA* colour);
    void DrawWithTextureCoordinatesFromDimensionAndColour(const _Dimension* d, float r, float g, float b, float a);
    void DrawInNineParts(float borderW, float borderH, float borderU, float borderV, char drawCentre);
    void DrawInPartsHorzPure(float partW, float partU, char drawMiddle);

    char FillAreaWithColour(int x, int y, int w, int h, float r, float g, float b, float a);
    void SetDx9D3dDeviceTextureToTexture();
    void Set3dDrawDir(char direction);

    char PrepareToGetPixelData(_EngTextureGetPixelDataInfo* info, char unused1 = 0, char unused2 = 0);
    char GetPixelData(_EngTextureGetPixelDataInfo* info, int x, int y, unsigned char* r, unsigned char* g,
                      unsigned char* b, unsigned char* a);
    char SetPixelData(_EngTextureGetPixelDataInfo* info, int x, int y, unsigned char r, unsigned char g,
                      unsigned char b, unsigned char a);
    unsigned char* GetPixelDataBuffer(_EngTextureGetPixelDataInfo* info);
    char UpdateFromPixelData(_EngTextureGetPixelDataInfo* info);
    void DoneWithPixelData(_EngTextureGetPixelDataInfo* info);
    char SetTextureFromExternalPixelDataBuffer(const unsigned char* buffer, char is32Bit);

    // The Direct3D 9 half (null before the first operation that needs it).
    EngTextureDX9* GetDX9() { return m_dx9; }

  private:
    char Create();
    EngTextureDX9* Half();

    EngTextureDX9* m_dx9 = nullptr;
};

_EngTextureFileExt EngTexture_GetFileExtTypeFromFilename(const char* name, _EngTextureFileExt typeForDat);
unsigned char EngTexture_GetPixelAlphaFromBrightness(char type, unsigned char r, unsigned char g, unsigned char b);
bool EngTextureDX9_GetColPartsFromBit16(_EngTextureBit16 texel, _D3DFORMAT format, unsigned char* r, unsigned char* g,
                                        unsigned char* b, unsigned char* a);
bool EngTextureDX9_SetBit16FromColParts(unsigned char r, unsigned char g, unsigned char b, unsigned char a,
                                        _D3DFORMAT format, _EngTextureBit16* texel);
bool EngTexture_ReducePixelsDataSize(int srcW, int srcH, const unsigned char* src, int dstW, int dstH,
                                     unsigned char* dst);
bool EngTexture_ReduceRGBPixelsDataSize(int srcW, int srcH, const unsigned char* src, int dstW, int dstH,
                                        unsigned char* dst);
bool EngTexture_ReduceTextureDataSizeIfNeeded(_EngTextureReduceTextureDataSizeParms* parms, int maxSize);
bool EngTexture_Reduce24BitTextureDataSizeIfNeeded(_EngTextureReduceTextureDataSizeParms* parms, int maxSize);
const char* EngTextureDX9_GetFormatName(_D3DFORMAT format);
