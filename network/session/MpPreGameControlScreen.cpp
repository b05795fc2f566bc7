// What the pre-game screen shows of the session: the Start button, the status
// line and the players' lists.
#include <cstdio>
#include <cstring>

#include "EngDebug.h"
#include "MWinButton.h"
#include "MpPreGameControl.h"

namespace
{
const float k_rise_colour[4] = {0.498f, 1.0f, 0.498f, 0.9f};
const float k_fall_colour[4] = {1.0f, 0.2824f, 0.2353f, 0.9f};
} // namespace

// Agreement on settings is not tested here; UpdateScreenButtons adds that for state 9. The test
// localPlayerNum >= 0 has to stand before the pressedStart lookup, or -1 would index outside the
// array.
bool MpPreGameControl::IsStartButtonActive()
{
    return gotServerVars && haveAllDetails && !HasAnyPlayerLeft() && (preGameState == 8 || preGameState == 9) &&
           localPlayerNum >= 0 && !pressedStart[localPlayerNum];
}

// Compares the players still present with the host and stops at the first difference: 0 is
// agreement, 1 means settings that are incomplete or differ in state or size, 2 means equal sizes
// but different or absent data. A 1 from player 1 therefore hides a 2 from player 3. With nobody
// to compare, the result is 0.
int MpPreGameControl::GetSettingsAgreement()
{
    int host = serverPlayerNum;
    if (host < 0 || host >= MPPG_MAX_PLAYERS) return 1;
    const _MpPgPlayerSettings& own = playerSettings[host];
    for (int p = 0; p < numPlayers; p++)
    {
        if (p == host || session.playerLeft[p]) continue;
        const _MpPgPlayerSettings& other = playerSettings[p];
        if (own.state < MPPG_DETAILS_COMPLETE || own.state != other.state || own.size != other.size) return 1;
        if (own.size && (!own.data || !other.data || memcmp(own.data, other.data, own.size) != 0)) return 2;
    }
    return 0;
}

// The first condition that applies decides the text, so moving a test changes which wait the
// player is told about. nullptr makes UpdateScreenButtons hide the status button, while the empty
// string of states 5 and 6 leaves it shown without text.
const char* MpPreGameControl::GetStatusLineText()
{
    if (localPlayerNum < 0) return nullptr;
    if (!hosting && session.playerLeft[0]) return "Host has left.";
    if (!haveAllDetails) return "Communicating with other players...";
    if (!gotServerVars) return "Communicating with host...";
    if (!avatarState.serverGotAllAvatars)
        return hosting ? "Getting players' avatars..." : "Waiting for host to get avatars...";
    if (!avatarState.allAvatarsDone) return "Getting avatars...";
    if (hosting && !avatarState.allClientsConfirmed) return "Waiting for players to get details...";
    if (HasAnyPlayerLeft()) return "A player has left.";
    bool pressed = pressedStart[localPlayerNum] != 0;
    switch (preGameState)
    {
    case 0:
        return "Initializing...";
    case 1:
        return "Checking...";
    case 2:
        return "Waiting for other players...";
    case 3:
        return "Checking if a previous game exists...";
    case 4:
        return "Communicating...";
    case 5:
    case 6:
        return "";
    case 7:
        return "Waiting to resume game...";
    case 8:
        if (!pressed) return "Press the \"Resume\" button to resume the game.";
        return allPressedStart ? "Resuming the game..." : "Waiting for other players to resume...";
    case 9:
    {
        int agreement = GetSettingsAgreement();
        if (agreement == 1) return "Waiting for players' settings...";
        if (agreement == 2) return "Please agree on the game settings.";
        if (!pressed) return "Press the \"Start\" button to play.";
        return allPressedStart ? "Starting the game..." : "Waiting for other players to start...";
    }
    default:
        return "...";
    }
}

// With the pointers nulled, a later UpdateScreenButtons touches neither button, but it still runs
// its callback and can still set the start time.
void MpPreGameControl::PreGameScreenEnded()
{
    memset(playerButtons, 0, sizeof(playerButtons));
    playersTabPanel = nullptr;
    startButton = nullptr;
    statusButton = nullptr;
}

void MpPreGameControl::UpdateScreenButtons()
{
    buttonsUpdatePending = 0;
    UpdatePlayerSlots();
    if (!startButton)
        Warning("MPPG> No buttons to update.");
    else
    {
        bool active = IsStartButtonActive() && (preGameState != 9 || GetSettingsAgreement() == 0);
        if (active)
            startButton->Activate();
        else
            startButton->Deactivate();
        startButton->SetText(preGameState == 8 ? "Resume" : "Start");
    }
    if (statusButton)
    {
        const char* text = GetStatusLineText();
        if (!text)
            statusButton->Hide();
        else
        {
            statusButton->SetText(text);
            statusButton->Show();
        }
    }
    if (screenCallbacks.buttonsUpdated) screenCallbacks.buttonsUpdated(this, screenCallbacks.context);
    // Sets the start time once: at 100.0 it becomes 100.5, and later calls leave it alone because
    // startTime is then above 0.
    if (allPressedStart && startTime <= 0 && startState == 0) startTime = Now() + 0.5;
}

void MpPreGameControl::SetScreenButtons(MWinButton* start, MWinButton* status)
{
    startButton = start;
    statusButton = status;
}

// The text sits in the cellText member, so the next call overwrites it. A negative row is the
// heading. With a negative slot the row picks the player; otherwise the slot does and the row no
// longer matters. Slot 2, row -1, column 0 gives "Player 3".
const char* MpPreGameControl::GetPlayersTabPanelCellText(int slot, int row, int column)
{
    cellText[0] = 0;
    if (row < 0)
    {
        if (column == 0)
        {
            if (slot < 0)
                snprintf(cellText, sizeof(cellText), "Player");
            else
                snprintf(cellText, sizeof(cellText), "Player %d", slot + 1);
        }
        else if (column == 2)
            snprintf(cellText, sizeof(cellText), "Level");
        return cellText;
    }
    int player = slot < 0 ? row : slot;
    if (player < 0 || player >= numPlayers || player >= MPPG_MAX_PLAYERS) return cellText;
    const _MpPgPlayerDetails& d = playerDetails[player];
    if (d.state < MPPG_DETAILS_COMPLETE) return cellText;
    if (column == 1)
        snprintf(cellText, sizeof(cellText), "%s", d.name);
    else if (column == 2 && d.rating)
        snprintf(cellText, sizeof(cellText), "%u", (unsigned)d.rating);
    return cellText;
}

const float* MpPreGameControl::GetPlayersTabPanelCellColour(int slot, int row, int column)
{
    if (row < 0) return nullptr;
    int player = slot < 0 ? row : slot;
    if (player < 0 || player >= numPlayers || player >= MPPG_MAX_PLAYERS) return nullptr;
    const _MpPgPlayerDetails& d = playerDetails[player];
    if (d.state < MPPG_DETAILS_COMPLETE) return nullptr;
    if (session.playerLeft[player]) return leftPlayerColour;
    // A rating of 1210 after 1200 gets the rise colour and 1190 the fall colour; an equal one ends
    // at nullptr. A player who has left was answered above, so no rating change shows for them.
    if (column == 2 && d.rating != d.previousRating) return d.rating > d.previousRating ? k_rise_colour : k_fall_colour;
    return nullptr;
}
