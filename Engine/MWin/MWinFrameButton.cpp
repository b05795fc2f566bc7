/*
 * Draws a frame from standard texture slots and turns away mouse input, while keys still reach its
 * callback. Render picks between two layouts by whether there is a caption, and works everything
 * out from the drawn rectangle, so a move needs no more than a redraw request. The handlers return
 * 0 for the mouse, and the hover events go straight to the base class.
 */
#include "MWinFrameButton.h"

#include "MWin.h"
#include "MWinWindow.h"

MWinFrameButton::MWinFrameButton(MWin* mwin, const char* id, MWinGroup* group, const char* texbut, const char* caption,
                                 float x, float y, float w, float h)
    : MWinButton(mwin, id, group, MWIN_BUTTON_FRAME, texbut, caption, x, y, w, h)
{
}

MWinFrameButton::~MWinFrameButton() {}

void MWinFrameButton::PositionUpdated()
{
    RequestRedraw();
}

void MWinFrameButton::Render()
{
    // BeginRender is tried last, so an early return never leaves a begun render without its
    // EndRender.
    if (!m_drawable || !m_mwin || !BeginRender()) return;
    MWinTextures* textures = m_mwin->GetTextures();
    const _ColourRGBA* multiplier = m_colour_mode != 0 ? &m_colour_multiplier : nullptr;
    auto draw = [&](int slot, const _Dimension* area)
    {
        const int texbut = textures ? textures->GetStandardTexButNum(slot) : -1;
        if (texbut >= 0) textures->DrawTexButInDimension(texbut, MWIN_TEXSTATE_NORMAL, area, multiplier);
    };
    // The frame's own texture button only widens its visible rectangle; it draws the standard slots.
    TurnOffCrop();
    TurnOnCropToWindow();
    if (HasText())
    {
        _MWinLayoutSettings* layout = m_window ? m_window->GetScreenLayout() : m_mwin->GetScreenLayout();
        float title_height = layout ? layout->Word(63) * MWinFitFactorY() : 0;
        // The title cannot outgrow the frame: a title height of 24 in a frame 20 high becomes 20,
        // which leaves a body height of 0, and the body is skipped.
        if (title_height > m_drawn.h) title_height = m_drawn.h;
        const _Dimension title = {m_drawn.x, m_drawn.y, m_drawn.w, title_height};
        const _Dimension body = {m_drawn.x, m_drawn.y + title_height, m_drawn.w, m_drawn.h - title_height};
        draw(25, &title);
        TurnOffCrop();
        TurnOnCrop();
        if (body.h > 0) draw(26, &body);
        DrawCaption(&title);
    }
    else
    {
        draw(3, &m_drawn);
        TurnOffCrop();
        TurnOnCrop();
    }
    EndRender();
}

char MWinFrameButton::HandleMouseButtonPressed(char, char, char)
{
    m_pressed = 0;
    m_dragging = 0;
    return 0;
}

void MWinFrameButton::CancelPress() {}

char MWinFrameButton::HandleMouseMove()
{
    return 0;
}

char MWinFrameButton::HandleKeyDown(int key)
{
    // The existence data is filled in before DoWeStillExist reads it. The callback's result is
    // returned directly, so no member is touched after the callback has run.
    FillStillExistsCheckInfo(0);
    if (m_key_callback && DoWeStillExist(0)) return m_key_callback(key, this);
    return 0;
}

char MWinFrameButton::IsCapturingInput()
{
    return 0;
}

void MWinFrameButton::MouseEntered()
{
    MWinButton::MouseEntered();
}

void MWinFrameButton::MouseLeft()
{
    MWinButton::MouseLeft();
}
