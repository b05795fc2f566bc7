/*
 * Looks up controllers afresh on every call, starting from the screens object and keeping no
 * pointer between calls, and turns the game's screen mode into yes-or-no answers; a null argument
 * or a failed lookup along the way gives null or false.
 */
#include "ModulesPages.h"

#include "GameRegistry.h"
#include "MWinScreens.h"
#include "OptionsScreen.h"

OptionsCC* ModulesCurrentOptionsCC(MWinScreens* screens)
{
    if (!screens || !screens->IsOn() || screens->GetCurrentScreen() != OPTIONS_SCREEN_ID) return nullptr;
    _EngScreen* screen =
        screens->GetRegistry() ? screens->GetRegistry()->GetScreenFromID(OPTIONS_SCREEN_ID, nullptr) : nullptr;
    return screen ? dynamic_cast<OptionsCC*>(screen->controller) : nullptr;
}

ScreenLayoutController* ModulesOptionsPage(MWinScreens* screens, int kind)
{
    OptionsHost* host = dynamic_cast<OptionsHost*>(screens);
    return host ? host->GetOptionsPageCC(kind) : nullptr;
}

// A null game gives false here and in ModulesAtTable alike, so false from one does not mean true
// from the other.
bool ModulesInMenus(GameRegistry* game)
{
    return game && game->GetScreenMode() == GAME_MODE_MENUS;
}

bool ModulesAtTable(GameRegistry* game)
{
    return game && game->GetScreenMode() == GAME_MODE_TABLE;
}

MWinCollectionController* ModulesScreenCC(MWinScreens* screens, unsigned int id)
{
    _EngScreen* screen =
        screens && screens->GetRegistry() ? screens->GetRegistry()->GetScreenFromID(id, nullptr) : nullptr;
    return screen ? screen->controller : nullptr;
}
