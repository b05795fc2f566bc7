/*
 * Registers textures and the texture buttons cut out of them, loads the files, and draws a button
 * as one, three or nine quads. Textures must be added before the buttons that use them, because a
 * button state resolves its texture ID at once and keeps only the index; the files may be loaded
 * later. Drawing goes through StateToDraw, which picks the state's picture or the normal one and
 * refuses what is not loaded, and then DrawQuad, which maps fractions of the cut-out onto the
 * sheet.
 */
#include "MWinTextures.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "EngDebug.h"
#include "EngDevice.h"
#include "EngFile.h"
#include "EngMemory.h"
#include "MWin.h"

// Refuses a long ID instead of cutting it short, since a shortened ID could match another one. The
// limit is 31 characters plus the terminator. On failure dest stays as it was; an empty source is
// accepted.
char MWinCopyID(char* dest, const char* source)
{
    if (!dest)
    {
        DebugError("MWinCopyID", "No Dest ID");
        return 0;
    }
    if (!source)
    {
        DebugError("MWinCopyID", "No Source ID");
        return 0;
    }
    if (strlen(source) >= MWIN_ID_SIZE)
    {
        DebugError("MWinCopyID", "Source string Too Long <%s>", source);
        return 0;
    }
    EngSafeStrcpy(dest, source, MWIN_ID_SIZE);
    return 1;
}

char MWinIsEmptyID(const char* id)
{
    return !id || !id[0];
}

// Two empty IDs do not count as equal. Lookups depend on this: a texture button whose ID was
// cleared can no longer be found, not even with an empty search string.
char MWinIDsEqual(const char* a, const char* b)
{
    if (MWinIsEmptyID(a) || MWinIsEmptyID(b)) return 0;
    return strcmp(a, b) == 0;
}

_Dimension* MWinCopyArea(_Dimension* dest, const _Dimension* source)
{
    if (!dest || !source)
    {
        DebugError("MWinCopyArea", "Parameter Error");
        return nullptr;
    }
    *dest = *source;
    return dest;
}

_Dimension* MWinSetArea(_Dimension* dest, float x, float y, float w, float h)
{
    if (!dest)
    {
        DebugError("MWinSetArea", "Parameter Error");
        return nullptr;
    }
    dest->x = x;
    dest->y = y;
    dest->w = w;
    dest->h = h;
    return dest;
}

MWinTextures::MWinTextures(MWin* mwin) : m_mwin(mwin)
{
    DebugAssertPlainName(mwin != nullptr, "MWinTextures::MWinTextures", "Internal Error (MWinTextures)");
    memset(m_textures, 0, sizeof(m_textures));
    memset(m_texture_buttons, 0, sizeof(m_texture_buttons));
    // Zero is a valid button index, so an unfilled slot has to be -1.
    for (EngInt32& slot : m_standard)
        slot = -1;
    for (EngTexture*& spare : m_spare)
        spare = nullptr;
}

MWinTextures::~MWinTextures()
{
    if (m_loaded) DebugError("MWinTextures::~MWinTextures", "Textures still loaded");
    // Goes by the pointers and not by m_loaded, so textures left from a partly failed
    // CreateTextures are freed too. After DestroyTextures the pointers are null and are passed
    // over.
    for (int i = 0; i < m_num_textures; i++)
    {
        if (!m_textures[i].texture) continue;
        m_textures[i].texture->Destroy();
        delete m_textures[i].texture;
        m_textures[i].texture = nullptr;
    }
    ReleaseSpareTextures();
    for (EngTexture*& spare : m_spare)
    {
        delete spare;
        spare = nullptr;
    }
    m_num_textures = 0;
}

// Only registers the file; CreateTextures loads it. The record is filled in place and the count
// goes up last, so a rejected ID leaves the entry free for the next call. Duplicate IDs are
// accepted, and SetTextureButtonState takes the first match.
char MWinTextures::AddTexture(const char* id, const char* file, char load_flag_1, char load_flag_2)
{
    if (!file || !file[0])
    {
        DebugError(ENG_FN, "No filename passed in");
        return 0;
    }
    if (strlen(file) >= 256)
    {
        DebugError(ENG_FN, "Filename too long");
        return 0;
    }
    if (m_num_textures >= MWIN_MAX_TEXTURES)
    {
        DebugError(ENG_FN, "Too many textures");
        return 0;
    }
    if (!EngFileExists(file, 0))
    {
        DebugError(ENG_FN, "File does not exist <%s>", file);
        return 0;
    }
    _MWinTexture& record = m_textures[m_num_textures];
    if (!MWinCopyID(record.id, id)) return 0;
    EngSafeStrcpy(record.file, file, sizeof(record.file));
    record.load_flag_1 = load_flag_1;
    record.load_flag_2 = load_flag_2;
    record.texture = nullptr;
    m_num_textures++;
    return 1;
}

// Goes on after a failure so that the other files still load, and returns 1 only when none failed.
// After a partial failure the good textures stay in their records while m_loaded is 0; a later
// call replaces them.
char MWinTextures::CreateTextures()
{
    if (m_loaded)
    {
        DebugError(ENG_FN, "Textures already loaded");
        DestroyTextures();
    }
    char result = 1;
    for (int i = 0; i < m_num_textures; i++)
    {
        _MWinTexture& record = m_textures[i];
        // Not null only when an earlier run failed in part and left this texture behind.
        delete record.texture;
        char name[32];
        snprintf(name, sizeof(name), "MWinTextures:%d", i);
        record.texture = new (std::nothrow) EngTexture(name, 0);
        if (!record.texture)
        {
            DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
            result = 0;
            continue;
        }
        if (!record.texture->LoadFromFileUsingExt(record.file, record.load_flag_1, record.load_flag_2,
                                                  m_mwin->GetDatImageType(), 0))
        {
            delete record.texture;
            record.texture = nullptr;
            result = 0;
        }
    }
    m_loaded = result;
    return result;
}

// Keeps the records and their count, so CreateTextures can load the same set again and the indices
// in button states stay valid. A call without a loaded set is logged, but still clears what a
// partial load left.
char MWinTextures::DestroyTextures()
{
    if (!m_loaded) DebugError("MWinTextures::DestroyTextures", "Textures not loaded");
    for (int i = 0; i < m_num_textures; i++)
    {
        if (!m_textures[i].texture) continue;
        m_textures[i].texture->Destroy();
        delete m_textures[i].texture;
        m_textures[i].texture = nullptr;
    }
    m_loaded = 0;
    return 1;
}

_MWinTextureButton* MWinTextures::FindTextureButton(const char* id)
{
    int index = GetTexButNumFromID(id);
    return index < 0 ? nullptr : &m_texture_buttons[index];
}

// Builds the button in the first unused entry and raises the count at the end, so a failure leaves
// the entry to be used again. A state with an empty or unknown texture ID stays at -1 and is drawn
// with the normal state's picture. The ID must be new.
_MWinTextureButton* MWinTextures::AddTextureButton(const char* id, const char* tex0, float l0, float t0, float r0,
                                                   float b0, const char* tex1, float l1, float t1, float r1, float b1,
                                                   const char* tex2, float l2, float t2, float r2, float b2,
                                                   const char* tex3, float l3, float t3, float r3, float b3)
{
    if (MWinIsEmptyID(id))
    {
        DebugError(ENG_FN, "Invalid ID passed in");
        return nullptr;
    }
    if (m_num_texture_buttons >= MWIN_MAX_TEXTURE_BUTTONS)
    {
        DebugError(ENG_FN, "Too many texture buttons");
        return nullptr;
    }
    if (GetTexButNumFromID(id) >= 0)
    {
        DebugError(ENG_FN, "Texture button alread exits <%s>", id);
        return nullptr;
    }
    _MWinTextureButton* button = &m_texture_buttons[m_num_texture_buttons];
    memset(button, 0, sizeof(*button));
    // The memset left 0 here, which would mean the first texture.
    for (auto& state : button->states)
        state.texture = -1;
    const struct
    {
        const char* texture;
        float l, t, r, b;
    } states[4] = {{tex0, l0, t0, r0, b0}, {tex1, l1, t1, r1, b1}, {tex2, l2, t2, r2, b2}, {tex3, l3, t3, r3, b3}};
    for (int s = 0; s < 4; s++)
        if (!MWinIsEmptyID(states[s].texture))
            SetTextureButtonState(button, (_MWinTextureState)s, states[s].texture, states[s].l, states[s].t,
                                  states[s].r, states[s].b);
    if (!MWinCopyID(button->id, id))
    {
        button->id[0] = 0;
        return nullptr;
    }
    // Style 1 draws the picture as a single stretched quad; DrawTexBut slices only for styles
    // above 1, so the borders of 16 have no effect until then.
    button->horz_style = 1;
    button->vert_style = 1;
    button->horz_slice = 0;
    button->vert_slice = 0;
    button->horz_border = 16;
    button->vert_border = 16;
    m_num_texture_buttons++;
    return button;
}

// The ID is resolved here and only the index is kept, which lets textures be unloaded and loaded
// again without touching the buttons. Left to bottom are texture coordinates on the sheet.
char MWinTextures::SetTextureButtonState(_MWinTextureButton* button, _MWinTextureState state, const char* texture_id,
                                         float left, float top, float right, float bottom)
{
    if (!button || MWinIsEmptyID(texture_id) || state < 0 || state > 3)
    {
        DebugError(ENG_FN, "Invalid parameters passed in");
        return 0;
    }
    _MWinTextureButtonState& st = button->states[state];
    // Reset before the search, so a state given an unknown texture loses its old one and falls
    // back to the normal picture.
    st.texture = -1;
    for (int i = 0; i < m_num_textures; i++)
    {
        if (!MWinIDsEqual(m_textures[i].id, texture_id)) continue;
        st.texture = i;
        st.tex_left = left;
        st.tex_top = top;
        st.tex_right = right;
        st.tex_bottom = bottom;
        return 1;
    }
    DebugError(ENG_FN, "Texture <%s> does not exist", texture_id);
    return 0;
}

// The result of the add is not looked at. When the ID already exists the add is refused, and the
// slot is then pointed at the existing button, whose pictures stay as they were.
char MWinTextures::AddStandardTextureButton(int slot, const char* id, const char* tex0, float l0, float t0, float r0,
                                            float b0, const char* tex1, float l1, float t1, float r1, float b1,
                                            const char* tex2, float l2, float t2, float r2, float b2, const char* tex3,
                                            float l3, float t3, float r3, float b3)
{
    AddTextureButton(id, tex0, l0, t0, r0, b0, tex1, l1, t1, r1, b1, tex2, l2, t2, r2, b2, tex3, l3, t3, r3, b3);
    return SetStandardTextureToTexBut(slot, id);
}

// An empty ID empties the slot and counts as success; an unknown ID leaves the slot's earlier
// button in place.
char MWinTextures::SetStandardTextureToTexBut(int slot, const char* id)
{
    if (slot < 0 || slot >= MWIN_NUM_STANDARD_TEXBUTS)
    {
        DebugError(ENG_FN, "Invalid std tex num %d", slot);
        return 0;
    }
    if (MWinIsEmptyID(id))
    {
        m_standard[slot] = -1;
        return 1;
    }
    int index = GetTexButNumFromID(id);
    if (index < 0)
    {
        DebugError(ENG_FN, "Texture Button <%s> does not exist", id);
        return 0;
    }
    m_standard[slot] = index;
    return 1;
}

// Gives -1 for a slot out of range, 0 for one without a button and 1 after a removal. The cleared
// name may be used again, but the new button gets a new index, as the count does not go down.
int MWinTextures::RemoveStandardTextureButton(int slot)
{
    if (slot < 0 || slot >= MWIN_NUM_STANDARD_TEXBUTS)
    {
        DebugError(ENG_FN, "Invalid standard texbut num: %d", slot);
        return -1;
    }
    int index = m_standard[slot];
    if (index < 0 || index >= m_num_texture_buttons) return 0;
    // The button stays where it is, so windows holding its index still draw it.
    m_texture_buttons[index].id[0] = 0;
    m_standard[slot] = -1;
    return 1;
}

int MWinTextures::GetStandardTexButNum(int slot)
{
    if (slot < 0 || slot >= MWIN_NUM_STANDARD_TEXBUTS)
    {
        DebugError(ENG_FN, "Invalid standard texbut num: %d", slot);
        return -1;
    }
    return m_standard[slot];
}

const char* MWinTextures::GetStandardTexButID(int slot)
{
    int index = GetStandardTexButNum(slot);
    if (index < 0 || index >= m_num_texture_buttons) return nullptr;
    return m_texture_buttons[index].id;
}

int MWinTextures::GetTexButNumFromID(const char* id)
{
    for (int i = 0; i < m_num_texture_buttons; i++)
        if (MWinIDsEqual(m_texture_buttons[i].id, id)) return i;
    return -1;
}

// Slices are fractions of the picture, borders are sizes on screen before UI scaling. A vert_slice
// of 0.25 puts the top and bottom quarters of the picture into the border strips and stretches the
// middle half.
char MWinTextures::SetTexButDrawStyle(const char* id, int horz_style, float horz_slice, float horz_border,
                                      int vert_style, float vert_slice, float vert_border)
{
    _MWinTextureButton* button = FindTextureButton(id);
    if (!button)
    {
        DebugError(ENG_FN, "Texture Button <%s> does not exist", EngStrOrNone(id));
        return 0;
    }
    button->horz_style = horz_style;
    button->horz_slice = horz_slice;
    button->horz_border = horz_border;
    button->vert_style = vert_style;
    button->vert_slice = vert_slice;
    button->vert_border = vert_border;
    return 1;
}

char MWinTextures::SetTexButDrawExtra(const char* id, float extra_w, float extra_top, float extra_bottom)
{
    _MWinTextureButton* button = FindTextureButton(id);
    if (!button)
    {
        DebugError(ENG_FN, "Texture Button <%s> does not exist", EngStrOrNone(id));
        return 0;
    }
    button->extra_w = extra_w;
    button->extra_top = extra_top;
    button->extra_bottom = extra_bottom;
    return 1;
}

// Each output is optional, and those given are written in either case: an invalid index yields
// zeros and a result of 0.
char MWinTextures::GetTexButDrawExtra(int index, float* extra_w, float* extra_top, float* extra_bottom)
{
    bool valid = index >= 0 && index < m_num_texture_buttons;
    const _MWinTextureButton* button = valid ? &m_texture_buttons[index] : nullptr;
    if (extra_w) *extra_w = button ? button->extra_w : 0;
    if (extra_top) *extra_top = button ? button->extra_top : 0;
    if (extra_bottom) *extra_bottom = button ? button->extra_bottom : 0;
    return valid;
}

char MWinTextures::SetTextureButtonStateColourMultiplier(const char* id, _MWinTextureState state,
                                                         const _ColourRGBA* colour)
{
    if (MWinIsEmptyID(id))
    {
        DebugError(ENG_FN, "Empty texbut ID");
        return 0;
    }
    _MWinTextureButton* button = FindTextureButton(id);
    if (!button || state < 0 || state > 3)
    {
        DebugError(ENG_FN, "Unknown texbut ID <%s>", id);
        return 0;
    }
    _MWinTextureButtonState& st = button->states[state];
    // A null colour or an alpha of 0 or less switches the multiplier off; it does not make the
    // state invisible.
    if (colour && colour->a > 0)
    {
        st.colour = *colour;
        st.colour_on = 1;
    }
    else
        st.colour_on = 0;
    return 1;
}

char MWinTextures::SetTextureButtonStateColour(const char* id, _MWinTextureState state, float r, float g, float b,
                                               float a)
{
    _ColourRGBA colour = {r, g, b, a};
    return SetTextureButtonStateColourMultiplier(id, state, &colour);
}

char MWinTextures::SetStandardTextureButtonStateColour(int slot, _MWinTextureState state, float r, float g, float b,
                                                       float a)
{
    return SetTextureButtonStateColour(GetStandardTexButID(slot), state, r, g, b, a);
}

const _MWinTextureButton* MWinTextures::GetTextureButton(int index) const
{
    if (index < 0 || index >= m_num_texture_buttons) return nullptr;
    return &m_texture_buttons[index];
}

EngTexture* MWinTextures::GetTexture(int index) const
{
    if (index < 0 || index >= m_num_textures) return nullptr;
    return m_textures[index].texture;
}

// Creates one of three extra textures on first request and hands out the same object afterwards.
// It stays owned by this class; if the allocation fails, the next call tries again.
EngTexture* MWinTextures::GetSpareTexture(int n)
{
    if (n < 0 || n >= 3) return nullptr;
    if (!m_spare[n])
    {
        char name[32];
        snprintf(name, sizeof(name), "MWinTextures:spare%d", n);
        m_spare[n] = new (std::nothrow) EngTexture(name, 0);
    }
    return m_spare[n];
}

// Destroy is called but the objects are kept, so pointers from GetSpareTexture stay valid until
// the destructor.
void MWinTextures::ReleaseSpareTextures()
{
    for (EngTexture* spare : m_spare)
        if (spare) spare->Destroy();
}

// A state out of range counts as normal, and a state without a texture borrows the normal one
// together with its cut-out and colour. Null means nothing can be drawn; *texture is written only
// on success.
const _MWinTextureButtonState* MWinTextures::StateToDraw(int index, _MWinTextureState state, EngTexture** texture)
{
    if (index < 0 || index >= m_num_texture_buttons) return nullptr;
    const _MWinTextureButton& button = m_texture_buttons[index];
    if (state < 0 || state > 3) state = MWIN_TEXSTATE_NORMAL;
    const _MWinTextureButtonState* st =
        button.states[state].texture >= 0 ? &button.states[state] : &button.states[MWIN_TEXSTATE_NORMAL];
    if (st->texture < 0 || st->texture >= m_num_textures) return nullptr;
    EngTexture* found = m_textures[st->texture].texture;
    if (!found || !found->IsCreated()) return nullptr;
    *texture = found;
    return st;
}

// fx0 to fy1 are fractions of the state's cut-out, not of the sheet. With tex_left 0.5, tex_right
// 0.75 and fx0 0.2, the left coordinate becomes 0.5 + 0.25 * 0.2 = 0.55.
void MWinTextures::DrawQuad(EngTexture* texture, const _MWinTextureButtonState* st, float x, float y, float w, float h,
                            float fx0, float fy0, float fx1, float fy1, const _ColourRGBA& colour)
{
    const float du = st->tex_right - st->tex_left;
    const float dv = st->tex_bottom - st->tex_top;
    texture->PositionRatioed(x, y, w, h);
    texture->DrawWithTextureCoordinatesAndColour(st->tex_left + du * fx0, st->tex_top + dv * fy0,
                                                 st->tex_left + du * fx1, st->tex_top + dv * fy1, colour.r, colour.g,
                                                 colour.b, colour.a);
}

namespace
{
// A texture button's opacity is its texels' alpha times its colour's alpha:
// transparent parts of the sheet stay see-through and a state colour's alpha
// fades the picture, whatever the device's alpha setting was before.
class ModulatedAlpha
{
  public:
    ModulatedAlpha()
    {
        if (eng_main_device) eng_main_device->TurnOnAlphaModulationIfOff(&m_was_off);
    }
    ~ModulatedAlpha()
    {
        if (eng_main_device && m_was_off) eng_main_device->TurnOffAlphaModulation();
    }

  private:
    char m_was_off = 0;
};

// Multiplies the state's colour by the caller's, channel by channel: two alphas of 0.5 give 0.25.
// With neither present, full white is used.
_ColourRGBA DrawColour(const _MWinTextureButtonState* st, const _ColourRGBA* colour)
{
    if (st->colour_on && colour)
        return {st->colour.r * colour->r, st->colour.g * colour->g, st->colour.b * colour->b, st->colour.a * colour->a};
    if (st->colour_on) return st->colour;
    if (colour) return *colour;
    return {1, 1, 1, 1};
}
} // namespace

char MWinTextures::DrawTexBut(int index, _MWinTextureState state, float x, float y, float w, float h,
                              const _ColourRGBA* colour)
{
    EngTexture* texture = nullptr;
    const _MWinTextureButtonState* st = StateToDraw(index, state, &texture);
    if (!st) return 0;
    const _MWinTextureButton& button = m_texture_buttons[index];
    // Half goes to each side: x 100, w 50 and extra_w 10 become x 95, w 60.
    if (button.extra_w != 0)
    {
        x -= button.extra_w / 2;
        w += button.extra_w;
    }
    if (button.extra_top != 0)
    {
        y -= button.extra_top;
        h += button.extra_top;
    }
    if (button.extra_bottom != 0) h += button.extra_bottom;

    const float V = button.vert_border * m_mwin->GetUIScaleY();
    bool vertical = V > 0 && 2 * V < h && button.vert_style > 1;
    float H = button.horz_border * m_mwin->GetUIScale();
    const bool horizontal = H > 0 && 2 * H < w && button.horz_style > 1;
    // The vertical strips are drawn E high, a third more than V, so the room is tested again. With
    // V 16 and h 40 the first test passes (32 < 40), but E is about 21.3, two of them need 42.7,
    // and the height is not sliced.
    const float E = V * 1.333333f;
    if (E <= 0 || h <= 2 * E) vertical = false;
    const int layout = m_mwin->GetCurrentLayout();
    if (layout == 1 || layout == 3) H *= 2.4f;

    const _ColourRGBA c = DrawColour(st, colour);
    const float hs = button.horz_slice, vs = button.vert_slice;
    // Has to be a named object: it then lives until the function returns and covers each quad
    // drawn below.
    const ModulatedAlpha modulated;
    if (horizontal && vertical)
    {
        // Edges of a three by three grid on screen and in the picture. With x 0, w 100, H 16 and
        // hs 0.25 the columns run 0-16, 16-84, 84-100 on screen and 0-0.25, 0.25-0.75, 0.75-1 in
        // the picture, so only the middle takes up extra width.
        const float xs[4] = {x, x + H, x + w - H, x + w};
        const float ys[4] = {y, y + E, y + h - E, y + h};
        const float us[4] = {0, hs, 1 - hs, 1};
        const float vv[4] = {0, vs, 1 - vs, 1};
        for (int row = 0; row < 3; row++)
            for (int col = 0; col < 3; col++)
                DrawQuad(texture, st, xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row], us[col], vv[row],
                         us[col + 1], vv[row + 1], c);
    }
    else if (horizontal)
    {
        DrawQuad(texture, st, x, y, H, h, 0, 0, hs, 1, c);
        DrawQuad(texture, st, x + H, y, w - 2 * H, h, hs, 0, 1 - hs, 1, c);
        DrawQuad(texture, st, x + w - H, y, H, h, 1 - hs, 0, 1, 1, c);
    }
    else if (vertical)
    {
        DrawQuad(texture, st, x, y, w, E, 0, 0, 1, vs, c);
        DrawQuad(texture, st, x, y + E, w, h - 2 * E, 0, vs, 1, 1 - vs, c);
        DrawQuad(texture, st, x, y + h - E, w, E, 0, 1 - vs, 1, 1, c);
    }
    else
        DrawQuad(texture, st, x, y, w, h, 0, 0, 1, 1, c);
    return 1;
}

char MWinTextures::DrawTexButInDimension(int index, _MWinTextureState state, const _Dimension* area,
                                         const _ColourRGBA* colour)
{
    if (!area) return 0;
    return DrawTexBut(index, state, area->x, area->y, area->w, area->h, colour);
}

// For areas kept relative to something else, such as a window's title bar; offset holds x, then y.
char MWinTextures::DrawTexButInArea(int index, _MWinTextureState state, const _Dimension* area, const float* offset,
                                    const _ColourRGBA* colour)
{
    if (!area) return 0;
    const float dx = offset ? offset[0] : 0, dy = offset ? offset[1] : 0;
    return DrawTexBut(index, state, area->x + dx, area->y + dy, area->w, area->h, colour);
}

// Draws the given piece of the cut-out as one quad, without the extras and slicing of DrawTexBut.
char MWinTextures::DrawTexButPart(int index, _MWinTextureState state, float x, float y, float w, float h, float fx0,
                                  float fy0, float fx1, float fy1, const _ColourRGBA* colour)
{
    EngTexture* texture = nullptr;
    const _MWinTextureButtonState* st = StateToDraw(index, state, &texture);
    if (!st) return 0;
    const ModulatedAlpha modulated;
    DrawQuad(texture, st, x, y, w, h, fx0, fy0, fx1, fy1, DrawColour(st, colour));
    return 1;
}
