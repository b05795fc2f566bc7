/*
 * Implements a window that owns a doubly linked list of groups, which hold its buttons, and turns
 * the position and size it is given into a scaled area. SetArea stores the given values, works out
 * m_area and goes on through SetPosition to UpdateRectangles, which lays out the title bar just
 * above the area and, through UpdateHideAndExtraButtons, its two buttons. Those two stand outside
 * the group lists, so lookup, language changes, drawing and deletion handle them separately.
 * Render draws from back to front, and GetActiveButton searches the other way.
 */
#include "MWinWindow.h"

#include <cstring>
#include <new>
#include <vector>

#include "EngDebug.h"
#include "EngFont.h"
#include "EngLanguages.h"
#include "EngMemory.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinController.h"
#include "MWinDesktop.h"

// ---------------------------------------------------------------- windows

namespace
{
// Takes the array by reference so that its size is deduced; a plain pointer would not compile, so
// the length cannot be mistaken.
template <size_t N> void Terminate(char (&field)[N])
{
    field[N - 1] = 0;
}
} // namespace

// Works on its own copy of info, corrects it and then applies it in an order that matters: sizes
// before centring, and flags, font and texture names before SetArea, which already creates the
// title-bar buttons from them.
MWinWindow::MWinWindow(MWin* mwin, const char* id, MWinCollection* collection, const _MWinWindowCreateInfo* info)
    : m_mwin(mwin), m_collection(collection)
{
    DebugAssertPlainName(mwin != nullptr, "MWinWindow::MWinWindow", "No mw");
    // There is a first group from the start, because the Add methods put their buttons into it.
    m_first_group = m_last_group = new MWinGroup(mwin, this);
    memset(m_scroll, 0, sizeof(m_scroll));
    m_scroll[0].fraction = m_scroll[1].fraction = 1;
    m_title_token_name[0] = 0;
    m_id[0] = 0;
    MWinCopyID(m_id, id ? id : "");
    m_follow_layout_scale = collection ? collection->FollowsLayoutScale() : 1;
    memset(&m_info, 0, sizeof(m_info));
    if (!info)
    {
        DebugError(ENG_FN, "No info passed in");
        m_info.type = 0;
        m_info.x = m_info.y = 10;
        m_info.w = m_info.h = 50;
        strcpy(m_info.title_texbut, "MWIN_TEXBUT_DEFAULT");
        strcpy(m_info.bg_texbut, "MWIN_TEXBUT_DEFAULT");
        strcpy(m_info.font, "MWIN_FONT_DEFAULT");
    }
    else
        m_info = *info;
    // The caller fills the text fields; none may run past its size.
    Terminate(m_info.title);
    Terminate(m_info.title_texbut);
    Terminate(m_info.bg_texbut);
    Terminate(m_info.font);
    Terminate(m_info.hide_caption);
    Terminate(m_info.hide_texbut);
    Terminate(m_info.extra_caption);
    Terminate(m_info.extra_texbut);
    Terminate(m_info.title_token);
    Terminate(m_info.hide_token);
    Terminate(m_info.extra_token);
    m_type = m_info.type;
    float vw = 640, vh = 480;
    GetVirtualSize(&vw, &vh, 0);
    if (m_info.w < 0) m_info.w = 100;
    if (m_info.h < 0) m_info.h = 100;
    // -9999 asks for centring, so w and h must be settled first. In a virtual width of 640 a
    // window 100 wide gets x = 320 - 50 = 270.
    if (m_info.x == -9999) m_info.x = vw / 2 - m_info.w / 2;
    if (m_info.y == -9999) m_info.y = vh / 2 - m_info.h / 2;
    // The hide and extra buttons sit on the title bar, so their flags are dropped when there is
    // none.
    if (m_info.has_hide_button && !m_info.has_title_bar)
    {
        DebugError(ENG_FN, "Hide button but no title bar");
        m_info.has_hide_button = 0;
    }
    // A value other than 0 or 1 is taken as bad and turned off together with its caption.
    if (m_info.has_extra_button != 0 && m_info.has_extra_button != 1)
    {
        DebugError(ENG_FN, "has_extra_button is %d - setting to 0.", (int)m_info.has_extra_button);
        m_info.has_extra_button = 0;
        m_info.extra_caption[0] = 0;
    }
    if (m_info.has_extra_button && !m_info.has_title_bar)
    {
        DebugError(ENG_FN, "Extra button but no title bar");
        m_info.has_extra_button = 0;
    }
    SetTitleToken(m_info.title_token);
    SetTitleBarTexBut(m_info.title_texbut);
    SetBgTexBut(m_info.bg_texbut);
    SetFont(m_info.font, 0);
    m_hide_texbut = TexButFromName(m_info.hide_texbut[0] ? m_info.hide_texbut : "MWIN_TEXBUT_DEFAULT",
                                   MWIN_STD_TEX_PUSH_BUTTON, nullptr);
    m_extra_texbut = TexButFromName(m_info.extra_texbut[0] ? m_info.extra_texbut : "MWIN_TEXBUT_DEFAULT",
                                    MWIN_STD_TEX_PUSH_BUTTON, nullptr);
    SetArea(m_info.x, m_info.y, m_info.w, m_info.h);
    m_active = 0;
    m_shown = 1;
    m_created = 1;
}

MWinWindow::~MWinWindow()
{
    // Groups leave the list before they are deleted (their buttons' destructors
    // walk it); a broken chain stops the deletion.
    while (MWinGroup* g = m_first_group)
    {
        // The next pointer is read before g goes. If next does not point back at g, the chain is
        // cut: g is still deleted, but the rest is not followed.
        MWinGroup* next = g->m_next;
        const bool broken = next && next->m_previous != g;
        m_first_group = broken ? nullptr : next;
        if (m_first_group)
            m_first_group->m_previous = nullptr;
        else
            m_last_group = nullptr;
        g->m_next = nullptr;
        if (broken) DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        delete g;
    }
    m_first_group = m_last_group = nullptr;
    DestroyGraphics();
    // These are in no group's list, so the loop above has not deleted them.
    DeleteTitleButton(m_hide_button);
    DeleteTitleButton(m_extra_button);
    m_collection = nullptr;
    m_id[0] = 0;
    m_created = 0;
}

// Taking the pointer by reference lets it be nulled, which UpdateHideAndExtraButtons reads as not
// yet created.
void MWinWindow::DeleteTitleButton(MWinButton*& button)
{
    delete button;
    button = nullptr;
}

// Adds to the first group, whatever other groups exist. The four types with methods of their own
// are reported, but the call still goes through.
MWinButton* MWinWindow::AddButton(const char* id, _MWinButtonType type, const char* texbut, const char* caption,
                                  float x, float y, float w, float h)
{
    if (!m_first_group)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return nullptr;
    }
    if (type == MWIN_BUTTON_HORZ_SCROLLBAR || type == MWIN_BUTTON_VERT_SCROLLBAR || type == MWIN_BUTTON_GRAPH ||
        type == MWIN_BUTTON_TAB_PANEL)
        DebugError(ENG_FN, "Use individual class buttons instead");
    return m_first_group->AddButton(id, type, texbut, caption, x, y, w, h);
}

MWinButton* MWinWindow::AddButton(const char* id, _MWinButtonType type, const char* texbut, const char* caption,
                                  float x, float y, float w, float h, MWinButtonCallbackA callback, int value1,
                                  int value2)
{
    MWinButton* button = AddButton(id, type, texbut, caption, x, y, w, h);
    if (button) button->SetCallback(callback, value1, value2, 1);
    return button;
}

// Like AddButton, this and the Add methods below use the first group. RemoveAllButtons keeps that
// group, so a cleared window can be filled again.
MWinHorzScrollbar* MWinWindow::AddHorzScrollbar(const char* id, const char* texbut, const char* caption, float x,
                                                float y, float w, float h)
{
    if (!m_first_group)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return nullptr;
    }
    return m_first_group->AddHorzScrollbar(id, texbut, caption, x, y, w, h);
}

MWinFrameButton* MWinWindow::AddFrameButton(const char* id, const char* texbut, const char* caption, float x, float y,
                                            float w, float h)
{
    if (!m_first_group)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return nullptr;
    }
    return m_first_group->AddFrameButton(id, texbut, caption, x, y, w, h);
}

MWinGraph* MWinWindow::AddGraph(const char* id, const char* caption, float x, float y, float w, float h)
{
    if (!m_first_group)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return nullptr;
    }
    return m_first_group->AddGraph(id, caption, x, y, w, h);
}

MWinColour* MWinWindow::AddColour(const char* id, const char* texbut, const char* caption, float x, float y, float w,
                                  float h)
{
    if (!m_first_group)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return nullptr;
    }
    return m_first_group->AddColour(id, texbut, caption, x, y, w, h);
}

MWinTabPanel* MWinWindow::AddTabPanel(const char* id, const char* texbut, float x, float y, float w, float h)
{
    if (!m_first_group)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return nullptr;
    }
    return m_first_group->AddTabPanel(id, texbut, x, y, w, h);
}

MWinScriptButton* MWinWindow::AddScriptButton(const char* id, const char* texbut, float x, float y, float w, float h)
{
    if (!m_first_group)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return nullptr;
    }
    return m_first_group->AddScriptButton(id, texbut, x, y, w, h);
}

// The escape and default pointers are forgotten before the group drops the button, so neither
// outlives it. A button that belongs to another window is refused.
char MWinWindow::RemoveButton(MWinButton* button)
{
    if (!button) return 0;
    MWinGroup* group = button->GetGroup();
    if (!group || group->GetWindow() != this)
    {
        DebugError(ENG_FN, "Button <%s> not in window <%s>", button->GetID(), m_id);
        return 0;
    }
    if (m_escape_button == button) m_escape_button = nullptr;
    if (m_default_button == button) m_default_button = nullptr;
    return group->RemoveButton(button);
}

// Empties the groups first, then deletes them from the tail until one is left. That one stays
// because the Add methods need it.
void MWinWindow::RemoveAllButtons()
{
    m_escape_button = m_default_button = nullptr;
    for (MWinGroup* g = m_first_group; g; g = g->m_next)
        g->RemoveAllButtons();
    while (m_first_group && m_last_group && m_last_group != m_first_group)
    {
        MWinGroup* g = m_last_group;
        m_last_group = g->m_previous;
        m_last_group->m_next = nullptr;
        g->m_previous = nullptr;
        delete g;
    }
    if (m_first_group) m_first_group->m_next = nullptr;
    m_last_group = m_first_group;
}

// The title-bar buttons are tried first under their fixed IDs STD_HIDE and STD_EXTRA; a group
// button with such an ID is found only while the title-bar button is absent. With log 0 a miss is
// silent.
MWinButton* MWinWindow::GetButtonFromID(const char* id, char log)
{
    if (MWinIsEmptyID(id))
    {
        if (log) DebugError(ENG_FN, "No Button ID");
        return nullptr;
    }
    if (m_hide_button && MWinIDsEqual(m_hide_button->GetID(), id)) return m_hide_button;
    if (m_extra_button && MWinIDsEqual(m_extra_button->GetID(), id)) return m_extra_button;
    for (MWinGroup* g = m_first_group; g; g = g->m_next)
        for (MWinButton* b = g->GetFirstButton(); b; b = b->GetNext())
            if (MWinIDsEqual(b->GetID(), id)) return b;
    if (log)
        DebugError(ENG_FN, "Button <%s> not found in window <%s> of collection <%s>", id, m_id,
                   m_collection ? m_collection->GetID() : "(none)");
    return nullptr;
}

MWinButton* MWinWindow::GetFirstButton()
{
    if (!m_first_group)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return nullptr;
    }
    return m_first_group->GetFirstButton();
}

// Searches backwards from the last button of the last group, the reverse of the drawing order, so
// of two highlighted buttons the one drawn later wins. A dead button or an inconsistent link ends
// the search with null instead of being stepped over.
MWinButton* MWinWindow::GetActiveButton()
{
    if (!m_shown) return nullptr;
    for (MWinGroup* g = m_last_group; g; g = g->m_previous)
    {
        if (!g->IsOk() || g->GetWindow() != this)
        {
            DebugError(ENG_FN, g->IsOk() ? "Group pointers not ok." : "Group not created ok.");
            return nullptr;
        }
        for (MWinButton* b = g->GetLastButton(); b; b = b->GetPrevious())
        {
            if (!b->IsAlive())
            {
                DebugError(ENG_FN, "Button not created ok.");
                return nullptr;
            }
            if (b->GetGroup() != g)
            {
                DebugError(ENG_FN, "Button pointers not ok.");
                return nullptr;
            }
            if (b->IsHighlighted()) return b;
        }
    }
    return nullptr;
}

void MWinWindow::Show()
{
    m_shown = 1;
    if (m_collection) m_collection->WindowsChanged();
    if (m_mwin) m_mwin->SetRenderNeeded();
}

void MWinWindow::Hide()
{
    // Cleared first, so that callbacks raised while hover is released already find the window
    // hidden.
    m_shown = 0;
    ReleasePressedAndHover();
    if (m_collection) m_collection->WindowsChanged();
    if (m_mwin) m_mwin->SetRenderNeeded();
}

void MWinWindow::Activate()
{
    m_active = 1;
    HandleMouseMove();
}

MWinCollectionController* MWinWindow::GetController(char must_exist)
{
    // The flag is separate from the pointer, so a controller explicitly set to null counts as
    // present and is returned without the assertion.
    if (m_has_controller) return m_controller;
    if (must_exist) DebugAssert(false, ENG_FN, "%s", "");
    return nullptr;
}

void MWinWindow::SetController(MWinCollectionController* controller)
{
    m_controller = controller;
    m_has_controller = 1;
}

// Without a collection the layout comes from the MWin directly. Without an MWin the result is
// null, so callers test it.
_MWinLayoutSettings* MWinWindow::GetScreenLayout()
{
    if (!m_mwin)
    {
        DebugError(ENG_FN, "No mwin");
        return nullptr;
    }
    if (!m_collection)
    {
        DebugError(ENG_FN, "No parent");
        return m_mwin->GetScreenLayout();
    }
    return m_mwin->GetScreenLayout(m_collection->GetScreenLayout());
}

// Without an MWin a size of 640 by 480 is assumed; either output may be null in that case.
void MWinWindow::GetVirtualSize(float* w, float* h, char)
{
    if (!m_mwin)
    {
        DebugError(ENG_FN, "No mwin");
        if (w) *w = 640;
        if (h) *h = 480;
        return;
    }
    m_mwin->GetVirtualSize(m_collection ? m_collection->GetScreenLayout() : 0, w, h);
}

void MWinWindow::GetArea(_Dimension* out) const
{
    if (out) *out = m_area;
}

// m_given keeps the size as asked for and m_area the scaled one: w 200 at a UI scale of 1.5 leaves
// m_given.w at 200 and makes m_area.w 300. Both sizes must be set before SetPosition, which
// centres with m_given and lays out the rectangles from m_area.
void MWinWindow::SetArea(float x, float y, float w, float h)
{
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    _MWinLayoutSettings* layout = GetScreenLayout();
    // The title bar lies above y, so y must leave room for it: with a bar 30 high, y 10 becomes
    // 30. SetPosition alone does not apply this limit.
    if (m_info.has_title_bar && layout && y < layout->title_bar_height) y = layout->title_bar_height;
    m_given.w = w;
    m_given.h = h;
    const float scale_x = m_follow_layout_scale && m_mwin ? m_mwin->GetUIScale() : 1.0f;
    const float scale_y = m_follow_layout_scale && m_mwin ? m_mwin->GetUIScaleY() : 1.0f;
    m_area.w = w * scale_x;
    m_area.h = h * scale_y;
    SetPosition(x, y);
    // Each button gets its own area passed back, so that it is set anew against the changed
    // window.
    for (MWinGroup* g = m_first_group; g; g = g->m_next)
        for (MWinButton* b = g->GetFirstButton(); b; b = b->GetNext())
        {
            const _Dimension* a = b->GetAreaP();
            b->SetArea(a->x, a->y, a->w, a->h);
        }
}

float MWinCentreForScaleX(float position, float size);
float MWinCentreForScaleY(float position, float size);

// Changes the position only; the sizes in m_given and m_area must already be right, since centring
// uses the first and the title rectangles take their width from the second.
void MWinWindow::SetPosition(float x, float y)
{
    m_given.x = x;
    m_given.y = y;
    if (m_follow_layout_scale)
    {
        m_area.x = MWinCentreForScaleX(x, m_given.w);
        m_area.y = MWinCentreForScaleY(y, m_given.h);
    }
    else
    {
        m_area.x = x;
        m_area.y = y;
    }
    for (MWinGroup* g = m_first_group; g; g = g->m_next)
        g->UpdateButtonAreas();
    UpdateRectangles(0);
}

// The rectangles are relative to the window's top left corner, so the title bar runs from -bar to
// 0.
void MWinWindow::UpdateRectangles(char skip_buttons)
{
    _MWinLayoutSettings* layout = GetScreenLayout();
    const float bar = layout ? layout->title_bar_height : 30;
    if (m_info.has_title_bar)
    {
        m_title_rect = {0, -bar, m_area.w, bar};
        m_title_text_rect = m_title_rect;
        if ((m_info.has_hide_button || m_info.has_extra_button) && layout)
        {
            // Both sides are narrowed even for a single button, which keeps the text area centred.
            // Margin 5 and button width 20 give 25, so a bar 200 wide leaves x 25 and width 150.
            const float side = layout->hide_button_margin + layout->hide_button_width;
            m_title_text_rect.x += side;
            m_title_text_rect.w -= 2 * side;
        }
        m_client_rect = {0, 0, m_area.w, m_area.h};
        if (!skip_buttons) UpdateHideAndExtraButtons(0, 0, 1);
    }
    else
    {
        m_title_rect = m_title_text_rect = {0, 0, 0, 0};
        m_client_rect = {0, 0, m_area.w, m_area.h};
    }
    UpdateScrollBars();
}

// Brings the two title-bar buttons in line with m_info: deletes those not wanted or to be rebuilt,
// creates missing ones, then places and labels them. The background is set here only at creation;
// later changes come through SetHideTexBut and SetExtraTexBut.
void MWinWindow::UpdateHideAndExtraButtons(char rebuild_hide, char rebuild_extra, char)
{
    if (!m_info.has_hide_button || rebuild_hide) DeleteTitleButton(m_hide_button);
    if (!m_info.has_extra_button || rebuild_extra) DeleteTitleButton(m_extra_button);
    _MWinLayoutSettings* layout = GetScreenLayout();
    if (!layout || !m_first_group) return;
    const float w = layout->hide_button_width, h = layout->hide_button_height;
    // Centred on the title bar, which lies at negative y: bar 30, height 20 and no offset give -15
    // - 10 = -25, so the button spans -25 to -5.
    const float y = -layout->title_bar_height / 2 - h / 2 + layout->hide_button_y_offset;
    const float left = layout->hide_button_margin;
    const float right = m_area.w - layout->hide_button_margin - w;
    // The two buttons take opposite ends of the bar, and this one setting swaps them.
    const float hide_x = layout->hide_button_on_right ? right : left;
    const float extra_x = layout->hide_button_on_right ? left : right;
    struct Title
    {
        MWinButton** button;
        bool wanted;
        const char* id;
        const char* texbut;
        const char* caption;
        const char* token;
        float x;
        const char* failure;
    } titles[2] = {
        {&m_hide_button, m_info.has_hide_button != 0, "STD_HIDE", m_info.hide_texbut, m_info.hide_caption,
         m_info.hide_token, hide_x, "Could not create hide button"},
        {&m_extra_button, m_info.has_extra_button != 0, "STD_EXTRA", m_info.extra_texbut, m_info.extra_caption,
         m_info.extra_token, extra_x, "Could not create extra button"},
    };
    for (Title& t : titles)
    {
        if (!t.wanted) continue;
        const char* texbut = t.texbut[0] ? t.texbut : "MWIN_TEXBUT_DEFAULT";
        if (!*t.button)
        {
            // Kept out of the group's list: the window handles its presses itself.
            *t.button = new (std::nothrow)
                MWinButton(m_mwin, t.id, m_first_group, MWIN_BUTTON_NONE, nullptr, nullptr, t.x, y, w, h);
            if (!*t.button)
            {
                DebugError(ENG_FN, "%s", t.failure);
                continue;
            }
            if (strcmp(texbut, "MWIN_TEXBUT_DEFAULT") == 0)
            {
                MWinTextures* textures = m_mwin->GetTextures();
                // Slot 27 is MWIN_STD_TEX_PUSH_BUTTON; the ID is null when the slot is unfilled.
                const char* standard = textures ? textures->GetStandardTexButID(27) : nullptr;
                (*t.button)->SetBackTexButToTexBut(standard);
            }
            else
                (*t.button)->SetBackTexButToTexBut(texbut);
        }
        MWinButton* b = *t.button;
        b->SetArea(t.x, y - m_scroll_offset_y, w, h);
        b->SetFont(m_font);
        // The extra button keeps its own colour once its colour mode is not 0; the hide button
        // takes the title's in either case.
        if (b == m_hide_button || b->GetColourMode() == 0)
            b->SetTextColour(m_title_colour.r, m_title_colour.g, m_title_colour.b, m_title_colour.a);
        b->SetTextScale(m_title_scale_x * 0.8f, m_title_scale_y * 0.8f);
        // Placed again every frame the title is drawn: texts change only when
        // they differ, so drawing copies and looks up nothing.
        // A token missing from the language files leaves the caption to show;
        // once the caption is up the token is not looked up again.
        bool has_token = t.token[0] && b->IsTokenMode() && strcmp(b->GetLanguageTokenName(), t.token) == 0;
        const bool shows_caption = !b->IsTokenMode() && t.caption[0] && strcmp(b->GetCaption(), t.caption) == 0;
        // Three cases: the token already shows and nothing is done; the caption already shows and
        // a failed token is not tried again; or the token is tried now and, if that fails, the
        // caption is set below.
        if (t.token[0] && !has_token && !shows_caption) has_token = b->SetLanguageToken(t.token);
        if (!has_token && (b->IsTokenMode() || strcmp(b->GetCaption(), t.caption) != 0))
            b->SetCaption(t.caption[0] ? t.caption : nullptr);
    }
}

// Moves the buttons so that their bounding box is centred on the window's
// given size (raised by `raise`); hidden buttons neither count nor move.
static void CentreButtons(const std::vector<MWinButton*>& buttons, float width, float height, char horizontally,
                          char vertically, float raise)
{
    bool any = false;
    float left = 0, top = 0, right = 0, bottom = 0;
    for (MWinButton* b : buttons)
    {
        const _Dimension* a = b->GetAreaP();
        // The first button starts the box; starting from zeros would stretch it to the window's
        // corner.
        if (!any)
        {
            left = a->x, top = a->y, right = a->x + a->w, bottom = a->y + a->h;
            any = true;
        }
        if (a->x < left) left = a->x;
        if (a->y < top) top = a->y;
        if (a->x + a->w > right) right = a->x + a->w;
        if (a->y + a->h > bottom) bottom = a->y + a->h;
    }
    if (!any) return;
    // Shifts by the distance between the centres: buttons spanning 10 to 110 in a width of 200
    // move by 100 - 60 = 40, to 50 to 150. One common shift keeps their spacing.
    const float dx = horizontally ? width / 2 - (left + right) / 2 : 0;
    const float dy = vertically ? height / 2 - raise - (top + bottom) / 2 : 0;
    for (MWinButton* b : buttons)
    {
        const _Dimension* a = b->GetAreaP();
        b->SetPositionAndSize(a->x + dx, a->y + dy, a->w, a->h);
    }
}

void MWinWindow::CenterAllButtons(char horizontally, char vertically)
{
    std::vector<MWinButton*> shown;
    for (MWinGroup* g = m_first_group; g; g = g->m_next)
    {
        // Buttons of a hidden group are left out even if they are shown themselves.
        if (!g->IsShown()) continue;
        for (MWinButton* b = g->GetFirstButton(); b; b = b->GetNext())
            if (b->IsShown()) shown.push_back(b);
    }
    CentreButtons(shown, m_given.w, m_given.h, horizontally, vertically, 0);
}

void MWinWindow::CenterGroupOfButtons(MWinButton** buttons, char horizontally, char vertically)
{
    if (!buttons)
    {
        DebugError(ENG_FN, "No buttons");
        return;
    }
    std::vector<MWinButton*> shown;
    // The array carries no count; a null pointer ends it.
    for (MWinButton** p = buttons; *p; p++)
        if ((*p)->IsShown()) shown.push_back(*p);
    // With a title bar the centre is that of title bar and area together.
    _MWinLayoutSettings* layout = GetScreenLayout();
    // Bar and area together run from -bar to the window's height, so their centre lies half a bar
    // higher: a bar of 30 raises the buttons by 15.
    const float raise = m_info.has_title_bar && layout ? layout->title_bar_height / 2 : 0;
    CentreButtons(shown, m_given.w, m_given.h, horizontally, vertically, raise);
}

void MWinWindow::SetTitleTextColour(float r, float g, float b, float a)
{
    m_title_colour = {r, g, b, a};
}

void MWinWindow::SetTitleTextColourRGBA(const _ColourRGBA* colour)
{
    if (colour) m_title_colour = *colour;
}

void MWinWindow::SetTitleTextScale(float x, float y)
{
    m_title_scale_x = x;
    m_title_scale_y = y;
}

void MWinWindow::SetTitleTextAlign(int align)
{
    m_title_align = align;
}

// Plain text drops the token, because GetTitleText prefers a token that was found.
void MWinWindow::SetTitle(const char* text)
{
    EngSafeStrcpy(m_info.title, text ? text : "", sizeof(m_info.title));
    m_title_token = -1;
    m_title_token_name[0] = 0;
}

// The name is kept even if the lookup finds no number, so UpdateLanguageTexts can try it again;
// until then GetTitleText shows m_info.title.
void MWinWindow::SetTitleToken(const char* token)
{
    if (!token || !token[0])
    {
        m_title_token = -1;
        m_title_token_name[0] = 0;
        return;
    }
    EngSafeStrcpy(m_title_token_name, token, sizeof(m_title_token_name));
    m_title_token = EngLanguagesGetTokenNumForToken(m_title_token_name, 0, 1);
}

const char* MWinWindow::GetTitleText() const
{
    if (m_title_token >= 0) return EngLanguagesGetString(m_title_token, 0);
    return m_info.title;
}

// Returns -1 both for no picture and for an unknown name. The ok flag tells them apart: it is
// false only when a name was looked up and not found, while absent textures count as no picture.
int MWinWindow::TexButFromName(const char* id, int standard_slot, bool* ok)
{
    if (ok) *ok = true;
    MWinTextures* textures = m_mwin ? m_mwin->GetTextures() : nullptr;
    if (!textures || !id || !id[0] || strcmp(id, "MWIN_TEXBUT_NONE") == 0) return -1;
    if (strcmp(id, "MWIN_TEXBUT_DEFAULT") == 0) return textures->GetStandardTexButNum(standard_slot);
    int index = textures->GetTexButNumFromID(id);
    if (index < 0 && ok) *ok = false;
    return index;
}

// Looks the texture button up (the standard slot for "MWIN_TEXBUT_DEFAULT") and
// keeps its name in the create-info copy; a title-bar button takes it as its
// background at once.
char MWinWindow::SetTexBut(const char* id, int standard_slot, int* index, char* name, MWinButton* title_button)
{
    bool ok;
    const int found = TexButFromName(id, standard_slot, &ok);
    // An unknown name changes nothing: index, stored name and title-bar button keep what they had.
    if (!ok) return 0;
    *index = found;
    // The constructor passes the stored field itself, and a string must not be copied onto itself.
    if (id != name) EngSafeStrcpy(name, id ? id : "", MWIN_ID_SIZE);
    if (title_button)
    {
        // Uses the ID of the button that was found, because id may be the placeholder
        // MWIN_TEXBUT_DEFAULT.
        if (found >= 0)
            title_button->SetBackTexButToTexBut(m_mwin->GetTextures()->GetTextureButton(found)->id);
        else
            title_button->SetBackTexButToNone();
    }
    return 1;
}

char MWinWindow::SetTitleBarTexBut(const char* id)
{
    return SetTexBut(id, 1, &m_title_texbut, m_info.title_texbut, nullptr);
}

char MWinWindow::SetBgTexBut(const char* id)
{
    return SetTexBut(id, 0, &m_bg_texbut, m_info.bg_texbut, nullptr);
}

// If the button does not exist yet, the stored name is used when UpdateHideAndExtraButtons creates
// it.
char MWinWindow::SetHideTexBut(const char* id)
{
    return SetTexBut(id, 27, &m_hide_texbut, m_info.hide_texbut, m_hide_button);
}

char MWinWindow::SetExtraTexBut(const char* id)
{
    return SetTexBut(id, 27, &m_extra_texbut, m_info.extra_texbut, m_extra_button);
}

// With keep_name 0 the font in use changes but the stored name does not. Without a font list a
// named font becomes MWIN_FONT_NUM_NONE, and Render then leaves the title text out.
void MWinWindow::SetFont(const char* id, char keep_name)
{
    if (!id || strcmp(id, "MWIN_FONT_DEFAULT") == 0)
        m_font = MWIN_FONT_NUM_DEFAULT;
    else if (strcmp(id, "MWIN_FONT_NONE") == 0)
        m_font = MWIN_FONT_NUM_NONE;
    else
        m_font = m_mwin && m_mwin->GetFonts() ? m_mwin->GetFonts()->GetFontNumFromID(id) : MWIN_FONT_NUM_NONE;
    if (keep_name && id) EngSafeStrcpy(m_info.font, id, sizeof(m_info.font));
}

void MWinWindow::SetAlpha(float a)
{
    // Going back to 1 has to pass this test once to switch the override off. From 0.5 to 1 it
    // passes because m_alpha_override is set; a second 1 does nothing.
    if (a != 1.0f || m_alpha_override)
    {
        m_alpha_override = a != 1.0f;
        m_colour_multiplier.a = a;
    }
}

void MWinWindow::SetEscapeButton(MWinButton* button)
{
    m_escape_button = button;
    if (m_collection) m_collection->SetEscapeWindow(this);
}

void MWinWindow::UpdateLanguageTexts()
{
    if (m_title_token_name[0]) SetTitleToken(m_title_token_name);
    if (m_hide_button) m_hide_button->UpdateLanguageToken();
    if (m_extra_button) m_extra_button->UpdateLanguageToken();
    for (MWinGroup* g = m_first_group; g; g = g->m_next)
        for (MWinButton* b = g->GetFirstButton(); b; b = b->GetNext())
            b->UpdateLanguageToken();
}

// Only the highlighted button is asked, so an edit field without the highlight, or one in a hidden
// window, does not count.
char MWinWindow::IsAnyTextEditEditing()
{
    MWinButton* active = GetActiveButton();
    return active && active->GetType() == MWIN_BUTTON_TEXT_EDIT && active->TextEditIsEditing();
}

void MWinWindow::ReleasePressedAndHover()
{
    for (MWinGroup* g = m_first_group; g; g = g->m_next)
        for (MWinButton* b = g->GetFirstButton(); b; b = b->GetNext())
        {
            b->ClearPressed();
            if (!b->IsHighlighted()) continue;
            // Leaving may raise a callback that changes the screen.
            const MWinButtonRef ref(b);
            b->MouseLeft();
            // The button is gone, and the list or the window may be too, so the walk ends without
            // touching them.
            if (ref.Lost()) return;
        }
}

// ---------------------------------------------------------------- frame work

char MWinWindow::Tick()
{
    if (!m_shown) return 0;
    char busy = 0;
    // There is no early exit: each active button gets its tick, and one busy button is enough for
    // a result of 1.
    for (MWinGroup* g = m_first_group; g; g = g->m_next)
        for (MWinButton* b = g->GetFirstButton(); b; b = b->GetNext())
            if (b->IsActive() && b->Tick()) busy = 1;
    return busy;
}

// The font object comes from the MWin's font list and not from this window, so scale and colour
// are set again before each title. The scales of title, layout and UI multiply: 1.0, 0.5 and 2
// give 1.0.
void MWinWindow::PrepareTitleFont()
{
    EngFont* font = m_mwin->GetFonts()->GetFont(m_font);
    if (!font) return;
    _MWinLayoutSettings* layout = GetScreenLayout();
    float sx = m_title_scale_x, sy = m_title_scale_y;
    // If either layout factor is 0 or less, both are ignored.
    if (layout && layout->font_scale_x > 0 && layout->font_scale_y > 0)
    {
        sx *= layout->font_scale_x;
        sy *= layout->font_scale_y;
    }
    if (m_follow_layout_scale)
    {
        sx *= m_mwin->GetUIScale();
        sy *= m_mwin->GetUIScaleY();
    }
    font->SetScale(sx, sy);
    _ColourRGBA c = m_title_colour;
    if (m_alpha_override)
        c = {c.r * m_colour_multiplier.r, c.g * m_colour_multiplier.g, c.b * m_colour_multiplier.b,
             c.a * m_colour_multiplier.a};
    font->SetColour(c.r, c.g, c.b, c.a);
    // SetTitleTextColour and SetTitleTextScale only store their values; this is where the
    // title-bar buttons pick them up.
    UpdateHideAndExtraButtons(0, 0, 1);
}

char MWinWindow::Render()
{
    // Having nothing to draw counts as success; 0 comes back only when there is no layout.
    if (!m_created || !m_collection || !m_mwin->GetTextures() || !m_mwin->GetTextures()->IsCreated() || !m_shown)
        return 1;
    _MWinLayoutSettings* layout = GetScreenLayout();
    if (!layout) return 0;
    MWinTextures* textures = m_mwin->GetTextures();
    const _MWinTextureState state = m_active ? MWIN_TEXSTATE_HIGHLIGHTED : MWIN_TEXSTATE_NORMAL;
    const _ColourRGBA* colour = m_alpha_override ? &m_colour_multiplier : nullptr;
    // The title rectangle is relative, so the window's position is its offset. Passing &m_area.x
    // relies on y following x in _Dimension.
    if (m_info.has_title_bar) textures->DrawTexButInArea(m_title_texbut, state, &m_title_rect, &m_area.x, colour);
    _Dimension background = m_area;
    if (m_scrolling_on && m_scroll_h > 0)
        background.w -= layout->vert_scrollbar_width;
    else if (m_scrolling_on && m_scroll_w > 0)
        background.h -= layout->horz_scrollbar_height;
    textures->DrawTexButInDimension(m_bg_texbut, state, &background, colour);
    // A popup reads alone over the screen it interrupts: its panel goes down
    // twice, so that little of the screen beneath shows through a skin's
    // slightly clear panel.
    if (m_collection == m_mwin->GetPopupCollection())
        textures->DrawTexButInDimension(m_bg_texbut, state, &background, colour);
    // The title goes down after the panel: a panel's rim reaches up over the
    // foot of its title bar and would cover the title's lower strokes.
    if (m_info.has_title_bar)
    {
        const char* title = GetTitleText();
        if (title && title[0] && m_font != MWIN_FONT_NUM_NONE)
        {
            PrepareTitleFont();
            float offset[2] = {m_area.x, m_area.y};
            m_mwin->DrawTextAt(m_font, m_title_align, layout->text_margin, m_title_text_rect.x, m_title_text_rect.y,
                               m_title_text_rect.w, m_title_text_rect.h, offset, title, 0, 0, 1, 1);
        }
        if (m_hide_button && m_hide_button->IsShown()) m_hide_button->Render();
        if (m_extra_button && m_extra_button->IsShown()) m_extra_button->Render();
    }
    if (m_scrolling_on)
    {
        // Entry 0 of m_scroll is the horizontal bar and entry 1 the vertical one. The track is
        // drawn first so that the thumb lies on top of it.
        if (m_scroll_w > 0)
        {
            textures->DrawTexButInDimension(textures->GetStandardTexButNum(MWIN_STD_TEX_SCROLL_BACK), state,
                                            &m_scroll[0].track, colour);
            textures->DrawTexButInDimension(textures->GetStandardTexButNum(MWIN_STD_TEX_SCROLL_BUTTON), state,
                                            &m_scroll[0].thumb, colour);
        }
        if (m_scroll_h > 0)
        {
            textures->DrawTexButInDimension(textures->GetStandardTexButNum(12), state, &m_scroll[1].track, colour);
            textures->DrawTexButInDimension(textures->GetStandardTexButNum(11), state, &m_scroll[1].thumb, colour);
        }
    }
    // Later groups and buttons are drawn over earlier ones, the order that GetActiveButton
    // reverses.
    for (MWinGroup* g = m_first_group; g; g = g->m_next)
    {
        if (!g->IsOk() || !g->IsShown()) continue;
        for (MWinButton* b = g->GetFirstButton(); b; b = b->GetNext())
        {
            // The next pointer of a dead button is not followed: the rest of this pass is dropped
            // and drawing moves on.
            if (!b->IsAlive())
            {
                DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
                break;
            }
            b->Render();
        }
        // An open drop-down list lies over everything else of its group.
        for (MWinButton* b = g->GetFirstButton(); b; b = b->GetNext())
            if (b->IsAlive() && b->ListIsOpen()) b->ListRenderOpenList();
    }
    return 1;
}

// Goes on after a failure so that the remaining buttons still get their objects; one failure makes
// the result 0.
char MWinWindow::CreateGraphics()
{
    char result = 1;
    for (MWinGroup* g = m_first_group; g; g = g->m_next)
        for (MWinButton* b = g->GetFirstButton(); b; b = b->GetNext())
            if (!b->CreateGraphicsObjects()) result = 0;
    return result;
}

void MWinWindow::DestroyGraphics()
{
    for (MWinGroup* g = m_first_group; g; g = g->m_next)
        for (MWinButton* b = g->GetFirstButton(); b; b = b->GetNext())
            b->DestroyGraphicsObjects();
}
