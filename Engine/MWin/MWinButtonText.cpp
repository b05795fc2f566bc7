// What a button shows: its texts (plain or from a language token), the font,
// alignment, scale and colour they are drawn with, and its background.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "EngDebug.h"
#include "EngFont.h"
#include "EngLanguages.h"
#include "EngMemory.h"
#include "EngTexture.h"
#include "EngWindow.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinWindow.h"

namespace
{
// How much of the width a 4:3 design keeps on the current screen, and the
// same for the height, as the window keeps them.
float FitX()
{
    return eng_aspect_correction;
}
float FitY()
{
    return eng_portrait_factor_y;
}
} // namespace

// ---------------------------------------------------------------- texts

bool MWinButton::AllocAndSetText(int number, const char* text)
{
    if (number < 0 || number > 1)
    {
        DebugError(ENG_FN, "Invalid text num");
        return false;
    }
    if (m_alive != 1)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    if (!text || !text[0])
    {
        // Null or empty text empties the slot and counts as success, so an empty string is not
        // stored here.
        if (m_text[number]) FreeText(number);
        RequestRedraw();
        return true;
    }
    const int length = (int)strlen(text);
    // Too long a text is reported but still stored whole.
    if (length >= MWIN_BUTTON_TEXT_LONG) DebugError(ENG_FN, "String too long");
    // The copy is made before the old text is freed, so a failed allocation leaves the old text in
    // place, and the caller may pass the button's own current text.
    char* copy = EngMallocStringFromString(text, 0, "MWinButton text");
    if (!copy)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
        return false;
    }
    // Replacing a text keeps the count as it is; it rises only when an empty slot is filled, to
    // match the decrement in FreeText.
    if (m_text[number])
        EngFree(m_text[number], 0, "MWinButton text");
    else
        m_text_alloc_count++;
    m_text[number] = copy;
    m_text_len[number] = length;
    RequestRedraw();
    return true;
}

// Freeing an empty slot is allowed and returns true; the count then stays as it was.
bool MWinButton::FreeText(int number)
{
    if (number < 0 || number > 1)
    {
        DebugError(ENG_FN, "Invalid text num");
        return false;
    }
    if (m_alive != 1)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    if (m_text[number])
    {
        EngFree(m_text[number], 0, "MWinButton text");
        m_text[number] = nullptr;
        m_text_alloc_count--;
    }
    m_text_len[number] = 0;
    return true;
}

bool MWinButton::SetText(const char* text)
{
    // Plain text ends token mode, even if storing the text then fails. From here
    // UpdateLanguageToken does nothing until a token is set again.
    m_token_mode = 0;
    return AllocAndSetText(0, text);
}

bool MWinButton::SetSecondText(const char* text)
{
    // Token mode is left on here. While it is on, TextOf reads the token, so this text stays
    // hidden until the mode ends.
    return AllocAndSetText(1, text);
}

bool MWinButton::SetTextF(const char* format, ...)
{
    if (!format) return SetText(nullptr);
    char buffer[MWIN_BUTTON_TEXTF_SIZE];
    va_list args;
    va_start(args, format);
    // Output longer than the buffer is cut, with the terminating zero still written.
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return SetText(buffer);
}

bool MWinButton::SetTextMultiLine(const char* text)
{
    const bool ok = SetText(text);
    // The flag is set whether or not the text was stored. SetText does not clear it, so later
    // plain texts stay multi-line until SetMultiLine(0).
    m_multi_line = 1;
    return ok;
}

void MWinButton::SetMultiLine(char on)
{
    m_multi_line = on ? 1 : 0;
    RequestRedraw();
}

// The text shown as line `number`: a sub-text of the token in token mode.
const char* MWinButton::TextOf(int number) const
{
    if (number < 0 || number > 1) return nullptr;
    if (m_token_mode)
    {
        // In token mode the stored texts are no fallback: a token with one sub-text gives null for
        // number 1, even if m_text[1] is filled.
        if (number >= m_token_subtexts) return nullptr;
        return EngLanguagesGetString(m_token_num, number);
    }
    return m_text[number];
}

bool MWinButton::HasTextNum(int number) const
{
    // An empty string counts as no text, which matters for language strings that exist but are
    // blank.
    const char* text = TextOf(number);
    return text && text[0];
}

bool MWinButton::HasText(int number) const
{
    if (number < 0 || number > 1)
    {
        DebugError(ENG_FN, "Invalid text number %d", number);
        return false;
    }
    return HasTextNum(number);
}

const char* MWinButton::GetTextP(int number)
{
    if (number < 0 || number > 1)
    {
        DebugError(ENG_FN, "Invalid text number %d", number);
        return nullptr;
    }
    const char* text = TextOf(number);
    if (!text)
        DebugError(ENG_FN, number == 0 ? "No text present. Ensure call HasText() first."
                                       : "No text present. Ensure call HasText2() first.");
    return text;
}

const char* MWinButton::GetTextP()
{
    return GetTextP(0);
}

const char* MWinButton::GetTextP2()
{
    return GetTextP(1);
}

const char* MWinButton::GetCaption() const
{
    // Never returns null and logs nothing, unlike GetTextP, so it suits callers that may meet a
    // button without text.
    const char* text = TextOf(0);
    return text ? text : "";
}

bool MWinButton::SetLanguageToken(const char* name)
{
    int subtexts = 0;
    int number = -1;
    // The length test leaves room for the terminating zero, so a name that passes fits m_token
    // uncut.
    if (EngLanguagesAreLoaded() && name && strlen(name) < MWIN_TOKEN_NAME_SIZE)
        number = EngLanguagesGetTokenNumAndNumSubTextsForToken(name, &subtexts);
    if (number < 0)
    {
        // A failed lookup forgets the token completely, and TextOf goes back to the stored plain
        // texts.
        m_token_mode = 0;
        m_token[0] = 0;
        m_token_num = -1;
        m_token_subtexts = 0;
        RequestRedraw();
        return false;
    }
    // The name may be m_token itself, in which case copying it onto itself is skipped.
    if (name != m_token) EngSafeStrcpy(m_token, name, sizeof(m_token));
    m_token_num = number;
    m_token_subtexts = subtexts;
    m_token_mode = 1;
    RequestRedraw();
    return true;
}

// Looks the stored name up again, so that the token number and sub-text count match the languages
// now loaded. If the name is not found, SetLanguageToken erases it, and later calls return false
// until a token is set anew.
bool MWinButton::UpdateLanguageToken()
{
    if (!m_token_mode || !m_token[0]) return false;
    char name[MWIN_TOKEN_NAME_SIZE];
    EngSafeStrcpy(name, m_token, sizeof(name));
    return SetLanguageToken(name);
}

// ---------------------------------------------------------------- text style

bool MWinButton::SetFont(const char* id)
{
    // The two reserved names are settled before the font list is consulted, so they work even
    // without a window manager.
    if (id && strcmp(id, "MWIN_FONT_DEFAULT") == 0)
    {
        m_font = MWIN_FONT_NUM_DEFAULT;
        EngSafeStrcpy(m_font_id, id, sizeof(m_font_id));
        return true;
    }
    if (id && strcmp(id, "MWIN_FONT_NONE") == 0)
    {
        m_font = MWIN_FONT_NUM_NONE;
        EngSafeStrcpy(m_font_id, id, sizeof(m_font_id));
        return true;
    }
    MWinFonts* fonts = m_mwin ? m_mwin->GetFonts() : nullptr;
    if (MWinIsEmptyID(id))
        DebugError(ENG_FN, "Font id is empty");
    else if (!fonts || !fonts->GetUserFont(id, 0))
        DebugError(ENG_FN, "User font <%s> not found", id);
    else
    {
        m_font = fonts->GetFontNumFromID(id);
        EngSafeStrcpy(m_font_id, id, sizeof(m_font_id));
        return true;
    }
    // Any failure above ends here: the button falls back to the default font instead of keeping
    // its previous one, and false tells the caller.
    m_font = MWIN_FONT_NUM_DEFAULT;
    EngSafeStrcpy(m_font_id, "MWIN_FONT_DEFAULT", sizeof(m_font_id));
    return false;
}

EngFont* MWinButton::GetFont()
{
    MWinFonts* fonts = m_mwin ? m_mwin->GetFonts() : nullptr;
    return fonts ? fonts->GetFont(m_font) : nullptr;
}

void MWinButton::SetTextColour(float r, float g, float b, float a)
{
    // A negative component means "leave as it is". SetTextAlpha relies on this by passing -1 for
    // the three colours.
    if (r >= 0) m_text_colour.r = r;
    if (g >= 0) m_text_colour.g = g;
    if (b >= 0) m_text_colour.b = b;
    if (a >= 0) m_text_colour.a = a;
    // Mode 1 multiplies the text colour as well; mode 2 leaves the text alone but still tints the
    // background, checkbox and image. An explicit text colour therefore moves 1 to 2, so that it
    // shows as given.
    if (m_colour_mode == 1) m_colour_mode = 2;
    RequestRedraw();
}

void MWinButton::SetTextColourRGBA(const _ColourRGBA* colour)
{
    if (colour) SetTextColour(colour->r, colour->g, colour->b, colour->a);
}

void MWinButton::SetTextAlpha(float a)
{
    SetTextColour(-1, -1, -1, a);
}

void MWinButton::SetTextScale(float x, float y)
{
    m_text_scale_x = x;
    m_text_scale_y = y;
    RequestRedraw();
}

void MWinButton::SetTextScaleP(const _Vector2d* scale)
{
    if (scale)
        SetTextScale(scale->x, scale->y);
    else
        SetTextScale(1, 1);
}

void MWinButton::GetTextScale(float* x, float* y) const
{
    if (x) *x = m_text_scale_x;
    if (y) *y = m_text_scale_y;
}

void MWinButton::SetTextScaleRelative(char on, char check)
{
    if (check) DebugError(ENG_FN, "Check call.");
    m_text_scale_relative = on ? 1 : 0;
    RequestRedraw();
}

void MWinButton::SetTextAlign(_MWinTextAlign align)
{
    m_align = align;
    RequestRedraw();
}

void MWinButton::TextColourForDrawing(_ColourRGBA* out) const
{
    *out = m_text_colour;
    // Worked on the copy, so repeated draws do not darken the stored colour: text red 0.8 with
    // multiplier 0.5 draws as 0.4.
    if (m_colour_mode == 1)
    {
        out->r *= m_colour_multiplier.r;
        out->g *= m_colour_multiplier.g;
        out->b *= m_colour_multiplier.b;
        out->a *= m_colour_multiplier.a;
    }
    // Applied after the multiplier and in every colour mode, so an inactive button fades further:
    // alpha 0.5 with a setting of 0.5 gives 0.25.
    if (!m_active && m_mwin) out->a *= m_mwin->Settings().inactive_text_alpha;
}

// Colour and scale are set on the font object itself, so this has to run before the font measures
// or draws for this button. The scale is a product of the button's own scale and whichever of the
// factors below apply.
void MWinButton::PrepareFont()
{
    EngFont* font = GetFont();
    if (!font) return;
    _ColourRGBA colour;
    TextColourForDrawing(&colour);
    font->SetColour(colour.r, colour.g, colour.b, colour.a);
    float x = m_text_scale_x, y = m_text_scale_y;
    _MWinLayoutSettings* layout = m_window ? m_window->GetScreenLayout() : nullptr;
    // The layout scale counts only if both parts are above zero; otherwise neither is used.
    if (layout && layout->font_scale_x > 0 && layout->font_scale_y > 0)
    {
        x *= layout->font_scale_x;
        y *= layout->font_scale_y;
    }
    if (m_text_scale_relative && eng_screen_width > 0 && eng_screen_height > 0)
    {
        // Scales the text against a 640 by 480 screen: at 1280 by 960 both factors are 0.5, so a
        // scale of 1 becomes 0.5. The test above keeps a zero screen size from being divided by.
        x *= 640.0f / (float)eng_screen_width;
        y *= 480.0f / (float)eng_screen_height;
    }
    if (m_window && m_window->FollowsLayoutScale())
    {
        x *= FitX();
        y *= FitY();
    }
    font->SetScale(x, y);
}

float MWinButton::GetTextWidth()
{
    // Measures the first text alone; a second line is not counted. Multi-line text gives 0 here
    // and is measured by GetMultiLineTextSize.
    if (m_multi_line || !HasTextNum(0) || m_font < 0) return 0;
    EngFont* font = GetFont();
    if (!font) return 0;
    PrepareFont();
    return font->GetStringWidth(TextOf(0));
}

void MWinButton::GetMultiLineTextSize(float* width, float* height)
{
    // The results are zeroed first, so the early return below still leaves defined values. Either
    // pointer may be null.
    if (width) *width = 0;
    if (height) *height = 0;
    EngFont* font = GetFont();
    if (!font || !HasTextNum(0)) return;
    PrepareFont();
    const float inset = m_text_inset * (m_mwin ? m_mwin->GetUIScale() : 1);
    float widest = 0, used = 0;
    int lines = 0;
    char all_shown = 0;
    font->DrawMultilineText(m_drawn.x + inset, m_drawn.y, m_drawn.w, m_drawn.h, (char)m_align, 0, TextOf(0), 0, 0,
                            &widest, &used, &lines, &all_shown);
    if (width) *width = widest;
    if (height) *height = used;
}

void MWinButton::GetTextLimits(float inset, float* left, float* right)
{
    // A negative inset asks for the button's own.
    const float used = inset >= 0 ? inset : m_text_inset;
    float l = m_drawn.x + used, r = m_drawn.x + m_drawn.w - used;
    if (m_type == MWIN_BUTTON_CHECKBOX && m_window)
    {
        _MWinLayoutSettings* layout = m_window->GetScreenLayout();
        // Room for the box and its gap, counted twice. With x 100, width 200, inset 5, box 20 and
        // gap 5, the right limit drops from 295 to 245. The margins are then 5 and 55, and evening
        // them out gives limits of 155 and 245.
        if (layout) r -= 2 * (layout->Word(37) + layout->Word(35));
    }
    // Both margins become the larger one.
    const float margin_l = l - m_drawn.x, margin_r = m_drawn.x + m_drawn.w - r;
    const float margin = margin_l > margin_r ? margin_l : margin_r;
    if (left) *left = m_drawn.x + margin;
    if (right) *right = m_drawn.x + m_drawn.w - margin;
}

// ---------------------------------------------------------------- caption

void MWinButton::DrawOneLine(EngFont* font, const char* text, const _Dimension* area, float centre_y)
{
    if (!text || !text[0]) return;
    const float inset = m_text_inset * FitX();
    // The line gets an area of full height centred on centre_y, which is how DrawCaption shifts
    // two lines up and down without changing the area.
    m_mwin->DrawText(m_font, m_align, inset, area->x, centre_y - area->h / 2, area->w, area->h, nullptr, text, 0, 0, 1,
                     m_shrink_to_fit);
    if (m_type == MWIN_BUTTON_CHECKBOX && m_align == MWIN_TEXT_ALIGN_CENTRE)
    {
        float width = font->GetStringWidth(text);
        const float available = area->w - 2 * inset * m_mwin->GetUIScale();
        // Text shrunk to fit ends no further than the room it had, so the width is capped the same
        // way before the end is worked out.
        if (m_shrink_to_fit && width > available) width = available > 0 ? available : 0;
        // Remembered for CheckboxGetBoxArea, which sets the box after the caption: area x 100,
        // width 200 and text 80 wide end at 240. With two lines, the second one drawn decides.
        m_caption_end = area->x + area->w / 2 + width / 2;
    }
}

void MWinButton::DrawCaption(const _Dimension* area)
{
    if (!m_mwin || !area || m_font == MWIN_FONT_NUM_NONE) return;
    EngFont* font = GetFont();
    if (!font || !HasTextNum(0)) return;
    // Must come before DrawOneLine, which measures the text with the scale set here.
    PrepareFont();
    if (m_multi_line)
    {
        // Multi-line text is drawn from the first text alone; the second is not looked at.
        m_mwin->DrawMultilineTextInArea(m_font, m_align, m_text_inset, area, nullptr, TextOf(0), 1);
        return;
    }
    const float centre = area->y + area->h / 2;
    if (!HasTextNum(1))
    {
        DrawOneLine(font, TextOf(0), area, centre);
        return;
    }
    _MWinLayoutSettings* layout = m_window ? m_window->GetScreenLayout() : nullptr;
    // Half the distance between the two lines: a layout value of 10 with scale 1.5 gives 15, so
    // around a centre of 100 the lines sit at 85 and 115. It follows the text scales so that
    // larger text is spread further.
    float d = layout ? layout->Word(19) * m_text_scale_y : 0;
    if (layout && layout->font_scale_y > 0) d *= layout->font_scale_y;
    DrawOneLine(font, TextOf(0), area, centre - d);
    DrawOneLine(font, TextOf(1), area, centre + d);
}

// Works out the box from the layout's sizes. False can also come with a filled area: that happens
// for a centred caption whose end is not known yet, and then the box is not to be drawn.
bool MWinButton::CheckboxGetBoxArea(_Dimension* out) const
{
    _MWinLayoutSettings* layout = m_window ? m_window->GetScreenLayout() : nullptr;
    if (!layout || !out) return false;
    const float fit = m_window->FollowsLayoutScale() ? FitX() : 1;
    const float box_w = layout->Word(35) * fit, box_h = layout->Word(36) * fit;
    const float gap = layout->Word(37) * fit, margin = layout->Word(38) * fit;
    _Dimension box = {0, m_drawn.y + m_drawn.h / 2 - box_h / 2, box_w, box_h};
    const float left_x = m_drawn.x + margin, right_x = m_drawn.x + m_drawn.w - box_w - margin;
    bool draw = true;
    // Without a caption the box sits in the middle of the button, whatever the alignment.
    if (!HasTextNum(0))
        box = {m_drawn.x + m_drawn.w / 2 - box_w / 2, m_drawn.y + m_drawn.h / 2 - box_h / 2, box_w, box_h};
    else if (m_align == MWIN_TEXT_ALIGN_LEFT)
        box.x = left_x;
    else if (m_align == MWIN_TEXT_ALIGN_RIGHT)
        box.x = right_x;
    else
    {
        // Beside a centred caption: where its text ended when last drawn.
        draw = m_caption_end != 0;
        box.x = m_caption_end + gap;
        // The left limit is tested last, so it wins when the button is too narrow for both
        // margins.
        if (box.x > right_x) box.x = right_x;
        if (box.x < left_x) box.x = left_x;
    }
    *out = box;
    return draw;
}

void MWinButton::DrawCheckbox(_MWinTextureState state)
{
    _MWinLayoutSettings* layout = m_window ? m_window->GetScreenLayout() : nullptr;
    MWinTextures* textures = m_mwin ? m_mwin->GetTextures() : nullptr;
    if (!layout || !textures) return;
    const float fit = m_window->FollowsLayoutScale() ? FitX() : 1;
    const float box_w = layout->Word(35) * fit;
    const float gap = layout->Word(37) * fit, margin = layout->Word(38) * fit;
    _Dimension box;
    const _ColourRGBA* colour = m_colour_mode != 0 ? &m_colour_multiplier : nullptr;
    // The box comes before the caption, so a centred caption places it by the end stored at an
    // earlier draw. On the first such draw the box is left out.
    if (CheckboxGetBoxArea(&box))
        textures->DrawTexButInDimension(textures->GetStandardTexButNum(m_check_state ? 17 : 18), state, &box, colour);
    if (!HasTextNum(0)) return;
    // The strip taken by the box: margin 4, box 20 and gap 6 make 30.
    const float r = margin + box_w + gap;
    _Dimension text = m_drawn;
    if (m_align == MWIN_TEXT_ALIGN_LEFT)
    {
        text.x += r;
        text.w -= r;
    }
    else if (m_align == MWIN_TEXT_ALIGN_RIGHT)
        text.w -= r;
    else
    {
        // The strip is taken from both sides, so the caption stays centred on the button: with a
        // strip of 30, a width of 200 leaves 140.
        text.x += r;
        text.w -= 2 * r;
    }
    DrawCaption(&text);
}

// ---------------------------------------------------------------- background

bool MWinButton::SetBackTexButToTexBut(const char* id)
{
    if (MWinIsEmptyID(id))
    {
        DebugError(ENG_FN, "No id");
        // An empty id removes the background, whereas an unknown one, further down, returns false
        // and leaves it unchanged.
        SetBackTexButToNone();
        return false;
    }
    if (strcmp(id, "MWIN_TEXBUT_DEFAULT") == 0)
    {
        SetBackTexButToDefault();
        return true;
    }
    if (strcmp(id, "MWIN_TEXBUT_NONE") == 0)
    {
        SetBackTexButToNone();
        return true;
    }
    MWinTextures* textures = m_mwin ? m_mwin->GetTextures() : nullptr;
    const int number = textures ? textures->GetTexButNumFromID(id) : -1;
    if (number < 0) return false;
    m_back_texbut = number;
    m_default_texbut = 0;
    MWinCopyID(m_back_texbut_id, id);
    RequestRedraw();
    return true;
}

void MWinButton::SetBackTexButToDefault()
{
    int slot = -1;
    // The default depends on m_type, so the type has to be set before this is called. A type not
    // listed gets -1, and DrawTexBut then draws no standard background.
    switch (m_type)
    {
    case MWIN_BUTTON_NONE:
    case MWIN_BUTTON_GRAPH:
    case MWIN_BUTTON_SCRIPT:
    case MWIN_BUTTON_FRAME:
        slot = 3;
        break;
    case MWIN_BUTTON_STATIC:
    case MWIN_BUTTON_TAB_PANEL:
        slot = 4;
        break;
    case MWIN_BUTTON_HORZ_SCROLLBAR:
    case MWIN_BUTTON_COLOUR:
        slot = MWIN_STD_TEX_SCROLL_BACK;
        break;
    case MWIN_BUTTON_VERT_SCROLLBAR:
        slot = 12;
        break;
    case MWIN_BUTTON_PUSH:
    case MWIN_BUTTON_CHECKBOX:
        slot = MWIN_STD_TEX_PUSH_BUTTON;
        break;
    case MWIN_BUTTON_TEXT_EDIT:
        slot = MWIN_STD_TEX_TEXT_EDIT;
        break;
    case MWIN_BUTTON_LIST:
    case MWIN_BUTTON_CHOICE:
        slot = MWIN_STD_TEX_CHOICE;
        break;
    case MWIN_BUTTON_PANEL:
        slot = MWIN_STD_TEX_PANEL;
        break;
    default:
        slot = -1;
        break;
    }
    MWinTextures* textures = m_mwin ? m_mwin->GetTextures() : nullptr;
    m_back_texbut = textures && slot >= 0 ? textures->GetStandardTexButNum(slot) : -1;
    m_default_texbut = 1;
    MWinCopyID(m_back_texbut_id, "MWIN_TEXBUT_DEFAULT");
    RequestRedraw();
}

void MWinButton::SetBackTexButToNone()
{
    // Affects the standard background only; a custom one, if set, is still drawn, since DrawTexBut
    // looks at m_custom_texbut first.
    m_back_texbut = -1;
    m_default_texbut = 0;
    MWinCopyID(m_back_texbut_id, "MWIN_TEXBUT_NONE");
    RequestRedraw();
}

bool MWinButton::SetCustomTexBut(int state, const char* file, int option, float left, float top, float right,
                                 float bottom, float r, float g, float b, float a)
{
    if (state == -1) state = 0;
    if (state < 0 || state > 3)
    {
        DebugError(ENG_FN, "Invalid state %d", state);
        return false;
    }
    _MWinCustomTexButState& record = m_custom[state];
    // Only a texture made here is deleted; a borrowed one is just let go. Clearing the pointer
    // makes CreateCustomTexBut load the new file.
    if (record.owns_texture) delete record.texture;
    record.texture = nullptr;
    record.owns_texture = 0;
    // With no file the name stays empty, and CreateCustomTexBut passes the record over.
    // SetCustomTexButFromTexture uses this to reset a record without loading.
    EngSafeStrcpy(record.file, file ? file : "", sizeof(record.file));
    record.option = option;
    record.left = left;
    record.top = top;
    record.right = right;
    record.bottom = bottom;
    record.colour = {r, g, b, a};
    m_custom_texbut = 1;
    // Goes through all four states, so a failed load for another state fails this call too. The
    // standard background is then used again, though the record keeps its new values.
    if (!CreateCustomTexBut())
    {
        m_custom_texbut = 0;
        return false;
    }
    RequestRedraw();
    return true;
}

bool MWinButton::SetCustomTexButFromTexture(EngTexture* texture)
{
    // No texture: the button's own background comes back.
    if (!texture)
    {
        // Has to come before the records are reset, which would lose the pointers to owned
        // textures.
        FreeCustomTextures();
        for (_MWinCustomTexButState& record : m_custom)
            record = _MWinCustomTexButState();
        m_custom_texbut = 0;
        RequestRedraw();
        return true;
    }
    if (!SetCustomTexBut(0, nullptr, 0, 0, 0, 1, 1, 1, 1, 1, 1)) return false;
    // Put in after the call above, which empties the pointer. The texture is borrowed, so it must
    // outlive its use here; states without a texture of their own show it as well.
    m_custom[0].texture = texture;
    m_custom[0].owns_texture = 0;
    return true;
}

bool MWinButton::CreateCustomTexBut()
{
    for (int state = 0; state < 4; state++)
    {
        _MWinCustomTexButState& record = m_custom[state];
        // Records that need no file or are already loaded are skipped, so this can be called
        // repeatedly, also to reload after FreeCustomTextures.
        if (!record.file[0] || (record.texture && record.texture->IsCreated())) continue;
        if (!record.texture)
        {
            record.texture = new (std::nothrow) EngTexture("MWinButton - Custom", 0);
            if (!record.texture)
            {
                DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
                m_custom_texbut = 0;
                return false;
            }
            // Marked as owned before loading, so that a texture whose load fails is still deleted
            // later.
            record.owns_texture = 1;
        }
        if (!record.texture->LoadFromFile(record.file, 1, 0))
        {
            DebugError(ENG_FN, "Could not load custom texture state %d <%s>", state, record.file);
            m_custom_texbut = 0;
            return false;
        }
    }
    return true;
}

void MWinButton::FreeCustomTextures()
{
    for (_MWinCustomTexButState& record : m_custom)
    {
        if (record.owns_texture) delete record.texture;
        // A borrowed texture without a file keeps its pointer, since CreateCustomTexBut could not
        // bring it back. File names stay too, so the others can be loaded again.
        if (record.owns_texture || record.file[0]) record.texture = nullptr;
        record.owns_texture = 0;
    }
}

void MWinButton::SetColour(float r, float g, float b, float a)
{
    m_colour_multiplier = {r, g, b, a};
    m_colour_mode = 1;
    RequestRedraw();
}

void MWinButton::SetAlpha(float a)
{
    m_colour_multiplier.a = a;
    // Alpha 1 on an untinted button changes nothing, so the mode stays 0. Otherwise mode 1 is set,
    // even from mode 2, and the text is multiplied again.
    if (!(a == 1.0f && m_colour_mode == 0)) m_colour_mode = 1;
    RequestRedraw();
}

void MWinButton::DrawTexBut(_MWinTextureState state, const _Dimension* area)
{
    if (!m_mwin || !area) return;
    const _ColourRGBA* multiplier = m_colour_mode != 0 ? &m_colour_multiplier : nullptr;
    if (!m_custom_texbut)
    {
        MWinTextures* textures = m_mwin->GetTextures();
        if (textures && m_back_texbut >= 0) textures->DrawTexButInDimension(m_back_texbut, state, area, multiplier);
        return;
    }
    const int s = state >= 0 && state <= 3 ? (int)state : 0;
    // A state without a texture uses record 0 whole, with its coordinates and colour. A state
    // outside 0 to 3 has already become 0.
    const _MWinCustomTexButState* record = m_custom[s].texture ? &m_custom[s] : &m_custom[0];
    if (!record->texture || !record->texture->IsCreated()) return;
    _ColourRGBA c = record->colour;
    if (multiplier)
    {
        c.r *= multiplier->r;
        c.g *= multiplier->g;
        c.b *= multiplier->b;
        c.a *= multiplier->a;
    }
    record->texture->PositionRatioed(area->x, area->y, area->w, area->h);
    record->texture->DrawWithTextureCoordinatesAndColour(record->left, record->top, record->right, record->bottom, c.r,
                                                         c.g, c.b, c.a);
}
