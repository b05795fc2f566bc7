// The driven program's ways out of a network match as a player takes them:
// the table's menu button, which leaves the table for the menus (a network
// match for its paused page).
#include <string>

#include "DrivenCommands.h"
#include "Game.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinDesktop.h"
#include "MWinWindow.h"
#include "NetworkGame.h"

using namespace driven;

DRIVEN_COMMAND(menu, "menu: the table's menu button in its corner is clicked")
{
    (void)args;
    if (TheGame()->GetScreenMode() != GAME_MODE_TABLE) return Error("not at the table");
    TheGame()->ReturnToMainMenu();
    return Ok();
}

// The close button in a window's title bar ("Quit" on the pre-game screen).
DRIVEN_COMMAND(close, "close: the close button of the shown window that has one is clicked")
{
    (void)args;
    MWin* mwin = TheGame()->GetMWin(1);
    if (!mwin) return Error("no windows");
    for (MWinCollection* c = mwin->GetDesktop()->GetFirstCollection(); c; c = c->GetNext())
        for (MWinWindow* w = c->GetFirstWindow(); w; w = w->GetNext())
        {
            MWinButton* hide = w->GetHideButton();
            if (!w->IsShown() || !hide || !hide->IsShown()) continue;
            if (!hide->IsActive()) return Error("inactive close button");
            hide->CallCallback();
            return Ok();
        }
    return Error("no close button");
}

// The computer going to sleep (1) and waking (0), as the system tells the program.
DRIVEN_COMMAND(sleep, "sleep 1|0: the computer goes to sleep or wakes")
{
    NetworkGame* network = TheGame()->GetNetworkGame(1);
    if (!network) return Error("no network game");
    network->ComputerSleepingCB(args == "1" ? 1 : 0);
    return Ok();
}
