// Game: the table's layout values and the toolkit's settings that follow the
// screen layout.
#include <new>

#include "Cribbage.h"
#include "CribbageMWinSkin.h"
#include "EngDebug.h"
#include "EngWindow.h"
#include "EngMain.h"
#include "Game.h"
#include "GameLayout.h"
#include "GenClass.h"
#include "LayoutsCollectionController.h"
#include "MWin.h"
#include "MWinDesktop.h"
#include "MWinScreens.h"

void Game::UpdatePlatformVars()
{
    MWin* mwin = GetMWin();
    LayoutsCollectionController* layouts = new (std::nothrow) LayoutsCollectionController(mwin->PeekScreens());
    if (!layouts || !layouts->CreateCollection(mwin))
    {
        // The values stay as they were.
        DebugNoteWithCaller(ENG_FN, "Layouts CreateCollection failed.");
        if (layouts) layouts->ClearPointers();
        delete layouts;
    }
    else
    {
        GameLayoutReadTemplates(m_layout_values);
        MWinDesktop* desktop = mwin->GetDesktop();
        desktop->RemoveCollection(layouts->GetDef()->collection);
        desktop->UpdateActiveCollection();
        // Nothing may point into the removed collection.
        layouts->ClearPointers();
        delete layouts;
        GameLayoutSetFixedValues(m_layout_values);
    }
    RelayoutTable();
}

void Game::RelayoutTable()
{
    ApplyMWinSettings();
    // After a new window size the cards, their groups, the in-scene buttons
    // and the count's panels follow the layout at once, also in the middle of
    // a deal. The same size leaves the table as it lies: a loaded game keeps
    // its cards where they were saved.
    if (eng_screen_width == m_table_layout_size[0] && eng_screen_height == m_table_layout_size[1]) return;
    m_table_layout_size[0] = eng_screen_width;
    m_table_layout_size[1] = eng_screen_height;
    if (m_cribbage)
    {
        if (GenClass* gen_class = m_cribbage->GetGenClass()) gen_class->UpdateCardGroupPositions();
        m_cribbage->UpdateLayout();
    }
}

void Game::ApplyMWinSettings()
{
    MWin* mwin = GetMWin();
    CribbageMWinSetupLayoutSettings(mwin);
    // The program activates its collections and windows itself.
    _MWinSettings settings;
    mwin->GetSettings(&settings);
    settings.activate_collection_under_mouse = 0;
    settings.activate_window_under_mouse = 0;
    // A button that cannot act says so with a faded caption over its faded
    // face, not only by refusing the click.
    settings.inactive_text_alpha = 0.45f;
    mwin->SetSettings(&settings);
    mwin->UpdateScreenLayouts();
    // Popups: the panel look for box and title, the push-button look, the
    // main font; text colours in the order red, blue, green, alpha.
    mwin->PopupSetStyle("Back1", "Back1", "Main", "Main", "Main", 1, 1, 1, 0.7f, 1.2f, 1.2f, 1, 1, 1, 0.7f, 1.4f, 1.4f,
                        1);
}
