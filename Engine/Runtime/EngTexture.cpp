/*
 * Passes texture work on to an EngTextureDX9 half, which holds the device texture and the quad
 * that draws it. Loading and creating make that half when it is missing; drawing and pixel calls
 * go through Half(), which yields it only while the renderer is Direct3D 9, and otherwise do
 * nothing. Positions, texture coordinates and colour are set on the half before Draw, and the
 * combined draw methods are fixed sequences of those calls. For pixel access one info struct goes
 * from PrepareToGetPixelData through the reads and writes to DoneWithPixelData.
 */
#include "EngTexture.h"

#include <new>

#include "EngDebug.h"
#include "EngMath.h"
#include "EngMemory.h"
#include "EngRenderAccess.h"
#include "EngTextureDX9.h"

// With noConstruct the half is left unmade until the first load or create call. The name is not
// kept in either case.
EngTexture::EngTexture(const char* name, char noConstruct)
{
    if (!noConstruct)
        Construct();
    else if (name)
        DebugError(ENG_FN, "Cannot set name if not contstructing.");
}

// Destroy releases the device texture and delete then frees the half itself, both whatever
// renderer is now in use.
EngTexture::~EngTexture()
{
    Destroy();
    delete m_dx9;
    m_dx9 = nullptr;
}

// Gives 0 only when a texture already exists. A result of 1 does not promise a half, because
// Create's own result is dropped; loading tries again to make one.
char EngTexture::Construct()
{
    if (m_dx9 && m_dx9->IsCreated())
    {
        DebugError(ENG_FN, "Must be called before loading textures.");
        return 0;
    }
    Create();
    return 1;
}

// Gives 0 also when a half already exists, so the loading methods look at m_dx9 afterwards and not
// at this result.
char EngTexture::Create()
{
    if (!EngRenderIsDX9() || m_dx9) return 0;
    m_dx9 = new (std::nothrow) EngTextureDX9(this);
    if (!m_dx9)
    {
        DebugError(ENG_FN, "No memory (DX9)");
        return 0;
    }
    return 1;
}

// The half, when the renderer is Direct3D 9 and the half exists.
EngTextureDX9* EngTexture::Half()
{
    return EngRenderIsDX9() ? m_dx9 : nullptr;
}

char EngTexture::LoadFromFile(const char* path, char alpha, char alphaType, char)
{
    if (!EngRenderIsDX9()) return 0;
    if (!m_dx9) Create();
    return m_dx9 ? m_dx9->DoLoadFromFile(path, alpha, alphaType) : 0;
}

// The extension only decides whether the file is accepted: types 1 to 5, BMP to GIF, pass, while
// NONE (0) and DDS (6) are refused. LoadFromFile gets the path without the type and makes no such
// check itself.
char EngTexture::LoadFromFileUsingExt(const char* path, char alpha, char alphaType, _EngTextureFileExt typeForDat,
                                      char unused)
{
    if (!EngRenderIsDX9()) return 0;
    _EngTextureFileExt type = EngTexture_GetFileExtTypeFromFilename(path, typeForDat);
    if (type < ETFE_BMP || type > ETFE_GIF)
    {
        DebugError(ENG_FN, "Unknown extension in file <%s>", EngStrOrNone(path));
        return 0;
    }
    return LoadFromFile(path, alpha, alphaType, unused);
}

char EngTexture::CreateEmptyTexture(int* width, int* height, char alpha)
{
    if (!EngRenderIsDX9()) return 0;
    if (!m_dx9) Create();
    return m_dx9 ? m_dx9->DoCreateEmptyTexture(width, height, alpha, 0) : 0;
}

char EngTexture::CreateEmptyTexture2D(int* width, int* height, char alpha)
{
    if (!EngRenderIsDX9()) return 0;
    if (!m_dx9) Create();
    return m_dx9 ? m_dx9->DoCreateEmptyTexture(width, height, alpha, 1) : 0;
}

// The half object stays, so a later load can use it again.
void EngTexture::Destroy()
{
    // Released whatever the renderer kind now is: the half owns device memory.
    if (m_dx9) m_dx9->Destroy();
}

char EngTexture::IsCreated()
{
    EngTextureDX9* h = Half();
    return h ? h->IsCreated() : 0;
}

int EngTexture::GetWidth()
{
    EngTextureDX9* h = Half();
    return h ? h->GetWidth() : 0;
}

int EngTexture::GetHeight()
{
    EngTextureDX9* h = Half();
    return h ? h->GetHeight() : 0;
}

// Whole bytes from the bit depth: 32 gives 4 and 16 gives 2.
int EngTexture::GetBytesPerPixel()
{
    EngTextureDX9* h = Half();
    return h ? h->GetBitDepth() / 8 : 0;
}

// Matches the four methods that follow: each gives 0 and, when the half exists, logs a
// not-implemented code.
char EngTexture::IsLoadToMemorySupported()
{
    return 0;
}

char EngTexture::LoadFromFileToMemory(const char*, char, char)
{
    if (!Half()) return 0;
    DebugErrorCode(ENG_FN, ENG_RESULT_NIMP);
    return 0;
}

char EngTexture::LoadFromTextureInMemory()
{
    if (!Half()) return 0;
    DebugErrorCode(ENG_FN, ENG_RESULT_NIMP);
    return 0;
}

char EngTexture::IsTextureLoadedToMemory()
{
    if (!Half()) return 0;
    DebugErrorCode(ENG_FN, ENG_RESULT_NIMP);
    return 0;
}

char EngTexture::LoadFromFileAndShrinkToHalfSize(const char*, char, char)
{
    if (!Half()) return 0;
    DebugErrorCode(ENG_FN, ENG_RESULT_NIMP);
    return 0;
}

void EngTexture::PositionPure(float x, float y, float w, float h)
{
    if (EngTextureDX9* half = Half()) half->PositionPure(x, y, w, h);
}

void EngTexture::PositionPureFromDimension(const _Dimension* d)
{
    if (d) PositionPure(d->x, d->y, d->w, d->h);
}

void EngTexture::PositionRatioed(float x, float y, float w, float h)
{
    if (EngTextureDX9* half = Half()) half->PositionRatioed(x, y, w, h);
}

void EngTexture::PositionRatioedFromInts(int x, int y, int w, int h)
{
    PositionRatioed((float)x, (float)y, (float)w, (float)h);
}

void EngTexture::PositionRatioedFromDimension(const _Dimension* d)
{
    if (d) PositionRatioed(d->x, d->y, d->w, d->h);
}

// A null d leaves the position alone but the draw still happens, at the place set last.
void EngTexture::PositionRatioedAndDraw(const _Dimension* d)
{
    PositionRatioedFromDimension(d);
    Draw();
}

void EngTexture::SetPositions3d(char plane, const _Vector3d* a, const _Vector3d* b)
{
    if (EngTextureDX9* half = Half()) half->SetPositions3d(plane, a, b);
}

void EngTexture::SetTextureCoordinates(float uLeft, float vTop, float uRight, float vBottom)
{
    if (EngTextureDX9* half = Half()) half->SetTextureCoordinates(uLeft, vTop, uRight, vBottom);
}

// The fields are passed as left, top, right and bottom, so w and h are edges here and not sizes:
// 0.5, 0, 1, 1 covers the right half. Null restores the default coordinates, whereas the position
// methods change nothing on null.
void EngTexture::SetTextureCoordinatesFromDimension(const _Dimension* d)
{
    EngTextureDX9* half = Half();
    if (!half) return;
    if (d)
        half->SetTextureCoordinates(d->x, d->y, d->w, d->h);
    else
        half->SetDefaultTextureCoordinates();
}

void EngTexture::SetColour(float r, float g, float b, float a)
{
    if (EngTextureDX9* half = Half()) half->TextureBufferSetColour(r, g, b, a, 0);
}

// Null means opaque white, so a colour from an earlier call does not carry over.
void EngTexture::SetColourFromStruct(const _ColourRGBA* c)
{
    if (c)
        SetColour(c->r, c->g, c->b, c->a);
    else
        SetColour(1.0f, 1.0f, 1.0f, 1.0f);
}

// Sets the whole colour, so a tint given earlier turns white; use SetColour to have both.
void EngTexture::SetAlpha(float a)
{
    SetColour(1.0f, 1.0f, 1.0f, a);
}

void EngTexture::SetNormal(float x, float y, float z)
{
    if (EngTextureDX9* half = Half()) half->TextureBufferSetNormal(x, y, z);
}

void EngTexture::Draw()
{
    if (EngTextureDX9* half = Half()) half->Draw();
}

// Nothing here puts the earlier colour back after the draw.
void EngTexture::DrawWithColour(float r, float g, float b, float a)
{
    SetColour(r, g, b, a);
    Draw();
}

void EngTexture::DrawWithTextureCoordinates(float uLeft, float vTop, float uRight, float vBottom)
{
    SetTextureCoordinates(uLeft, vTop, uRight, vBottom);
    Draw();
}

void EngTexture::DrawWithTextureCoordinatesFromDimension(const _Dimension* d)
{
    SetTextureCoordinatesFromDimension(d);
    Draw();
}

// Draw comes last because it takes no arguments and relies on what the two calls before it gave
// the half.
void EngTexture::DrawWithTextureCoordinatesAndColour(float uLeft, float vTop, float uRight, float vBottom, float r,
                                                     float g, float b, float a)
{
    SetTextureCoordinates(uLeft, vTop, uRight, vBottom);
    SetColour(r, g, b, a);
    Draw();
}

void EngTexture::DrawWithTextureCoordinatesAndColourAlt(float uLeft, float vTop, float uRight, float vBottom, float r,
                                                        float g, float b, float a)
{
    DrawWithTextureCoordinatesAndColour(uLeft, vTop, uRight, vBottom, r, g, b, a);
}

void EngTexture::DrawWithTextureCoordinatesAndColourStruct(float uLeft, float vTop, float uRight, float vBottom,
                                                           const _ColourRGBA* c)
{
    SetTextureCoordinates(uLeft, vTop, uRight, vBottom);
    SetColourFromStruct(c);
    Draw();
}

void EngTexture::DrawWithTextureCoordinatesFromDimensionAndColour(const _Dimension* d, float r, float g, float b,
                                                                  float a)
{
    SetTextureCoordinatesFromDimension(d);
    SetColour(r, g, b, a);
    Draw();
}

void EngTexture::DrawInNineParts(float borderW, float borderH, float borderU, float borderV, char drawCentre)
{
    if (EngTextureDX9* half = Half()) half->DrawInNineParts(borderW, borderH, borderU, borderV, drawCentre);
}

void EngTexture::DrawInPartsHorzPure(float partW, float partU, char drawMiddle)
{
    if (EngTextureDX9* half = Half()) half->DrawInPartsHorzPure(partW, partU, drawMiddle);
}

char EngTexture::FillAreaWithColour(int x, int y, int w, int h, float r, float g, float b, float a)
{
    EngTextureDX9* half = Half();
    return half ? half->TransformPixels(0, x, y, w, h, r, g, b, a) : 0;
}

void EngTexture::SetDx9D3dDeviceTextureToTexture()
{
    if (EngTextureDX9* half = Half()) half->SetDx9D3dDeviceTextureToTexture();
}

void EngTexture::Set3dDrawDir(char direction)
{
    if (EngTextureDX9* half = Half()) half->Set3dDrawDir(direction);
}

// Has to succeed before the calls that take the same info, and DoneWithPixelData ends the access.
// Rows lie pitch bytes apart: with a pitch of 1024, row 2 starts 2048 bytes after bits.
char EngTexture::PrepareToGetPixelData(_EngTextureGetPixelDataInfo* info, char, char)
{
    EngTextureDX9* half = Half();
    return half ? half->PrepareToGetPixelData(info) : 0;
}

char EngTexture::GetPixelData(_EngTextureGetPixelDataInfo* info, int x, int y, unsigned char* r, unsigned char* g,
                              unsigned char* b, unsigned char* a)
{
    EngTextureDX9* half = Half();
    return half ? half->GetPixelData(info, x, y, r, g, b, a) : 0;
}

char EngTexture::SetPixelData(_EngTextureGetPixelDataInfo* info, int x, int y, unsigned char r, unsigned char g,
                              unsigned char b, unsigned char a)
{
    EngTextureDX9* half = Half();
    return half ? half->SetPixelData(info, x, y, r, g, b, a) : 0;
}

unsigned char* EngTexture::GetPixelDataBuffer(_EngTextureGetPixelDataInfo* info)
{
    EngTextureDX9* half = Half();
    return half ? half->GetPixelDataBuffer(info) : nullptr;
}

// Passes nothing to the half: 1 only says that the half exists. The access still has to be ended
// with DoneWithPixelData.
char EngTexture::UpdateFromPixelData(_EngTextureGetPixelDataInfo*)
{
    return Half() ? 1 : 0;
}

void EngTexture::DoneWithPixelData(_EngTextureGetPixelDataInfo* info)
{
    if (EngTextureDX9* half = Half()) half->DoneWithPixelData(info);
}

// No length is passed with the buffer, so the caller must make sure it holds enough bytes for the
// whole texture.
char EngTexture::SetTextureFromExternalPixelDataBuffer(const unsigned char* buffer, char is32Bit)
{
    EngTextureDX9* half = Half();
    return half ? half->SetTextureFromExternalPixelDataBuffer(buffer, is32Bit) : 0;
}
