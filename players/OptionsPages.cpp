/*
 * Supplies placeholder option pages made of a single background button from one shared table. When
 * the options screen starts such a page, StartingCB hands that button to
 * OptionsControlMoveButtons, which leads to a layout that finds no rows after it and shows the
 * empty-page caption.
 */
#include "OptionsPages.h"

#include "OptionsScreen.h"

namespace
{
const _ScreenRow k_bg_rows[] = {{0, "Bg", MWIN_BUTTON_PUSH, "Back3", "", 10, 50, 620, 385, "Main", 1, 1, 1, 0.7f, 1,
                                 1, 1, 0, 0, 0, 0, 0, 0}};
const _ScreenTable k_bg_normal = {0, 0, 640, 480, k_bg_rows, 1};
#define STAND_IN_DEF(name)                                                                                           \
    {                                                                                                                \
        name, "MainWin", 0, "MWIN_TEXBUT_NONE", "MWIN_TEXBUT_NONE", "", {&k_bg_normal, nullptr, nullptr, nullptr, nullptr}, 1 \
    }
const _ScreenDef k_defs[] = {STAND_IN_DEF("Decks"), STAND_IN_DEF("MpOptions")};
} // namespace

// An index outside k_defs, such as -1 or 2, gets the first definition, so the result is never
// null.
const _ScreenDef* OptionsStandInDef(int index)
{
    return index >= 0 && index < (int)(sizeof k_defs / sizeof k_defs[0]) ? &k_defs[index] : &k_defs[0];
}

OptionsStandInPage::OptionsStandInPage(const _ScreenDef* def, MWinScreens* screens)
    : ScreenLayoutController(def, &m_collection_p, &m_window_p, m_buttons_p)
{
    if (screens) SetScreensVar(screens);
}

void OptionsStandInPage::StartingCB(void*)
{
    // A screen of its own has its collection; inside the options it has none.
    if (!GetCollection() && Bg()) OptionsControlMoveButtons(m_game, Bg());
}
