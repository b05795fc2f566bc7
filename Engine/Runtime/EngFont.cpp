/*
 * Turns a font file into sheets of packed letters through FreeType and draws text with them.
 * Creation loads the wanted characters twice: a measuring pass counts the sheets, then a rendering
 * pass fills one sheet buffer, which is blurred and uploaded when the next sheet begins and once
 * more at the end. Drawing moves a pen along the text, gathers the letters' vertices and sends
 * them in runs of one texture. The text states are global rather than per font: a prepare function
 * must run before drawing and a restore after it.
 */
#include "EngFont.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include "EngDebug.h"
#include "EngDevice.h"
#include "EngFile.h"
#include "EngMath.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngRenderAccess.h"
#include "EngTexture.h"
#include "EngVertexBufferDX9.h"
#include "EngWindow.h"
#include "PlatCodePage.h"

namespace
{
// Glyph quads of one string on their way to the back-end: a triangle list per
// run of glyphs on the same sheet texture.
// The glyphs' vertices gather in one buffer kept from string to string (the
// main thread draws them all), so that a string drawn allocates nothing once
// a string as long has been drawn: a screen at rest draws its texts at every
// pass.
std::vector<PlatVertex>& GlyphVertices()
{
    thread_local std::vector<PlatVertex> vertices;
    return vertices;
}

class GlyphBatch
{
  public:
    // The vertices belong to the thread, not to this object. A second batch begun on the same
    // thread would clear those still waiting in the first, so only one may be in use at a time.
    GlyphBatch() : m_vertices(GlyphVertices()) { m_vertices.clear(); }
    GlyphBatch(const GlyphBatch&) = delete;
    GlyphBatch& operator=(const GlyphBatch&) = delete;
    void Add(PlatRenderBackend* backend, const EngVertexBufferDX9* quad, float dx, float dy)
    {
        const PlatTextureHandle texture = quad->GetDeviceTexture();
        const int format = quad->GetVertexFormat();
        // What is waiting must be drawn before the two members below change, because Flush draws
        // with the texture and format they hold.
        if (!m_vertices.empty() && (texture != m_texture || format != m_format)) Flush(backend);
        m_texture = texture;
        m_format = format;
        // The strip's two triangles (0, 1, 2) and (2, 1, 3) keep their winding.
        static const int k_order[6] = {0, 1, 2, 2, 1, 3};
        const PlatVertex* corners = quad->GetVertices();
        for (int index : k_order)
        {
            // The corner is copied, so the caller may recolour the quad or add it again for the
            // same letter further on while this one still waits.
            PlatVertex v = corners[index];
            v.x += dx;
            v.y += dy;
            m_vertices.push_back(v);
        }
    }
    void Flush(PlatRenderBackend* backend)
    {
        if (m_vertices.empty()) return;
        if (m_texture) backend->SetTexture(m_texture);
        // Each letter adds six vertices, so a run of 30 letters is 180 vertices and 60 triangles.
        backend->DrawPrimitive(PLAT_PRIMITIVE_TRIANGLE_LIST, (int)m_vertices.size() / 3, m_vertices.data(), m_format);
        if (m_texture) backend->SetTexture(0);
        m_vertices.clear();
    }

  private:
    std::vector<PlatVertex>& m_vertices;
    PlatTextureHandle m_texture = 0;
    int m_format = 0;
};

char g_log_missing_chars = 0;
// Receives each line part that DrawMultilineText is about to draw. It is called before DrawString,
// so it sees the line even when drawing then refuses for want of a device or a preparation.
EngFont::LineSink g_line_sink = nullptr;
void* g_line_sink_context = nullptr;

bool RendererIsDX9()
{
    return EngRenderIsDX9();
}

// A glyph bitmap as 8-bit grey rows, whatever FreeType handed over.
struct GreyBitmap
{
    int width = 0;
    int rows = 0;
    const EngUInt8* pixels = nullptr; // rows of `stride` bytes
    int stride = 0;
    // Freed by the destructor, so a copy of this struct would free it twice; pass it by pointer as
    // BitmapOf does. A grey bitmap is not copied: pixels then points into the FreeType glyph,
    // which must stay alive while the pixels are read.
    EngUInt8* owned = nullptr; // a converted copy (1-bit bitmaps)

    ~GreyBitmap() { free(owned); }

    // Takes the bitmap's own pitch as its row stride; 1-bit bitmaps are spread to
    // 0 and 255; any other pixel kind counts as empty.
    void From(const FT_Bitmap& b)
    {
        // A bitmap that is turned away here or below leaves pixels null, and the callers then
        // treat the glyph as one without ink.
        if (b.width < 1 || b.rows < 1 || b.width > 5000 || b.rows > 5000 || !b.buffer) return;
        int pitch = b.pitch < 0 ? -b.pitch : b.pitch;
        if (b.pixel_mode == FT_PIXEL_MODE_GRAY && pitch >= (int)b.width)
        {
            width = (int)b.width;
            rows = (int)b.rows;
            pixels = b.buffer;
            stride = pitch;
        }
        else if (b.pixel_mode == FT_PIXEL_MODE_MONO && pitch >= ((int)b.width + 7) / 8)
        {
            owned = (EngUInt8*)malloc((size_t)b.width * b.rows);
            if (!owned) return;
            for (unsigned r = 0; r < b.rows; r++)
                for (unsigned k = 0; k < b.width; k++)
                    owned[r * b.width + k] = (b.buffer[r * pitch + k / 8] & (0x80 >> (k % 8))) ? 255 : 0;
            width = (int)b.width;
            rows = (int)b.rows;
            pixels = owned;
            stride = width;
        }
    }
    bool HasPixels() const { return pixels != nullptr; }
};

// Loads code's glyph as a bitmap glyph. 0: failed (logged), 1: done, -1: no glyph.
// The code is a byte of the program's Windows-1252 text; the font is asked for
// the character that byte stands for (80 is the euro sign, not a control code).
int LoadBitmapGlyph(FT_Face face, int code, const char* caller, FT_Glyph* out)
{
    *out = nullptr;
    const FT_ULong character = code >= 0 && code <= 255 ? PlatCodePageAnsiToCodePoint((unsigned char)code) : 0;
    FT_UInt index = FT_Get_Char_Index(face, character);
    // Index 0 is FreeType's mark for a character that the font lacks. It is kept apart from a
    // failure so that a gap in the font does not stop the creation.
    if (index == 0) return -1;
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT))
    {
        DebugError(caller, "FT_Load_Glyph failed");
        return 0;
    }
    // FT_Get_Glyph gives a copy that is separate from the face's slot. On a result of 1 it belongs
    // to the caller, who must release it with FT_Done_Glyph.
    FT_Glyph glyph;
    if (FT_Get_Glyph(face->glyph, &glyph))
    {
        DebugError(caller, "FT_Get_Glyph failed");
        return 0;
    }
    if (glyph->format != FT_GLYPH_FORMAT_BITMAP)
    {
        // On failure the outline glyph stays; it then has no pixels.
        if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) && code != 32 && code != 160)
            DebugError(caller, "FT_Glyph_To_Bitmap failed");
    }
    *out = glyph;
    return 1;
}

void BitmapOf(FT_Glyph glyph, GreyBitmap* out)
{
    if (glyph && glyph->format == FT_GLYPH_FORMAT_BITMAP) out->From(((FT_BitmapGlyph)glyph)->bitmap);
}

// Scales a grey level and limits it to a byte: 200 at 0.5 gives 100, and 200 at 2 gives 255. The
// negated test also turns a factor that is not a number into 0, which a plain s <= 0 would let
// through to the cast.
EngUInt8 ScaledByte(int v, float factor)
{
    float s = (float)v * factor;
    if (!(s > 0.0f)) return 0;
    if (s >= 255.0f) return 255;
    return (EngUInt8)s;
}

// What the font asks of its textures and quads.
struct _EngFontQuadCoords
{
    float u_left, v_top, u_right, v_bottom;
    float width, height;
};

EngTexture* EngFontDeviceCreateSheetTexture(int size, const char* caller)
{
    EngTexture* texture = new (std::nothrow) EngTexture("m_sheet_texs_dx9");
    if (!texture)
    {
        DebugErrorCode(caller, ENG_RESULT_OMEM);
        return nullptr;
    }
    int width = size, height = size;
    if (!texture->CreateEmptyTexture2D(&width, &height, 1))
    {
        delete texture;
        return nullptr;
    }
    return texture;
}

void EngFontDeviceDestroySheetTexture(EngTexture* texture)
{
    if (!texture) return;
    texture->Destroy();
    delete texture;
}

// Writes a sheet's grey and alpha bytes into the texture's texels.
char EngFontDeviceUploadSheet(EngTexture* texture, const EngUInt8* data, int size, char two_channels,
                              const char* caller)
{
    if (!texture->GetDX9())
    {
        DebugError(caller, "No DX9 tex.");
        return 0;
    }
    _EngTextureGetPixelDataInfo info;
    if (!texture->PrepareToGetPixelData(&info) || !info.bits) return 0;
    // A two-channel sheet holds grey and alpha side by side. In a one-channel sheet the single
    // byte becomes the alpha and the colour is full white, so the shape of the letter lies in its
    // transparency alone.
    const int channels = two_channels ? 2 : 1;
    const int format = (int)info.format;
    if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_A1R5G5B5 && format != D3DFMT_A4R4G4B4)
    {
        DebugError(caller, "Unsupported format %lu", (unsigned long)info.format);
        texture->DoneWithPixelData(&info);
        return 0;
    }
    for (int y = 0; y < size; y++)
    {
        // The texture's rows are stepped by its own pitch, which may be wider than the texels
        // need, while the sheet's rows are packed without padding.
        EngUInt8* row = info.bits + (size_t)y * info.pitch;
        const EngUInt8* src = data + (size_t)y * size * channels;
        for (int x = 0; x < size; x++)
        {
            const EngUInt8 a = two_channels ? src[x * 2 + 1] : src[x];
            const EngUInt8 g = two_channels ? src[x * 2] : 255;
            if (format == D3DFMT_A8R8G8B8)
            {
                // Alpha 0x80 with grey 0xFF becomes 0x80FFFFFF.
                const EngUInt32 texel = ((EngUInt32)a << 24) | ((EngUInt32)g << 16) | ((EngUInt32)g << 8) | g;
                memcpy(row + x * 4, &texel, 4);
            }
            else
            {
                EngUInt16 texel;
                if (format == D3DFMT_A1R5G5B5)
                {
                    const EngUInt16 c = (EngUInt16)(g >> 3);
                    // Only the top bit of alpha survives here, so letter edges are either drawn or
                    // not: with grey 255, alpha 200 gives 0xFFFF and alpha 100 gives 0x7FFF.
                    texel = (EngUInt16)(((a >> 7) << 15) | (c << 10) | (c << 5) | c);
                }
                else
                {
                    const EngUInt16 c = (EngUInt16)(g >> 4);
                    // The top four bits of each are kept: alpha 200 (0xC8) with grey 255 gives
                    // 0xCFFF.
                    texel = (EngUInt16)(((a >> 4) << 12) | (c << 8) | (c << 4) | c);
                }
                memcpy(row + x * 2, &texel, 2);
            }
        }
    }
    texture->UpdateFromPixelData(&info);
    texture->DoneWithPixelData(&info);
    return 1;
}

EngVertexBufferDX9* EngFontDeviceCreateQuad(EngTexture* texture, const _EngFontQuadCoords* coords)
{
    EngVertexBufferDX9* quad = new (std::nothrow) EngVertexBufferDX9("EngFont");
    if (!quad) return nullptr;
    if (!quad->Create(EVBT_POS_COL_TEX, texture))
    {
        delete quad;
        return nullptr;
    }
    if (coords)
    {
        quad->SetPositions(0.0f, 0.0f, coords->width, coords->height);
        quad->SetTextureCoordinates(coords->u_left, coords->v_top, coords->u_right, coords->v_bottom);
    }
    return quad;
}

void EngFontDeviceDestroyQuad(EngVertexBufferDX9* quad)
{
    if (!quad) return;
    quad->Destroy();
    delete quad;
}

// The Direct3D 9 half of the engine's device, when the renderer kind has one.
EngDeviceDX9* DeviceDX9()
{
    return eng_main_device && RendererIsDX9() ? eng_main_device->GetDX9() : nullptr;
}
bool EngFontDeviceExists()
{
    return DeviceDX9() != nullptr;
}

// The global text-drawing preparation and what it changed, so that it can be undone.
struct TextPreparation
{
    char prepared = 0;
    // 0 draws in back-buffer pixels, 1 in the 640 x 480 layout, and 2 with the matrices that the
    // caller has set.
    char mode = 0;
    char turned_lighting_on = 0;
    char turned_alpha_modulation_on = 0;
    char set_up_2d = 0;
};
TextPreparation g_preparation;

// A single slot for a preparation that is set aside for a while. held is set even when nothing was
// prepared, so that a save and its restore always pair up; was_prepared tells whether there is
// anything to bring back.
struct SavedPreparation
{
    char held = 0;
    char was_prepared = 0;
    char mode = 0;
};
SavedPreparation g_saved_preparation;

// Text takes its colour from the material rather than from the vertices: the
// glyph quads carry the material's diffuse colour, which is what the back-end
// lights with.
void SetTextStates()
{
    EngDevice* device = eng_main_device;
    if (!device->IsLightingOn())
    {
        device->TurnOnLighting();
        g_preparation.turned_lighting_on = 1;
    }
    char was_off = 0;
    device->TurnOnAlphaModulationIfOff(&was_off);
    g_preparation.turned_alpha_modulation_on = was_off;
    // This save is answered by the SaveOrRestoreBlendingState(0) in EngFontRestoreAfterDrawing, so
    // each preparation needs exactly one restore.
    device->SaveOrRestoreBlendingState(1);
    device->EnableBlendingType(0);
}

} // namespace

void EngFontSetLogMissingChars(char on)
{
    // Read by ParseLetter during creation, so it has to be set before the font is created to have
    // an effect.
    g_log_missing_chars = on;
}

void EngFont::SetLineSinkForTests(LineSink sink, void* context)
{
    g_line_sink = sink;
    g_line_sink_context = context;
}

EngFont::EngFont()
{
    // ResetFields leaves these pointers alone, so they must be nulled here; otherwise the first
    // FreeTables would free stray addresses.
    sheet_of_char = nullptr;
    sheet_texs_dx9 = nullptr;
    glyph_quads = nullptr;
    placements = nullptr;
    sheet_data = nullptr;
    ResetFields();
}

EngFont::~EngFont()
{
    Destroy();
}

// Puts the plain values back to those of a font not yet created. It also zeroes char_count and
// sheet_count, which FreeTables needs to walk its lists, so the tables must be freed first.
void EngFont::ResetFields()
{
    created = 0;
    height = 0.0f;
    memset(options, 0, sizeof(options));
    char_count = 0;
    sheet_size = ENG_FONT_SHEET_SIZE;
    sheet_count = 0;
    scale_x = scale_y = 1.0f;
    scaled = 0;
    colour_r = colour_g = colour_b = colour_a = 1.0f;
    colour_set = 0;
    line_advance = 0.0f;
    memset(char_widths, 0, sizeof(char_widths));
    cursor_char_index = -1;
    cursor_x = 0.0f;
    skip_chars = 0;
    skip_chars_x = 0.0f;
    two_channels = 0;
    pack_x = pack_y = pack_row_height = 0;
}

void EngFont::FreeTables()
{
    // The quads go before the sheets because each was created with a sheet's texture. Both loops
    // visit the full length of their lists and rely on the destroy helpers ignoring null, as
    // characters without a glyph have no quad.
    if (glyph_quads)
    {
        for (int i = 0; i < char_count; i++)
            EngFontDeviceDestroyQuad(glyph_quads[i]);
        EngFree(glyph_quads, 0, ENG_FN);
        glyph_quads = nullptr;
    }
    if (sheet_texs_dx9)
    {
        for (int i = 0; i < sheet_count; i++)
            EngFontDeviceDestroySheetTexture(sheet_texs_dx9[i]);
        EngFree(sheet_texs_dx9, 0, ENG_FN);
        sheet_texs_dx9 = nullptr;
    }
    if (sheet_of_char) EngFree(sheet_of_char, 0, ENG_FN);
    sheet_of_char = nullptr;
    if (placements) EngFree(placements, 0, ENG_FN);
    placements = nullptr;
    if (sheet_data) EngFree(sheet_data, 0, ENG_FN);
    sheet_data = nullptr;
}

// May be called repeatedly or on a font that was never created. It clears the create options too,
// so they have to be given again before the next creation.
void EngFont::Destroy()
{
    FreeTables();
    ResetFields();
}

// Copies the whole option table, so block must be at least as large as options; null clears every
// option. The values are read while the font is being created: border and shadow set the cell
// sizes, blur is applied before each upload.
void EngFont::SetCreateOptions(const void* block)
{
    if (block)
        memcpy(options, block, sizeof(options));
    else
        memset(options, 0, sizeof(options));
}

// Gives -1 for a code outside the table as well as for a character without a cell, so a caller
// need not check the range first.
int EngFont::GetSheetOfChar(int code) const
{
    if (!sheet_of_char || code < 0 || code >= char_count) return -1;
    return sheet_of_char[code];
}

// Checks the arguments, opens the face, then measures and renders the characters from min_char to
// max_char. A single letter that fails to render is logged and left out, while a failure of the
// shared tables or of the measuring pass undoes the whole font. An existing font is refused rather
// than replaced: Destroy has to come first.
char EngFont::CreateFromFontFile(const char* path, char want_two_channels, int, int glyph_pixel_size, int min_char,
                                 int max_char, char* chars_wanted, int chars_wanted_count, float sx, float sy,
                                 float offset_y, float height_extra, float, float, float, float, char hanging_quads)
{
    if (!path || !path[0])
    {
        DebugError(ENG_FN, "No font file name specified");
        return 0;
    }
    if (created)
    {
        DebugError(ENG_FN, "FD already setup");
        return 0;
    }
    if (min_char < 0 || max_char < min_char)
    {
        DebugError(ENG_FN, "Bad min_char_needed [%d]", min_char);
        return 0;
    }
    // Characters are single bytes, so 255 is the highest code that text can hold. The tables get
    // max_char + 1 entries and are indexed directly by the code.
    if (max_char < 32 || max_char > 255)
    {
        DebugError(ENG_FN, "Bad max_char_needed [%d]", max_char);
        return 0;
    }
    if (glyph_pixel_size < 8 || glyph_pixel_size > sheet_size)
    {
        DebugError(ENG_FN, "Bad max bitmap size [%d]", glyph_pixel_size);
        return 0;
    }
    // The cast turns a negative char into a value above 127, so one test refuses everything except
    // 0 and 1.
    if ((unsigned char)want_two_channels > 1)
    {
        DebugError(ENG_FN, "Bad has_two_channels [%d]", want_two_channels);
        return 0;
    }
    const bool dx9 = RendererIsDX9();
    if (dx9 && !EngFontDeviceExists())
    {
        DebugError(ENG_FN, "No directx9 device");
        return 0;
    }

    FT_Library library;
    if (FT_Init_FreeType(&library))
    {
        DebugError(ENG_FN, "FT_Init_FreeType Failed");
        return 0;
    }
    char system_path[PATH_MAX];
    if (!EngFileExists(path, 0) || !EngFileMakeSystemPath(path, system_path, sizeof(system_path)))
    {
        DebugError(ENG_FN, "Could not find file <%s>", path);
        FT_Done_FreeType(library);
        return 0;
    }
    FT_Face face;
    if (FT_New_Face(library, system_path, 0, &face))
    {
        DebugError(ENG_FN, "Problem loading font <%s>", path);
        FT_Done_FreeType(library);
        return 0;
    }

    char ok = 0;
    const int border = OptionInt(ENG_FONT_OPT_BORDER) > 0 ? OptionInt(ENG_FONT_OPT_BORDER) : 0;
    const int shadow_x = OptionInt(ENG_FONT_OPT_SHADOW_X) > 0 ? OptionInt(ENG_FONT_OPT_SHADOW_X) : 0;
    const int shadow_y = OptionInt(ENG_FONT_OPT_SHADOW_Y) > 0 ? OptionInt(ENG_FONT_OPT_SHADOW_Y) : 0;
    two_channels = want_two_channels;
    char_count = max_char + 1;
    height = (float)glyph_pixel_size * sy + height_extra;
    // FreeType takes this size in 64ths of a point, at 150 dots per inch. A size of 32 therefore
    // gives an em of 32 * 150 / 72, about 67 pixels; sx and sy bring the bitmaps to the units that
    // text is drawn in.
    FT_Set_Char_Size(face, glyph_pixel_size * 64, glyph_pixel_size * 64, 150, 150);

    // The loop runs once. A break anywhere inside goes to the shared clean-up below with ok still
    // 0.
    do
    {
        sheet_of_char = (int*)EngMalloc((EngUInt32)(sizeof(int) * char_count), nullptr, 0);
        if (!sheet_of_char)
        {
            DebugError(ENG_FN, "No memory for sheet number list");
            break;
        }
        // 0 is a real sheet number, so absence needs its own value, -1.
        for (int i = 0; i < char_count; i++)
            sheet_of_char[i] = -1;

        // Without a list every character is wanted, and so are the codes past the end of a short
        // one: with 128 entries, codes 128 and up are always taken.
        auto wanted = [&](int c) { return !chars_wanted || c >= chars_wanted_count || chars_wanted[c] != 0; };

        // Measuring pass: how many sheets the cells need.
        sheet_count = 0;
        bool failed = false;
        for (int c = min_char; c <= max_char && !failed; c++)
        {
            if (!wanted(c)) continue;
            FT_Glyph glyph;
            int loaded = LoadBitmapGlyph(face, c, ENG_FN, &glyph);
            if (loaded == 0)
            {
                failed = true;
                break;
            }
            if (loaded < 0) continue;
            GreyBitmap bitmap;
            BitmapOf(glyph, &bitmap);
            // These sizes must agree with those in ParseLetter. The texture list gets its length
            // from this count, and a rendering pass with larger cells could run past it.
            int w = bitmap.HasPixels() ? bitmap.width + 2 * border + shadow_x : 2;
            int h = bitmap.HasPixels() ? bitmap.rows + 2 * border + shadow_y : 2;
            int x, y, n;
            // The result can be ignored: a cell too large for a sheet is turned away before the
            // packing changes, here and in the rendering pass alike, so both passes still lay out
            // the rest the same way.
            AllocSheetPart(w, h, 1, &x, &y, &n);
            FT_Done_Glyph(glyph);
        }
        if (failed) break;
        if (sheet_count == 0)
        {
            DebugError(ENG_FN, "No sheets");
            break;
        }
        if (dx9)
        {
            // FreeTables walks this list to its full length, and a null entry means that the
            // sheet's texture has not been made yet.
            sheet_texs_dx9 = (EngTexture**)EngMalloc((EngUInt32)(sizeof(EngTexture*) * sheet_count), nullptr, 1);
            if (!sheet_texs_dx9)
            {
                DebugError(ENG_FN, "No memory for texture list");
                break;
            }
            glyph_quads =
                (EngVertexBufferDX9**)EngMalloc((EngUInt32)(sizeof(EngVertexBufferDX9*) * char_count), nullptr, 1);
            placements = (_EngFontGlyphPlacement*)EngMalloc((EngUInt32)(sizeof(_EngFontGlyphPlacement) * char_count),
                                                            nullptr, 1);
            if (!glyph_quads || !placements)
            {
                DebugError(ENG_FN, "No memory for trans list");
                break;
            }
        }
        const EngUInt32 sheet_bytes = (EngUInt32)(sheet_size * sheet_size * (two_channels ? 2 : 1));
        sheet_data = (EngUInt8*)EngMalloc(sheet_bytes, nullptr, 1);
        if (!sheet_data)
        {
            DebugError(ENG_FN, "Could not create sheet data");
            break;
        }

        // Rendering pass: the packer starts again and lays the cells out as measured.
        const int measured_sheets = sheet_count;
        // With no sheet counted, the next AllocSheetPart opens a fresh one and sets the packing
        // position anew, so the position left by the measuring pass does no harm.
        sheet_count = 0;
        for (int c = min_char; c <= max_char; c++)
        {
            if (!wanted(c)) continue;
            if (!ParseLetter(face, c, sx, sy, offset_y, hanging_quads))
            {
                DebugError(ENG_FN, "EngFont::ParseLetter Failed <%d - %c>", c, (char)c);
                // CreateTextureFromData_DX9 may have noted the sheet before it failed, so the
                // entry is taken back and the character counts as absent.
                sheet_of_char[c] = -1;
                if (glyph_quads)
                {
                    EngFontDeviceDestroyQuad(glyph_quads[c]);
                    glyph_quads[c] = nullptr;
                }
            }
        }
        // A sheet is otherwise uploaded only when the next one begins, so the last one has to be
        // sent here.
        if (sheet_count > 0) CopySheetDataToTexture(sheet_count - 1);
        if (sheet_count < measured_sheets) sheet_count = measured_sheets; // textures are listed by the measure
        ok = 1;
    } while (false);

    if (sheet_data) EngFree(sheet_data, 0, ENG_FN);
    sheet_data = nullptr;
    // The face goes before the library: FT_Done_FreeType releases the faces that are still open,
    // and the handle would be dead afterwards.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!ok)
    {
        // A failed creation leaves nothing allocated behind; the options stay for a retry.
        _EngFontCreateOptionValue kept[ENG_FONT_NUM_CREATE_OPTIONS];
        // Destroy clears the options, so they are carried past it on the stack.
        memcpy(kept, options, sizeof(kept));
        Destroy();
        memcpy(options, kept, sizeof(kept));
        return 0;
    }
    scale_x = scale_y = 1.0f;
    scaled = 0;
    colour_r = colour_g = colour_b = colour_a = 1.0f;
    colour_set = 0;
    created = 1;
    return 1;
}

// Builds one letter's cell, with border and shadow, in a buffer of its own and hands it to
// CreateTextureFromData_DX9 to be packed. A character missing from the font is a success without a
// cell: its width stays 0 and drawing passes over it.
char EngFont::ParseLetter(void* face_handle, int code, float sx, float sy, float offset_y, char hanging_quads)
{
    FT_Face face = (FT_Face)face_handle;
    FT_Glyph glyph;
    int loaded = LoadBitmapGlyph(face, code, ENG_FN, &glyph);
    if (loaded == 0) return 0;
    if (loaded < 0)
    {
        if (g_log_missing_chars) DebugNote("EngFont::ParseLetter - No char at %d", code);
        return 1;
    }
    const int border = OptionInt(ENG_FONT_OPT_BORDER) > 0 ? OptionInt(ENG_FONT_OPT_BORDER) : 0;
    const int shadow_x = OptionInt(ENG_FONT_OPT_SHADOW_X) > 0 ? OptionInt(ENG_FONT_OPT_SHADOW_X) : 0;
    const int shadow_y = OptionInt(ENG_FONT_OPT_SHADOW_Y) > 0 ? OptionInt(ENG_FONT_OPT_SHADOW_Y) : 0;
    const float grey_factor = OptionFloat(ENG_FONT_OPT_SHADOW_GREY);
    const float alpha_factor = OptionFloat(ENG_FONT_OPT_SHADOW_ALPHA);

    GreyBitmap bitmap;
    BitmapOf(glyph, &bitmap);
    // A glyph without ink, such as the blank, still gets a 2 x 2 cell. It needs a quad, because
    // DrawStringPart passes over a character without one before it moves the pen, and words would
    // run together.
    const int w = bitmap.HasPixels() ? bitmap.width + 2 * border + shadow_x : 2;
    const int h = bitmap.HasPixels() ? bitmap.rows + 2 * border + shadow_y : 2;
    const int channels = two_channels ? 2 : 1;
    EngUInt8* cell = (EngUInt8*)EngMalloc((EngUInt32)(w * h * channels), nullptr, 1);
    if (!cell)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
        FT_Done_Glyph(glyph);
        return 0;
    }
    auto put = [&](int cx, int cy, EngUInt8 grey, EngUInt8 alpha)
    {
        EngUInt8* t = cell + (cy * w + cx) * channels;
        t[0] = grey;
        if (channels == 2) t[1] = alpha;
    };
    if (bitmap.HasPixels())
    {
        for (int r = 0; r < bitmap.rows; r++)
        {
            const EngUInt8* row = bitmap.pixels + (size_t)r * bitmap.stride;
            for (int k = 0; k < bitmap.width; k++)
            {
                EngUInt8 v = row[k];
                // Without a shadow the glyph is written once, inside the border. With one, this
                // loop writes the dimmed shadow and the loop below lays the glyph over it. With
                // shadow offsets of 3 and 2 in two channels, the shadow starts at (3, 2) and the
                // glyph at (0, 0).
                if (shadow_x == 0 && shadow_y == 0)
                    put(border + k, border + r, v, v);
                else if (channels == 2)
                    put(shadow_x + k, shadow_y + r, ScaledByte(v, grey_factor), ScaledByte(v, alpha_factor));
                else
                    put(border + shadow_x + k, border + shadow_y + r, ScaledByte(v, grey_factor), 0);
            }
        }
        if (shadow_x != 0 || shadow_y != 0)
        {
            // The glyph over its shadow: faint edge pixels leave the shadow showing.
            const int at = channels == 2 ? 0 : border;
            for (int r = 0; r < bitmap.rows; r++)
            {
                const EngUInt8* row = bitmap.pixels + (size_t)r * bitmap.stride;
                for (int k = 0; k < bitmap.width; k++)
                    if (row[k] >= 128) put(at + k, at + r, row[k], row[k]);
            }
        }
    }
    // The advance is in 64ths of a pixel and its fraction is dropped: 1300 >> 6 is 20. It is read
    // from the face's slot, which still holds this letter, so no other glyph may be loaded before
    // this line.
    const EngInt32 advance = (EngInt32)(face->glyph->advance.x >> 6);
    char_widths[code] = (float)advance * sx;
    int left = 0, top = 0;
    // A glyph that could not be turned into a bitmap is still an outline here and has no left or
    // top to read, so both stay 0.
    if (glyph->format == FT_GLYPH_FORMAT_BITMAP)
    {
        left = ((FT_BitmapGlyph)glyph)->left;
        top = ((FT_BitmapGlyph)glyph)->top;
    }
    char result = CreateTextureFromData_DX9(code, cell, w, h, left, top, advance, sx, sy, offset_y, hanging_quads);
    EngFree(cell, 0, ENG_FN);
    FT_Done_Glyph(glyph);
    return result;
}

// Finds room for a cell by filling rows from left to right and from the top down, then opening a
// new sheet. With measuring set, only the positions and the sheet count move and no pixel data is
// touched. A return of 0 leaves x, y and sheet unset.
char EngFont::AllocSheetPart(int w, int h, char measuring, int* x, int* y, int* sheet)
{
    const int border = OptionInt(ENG_FONT_OPT_BORDER) > 0 ? OptionInt(ENG_FONT_OPT_BORDER) : 0;
    // The gap keeps letters apart so that blurring and texture filtering do not mix neighbours.
    // With a border of 1 it is 3: a first cell 20 wide starts at x = 3, the next at 20 + 2 * 3 =
    // 26, and the one after at 49.
    const int gap = border + 2;
    // A cell must fit on an empty sheet, else it would be copied past the sheet's end.
    if (w < 1 || h < 1 || gap + w > sheet_size || gap + h > sheet_size)
    {
        if (!measuring) DebugError(ENG_FN, "Cell too large for a sheet (%d x %d)", w, h);
        return 0;
    }
    if (sheet_count > 0)
    {
        if (pack_x + w > sheet_size)
        {
            // The row is full, so the next starts below the tallest cell of this one. If the cell
            // does not fit there either, control falls through to a new sheet, which sets these
            // three values again.
            pack_x = gap;
            pack_y = pack_y + pack_row_height + gap;
            pack_row_height = h;
            if (pack_y + h <= sheet_size)
            {
                *x = gap;
                *y = pack_y;
                *sheet = sheet_count - 1;
                pack_x = w + 2 * gap;
                return 1;
            }
        }
        else if (pack_y + h <= sheet_size)
        {
            *x = pack_x;
            *y = pack_y;
            *sheet = sheet_count - 1;
            pack_x += w + gap;
            if (h > pack_row_height) pack_row_height = h;
            return 1;
        }
    }
    if (!measuring)
    {
        if (!sheet_data)
        {
            DebugError(ENG_FN, "Sheet data not created (%d)", sheet_count);
            return 0;
        }
        // The single buffer is about to be reused, so the finished sheet must reach its texture
        // before it is zeroed. sheet_count has not moved yet, so the finished sheet is sheet_count
        // - 1.
        if (sheet_count > 0) CopySheetDataToTexture(sheet_count - 1);
        EngZeroMemory(sheet_data, (EngUInt32)(sheet_size * sheet_size * (two_channels ? 2 : 1)));
    }
    pack_x = w + 2 * gap;
    pack_y = gap;
    pack_row_height = h;
    sheet_count++;
    *x = gap;
    *y = gap;
    *sheet = sheet_count - 1;
    return 1;
}

// Copies a finished cell into the sheet buffer, then makes the quad and the placement that
// DrawStringPart reads. For other renderer kinds the work ends once the sheet number is noted. The
// texture is created empty with the sheet's first cell; its pixels arrive later through
// CopySheetDataToTexture.
char EngFont::CreateTextureFromData_DX9(int code, const EngUInt8* cell, int w, int h, int left, int top,
                                        EngInt32 advance, float sx, float sy, float offset_y, char hanging_quads)
{
    if (!sheet_data)
    {
        DebugError(ENG_FN, "Sheet data not created");
        return 0;
    }
    int cx, cy, n;
    // This call may upload and clear the previous sheet, so the cell can be copied into sheet_data
    // only after it.
    if (!AllocSheetPart(w, h, 0, &cx, &cy, &n)) return 0;
    const int channels = two_channels ? 2 : 1;
    for (int r = 0; r < h; r++)
        memcpy(sheet_data + ((size_t)(cy + r) * sheet_size + cx) * channels, cell + (size_t)r * w * channels,
               (size_t)w * channels);
    if (!sheet_of_char)
    {
        DebugError(ENG_FN, "Internal Error (1)");
        return 0;
    }
    sheet_of_char[code] = n;
    if (!RendererIsDX9()) return 1;

    if (!sheet_texs_dx9)
    {
        DebugError(ENG_FN, "Internal Error (1)");
        return 0;
    }
    if (!glyph_quads || !placements)
    {
        DebugError(ENG_FN, "Internal Error (2)");
        return 0;
    }
    const float size = (float)sheet_size;
    // Widens the texture rectangle by half the border on each side: a border of 4 on a sheet of
    // 512 adds 2 / 512. As cells lie border + 2 apart, the rectangle never reaches a neighbour or
    // the sheet's edge.
    const float g = (float)(OptionInt(ENG_FONT_OPT_BORDER) > 0 ? OptionInt(ENG_FONT_OPT_BORDER) : 0) * 0.5f / size;
    _EngFontQuadCoords coords;
    coords.u_left = (float)cx / size - g;
    coords.v_top = (float)cy / size - g;
    coords.u_right = (float)(cx + w) / size + g;
    coords.v_bottom = (float)(cy + h) / size + g;
    coords.width = (float)w * sx;
    coords.height = (float)h * sy;
    if (!sheet_texs_dx9[n])
    {
        sheet_texs_dx9[n] = EngFontDeviceCreateSheetTexture(sheet_size, ENG_FN);
        if (!sheet_texs_dx9[n]) return 0;
    }
    if (!hanging_quads) DebugError(ENG_FN, "normal polygon order not finished");
    EngFontDeviceDestroyQuad(glyph_quads[code]);
    glyph_quads[code] = EngFontDeviceCreateQuad(sheet_texs_dx9[n], hanging_quads ? &coords : nullptr);
    if (!glyph_quads[code]) return 0;
    // Offsets from the pen to the quad, with y pointing up and the pen at the top of the line.
    // With top 20, sy 1, offset_y 5 and height 32, y_offset is -7, which is 7 units below the
    // line's top.
    placements[code].x_offset = (float)left * sx;
    placements[code].y_offset = (float)top * sy + offset_y - height;
    placements[code].advance = (float)advance * sx;
    return 1;
}

// Blurs the sheet in place and then uploads it, so it should run once for each filling of
// sheet_data; a second run would blur the same pixels again. The texture must already exist, which
// the first cell placed on the sheet sees to.
char EngFont::CopySheetDataToTexture(int n)
{
    if (!sheet_data || n < 0) return 0;
    if (n >= sheet_count)
    {
        DebugError(ENG_FN, "Invalid sheet num %d (%d)", n, sheet_count);
        return 0;
    }
    const EngUInt32 bytes = (EngUInt32)(sheet_size * sheet_size * (two_channels ? 2 : 1));
    BinomColor(two_channels ? 2 : 1, OptionInt(ENG_FONT_OPT_BLUR_ALPHA), OptionInt(ENG_FONT_OPT_BLUR_GREY), sheet_size,
               sheet_size, sheet_data, bytes);
    if (!RendererIsDX9()) return 1;
    if (!sheet_texs_dx9)
    {
        DebugError(ENG_FN, "m_sheet_texs_dx9 = NULL");
        return 0;
    }
    if (!sheet_texs_dx9[n])
    {
        DebugError(ENG_FN, "Sheet tex [%d] not created", n);
        return 0;
    }
    return EngFontDeviceUploadSheet(sheet_texs_dx9[n], sheet_data, sheet_size, two_channels, ENG_FN);
}

// Softens the image with a 3 x 3 filter, once per pass and separately for each channel. Channel 0
// takes grey_passes, also when it is the only channel; alpha_passes counts only with two. If
// memory runs out, the data stays as it was.
void BinomColor(int channels, int alpha_passes, int grey_passes, int width, int height, EngUInt8* data, EngUInt32 size)
{
    if ((channels != 2 || alpha_passes <= 0) && grey_passes <= 0) return;
    if (!data || width < 3 || height < 3 || channels < 1 || channels > 2 ||
        size < (EngUInt32)(width * height * channels))
        return;
    EngUInt8* a = (EngUInt8*)EngMalloc(size, nullptr, 0);
    if (!a)
    {
        DebugError(ENG_FN, "No memory (1)");
        return;
    }
    EngUInt8* b = (EngUInt8*)EngMalloc(size, nullptr, 0);
    if (!b)
    {
        DebugError(ENG_FN, "No memory (2)");
        EngFree(a, 0, ENG_FN);
        return;
    }
    auto filter = [&](int offset, int passes)
    {
        if (passes <= 0) return;
        const int n = width * height;
        // The channel is pulled out into a packed plane, so that the filter can use plain
        // neighbours whatever the number of channels.
        for (int i = 0; i < n; i++)
            a[i] = data[i * channels + offset];
        for (int pass = 0; pass < passes; pass++)
        {
            for (int y = 1; y < height - 1; y++)
            {
                const EngUInt8* up = a + (y - 1) * width;
                const EngUInt8* mid = a + y * width;
                const EngUInt8* down = a + (y + 1) * width;
                EngUInt8* out = b + y * width;
                for (int x = 1; x < width - 1; x++)
                {
                    // The weights 1 2 1, 2 4 2, 1 2 1 add up to 16, so an even area keeps its
                    // value. A lone pixel of 160 becomes 40, with 20 at its sides and 10 at its
                    // corners.
                    int sum = up[x - 1] + up[x + 1] + down[x - 1] + down[x + 1] +
                              2 * (up[x] + down[x] + mid[x - 1] + mid[x + 1]) + 4 * mid[x];
                    out[x] = (EngUInt8)(sum / 16);
                }
                // The filter does not reach the outermost pixels, so they take the value next to
                // them. The sides are set before the top and bottom rows are copied, which gives
                // the corners their values too.
                out[0] = out[1];
                out[width - 1] = out[width - 2];
            }
            memcpy(b, b + width, width);
            memcpy(b + (height - 1) * width, b + (height - 2) * width, width);
            // After the swap, a holds the newest pass for the next round and for the copy back.
            // Both buffers are captured by reference and freed at the end, so it does not matter
            // which is which by then.
            EngUInt8* t = a;
            a = b;
            b = t;
        }
        for (int i = 0; i < n; i++)
            data[i * channels + offset] = a[i];
    };
    filter(0, grey_passes);
    if (channels == 2) filter(1, alpha_passes);
    EngFree(a, 0, ENG_FN);
    EngFree(b, 0, ENG_FN);
}

void EngFont::SetScale(float x, float y)
{
    if (!created) return;
    scale_x = x;
    scale_y = y;
    // A zero on either axis switches scaling off rather than flattening the text. The values are
    // still stored, so GetScale may return 0 while the text is drawn at its own size.
    scaled = !(x == 1.0f && y == 1.0f) && x != 0.0f && y != 0.0f;
}

void EngFont::SetScaleWithAspectCorrection(float x, float y)
{
    SetScale(x * eng_aspect_correction, y);
}

void EngFont::SetScaleFromVector(const _Vector2d* scale)
{
    if (!created) return;
    if (!scale)
    {
        scale_x = scale_y = 1.0f;
        scaled = 0;
        return;
    }
    SetScale(scale->x, scale->y);
}

void EngFont::SetScaleWithAspectCorrectionFromVector(const _Vector2d* scale)
{
    if (!created) return;
    if (!scale)
    {
        SetScaleFromVector(nullptr);
        return;
    }
    SetScaleWithAspectCorrection(scale->x, scale->y);
}

void EngFont::GetScaleVector(_Vector2d* scale) const
{
    if (!scale) return;
    scale->x = scale_x;
    scale->y = scale_y;
}

void EngFont::SetColourFromStruct(const _ColourRGBA* colour)
{
    if (!created || !colour) return;
    colour_r = colour->r;
    colour_g = colour->g;
    colour_b = colour->b;
    colour_a = colour->a;
    colour_set = 1;
}

void EngFont::GetColour(_ColourRGBA* colour) const
{
    if (colour) GetColour(&colour->r, &colour->g, &colour->b, &colour->a);
}

void EngFont::GetScale(float* x, float* y) const
{
    if (x) *x = scale_x;
    if (y) *y = scale_y;
}

void EngFont::SetColour(float r, float g, float b, float a)
{
    if (!created) return;
    // A negative component leaves the current one as it is, so a caller can change the alpha alone
    // with (-1, -1, -1, 0.5). SetColourFromStruct has no such rule and takes all four as given.
    if (r >= 0.0f) colour_r = r;
    if (g >= 0.0f) colour_g = g;
    if (b >= 0.0f) colour_b = b;
    if (a >= 0.0f) colour_a = a;
    colour_set = 1;
}

void EngFont::GetColour(float* r, float* g, float* b, float* a) const
{
    // White is reported until a colour has been set, which matches how the text is then drawn.
    const bool own = created && colour_set;
    if (r) *r = own ? colour_r : 1.0f;
    if (g) *g = own ? colour_g : 1.0f;
    if (b) *b = own ? colour_b : 1.0f;
    if (a) *a = own ? colour_a : 1.0f;
}

float EngFont::GetStringWidth(const char* text) const
{
    if (!created || !text) return 0.0f;
    float w = 0.0f;
    // The bytes are read as unsigned, because accented letters would otherwise give negative
    // indexes. Characters that the font lacks add nothing.
    for (const unsigned char* p = (const unsigned char*)text; *p; p++)
        w += char_widths[*p];
    return scaled ? w * scale_x : w;
}

float EngFont::GetCharWidth(char ch) const
{
    if (!created) return 0.0f;
    // Unlike GetStringWidth this leaves the scale out, so the two may only be combined after
    // multiplying by scale_x.
    return char_widths[(unsigned char)ch];
}

float EngFont::GetHeight(char want_scaled) const
{
    if (!created) return 0.0f;
    return want_scaled && scaled ? height * scale_y : height;
}

// Turns an anchor into the y of the line's top, with y running downwards. For y = 100 and a height
// of 20, centred (1) gives 90, bottom (2) gives 80, and any other value keeps 100.
float EngFont::GetAlignedY(float y, char v_align) const
{
    if (!created) return 0.0f;
    const float h = GetHeight(1);
    if (v_align == 2) return y - h;
    if (v_align == 1) return y - h / 2.0f;
    return y;
}

// Chooses the character whose pen position the following draws record. The value returned comes
// from the draws before this call; -1 matches no character and leaves cursor_x alone.
float EngFont::SetCursorCharIndex(int index)
{
    cursor_char_index = index;
    return cursor_x;
}

// x is a distance from the start of the string, in scaled units. Letters that begin before it are
// not drawn, but the pen still moves over them, so the rest keep their places.
void EngFont::SetSkipCharsBeforeX(char on, float x)
{
    skip_chars = on;
    skip_chars_x = x;
}

// Draws up to count characters, or the whole text when count is below 1 or too large, and returns
// the x where the pen stopped. y is the top of the line and runs downwards. It refuses and returns
// 0 unless a prepare function has run and, for Direct3D 9, the scene is open.
float EngFont::DrawStringPart(float x, float y, const char* text, int count, float max_width)
{
    if (!eng_main_device || !created || !text) return 0.0f;
    EngDeviceDX9* dx9 = DeviceDX9();
    if (RendererIsDX9())
    {
        if (!dx9 || !placements) return 0.0f;
        if (!dx9->IsRendering())
        {
            DebugError(ENG_FN, "Scene not on");
            return 0.0f;
        }
    }
    const char mode = g_preparation.mode;
    if (mode != 2 && !eng_main_device->IsPreparedFor2D())
    {
        DebugError(ENG_FN, "2D Not setup");
        return 0.0f;
    }
    if (!g_preparation.prepared)
    {
        DebugError(ENG_FN, "Not ready for drawings");
        return 0.0f;
    }

    const int length = (int)strlen(text);
    const int n = (count >= 1 && count < length) ? count : length;
    const float sx = scaled ? scale_x : 1.0f;
    float base_y;
    // The projection has y pointing up, so y is turned over: in the 640 x 480 layout, y = 100
    // becomes 380. In mode 2 the caller's matrices place the origin, so only the sign changes.
    if (mode == 1)
        base_y = 480.0f - y;
    else if (mode == 0)
        base_y = (float)eng_screen_height - y;
    else
        base_y = -y;
    PlatMatrix base = PlatMatrixTranslation(x, base_y, 0.0f);
    if (scaled) base = PlatMatrixMultiply(PlatMatrixScaling(scale_x, scale_y, 1.0f), base);
    const PlatMatrix world = dx9 ? dx9->GetWorldMatrix() : PlatMatrixIdentity();
    const PlatMatrix placed = PlatMatrixMultiply(base, world);
    // The material colour: the glyphs glow in the text colour whatever the lights.
    float diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    PlatRenderBackend* backend = dx9 ? dx9->GetBackend() : nullptr;
    if (colour_set && backend)
    {
        const PlatMaterial material = {{0, 0, 0, colour_a},
                                       {0, 0, 0, colour_a},
                                       {0, 0, 0, colour_a},
                                       {colour_r, colour_g, colour_b, colour_a},
                                       0.0f};
        backend->SetMaterial(material);
        // The emissive part of the material carries the colour, so the vertex colour goes black to
        // keep the lights from adding to it. Its alpha must stay, as that is what fades the text.
        diffuse[0] = diffuse[1] = diffuse[2] = 0.0f;
        diffuse[3] = colour_a;
    }

    // The glyphs go to the back-end together, one draw for each run of glyphs
    // on the same sheet: each glyph's quad is moved to its pen position here
    // instead of by a world matrix of its own, so the states stay the same
    // from one glyph to the next.
    GlyphBatch batch;
    if (dx9) dx9->SetWorldMatrix(placed);
    float e = 0.0f;
    for (int i = 0; i < n; i++)
    {
        const unsigned char ch = (unsigned char)text[i];
        // e is the pen in unscaled font units, which the matrix scales when drawing; p is the same
        // position in the caller's units, used for the cursor, the width limit and the skip limit.
        const float p = e * sx;
        // Noted before the tests below, so the cursor also has a place at a character that is not
        // drawn.
        if (i == cursor_char_index) cursor_x = x + p;
        if (ch == 0 || ch >= char_count || !glyph_quads || !glyph_quads[ch]) continue;
        // Past the width limit the pen stays, so nothing after it is drawn either.
        if (max_width > 0.0f && p >= max_width) continue;
        if (!(skip_chars && p < skip_chars_x) && backend)
        {
            EngVertexBufferDX9* quad = glyph_quads[ch];
            // A quad is shared by every string drawn with this font and still has the colour of
            // its last use, so it is coloured each time.
            quad->SetColour(diffuse[0], diffuse[1], diffuse[2], diffuse[3]);
            batch.Add(backend, quad, e + placements[ch].x_offset, placements[ch].y_offset);
        }
        e += placements[ch].advance;
    }
    // The waiting vertices depend on the matrix and the material set above, so they must be drawn
    // before either is put back.
    if (backend) batch.Flush(backend);
    if (dx9) dx9->SetWorldMatrix(world);
    const float result = x + sx * e;
    // A cursor behind the last character has no turn in the loop and is recorded here.
    if (n == cursor_char_index) cursor_x = result;
    if (colour_set && dx9) dx9->SetMaterialToDefault();
    return result;
}

float EngFont::DrawStringPartHorzAligned(float x, float y, char h_align, const char* text, int count, float max_width,
                                         char prepare)
{
    if (!created || !text) return 0.0f;
    // The width is that of the whole text even when count draws only part of it, so a text shown
    // letter by letter stays in place instead of sliding as it grows.
    const float w = GetStringWidth(text);
    if (h_align == 1)
        x -= w / 2.0f;
    else if (h_align == 2)
        x -= w;
    char prepared = 0;
    if (prepare) EngFontPrepareForDrawingWithOrientationIfNeeded(1, &prepared);
    float result = DrawStringPart(x, y, text, count, max_width);
    // Restores only what this call prepared; inside a caller's own preparation the states are left
    // for that caller to undo.
    if (prepare && prepared) EngFontRestoreAfterDrawingIfNeeded();
    return result;
}

float EngFont::DrawStringPartAligned(float x, float y, char h_align, char v_align, const char* text, int count,
                                     float max_width, char prepare)
{
    if (!created) return 0.0f;
    return DrawStringPartHorzAligned(x, GetAlignedY(y, v_align), h_align, text, count, max_width, prepare);
}

float EngFont::DrawString(float x, float y, char h_align, char v_align, const char* text, char prepare)
{
    return DrawStringPartAligned(x, y, h_align, v_align, text, 0, 0.0f, prepare);
}

// Breaks the text into lines that fit box_width and draws them, or only measures when draw is 0.
// Lines before first_line are worked through but neither drawn nor counted, and take no height.
// DrawString is called without preparing, so a caller that draws must have prepared first. Each of
// the four results may be null.
void EngFont::DrawMultilineText(float x, float y, float box_width, float box_height, char h_align, char v_align,
                                const char* text, char draw, int first_line, float* widest_line, float* used_height,
                                int* line_count, char* all_shown)
{
    auto report = [&](float widest, float used, int lines, char all)
    {
        if (widest_line) *widest_line = widest;
        if (used_height) *used_height = used;
        if (line_count) *line_count = lines;
        if (all_shown) *all_shown = all;
    };
    if (!created || !text)
    {
        report(0.0f, 0.0f, 0, 1);
        return;
    }
    const float line_height = GetHeight(1);
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // Empty text or a single blank still counts as one line high, so a box sized from the result
    // does not collapse.
    if (!text[0] || (blank(text[0]) && !text[1]))
    {
        report(0.0f, line_height, 1, 1);
        return;
    }
    const float sx = scaled ? scale_x : 1.0f;
    auto width_of = [&](char c) { return char_widths[(unsigned char)c] * sx; };
    // The width a character adds to the break test: line feeds, blanks and the end add none.
    auto test_width = [&](char c) { return (c == 0 || c == '\n' || blank(c)) ? 0.0f : width_of(c); };

    float line_y = y;
    float w = 0.0f, widest = 0.0f;
    int lines = 0, line_index = 0;
    char reached_end = 0;
    int start = 0;
    int i = 0;
    for (;;)
    {
        const char ch = text[i];
        const float w1 = test_width(ch);
        const float w2 = ch ? test_width(text[i + 1]) : 0.0f;
        // The next character is looked at as well, so a line ends before it touches the edge. With
        // a box of 50 and characters of 10, "ab cde" stops at the c: 30 + 10 + 10 reaches 50.
        if (!(ch == 0 || ch == '\n' || box_width <= w + w1 + w2))
        {
            w += width_of(ch);
            if (w > widest) widest = w;
            i++;
            continue;
        }
        // The line ends here; find where.
        int end = i;
        if (!(ch == 0 || ch == '\n' || (i > 0 && text[i - 1] == '\n')))
        {
            // Goes back to the last blank so that a word moves down whole: "ab cde" is cut at
            // index 2, giving "ab" and then " cde". A word longer than the line has no blank to
            // find and is cut at i.
            for (int p = i - 1; p > start && p >= 1; p--)
                if (blank(text[p]))
                {
                    end = p;
                    break;
                }
        }
        if (ch == 0 && end == i) reached_end = 1;
        if (line_index >= first_line)
        {
            // For "a\n\nb" the middle line is just the line feed: nothing is drawn, but it still
            // takes a line's height and is counted.
            const bool lone_line_feed = end - start == 1 && text[start] == '\n';
            if (draw && !lone_line_feed)
            {
                int from = start;
                // A line begins with the character that ended the one before. The line feed is
                // dropped, and so is one blank in left-aligned text, so that wrapped lines start
                // flush.
                if (from < end && text[from] == '\n') from++;
                if (h_align == 0 && from < end && text[from] == ' ') from++;
                int len = end - from;
                if (len > ENG_FONT_MAX_LINE_PART)
                {
                    DebugError(ENG_FN, "Line part too long");
                    len = ENG_FONT_MAX_LINE_PART;
                }
                char part[ENG_FONT_MAX_LINE_PART + 1];
                memcpy(part, text + from, (size_t)len);
                part[len] = 0;
                if (g_line_sink) g_line_sink(part, x, line_y, h_align, v_align, g_line_sink_context);
                DrawString(x, line_y, h_align, v_align, part, 0);
            }
            lines++;
            line_y += line_advance != 0.0f ? line_advance : line_height;
        }
        line_index++;
        // Tested after a line has been laid out. With a box of 100 and lines of 30, the lines
        // start at 0, 30 and 60; the next would start at 90, beyond 70, so the text stops with a
        // used height of 90.
        if (reached_end || line_y > y + box_height - line_height) break;
        // The next line begins at the break, with the break's own character.
        start = end;
        i = end;
        w = width_of(text[i]);
        if (w > widest) widest = w;
        // The break character is taken without testing its width, so each further line uses up at
        // least one character and the loop ends even in a box narrower than a letter.
        i++;
    }
    report(widest, line_y - y, lines, reached_end);
}

// Prepares the states for text drawn with the caller's own matrices. Nothing is pushed and no 2D
// set-up is made, and the restore leaves both alone when the mode is 2.
void EngFontPrepareForDrawingPure2()
{
    if (!eng_main_device) return;
    if (RendererIsDX9() && !DeviceDX9()) return;
    SetTextStates();
    g_preparation.prepared = 1;
    g_preparation.mode = 2;
}

// Sets up 2D, the text states and a projection for mode 0 or 1. It must not be called while a
// preparation is active: it would overwrite the flags that say what to undo. Callers that cannot
// know use the IfNeeded form.
void EngFontPrepareForDrawingWithOrientation(int, char mode)
{
    if (!eng_main_device) return;
    if (mode == 2)
    {
        DebugError(ENG_FN, "Call EngFontPrepareForDrawingPure2() instead");
        EngFontPrepareForDrawingPure2();
        return;
    }
    EngDeviceDX9* dx9 = DeviceDX9();
    if (RendererIsDX9() && !dx9) return;
    g_preparation.set_up_2d = eng_main_device->PrepareFor2DIfNeeded(0) ? 1 : 0;
    SetTextStates();
    if (dx9)
    {
        // Drawing units: layout units or back-buffer pixels, y upwards.
        dx9->PushAllMatrices();
        const float w = mode == 1 ? 640.0f : (float)eng_screen_width;
        const float h = mode == 1 ? 480.0f : (float)eng_screen_height;
        PlatMatrix projection = PlatMatrixOrthoOffCenterRH(0.0f, w, 0.0f, h, -1.0f, 1.0f);
        dx9->SetProjectionMatrix(&projection);
    }
    g_preparation.prepared = 1;
    g_preparation.mode = mode;
}

void EngFontPrepareForDrawing(char mode)
{
    EngFontPrepareForDrawingWithOrientation(EngMainGetScreenOrientation(), mode);
}

// Undoes the active preparation, whichever function made it, going by the recorded flags and mode.
void EngFontRestoreAfterDrawing()
{
    if (!g_preparation.prepared)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return;
    }
    EngDevice* device = eng_main_device;
    EngDeviceDX9* dx9 = DeviceDX9();
    if (device)
    {
        if (g_preparation.mode != 2 && dx9) dx9->PopAllMatrices();
        if (g_preparation.turned_alpha_modulation_on) device->TurnOffAlphaModulation();
        device->SaveOrRestoreBlendingState(0);
        if (g_preparation.set_up_2d) device->RestoreAfter2D();
        if (dx9) dx9->SetMaterialToDefault();
        if (g_preparation.turned_lighting_on) device->TurnOffLighting();
    }
    // Clears the flags along with prepared, so that no later restore undoes a change twice.
    g_preparation = TextPreparation();
}

char EngFontRestoreAfterDrawingIfNeeded()
{
    if (!g_preparation.prepared) return 0;
    EngFontRestoreAfterDrawing();
    return 1;
}

// Makes sure that text can be drawn in pixels (ratioed 0) or in layout units. It returns 1 if a
// fitting preparation was already there, and 0 if it made one, in which case prepared is set to 1
// and the caller owes the restore.
char EngFontPrepareForDrawingWithOrientationIfNeeded(char ratioed, char* prepared)
{
    if (g_preparation.prepared)
    {
        // Mode 2 passes as ratioed, so text drawn with the caller's own matrices is not disturbed
        // by a request for layout units.
        const bool suits = ratioed == 0 ? g_preparation.mode == 0 : g_preparation.mode != 0;
        if (suits)
        {
            if (prepared) *prepared = 0;
            return 1;
        }
        DebugError(ENG_FN, "Ratio mix problem");
        EngFontRestoreAfterDrawing();
    }
    EngFontPrepareForDrawing(ratioed);
    if (prepared) *prepared = 1;
    return 0;
}

// Lets other drawing happen in the middle of prepared text: save with 1 undoes the preparation,
// and 0 makes it again in the same mode. There is one slot, so saves do not nest; a second save is
// refused and keeps the first.
void EngFontSaveAndUnPrepareStateOrRestoreAndPrepareState(char save)
{
    SavedPreparation& saved = g_saved_preparation;
    if (save)
    {
        if (saved.held)
        {
            DebugError(ENG_FN, "Already saved");
            return;
        }
        saved.held = 1;
        saved.was_prepared = g_preparation.prepared;
        // Read before the restore below, which resets the mode to 0.
        saved.mode = g_preparation.mode;
        if (g_preparation.prepared) EngFontRestoreAfterDrawing();
        return;
    }
    if (!saved.held)
    {
        DebugError(ENG_FN, "Not saved");
        return;
    }
    saved.held = 0;
    if (!saved.was_prepared) return;
    if (saved.mode == 2)
        EngFontPrepareForDrawingPure2();
    else
        EngFontPrepareForDrawing(saved.mode);
}

bool EngFontIsPreparedForDrawing(char* mode)
{
    // The mode is 0 both for pixels and when nothing is prepared, so it means something only if
    // the function returns true.
    if (mode) *mode = g_preparation.mode;
    return g_preparation.prepared != 0;
}
