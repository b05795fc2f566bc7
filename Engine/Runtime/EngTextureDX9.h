#pragma once
// The Direct3D 9 half of EngTexture: the device texture with its pixels and the
// quad that draws it. Pictures keep the size of their file (no rounding up to
// powers of two); every texture is 32 bits a pixel, with an alpha channel
// (A8R8G8B8) or without (X8R8G8B8).
#include "EngTexture.h"
#include "EngVertexBufferDX9.h"
#include "PlatRender.h"

// The back-end texture of a device texture, by the serial number it got when
// it was made; 0 once that texture was released or its device is gone. Serial
// numbers are never used twice, so a holder of one can never reach a texture
// that replaced the one it was given.
PlatTextureHandle EngTextureDX9_GetDeviceTexture(EngUInt32 serial);
// Called as the device goes: every device texture of it is gone.
void EngTextureDX9_DeviceReleased();

class EngTextureDX9
{
  public:
    explicit EngTextureDX9(EngTexture* owner);
    ~EngTextureDX9();
    EngTextureDX9(const EngTextureDX9&) = delete;
    EngTextureDX9& operator=(const EngTextureDX9&) = delete;

    char DoLoadFromFile(const char* path, char alpha, char alphaType);
    char DoCreateEmptyTexture(int* width, int* height, char alpha, char is2D);
    char DoFinaliseTextureCreation(int width, int height, int bitDepth, _D3DFORMAT format, char is2D);
    void Destroy();

    char IsCreated() const { return m_created; }
    int GetWidth() const { return m_texture_width; }
    int GetHeight() const { return m_texture_height; }
    int GetBitDepth() const { return m_bit_depth; }
    _D3DFORMAT GetFormat() const { return m_format; }
    char HasAlpha() const { return m_has_alpha; }
    char Is2D() const { return m_is_2d; }
    EngUInt32 GetDeviceTextureSerial() const { return m_device_texture; }
    EngVertexBufferDX9* GetQuad() { return &m_quad; }
    void GetTextureCoordinates(float* uLeft, float* vTop, float* uRight, float* vBottom) const;
    char AreDefaultCoordinatesPending() const { return m_default_coordinates_pending; }

    void PositionPure(float x, float y, float w, float h);
    void PositionRatioed(float x, float y, float w, float h);
    void SetPositions3d(char plane, const _Vector3d* a, const _Vector3d* b);
    void SetTextureCoordinates(float uLeft, float vTop, float uRight, float vBottom);
    void SetDefaultTextureCoordinates();
    void TextureBufferSetColour(float r, float g, float b, float a, char force);
    void TextureBufferSetNormal(float x, float y, float z);
    void Draw();
    void DrawInNineParts(float borderW, float borderH, float borderU, float borderV, char drawCentre);
    void DrawInPartsHorzPure(float partW, float partU, char drawMiddle);

    char SetupAlphaChannel(char type);
    char TransformPixels(int type, int x, int y, int w, int h, float r, float g, float b, float a);
    void SetDx9D3dDeviceTextureToTexture();
    void Set3dDrawDir(char direction);

    char PrepareToGetPixelData(_EngTextureGetPixelDataInfo* info);
    char GetPixelData(_EngTextureGetPixelDataInfo* info, int x, int y, unsigned char* r, unsigned char* g,
                      unsigned char* b, unsigned char* a);
    char SetPixelData(_EngTextureGetPixelDataInfo* info, int x, int y, unsigned char r, unsigned char g,
                      unsigned char b, unsigned char a);
    unsigned char* GetPixelDataBuffer(_EngTextureGetPixelDataInfo* info);
    void DoneWithPixelData(_EngTextureGetPixelDataInfo* info);
    char SetTextureFromExternalPixelDataBuffer(const unsigned char* buffer, char is32Bit);

    static int GetBitdepthFromFormat(_D3DFORMAT format, char* hasAlpha);

  private:
    char TextureBufferCreate();
    char TextureBufferCreate2D();
    char RebuildQuad(_EngVertexBufferType type);
    char MakeDeviceTexture(int width, int height, const EngUInt32* pixels, _D3DFORMAT format);
    bool Upload();
    unsigned char* LockDxSurface(int* pitch);
    void UnlockDxSurface();
    bool CheckPixelAccess(const char* caller, _EngTextureGetPixelDataInfo* info, int x, int y, int* reports);

    EngTexture* m_owner;
    char m_created = 0;
    float m_quad_x = 0, m_quad_y = 0, m_quad_w = 0, m_quad_h = 0;
    int m_texture_width = 0, m_texture_height = 0;
    char m_default_coordinates_pending = 0;
    float m_u_left = 0, m_v_top = 0, m_u_right = 1, m_v_bottom = 1;
    int m_bit_depth = 0;
    char m_3d_draw_dir = 0;
    _D3DFORMAT m_format = D3DFMT_UNKNOWN;
    char m_has_alpha = 0;
    EngUInt32 m_device_texture = 0; // serial number; the back-end handle is in the registry
    EngUInt32* m_pixels = nullptr;  // the texture's own copy of its pixels, rows packed
    char m_locked = 0;
    char m_is_2d = 0;
    char m_has_colour = 0;
    char m_has_normal = 0;
    EngVertexBufferDX9 m_quad;
};
