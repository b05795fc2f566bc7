/*
 * Builds a screen's collection, window and buttons from constant tables and leaves the pointers in
 * storage that the derived class owns. CreateCollection runs through AddCollectionToDesktop and
 * AddWindowToCollection to AddButtonsToWindow, where each row's kind picks the toolkit call that
 * makes it. The titled-page path builds from the Normal table only and shares MakeWindow and
 * AddButtonsToWindow with the first path. Failures are logged and show up as null pointers or
 * false results, so a screen can exist with some of its buttons missing. The typed getters check a
 * button's kind before they cast it.
 */
#include "ScreenLayouts.h"

#include <cstring>

#include "EngDebug.h"
#include "EngMemory.h"
#include "GameRegistry.h"
#include "MWin.h"
#include "MWinDesktop.h"
#include "MWinScreens.h"
#include "MWinColour.h"
#include "MWinFrameButton.h"
#include "MWinGraph.h"
#include "MWinScriptButton.h"
#include "MWinScrollbar.h"
#include "MWinTabPanel.h"
#include "MWinWindow.h"

ScreenLayoutController::ScreenLayoutController(const _ScreenDef* def, MWinCollection** collection, MWinWindow** window,
                                               MWinButton** buttons)
    : m_def(def), m_collection(collection), m_window(window), m_buttons(buttons)
{
    // ClearPointers is virtual, but during construction this class's own version runs, not an
    // override in a derived class.
    ClearPointers();
}

// Only forgets the pointers; the toolkit objects are not destroyed here. The button array must
// have room for num_members entries, since the loop trusts that count.
void ScreenLayoutController::ClearPointers()
{
    *m_collection = nullptr;
    *m_window = nullptr;
    for (int i = 0; i < m_def->num_members; i++)
        m_buttons[i] = nullptr;
}

MWinButton* ScreenLayoutController::GetButton(int member) const
{
    // A member out of range gives the same null as a row that could not be made, so one null test
    // by the caller covers both cases.
    if (member < 0 || member >= m_def->num_members) return nullptr;
    return m_buttons[member];
}

// Falls back to the Normal table: layout 7, or layout 3 on a screen whose slot 3 is null, gives
// tables[0].
const _ScreenTable* ScreenLayoutController::TableFor(int layout) const
{
    if (layout < 0 || layout >= SCREEN_NUM_LAYOUTS || !m_def->tables[layout]) return m_def->tables[0];
    return m_def->tables[layout];
}

void ScreenLayoutController::SetScreensVar(MWinScreens* screens)
{
    // The null test stands first, so GetMWin is not called on missing screens. Both asserts come
    // before SetScreens takes the pointer.
    DebugAssert(screens != nullptr && screens->GetMWin() != nullptr, ENG_FN, "%s", "");
    DebugAssert(screens != nullptr, "MWinCollectionController::SetScreens", "%s", "");
    SetScreens(screens);
    // The game is needed: the root's game, asked without the quiet flag.
    m_game = GameRegistryOf(m_mwinp->GetHost(0));
}

void ScreenLayoutController::SetScreens(MWinScreens* screens)
{
    // The base class takes the screens first, because m_host is read straight after.
    MWinCollectionController::SetScreens(screens);
    m_game = GameRegistryOf(m_host);
}

// Returns 1 as soon as the collection exists, even when its window or some rows failed; test
// GetWindow to learn whether there is something to show.
char ScreenLayoutController::CreateCollection(MWin* mwin)
{
    if (!mwin)
    {
        DebugError(ENG_FN, "No mwinp");
        return 0;
    }
    return AddCollectionToDesktop(mwin, mwin->GetDesktop()) != nullptr;
}

MWinCollection* ScreenLayoutController::AddCollectionToDesktop(MWin* mwin, MWinDesktop* desktop)
{
    *m_collection = nullptr;
    if (!mwin)
    {
        DebugError(ENG_FN, "No mwinp");
        return nullptr;
    }
    if (!desktop) desktop = mwin->GetDesktop();
    if (!desktop)
    {
        DebugError(ENG_FN, "Could not get default desktop");
        return nullptr;
    }
    MWinCollection* collection = desktop->AddCollection(m_def->collection);
    if (!collection)
    {
        DebugError(ENG_FN, "Could not create collection <%s>", m_def->collection);
        return nullptr;
    }
    const int layout = mwin->GetCurrentLayout();
    // AddWindowToCollection sets the layout again after its own fallback. With current layout 3
    // and no table for it, the collection gets 3 here and ends on 0.
    collection->SetScreenLayout(layout);
    // The result is not looked at: when the window fails the collection is still stored and
    // returned, with GetWindow null.
    AddWindowToCollection(collection, layout);
    *m_collection = collection;
    return collection;
}

namespace
{
// Window records may hold null texts; the copies in FillWindowInfo get an empty string instead.
const char* Text(const char* text)
{
    return text ? text : "";
}
} // namespace

// The guard behind the typed getters' static_casts: a button of another kind comes back as null
// instead of being treated as the wrong class.
MWinButton* ScreenLayoutController::TypedMember(int member, _MWinButtonType kind) const
{
    MWinButton* button = GetButton(member);
    return button && button->GetType() == kind ? button : nullptr;
}

MWinHorzScrollbar* ScreenLayoutController::GetHorzScrollbar(int member) const
{
    return static_cast<MWinHorzScrollbar*>(TypedMember(member, MWIN_BUTTON_HORZ_SCROLLBAR));
}

MWinColour* ScreenLayoutController::GetColourButton(int member) const
{
    return static_cast<MWinColour*>(TypedMember(member, MWIN_BUTTON_COLOUR));
}

MWinFrameButton* ScreenLayoutController::GetFrameButton(int member) const
{
    return static_cast<MWinFrameButton*>(TypedMember(member, MWIN_BUTTON_FRAME));
}

MWinScriptButton* ScreenLayoutController::GetScriptButton(int member) const
{
    return static_cast<MWinScriptButton*>(TypedMember(member, MWIN_BUTTON_SCRIPT));
}

MWinTabPanel* ScreenLayoutController::GetTabPanel(int member) const
{
    return static_cast<MWinTabPanel*>(TypedMember(member, MWIN_BUTTON_TAB_PANEL));
}

MWinGraph* ScreenLayoutController::GetGraph(int member) const
{
    return static_cast<MWinGraph*>(TypedMember(member, MWIN_BUTTON_GRAPH));
}

void ScreenLayoutController::FillWindowInfo(const _ScreenTable* table, const _ScreenWindow& window,
                                            _MWinWindowCreateInfo* info) const
{
    // Fields that the record does not cover start as zero, since the caller passes an
    // uninitialised structure.
    memset(info, 0, sizeof(*info));
    info->type = window.kind;
    info->x = table->x;
    info->y = table->y;
    info->w = table->w;
    info->h = table->h;
    info->drag_mode = window.drag_mode;
    info->has_hide_button = window.has_hide_button;
    info->has_extra_button = window.has_extra_button;
    info->has_title_bar = window.has_title_bar;
    // Each copy is given the size of its own destination field, so keep the two names in step when
    // adding a text.
    EngSafeStrcpy(info->title, Text(window.title), sizeof(info->title));
    EngSafeStrcpy(info->bg_texbut, Text(window.bg_texbut), sizeof(info->bg_texbut));
    EngSafeStrcpy(info->title_texbut, Text(window.title_texbut), sizeof(info->title_texbut));
    EngSafeStrcpy(info->font, Text(window.font), sizeof(info->font));
    EngSafeStrcpy(info->hide_caption, Text(window.hide_caption), sizeof(info->hide_caption));
    EngSafeStrcpy(info->hide_texbut, Text(window.hide_texbut), sizeof(info->hide_texbut));
    EngSafeStrcpy(info->extra_caption, Text(window.extra_caption), sizeof(info->extra_caption));
    EngSafeStrcpy(info->extra_texbut, Text(window.extra_texbut), sizeof(info->extra_texbut));
    EngSafeStrcpy(info->title_token, Text(window.title_token), sizeof(info->title_token));
    EngSafeStrcpy(info->hide_token, Text(window.hide_token), sizeof(info->hide_token));
    EngSafeStrcpy(info->extra_token, Text(window.extra_token), sizeof(info->extra_token));
}

MWinWindow* ScreenLayoutController::MakeWindow(MWinCollection* collection, const _ScreenTable* table,
                                               const _ScreenWindow& record)
{
    _MWinWindowCreateInfo info;
    FillWindowInfo(table, record, &info);
    MWinWindow* window = collection->AddWindow(m_def->window, &info);
    if (!window)
    {
        DebugError(ENG_FN, "Could not add window");
        return nullptr;
    }
    // FillWindowInfo does not carry the title's colour, scale and alignment, so they can be set
    // only once the window exists.
    window->SetTitleTextColour(record.title_r, record.title_g, record.title_b, record.title_a);
    window->SetTitleTextScale(record.title_scale_x, record.title_scale_y);
    window->SetTitleTextAlign(record.title_align);
    window->SetVirtualScrollSize(0, 0);
    return window;
}

MWinWindow* ScreenLayoutController::AddTitledPageWithRows(MWin* mwin)
{
    MWinWindow* window = AddTitledWindowCollection(mwin, nullptr, nullptr);
    if (!window) return nullptr;
    // Layout 0 matches the Normal table that AddTitledWindowCollection made the window from.
    if (!AddButtonsToWindow(window, 0)) DebugError(ENG_FN, "Could not add buttons to window");
    window->SetController(this);
    return window;
}

MWinWindow* ScreenLayoutController::AddTitledWindowCollection(MWin* mwin, const char* title, const char* hide_caption)
{
    // Clearing comes before the checks, so a failed call leaves no pointers from an earlier build.
    ClearPointers();
    MWinDesktop* desktop = mwin ? mwin->GetDesktop() : nullptr;
    if (!desktop)
    {
        DebugError(ENG_FN, "No mwinp");
        return nullptr;
    }
    MWinCollection* collection = desktop->AddCollection(m_def->collection);
    if (!collection)
    {
        DebugError(ENG_FN, "Could not create collection <%s>", m_def->collection);
        return nullptr;
    }
    // Only the desktop table is built on this platform; every layout uses it.
    const _ScreenTable* table = TableFor(0);
    // The collection is told the root's current layout although the Normal table is used.
    // AddWindowToCollection differs: it sets the layout whose table it builds.
    collection->SetScreenLayout(mwin->GetCurrentLayout());
    // Works on a copy, because the table's record is constant and the title and hide caption may
    // be replaced below.
    _ScreenWindow record;
    if (table->window)
        record = *table->window;
    else
    {
        // Fields not set here keep the structure's defaults; the title is white because its red,
        // green and blue default to 1, with only the alpha lowered.
        record.kind = m_def->window_kind;
        record.has_hide_button = 1;
        record.has_title_bar = 1;
        record.title_texbut = m_def->title_texbut;
        record.bg_texbut = m_def->bg_texbut;
        record.font = "Main";
        record.hide_texbut = m_def->hide_texbut;
        record.title_a = 0.7f;
        record.title_align = 1;
    }
    if (title) record.title = title;
    if (hide_caption) record.hide_caption = hide_caption;
    MWinWindow* window = MakeWindow(collection, table, record);
    // The members are stored only after this test, so collection and window are either both set or
    // both null.
    if (!window) return nullptr;
    *m_collection = collection;
    *m_window = window;
    return window;
}

MWinWindow* ScreenLayoutController::AddWindowToCollection(MWinCollection* collection, int layout)
{
    *m_window = nullptr;
    // The number itself is corrected, not just the table, because it is also given to
    // SetScreenLayout and AddButtonsToWindow. Layout 2 without a table becomes 0 in all three
    // places.
    if (layout < 0 || layout >= SCREEN_NUM_LAYOUTS || !m_def->tables[layout]) layout = 0;
    const _ScreenTable* table = TableFor(layout);
    if (!collection || !table)
    {
        DebugError(ENG_FN, "Could not add window");
        return nullptr;
    }
    _ScreenWindow record;
    if (table->window)
        record = *table->window;
    else
    {
        // The flags for the title bar, hide button and extra button stay at their default 0, which
        // makes this the plain window; the titled path turns the first two on.
        record.kind = m_def->window_kind;
        record.title_texbut = m_def->title_texbut;
        record.bg_texbut = m_def->bg_texbut;
        record.hide_texbut = m_def->hide_texbut;
    }
    collection->SetScreenLayout(layout);
    MWinWindow* window = MakeWindow(collection, table, record);
    if (!window) return nullptr;
    // A failed row does not undo the window: the controller is still attached and the pointer
    // stored.
    if (!AddButtonsToWindow(window, layout)) DebugError(ENG_FN, "Could not add buttons to window");
    window->SetController(this);
    *m_window = window;
    return window;
}

namespace
{
// The adder of a row's kind: the kinds with classes of their own have theirs.
MWinButton* AddRow(MWinWindow* window, const _ScreenRow& row)
{
    // These kinds must agree with the ones the typed getters test, since the getters cast to the
    // class made here. A new kind with its own class needs both a case here and a getter.
    switch (row.kind)
    {
    case MWIN_BUTTON_HORZ_SCROLLBAR:
        return window->AddHorzScrollbar(row.id, row.texbut, row.caption, row.x, row.y, row.w, row.h);
    case MWIN_BUTTON_COLOUR:
        return window->AddColour(row.id, row.texbut, row.caption, row.x, row.y, row.w, row.h);
    case MWIN_BUTTON_FRAME:
        return window->AddFrameButton(row.id, row.texbut, row.caption, row.x, row.y, row.w, row.h);
    // Script buttons and tab panels take no caption and graphs take no texture button, so those
    // values in their rows have no effect.
    case MWIN_BUTTON_SCRIPT:
        return window->AddScriptButton(row.id, row.texbut, row.x, row.y, row.w, row.h);
    case MWIN_BUTTON_TAB_PANEL:
        return window->AddTabPanel(row.id, row.texbut, row.x, row.y, row.w, row.h);
    case MWIN_BUTTON_GRAPH:
        return window->AddGraph(row.id, row.caption, row.x, row.y, row.w, row.h);
    default:
        return window->AddButton(row.id, row.kind, row.texbut, row.caption, row.x, row.y, row.w, row.h);
    }
}
} // namespace

bool ScreenLayoutController::AddButtonsToWindow(MWinWindow* window, int layout)
{
    const _ScreenTable* table = TableFor(layout);
    // A pass of its own before the window test, so even a null window leaves no old buttons in
    // this layout's members. Members without a row in this layout keep what they had.
    for (int i = 0; table && i < table->num_rows; i++)
    {
        const int member = table->rows[i].member;
        if (member >= 0 && member < m_def->num_members) m_buttons[member] = nullptr;
    }
    if (!window)
    {
        DebugError(ENG_FN, "No window");
        return false;
    }
    bool ok = true;
    for (int i = 0; table && i < table->num_rows; i++)
    {
        const _ScreenRow& row = table->rows[i];
        // An ID the toolkit cannot keep whole would name no control.
        MWinButton* button = row.id && strlen(row.id) < MWIN_ID_SIZE ? AddRow(window, row) : nullptr;
        // Stored before the failure test, so a failed row leaves null. When two rows share a
        // member, the later row's result stands.
        if (row.member >= 0 && row.member < m_def->num_members) m_buttons[row.member] = button;
        if (!button)
        {
            // One bad row does not stop the others; the failure is reported once after the loop.
            ok = false;
            continue;
        }
        button->SetFont(row.font);
        button->SetTextColour(row.text_r, row.text_g, row.text_b, row.text_a);
        button->SetTextScale(row.scale_x, row.scale_y);
        button->SetTextAlign((_MWinTextAlign)row.align);
        // An empty token counts as none, and the caption given to AddRow stays in use.
        if (row.token && row.token[0]) button->SetLanguageToken(row.token);
        if (row.has_colour) button->SetColour(row.r, row.g, row.b, row.a);
        if (row.hidden) button->Hide();
    }
    if (!ok) DebugError(ENG_FN, "Could not add button(s) to window");
    return ok;
}
