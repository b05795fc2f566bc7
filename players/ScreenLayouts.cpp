#include "ScreenLayouts.h"

#include <cstring>

#include "EngDebug.h"
#include "EngMemory.h"
#include "MWin.h"
#include "MWinDesktop.h"
#include "MWinScreens.h"
#include "MWinWindow.h"

ScreenLayoutController::ScreenLayoutController(const _ScreenDef* def, MWinCollection** collection,
                                               MWinWindow** window, MWinButton** buttons)
    : m_def(def), m_collection(collection), m_window(window), m_buttons(buttons)
{
    ClearPointers();
}

void ScreenLayoutController::ClearPointers()
{
    *m_collection = nullptr;
    *m_window = nullptr;
    for (int i = 0; i < m_def->num_members; i++) m_buttons[i] = nullptr;
}

MWinButton* ScreenLayoutController::GetButton(int member) const
{
    if (member < 0 || member >= m_def->num_members) return nullptr;
    return m_buttons[member];
}

const _ScreenTable* ScreenLayoutController::TableFor(int layout) const
{
    if (layout < 0 || layout >= SCREEN_NUM_LAYOUTS || !m_def->tables[layout]) return m_def->tables[0];
    return m_def->tables[layout];
}

void ScreenLayoutController::SetScreensVar(MWinScreens* screens)
{
    DebugAssert(screens != nullptr && screens->GetMWin() != nullptr, ENG_FN, "%s", "");
    DebugAssert(screens != nullptr, "MWinCollectionController::SetScreens", "%s", "");
    SetScreens(screens);
    // The game is needed: the root's game, asked without the quiet flag.
    m_game = m_mwinp->GetGame(0);
}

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
    collection->SetScreenLayout(layout);
    AddWindowToCollection(collection, layout);
    *m_collection = collection;
    return collection;
}

MWinWindow* ScreenLayoutController::AddTitledWindowCollection(MWin* mwin, const char* title, const char* hide_caption)
{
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
    collection->SetScreenLayout(mwin->GetCurrentLayout());
    _MWinWindowCreateInfo info;
    memset(&info, 0, sizeof(info));
    info.type = m_def->window_kind;
    info.x = table->x;
    info.y = table->y;
    info.w = table->w;
    info.h = table->h;
    info.has_hide_button = 1;
    info.has_title_bar = 1;
    EngSafeStrcpy(info.title, title, sizeof(info.title));
    EngSafeStrcpy(info.title_texbut, m_def->title_texbut, sizeof(info.title_texbut));
    EngSafeStrcpy(info.bg_texbut, m_def->bg_texbut, sizeof(info.bg_texbut));
    EngSafeStrcpy(info.font, "Main", sizeof(info.font));
    EngSafeStrcpy(info.hide_caption, hide_caption, sizeof(info.hide_caption));
    EngSafeStrcpy(info.hide_texbut, m_def->hide_texbut, sizeof(info.hide_texbut));
    MWinWindow* window = collection->AddWindow(m_def->window, &info);
    if (!window)
    {
        DebugError(ENG_FN, "Could not add window");
        return nullptr;
    }
    window->SetTitleTextColour(1, 1, 1, 0.7f);
    window->SetTitleTextScale(1, 1);
    window->SetTitleTextAlign(1);
    window->SetVirtualScrollSize(0, 0);
    *m_collection = collection;
    *m_window = window;
    return window;
}

MWinWindow* ScreenLayoutController::AddWindowToCollection(MWinCollection* collection, int layout)
{
    *m_window = nullptr;
    if (layout < 0 || layout >= SCREEN_NUM_LAYOUTS || !m_def->tables[layout]) layout = 0;
    const _ScreenTable* table = TableFor(layout);
    if (!collection || !table)
    {
        DebugError(ENG_FN, "Could not add window");
        return nullptr;
    }
    _MWinWindowCreateInfo info;
    memset(&info, 0, sizeof(info));
    info.type = m_def->window_kind;
    info.x = table->x;
    info.y = table->y;
    info.w = table->w;
    info.h = table->h;
    EngSafeStrcpy(info.title_texbut, m_def->title_texbut, sizeof(info.title_texbut));
    EngSafeStrcpy(info.bg_texbut, m_def->bg_texbut, sizeof(info.bg_texbut));
    EngSafeStrcpy(info.font, "MWIN_FONT_DEFAULT", sizeof(info.font));
    EngSafeStrcpy(info.hide_texbut, m_def->hide_texbut, sizeof(info.hide_texbut));
    collection->SetScreenLayout(layout);
    MWinWindow* window = collection->AddWindow(m_def->window, &info);
    if (!window)
    {
        DebugError(ENG_FN, "Could not add window");
        return nullptr;
    }
    window->SetTitleTextColour(1, 1, 1, 1);
    window->SetTitleTextScale(1, 1);
    window->SetTitleTextAlign(0);
    window->SetVirtualScrollSize(0, 0);
    if (!AddButtonsToWindow(window, layout)) DebugError(ENG_FN, "Could not add buttons to window");
    window->SetController(this);
    *m_window = window;
    return window;
}

bool ScreenLayoutController::AddButtonsToWindow(MWinWindow* window, int layout)
{
    const _ScreenTable* table = TableFor(layout);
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
        MWinButton* button =
            row.id && strlen(row.id) < MWIN_ID_SIZE
                ? window->AddButton(row.id, row.kind, row.texbut, row.caption, row.x, row.y, row.w, row.h)
                : nullptr;
        if (row.member >= 0 && row.member < m_def->num_members) m_buttons[row.member] = button;
        if (!button)
        {
            ok = false;
            continue;
        }
        button->SetFont(row.font);
        button->SetTextColour(row.text_r, row.text_g, row.text_b, row.text_a);
        button->SetTextScale(row.scale_x, row.scale_y);
        button->SetTextAlign((_MWinTextAlign)row.align);
        if (row.has_colour) button->SetColour(row.r, row.g, row.b, row.a);
        if (row.hidden) button->Hide();
    }
    if (!ok) DebugError(ENG_FN, "Could not add button(s) to window");
    return ok;
}

const _ScreenRow k_empty_page_rows[2] = {
    {0, "Back", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Back", 270, 300, 100, 30, "Main", 1, 1, 1, 0.7f, 1, 1.1f, 1,
     0, 0, 0, 0, 0, 0},
    {1, "Note", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "This page is not available yet.", 70, 200, 500, 40, "Main", 1,
     1, 1, 0.8f, 1.2f, 1.3f, 1, 0, 0, 0, 0, 0, 0}};

EmptyPageController::EmptyPageController(const _ScreenDef* def, MWinScreens* screens)
    : ScreenLayoutController(def, &m_own_collection, &m_own_window, m_own_buttons)
{
    if (screens) SetScreensVar(screens);
}

void EmptyPageController::StartingCB(void*)
{
    if (MWinButton* back = GetButton(0)) back->SetEscapeButtonForParentWindow();
}

char EmptyPageController::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    if (!button || button != GetButton(0)) return 0;
    Leave();
    return 1;
}

void EmptyPageController::Leave()
{
    if (m_screens) m_screens->GoBack();
}
