/*
 * Runs one on-screen control of whatever kind through its life: geometry, drawing, mouse and keys,
 * callbacks and the program variable bound to it, handing lists, choices, panels and text fields
 * to routines of their own. UpdateArea turns the area given in window coordinates into a drawn
 * rectangle, used for hover and drawing, and a clipped visible one, used for cropping. Presses
 * count while the button is highlighted, active and shown; a plain click is queued through the
 * window, while a checkbox changes at the press. Since a callback may delete the button, code that
 * continues after one first asks a MWinButtonRef or a still-exists slot whether the same object
 * lives.
 */
#include "MWinButton.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <random>
#include <unordered_map>

#include "EngDebug.h"
#include "EngDevice.h"
#include "EngLanguages.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngMenu.h"
#include "EngPicture.h"
#include "EngProgram.h"
#include "EngWindow.h"
#include "MWin.h"
#include "MWinController.h"
#include "MWinDesktop.h"
#include "MWinWindow.h"

namespace
{
std::atomic<int> g_live_buttons{0};
// Every live button with the generation it was made in, so that code holding a
// button across a callback learns whether that very object still exists.
std::unordered_map<const MWinButton*, std::uint64_t> g_alive_buttons;
// Raised before use, so the first button gets 1 and 0 is left to mean "nothing recorded" in
// MWinButtonRef::Lost.
std::uint64_t g_button_generation = 0;

// Identifiers are kept as text instead of pointers to the window and collection, because those may
// be deleted along with the button before the record is read.
struct StillExistsRecord
{
    char collection[MWIN_ID_SIZE];
    char window[MWIN_ID_SIZE];
    char button[MWIN_ID_SIZE];
    MWin* mwin;
    EngUInt16 serial;
};
// The slots are shared by all buttons: filling one overwrites whatever another button recorded
// there. HandleKeyDown uses slot 0 and DoCallback slot 2.
StillExistsRecord g_still_exists[4];

// Serial numbers mark a button as the same object across a callback. They come
// from a generator of their own: drawing them from the one that deals the
// cards would change a replayed deal.
EngUInt16 NextSerial()
{
    // The remainder is 0 to 65532, so a serial lies between 1 and 65533. It is thus never 0, the
    // value a destroyed button is given, and the second serial, one higher, still fits in 16 bits.
    static std::minstd_rand generator(std::random_device{}());
    return (EngUInt16)(1 + generator() % 65533);
}
} // namespace

int MWinButton::GetLiveCount()
{
    return g_live_buttons.load();
}

// The share of the screen's width that a 4:3 picture of full height takes. 1920 by 1080 gives 4/3
// * 1080 / 1920 = 0.75; a screen of 4:3 or narrower gives 1, as does a width not yet known.
float MWinFitFactorX()
{
    if (eng_screen_width <= 0) return 1;
    const float fit = 4.0f / 3.0f * (float)eng_screen_height / (float)eng_screen_width;
    return fit < 1 ? fit : 1;
}

// Measured against a square, not against 4:3: a portrait screen of 1080 by 1920 gives 0.5625, and
// any screen at least as wide as high gives 1.
float MWinFitFactorY()
{
    if (eng_screen_height <= 0) return 1;
    const float fit = (float)eng_screen_width / (float)eng_screen_height;
    return fit < 1 ? fit : 1;
}

MWinButton::MWinButton(MWin* mwin, const char* id, MWinGroup* group, _MWinButtonType type, const char* texbut,
                       const char* caption, float x, float y, float w, float h)
    : m_mwin(mwin), m_group(group), m_type(type)
{
    DebugAssertPlainName(mwin != nullptr, "MWinButton::MWinButton", "No mw");
    DebugAssertPlainName(group != nullptr, "MWinButton::MWinButton", "No Group");
    m_window = group ? group->GetWindow() : nullptr;
    DebugAssertPlainName(m_window != nullptr, "MWinButton::MWinButton", "No Window");
    m_id[0] = 0;
    m_token[0] = 0;
    m_font_id[0] = 0;
    m_back_texbut_id[0] = 0;
    memset(m_custom, 0, sizeof(m_custom));
    MWinCopyID(m_id, id ? id : "");
    // These kinds are complete as made. For the others the flag starts at 0, and Tick and the
    // mouse and key handlers return 0 until it is set.
    m_set_up = (type == MWIN_BUTTON_NONE || type == MWIN_BUTTON_PUSH || type == MWIN_BUTTON_STATIC ||
                type == MWIN_BUTTON_CHECKBOX || type == MWIN_BUTTON_COLOUR);
    m_shrink_to_fit = mwin ? mwin->Settings().shrink_to_fit : 1;
    // A button made without a background id simply has none.
    if (MWinIsEmptyID(texbut))
        SetBackTexButToNone();
    else
        SetBackTexButToTexBut(texbut);
    _MWinLayoutSettings* layout = m_window ? m_window->GetScreenLayout() : nullptr;
    // Sizes are settled before the position, because centring needs the final width and height.
    if (w < 0 && layout) w = layout->default_button_width;
    if (h < 0 && layout) h = layout->default_button_height;
    // A negative coordinate asks for centring in the window's given area: in a window 400 wide, a
    // button 100 wide gets x = 200 - 50 = 150. This holds at construction alone; SetPosition takes
    // negative coordinates as they are.
    if (m_window && x < 0) x = m_window->GivenArea().w / 2 - w / 2;
    if (m_window && y < 0) y = m_window->GivenArea().h / 2 - h / 2;
    // The alive flag and two serials, the second one above the first, form the pattern that
    // DoWeStillExist looks for. The destructor sets both serials to 0, which breaks it.
    m_alive = 1;
    m_serial_1 = NextSerial();
    m_serial_2 = (EngUInt16)(m_serial_1 + 1);
    // A panel is not yet set up here, so the PositionUpdated call this leads to leaves its rows
    // and scrollbar alone.
    SetArea(x, y, w, h);
    SetFont("MWIN_FONT_DEFAULT");
    if (caption && caption[0]) AllocAndSetText(0, caption);
    g_live_buttons++;
    g_alive_buttons[this] = ++g_button_generation;
}

MWinButton::~MWinButton()
{
    // A click still waiting in the root's message slot would name a button that is gone, so it is
    // withdrawn first, while the identifiers of button, window and collection can still be read.
    if (m_mwin && m_mwin->IsOn() && m_window && m_window->GetCollection())
        m_mwin->RemoveAnyQueuedMessagesForButton(this, m_window, m_window->GetCollection());
    FreeText(0);
    FreeText(1);
    MWinButton::DestroyGraphicsObjects();
    // With both texts released the count must be back at 0; anything else means that an allocation
    // and a release did not pair up.
    if (m_text_alloc_count != 0) DebugError(ENG_FN, "Text alloc count: %d", (int)m_text_alloc_count);
    m_alive = 0;
    m_serial_1 = m_serial_2 = 0;
    g_live_buttons--;
    // From here on MWinButtonRef::Lost reports this button as gone, even if a new one is later
    // made at the same address, since that one is entered with a higher generation.
    g_alive_buttons.erase(this);
}

// A refused value does not leave the old kind in place: the kind becomes -1. The setup flag is not
// touched either way.
bool MWinButton::SetType(_MWinButtonType type)
{
    if ((int)type > 16)
    {
        DebugError(ENG_FN, "Invalid Type %d", (int)type);
        m_type = (_MWinButtonType)-1;
        return false;
    }
    m_type = type;
    return true;
}

// A custom texture that fails makes the result 0 but does not stop the work: the area is still
// recomputed, because the visible rectangle depends on the textures.
char MWinButton::CreateGraphicsObjects()
{
    char result = 1;
    if (m_custom_texbut && !CreateCustomTexBut()) result = 0;
    UpdateArea();
    return result;
}

void MWinButton::DestroyGraphicsObjects()
{
    FreeCustomTextures();
}

// The last step of UpdateArea, so it runs with the new rectangles already in place.
void MWinButton::PositionUpdated()
{
    // A panel fits whole rows of its kind's height into its new area.
    if (m_type == MWIN_BUTTON_PANEL && m_set_up)
    {
        PanelUpdateNumPerPageVar(-99);
        PanelUpdateScrollbar();
    }
    RequestRedraw();
}

// Returns 1 when an animated picture advanced. A hidden or inactive button gets no time, so its
// picture stands still until it is shown and active again.
char MWinButton::Tick()
{
    if (!(m_set_up && m_active && m_shown)) return 0;
    switch (m_type)
    {
    case MWIN_BUTTON_LIST:
        return ListTick();
    case MWIN_BUTTON_TEXT_EDIT:
        return TextEditTick();
    case MWIN_BUTTON_PANEL:
        return 0;
    default:
        break;
    }
    if (m_picture_mode == 2 && m_picture && m_picture_animate)
    {
        m_picture->Tick(1.0f);
        return 1;
    }
    return 0;
}

void MWinButton::RequestRedraw()
{
    if (m_mwin) m_mwin->SetRenderNeeded();
}

// A window with a controller takes over the callbacks of its buttons: DoCallback asks the
// controller before any callback of the button's own.
bool MWinButton::HasControllerWindow() const
{
    return m_window && m_window->HasController();
}

// ---------------------------------------------------------------- geometry

void MWinButton::SetArea(float x, float y, float w, float h)
{
    _MWinLayoutSettings* layout = m_window ? m_window->GetScreenLayout() : nullptr;
    if (w < 0 && layout) w = layout->default_button_width;
    if (h < 0 && layout) h = layout->default_button_height;
    // Zero and other sizes below 2 are raised to 2. A negative size stands for the layout's
    // default, but without a layout it ends up here as well.
    if (w < 2) w = 2;
    if (h < 2) h = 2;
    // The size is stored before SetPosition, whose UpdateArea reads the whole area at once.
    m_area.w = w;
    m_area.h = h;
    SetPosition(x, y);
}

void MWinButton::SetAreaP(const _Dimension* area)
{
    if (area) SetArea(area->x, area->y, area->w, area->h);
}

void MWinButton::SetPosition(float x, float y)
{
    m_area.x = x;
    m_area.y = y;
    UpdateArea();
}

// The area as it was given, relative to the window and before scrolling or scaling. The GetDrawn
// functions answer with the rectangle after both.
void MWinButton::GetAreaParts(float* x, float* y, float* w, float* h) const
{
    if (x) *x = m_area.x;
    if (y) *y = m_area.y;
    if (w) *w = m_area.w;
    if (h) *h = m_area.h;
}

bool MWinButton::GetArea(_Dimension* out) const
{
    if (!out) return false;
    *out = m_area;
    return true;
}

void MWinButton::GetDrawnAreaParts(float* x, float* y, float* w, float* h) const
{
    if (x) *x = m_drawn.x;
    if (y) *y = m_drawn.y;
    if (w) *w = m_drawn.w;
    if (h) *h = m_drawn.h;
}

// Each part is cut towards zero by itself, so x + w can fall short of the drawn right edge: x =
// 10.6 and w = 20.6 end at 31.2 but come out as 10 and 20.
void MWinButton::GetDrawnAreaInts(int* x, int* y, int* w, int* h) const
{
    if (x) *x = (int)m_drawn.x;
    if (y) *y = (int)m_drawn.y;
    if (w) *w = (int)m_drawn.w;
    if (h) *h = (int)m_drawn.h;
}

bool MWinButton::GetDrawnArea(_Dimension* out) const
{
    if (!out) return false;
    *out = m_drawn;
    return true;
}

// Derives everything that depends on position: the drawn and visible rectangles, the text inset
// and whether the button is on the screen at all. It must run again after a change to what it
// reads, such as the window's area, its scroll offset, the layout or the background texture.
void MWinButton::UpdateArea()
{
    // The window's hide and extra buttons are special twice below: their height and vertical
    // position do not scale with the window, and they are not clipped to its area.
    const bool title_button = m_window && (m_window->GetHideButton() == this || m_window->GetExtraButton() == this);
    if (!m_window)
        m_drawn = m_area;
    else
    {
        const _Dimension& window = m_window->Area();
        const _Dimension& design = m_window->GivenArea();
        const float sx = m_window->GetScrollOffsetX(), sy = m_window->GetScrollOffsetY();
        m_drawn.x = window.x + m_area.x + sx;
        m_drawn.y = window.y + m_area.y + sy;
        m_drawn.w = m_area.w;
        m_drawn.h = m_area.h;
        // A window that scales its content maps the design area proportionally.
        if (m_window->FollowsLayoutScale())
        {
            // Both edges are mapped and the width taken from them. With a window at x = 100, 600
            // wide and designed for 400, a button at 100 with width 50 runs from 100 + 600 * 0.25
            // = 250 to 100 + 600 * 0.375 = 325, so it is 75 wide. A design width of 0 would divide
            // by zero and leaves the unscaled values.
            if (design.w > 0)
            {
                const float left = window.x + sx + window.w * (m_area.x / design.w);
                const float right = window.x + sx + window.w * ((m_area.x + m_area.w) / design.w);
                m_drawn.x = left;
                m_drawn.w = right - left;
            }
            if (design.h > 0 && !title_button)
            {
                const float top = window.y + sy + window.h * (m_area.y / design.h);
                const float bottom = window.y + sy + window.h * ((m_area.y + m_area.h) / design.h);
                m_drawn.y = top;
                m_drawn.h = bottom - top;
            }
        }
        // Scaling down can push a size under the minimum that SetArea had ensured, so it is
        // applied again.
        if (m_drawn.w < 2) m_drawn.w = 2;
        if (m_drawn.h < 2) m_drawn.h = 2;
    }
    // From here on only the visible rectangle changes; the drawn one, which IsMouseOver tests,
    // keeps its size whatever the texture adds or the window cuts off.
    m_visible = m_drawn;
    MWinTextures* textures = m_mwin ? m_mwin->GetTextures() : nullptr;
    if (textures && m_back_texbut >= 0 && !m_custom_texbut && m_type != MWIN_BUTTON_PANEL &&
        m_type != MWIN_BUTTON_SCRIPT)
    {
        float extra_w = 0, extra_top = 0, extra_bottom = 0;
        // The texture may reach beyond the button, and the crop must leave room for it. Extras of
        // 8 in width, 2 on top and 6 at the bottom move the left edge out by 4 and the top by 2,
        // and make the rectangle 8 wider and 8 higher.
        if (textures->GetTexButDrawExtra(m_back_texbut, &extra_w, &extra_top, &extra_bottom))
        {
            m_visible.x -= extra_w / 2;
            m_visible.w += extra_w;
            m_visible.y -= extra_top;
            m_visible.h += extra_top + extra_bottom;
        }
    }
    _MWinLayoutSettings* layout = m_window ? m_window->GetScreenLayout() : nullptr;
    if (m_window)
    {
        // The visible rectangle is clipped to the window's area, which loses
        // its frame margins when the window draws a background. The title-bar
        // buttons sit above the area and are left whole.
        _Dimension clip = m_window->Area();
        if (layout && m_window->GetBgTexBut() >= 0)
        {
            // Each axis is judged by itself: a window designed for the full 640 or 480 units of
            // the screen loses no margin along that axis. With a margin of 10, a window at x = 100
            // and 400 wide clips from 110 with width 380.
            if (m_window->GivenArea().w < 640)
            {
                clip.x += layout->frame_margin_x;
                clip.w -= 2 * layout->frame_margin_x;
            }
            if (m_window->GivenArea().h < 480)
            {
                clip.y += layout->frame_margin_y;
                clip.h -= 2 * layout->frame_margin_y;
            }
        }
        if (!title_button)
        {
            // The size is reduced before the edge moves, since the difference needs the old edge.
            // A top at 90 with height 40 and a clip starting at 100 gives height 30 from 100.
            if (m_visible.y < clip.y)
            {
                m_visible.h -= clip.y - m_visible.y;
                m_visible.y = clip.y;
            }
            if (m_visible.y + m_visible.h > clip.y + clip.h) m_visible.h = clip.y + clip.h - m_visible.y;
            if (m_visible.x < clip.x)
            {
                m_visible.w -= clip.x - m_visible.x;
                m_visible.x = clip.x;
            }
            if (m_visible.x + m_visible.w > clip.x + clip.w) m_visible.w = clip.x + clip.w - m_visible.x;
            // A button wholly outside ends with a negative size. Both sizes are then set to 0,
            // even if it is outside along one axis only.
            if (m_visible.w <= 0 || m_visible.h <= 0) m_visible.w = m_visible.h = 0;
        }
    }
    if (layout)
    {
        // Word 17 is a fixed inset; kinds named below that have a background add word 18 as a
        // fraction of the drawn width. With 4 and 0.05, a button 200 wide gets 4 + 10 = 14. This
        // needs the final drawn width, hence its place after the scaling.
        m_text_inset = layout->Word(17);
        if ((m_type == MWIN_BUTTON_PUSH || m_type == MWIN_BUTTON_STATIC || m_type == MWIN_BUTTON_HORZ_SCROLLBAR) &&
            (m_back_texbut >= 0 || m_custom_texbut))
            m_text_inset += layout->Word(18) * m_drawn.w;
    }
    // Tested against the whole 640 by 480 screen, not the window; a button that merely touches an
    // edge from outside does not count. Render returns at once when this is 0.
    m_drawable = !(m_drawn.y + m_drawn.h <= 0 || m_drawn.y >= 480 || m_drawn.x + m_drawn.w <= 0 || m_drawn.x >= 640);
    PositionUpdated();
}

char MWinButton::IsMouseOver() const
{
    return m_mwin && m_mwin->IsMouseInArea(&m_drawn, nullptr);
}

// The hover state follows at once; then the system cursor goes there, and the
// root forgets the point until the window reports the cursor again.
void MWinButton::MoveCursorToButton()
{
    if (!m_mwin) return;
    const float cx = m_drawn.x + m_drawn.w / 2, cy = m_drawn.y + m_drawn.h / 2;
    const float sw = eng_screen_width > 0 ? (float)eng_screen_width : 640.0f;
    const float sh = eng_screen_height > 0 ? (float)eng_screen_height : 480.0f;
    // The centre is in 640 by 480 units and this call wants screen pixels: (160, 120) on a screen
    // of 1280 by 960 becomes (320, 240). The window's SetMousePos below is given the unscaled
    // units.
    m_mwin->MouseMove(cx * sw / 640.0f, cy * sh / 480.0f);
    if (eng_main_window) eng_main_window->SetMousePos(cx, cy);
    m_mwin->MouseMove(-1.0f, -1.0f);
}

// ---------------------------------------------------------------- state

void MWinButton::Show()
{
    m_shown = 1;
    RequestRedraw();
}

void MWinButton::Hide()
{
    if (m_highlighted)
    {
        // Leaving may raise a callback that deletes this button.
        const MWinButtonRef self(this);
        MouseLeft();
        if (self.Lost()) return;
    }
    m_shown = 0;
    RequestRedraw();
}

void MWinButton::Activate()
{
    // The activating flag stops a second pass should HandleMouseMove below lead back here, even if
    // the button was deactivated in between.
    if (m_activating || m_active) return;
    m_activating = 1;
    m_active = 1;
    // If the pointer already rests on the button, the window handles a move now, so the hover
    // state need not wait for the pointer to stir.
    if (m_shown && IsMouseOver() && m_window) m_window->HandleMouseMove();
    m_activating = 0;
    RequestRedraw();
}

void MWinButton::Deactivate()
{
    if (!m_active) return;
    if (m_highlighted)
    {
        // MouseLeft can end with this object deleted, so the active flag is written only once the
        // reference says it is still there.
        const MWinButtonRef self(this);
        MouseLeft();
        if (self.Lost()) return;
    }
    m_active = 0;
    RequestRedraw();
}

// A push button without a callback or controller has nothing to do and refuses the focus, as
// static texts and frames do. The remaining kinds accept it whether or not they have a callback.
char MWinButton::CanTakeFocus()
{
    if (!m_active || !m_shown) return 0;
    if (m_type == MWIN_BUTTON_STATIC || m_type == MWIN_BUTTON_FRAME) return 0;
    if (m_type == MWIN_BUTTON_PUSH) return HasCallback();
    return 1;
}

// The order sets the priority: disabled hides a press, and a press hides the highlight.
_MWinTextureState MWinButton::GetTextureState() const
{
    if (!m_active) return MWIN_TEXSTATE_DISABLED;
    if (m_pressed) return MWIN_TEXSTATE_PRESSED;
    if (m_highlighted) return MWIN_TEXSTATE_HIGHLIGHTED;
    return MWIN_TEXSTATE_NORMAL;
}

char MWinButton::SetEscapeButtonForParentWindow()
{
    if (!m_window)
    {
        DebugError(ENG_FN, "No parent");
        return 0;
    }
    m_window->SetEscapeButton(this);
    return 1;
}

char MWinButton::SetDefaultButtonForParentWindow()
{
    if (!m_window)
    {
        DebugError(ENG_FN, "No parent");
        return 0;
    }
    m_window->SetDefaultButton(this);
    return 1;
}

char MWinButton::IsHideButtonOfParentWindow()
{
    if (!m_window)
    {
        DebugError(ENG_FN, "No parent");
        return 0;
    }
    return m_window->GetHideButton() == this;
}

// ---------------------------------------------------------------- drawing frame

bool MWinButton::CropSkipped() const
{
    if (!m_mwin || !m_mwin->IsCroppingEnabled()) return true;
    // A static button with neither background nor picture is plain text; it is drawn without a
    // crop, so its text may run past its rectangle.
    return m_type == MWIN_BUTTON_STATIC && m_back_texbut < 0 && !m_custom_texbut && m_picture_mode == 0;
}

void MWinButton::TurnOnCrop()
{
    if (CropSkipped()) return;
    _Dimension area = m_visible;
    EngMenuTurnOnCropFromDimension(&area);
    // Remembers that this button started a crop; without it TurnOffCrop does nothing and leaves a
    // crop begun elsewhere alone.
    m_crop_on = 1;
}

void MWinButton::TurnOnCropToWindow()
{
    if (CropSkipped() || !m_window) return;
    _Dimension area = m_window->Area();
    EngMenuTurnOnCropFromDimension(&area);
    m_crop_on = 1;
}

void MWinButton::TurnOnCropToArea(const _Dimension* given)
{
    if (CropSkipped() || !given) return;
    _Dimension area = *given;
    if (m_window)
    {
        // The left and top edges are held inside the window.
        const _Dimension& window = m_window->Area();
        if (area.x < window.x)
        {
            area.w -= window.x - area.x;
            area.x = window.x;
        }
        if (area.y < window.y)
        {
            area.h -= window.y - area.y;
            area.y = window.y;
        }
        // Moving an edge in takes the same amount off the size, so an area wholly to the left goes
        // negative: x = 20 and width 50 against a window at 100 gives 50 - 80 = -30, which becomes
        // 0.
        if (area.w < 0) area.w = 0;
        if (area.h < 0) area.h = 0;
    }
    EngMenuTurnOnCropFromDimension(&area);
    m_crop_on = 1;
}

void MWinButton::TurnOffCrop()
{
    if (!m_crop_on) return;
    // A button drawn inside this one (a colour control's sliders, a panel's
    // entries) may have ended the crop already.
    if (eng_main_device && eng_main_device->IsCropOn()) eng_main_device->TurnOffCrop();
    m_crop_on = 0;
}

// A true result must be matched by EndRender, which ends the crop. On false no crop was started,
// and the caller draws nothing: the button is hidden or its colour multiplier makes it fully
// transparent.
bool MWinButton::BeginRender()
{
    if (!m_shown) return false;
    if (m_colour_mode != 0 && m_colour_multiplier.a <= 0) return false;
    TurnOnCrop();
    return true;
}

void MWinButton::EndRender()
{
    TurnOffCrop();
}

void MWinButton::Render()
{
    if (!m_drawable || !m_mwin) return;
    // The bounce below changes these members because the drawing routines read them. They are put
    // back at the end; otherwise hover tests would use the distorted rectangle and the distortion
    // would add up from frame to frame.
    const _Dimension drawn = m_drawn, visible = m_visible;
    const float scale_x = m_text_scale_x, scale_y = m_text_scale_y;
    const float t = m_cycle_value;
    if (m_mwin->GetHighlightCycle() && t > 0)
    {
        // The highlight cycle bounces the button: wider and flatter, in three
        // decaying swings.
        const float pi = 3.14159265f;
        const float a = std::min(1.5f * t, 1.0f);
        const float c = 9.0f * t;
        const float d = c <= 3 ? 1.0f : c <= 6 ? 0.2f : 0.5f;
        // With t = 1/18 and strength 1, a is 0.083, c is 0.5 and d is 1, so e is about 0.26; a
        // button 200 wide then grows by about 2 units on either side. Once t reaches 2/3, a is 1
        // and sin(pi) brings the swing to practically nothing.
        const float e = std::sin(pi * c) * d * std::sin(pi * a) * m_cycle_strength;
        const float g = 0.04f * e * drawn.w, k = 0.04f * e * drawn.h;
        // Both rectangles get the same change, so that the crop follows the bouncing button
        // instead of cutting it off.
        for (_Dimension* r : {&m_drawn, &m_visible})
        {
            r->x -= g;
            r->w += 2 * g;
            r->y += k;
            r->h -= 2 * k;
        }
        m_text_scale_x *= 1 + 0.05f * e;
        m_text_scale_y *= 1 - 0.06f * e;
    }
    if (BeginRender())
    {
        const _MWinTextureState state = GetTextureState();
        switch (m_type)
        {
        case MWIN_BUTTON_LIST:
            // Open, the column drawn after the group's buttons covers it.
            if (!ListIsOpen()) DrawClosedList(state);
            break;
        case MWIN_BUTTON_CHOICE:
            DrawChoice(state);
            break;
        case MWIN_BUTTON_PANEL:
            PanelRenderBack(state);
            break;
        default:
            DrawTexBut(state, &m_drawn);
            if (m_type == MWIN_BUTTON_CHECKBOX) DrawCheckbox(state);
            DrawPicture();
            break;
        }
        switch (m_type)
        {
        case MWIN_BUTTON_TEXT_EDIT:
            DrawTextEdit(state);
            break;
        case MWIN_BUTTON_PANEL:
            PanelRenderText();
            break;
        case MWIN_BUTTON_LIST:
        case MWIN_BUTTON_CHOICE:
            break; // drawn with their backgrounds
        case MWIN_BUTTON_CHECKBOX:
            break; // drawn beside its box
        default:
            DrawCaption(&m_drawn);
            break;
        }
        // Runs after the caption and still inside the crop, so what it draws lies on top. It is
        // given the bounced rectangle. The button must outlive this call, as its members are
        // restored afterwards.
        if (m_render_callback && m_type != MWIN_BUTTON_PANEL)
            m_render_callback(this, &m_drawn, state, m_render_user, m_render_value);
        EndRender();
    }
    m_drawn = drawn;
    m_visible = visible;
    m_text_scale_x = scale_x;
    m_text_scale_y = scale_y;
}

// ---------------------------------------------------------------- input

char MWinButton::HandleMouseButtonPressed(char button, char pressed, char)
{
    if (!m_set_up) return 0;
    // A release away from the button, or an event of another mouse button, drops a press in
    // progress, so no click comes of it.
    if (!(m_highlighted && m_active && m_shown) || button != 0)
    {
        m_pressed = 0;
        m_dragging = 0;
        return 0;
    }
    RequestRedraw();
    if (m_type == MWIN_BUTTON_CHECKBOX)
    {
        // The press toggles; the release only ends the pressed look.
        if (pressed)
        {
            // Set before CheckboxSet, whose callback may delete the button; nothing of this object
            // is touched after that call.
            m_pressed = 1;
            CheckboxSet(1 - m_check_state, MWIN_NOTIFY_ALWAYS);
        }
        else
            m_pressed = 0;
        return 1;
    }
    if (m_type == MWIN_BUTTON_LIST) return ListHandlePress(pressed);
    if (m_type == MWIN_BUTTON_PANEL) return PanelHandlePress(pressed);
    if (m_type == MWIN_BUTTON_CHOICE)
    {
        if (!pressed)
        {
            m_pressed = 0;
            return 1;
        }
        m_pressed = 1;
        const int entry = ChoiceGetItemFromMousePos(1);
        // Compared before ChoiceSetSel, which replaces the selection. The feedback comes after the
        // callback and only if the button survived it.
        const bool changed = entry != m_entry_sel;
        const MWinButtonRef self(this);
        ChoiceSetSel(entry, MWIN_NOTIFY_IF_CHANGED);
        if (changed && !self.Lost()) CallFeedback(2);
        return 1;
    }
    if (!pressed)
    {
        // A release that ends a drag is not a click and is reported as not taken.
        if (m_dragging)
        {
            m_dragging = 0;
            return 0;
        }
        // A click needs both halves here: the press set this flag, and CancelPress or a release
        // elsewhere would have cleared it.
        if (m_pressed)
        {
            m_pressed = 0;
            // A click reaches its callback through the root's message slot on
            // the next tick, so a screen change happens inside that tick.
            if (m_type == MWIN_BUTTON_TEXT_EDIT)
                TextEditHandleMousePress();
            else if (m_window)
                m_window->SendButtonCallCallbackMessage(this, 0);
        }
        return 1;
    }
    m_pressed = 1;
    return 1;
}

char MWinButton::HandleDoubleClick(char button)
{
    if (button != 0 || !m_highlighted || !m_set_up || !m_active || !m_shown) return 0;
    if (m_type == MWIN_BUTTON_CHECKBOX)
    {
        CheckboxSet(1 - m_check_state, MWIN_NOTIFY_ALWAYS);
        return 1;
    }
    if (m_type == MWIN_BUTTON_PANEL) return PanelHandleDoubleClick();
    return 0;
}

// Forgets the press without a click: the release that follows finds no flag set and sends no
// message.
void MWinButton::CancelPress()
{
    m_pressed = 0;
    m_dragging = 0;
}

char MWinButton::HandleMouseMove()
{
    if (!m_set_up || !m_shown) return 0;
    // The flag stands in for a release that happened outside the window, so a press held until
    // then is dropped without a click. It is cleared on reading and acts once.
    if (eng_main_window && eng_main_window->GetReleasedOutside())
    {
        eng_main_window->ClearReleasedOutside();
        CancelPress();
    }
    // The two kinds use moves in opposite cases: a list follows the pointer while nothing is
    // dragged, a panel only while it is.
    if (m_type == MWIN_BUTTON_LIST && !m_dragging) return ListHandleMouseMove();
    if (m_type == MWIN_BUTTON_PANEL && m_dragging) return PanelHandleDrag();
    return 0;
}

char MWinButton::HandleMouseWheel(int count)
{
    if (!m_highlighted || !m_shown || !m_set_up) return 0;
    if (m_type == MWIN_BUTTON_LIST) return ListHandleWheel(count);
    if (m_type == MWIN_BUTTON_PANEL)
    {
        // A positive count scrolls towards the first entry: 5 with a count of 2 becomes 3, and 1
        // with a count of 3 becomes -2 and is held at 0. The upper limit is applied first, so a
        // limit below 0 would still end at 0.
        float scroll = m_panel.scroll - (float)count;
        if (scroll > PanelMaxScroll()) scroll = PanelMaxScroll();
        if (scroll < 0) scroll = 0;
        m_panel.scroll = scroll;
        PanelUpdateScrollbar();
        RequestRedraw();
        return 1;
    }
    return 0;
}

char MWinButton::HandleKeyDown(int key)
{
    // The highlight doubles as the keyboard focus: a button that is not highlighted takes no key
    // presses.
    if (!m_set_up || !m_shown || !m_highlighted) return 0;
    // Recorded before the kind's own handler runs, since that may raise a callback that deletes
    // the button. The check further down keeps the key callback from being called for a button
    // that is gone.
    FillStillExistsCheckInfo(0);
    // Enter (13) and Space (32) press the button by the same queued message as a mouse click, so
    // the callback does not run inside the key event.
    if (m_type == MWIN_BUTTON_PUSH && (key == 13 || key == 32))
    {
        if (m_window) m_window->SendButtonCallCallbackMessage(this, 0);
        return 1;
    }
    if (m_type == MWIN_BUTTON_CHOICE && ChoiceHandleKeyDown(key)) return 1;
    if (m_type == MWIN_BUTTON_LIST && ListHandleKeyDown(key)) return 1;
    if (m_type == MWIN_BUTTON_TEXT_EDIT && TextEditHandleKeyDown(key)) return 1;
    if (m_type == MWIN_BUTTON_PANEL && PanelHandleKeyDown(key)) return 1;
    // Gets just the keys that the button's kind did not take for itself.
    if (m_key_callback && DoWeStillExist(0)) return m_key_callback(key, this);
    return 0;
}

char MWinButton::HandleKeyDownUChar(int ch)
{
    if (m_type != MWIN_BUTTON_TEXT_EDIT || !m_set_up || !m_shown || !m_active) return 0;
    return TextEditHandleKeyDownUChar(ch);
}

char MWinButton::HandleKeyUp(int)
{
    return 0;
}

// True for a highlighted list that is open, a text field being edited or a panel being dragged;
// the other kinds do not capture.
char MWinButton::IsCapturingInput()
{
    if (!m_set_up || !m_highlighted) return 0;
    if (m_type == MWIN_BUTTON_LIST) return m_list.open;
    if (m_type == MWIN_BUTTON_TEXT_EDIT) return m_edit.editing;
    if (m_type == MWIN_BUTTON_PANEL) return m_dragging;
    return 0;
}

void MWinButton::MouseEntered()
{
    if (!m_highlighted)
    {
        m_highlighted = 1;
        RequestRedraw();
    }
}

void MWinButton::MouseLeft()
{
    // Leaving closes a list and ends editing; their callbacks come on the
    // next tick, for the caller may be walking the screen's buttons.
    m_leaving = 1;
    if (m_type == MWIN_BUTTON_LIST && m_list.open) ListClose(0, 1);
    if (m_type == MWIN_BUTTON_TEXT_EDIT && m_edit.editing) TextEditTurnOffEditing(0);
    // RaiseCallback defers while this flag is set, so it covers exactly the two calls above; left
    // set, it would delay later callbacks as well.
    m_leaving = 0;
    CancelPress();
    m_dragging = 0;
    if (m_highlighted)
    {
        m_highlighted = 0;
        RequestRedraw();
    }
}

// ---------------------------------------------------------------- checkbox

bool MWinButton::CheckboxSet(int state, char notify)
{
    if (state != 0 && state != 1)
    {
        DebugError(ENG_FN, "Invalid check parameter: %d", state);
        return false;
    }
    // Worked out before the state is overwritten, for Notify's "if changed" case.
    const bool changed = m_check_state != state;
    m_check_state = (char)state;
    // The variable is written before the callback runs, so the callback already reads the new
    // state there. The multiplier is not applied: an int bound with multiplier 5 receives 1, not
    // 5.
    WriteVariable(state, false);
    RequestRedraw();
    _MWinButtonCallbackInfo info;
    FillCallbackInfo(&info);
    info.checkbox_state = (EngUInt8)state;
    Notify(notify, changed, &info);
    return true;
}

// ---------------------------------------------------------------- callbacks

bool MWinButton::SetCallback(MWinButtonCallbackA callback, int user, int value, char check)
{
    // With check set, a window that has a controller refuses the callback, and the existing ones
    // stay as they are.
    if (check && HasControllerWindow())
    {
        DebugError(ENG_FN, "Use controller");
        return false;
    }
    // Keeps at most one of the three callback forms set. It also clears the user values and the
    // context, so it has to come before they are assigned; a null callback therefore amounts to
    // removal.
    RemoveCallbacks();
    m_callback_a = callback;
    m_user = user;
    m_value = value;
    m_callback_set = callback != nullptr;
    return true;
}

bool MWinButton::SetCallback(MWinButtonCallbackB callback, int user, int value, void* context, char check)
{
    if (check && HasControllerWindow())
    {
        DebugError(ENG_FN, "Use controller");
        return false;
    }
    RemoveCallbacks();
    m_callback_b = callback;
    m_user = user;
    m_value = value;
    m_context = context;
    m_callback_set = callback != nullptr;
    return true;
}

bool MWinButton::SetPlainCallback(MWinButtonPlainCallback callback, void* context)
{
    // Null is accepted even in a window with a controller, so a plain callback can be removed
    // there.
    if (callback && HasControllerWindow())
    {
        DebugError(ENG_FN, "Use controller");
        return false;
    }
    RemoveCallbacks();
    m_plain_callback = callback;
    m_context = context;
    m_callback_set = callback != nullptr;
    return true;
}

void MWinButton::RemoveCallbacks()
{
    m_callback_a = nullptr;
    m_callback_b = nullptr;
    m_plain_callback = nullptr;
    m_user = m_value = 0;
    m_context = nullptr;
    m_callback_set = 0;
}

char MWinButton::HasCallback() const
{
    return HasControllerWindow() || m_callback_a || m_callback_b || m_plain_callback;
}

void MWinButton::SetRenderCallback(MWinButtonRenderCallback callback, int user, int value)
{
    m_render_callback = callback;
    m_render_user = user;
    m_render_value = value;
}

// Returns the entry context, a field apart from the context that is passed to the callbacks.
void* MWinButton::GetContext(char log)
{
    if (!m_entry_context && log) DebugError(ENG_FN, "No context for button <%s>", m_id);
    return m_entry_context;
}

// Fields that the caller does not fill stay zero. The identifiers are copied as text and remain
// readable after the button is deleted; the button pointer does not.
void MWinButton::FillCallbackInfo(_MWinButtonCallbackInfo* info)
{
    memset(info, 0, sizeof(*info));
    EngSafeStrcpy(info->button_id, m_id, sizeof(info->button_id));
    if (m_window) EngSafeStrcpy(info->window_id, m_window->GetID(), sizeof(info->window_id));
    info->button = this;
}

char MWinButton::CallCallback()
{
    _MWinButtonCallbackInfo info;
    FillCallbackInfo(&info);
    return DoCallback(&info);
}

// Any value other than "never" and "if changed" calls back regardless of a change. It goes
// straight to DoCallback, so the call is not deferred while the pointer leaves.
char MWinButton::Notify(char notify, bool changed, _MWinButtonCallbackInfo* info)
{
    if (notify == MWIN_NOTIFY_NEVER) return 0;
    if (notify == MWIN_NOTIFY_IF_CHANGED && !changed) return 0;
    if (!HasCallback()) return 0;
    return DoCallback(info);
}

// Makes the call at once, through the first that exists of controller, A form, plain form and B
// form. Returns 1 only if something was called and the button can still be found afterwards; 0
// thus also covers a button deleted by its own callback.
char MWinButton::DoCallback(_MWinButtonCallbackInfo* given)
{
    _MWinButtonCallbackInfo info;
    if (given)
        info = *given;
    else
        FillCallbackInfo(&info);
    // Everything needed after the call is read before it: the callback may
    // change the screen and delete this button, its window and collection.
    MWin* mwin = m_mwin;
    const bool push = m_type == MWIN_BUTTON_PUSH;
    void* feedback_user = nullptr;
    MWinFeedbackCB feedback = mwin ? mwin->GetFeedbackCB(&feedback_user) : nullptr;
    MWinButtonCallbackA callback_a = m_callback_a;
    MWinButtonCallbackB callback_b = m_callback_b;
    MWinButtonPlainCallback plain = m_plain_callback;
    const int user = m_user, value = m_value;
    void* context = m_context;
    FillStillExistsCheckInfo(2);
    // Held apart from the shared slot, which a nested dispatch refills.
    const MWinButtonRef self(this);
    char taken = 0;
    if (HasControllerWindow())
    {
        MWinCollectionController* controller = m_window->GetController(0);
        taken = controller ? controller->ButtonsCallback(this, &info) : 0;
    }
    else if (callback_a)
        callback_a(mwin, &info, user, value);
    else if (plain)
        plain(context);
    else if (callback_b)
        callback_b(mwin, &info, user, value, context);
    else
        return 0;
    // Past this line members may be read again. Get also demands that the toolkit is still on and
    // that the button is found under its identifiers.
    if (!self.Get()) return 0;
    // Only push buttons give this feedback. With a controller it depends on the controller
    // reporting the click as taken; with a callback of the button's own it is unconditional.
    if (push && feedback && (taken || !HasControllerWindow())) feedback(0, feedback_user);
    RequestRedraw();
    return 1;
}

// Returns 1 for a deferred callback too, although it has not run yet.
char MWinButton::RaiseCallback(_MWinButtonCallbackInfo* info)
{
    if (m_leaving && m_mwin)
    {
        m_mwin->DeferCallback(this, info);
        return 1;
    }
    return DoCallback(info);
}

void MWinButton::FillStillExistsCheckInfo(int slot)
{
    if (slot < 0 || slot > 3)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return;
    }
    StillExistsRecord& record = g_still_exists[slot];
    // Cleared first, so a button without a window or collection leaves empty identifiers, which
    // DoWeStillExist reports as an error and answers with 0.
    memset(&record, 0, sizeof(record));
    MWinCollection* collection = m_window ? m_window->GetCollection() : nullptr;
    if (collection) EngSafeStrcpy(record.collection, collection->GetID(), sizeof(record.collection));
    if (m_window) EngSafeStrcpy(record.window, m_window->GetID(), sizeof(record.window));
    EngSafeStrcpy(record.button, m_id, sizeof(record.button));
    record.mwin = m_mwin;
    record.serial = m_serial_1;
}

// Answers without touching this object unless it is found alive under its
// identifiers: the caller's callback may have deleted it. The serial recorded
// with the identifiers tells a new button at the same address from this one.
char MWinButton::DoWeStillExist(int slot)
{
    if (slot < 0 || slot > 3)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return 0;
    }
    const StillExistsRecord& record = g_still_exists[slot];
    if (!record.mwin || !record.collection[0] || !record.window[0] || !record.button[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return 0;
    }
    if (!record.mwin->IsOn()) return 0;
    MWinButton* found = record.mwin->GetButtonFromIDs(record.collection, record.window, record.button, 0);
    // Only the addresses are compared here; fields are read through the button that the lookup
    // returned, not through a pointer that may be stale.
    if (found != this) return 0;
    return found->m_alive == 1 && found->m_serial_2 == (EngUInt16)(found->m_serial_1 + 1) &&
           found->m_serial_1 == record.serial;
}

// ---------------------------------------------------------------- bound variables

bool MWinButton::RegisterCharVariable(char* variable)
{
    m_var = variable;
    m_var_kind = variable ? MWIN_VAR_CHAR : MWIN_VAR_NONE;
    // A checkbox takes over the variable's value at once, without a callback. CheckboxSet writes
    // the state back, so a variable holding 7 becomes 1.
    if (variable && m_type == MWIN_BUTTON_CHECKBOX) CheckboxSet(*variable ? 1 : 0, MWIN_NOTIFY_NEVER);
    return true;
}

bool MWinButton::RegisterIntVariable(int* variable, int multiplier)
{
    // A multiplier of 0 would turn every scaled value into 0; it is refused and the earlier
    // binding stays.
    if (multiplier == 0)
    {
        DebugError(ENG_FN, "ID: %s - 0 val passed as mult", m_id);
        return false;
    }
    m_var = variable;
    m_var_kind = variable ? MWIN_VAR_INT : MWIN_VAR_NONE;
    m_var_int_multiplier = multiplier;
    if (variable && m_type == MWIN_BUTTON_CHECKBOX) CheckboxSet(*variable ? 1 : 0, MWIN_NOTIFY_NEVER);
    return true;
}

bool MWinButton::RegisterInt16Variable(short* variable, short multiplier)
{
    if (multiplier == 0)
    {
        DebugError(ENG_FN, "ID: %s - 0 val passed as mult", m_id);
        return false;
    }
    m_var = variable;
    m_var_kind = variable ? MWIN_VAR_INT16 : MWIN_VAR_NONE;
    m_var_int_multiplier = multiplier;
    return true;
}

bool MWinButton::RegisterUInt16Variable(EngUInt16* variable)
{
    m_var = variable;
    m_var_kind = variable ? MWIN_VAR_UINT16 : MWIN_VAR_NONE;
    m_var_int_multiplier = 1;
    return true;
}

bool MWinButton::RegisterFloatVariable(float* variable, float multiplier)
{
    m_var = variable;
    m_var_kind = variable ? MWIN_VAR_FLOAT : MWIN_VAR_NONE;
    m_var_float_multiplier = multiplier;
    return true;
}

bool MWinButton::RegisterVec3Variable(float* variable)
{
    m_var = variable;
    m_var_kind = variable ? MWIN_VAR_VEC3 : MWIN_VAR_NONE;
    m_var_float_multiplier = 1;
    m_var_offset = 0;
    return true;
}

void MWinButton::WriteVariable(double value, bool apply_multiplier)
{
    if (!m_var) return;
    // For the integer kinds the value is cut to a whole number before it is multiplied: 2.9 with
    // multiplier 10 stores 20, while a float variable gets 29. Char and unsigned variables take no
    // multiplier.
    const int imul = apply_multiplier ? m_var_int_multiplier : 1;
    const float fmul = apply_multiplier ? m_var_float_multiplier : 1;
    switch (m_var_kind)
    {
    case MWIN_VAR_CHAR:
        *(char*)m_var = (char)value;
        break;
    case MWIN_VAR_INT:
        *(int*)m_var = (int)value * imul;
        break;
    case MWIN_VAR_INT16:
        *(short*)m_var = (short)((int)value * imul);
        break;
    case MWIN_VAR_UINT16:
        // "Nothing" (-1) has no unsigned value: the variable keeps its own.
        if (value < 0)
        {
            DebugError(ENG_FN, "Negative value %d for an unsigned variable (ID: %s)", (int)value, m_id);
            break;
        }
        *(EngUInt16*)m_var = (EngUInt16)value;
        break;
    case MWIN_VAR_FLOAT:
        *(float*)m_var = (float)value * fmul;
        break;
    default:
        break; // colours and strings are written by their kinds
    }
}

MWinButtonRef::MWinButtonRef(MWinButton* button)
{
    m_collection[0] = m_window[0] = m_id[0] = 0;
    // For a null or dead button the reference stays empty: Get then returns null, but Lost answers
    // false, since nothing was there to lose.
    if (!button || button->m_alive != 1) return;
    m_button = button;
    m_mwin = button->m_mwin;
    m_serial = button->m_serial_1;
    MWinWindow* window = button->m_window;
    MWinCollection* collection = window ? window->GetCollection() : nullptr;
    if (collection) EngSafeStrcpy(m_collection, collection->GetID(), sizeof(m_collection));
    if (window) EngSafeStrcpy(m_window, window->GetID(), sizeof(m_window));
    EngSafeStrcpy(m_id, button->m_id, sizeof(m_id));
    const auto alive = g_alive_buttons.find(button);
    if (alive != g_alive_buttons.end()) m_generation = alive->second;
}

// Looks the address up without reading through it, so it works after deletion and needs neither
// the identifiers nor a running toolkit. If the button was generation 12 and a new one at the same
// address is 13, the answer is true.
bool MWinButtonRef::Lost() const
{
    if (!m_generation) return false;
    const auto alive = g_alive_buttons.find(m_button);
    return alive == g_alive_buttons.end() || alive->second != m_generation;
}

// Stricter than Lost: a button that still exists gives null when the toolkit is off, when it had
// no window or collection at the start, or when its recorded identifiers no longer lead to it.
MWinButton* MWinButtonRef::Get() const
{
    if (!m_button || !m_mwin || !m_mwin->IsOn() || !m_collection[0] || !m_window[0]) return nullptr;
    MWinButton* found = m_mwin->GetButtonFromIDs(m_collection, m_window, m_id, 0);
    if (found != m_button || found->m_alive != 1 || found->m_serial_1 != m_serial) return nullptr;
    return found;
}
