#include "MWinButton.h"

#include <atomic>
#include <cstring>
#include <random>

#include "EngDebug.h"
#include "EngLanguages.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngProgram.h"
#include "EngWindow.h"
#include "MWin.h"
#include "MWinController.h"
#include "MWinDesktop.h"
#include "MWinWindow.h"

namespace
{
std::atomic<int> g_live_buttons{0};

struct StillExistsRecord
{
    char collection[MWIN_ID_SIZE];
    char window[MWIN_ID_SIZE];
    char button[MWIN_ID_SIZE];
    MWin* mwin;
};
StillExistsRecord g_still_exists[4];

// Serial numbers mark a button as the same object across a callback. They come
// from a generator of their own: drawing them from the one that deals the
// cards would change a replayed deal.
EngUInt16 NextSerial()
{
    static std::minstd_rand generator(std::random_device{}());
    return (EngUInt16)(1 + generator() % 65533);
}
} // namespace

int MWinButton::GetLiveCount() { return g_live_buttons.load(); }

MWinButton::MWinButton(MWin* mwin, const char* id, MWinGroup* group, _MWinButtonType type, const char* texbut,
                       const char* caption, float x, float y, float w, float h)
    : m_mwin(mwin), m_group(group), m_type(type)
{
    DebugAssertPlainName(mwin != nullptr, "MWinButton::MWinButton", "No mw");
    DebugAssertPlainName(group != nullptr, "MWinButton::MWinButton", "No Group");
    m_window = group ? group->GetWindow() : nullptr;
    DebugAssertPlainName(m_window != nullptr, "MWinButton::MWinButton", "No Window");
    m_id[0] = 0;
    m_caption[0] = 0;
    m_token[0] = 0;
    MWinCopyID(m_id, id ? id : "");
    m_set_up = (type == MWIN_BUTTON_NONE || type == MWIN_BUTTON_PUSH || type == MWIN_BUTTON_STATIC ||
                type == MWIN_BUTTON_CHECKBOX || type == MWIN_BUTTON_COLOUR);
    m_shrink_to_fit = mwin ? mwin->Settings().shrink_to_fit : 1;
    SetBackTexButToTexBut(texbut);
    _MWinLayoutSettings* layout = m_window ? m_window->GetScreenLayout() : nullptr;
    if (w < 0 && layout) w = layout->default_button_width;
    if (h < 0 && layout) h = layout->default_button_height;
    if (m_window && x < 0) x = m_window->GivenArea().w / 2 - w / 2;
    if (m_window && y < 0) y = m_window->GivenArea().h / 2 - h / 2;
    m_alive = 1;
    m_serial_1 = NextSerial();
    m_serial_2 = (EngUInt16)(m_serial_1 + 1);
    SetArea(x, y, w, h);
    SetCaption(caption);
    g_live_buttons++;
}

MWinButton::~MWinButton()
{
    if (m_mwin && m_mwin->IsOn() && m_window && m_window->GetCollection())
        m_mwin->RemoveAnyQueuedMessagesForButton(this, m_window, m_window->GetCollection());
    DestroyGraphicsObjects();
    m_alive = 0;
    m_serial_1 = m_serial_2 = 0;
    g_live_buttons--;
}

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

char MWinButton::CreateGraphicsObjects()
{
    UpdateArea();
    return 1;
}

void MWinButton::DestroyGraphicsObjects() {}

void MWinButton::PositionUpdated() { RequestRedraw(); }

char MWinButton::Tick() { return 0; }

void MWinButton::RequestRedraw()
{
    if (m_mwin) m_mwin->SetRenderNeeded();
}

bool MWinButton::HasControllerWindow() const { return m_window && m_window->HasController(); }

void MWinButton::SetArea(float x, float y, float w, float h)
{
    _MWinLayoutSettings* layout = m_window ? m_window->GetScreenLayout() : nullptr;
    if (w < 0 && layout) w = layout->default_button_width;
    if (h < 0 && layout) h = layout->default_button_height;
    if (w < 2) w = 2;
    if (h < 2) h = 2;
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

void MWinButton::UpdateArea()
{
    if (!m_window)
        m_drawn = m_area;
    else
    {
        const _Dimension& window = m_window->Area();
        m_drawn.x = window.x + m_area.x + m_window->GetScrollOffsetX();
        m_drawn.y = window.y + m_area.y + m_window->GetScrollOffsetY();
        m_drawn.w = m_area.w < 2 ? 2 : m_area.w;
        m_drawn.h = m_area.h < 2 ? 2 : m_area.h;
    }
    m_visible = m_drawn;
    if (m_window)
    {
        // The visible rectangle is clipped to the window's area, which loses
        // its frame margins when the window draws a background.
        _Dimension clip = m_window->Area();
        _MWinLayoutSettings* layout = m_window->GetScreenLayout();
        if (layout && m_window->GetBgTexBut() >= 0)
        {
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
        if (m_window->GetHideButton() != this && m_window->GetExtraButton() != this)
        {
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
            if (m_visible.w <= 0 || m_visible.h <= 0) m_visible.w = m_visible.h = 0;
        }
        if (layout)
        {
            m_text_inset = layout->more[0].f;
            if ((m_type == MWIN_BUTTON_PUSH || m_type == MWIN_BUTTON_STATIC || m_type == MWIN_BUTTON_HORZ_SCROLLBAR) &&
                m_back_texbut >= 0)
                m_text_inset += layout->more[1].f * m_drawn.w;
        }
    }
    m_drawable = !(m_drawn.y + m_drawn.h < 0 || m_drawn.y > 480 || m_drawn.x + m_drawn.w < 0 || m_drawn.x > 640);
    PositionUpdated();
}

char MWinButton::IsMouseOver() const { return m_mwin && m_mwin->IsMouseInArea(&m_drawn, nullptr); }

void MWinButton::Show()
{
    m_shown = 1;
    RequestRedraw();
}

void MWinButton::Hide()
{
    if (m_highlighted) MouseLeft();
    m_shown = 0;
    RequestRedraw();
}

void MWinButton::Activate()
{
    if (m_activating || m_active) return;
    m_activating = 1;
    m_active = 1;
    if (m_shown && IsMouseOver() && m_window) m_window->HandleMouseMove();
    m_activating = 0;
    RequestRedraw();
}

void MWinButton::Deactivate()
{
    if (!m_active) return;
    if (m_highlighted) MouseLeft();
    m_active = 0;
    RequestRedraw();
}

char MWinButton::CanTakeFocus()
{
    if (!m_active || !m_shown) return 0;
    if (m_type == MWIN_BUTTON_STATIC || m_type == MWIN_BUTTON_FRAME) return 0;
    if (m_type == MWIN_BUTTON_PUSH) return HasCallback();
    return 1;
}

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

void MWinButton::SetCaption(const char* caption)
{
    EngSafeStrcpy(m_caption, caption ? caption : "", sizeof(m_caption));
    RequestRedraw();
}

void MWinButton::SetLanguageToken(const char* token)
{
    EngSafeStrcpy(m_token, token ? token : "", sizeof(m_token));
    UpdateLanguageToken();
}

void MWinButton::UpdateLanguageToken()
{
    if (!m_token[0])
    {
        m_token_num = -1;
        return;
    }
    m_token_num = EngLanguagesGetTokenNumForToken(m_token, 0, 1);
    const char* text = EngLanguagesGetString(m_token_num, 0);
    SetCaption(text ? text : "");
}

char MWinButton::SetBackTexButToTexBut(const char* id)
{
    MWinTextures* textures = m_mwin ? m_mwin->GetTextures() : nullptr;
    if (!textures || MWinIsEmptyID(id) || strcmp(id, "MWIN_TEXBUT_NONE") == 0)
    {
        m_back_texbut = -1;
        return 1;
    }
    if (strcmp(id, "MWIN_TEXBUT_DEFAULT") == 0)
    {
        int slot = -1;
        switch (m_type)
        {
        case MWIN_BUTTON_PUSH:
        case MWIN_BUTTON_CHECKBOX: slot = 27; break;
        case MWIN_BUTTON_STATIC:
        case MWIN_BUTTON_TAB_PANEL: slot = 4; break;
        case MWIN_BUTTON_TEXT_EDIT: slot = 28; break;
        case MWIN_BUTTON_LIST:
        case MWIN_BUTTON_CHOICE: slot = 29; break;
        case MWIN_BUTTON_PANEL: slot = 30; break;
        case MWIN_BUTTON_COLOUR: slot = 10; break;
        case MWIN_BUTTON_GRAPH:
        case MWIN_BUTTON_SCRIPT:
        case MWIN_BUTTON_FRAME: slot = 3; break;
        default: slot = -1; break;
        }
        m_back_texbut = slot >= 0 ? textures->GetStandardTexButNum(slot) : -1;
        return 1;
    }
    m_back_texbut = textures->GetTexButNumFromID(id);
    return m_back_texbut >= 0;
}

void MWinButton::Render()
{
    if (!m_drawable || !m_shown || !m_mwin) return;
    const _MWinTextureState state = GetTextureState();
    MWinTextures* textures = m_mwin->GetTextures();
    if (textures && m_back_texbut >= 0) textures->DrawTexButInDimension(m_back_texbut, state, &m_drawn, nullptr);
    if (m_caption[0] && m_font != -2)
    {
        float offset[2] = {0, 0};
        m_mwin->DrawText(m_font, m_align, m_text_inset, m_drawn.x, m_drawn.y, m_drawn.w, m_drawn.h, offset,
                         m_caption, 0, 0, 1, m_shrink_to_fit);
    }
}

char MWinButton::HandleMouseButtonPressed(char button, char pressed, char)
{
    if (!m_set_up) return 0;
    if (!(m_highlighted && m_active && m_shown) || button != 0)
    {
        m_pressed = 0;
        m_dragging = 0;
        return 0;
    }
    RequestRedraw();
    if (!pressed)
    {
        if (m_dragging)
        {
            m_dragging = 0;
            return 0;
        }
        if (m_pressed)
        {
            m_pressed = 0;
            // A click reaches its callback through the root's message slot on
            // the next tick, so a screen change happens inside that tick.
            if (m_window) m_window->SendButtonCallCallbackMessage(this, 0);
        }
        return 1;
    }
    m_pressed = 1;
    return 1;
}

char MWinButton::HandleDoubleClick(char) { return 0; }

void MWinButton::CancelPress()
{
    m_pressed = 0;
    m_dragging = 0;
}

char MWinButton::HandleMouseMove()
{
    if (!m_set_up || !m_shown) return 0;
    if (eng_main_window && eng_main_window->GetReleasedOutside())
    {
        eng_main_window->ClearReleasedOutside();
        CancelPress();
    }
    return 0;
}

char MWinButton::HandleMouseWheel(int) { return 0; }

char MWinButton::HandleKeyDown(int key)
{
    if (!m_set_up || !m_shown || !m_highlighted) return 0;
    FillStillExistsCheckInfo(0);
    if (m_type == MWIN_BUTTON_PUSH && (key == 13 || key == 32))
    {
        if (m_window) m_window->SendButtonCallCallbackMessage(this, 0);
        return 1;
    }
    if (m_key_callback && DoWeStillExist(0)) return m_key_callback(key, this);
    return 0;
}

char MWinButton::HandleKeyDownUChar(int) { return 0; }

char MWinButton::HandleKeyUp(int) { return 0; }

char MWinButton::IsCapturingInput() { return 0; }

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
    CancelPress();
    m_dragging = 0;
    if (m_highlighted)
    {
        m_highlighted = 0;
        RequestRedraw();
    }
}

bool MWinButton::SetCallback(MWinButtonCallbackA callback, int user, int value, char check)
{
    if (check && HasControllerWindow())
    {
        DebugError(ENG_FN, "Use controller");
        return false;
    }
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

char MWinButton::DoCallback(_MWinButtonCallbackInfo* given)
{
    _MWinButtonCallbackInfo info;
    if (given)
        info = *given;
    else
        FillCallbackInfo(&info);
    MWin* mwin = m_mwin;
    const bool push = m_type == MWIN_BUTTON_PUSH;
    void* feedback_user = nullptr;
    MWinFeedbackCB feedback = mwin ? mwin->GetFeedbackCB(&feedback_user) : nullptr;
    FillStillExistsCheckInfo(2);
    if (HasControllerWindow())
    {
        MWinCollectionController* controller = m_window->GetController(0);
        char taken = controller ? controller->ButtonsCallback(this, &info) : 0;
        // The callback may have changed the screen and deleted this button.
        if (!DoWeStillExist(2)) return 0;
        if (taken && push && feedback) feedback(0, feedback_user);
        RequestRedraw();
        return 1;
    }
    if (m_callback_a)
        m_callback_a(mwin, &info, m_user, m_value);
    else if (m_plain_callback)
        m_plain_callback(m_context);
    else if (m_callback_b)
        m_callback_b(mwin, &info, m_user, m_value, m_context);
    else
        return 0;
    if (!DoWeStillExist(2)) return 0;
    if (push && feedback) feedback(0, feedback_user);
    RequestRedraw();
    return 1;
}

void MWinButton::FillStillExistsCheckInfo(int slot)
{
    if (slot < 0 || slot > 3)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return;
    }
    StillExistsRecord& record = g_still_exists[slot];
    memset(&record, 0, sizeof(record));
    MWinCollection* collection = m_window ? m_window->GetCollection() : nullptr;
    if (collection) EngSafeStrcpy(record.collection, collection->GetID(), sizeof(record.collection));
    if (m_window) EngSafeStrcpy(record.window, m_window->GetID(), sizeof(record.window));
    EngSafeStrcpy(record.button, m_id, sizeof(record.button));
    record.mwin = m_mwin;
}

// Answers without touching this object unless it is found alive under its
// identifiers: the caller's callback may have deleted it.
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
    if (found != this) return 0;
    return found->m_alive == 1 && found->m_serial_2 == (EngUInt16)(found->m_serial_1 + 1);
}
