/*
 * Lets the user choose a colour with three horizontal sliders for hue, saturation and brightness,
 * each drawn over a strip of the colours it offers. The colour is held twice, as RGB and as slider
 * values, and the two are kept in step: Set() goes from RGB to the sliders, a moved slider goes
 * through UpdateFromScrollbars() back to RGB. Either way the strips are rebuilt and a bound
 * variable is written before the callback is raised. Mouse input is passed on to the sliders, and
 * a slider being dragged goes before the others.
 */
#include "MWinColour.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "EngDebug.h"
#include "EngMisc.h"
#include "EngTexture.h"
#include "MWin.h"
#include "MWinScrollbar.h"
#include "MWinWindow.h"

namespace
{
// False for not-a-number as well, since both comparisons fail then.
bool InUnitRange(float c)
{
    return c >= 0.0f && c <= 1.0f;
}

// Lets not-a-number through, because neither comparison holds for it; callers that use the result
// as an index must rule it out first.
float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// The negated test turns not-a-number into 0 along with negative values, before the cast, which is
// undefined for them. Fractions are cut off: 0.5 gives 127.
unsigned char Byte(float value)
{
    const float v = 255.0f * value;
    if (!(v > 0)) return 0;
    return v >= 255.0f ? 255 : (unsigned char)v;
}
} // namespace

MWinColour::MWinColour(MWin* mwin, const char* id, MWinGroup* group, const char* texbut, const char* caption, float x,
                       float y, float w, float h)
    : MWinButton(mwin, id, group, MWIN_BUTTON_COLOUR, texbut, caption, x, y, w, h)
{
    CreateScrollbarsIfNeeded();
}

// The sliders and images belong to the chooser and are freed here.
MWinColour::~MWinColour()
{
    for (int i = 0; i < 3; i++)
    {
        delete m_sliders[i];
        m_sliders[i] = nullptr;
        delete[] m_images[i];
        m_images[i] = nullptr;
    }
}

// Can be called again at any time: it makes only what is not there yet. Without textures the
// sliders are deleted, while the images and the colour stay, so a later call can build the sliders
// anew from that colour.
void MWinColour::CreateScrollbarsIfNeeded()
{
    if (m_mwin && m_mwin->GetTextures())
    {
        for (int i = 0; i < 3; i++)
        {
            if (!m_sliders[i])
            {
                char id[MWIN_ID_SIZE];
                snprintf(id, sizeof(id), "Colour_HS_%d", i);
                MWinHorzScrollbar* slider = new (std::nothrow) MWinHorzScrollbar(
                    m_mwin, id, m_group, "MWIN_TEXBUT_NONE", "", m_area.x, m_area.y, m_area.w, m_area.h);
                if (!slider)
                {
                    DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
                    continue;
                }
                // Hue runs over the 256 entries of the hue table, saturation and brightness from 0
                // to 1.
                slider->SetRange(0.0, i == 0 ? 255.0 : 1.0, 0.0, 0.0);
                // The chooser hears its own sliders, whatever window holds it.
                slider->SetCallback(ScrollbarCallback, i, 0, this, 0);
                slider->SetAlpha(0.6f);
                m_sliders[i] = slider;
            }
            if (!m_images[i])
            {
                // The parentheses zero the pixels, so the strip is black until BuildGradients()
                // fills it.
                m_images[i] = new (std::nothrow) unsigned char[MWIN_COLOUR_IMAGE_SIZE]();
                if (!m_images[i]) DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
            }
        }
        PositionUpdated();
    }
    else
        for (MWinHorzScrollbar*& slider : m_sliders)
        {
            delete slider;
            slider = nullptr;
        }
    // The sliders start where the chooser's colour puts them.
    UpdateScrollbarsFromColour();
}

// Stacks the sliders with gaps of 2 between them: a height of 64 gives three rows of 20 at offsets
// 0, 22 and 44.
void MWinColour::PositionUpdated()
{
    const float h = (m_area.h - 4) / 3;
    for (int i = 0; i < 3; i++)
        if (m_sliders[i]) m_sliders[i]->SetArea(m_area.x, m_area.y + (float)i * (h + 2), m_area.w, h);
    RequestRedraw();
}

// ---------------------------------------------------------------- colour

void MWinColour::GetColour(float* rgb) const
{
    if (rgb) memcpy(rgb, m_rgb, sizeof(m_rgb));
}

// Without a bound variable the values must lie in 0 to 1. With one they are in the variable's own
// units and are converted first: at scale 255 and offset 0, 127.5 becomes 0.5. Refused values
// leave the colour as it was and return false.
bool MWinColour::Set(float r, float g, float b, char notify)
{
    float in[3] = {r, g, b};
    if (!m_colour_var)
    {
        if (!InUnitRange(r) || !InUnitRange(g) || !InUnitRange(b))
        {
            DebugError(ENG_FN, "invalid col R:%f G:%f B:%f (ID: %s)", r, g, b, m_id);
            return false;
        }
    }
    else
    {
        // A bound variable may hold any finite value; not-a-number would
        // reach the hue table as an index.
        if (std::isnan(r) || std::isnan(g) || std::isnan(b))
        {
            DebugError(ENG_FN, "invalid col R:%f G:%f B:%f (ID: %s)", r, g, b, m_id);
            return false;
        }
        // A scale of 0 counts as 1, which avoids the division by zero.
        const float scale = m_var_scale != 0 ? m_var_scale : 1;
        for (float& c : in)
            c = (c - m_var_offset) / scale;
    }
    // An unchanged colour leaves the sliders alone and saves rebuilding the strips. The variable
    // is written and the callback raised all the same.
    if (in[0] != m_rgb[0] || in[1] != m_rgb[1] || in[2] != m_rgb[2])
    {
        memcpy(m_rgb, in, sizeof(m_rgb));
        UpdateScrollbarsFromColour();
    }
    WriteColourVariable();
    if (notify && HasCallback())
    {
        _MWinButtonCallbackInfo info;
        FillCallbackInfo(&info);
        info.colour_dragging = 0;
        RaiseCallback(&info);
    }
    return true;
}

// Null stands for 1, 1, 1.
bool MWinColour::SetColourVec(const float* rgb, char notify)
{
    if (!rgb) return Set(1, 1, 1, notify);
    return Set(rgb[0], rgb[1], rgb[2], notify);
}

// Takes the colour over from the variable at once, without a callback. Scale and offset go back to
// 1 and 0, so values set earlier are lost. Null ends the binding; otherwise the three floats must
// outlive it.
bool MWinColour::RegisterColourVariable(float* rgb)
{
    m_colour_var = rgb;
    m_var_scale = 1;
    m_var_offset = 0;
    if (rgb) return Set(rgb[0], rgb[1], rgb[2], 0);
    return true;
}

void MWinColour::UpdateFromRegisteredVariable(char notify)
{
    if (m_colour_var) Set(m_colour_var[0], m_colour_var[1], m_colour_var[2], notify);
}

// The reverse of the conversion in Set(): at scale 255 and offset 0, 0.5 is written as 127.5.
void MWinColour::WriteColourVariable()
{
    if (!m_colour_var) return;
    for (int i = 0; i < 3; i++)
        m_colour_var[i] = m_rgb[i] * m_var_scale + m_var_offset;
}

// Turns hue, saturation and brightness into RGB. The table colour is lifted until its largest part
// is 1, mixed with white by the saturation and scaled by the brightness. A table colour of 1, 0.5,
// 0 at saturation 0.5 and brightness 0.8 gives 0.8, 0.6, 0.4.
void MWinColour::UpdateColour()
{
    if (!m_mwin) return;
    // The table holds three floats for each hue, hence the factor 3 after the position is limited
    // to 0 to 255.
    const float* hc = m_mwin->GetHueTable() + 3 * (int)Clamp(std::floor(m_hue), 0, 255);
    const float m = std::max(hc[0], std::max(hc[1], hc[2]));
    for (int i = 0; i < 3; i++)
        m_rgb[i] = m_brightness * (1 - m_saturation + m_saturation * (hc[i] + 1 - m));
}

void MWinColour::UpdateScrollbarsFromColour()
{
    float h = 0, s = 0, v = 0;
    EngMiscConvertRGBToHSV(m_rgb[0], m_rgb[1], m_rgb[2], &h, &s, &v);
    // Black has no hue or saturation and grey has no hue, so the old values are kept and those
    // sliders do not jump. The hue position runs against the converted hue: 0.25 lands on 191.25.
    if (v != 0)
    {
        // Colours from a bound variable may lie outside 0 to 1: the hue
        // position stays on the table.
        if (s != 0) m_hue = std::isnan(h) ? m_hue : Clamp((1 - h) * 255, 0, 255);
        m_brightness = v;
        m_saturation = s;
    }
    else
        m_brightness = 0;
    const float positions[3] = {m_hue, m_saturation, m_brightness};
    // Moved without notice, since the sliders' callback would lead back into
    // UpdateFromScrollbars().
    for (int i = 0; i < 3; i++)
        if (m_sliders[i]) m_sliders[i]->SetPosDouble(positions[i], 0, 0, MWIN_NOTIFY_NEVER);
    BuildGradients();
}

void MWinColour::UpdateFromScrollbars(char notify)
{
    if (!m_sliders[0] || !m_sliders[1] || !m_sliders[2])
    {
        DebugError(ENG_FN, "No scrollbars");
        return;
    }
    const float hue = Clamp((float)m_sliders[0]->GetPos(), 0, 255);
    const float saturation = (float)m_sliders[1]->GetPos();
    const float brightness = (float)m_sliders[2]->GetPos();
    // Compared before the members are overwritten. A call with notify goes through even when
    // nothing moved, so the callback is raised for it too.
    const bool changed = hue != m_hue || saturation != m_saturation || brightness != m_brightness;
    m_hue = hue;
    m_saturation = saturation;
    m_brightness = brightness;
    if (changed || notify) UpdateColourFromHSB(notify);
}

// Paints the three strips as 8-bit RGB from the current values. All of them depend on the hue,
// saturation or brightness except the hue strip, which shows the table itself, so a change to one
// value alters the strips of the others.
void MWinColour::BuildGradients()
{
    if (!m_mwin) return;
    _MWinLayoutSettings* layout = m_window ? m_window->GetScreenLayout() : m_mwin->GetScreenLayout();
    const int border_w = layout ? (int)layout->Word(59) : 0;
    const int border_h = layout ? (int)layout->Word(60) : 0;
    const float* border = m_mwin->Settings().colour_chooser_border;
    const float* table = m_mwin->GetHueTable();
    // The table colour of the current hue, used by the saturation and brightness strips.
    const float* hc = table + 3 * (int)Clamp(std::floor(m_hue), 0, 255);
    for (int n = 0; n < 3; n++)
    {
        unsigned char* image = m_images[n];
        if (!image) continue;
        for (int y = 0; y < MWIN_COLOUR_IMAGE_H; y++)
        {
            const bool border_row = border_h >= 1 && (y < border_h || y >= MWIN_COLOUR_IMAGE_H - border_h);
            unsigned char* row = image + y * MWIN_COLOUR_IMAGE_W * 3;
            for (int x = 0; x < MWIN_COLOUR_IMAGE_W; x++)
            {
                const bool border_column = border_w >= 1 && (x < border_w || x >= MWIN_COLOUR_IMAGE_W - border_w);
                // The share along the strip: 0 at the left edge and 1 at x = 255. The saturation
                // strip blends from a grey of the current brightness to the hue colour, the
                // brightness strip starts from black.
                const float l = (float)x / 255.0f;
                float c[3];
                for (int i = 0; i < 3; i++)
                {
                    if (border_row || border_column)
                        c[i] = border[i];
                    else if (n == 0)
                        c[i] = table[x * 3 + i];
                    else if (n == 1)
                        c[i] = l * hc[i] + (1 - l) * m_brightness;
                    else
                        c[i] = l * (1 - m_saturation + m_saturation * hc[i]);
                    row[x * 3 + i] = Byte(c[i]);
                }
            }
        }
    }
    RequestRedraw();
}

// Expects the three slider values to be stored already. Colour and variable are brought up to date
// before the callback, so the callback reads the new colour from either.
void MWinColour::UpdateColourFromHSB(char notify)
{
    BuildGradients();
    UpdateColour();
    WriteColourVariable();
    if (notify && HasCallback())
    {
        _MWinButtonCallbackInfo info;
        FillCallbackInfo(&info);
        // Lets the receiver tell a passing value during a drag from a settled one.
        info.colour_dragging = AnySliderDragging() ? 1 : 0;
        RaiseCallback(&info);
    }
}

bool MWinColour::AnySliderDragging() const
{
    for (MWinHorzScrollbar* slider : m_sliders)
        if (slider && slider->IsDragging()) return true;
    return false;
}

// The context is the chooser that CreateScrollbarsIfNeeded() registered. Whichever slider moved,
// all three are read again.
void MWinColour::ScrollbarCallback(MWin*, _MWinButtonCallbackInfo*, int, int, void* context)
{
    MWinColour* chooser = static_cast<MWinColour*>(context);
    if (chooser) chooser->UpdateFromScrollbars(1);
}

// Used after input for a chooser that has a controller window: compares the sliders with the
// stored values and updates on a difference. The update stores the new values, so the same
// movement is not reported twice.
void MWinColour::FollowSlidersForController()
{
    if (!HasControllerWindow() || !m_sliders[0] || !m_sliders[1] || !m_sliders[2]) return;
    if ((float)m_sliders[0]->GetPos() != m_hue || (float)m_sliders[1]->GetPos() != m_saturation ||
        (float)m_sliders[2]->GetPos() != m_brightness)
        UpdateFromScrollbars(1);
}

// ---------------------------------------------------------------- drawing

void MWinColour::Render()
{
    if (!m_drawable || !m_mwin || !BeginRender()) return;
    DrawTexBut(GetTextureState(), &m_drawn);
    MWinTextures* textures = m_mwin->GetTextures();
    for (int i = 0; i < 3; i++)
    {
        MWinHorzScrollbar* slider = m_sliders[i];
        if (!slider) continue;
        EngTexture* texture = textures ? textures->GetSpareTexture(i) : nullptr;
        if (texture && texture->IsCreated() && m_images[i])
        {
            // The spare textures belong to the shared texture set, and another chooser would use
            // the same three, so the pixels are loaded again right before drawing.
            texture->SetTextureFromExternalPixelDataBuffer(m_images[i], 0);
            texture->PositionRatioedFromDimension(slider->GetDrawnAreaP());
            texture->DrawWithColour(1, 1, 1, 1);
        }
        // The slider is drawn after its strip so that it lies over it.
        slider->Render();
    }
    // The sliders leave the crop to their own areas.
    TurnOffCrop();
    EndRender();
}

// ---------------------------------------------------------------- input

char MWinColour::HandleMouseButtonPressed(char button, char pressed, char extra)
{
    // A release has to reach the dragged slider even when the pointer has left the chooser; the
    // highlight test below would hold it back.
    if (button == 0 && !pressed && AnySliderDragging())
    {
        // Let go off the control: the dragged slider still ends its drag.
        for (MWinHorzScrollbar* slider : m_sliders)
            if (slider && slider->IsDragging()) slider->HandleMouseButtonPressed(button, pressed, extra);
        m_dragging = AnySliderDragging() ? 1 : 0;
        FollowSlidersForController();
        return 1;
    }
    if (!(m_highlighted && m_active && m_shown) || button != 0) return 0;
    char taken = 0;
    // Each slider is offered the event, without stopping at the first that takes it.
    for (MWinHorzScrollbar* slider : m_sliders)
        if (slider && slider->HandleMouseButtonPressed(button, pressed, extra)) taken = 1;
    m_dragging = AnySliderDragging() ? 1 : 0;
    FollowSlidersForController();
    return taken;
}

char MWinColour::HandleDoubleClick(char button)
{
    if (!(m_highlighted && m_active && m_shown) || button != 0) return 0;
    for (MWinHorzScrollbar* slider : m_sliders)
        if (slider && slider->IsHighlighted() && slider->IsSetUp()) return 1;
    return 0;
}

// The sliders drop their presses first, and the drag flag is cleared along with them.
void MWinColour::CancelPress()
{
    for (MWinHorzScrollbar* slider : m_sliders)
        if (slider) slider->CancelPress();
    MWinButton::CancelPress();
    m_dragging = 0;
}

char MWinColour::HandleMouseMove()
{
    if (!m_shown) return 0;
    MWinHorzScrollbar* dragging = nullptr;
    // A slider being dragged gets the move wherever the pointer is, and the hover of the others
    // stays as it is until the drag ends.
    for (MWinHorzScrollbar* slider : m_sliders)
        if (slider && slider->IsDragging()) dragging = slider;
    m_dragging = dragging ? 1 : 0;
    char taken = 0;
    if (dragging)
        taken = dragging->HandleMouseMove();
    else
    {
        MWinHorzScrollbar* under = nullptr;
        for (MWinHorzScrollbar* slider : m_sliders)
            if (slider && slider->IsMouseOver()) under = slider;
        // The old slider is left before the new one is entered, so two are not highlighted
        // together.
        for (MWinHorzScrollbar* slider : m_sliders)
            if (slider && slider != under && slider->IsHighlighted()) slider->MouseLeft();
        if (under)
        {
            if (!under->IsHighlighted()) under->MouseEntered();
            taken = under->HandleMouseMove();
        }
    }
    FollowSlidersForController();
    return taken;
}

char MWinColour::HandleMouseWheel(int count)
{
    if (!(m_highlighted && m_shown && m_set_up)) return 0;
    char taken = 0;
    for (MWinHorzScrollbar* slider : m_sliders)
        if (slider && slider->HandleMouseWheel(count)) taken = 1;
    FollowSlidersForController();
    return taken;
}

// Keys are not taken, so the caller can use them elsewhere.
char MWinColour::HandleKeyDown(int)
{
    return 0;
}

char MWinColour::IsCapturingInput()
{
    for (MWinHorzScrollbar* slider : m_sliders)
        if (slider && slider->IsCapturingInput()) return 1;
    return 0;
}

void MWinColour::MouseEntered()
{
    MWinButton::MouseEntered();
}

// The sliders are told first, as their highlight is kept apart from the chooser's own.
void MWinColour::MouseLeft()
{
    for (MWinHorzScrollbar* slider : m_sliders)
        if (slider) slider->MouseLeft();
    MWinButton::MouseLeft();
    FollowSlidersForController();
}
