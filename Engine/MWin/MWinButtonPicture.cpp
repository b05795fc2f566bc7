// Images over a button's background: a texture (whole or a part of it) drawn
// with a blend type, or an animated picture that the button ticks.
#include <cstring>

#include "EngDebug.h"
#include "EngDevice.h"
#include "EngMain.h"
#include "EngPicture.h"
#include "EngTexture.h"
#include "MWinButton.h"

// Keeps one image for the button and draws it inside m_drawn. m_picture_mode says which kind it
// is: 0 for none, 2 for an animated picture, 4 or more for a texture with its blend type added in,
// and attaching one kind drops the other. Texture coordinates must be set after the texture is
// attached, since attaching resets them and setting them needs a texture that is already created.
// DrawPicture reads this state and puts back the device blending it changes. The texture and
// picture are held as plain pointers, and this code does not delete them.
bool MWinButton::PictureAttachTextureToButton(EngTexture* texture, int blend)
{
    if (!texture)
    {
        DebugError(ENG_FN, "No texture");
        PictureClear();
        return false;
    }
    // A texture loaded later still shows: drawing waits for it.
    if (!texture->IsCreated()) DebugError(ENG_FN, "Warning: texture is not loaded");
    if (blend < 0 || blend > 18)
    {
        DebugError(ENG_FN, "Invalid blend type %d", blend);
        blend = 0;
    }
    m_picture_texture = texture;
    m_picture_coordinates_set = 0;
    // The blend type is packed into the mode: 0 to 18 becomes 4 to 22, and DrawPicture takes the 4
    // off again. The check above keeps the sum within that range.
    m_picture_mode = (EngUInt8)(4 + blend);
    m_picture = nullptr;
    m_picture_animate = 0;
    RequestRedraw();
    return true;
}

bool MWinButton::PictureSetTextureCoordinates(float left, float top, float right, float bottom)
{
    if (!m_picture_texture || !m_picture_texture->IsCreated())
    {
        DebugError(ENG_FN, "Texture Not Ok");
        return false;
    }
    m_picture_coordinates_set = 1;
    m_picture_left = left;
    m_picture_top = top;
    m_picture_right = right;
    m_picture_bottom = bottom;
    RequestRedraw();
    return true;
}

bool MWinButton::PictureSetTextureCoordinatesP(const _Dimension* area)
{
    // A null area selects the whole texture, from 0 to 1 both ways.
    if (!area) return PictureSetTextureCoordinates(0, 0, 1, 1);
    return PictureSetTextureCoordinates(area->x, area->y, area->w, area->h);
}

bool MWinButton::PictureAttachPictureToButton(EngPicture* picture, char animate)
{
    if (!picture)
    {
        DebugError(ENG_FN, "No picture");
        PictureClear();
        return false;
    }
    m_picture = picture;
    m_picture_animate = animate ? 1 : 0;
    m_picture_texture = nullptr;
    m_picture_coordinates_set = 0;
    m_picture_mode = 2;
    RequestRedraw();
    return true;
}

void MWinButton::PictureSetAreaPercentage(float left, float top, float right, float bottom)
{
    m_picture_insets_set = 1;
    // Percentages become lengths here, from the size m_drawn has at this call: 10 on a button 200
    // wide stores 20.
    m_picture_inset_left = left * m_drawn.w / 100.0f;
    m_picture_inset_right = right * m_drawn.w / 100.0f;
    m_picture_inset_top = top * m_drawn.h / 100.0f;
    m_picture_inset_bottom = bottom * m_drawn.h / 100.0f;
    RequestRedraw();
}

void MWinButton::PictureClear()
{
    // The insets are reset along with the image, while a successful attach keeps them. After a
    // clear, PictureSetAreaPercentage has to be called again.
    m_picture_mode = 0;
    m_picture_texture = nullptr;
    m_picture_coordinates_set = 0;
    m_picture_left = m_picture_top = m_picture_right = m_picture_bottom = 0;
    m_picture = nullptr;
    m_picture_animate = 0;
    m_picture_insets_set = 0;
    m_picture_inset_left = m_picture_inset_top = m_picture_inset_right = m_picture_inset_bottom = 0;
    RequestRedraw();
}

void MWinButton::DrawPicture()
{
    EngDevice* device = eng_main_device;
    if (m_picture_mode == 0 || !device || !device->GetDX9()) return;
    _Dimension area = m_drawn;
    if (m_picture_insets_set != 0)
    {
        area.x += m_picture_inset_left;
        area.y += m_picture_inset_top;
        // Both side insets come off the width because x has already moved: 200 wide with insets of
        // 20 and 20 leaves 160, starting 20 further right.
        area.w -= m_picture_inset_left + m_picture_inset_right;
        area.h -= m_picture_inset_top + m_picture_inset_bottom;
    }
    if (area.w <= 0 || area.h <= 0) return; // insets wider than the button leave no room
    const bool colour = m_colour_mode != 0;
    if (m_picture_mode == 2)
    {
        if (!m_picture) return;
        const bool prepared = device->PrepareFor2DIfNeededAlt(1);
        m_picture->SetDrawAreaFromDimension(&area);
        // A picture takes just the alpha of the colour multiplier; red, green and blue affect
        // textures alone.
        if (colour)
            m_picture->DrawAllSetsWithAlpha(m_colour_multiplier.a);
        else
            m_picture->DrawAllSets();
        if (prepared) device->RestoreAfter2D();
        return;
    }
    if (m_picture_mode < 4 || !m_picture_texture || !m_picture_texture->IsCreated()) return;
    const bool prepared = device->PrepareFor2DIfNeededAlt(1);
    // The caption drawn next keeps the blending it would have had without the image.
    char blend_on = 0;
    int source = 0, destination = 0;
    device->GetBlendingState(&blend_on, &source, &destination);
    device->EnableBlendingType(m_picture_mode - 4);
    const _ColourRGBA c = colour ? m_colour_multiplier : _ColourRGBA{1, 1, 1, 1};
    m_picture_texture->PositionRatioed(area.x, area.y, area.w, area.h);
    if (m_picture_coordinates_set != 0)
        m_picture_texture->DrawWithTextureCoordinatesAndColour(m_picture_left, m_picture_top, m_picture_right,
                                                               m_picture_bottom, c.r, c.g, c.b, c.a);
    else
        m_picture_texture->DrawWithTextureCoordinatesAndColour(0, 0, 1, 1, c.r, c.g, c.b, c.a);
    // Undone in reverse order: the blending first, then the 2D setup, and that only if this call
    // made it.
    device->SetBlendingState(blend_on, source, destination);
    if (prepared) device->RestoreAfter2D();
}
