/*
 * Keeps a 32-bit copy of each texture's pixels in system memory, mirrors it to the render back-end
 * and draws it through a quad. Creation from a picture file or as an empty texture goes through
 * MakeDeviceTexture, which uploads the pixels, and then DoFinaliseTextureCreation, which builds
 * the quad and marks the texture as created. Later pixel work edits the memory copy between
 * LockDxSurface and UnlockDxSurface, and the unlock uploads the picture again. Back-end handles
 * sit in one registry shared by the textures and keyed by serial number, so a lookup yields 0 once
 * the texture is released or the back-end has changed.
 */
#include "EngTextureDX9.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "EngDebug.h"
#include "EngFile.h"
#include "EngMath.h"
#include "EngMemory.h"
#include "EngRenderAccess.h"
#include "EngWindow.h"
#include "PlatImage.h"

namespace
{
// A handle means something only to the back-end that made it, so the two are kept together. Handle
// 0 stands for nothing uploaded yet, or for a device that is gone.
struct DeviceTexture
{
    PlatTextureHandle handle;
    PlatRenderBackend* backend;
};

// The map is built on the first call, so it exists no matter which static object's initialisation
// asks for it first.
std::unordered_map<EngUInt32, DeviceTexture>& Registry()
{
    static std::unordered_map<EngUInt32, DeviceTexture> registry;
    return registry;
}
// The last serial number handed out; 0 is reserved for "no texture".
EngUInt32 g_next_serial = 0;

void ReleaseDeviceTexture(EngUInt32 serial)
{
    auto it = Registry().find(serial);
    if (it == Registry().end()) return;
    PlatRenderBackend* backend = EngRenderGetBackend();
    // The handle is passed on only to the back-end that made it. After a device release the stored
    // back-end is null, so the entry is just erased.
    if (backend && backend == it->second.backend) backend->DestroyTexture(it->second.handle);
    Registry().erase(it);
}

// Both formats take four bytes a pixel, in memory order blue, green, red and then alpha or an
// unused byte. The pixel loops below rely on that layout.
bool Is32Bit(_D3DFORMAT f)
{
    return f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8;
}
} // namespace

// Entries are blanked and not erased, so each texture still finds its serial when it is destroyed
// later. The textures keep their pixels in memory, but locking and uploading are refused from here
// on.
void EngTextureDX9_DeviceReleased()
{
    // The back-end goes with the device; another may later sit at its address.
    for (auto& entry : Registry())
        entry.second = {0, nullptr};
}

PlatTextureHandle EngTextureDX9_GetDeviceTexture(EngUInt32 serial)
{
    if (!serial) return 0;
    auto it = Registry().find(serial);
    if (it == Registry().end()) return 0;
    // A texture of a device that is gone is no texture of the current one.
    if (it->second.backend != EngRenderGetBackend()) return 0;
    return it->second.handle;
}

EngTextureDX9::EngTextureDX9(EngTexture* owner) : m_owner(owner) {}

EngTextureDX9::~EngTextureDX9()
{
    Destroy();
}

void EngTextureDX9::GetTextureCoordinates(float* uLeft, float* vTop, float* uRight, float* vBottom) const
{
    // Gives the coordinates held in the members, which may be defaults the quad has not received
    // yet. Null pointers are skipped.
    if (uLeft) *uLeft = m_u_left;
    if (vTop) *vTop = m_v_top;
    if (uRight) *uRight = m_u_right;
    if (vBottom) *vBottom = m_v_bottom;
}

// ---------------------------------------------------------------- device texture

char EngTextureDX9::MakeDeviceTexture(int width, int height, const EngUInt32* pixels, _D3DFORMAT format)
{
    size_t count = (size_t)width * (size_t)height;
    // The old pointer is overwritten without being freed, so the object must hold no pixels here.
    // Both creating methods destroy an existing texture before they call this one.
    m_pixels = (EngUInt32*)EngMalloc((EngUInt32)(count * 4), ENG_FN, 0);
    if (!m_pixels) return 0;
    if (pixels)
        memcpy(m_pixels, pixels, count * 4);
    else
        memset(m_pixels, 0, count * 4);
    // Format and size are set before Upload, which reads them to size the picture and to decide
    // whether alpha must be forced.
    m_format = format;
    m_texture_width = width;
    m_texture_height = height;
    m_device_texture = ++g_next_serial;
    // If the increment lands on 0, the counter is stepped once more, so a live texture gets a
    // non-zero serial.
    if (!g_next_serial) m_device_texture = ++g_next_serial;
    // Upload refuses a serial that has no entry for the current back-end, so the entry goes in
    // first. Its handle of 0 makes Upload create a new back-end texture.
    Registry()[m_device_texture] = {0, EngRenderGetBackend()};
    if (!Upload())
    {
        // Undoes the entry and the pixel copy. Format and size stay set, and the callers clear
        // them through Destroy.
        ReleaseDeviceTexture(m_device_texture);
        m_device_texture = 0;
        EngFree(m_pixels, 0, ENG_FN);
        m_pixels = nullptr;
        return 0;
    }
    return 1;
}

// Hands the texture's pixels to the back-end (a texture without alpha reads opaque).
bool EngTextureDX9::Upload()
{
    // Returns false and leaves the registry entry as it was if the back-end is missing or differs
    // from the one the texture was made on.
    PlatRenderBackend* backend = EngRenderGetBackend();
    auto it = Registry().find(m_device_texture);
    if (!backend || !m_pixels || it == Registry().end() || it->second.backend != backend) return false;
    const EngUInt32* source = m_pixels;
    EngUInt32* opaque = nullptr;
    size_t count = (size_t)m_texture_width * (size_t)m_texture_height;
    // The top byte of X8R8G8B8 carries no alpha, so a temporary copy gets it set to 255:
    // 0x00102030 goes out as 0xFF102030. The texture's own pixels stay unchanged.
    if (m_format == D3DFMT_X8R8G8B8)
    {
        opaque = (EngUInt32*)EngMalloc((EngUInt32)(count * 4), ENG_FN, 0);
        if (!opaque) return false;
        for (size_t i = 0; i < count; i++)
            opaque[i] = m_pixels[i] | 0xFF000000u;
        source = opaque;
    }
    // A texture the device already holds keeps its storage and takes the new pixels.
    if (it->second.handle && backend->UpdateTexture(it->second.handle, m_texture_width, m_texture_height, source))
    {
        EngFree(opaque, 0, ENG_FN);
        return true;
    }
    // Reached on the first upload or when the update was refused. The new texture is created
    // before the old one is destroyed, so a failure leaves the old handle registered.
    PlatTextureHandle handle = backend->CreateTexture(m_texture_width, m_texture_height, source);
    EngFree(opaque, 0, ENG_FN);
    if (!handle) return false;
    if (it->second.handle) backend->DestroyTexture(it->second.handle);
    it->second.handle = handle;
    return true;
}

unsigned char* EngTextureDX9::LockDxSurface(int* pitch)
{
    // The pointer given out is the memory copy, not device memory, yet the lock is refused when
    // the device texture is gone because the edits could not be uploaded.
    if (!m_pixels || !EngTextureDX9_GetDeviceTexture(m_device_texture))
    {
        DebugError(ENG_FN, "Could not lock texture");
        return nullptr;
    }
    // A flag and not a count: a single unlock ends the lock, however often it was taken.
    m_locked = 1;
    // Rows are packed, so a texture 100 pixels wide has a pitch of 400 bytes.
    if (pitch) *pitch = m_texture_width * 4;
    return (unsigned char*)m_pixels;
}

void EngTextureDX9::UnlockDxSurface()
{
    // Without a lock this does nothing. Otherwise the whole picture is sent again, even for one
    // changed pixel, so edits are best grouped under one lock.
    if (!m_locked) return;
    m_locked = 0;
    Upload();
}

// ---------------------------------------------------------------- creation

char EngTextureDX9::DoLoadFromFile(const char* path, char alpha, char alphaType)
{
    // The checks up to the file's existence return before anything is changed, so a texture
    // already held survives them. Later failures leave the object empty.
    if (!EngRenderGetBackend()) return 0;
    if (!path || !path[0])
    {
        DebugError(ENG_FN, "No file specified");
        return 0;
    }
    if (!EngFileExists(path, 0))
    {
        DebugError(ENG_FN, "File does not exist <%s>", path);
        return 0;
    }
    // An existing texture is reported but does not stop the load; it is destroyed and replaced.
    if (m_created)
    {
        DebugError(ENG_FN, "Texture already exists <%s>", path);
        Destroy();
    }
    PlatImage image;
    char reason[128];
    if (!PlatImageLoadFile(path, &image, reason, sizeof(reason)))
    {
        DebugError(ENG_FN, "Could not load <%s>", path);
        DebugNoteWithCaller(ENG_FN, "%s", reason);
        Destroy();
        return 0;
    }
    // The caller's flag picks the format, whatever the picture itself contains.
    _D3DFORMAT format = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    // MakeDeviceTexture copies the pixels, which is why the image can be freed right after, before
    // the result is checked.
    char made = MakeDeviceTexture(image.width, image.height, image.pixels, format);
    int width = image.width, height = image.height;
    PlatImageFree(&image);
    if (!made)
    {
        DebugError(ENG_FN, "Could not load <%s>", path);
        Destroy();
        return 0;
    }
    // A texture whose quad could not be made is no texture: the load failed.
    if (!DoFinaliseTextureCreation(width, height, 0, format, 0)) return 0;
    // This has to follow the finalising step, because SetupAlphaChannel needs the created and
    // alpha flags set there. Types 2 and 9 keep the alpha that came with the picture. A failure
    // here is only reported, and the load still counts as done.
    if (alpha && alphaType != 2 && alphaType != 9 && !SetupAlphaChannel(alphaType))
        DebugError(ENG_FN, "Warning - could not setup alpha channel");
    SetDefaultTextureCoordinates();
    return 1;
}

char EngTextureDX9::DoCreateEmptyTexture(int* width, int* height, char alpha, char is2D)
{
    // A null pointer or a zero side returns quietly and leaves an existing texture alone. Negative
    // or oversized sides are caught further down, after the old texture has been destroyed.
    if (!EngRenderGetBackend() || !width || !height || *width == 0 || *height == 0) return 0;
    if (m_created)
    {
        DebugError(ENG_FN, "Texture already exists");
        Destroy();
    }
    _D3DFORMAT format = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    // The range is tested first, so MakeDeviceTexture sees sides from 1 to PLAT_IMAGE_MAX_SIDE
    // only. The null pixel pointer makes it fill the texture with zeros.
    if (*width < 0 || *height < 0 || *width > PLAT_IMAGE_MAX_SIDE || *height > PLAT_IMAGE_MAX_SIDE ||
        !MakeDeviceTexture(*width, *height, nullptr, format))
    {
        DebugError(ENG_FN, "Could not create texture");
        Destroy();
        return 0;
    }
    return DoFinaliseTextureCreation(*width, *height, 0, format, is2D);
}

char EngTextureDX9::DoFinaliseTextureCreation(int width, int height, int bitDepth, _D3DFORMAT format, char is2D)
{
    // Needs a device texture made beforehand. If the quad cannot be built, everything is destroyed
    // here, so callers can simply return.
    if (!m_device_texture)
    {
        DebugError(ENG_FN, "Invalid texture passed in");
        return 0;
    }
    if (!(is2D ? TextureBufferCreate2D() : TextureBufferCreate()))
    {
        DebugError(ENG_FN, is2D ? "Could not create vertex buffers [2d]" : "Could not create vertex buffers");
        Destroy();
        return 0;
    }
    m_texture_width = width;
    m_texture_height = height;
    m_bit_depth = bitDepth;
    m_format = format;
    // A depth of 0 asks for it to be derived from the format, which also sets m_has_alpha.
    // A8R8G8B8 gives 32 with alpha, X8R8G8B8 gives 32 without.
    if (bitDepth == 0 && format != D3DFMT_UNKNOWN) m_bit_depth = GetBitdepthFromFormat(format, &m_has_alpha);
    // Must be set before the next call, which gives the inset defaults only to a created texture.
    m_created = 1;
    SetDefaultTextureCoordinates();
    return 1;
}

int EngTextureDX9::GetBitdepthFromFormat(_D3DFORMAT format, char* hasAlpha)
{
    char alpha = 0;
    int depth;
    switch (format)
    {
    case D3DFMT_R8G8B8:
        depth = 24;
        break;
    case D3DFMT_A8R8G8B8:
        depth = 32;
        alpha = 1;
        break;
    case D3DFMT_X8R8G8B8:
        depth = 32;
        break;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_X4R4G4B4:
        depth = 16;
        break;
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
        depth = 16;
        alpha = 1;
        break;
    case D3DFMT_L8:
        depth = 8;
        alpha = 1;
        break;
    // An unknown format is reported and yields depth 0 without alpha.
    default:
        DebugError(ENG_FN, "Unrecognised format [%d]", (int)format);
        depth = 0;
        break;
    }
    if (hasAlpha) *hasAlpha = alpha;
    return depth;
}

void EngTextureDX9::Destroy()
{
    // Works on an empty object too. A held lock is dropped without an upload, since the pixels are
    // about to go, and CheckPixelAccess then refuses any pixel info still in use.
    if (m_locked) m_locked = 0;
    m_quad.Destroy();
    ReleaseDeviceTexture(m_device_texture);
    m_device_texture = 0;
    EngFree(m_pixels, 0, ENG_FN);
    m_pixels = nullptr;
    m_created = 0;
    m_texture_width = m_texture_height = 0;
    m_bit_depth = 0;
    m_format = D3DFMT_UNKNOWN;
    m_has_alpha = 0;
    m_is_2d = m_has_colour = m_has_normal = 0;
    m_default_coordinates_pending = 0;
    m_quad_x = m_quad_y = m_quad_w = m_quad_h = 0;
}

// ---------------------------------------------------------------- quad

char EngTextureDX9::TextureBufferCreate()
{
    // An existing quad is refused, not replaced. The new one holds only position and texture
    // coordinates; colour and normal are added on demand by RebuildQuad.
    if (m_quad.IsCreated())
    {
        DebugError(ENG_FN, "Buffer already created");
        return 0;
    }
    if (!m_quad.Create(EVBT_POS_TEX, m_owner)) return 0;
    m_is_2d = m_has_colour = m_has_normal = 0;
    return 1;
}

char EngTextureDX9::TextureBufferCreate2D()
{
    if (m_quad.IsCreated())
    {
        DebugError(ENG_FN, "Buffer already created");
        return 0;
    }
    if (!m_quad.Create(EVBT_POS_TEX_2D, m_owner)) return 0;
    // Marks the quad as 2D: PositionRatioed then scales to pixels, and the colour, normal and 3D
    // position setters return without effect.
    m_is_2d = 1;
    m_has_colour = m_has_normal = 0;
    return 1;
}

void EngTextureDX9::SetDefaultTextureCoordinates()
{
    if (m_created && m_texture_width > 0 && m_texture_height > 0)
    {
        // Insets each edge by half a texel so that sampling starts and ends at texel centres. A
        // width of 256 gives 0.001953125 on the left and 0.998046875 on the right. The quad itself
        // gets the values at the next Draw.
        m_u_left = 0.5f / (float)m_texture_width;
        m_v_top = 0.5f / (float)m_texture_height;
        m_u_right = 1.0f - m_u_left;
        m_v_bottom = 1.0f - m_v_top;
        m_default_coordinates_pending = 1;
    }
    else
    {
        m_u_left = m_v_top = 0.0f;
        m_u_right = m_v_bottom = 1.0f;
        m_default_coordinates_pending = 0;
    }
}

void EngTextureDX9::PositionPure(float x, float y, float w, float h)
{
    // Takes the values in the quad's own units, without conversion. A zero or negative size is
    // reported and the previous position stays.
    if (w <= 0.0f || h <= 0.0f)
    {
        DebugError(ENG_FN, "Invalid sizes");
        return;
    }
    m_quad_x = x;
    m_quad_y = y;
    m_quad_w = w;
    m_quad_h = h;
    m_quad.SetPositions(x, y, w, h);
}

void EngTextureDX9::PositionRatioed(float x, float y, float w, float h)
{
    // The limit of ten messages is shared by all textures, so a bad size repeated every frame does
    // not flood the log.
    static int reports = 0;
    if (w == 0.0f || h == 0.0f)
    {
        if (reports < 10)
        {
            reports++;
            DebugError(ENG_FN, "Invalid sizes");
        }
        return;
    }
    if (m_is_2d)
    {
        x *= eng_scale_to_pixels_x;
        w *= eng_scale_to_pixels_x;
        y *= eng_scale_to_pixels_y;
        h *= eng_scale_to_pixels_y;
    }
    else
    {
        // Maps a 640 by 480 layout to the range -1 to 1. With x 160 and w 320 the quad starts at
        // -0.5 and is 1.0 wide, half the full span of 2. Sizes are only scaled, while positions
        // are shifted as well.
        x = x / 320.0f - 1.0f;
        y = y / 240.0f - 1.0f;
        w = w / 320.0f;
        h = h / 240.0f;
    }
    m_quad_x = x;
    m_quad_y = y;
    m_quad_w = w;
    m_quad_h = h;
    m_quad.SetPositions(x, y, w, h);
}

void EngTextureDX9::SetPositions3d(char plane, const _Vector3d* a, const _Vector3d* b)
{
    // The stored rectangle is not updated, so the methods that draw in parts still start from the
    // last flat position.
    if (m_is_2d || !a || !b) return;
    m_quad.SetPositions3dVec3(plane, a, b);
}

void EngTextureDX9::SetTextureCoordinates(float uLeft, float vTop, float uRight, float vBottom)
{
    m_quad.SetTextureCoordinates(uLeft, vTop, uRight, vBottom);
    m_u_left = uLeft;
    m_v_top = vTop;
    m_u_right = uRight;
    m_v_bottom = vBottom;
    // Cancels pending defaults, which the next Draw would otherwise write over these coordinates.
    m_default_coordinates_pending = 0;
}

// Makes the quad again with more vertex components, keeping what it showed.
char EngTextureDX9::RebuildQuad(_EngVertexBufferType type)
{
    // Everything the quad showed is copied into locals first, because the quad is destroyed and
    // created again before the values are put back.
    EngVertexBufferDX9& q = m_quad;
    float rect[4], uv[4], colour[4], normal[3];
    _Vector3d a, b;
    char plane = q.m_last_plane;
    memcpy(rect, q.m_last_rect, sizeof(rect));
    memcpy(uv, q.m_last_uv, sizeof(uv));
    memcpy(colour, q.m_last_colour, sizeof(colour));
    memcpy(normal, q.m_last_normal, sizeof(normal));
    a = {q.m_last_a[0], q.m_last_a[1], q.m_last_a[2]};
    b = {q.m_last_b[0], q.m_last_b[1], q.m_last_b[2]};
    char had_colour = m_has_colour, had_normal = m_has_normal;
    q.Destroy();
    if (!q.Create(type, m_owner)) return 0;
    // Plane -1 means the last placement was a flat rectangle. Four values of -1 mark one that was
    // never set, so it is not restored; a full-screen rectangle of -1, -1, 2, 2 still is.
    if (plane == -1)
    {
        if (!(rect[0] == -1.0f && rect[1] == -1.0f && rect[2] == -1.0f && rect[3] == -1.0f))
            q.SetPositions(rect[0], rect[1], rect[2], rect[3]);
    }
    else
        q.SetPositions3dVec3(plane, &a, &b);
    // Pending default coordinates are written by the next draw.
    if (!m_default_coordinates_pending) q.SetTextureCoordinates(uv[0], uv[1], uv[2], uv[3]);
    // Only components the old quad had are restored. The caller sets the newly added one after
    // this returns.
    if (had_colour) q.SetColour(colour[0], colour[1], colour[2], colour[3]);
    if (had_normal) q.SetNormal(normal[0], normal[1], normal[2]);
    return 1;
}

void EngTextureDX9::TextureBufferSetColour(float r, float g, float b, float a, char force)
{
    if (m_is_2d || !m_quad.IsCreated()) return;
    if (!m_has_colour)
    {
        // Opaque white on a quad without colour does not pay for a rebuild unless forced. Once the
        // quad has colour, white is written like any other value.
        if (!force && r == 1.0f && g == 1.0f && b == 1.0f && a == 1.0f) return;
        _EngVertexBufferType type;
        // Colour is added to whatever the quad has now, so setting colour and normal in either
        // order ends in the same vertex type.
        if (m_quad.GetType() == EVBT_POS_TEX)
            type = EVBT_POS_COL_TEX;
        else if (m_quad.GetType() == EVBT_POS_NORM_TEX)
            type = EVBT_POS_NORM_COL_TEX;
        else
        {
            DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
            return;
        }
        if (!RebuildQuad(type)) return;
        // Set only after the rebuild, since RebuildQuad reads the flag to decide whether there is
        // an old colour to restore.
        m_has_colour = 1;
    }
    m_quad.SetColour(r, g, b, a);
}

void EngTextureDX9::TextureBufferSetNormal(float x, float y, float z)
{
    if (m_is_2d || !m_quad.IsCreated()) return;
    if (!m_has_normal)
    {
        // The first normal rebuilds the quad with room for it, and a colour set earlier is carried
        // over. Unlike colour, no value is skipped here.
        _EngVertexBufferType type;
        if (m_quad.GetType() == EVBT_POS_TEX)
            type = EVBT_POS_NORM_TEX;
        else if (m_quad.GetType() == EVBT_POS_COL_TEX)
            type = EVBT_POS_NORM_COL_TEX;
        else
        {
            DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
            return;
        }
        if (!RebuildQuad(type)) return;
        m_has_normal = 1;
    }
    m_quad.SetNormal(x, y, z);
}

void EngTextureDX9::Draw()
{
    if (!m_created) return;
    // Defaults are written once, at the first draw after they were set; later draws reuse what the
    // quad holds.
    if (m_default_coordinates_pending)
    {
        m_quad.SetTextureCoordinates(m_u_left, m_v_top, m_u_right, m_v_bottom);
        m_default_coordinates_pending = 0;
    }
    m_quad.Draw();
}

void EngTextureDX9::DrawInNineParts(float bw, float bh, float bu, float bv, char drawCentre)
{
    if (!m_created) return;
    // Turns the stored -1 to 1 rectangle back into 640 by 480 units, because each part goes
    // through PositionRatioed, which converts again. A stored x of -0.5 becomes 160.
    const float x = (m_quad_x + 1.0f) * 320.0f, y = (m_quad_y + 1.0f) * 240.0f;
    const float w = m_quad_w * 320.0f, h = m_quad_h * 240.0f;
    // Each part overwrites the position, the coordinates and the pending flag, so the originals
    // are kept for restoring at the end.
    const float ul = m_u_left, vt = m_v_top, ur = m_u_right, vb = m_v_bottom;
    const char pending = m_default_coordinates_pending;
    auto part = [&](float px, float py, float pw, float ph, float u0, float v0, float u1, float v1)
    {
        PositionRatioed(px, py, pw, ph);
        SetTextureCoordinates(u0, v0, u1, v1);
        Draw();
    };
    // Corners keep the border size while the edges stretch. With w 200 and bw 20 the middle column
    // is 160 wide and the right one starts at x + 180. Texture coordinates are split the same way
    // by bu and bv.
    part(x, y, bw, bh, ul, vt, ul + bu, vt + bv);
    part(x + bw, y, w - 2 * bw, bh, ul + bu, vt, ur - bu, vt + bv);
    part(x + w - bw, y, bw, bh, ur - bu, vt, ur, vt + bv);
    // The middle row is drawn only if the borders leave height for it. With bh 20 and h 40 the top
    // and bottom rows already meet.
    if (2 * bh < h)
    {
        part(x, y + bh, bw, h - 2 * bh, ul, vt + bv, ul + bu, vb - bv);
        if (drawCentre) part(x + bw, y + bh, w - 2 * bw, h - 2 * bh, ul + bu, vt + bv, ur - bu, vb - bv);
        part(x + w - bw, y + bh, bw, h - 2 * bh, ur - bu, vt + bv, ur, vb - bv);
    }
    part(x, y + h - bh, bw, bh, ul, vb - bv, ul + bu, vb);
    part(x + bw, y + h - bh, w - 2 * bw, bh, ul + bu, vb - bv, ur - bu, vb);
    part(x + w - bw, y + h - bh, bw, bh, ur - bu, vb - bv, ur, vb);
    PositionRatioed(x, y, w, h);
    // Pending defaults are marked pending again, so the next Draw writes them; explicit
    // coordinates go back to the quad at once.
    if (pending)
        SetDefaultTextureCoordinates();
    else
        SetTextureCoordinates(ul, vt, ur, vb);
}

void EngTextureDX9::DrawInPartsHorzPure(float pw, float pu, char drawMiddle)
{
    if (!m_created) return;
    DebugNoteTyped(DEBUG_NOTE_TYPE_3, "EngTextureDX9::DrawInPartsHorzPure() not verifed to work ok");
    // The stored rectangle is used as it stands, because PositionPure does no conversion. It is
    // saved with the coordinates since every part replaces them.
    const float x = m_quad_x, y = m_quad_y, w = m_quad_w, h = m_quad_h;
    const float ul = m_u_left, vt = m_v_top, ur = m_u_right, vb = m_v_bottom;
    const char pending = m_default_coordinates_pending;
    auto part = [&](float px, float pwidth, float u0, float u1)
    {
        PositionPure(px, y, pwidth, h);
        SetTextureCoordinates(u0, vt, u1, vb);
        Draw();
    };
    // With w 100 and pw 30 the ends are 30 wide, the middle is 40 and the right end starts at x +
    // 70. Height and vertical coordinates are the same for each part.
    part(x, pw, ul, ul + pu);
    if (drawMiddle) part(x + pw, w - 2 * pw, ul + pu, ur - pu);
    part(x + w - pw, pw, ur - pu, ur);
    PositionPure(x, y, w, h);
    if (pending)
        SetDefaultTextureCoordinates();
    else
        SetTextureCoordinates(ul, vt, ur, vb);
}

// ---------------------------------------------------------------- pixels

char EngTextureDX9::SetupAlphaChannel(char type)
{
    if (!m_created || !m_device_texture)
    {
        DebugError(ENG_FN, "No texture");
        return 0;
    }
    if (!m_has_alpha)
    {
        DebugError(ENG_FN, "Format does not have alpha channel [%d]", (int)m_format);
        return 0;
    }
    if (m_format != D3DFMT_A8R8G8B8)
    {
        DebugError(ENG_FN, "Texture format not ok [%d]", (int)m_format);
        return 0;
    }
    int pitch = 0;
    unsigned char* bits = LockDxSurface(&pitch);
    if (!bits) return 0;
    // Each pixel's alpha is computed from its own red, green and blue, passed in that order from
    // bytes 2, 1 and 0. The colours stay as they were, and the old alpha is lost.
    for (int y = 0; y < m_texture_height; y++)
    {
        unsigned char* p = bits + (size_t)y * pitch;
        for (int x = 0; x < m_texture_width; x++, p += 4)
            p[3] = EngTexture_GetPixelAlphaFromBrightness(type, p[2], p[1], p[0]);
    }
    UnlockDxSurface();
    return 1;
}

char EngTextureDX9::TransformPixels(int type, int x, int y, int w, int h, float r, float g, float b, float a)
{
    if (!m_created || !m_device_texture)
    {
        DebugError(ENG_FN, "Texture not ok");
        return 0;
    }
    // Only 32-bit textures are ever made here.
    if (!Is32Bit(m_format))
    {
        DebugError(ENG_FN, "Unsupported format [%d]", (int)m_format);
        return 0;
    }
    // A negative size stands for the full side, not for the rest of it. In a texture 64 wide, x 16
    // with w -1 becomes 64, exceeds the 48 left and is refused, so it only fits an offset of 0.
    if (w < 0) w = m_texture_width;
    if (h < 0) h = m_texture_height;
    // Compared as what is left of the texture, so no sum can overflow.
    if (x < 0 || w < 1 || w > m_texture_width - x || y < 0 || h < 1 || h > m_texture_height - y)
    {
        DebugError(ENG_FN, "Invalid sizes");
        return 0;
    }
    int pitch = 0;
    unsigned char* bits = LockDxSurface(&pitch);
    if (!bits) return 0;
    const float args[4] = {b, g, r, a}; // in byte order: blue, green, red, alpha
    // Without alpha the fourth byte is left alone.
    const int components = m_format == D3DFMT_A8R8G8B8 ? 4 : 3;
    auto apply = [type](float c, unsigned char byte) -> unsigned char
    {
        // Type 0 sets a component, 1 inverts it, 2 multiplies it and 3 raises it to a power. A
        // negative argument leaves the component unchanged, and inversion happens only at exactly
        // 1.
        switch (type)
        {
        case 0:
            // Values above 1 are held at 255 and fractions are cut off: 0.5 gives 127.
            return c >= 0.0f ? (unsigned char)(c > 1.0f ? 255 : (int)(c * 255.0f)) : byte;
        case 1:
            return c == 1.0f ? (unsigned char)(255 - byte) : byte;
        case 2:
            if (c < 0.0f) return byte;
            // Held at 255 before the cast: byte 200 times 1.5 would be 300 and becomes 255.
            return (unsigned char)std::fmin(255.0f, c * (float)byte);
        case 3:
            if (c < 0.0f) return byte;
            // The byte is scaled to 0 to 1 for the power and back. An exponent of 0.5 lifts 64 to
            // 127, while 0 and 255 stay put for any exponent above 0.
            return (unsigned char)std::fmin(255.0f, std::pow((float)byte / 255.0f, c) * 255.0f);
        default:
            return byte;
        }
    };
    for (int row = y; row < y + h; row++)
    {
        unsigned char* p = bits + (size_t)row * pitch + (size_t)x * 4;
        for (int col = 0; col < w; col++, p += 4)
            for (int c = 0; c < components; c++)
                p[c] = apply(args[c], p[c]);
    }
    UnlockDxSurface();
    return 1;
}

void EngTextureDX9::SetDx9D3dDeviceTextureToTexture()
{
    PlatRenderBackend* backend = EngRenderGetBackend();
    PlatTextureHandle handle = EngTextureDX9_GetDeviceTexture(m_device_texture);
    // If the texture has no current handle, nothing is bound and the back-end keeps its previous
    // setting.
    if (backend && handle) backend->SetTexture(handle);
}

void EngTextureDX9::Set3dDrawDir(char direction)
{
    m_3d_draw_dir = direction;
    if (direction == 1) DebugError(ENG_FN, "Not implemented yet");
}

char EngTextureDX9::PrepareToGetPixelData(_EngTextureGetPixelDataInfo* info)
{
    if (!info)
    {
        DebugError(ENG_FN, "Invalid Parameters");
        return 0;
    }
    // Cleared before the checks, so after a failure the other pixel methods refuse this info.
    // After success the lock stays held until DoneWithPixelData ends it and uploads the changes.
    info->bits = nullptr;
    if (!m_created || !m_device_texture)
    {
        DebugError(ENG_FN, "Texture not ok");
        return 0;
    }
    if (!Is32Bit(m_format))
    {
        DebugError(ENG_FN, "Unsupported format [%d]", (int)m_format);
        return 0;
    }
    int pitch = 0;
    unsigned char* bits = LockDxSurface(&pitch);
    if (!bits) return 0;
    info->format = m_format;
    info->pitch = pitch;
    info->bits = bits;
    return 1;
}

// A pixel is reached only through this texture's current lock and only inside
// the texture: a position outside it or a lock that is no longer held is refused.
bool EngTextureDX9::CheckPixelAccess(const char* caller, _EngTextureGetPixelDataInfo* info, int x, int y, int* reports)
{
    if (!info) return false;
    if (!Is32Bit(info->format))
    {
        // The counter belongs to the calling method, so reading and writing each have their own
        // ten messages.
        if (*reports < 10)
        {
            (*reports)++;
            DebugError(caller, "Format %d not supported", (int)info->format);
        }
        return false;
    }
    // Comparing with m_pixels turns away an info filled by a different texture, even while this
    // one is locked.
    if (!m_locked || !info->bits || info->bits != (unsigned char*)m_pixels)
    {
        DebugError(caller, "Texture not locked");
        return false;
    }
    if (x < 0 || y < 0 || x >= m_texture_width || y >= m_texture_height)
    {
        // This counter is shared by reads and writes on all textures.
        static int outside_reports = 0;
        if (outside_reports < 10)
        {
            outside_reports++;
            DebugError(caller, "Pixel outside the texture (%d, %d)", x, y);
        }
        return false;
    }
    return true;
}

char EngTextureDX9::GetPixelData(_EngTextureGetPixelDataInfo* info, int x, int y, unsigned char* r, unsigned char* g,
                                 unsigned char* b, unsigned char* a)
{
    static int reports = 0;
    if (!CheckPixelAccess(ENG_FN, info, x, y, &reports)) return 0;
    const unsigned char* p = info->bits + (size_t)y * info->pitch + (size_t)x * 4;
    if (b) *b = p[0];
    if (g) *g = p[1];
    if (r) *r = p[2];
    // An X8R8G8B8 pixel reads as opaque whatever its fourth byte holds, which matches what Upload
    // sends. Null outputs are skipped.
    if (a) *a = info->format == D3DFMT_X8R8G8B8 ? 255 : p[3];
    return 1;
}

char EngTextureDX9::SetPixelData(_EngTextureGetPixelDataInfo* info, int x, int y, unsigned char r, unsigned char g,
                                 unsigned char b, unsigned char a)
{
    static int reports = 0;
    if (!CheckPixelAccess(ENG_FN, info, x, y, &reports)) return 0;
    unsigned char* p = info->bits + (size_t)y * info->pitch + (size_t)x * 4;
    // Changes only the memory copy; the back-end sees it when DoneWithPixelData unlocks. For
    // X8R8G8B8 the alpha argument is ignored.
    p[0] = b;
    p[1] = g;
    p[2] = r;
    if (info->format != D3DFMT_X8R8G8B8) p[3] = a;
    return 1;
}

unsigned char* EngTextureDX9::GetPixelDataBuffer(_EngTextureGetPixelDataInfo* info)
{
    if (!info || !info->bits)
    {
        DebugError(ENG_FN, "No gpdi.");
        return nullptr;
    }
    // Rows are info->pitch bytes apart. The pointer holds only until the texture is destroyed,
    // which frees the pixels.
    return info->bits;
}

void EngTextureDX9::DoneWithPixelData(_EngTextureGetPixelDataInfo* info)
{
    // Unlocks only for an info that points at this texture's pixels. The info is cleared either
    // way, so a second call with it does nothing.
    if (info && info->bits && info->bits == (unsigned char*)m_pixels) UnlockDxSurface();
    if (info) info->bits = nullptr;
}

char EngTextureDX9::SetTextureFromExternalPixelDataBuffer(const unsigned char* buffer, char is32Bit)
{
    static int reports = 0;
    // The buffer carries no length, so the caller must supply width times height pixels, packed
    // without row padding, at four or three bytes each.
    if (!buffer || !m_created) return 0;
    int pitch = 0;
    unsigned char* bits = LockDxSurface(&pitch);
    if (!bits) return 0;
    if (!Is32Bit(m_format))
    {
        DebugError(ENG_FN, "Unsupported format %d", (int)m_format);
        // The lock is already held at this point, so it must be released before leaving.
        UnlockDxSurface();
        return 0;
    }
    for (int y = 0; y < m_texture_height; y++)
    {
        unsigned char* row = bits + (size_t)y * pitch;
        // Four-byte pixels are copied unchanged and must therefore already be in blue, green, red,
        // alpha order.
        if (is32Bit)
            memcpy(row, buffer + (size_t)y * m_texture_width * 4, (size_t)m_texture_width * 4);
        else
        {
            const unsigned char* src = buffer + (size_t)y * m_texture_width * 3;
            for (int x = 0; x < m_texture_width; x++)
            {
                // Three-byte pixels come with red first and are turned round: 10, 20, 30 is stored
                // as 30, 20, 10 with alpha 255.
                row[x * 4] = src[x * 3 + 2];
                row[x * 4 + 1] = src[x * 3 + 1];
                row[x * 4 + 2] = src[x * 3];
                row[x * 4 + 3] = 255;
            }
        }
    }
    // Printed once per run as a hint about byte order; the copy has been made and the call still
    // succeeds.
    if (is32Bit && reports < 1)
    {
        reports++;
        DebugError(ENG_FN, "Check call, prob. bits need to be reversed.");
    }
    UnlockDxSurface();
    return 1;
}
