// Labelled buttons drawn on the table itself, kept in the game record so a
// resumed game brings them back; the panels, text strips and the turn marker
// are drawn here too.
#include <cstring>

#include "Cameras.h"
#include "CribFlatDrawing.h"
#include "Cribbage.h"
#include "EngDebug.h"
#include "EngDevice.h"
#include "EngFont.h"
#include "EngMain.h"
#include "EngMisc.h"
#include "GameRegistry.h"
#include "GameLayoutValues.h"

namespace
{
// A full fade between 0 and 1 takes half a second at this rate, whatever the frame time.
const float fade_rate = 2.0f; // alpha per second
// SceneButtonsGetRect hands this out for a bad index. It can't be const because callers get a
// writable pointer to it.
_Dimension no_rect = {0, 0, 0, 0};

// Text centred on the world matrix's origin, in the table's own transforms.
void DrawTableText(EngFont* font, char h_align, const char* text)
{
    // The font's drawing state is set up and put back around the one string, so a caller only has
    // to set the world matrix, scale and colour beforehand.
    EngFontPrepareForDrawingPure2();
    font->DrawString(0, 0, h_align, 1, text, 0);
    EngFontRestoreAfterDrawing();
}

} // namespace

// Slot 0 holds the panel pictures, slot 1 the text strip and slot 2 the marker. Loading stops at
// the first failure and leaves the earlier slots loaded; the drawing methods test IsCreated before
// using a slot.
bool Cribbage::SceneButtonsCreateGraphics()
{
    static const char* const files[3] = {"Data\\Main\\0177.dat", "Data\\Main\\0178.dat", "Data\\Main\\0179.dat"};
    for (int i = 0; i < 3; i++)
        if (!m_scene_textures[i].LoadFromFile(files[i], 1, 2, 0)) return false;
    m_scene_textures[2].SetNormal(0, 0, -1);
    return true;
}

// Runs over every slot, including those that a failed create never reached.
void Cribbage::SceneButtonsDestroyGraphics()
{
    for (EngTexture& texture : m_scene_textures)
        texture.Destroy();
}

// Takes the next slot of the fixed array in the game record and returns its index, or -1 if the
// button is refused. The index holds until the whole block is emptied, because single buttons are
// hidden but never taken out.
int Cribbage::SceneButtonsAdd(const _Dimension* rect, EngInt32 picture, float label_offset, const char* label,
                              float alpha, char fade_in, EngInt32 action)
{
    _GameVars* v = m_vars;
    if (!rect || v->SceneButtonCount < 0 || v->SceneButtonCount >= SCENE_BUTTON_MAX) return -1;
    // The label must leave room for its terminating zero, since the strcpy below has no bound of
    // its own.
    if (label && strlen(label) >= SCENE_BUTTON_LABEL_SIZE) return -1;
    const int index = v->SceneButtonCount;
    _SceneButton& b = v->SceneButtons[index];
    // Emptying the block only resets the count, so the slot may still hold an earlier button's
    // state, fade flags and label.
    memset(&b, 0, sizeof(b));
    b.x = rect->x;
    b.y = rect->y;
    b.width = rect->w;
    b.height = rect->h;
    b.picture = picture;
    b.label_offset = label_offset;
    // With fade_in the alpha is the starting point that SceneButtonsTick raises to 1. Without it
    // the alpha stays as given, and a button at alpha 0 would still react to the mouse, which
    // looks at visible and enabled only.
    b.alpha = alpha;
    b.fading_in = fade_in ? 1 : 0;
    b.visible = 1;
    if (label) strcpy(b.label, label);
    b.action = action;
    b.enabled = 1;
    v->SceneButtonCount = (EngInt8)(index + 1);
    return index;
}

// Without a fade the block is empty on return. With one, the buttons are only marked here:
// SceneButtonsTick lowers their alpha, hides them and then resets the count, so a caller that
// needs them gone has to wait for SceneButtonsFadesDone.
void Cribbage::SceneButtonsRemoveAll(char fade)
{
    _GameVars* v = m_vars;
    if (!fade)
    {
        v->SceneButtonCount = 0;
        return;
    }
    for (int i = 0; i < SceneButtonsGetCount(); i++)
    {
        _SceneButton& b = v->SceneButtons[i];
        if (!b.visible) continue;
        // With both flags set, one tick would raise and then lower the alpha by the same step, and
        // the fade would stand still.
        b.fading_in = 0;
        b.fading_out = 1;
    }
}

// The count is part of the game record, so it is forced into 0 to SCENE_BUTTON_MAX before it
// bounds a loop or an index check.
int Cribbage::SceneButtonsGetCount()
{
    const int n = m_vars->SceneButtonCount;
    return n < 0 ? 0 : n > SCENE_BUTTON_MAX ? SCENE_BUTTON_MAX : n;
}

bool Cribbage::SceneButtonsSetEnabled(int index, char enabled)
{
    _SceneButton* b = SceneButtonsGetButton(index);
    if (!b) return false;
    b->enabled = enabled ? 1 : 0;
    return true;
}

// State 0 is idle, 1 hovered and 2 pressed. The mouse methods overwrite it on their next pass if
// the button is visible and enabled.
bool Cribbage::SceneButtonsSetState(int index, EngUInt8 state)
{
    _SceneButton* b = SceneButtonsGetButton(index);
    if (!b) return false;
    b->state = state;
    return true;
}

// The pointer leads into the game record itself, so after the block is emptied the same address
// may come to hold a different button.
_SceneButton* Cribbage::SceneButtonsGetButton(int index)
{
    return index >= 0 && index < SceneButtonsGetCount() ? &m_vars->SceneButtons[index] : nullptr;
}

// Returns the button's own rectangle, not a copy, so writing through it moves or resizes the
// button. A bad index gives an all-zero rectangle instead of null.
_Dimension* Cribbage::SceneButtonsGetRect(int index)
{
    // The cast below reads x, y, width and height as one _Dimension, so these four fields have to
    // stay first and in this order.
    static_assert(offsetof(_SceneButton, x) == 0 && sizeof(_Dimension) == 16, "a button begins with its rectangle");
    _SceneButton* b = SceneButtonsGetButton(index);
    if (!b)
    {
        // Cleared on each use, because an earlier caller may have written through the shared
        // pointer.
        no_rect = {0, 0, 0, 0};
        return &no_rect;
    }
    return reinterpret_cast<_Dimension*>(&b->x);
}

// Advances the fades by one frame and frees the block when its last visible button has gone.
void Cribbage::SceneButtonsTick()
{
    _GameVars* v = m_vars;
    const int count = SceneButtonsGetCount();
    if (count == 0) return;
    bool stepped = false, any_visible = false;
    for (int i = 0; i < count; i++)
    {
        _SceneButton& b = v->SceneButtons[i];
        if (b.fading_in)
        {
            stepped = true;
            if (EngMiscStepFloatTowardsTarget(&b.alpha, 1.0f, fade_rate * eng_frame_time) || b.alpha >= 1.0f)
                b.fading_in = 0;
        }
        if (b.fading_out)
        {
            stepped = true;
            if (EngMiscStepFloatTowardsTarget(&b.alpha, 0.0f, fade_rate * eng_frame_time) || b.alpha <= 0.0f)
            {
                b.fading_out = 0;
                // The slot is hidden but not removed, so the indices of the other buttons don't
                // shift.
                b.visible = 0;
            }
        }
        if (b.visible) any_visible = true;
    }
    if (!any_visible) v->SceneButtonCount = 0;
    // Activity is reported only on frames in which a fade ran; buttons that just stand there
    // report none.
    if (stepped && m_game) m_game->MarkActivity();
}

// An empty block counts as done, so the answer is also right after a removal without a fade.
bool Cribbage::SceneButtonsFadesDone()
{
    for (int i = 0; i < SceneButtonsGetCount(); i++)
        if (m_vars->SceneButtons[i].fading_in || m_vars->SceneButtons[i].fading_out) return false;
    return true;
}

// Hovers the buttons under the pointer. A pressed button keeps state 2 while the pointer stays
// inside; leaving drops it to 0, and coming back gives 1, not 2. Hidden and disabled buttons are
// skipped and keep their state.
void Cribbage::SceneButtonsMouseMove()
{
    float mx = 0, my = 0;
    m_gen_class->GetTableMousePosition(&mx, &my);
    for (int i = 0; i < SceneButtonsGetCount(); i++)
    {
        _SceneButton& b = m_vars->SceneButtons[i];
        if (!b.visible || !b.enabled) continue;
        // The left and lower edges belong to the button, the right and upper ones don't: x 2 with
        // width 3 covers 2 up to but not including 5. Two buttons that share an edge are therefore
        // not both hovered.
        const bool inside = b.x <= mx && mx < b.x + b.width && b.y <= my && my < b.y + b.height;
        if (!inside)
            b.state = 0;
        else if (b.state == 0)
            b.state = 1;
    }
}

// The action runs on the press; the release only takes the button back to hovered. Returns true if
// a visible, enabled button under the pointer took the event, even when its action number is
// unknown.
bool Cribbage::SceneButtonsMouseButton(int button, char pressed)
{
    if (button != 0) return false;
    // A button put up under a pointer that has not moved since, or reached by
    // a click with no move before it, is hovered by the press itself.
    if (pressed) SceneButtonsMouseMove();
    bool handled = false;
    // An action may empty the block: the count is read again after each button.
    for (int i = 0; i < SceneButtonsGetCount(); i++)
    {
        _SceneButton& b = m_vars->SceneButtons[i];
        if (!b.visible || !b.enabled || b.state == 0) continue;
        handled = true;
        if (!pressed)
        {
            b.state = 1;
            continue;
        }
        // The state is set before the action, since the action may empty or refill the block and
        // this slot may then belong to another button. Nothing after the switch touches b.
        b.state = 2;
        // These numbers are stored in the game record, so renumbering them would give the buttons
        // of a resumed game the wrong action.
        switch (b.action)
        {
        case 0:
            CountAdd15CB(this);
            break;
        case 1:
            CountAddPairCB(this);
            break;
        case 2:
            CountAddRunCB(this);
            break;
        case 3:
            CountAddFlushCB(this);
            break;
        case 4:
            CountAddNobsCB(this);
            break;
        case 5:
            CountAddDTRCB(this);
            break;
        case 6:
            CountDoneCB(this);
            break;
        case 7:
            PlayDiscardButtonCB();
            break;
        case 8:
            CountMugginsButtonCB(this);
            break;
        default:
            break;
        }
    }
    return handled;
}

void Cribbage::SceneButtonsRender()
{
    for (int i = 0; i < SceneButtonsGetCount(); i++)
    {
        const _SceneButton& b = m_vars->SceneButtons[i];
        if (b.visible)
            DrawScenePanel(b.x, b.y, b.width, b.height, b.picture, b.label_offset, b.label, b.state, b.alpha, 0);
    }
}

// Here (x, y) is the lower left corner and y runs upwards. The score text and the error balloon
// are drawn through this method as well as the buttons.
void Cribbage::DrawScenePanel(float x, float y, float width, float height, EngInt32 picture, float label_offset,
                              const char* label, EngUInt8 state, float alpha, char warning)
{
    EngDevice* device = eng_main_device;
    if (!device) return;
    Cameras* cameras = m_game ? m_game->GetCameras(1) : nullptr;
    if (cameras) cameras->SetCamera(-1);
    FlatDrawing flat(device);
    // A pressed panel moves right and down by this offset; the label gets the same shift below, so
    // the two stay together.
    const float press = state == 2 && m_layout ? m_layout->SceneButtonPressOffset : 0.0f;
    device->SetWorldMatrixToPosition(x + width * 0.5f + press, y + height * 0.5f - press, 0.0f);
    // The panel is toned down so that its light label reads clearly against it.
    const float c = state == 1 || state == 2 ? 0.6f : 0.48f;
    const int quarter = picture < 0 || picture > 3 ? 0 : picture;
    // The texture is a two by two sheet: picture 1 starts at (0.5, 0), picture 2 at (0, 0.5) and
    // picture 3 at (0.5, 0.5).
    const float u0 = (float)(quarter % 2) * 0.5f, v0 = (float)(quarter / 2) * 0.5f;
    EngTexture& texture = m_scene_textures[0];
    if (texture.IsCreated())
    {
        if (width > 2.0f * height)
        {
            // Three slices: the ends keep their shape, the middle stretches.
            const float end_u = quarter == 2 ? 0.2f : 0.1f;
            // A panel 8 wide and 2 high gets two ends of width 1 and a middle of 6. For picture 0
            // these show u from 0 to 0.1, 0.1 to 0.4 and 0.4 to 0.5.
            const float end_w = width / 8.0f;
            const float left = -width * 0.5f;
            const float parts[3][4] = {{left, end_w, u0, u0 + end_u},
                                       {left + end_w, width - 2.0f * end_w, u0 + end_u, u0 + 0.5f - end_u},
                                       {left + width - end_w, end_w, u0 + 0.5f - end_u, u0 + 0.5f}};
            for (const auto& part : parts)
            {
                texture.PositionPure(part[0], -height * 0.5f, part[1], height);
                texture.DrawWithTextureCoordinatesAndColour(part[2], v0, part[3], v0 + 0.5f, c, c, c, alpha);
            }
        }
        else
        {
            texture.PositionPure(-width * 0.5f, -height * 0.5f, width, height);
            texture.DrawWithTextureCoordinatesAndColour(u0, v0, u0 + 0.5f, v0 + 0.5f, c, c, c, alpha);
        }
    }
    if (m_font && label && label[0] && m_layout)
    {
        // The label offset is a fraction of the height, measured from the lower edge, so 0.5 puts
        // the text halfway up.
        device->SetWorldMatrixToPosition(x + width * 0.5f + press, y + height * label_offset - press, 0.0f);
        // The font is shared, so its scale is put back after the label. Its colour is not, and
        // each drawing method that cares has to set its own.
        float old_x = 1.0f, old_y = 1.0f;
        m_font->GetScale(&old_x, &old_y);
        m_font->SetScale(m_layout->SceneButtonScale[0], m_layout->SceneButtonScale[1]);
        // A warning reads in a light red over the dark panel.
        if (warning)
            m_font->SetColour(1.0f, 0.45f, 0.4f, alpha);
        else
        {
            const float t = state == 1 || state == 2 ? 1.0f : 0.9f;
            m_font->SetColour(t, t, t, alpha);
        }
        DrawTableText(m_font, 1, label);
        m_font->SetScale(old_x, old_y);
    }
}

void Cribbage::DrawTextStrip(const _Dimension* rect, float label_offset, const char* label, EngUInt8 state, float alpha,
                             char in_parts)
{
    EngDevice* device = eng_main_device;
    if (!rect || !device) return;
    FlatDrawing flat(device);
    const float shift = state == 2 ? 0.1f : 0.0f;
    device->SetWorldMatrixToPosition(rect->x + shift, rect->y - shift, 0.0f);
    const float c = state == 1 || state == 2 ? 1.0f : 0.9f;
    EngTexture& texture = m_scene_textures[1];
    if (texture.IsCreated())
    {
        // (x, y) is the strip's upper left corner; the quad's own y runs
        // downwards, so it covers the strip from there down by its height.
        texture.PositionPure(0, 0, rect->w, rect->h);
        // The colour is set on the texture because neither draw call below is given one.
        texture.SetColour(c, c, c, alpha);
        if (in_parts)
            texture.DrawInPartsHorzPure(0.5f, 0.03f, 1);
        else
            texture.Draw();
    }
    if (m_font && label && label[0] && m_layout)
    {
        // The label's centre lies the label offset, in heights, above the
        // strip's lower edge.
        device->SetWorldMatrixToPosition(rect->x + rect->w * 0.5f + shift,
                                         rect->y - rect->h + rect->h * label_offset - shift, 0.0f);
        float old_x = 1.0f, old_y = 1.0f;
        m_font->GetScale(&old_x, &old_y);
        m_font->SetScale(m_layout->TextStripScale[0], m_layout->TextStripScale[1]);
        if (state == 1 || state == 2)
            m_font->SetColour(0.7f, 0.91f, 1.0f, alpha * 0.7f);
        else
            m_font->SetColour(0.9f, 0.9f, 0.9f, alpha * 0.5f);
        DrawTableText(m_font, 1, label);
        m_font->SetScale(old_x, old_y);
    }
}

// The quad is laid around the origin and the matrix placed at its centre, so the marker turns
// about its own middle. (x, y) is the lower left corner it would have at angle 0.
void Cribbage::DrawMarker(float x, float y, float width, float height, float angle, EngUInt8 state, float alpha)
{
    EngDevice* device = eng_main_device;
    EngTexture& texture = m_scene_textures[2];
    if (!device || !texture.IsCreated()) return;
    FlatDrawing flat(device);
    const float shift = state == 2 ? 0.1f : 0.0f;
    device->SetWorldMatrixToPositionAndRotation(x + width * 0.5f + shift, y + height * 0.5f - shift, 0.0f, 0.0f, 0.0f,
                                                angle);
    const float c = state == 1 || state == 2 ? 1.0f : 0.9f;
    texture.PositionPure(-width * 0.5f, -height * 0.5f, width, height);
    texture.DrawWithColour(c, c, c, alpha);
}

// Uses whatever scale and colour the font has at the time, so the caller sets both first.
void Cribbage::DrawSceneText(float x, float y, char h_align, const char* text)
{
    EngDevice* device = eng_main_device;
    if (!device || !m_font || !text || !text[0]) return;
    device->SetWorldMatrixToPosition(x, y, 0.0f);
    DrawTableText(m_font, h_align, text);
}
