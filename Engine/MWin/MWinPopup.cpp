// The popups of the UI root: opening, laying out, closing and the handlers of
// their buttons.
#include "MWinPopup.h"

#include <algorithm>
#include <cstring>

#include "EngDebug.h"
#include "EngFont.h"
#include "EngLanguages.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngMenu.h"
#include "EngMisc.h"
#include "EngProgram.h"
#include "EngWhichDevice.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinDesktop.h"
#include "MWinWindow.h"
#include "Various.h"

namespace
{
// Shows one modal popup at a time over the desktop and reports how it was answered. An opener
// switches off the active collections, lays out a window with its message and buttons in a
// collection of its own, and records the finish callback last. A button press goes through its
// handler to PopupButtonPressed and PopupFinish, which closes the popup, switches the old
// collections back on and then calls the callback. A layout that fails midway is undone by
// PopupAbandon instead. Style and sizes stay for later popups, while custom captions and the error
// colour serve one.
const char* const k_popup_collection = "MWIN_POPUP";
const char* const k_popup_window = "MWIN_POPUP_WIN";
const float k_error_colour[4] = {1.0f, 0.2824f, 0.2353f, 0.9f};

struct SizeSet
{
    // Index 0 of each pair is the portrait value and index 1 the landscape one, matching
    // PopupOrientation.
    float min_width[2], max_width[2], button_width[2], button_height[2];
};
const SizeSet k_desktop_sizes = {{50, 50}, {600, 600}, {60, 60}, {30, 30}};
const SizeSet k_tablet_sizes = {{300, 200}, {600, 600}, {110, 90}, {30, 35}};
const SizeSet k_phone_sizes = {{500, 400}, {630, 630}, {160, 120}, {40, 50}};

// Zero or less switches the refusals off, and RefusedForTests then leaves g_made alone.
int g_fail_nth = 0;
int g_made = 0;

// Whether the test support wants this popup object refused.
bool RefusedForTests()
{
    // Each creation step asks once, in the order collection, window, message, buttons, then text
    // field or panel. With g_fail_nth at 2 the collection is made and the window refused. The
    // count runs on past the match, so just one object is refused until the next
    // MWinPopupFailCreationForTests.
    if (g_fail_nth <= 0) return false;
    return ++g_made == g_fail_nth;
}

bool IsTablet()
{
    // Any device kind other than 0 counts here, and PopupGetText uses the same test to choose the
    // mobile route.
    return EngWhichDeviceGetKind() != 0;
}

bool HasText(const char* text)
{
    return text && text[0];
}

// A null or empty id leaves the field as it is, so callers of PopupSetStyle can change part of the
// style.
void SetIfGiven(char* field, const char* id)
{
    if (HasText(id)) MWinCopyID(field, id);
}

// A negative value means "keep"; zero is a real value and is stored.
void SetIfNotNegative(float* field, float value)
{
    if (value >= 0) *field = value;
}

// The width of one line of text in a font at a scale; 0 without the font.
float LineWidth(MWinFonts* fonts, int font_num, float sx, float sy, const char* text)
{
    // The font object belongs to the fonts and is used by others too, so its scale is changed just
    // for the measurement and put back before returning.
    EngFont* font = fonts ? fonts->GetFont(font_num) : nullptr;
    if (!font || !font->IsCreated() || !text) return 0;
    float old_x = 1, old_y = 1;
    font->GetScale(&old_x, &old_y);
    font->SetScale(sx, sy);
    const float width = font->GetStringWidth(text);
    font->SetScale(old_x, old_y);
    return width;
}

// The size of a text wrapped inside a width.
void WrappedSize(MWinFonts* fonts, int font_num, float sx, float sy, const char* text, float box_w, float* w, float* h)
{
    *w = *h = 0;
    // The sizes are already zero here, so a missing font or text yields an empty size instead of
    // leaving the caller's variables unset.
    EngFont* font = fonts ? fonts->GetFont(font_num) : nullptr;
    if (!font || !font->IsCreated() || !text) return;
    float old_x = 1, old_y = 1;
    font->GetScale(&old_x, &old_y);
    font->SetScale(sx, sy);
    int lines = 0;
    char all = 0;
    // The wrapping width is box_w, while the height limit is far beyond a real message, so the
    // height that comes back is that of the whole text.
    font->DrawMultilineText(0, 0, box_w, 100000, 0, 0, text, 0, 0, w, h, &lines, &all);
    font->SetScale(old_x, old_y);
}
} // namespace

void MWinPopupFailCreationForTests(int nth)
{
    // Restarting the count makes nth relative to this call, whatever was created before it.
    g_fail_nth = nth;
    g_made = 0;
}

// ---------------------------------------------------------------- state and settings

void MWin::PopupReset()
{
    // This sets the fields without closing anything: no collection is removed, and neither the
    // menu nor the mouse setting is put back. A popup that is showing has to be closed through
    // PopupCloseCollection first.
    m_popup_on = 0;
    m_popup_finish = nullptr;
    m_popup_user = nullptr;
    m_popup_collection = nullptr;
    m_popup_window = nullptr;
    m_popup_msg = m_popup_ok = m_popup_cancel = m_popup_no = m_popup_panel = m_popup_text_edit = nullptr;
    m_popup_text_buffer = nullptr;
    m_popup_panel_select = nullptr;
    // Here -1 stands for "nothing saved"; 0 is a possible saved setting. PopupCompleteSetup and
    // PopupCloseCollection both check for it to notice unpaired calls.
    m_popup_saved_activation = -1;
    m_popup_menu_disabled = -1;
    m_popup_error_colour = 0;
    memset(m_popup_captions, 0, sizeof(m_popup_captions));
    memset(&m_popup_style, 0, sizeof(m_popup_style));
    MWinCopyID(m_popup_style.bg_texbut, "MWIN_TEXBUT_DEFAULT");
    MWinCopyID(m_popup_style.title_texbut, "MWIN_TEXBUT_DEFAULT");
    MWinCopyID(m_popup_style.title_font, "MWIN_FONT_DEFAULT");
    MWinCopyID(m_popup_style.button_texbut, "MWIN_TEXBUT_DEFAULT");
    MWinCopyID(m_popup_style.text_font, "MWIN_FONT_DEFAULT");
    const float black[4] = {0, 0, 0, 1};
    memcpy(m_popup_style.text_colour, black, sizeof(black));
    memcpy(m_popup_style.title_colour, black, sizeof(black));
    m_popup_style.text_scale[0] = m_popup_style.text_scale[1] = 1;
    m_popup_style.title_scale[0] = m_popup_style.title_scale[1] = 1;
    m_popup_style.title_align = 0;
    memcpy(m_popup_message_colour, black, sizeof(black));
    m_popup_active_collections.clear();
    m_popup_active_windows.clear();
    PopupSetDefaultSizes();
}

// Changes the style for popups laid out from now on; one already showing keeps its look. Null or
// empty ids, negative numbers and a title_align of -1 each keep the current value.
void MWin::PopupSetStyle(const char* bg_texbut, const char* title_texbut, const char* title_font,
                         const char* button_texbut, const char* text_font, float text_r, float text_b, float text_g,
                         float text_a, float text_sx, float text_sy, float title_r, float title_b, float title_g,
                         float title_a, float title_sx, float title_sy, int title_align)
{
    SetIfGiven(m_popup_style.bg_texbut, bg_texbut);
    SetIfGiven(m_popup_style.title_texbut, title_texbut);
    SetIfGiven(m_popup_style.title_font, title_font);
    SetIfGiven(m_popup_style.button_texbut, button_texbut);
    SetIfGiven(m_popup_style.text_font, text_font);
    // The colours come as red, blue, green, alpha.
    SetIfNotNegative(&m_popup_style.text_colour[0], text_r);
    SetIfNotNegative(&m_popup_style.text_colour[1], text_g);
    SetIfNotNegative(&m_popup_style.text_colour[2], text_b);
    SetIfNotNegative(&m_popup_style.text_colour[3], text_a);
    SetIfNotNegative(&m_popup_style.text_scale[0], text_sx);
    SetIfNotNegative(&m_popup_style.text_scale[1], text_sy);
    SetIfNotNegative(&m_popup_style.title_colour[0], title_r);
    SetIfNotNegative(&m_popup_style.title_colour[1], title_g);
    SetIfNotNegative(&m_popup_style.title_colour[2], title_b);
    SetIfNotNegative(&m_popup_style.title_colour[3], title_a);
    SetIfNotNegative(&m_popup_style.title_scale[0], title_sx);
    SetIfNotNegative(&m_popup_style.title_scale[1], title_sy);
    if (title_align != -1) m_popup_style.title_align = title_align;
}

// Sets captions for the next popup that is laid out successfully, which then clears them. Null
// keeps the slot, while an empty string empties it and so brings back the standard caption.
void MWin::PopupSetButtonTexts(const char* first, const char* second)
{
    if (first) EngSafeStrcpy(m_popup_captions[0], first, MWIN_POPUP_CAPTION_SIZE);
    if (second) EngSafeStrcpy(m_popup_captions[1], second, MWIN_POPUP_CAPTION_SIZE);
}

// The extra caption is the middle argument but goes to slot 2, the button made for the third
// choice. That matches the order on screen, where No stands between Yes and Cancel.
void MWin::PopupSetButtonTextsWithExtra(const char* first, const char* third, const char* second)
{
    PopupSetButtonTexts(first, second);
    if (third) EngSafeStrcpy(m_popup_captions[2], third, MWIN_POPUP_CAPTION_SIZE);
}

// Resets all sizes for both orientations, and also the base width from which PopupSetWideButtons
// works.
void MWin::PopupSetDefaultSizes()
{
    const SizeSet& set = IsTablet() ? k_tablet_sizes : k_desktop_sizes;
    for (int o = 0; o < 2; o++)
    {
        m_popup_sizes.min_width[o] = set.min_width[o];
        m_popup_sizes.max_width[o] = set.max_width[o];
        m_popup_sizes.button_width[o] = set.button_width[o];
        m_popup_sizes.button_height[o] = set.button_height[o];
        m_popup_default_button_width[o] = set.button_width[o];
    }
}

// A value above zero is stored, -2 restores a preset, and anything else, such as 0 or -1, leaves
// the size alone. Passing 0, 500, 0, 0 for the box widths changes the portrait maximum to 500 and
// nothing else.
void MWin::PopupSetSizes(float min_w_portrait, float max_w_portrait, float min_w_landscape, float max_w_landscape,
                         float button_w_portrait, float button_h_portrait, float button_w_landscape,
                         float button_h_landscape)
{
    const SizeSet& restore = IsTablet() ? k_tablet_sizes : k_phone_sizes;
    auto apply = [](float* field, float value, float restored)
    {
        if (value > 0)
            *field = value;
        else if (value == -2)
            *field = restored;
    };
    apply(&m_popup_sizes.min_width[0], min_w_portrait, restore.min_width[0]);
    apply(&m_popup_sizes.max_width[0], max_w_portrait, restore.max_width[0]);
    apply(&m_popup_sizes.min_width[1], min_w_landscape, restore.min_width[1]);
    apply(&m_popup_sizes.max_width[1], max_w_landscape, restore.max_width[1]);
    apply(&m_popup_sizes.button_height[0], button_h_portrait, restore.button_height[0]);
    apply(&m_popup_sizes.button_height[1], button_h_landscape, restore.button_height[1]);
    PopupSetButtonWidths(button_w_portrait, button_w_landscape);
}

// Gives both orientations the same values, by the rules of PopupSetSizes, except that -2 restores
// the desktop preset.
void MWin::PopupSetSizesBoth(float min_w, float max_w, float button_w, float button_h)
{
    for (int o = 0; o < 2; o++)
    {
        if (min_w > 0)
            m_popup_sizes.min_width[o] = min_w;
        else if (min_w == -2)
            m_popup_sizes.min_width[o] = k_desktop_sizes.min_width[o];
        if (max_w > 0)
            m_popup_sizes.max_width[o] = max_w;
        else if (max_w == -2)
            m_popup_sizes.max_width[o] = k_desktop_sizes.max_width[o];
        if (button_h > 0)
            m_popup_sizes.button_height[o] = button_h;
        else if (button_h == -2)
            m_popup_sizes.button_height[o] = k_desktop_sizes.button_height[o];
    }
    PopupSetButtonWidthBoth(button_w);
}

void MWin::PopupSetButtonWidths(float portrait, float landscape)
{
    const float given[2] = {portrait, landscape};
    for (int o = 0; o < 2; o++)
    {
        if (given[o] > 0)
            m_popup_sizes.button_width[o] = given[o];
        else if (given[o] == -2)
            m_popup_sizes.button_width[o] = k_tablet_sizes.button_width[o];
    }
}

void MWin::PopupSetButtonWidthBoth(float width)
{
    for (int o = 0; o < 2; o++)
    {
        if (width > 0)
            m_popup_sizes.button_width[o] = width;
        else if (width == -2)
            m_popup_sizes.button_width[o] = k_desktop_sizes.button_width[o];
    }
}

// Works from the stored default and not from the current width, so calling it twice does not widen
// twice: a default of 60 gives 90 each time. It stays in force for later popups until the widths
// are set or reset.
void MWin::PopupSetWideButtons()
{
    for (int o = 0; o < 2; o++)
        m_popup_sizes.button_width[o] = 1.5f * m_popup_default_button_width[o];
}

// Undoes PopupSetWideButtons and custom widths, leaving the box widths and button heights as they
// were set.
void MWin::PopupResetButtonWidths()
{
    const SizeSet& set = IsTablet() ? k_tablet_sizes : k_desktop_sizes;
    for (int o = 0; o < 2; o++)
        m_popup_sizes.button_width[o] = set.button_width[o];
}

// The result indexes the two-element size arrays. It is read at layout time, so a popup already
// open is not laid out again by this code when the screen turns.
int MWin::PopupOrientation() const
{
    return EngMainIsScreenPortrait() ? 0 : 1;
}

// Returns null for an unknown number, for a button the current popup lacks and when no popup is
// open. The pointer must not be kept past closing, which removes the popup's collection.
MWinButton* MWin::PopupGetButton(int which) const
{
    switch (which)
    {
    case 0:
        return m_popup_msg;
    case 1:
        return m_popup_ok;
    case 2:
        return m_popup_cancel;
    case 3:
        return m_popup_no;
    case 4:
        return m_popup_panel;
    case 5:
        return m_popup_text_edit;
    default:
        return nullptr;
    }
}

// The font is stored by id and looked up here for each button. Without a font collection the
// default font number is used.
void MWin::PopupApplyStyleToButton(MWinButton* button)
{
    if (!button) return;
    button->SetFont(m_fonts ? m_fonts->GetFontNumFromID(m_popup_style.text_font) : MWIN_FONT_NUM_DEFAULT);
    button->SetTextColour(m_popup_style.text_colour[0], m_popup_style.text_colour[1], m_popup_style.text_colour[2],
                          m_popup_style.text_colour[3]);
    button->SetTextScale(m_popup_style.text_scale[0], m_popup_style.text_scale[1]);
}

// The window and its buttons each get the value in turn, the absent buttons being skipped.
// PopupShowForTime uses this for its fade.
void MWin::PopupSetAlpha(float alpha)
{
    if (!m_popup_window) return;
    m_popup_window->SetAlpha(alpha);
    for (MWinButton* b : {m_popup_msg, m_popup_ok, m_popup_cancel, m_popup_no, m_popup_panel, m_popup_text_edit})
        if (b) b->SetAlpha(alpha);
}

// ---------------------------------------------------------------- opening

bool MWin::PopupCreateCollection()
{
    if (!IsOn())
    {
        DebugError(ENG_FN, "MWin is not on");
        return false;
    }
    // This must come before the lists are cleared: they still hold what the open popup has to
    // switch back on, and a second opening would lose it. Up to this point a refusal has changed
    // nothing.
    if (m_popup_on || m_popup_collection)
    {
        DebugError(ENG_FN, "Popup already on");
        return false;
    }
    if (!m_desktop)
    {
        DebugError(ENG_FN, "No desktop");
        return false;
    }
    m_popup_active_collections.clear();
    m_popup_active_windows.clear();
    for (MWinCollection* c = m_desktop->GetFirstCollection(); c; c = c->GetNext())
    {
        // Ids are kept instead of pointers, so a collection or window removed while the popup
        // shows is simply not found on restoring. The active state is read before Deactivate
        // changes it.
        if (c->IsActive()) m_popup_active_collections.push_back(c->GetID());
        for (MWinWindow* w = c->GetFirstWindow(); w; w = w->GetNext())
            if (w->IsActive()) m_popup_active_windows.emplace_back(c->GetID(), w->GetID());
        c->Deactivate();
    }
    m_desktop->SetDim(1, 0.5f);
    MWinCollection* collection = RefusedForTests() ? nullptr : m_desktop->AddCollection(k_popup_collection);
    if (!collection)
    {
        DebugError(ENG_FN, "Could not create new collection");
        // The other collections are already off and the desktop dimmed, so a plain return would
        // leave the screen without input.
        PopupAbandon();
        return false;
    }
    collection->Activate();
    m_popup_collection = collection;
    return true;
}

// Builds the window, message and buttons. The codes are: first 1 for OK or 2 for Yes, second 1 for
// Cancel or 2 for No, third non-zero for a separate No, and 0 for no button. extra reserves width
// for one more button without making it, and extra_h leaves height for a field or panel. On false
// the window may already exist, so the caller must call PopupAbandon.
bool MWin::PopupSetupDefaultButtons(const char* title, const char* message, char first, char second, char third,
                                    char extra, float extra_w, float extra_h)
{
    if (!m_popup_collection) return false;
    const int o = PopupOrientation();
    const float bw = m_popup_sizes.button_width[o];
    const float bh = 0.9f * m_popup_sizes.button_height[o];
    const int text_font = m_fonts ? m_fonts->GetFontNumFromID(m_popup_style.text_font) : MWIN_FONT_NUM_DEFAULT;
    const int title_font = m_fonts ? m_fonts->GetFontNumFromID(m_popup_style.title_font) : MWIN_FONT_NUM_DEFAULT;
    float box_w = std::min(m_popup_sizes.min_width[o] + extra_w, 640.0f);
    // The maximum gives way to a wider minimum, which lets a panel exceed it: a minimum raised to
    // 620 with a maximum of 600 makes both 620.
    const float max_w = std::max(m_popup_sizes.max_width[o], box_w);

    // A title too long for the window's record counts as none.
    const bool has_title = HasText(title) && strlen(title) < 256;
    float title_w = 0;
    if (has_title)
    {
        title_w = extra_w + 40 +
                  LineWidth(m_fonts, title_font, m_popup_style.title_scale[0], m_popup_style.title_scale[1], title);
        title_w = std::min(title_w, max_w);
        box_w = std::max(box_w, title_w);
    }

    const bool has_message = HasText(message);
    float msg_w = 0, msg_h = 0;
    if (has_message)
    {
        // The wrap width leaves room for the side padding, for example 540 when the maximum is 600
        // and extra_w is 0.
        WrappedSize(m_fonts, text_font, m_popup_style.text_scale[0], m_popup_style.text_scale[1], message,
                    max_w - 60 - extra_w, &msg_w, &msg_h);
        // These units also make msg_h non-zero for each given message, which the height sum below
        // relies on to tell a message from none.
        msg_h += 3;
        if (msg_w > max_w)
        {
            DebugError(ENG_FN, "msg_w %.0f > max_box_w %.0f", msg_w, max_w);
            msg_w = max_w;
        }
        box_w = std::max(box_w, msg_w);
    }

    // Padding comes after the content widths, so it can push the box past its maximum. A title
    // clipped to 600 makes 640; the box then falls back to 600 and the message gives up the same
    // 40.
    box_w += (has_title || has_message) ? 40 : 5;
    if (box_w > max_w)
    {
        DebugNoteTypedWithCaller(DEBUG_NOTE_TYPE_2, ENG_FN, "box_w %.0f > max_box_w %0.f", box_w, max_w);
        msg_w -= box_w - max_w;
        box_w = max_w;
    }

    const int count = (first != 0) + (second != 0) + (third != 0) + (extra != 0);
    float gaps = 0, need_w = 0;
    if (count >= 1)
    {
        // Gaps are 12 for the two ends plus 6 between neighbours. Two desktop buttons of 60 need
        // 120 + 18 = 138, and the box grows to that even if the text is narrower.
        gaps = 12.0f + 6.0f * (float)(count - 1);
        need_w = (float)count * bw + gaps;
        box_w = std::max(box_w, need_w);
    }

    // Example on the desktop with OK and Cancel and a message measured 50 high: 53 + 10 = 63, then
    // 27 + 20 for the button row makes 110. The buttons start at 110 - 10 - 27 = 73, ten below the
    // message's end at 63.
    float h = msg_h == 0 ? extra_h : msg_h + 10 + extra_h;
    const float msg_offset = count == 0 ? -4.0f : 0.0f;
    if (count >= 1) h += bh + 10 + 10;

    float sx = 1, sy = 1;
    if (m_use_layout_scale)
    {
        if (GetUIScale() > 0) sx = 1 / GetUIScale();
        if (GetUIScaleY() > 0) sy = 1 / GetUIScaleY();
    }
    box_w *= sx;
    const float gap = 6 * sx;
    // Half of the height follows the vertical scale and half does not. With a UI scale of 2, sy is
    // 0.5 and a height of 110 becomes 82.5.
    h = h / 2 + h / 2 * sy;
    const float msg_box_w = sx * (msg_w + 20);
    float inner_w = box_w / sx;
    // The window must hold the widest of the box, the message field, the title and the button row,
    // whichever of them the earlier clamping affected.
    if (has_message) inner_w = std::max(inner_w, msg_box_w);
    inner_w = std::max(inner_w, title_w);
    inner_w = std::max(inner_w, need_w);

    _MWinWindowCreateInfo info;
    // Fields not set below must read as zero, since the structure has no other initialisation.
    memset(&info, 0, sizeof(info));
    info.type = 1;
    info.x = info.y = -9999;
    info.w = inner_w + 20;
    info.h = h;
    info.drag_mode = 1;
    info.has_title_bar = has_title ? 1 : 0;
    EngSafeStrcpy(info.title, has_title ? title : "MWinPopup", sizeof(info.title));
    EngSafeStrcpy(info.hide_texbut, "MWIN_TEXBUT_NONE", sizeof(info.hide_texbut));
    EngSafeStrcpy(info.extra_texbut, "MWIN_TEXBUT_NONE", sizeof(info.extra_texbut));
    EngSafeStrcpy(info.bg_texbut, m_popup_style.bg_texbut, sizeof(info.bg_texbut));
    EngSafeStrcpy(info.title_texbut, m_popup_style.title_texbut, sizeof(info.title_texbut));
    EngSafeStrcpy(info.font, m_popup_style.title_font, sizeof(info.font));
    MWinWindow* window = RefusedForTests() ? nullptr : m_popup_collection->AddWindow(k_popup_window, &info);
    if (!window)
    {
        DebugError(ENG_FN, "Could not create popup window");
        return false;
    }
    m_popup_window = window;
    // In the error colour both title and message use the fixed red and ignore the style's colours.
    const float* title_colour = m_popup_error_colour ? k_error_colour : m_popup_style.title_colour;
    if (has_title)
    {
        window->SetTitleTextColour(title_colour[0], title_colour[1], title_colour[2], title_colour[3]);
        window->SetTitleTextScale(m_popup_style.title_scale[0], m_popup_style.title_scale[1]);
        window->SetTitleTextAlign(m_popup_style.title_align);
    }

    const float* message_colour = m_popup_error_colour ? k_error_colour : m_popup_style.text_colour;
    memcpy(m_popup_message_colour, message_colour, sizeof(m_popup_message_colour));
    // The colour is for one popup, so the flag is used up here. The pointers chosen above refer to
    // the colours and not to the flag, so the message button still gets the right one.
    m_popup_error_colour = 0;
    if (has_message)
    {
        MWinButton* msg = RefusedForTests() ? nullptr
                                            : window->AddButton("MSG", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", message,
                                                                -1, sy * (msg_offset + 10), msg_box_w, sy * msg_h);
        if (!msg) return false;
        PopupApplyStyleToButton(msg);
        msg->SetTextColour(message_colour[0], message_colour[1], message_colour[2], message_colour[3]);
        msg->SetMultiLine(1);
        m_popup_msg = msg;
    }

    const float button_y = h - 10 - bh;
    // The buttons are made at x 0 with the standard width; the row layout further down gives them
    // their real place. A refused button yields null, which the callers below turn into a failed
    // layout.
    auto add_button = [&](const char* id, const char* caption, MWinButtonCallbackA callback) -> MWinButton*
    {
        MWinButton* b = RefusedForTests() ? nullptr
                                          : window->AddButton(id, MWIN_BUTTON_PUSH, m_popup_style.button_texbut,
                                                              caption, 0, button_y, bw, bh, callback, 0, 0);
        if (b) PopupApplyStyleToButton(b);
        return b;
    };
    // The assignment happens inside the test, so a button that was not asked for leaves its member
    // null, and the later code works from those members and not from the codes.
    if (first && !(m_popup_ok = add_button("OK", first == 2 ? "Yes" : "Ok", MWinPopupOkCB))) return false;
    if (second && !(m_popup_cancel = add_button("CANCEL", second == 2 ? "No" : "Cancel", MWinPopupCancelCB)))
        return false;
    if (third && !(m_popup_no = add_button("NO", "No", MWinPopupNoCB))) return false;

    // A lone OK or a lone Cancel answers to both the default and the escape key role. OK with
    // Cancel splits them, and Yes, No and Cancel has an escape button but no default. A Yes and No
    // popup gets neither, so it must be answered by choosing a button.
    if (first == 1 && !second && !third)
    {
        m_popup_ok->SetDefaultButtonForParentWindow();
        m_popup_ok->SetEscapeButtonForParentWindow();
    }
    if (second == 1 && !first && !third)
    {
        m_popup_cancel->SetDefaultButtonForParentWindow();
        m_popup_cancel->SetEscapeButtonForParentWindow();
    }
    if (first == 1 && second == 1 && !third) m_popup_ok->SetDefaultButtonForParentWindow();
    if (second == 1) m_popup_cancel->SetEscapeButtonForParentWindow();

    // Captions: the custom ones, else the standard ones in the current language.
    MWinButton* const by_slot[3] = {m_popup_ok, m_popup_cancel, m_popup_no};
    // A custom caption wins over the language tokens; the loop below skips the slots filled here.
    for (int i = 0; i < 3; i++)
        if (by_slot[i] && m_popup_captions[i][0]) by_slot[i]->SetCaption(m_popup_captions[i]);
    const bool languages = EngLanguagesGetNumLanguages() >= 1;
    const char* const plain[3] = {first == 2 ? "Yes" : "OK", second == 2 ? "No" : "Cancel", "No"};
    const char* const tokens[3] = {first == 2 ? "Popup_Yes" : "Popup_OK", second == 2 ? "Popup_No" : "Popup_Cancel",
                                   "Popup_No"};
    for (int i = 0; i < 3; i++)
    {
        // When languages are loaded but the token is unknown, neither branch runs and the button
        // keeps the English caption it was created with.
        if (!by_slot[i] || m_popup_captions[i][0]) continue;
        if (!languages)
            by_slot[i]->SetCaption(plain[i]);
        else if (EngLanguagesGetTokenNumForToken(tokens[i], 0, 0) >= 0)
            by_slot[i]->SetLanguageToken(tokens[i]);
    }

    // Fit the captions, shrink the row when it is wider than the box, and
    // centre it: OK or Yes, then No, then Cancel.
    MWinButton* row[4] = {nullptr, nullptr, nullptr, nullptr};
    int in_row = 0;
    for (MWinButton* b : {m_popup_ok, m_popup_no, m_popup_cancel})
        if (b) row[in_row++] = b;
    if (in_row > 0)
    {
        const float scale_x = 0.8f * m_popup_style.text_scale[0], scale_y = 0.8f * m_popup_style.text_scale[1];
        const float layout_scale = GetUIScale() > 0 ? GetUIScale() : 1;
        float widths[3] = {0, 0, 0};
        float sum = 0;
        for (int i = 0; i < in_row; i++)
        {
            row[i]->SetTextScale(scale_x, scale_y);
            // The caption is measured at the reduced scale just set, then given 15 units of
            // margin. The floor of 0.9 times the standard width keeps short captions pressable: 54
            // on the desktop.
            widths[i] = LineWidth(m_fonts, text_font, scale_x, scale_y, row[i]->GetCaption()) / layout_scale + 15;
            widths[i] = std::max(widths[i], 0.9f * bw);
            sum += widths[i];
        }
        if (sum + gaps > box_w && sum > 0)
        {
            // Just the buttons shrink, not the gaps. Three widths of 250 in a box of 600 with gaps
            // of 24 give a factor of 576 / 750 = 0.768, so 192 each. The floor still applies, so
            // very narrow boxes may not be met exactly.
            const float factor = (box_w - gaps) / sum;
            for (int i = 0; i < in_row; i++)
                widths[i] = std::max(widths[i] * factor, 0.9f * bw);
        }
        float x = gap;
        for (int i = 0; i < in_row; i++)
        {
            row[i]->SetPositionAndSize(x, button_y, widths[i], bh);
            x += widths[i] + gap;
        }
        // The array has four places for at most three buttons, so a null follows the last one; the
        // call passes no count.
        window->CenterGroupOfButtons(row, 1, 0);
    }

    // Captions are cleared at the end of a successful layout, so they do not leak into the next
    // popup. A failed layout returns earlier and keeps them.
    memset(m_popup_captions, 0, sizeof(m_popup_captions));
    return true;
}

// The last step of each opening. It alone changes the mouse setting and the menu and marks the
// popup as on, so a layout that fails before it has none of these to undo.
bool MWin::PopupCompleteSetup(MWinPopupFinishCB finish, void* user)
{
    if (m_popup_saved_activation != -1) DebugError(ENG_FN, "Internal Error (mwp_save_mouse_over_collections)");
    // With this setting left on, the pointer could activate the collections that were just
    // switched off behind the popup.
    m_popup_saved_activation = m_settings.activate_collection_under_mouse;
    m_settings.activate_collection_under_mouse = 0;
    m_popup_finish = finish;
    m_popup_user = user;
    m_popup_on = 1;
    // The change is remembered only when the menu was enabled, so closing does not enable one that
    // was off beforehand.
    if (EngMenuIsEnabled())
    {
        EngMenuDisable();
        m_popup_menu_disabled = 1;
    }
    ButtonsChanged();
    return true;
}

// A popup whose layout failed is taken away again, so that the screen behind
// it takes input and the next popup can open.
void MWin::PopupAbandon()
{
    // No finish callback is called here: the opener reports the failure through its return value.
    // When the collection itself could not be made there is nothing to remove, and the rest still
    // has to be undone.
    if (m_desktop && m_popup_collection) m_desktop->RemoveCollection(k_popup_collection);
    m_popup_collection = nullptr;
    m_popup_window = nullptr;
    m_popup_msg = m_popup_ok = m_popup_cancel = m_popup_no = m_popup_panel = m_popup_text_edit = nullptr;
    m_popup_text_buffer = nullptr;
    m_popup_panel_select = nullptr;
    if (m_desktop) m_desktop->SetDim(0);
    m_popup_on = 0;
    PopupRestoreCollections();
    ButtonsChanged();
}

// The common path of the button popups: collection, layout, then setup. It returns as soon as the
// popup is open and the answer arrives later through finish, so false means that finish will not
// be called.
bool MWin::PopupOpen(const char* caller, const char* title, const char* message, char first, char second, char third,
                     MWinPopupFinishCB finish, void* user)
{
    (void)caller;
    if (!PopupCreateCollection()) return false;
    if (!PopupSetupDefaultButtons(title, message, first, second, third, 0, 0, 0))
    {
        PopupAbandon();
        return false;
    }
    return PopupCompleteSetup(finish, user);
}

// A popup with a single OK button, which also serves as default and escape button. finish may be
// null when the answer does not matter.
bool MWin::PopupMessageCB(const char* title, const char* message, MWinPopupFinishCB finish, void* user)
{
    return PopupOpen(ENG_FN, title, message, 1, 0, 0, finish, user);
}

bool MWin::PopupMessageTitled(const char* title, const char* message)
{
    return PopupMessageCB(title, message, nullptr, nullptr);
}

bool MWin::PopupMessage(const char* message)
{
    return PopupMessageCB(nullptr, message, nullptr, nullptr);
}

// A null title is replaced by the translated word for an error, or by "Error" when there is no
// language or token. An empty title is passed on as it is and gives a popup without a title bar.
bool MWin::PopupErrorCB(const char* title, const char* message, MWinPopupFinishCB finish, void* user)
{
    if (!title)
    {
        const char* text = nullptr;
        if (EngLanguagesGetNumLanguages() >= 1 && EngLanguagesGetTokenNumForToken("Common_Error", 0, 0) >= 0)
            text = EngLanguagesGetString("Common_Error", 0);
        title = HasText(text) ? text : "Error";
    }
    return PopupOpenInErrorColour(title, message, finish, user);
}

bool MWin::PopupErrorTitled(const char* title, const char* message)
{
    return PopupErrorCB(title, message, nullptr, nullptr);
}

bool MWin::PopupError(const char* message)
{
    // An error popup without a title.
    return PopupOpenInErrorColour(nullptr, message, nullptr, nullptr);
}

// The error colour is meant for this popup: when it is refused (another one
// shows), the next popup must not come up in it.
bool MWin::PopupOpenInErrorColour(const char* title, const char* message, MWinPopupFinishCB finish, void* user)
{
    // The earlier value is put back instead of zero, so a colour requested before this call still
    // waits for its own popup.
    const EngInt8 before = m_popup_error_colour;
    PopupSetErrorColour();
    const bool opened = PopupMessageCB(title, message, finish, user);
    if (!opened) m_popup_error_colour = before;
    return opened;
}

// finish gets 1 for OK and 0 for Cancel.
bool MWin::PopupOkCancel(const char* title, const char* message, MWinPopupFinishCB finish, void* user)
{
    return PopupOpen(ENG_FN, title, message, 1, 1, 0, finish, user);
}

// The No here is the second button with another caption, so it reports 0 as Cancel does, and Yes
// reports 1.
bool MWin::PopupYesNo(const char* title, const char* message, MWinPopupFinishCB finish, void* user)
{
    return PopupOpen(ENG_FN, title, message, 2, 2, 0, finish, user);
}

// Here No is a button of its own and reports 2, while Cancel reports 0 and Yes 1. Code shared with
// PopupYesNo must therefore treat both 0 and 2 as possible answers for No.
bool MWin::PopupYesNoCancel(const char* title, const char* message, MWinPopupFinishCB finish, void* user)
{
    return PopupOpen(ENG_FN, title, message, 2, 1, 1, finish, user);
}

// Nothing in this popup can end it, so the caller has to close it, as PopupShowForTime and
// PopupShowNow do.
bool MWin::PopupNoButtons(const char* title, const char* message)
{
    return PopupOpen(ENG_FN, title, message, 0, 0, 0, nullptr, nullptr);
}

// Asks for a line of text, edited in the caller's own buffer. The buffer must stay valid until the
// popup closes and be readable over all of size, since the whole of it is saved. Anything but OK
// puts that copy back.
bool MWin::PopupGetText(const char* title, const char* message, char* text, int size, MWinPopupFinishCB finish,
                        void* user)
{
    if (!text)
    {
        DebugError(ENG_FN, "No text var.");
        return false;
    }
    if (size <= 0)
    {
        DebugError(ENG_FN, "No max len.");
        return false;
    }
    // A touch device types on its own full-screen keyboard.
    if (EngWhichDeviceGetKind() != 0) return PopupGetText_Mobile(title, message, text, size, finish, user);
    PopupGetTextSetOptions(0, 0, 0);
    const int o = PopupOrientation();
    const float bh = m_popup_sizes.button_height[o];
    if (!PopupCreateCollection()) return false;
    // Two button heights are reserved for the field, 60 on the desktop with its height of 30.
    if (!PopupSetupDefaultButtons(title, message, 1, 1, 0, 0, 0, 2 * bh))
    {
        PopupAbandon();
        return false;
    }
    // With a height of 30 the field starts at 50 below a message and at 20 without one, and 10
    // higher in both cases when there is no title.
    float y = HasText(message) ? bh + 20 : 20;
    if (!HasText(title)) y -= 10;
    const float w = m_popup_window->GivenArea().w - 40;
    MWinButton* edit = RefusedForTests()
                           ? nullptr
                           : m_popup_window->AddButton("TEXTEDIT", MWIN_BUTTON_TEXT_EDIT, m_popup_style.button_texbut,
                                                       "", -1, y, w, bh, MWinPopupTextEditCB, 0, 0);
    if (!edit)
    {
        PopupAbandon();
        return false;
    }
    PopupApplyStyleToButton(edit);
    // The caption comes from the buffer within its size: the caller's text
    // need not end inside it.
    edit->TextEditRegisterStringVariable(text, size);
    m_popup_text_edit = edit;
    if (!PopupCompleteSetup(finish, user)) return false;
    // The buffer is recorded after the setup has succeeded, so PopupFinish touches the caller's
    // text only for a popup that really opened.
    m_popup_text_buffer = text;
    m_popup_text_size = size;
    // The full size is copied, including what follows the terminator; PopupFinish compares this
    // length before it writes back.
    m_popup_text_original.assign(text, (size_t)size);
    edit->TextEditMoveCursorToButtonAndTurnOnEditing();
    return true;
}

// Shows a list of entries with Cancel and, if with_ok is set, OK. The integer that selection
// points to is registered with the panel, so it must outlive the popup. user goes to both select
// and finish.
bool MWin::PopupPanel(const char* title, const char* message, int num_entries, int per_page, float panel_w,
                      float panel_h, MWinPopupPanelTextCB entry_text, char with_ok, int** selection,
                      MWinPopupPanelSelectCB select, MWinPopupFinishCB finish, void* user)
{
    if (!selection || !*selection)
    {
        DebugError(ENG_FN, "No panel sel val");
        return false;
    }
    if (!PopupCreateCollection()) return false;
    const int o = PopupOrientation();
    const float saved_min = m_popup_sizes.min_width[o];
    // The layout reads the box width from the sizes, so the panel's width is lent to it for one
    // call. It is restored before the result is checked, so a failure cannot leave it behind.
    m_popup_sizes.min_width[o] = panel_w + 10;
    const bool laid_out = PopupSetupDefaultButtons(title, message, with_ok ? 1 : 0, 1, 0, 0, 0, panel_h + 10);
    m_popup_sizes.min_width[o] = saved_min;
    if (!laid_out)
    {
        PopupAbandon();
        return false;
    }
    MWinButton* panel = RefusedForTests()
                            ? nullptr
                            : m_popup_window->AddButton("PANEL", MWIN_BUTTON_PANEL, m_popup_style.button_texbut, "", -1,
                                                        10, panel_w, panel_h, MWinPopupPanelCB, 0, 0);
    if (!panel)
    {
        PopupAbandon();
        return false;
    }
    PopupApplyStyleToButton(panel);
    panel->SetBackTexButToTexBut("MWIN_TEXBUT_DEFAULT");
    panel->SetContext(user);
    panel->PanelSetStringsCallback(num_entries, per_page, entry_text, nullptr);
    panel->PanelRegisterIntVariable(*selection, 0);
    m_popup_panel = panel;
    m_popup_panel_select = select;
    return PopupCompleteSetup(finish, user);
}

// Shows a message and returns only after it is gone. A popup already open is closed first, and its
// finish callback is not called.
bool MWin::PopupShowForTime(const char* title, const char* message, double seconds, char fade)
{
    PopupTurnOff();
    if (!PopupNoButtons(title, message)) return false;
    // The two fades take 0.1 seconds each, so a time of 0.2 or less would leave nothing for the
    // steady part.
    if (!fade || seconds <= 0.2)
    {
        EngMiscRenderFrameNow(1, 0);
        EngMiscRenderFrameNow(1, 0);
        EngMiscWaitForSeconds(seconds);
    }
    else
    {
        const double fade_time = 0.1;
        auto fade_alpha = [&](bool in)
        {
            const double start = EngMainUpdateTime();
            for (;;)
            {
                // The alpha follows the clock and not the frame count. After 0.025 seconds, 0.075
                // remain: fading in gives 0.25 and fading out 0.75. The clamp holds the value in
                // range if the clock steps back.
                const double remaining = fade_time - (EngMainUpdateTime() - start);
                if (remaining <= 0) break;
                float alpha = (float)(in ? 1 - remaining / fade_time : remaining / fade_time);
                alpha = std::min(1.0f, std::max(0.0f, alpha));
                PopupSetAlpha(alpha);
                EngMiscRenderFrameNow(1, 0);
            }
        };
        // PopupSetAlpha does not reach the desktop's dimming, which would otherwise stay at full
        // strength through the fade.
        if (m_desktop) m_desktop->SetDim(0);
        PopupSetAlpha(0);
        fade_alpha(true);
        // The loop ends before it draws the final value, so full opacity is set explicitly.
        PopupSetAlpha(1);
        EngMiscRenderFrameNow(1, 0);
        // One second in all is 0.1 in, 0.8 steady and 0.1 out.
        EngMiscWaitForSeconds(seconds - 0.2);
        fade_alpha(false);
    }
    PopupCloseCollection();
    if (eng_main_program) eng_main_program->RequestRenderTwice();
    return true;
}

// Draws a message and closes the popup again straight away, for use before work that blocks the
// program. Unlike PopupShowForTime it leaves an open popup alone and returns false.
bool MWin::PopupShowNow(const char* title, const char* message)
{
    if (!PopupNoButtons(title, message)) return false;
    EngMiscRenderFrameNow(1, 0);
    EngMiscRenderFrameNow(1, 0);
    PopupCloseCollection();
    return true;
}

// ---------------------------------------------------------------- closing

void MWin::PopupRestoreCollections()
{
    if (m_desktop)
    {
        // The collection comes first and then those of its windows that were active; windows that
        // were inactive before stay so. Ids no longer found are skipped.
        for (const std::string& id : m_popup_active_collections)
        {
            MWinCollection* c = m_desktop->GetCollectionFromID(id.c_str(), 0);
            if (!c) continue;
            c->Activate();
            for (const auto& pair : m_popup_active_windows)
            {
                if (pair.first != id) continue;
                MWinWindow* w = c->GetWindowFromID(pair.second.c_str(), 0);
                if (w) w->Activate();
            }
        }
    }
    // Cleared even without a desktop, so that an old record cannot be applied after the next
    // popup.
    m_popup_active_collections.clear();
    m_popup_active_windows.clear();
}

// Takes the popup away and puts back the mouse setting, the menu and the collections. It clears
// the finish callback without calling it; PopupFinish is the one that reports. Without a desktop
// it returns false and changes nothing.
bool MWin::PopupCloseCollection()
{
    if (!m_desktop)
    {
        DebugError(ENG_FN, "No desktop");
        return false;
    }
    if (m_popup_collection) m_desktop->RemoveCollection(k_popup_collection);
    m_popup_collection = nullptr;
    m_popup_window = nullptr;
    m_popup_msg = m_popup_ok = m_popup_cancel = m_popup_no = m_popup_panel = m_popup_text_edit = nullptr;
    m_popup_text_buffer = nullptr;
    m_popup_panel_select = nullptr;
    m_desktop->SetDim(0);
    if (m_popup_saved_activation == -1)
        DebugError(ENG_FN, "Internal Error (mwp_save_mouse_over_collections)");
    else
        m_settings.activate_collection_under_mouse = m_popup_saved_activation;
    m_popup_saved_activation = -1;
    // The menu comes back only if PopupCompleteSetup disabled it.
    if (m_popup_menu_disabled == 1)
    {
        EngMenuEnable();
        m_popup_menu_disabled = -1;
    }
    m_popup_on = 0;
    PopupRestoreCollections();
    m_popup_finish = nullptr;
    m_popup_user = nullptr;
    SetRenderNeeded();
    return true;
}

// Closes the popup without an answer: finish is not called and edited text is not put back.
// Returns false when no popup is on.
bool MWin::PopupTurnOff()
{
    if (!m_popup_on) return false;
    return PopupCloseCollection();
}

// Ends the popup with an answer: 1 for OK or Yes, 0 for Cancel or the No of a two-button popup, 2
// for the separate No.
void MWin::PopupFinish(char result)
{
    if (!m_popup_on && !m_popup_collection) return;
    // Closing clears these members, so they are copied first. The callback runs last, when the
    // popup is completely gone, which lets it open the next one.
    const MWinPopupFinishCB finish = m_popup_finish;
    void* user = m_popup_user;
    char* text = m_popup_text_buffer;
    const int size = m_popup_text_size;
    const std::string original = m_popup_text_original;
    // OK while the field still edits takes what it holds.
    if (text && result == 1 && m_popup_text_edit && m_popup_text_edit->TextEditIsEditing())
        EngSafeStrcpy(text, m_popup_text_edit->TextEditGetTextOrEmpty(), size);
    if (!PopupCloseCollection()) return;
    // Anything but OK gives the caller's text back as it was.
    if (text && result != 1 && (int)original.size() == size) memcpy(text, original.data(), (size_t)size);
    if (finish) finish(this, result, user);
}

// While events are being dispatched the result is only noted, because closing would remove the
// window whose button is still being handled. The first answer wins: if OK and then Cancel arrive
// in one dispatch, the 1 stays.
void MWin::PopupButtonPressed(char result)
{
    if (m_dispatching > 0)
    {
        if (m_popup_pending_result == -1) m_popup_pending_result = result;
        return;
    }
    PopupFinish(result);
}

void MWin::PopupTextEditEvent(_MWinButtonCallbackInfo* info)
{
    if (!info || info->text_edit_result != 1) return;
    // The finished entry is sent on as a press of OK, so it takes the same route through
    // MWinPopupOkCB as a click.
    if (m_popup_window && m_popup_ok) m_popup_window->SendButtonCallCallbackMessage(m_popup_ok, 1);
}

// Panel event 1 acts as a press of OK and does nothing in a panel popup that has no OK button.
// Other events pass the panel position to the select callback and leave the popup open.
void MWin::PopupPanelEvent(_MWinButtonCallbackInfo* info)
{
    if (!info) return;
    if (info->panel_event == 1)
    {
        if (m_popup_window && m_popup_ok) m_popup_window->SendButtonCallCallbackMessage(m_popup_ok, 1);
        return;
    }
    if (m_popup_panel_select) m_popup_panel_select(this, info->panel_position, m_popup_user);
}

// ---------------------------------------------------------------- button handlers

void MWinPopupOkCB(MWin* mwin, _MWinButtonCallbackInfo*, int, int)
{
    // These handlers turn a button into its result number; finish callbacks and PopupFinish depend
    // on 1 meaning acceptance.
    if (mwin) mwin->PopupButtonPressed(1);
}

// Also serves the No of PopupYesNo, which is the second button.
void MWinPopupCancelCB(MWin* mwin, _MWinButtonCallbackInfo*, int, int)
{
    if (mwin) mwin->PopupButtonPressed(0);
}

// Used only for the third button, so that No and Cancel can be told apart.
void MWinPopupNoCB(MWin* mwin, _MWinButtonCallbackInfo*, int, int)
{
    if (mwin) mwin->PopupButtonPressed(2);
}

void MWinPopupTextEditCB(MWin* mwin, _MWinButtonCallbackInfo* info, int, int)
{
    if (mwin) mwin->PopupTextEditEvent(info);
}

void MWinPopupPanelCB(MWin* mwin, _MWinButtonCallbackInfo* info, int, int)
{
    if (mwin) mwin->PopupPanelEvent(info);
}

namespace
{
// The base knows the root only as the host of its questions; every such host
// is a root.
MWin* RootOf(VariousUiHost* ui)
{
    return static_cast<MWin*>(ui);
}
bool VariousIsOn(VariousUiHost* ui)
{
    return RootOf(ui)->IsOn() != 0;
}
bool VariousIsPopupOn(VariousUiHost* ui)
{
    return RootOf(ui)->IsPopupOn();
}
// The base asks one question at a time; its answer goes back through here.
struct
{
    // Holds the asker's callback while its popup is open, because the base's callback type differs
    // from the popup's own and VariousAnswered stands between them.
    VariousPopupFinishCB finish;
    void* user;
} g_various_question = {};
void VariousAnswered(MWin* mwin, char result, void*)
{
    VariousPopupFinishCB finish = g_various_question.finish;
    void* user = g_various_question.user;
    // Emptied before the callback runs, so a callback that asks the next question does not have
    // its new record wiped.
    g_various_question = {};
    if (finish) finish(mwin, result, user);
}
bool VariousOkCancel(VariousUiHost* ui, const char* message, VariousPopupFinishCB finish, void* user)
{
    // The record is replaced before opening and put back on refusal. A second question asked while
    // a popup shows is refused, and the first one still gets its answer.
    const auto waiting = g_various_question;
    g_various_question = {finish, user};
    if (RootOf(ui)->PopupOkCancel(nullptr, message, VariousAnswered, nullptr)) return true;
    g_various_question = waiting;
    return false;
}
bool VariousShowNow(VariousUiHost* ui, const char* message)
{
    return RootOf(ui)->PopupShowNow(nullptr, message);
}
} // namespace

// Gives the base its way to the popups, so it can ask and notify without knowing MWin. The
// functions are listed by position and must keep the order of the fields in VariousUiHooks.
void MWinInstallVariousHooks()
{
    VariousUiHooks hooks = {VariousIsOn, VariousIsPopupOn, VariousOkCancel, VariousShowNow};
    VariousSetUiHooks(&hooks);
}
