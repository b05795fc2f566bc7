// The Network screen's three tables, filled from the lobby interface's
// snapshots: the players online, the lobby's games and the players of the
// current game.
#include <cstdio>
#include <cstring>
#include <vector>

#include "Country.h"
#include "EngDebug.h"
#include "EngDevice.h"
#include "EngMain.h"
#include "EngMisc.h"
#include "MWinTabPanel.h"
#include "MpSystemInterface.h"

namespace
{
// The interface is the panel's context, stored there by SetupTabPanel(). A null panel gives a null
// owner, which the callbacks below turn into an empty text or no colour.
MpSystemInterface* Owner(MWinTabPanel* panel)
{
    return panel ? (MpSystemInterface*)panel->GetContext(0) : nullptr;
}

// The table takes plain functions, not member functions, so this one and its neighbours find the
// interface through the panel and pass the row and column on unchanged. A negative row asks for a
// column heading.
const char* PlayersCell(int row, int column, MWinTabPanel* panel)
{
    MpSystemInterface* owner = Owner(panel);
    return owner ? owner->FillPlayersTabPanelCB(row, column) : "";
}

const char* GamesCell(int row, int column, MWinTabPanel* panel)
{
    MpSystemInterface* owner = Owner(panel);
    return owner ? owner->FillLobbyGamesTabPanelCB(row, column) : "";
}

const char* GamePlayersCell(int row, int column, MWinTabPanel* panel)
{
    MpSystemInterface* owner = Owner(panel);
    return owner ? owner->FillLobbyGamePlayersTabPanelCB(row, column) : "";
}

const _ColourRGBA* PlayersColour(int row, int column, MWinTabPanel* panel)
{
    MpSystemInterface* owner = Owner(panel);
    return owner ? owner->GetPlayersEntryColourCB(row, column) : nullptr;
}

const _ColourRGBA* GamePlayersColour(int row, int column, MWinTabPanel* panel)
{
    MpSystemInterface* owner = Owner(panel);
    return owner ? owner->GetLobbyGamePlayersEntryColourCB(row, column) : nullptr;
}

const float k_playersScale[2] = {0.7f, 0.8f};
// The rows' own smaller text; the headings keep the table's text size, as
// the other tables' headings do: at the rows' size their thin strokes (the
// "l" of "Level") fell between the pixels and the heading read "Leve".
const float* GetEntryTextScaleCB(int row, int, MWinTabPanel*)
{
    return row < 0 ? nullptr : k_playersScale;
}

// UpdatePlayersList() registers this on the players' table alone, so the button handed in is that
// tab panel and the cast back to it holds.
void PlayersRowIcons(MWinButton* button, const _Dimension*, _MWinTextureState, int, int)
{
    MWinTabPanel* panel = (MWinTabPanel*)button;
    MpSystemInterface* owner = Owner(panel);
    if (owner) owner->RenderPlayersRowIconsCB(panel);
}

const _ColourRGBA k_white = {1, 1, 1, 0.8f};
const _ColourRGBA k_grey = {0.8f, 0.8f, 0.8f, 0.7f};
const _ColourRGBA k_green = {0.498f, 1, 0.498f, 0.8f};
const _ColourRGBA k_yellow = {1, 1, 0.3176f, 0.8f};
const _ColourRGBA k_red = {1, 0.2824f, 0.2353f, 0.8f};
// Shared by the waiting players' rows, which therefore pulse in step.
// GetLobbyGamePlayersEntryColourCB() rewrites red, green and blue and hands out the address; the
// alpha stays at 0.7.
_ColourRGBA g_pulse = {1, 1, 1, 0.7f};

// In column order: name, level, country, device, status. The order must match the headings and the
// cases in FillPlayersTabPanelCB().
const int k_playersWidths[5] = {23, 12, 9, 9, 24};
} // namespace

// ---------------------------------------------------------------------------
// Common set-up

bool MpSystemInterface::TableReady(int control, const char* caller)
{
    if (!mpSystem)
    {
        DebugError(caller, "No mps");
        return false;
    }
    MWinButton* button = settings.controls[control];
    // A control that is not set is no error: nothing is logged and the caller simply skips its
    // update.
    if (!button) return false;
    // The control must still be a tab panel in a window, and its neighbours in the button list
    // must point back at it. A button at either end of the list has no neighbour on that side and
    // passes that half of the test.
    const bool placed = button->GetType() == MWIN_BUTTON_TAB_PANEL && button->GetWindow() &&
                        (!button->GetNext() || button->GetNext()->GetPrevious() == button) &&
                        (!button->GetPrevious() || button->GetPrevious()->GetNext() == button);
    if (!placed)
    {
        DebugErrorCode(caller, ENG_RESULT_IERR);
        // The failure is not confined to this slot: the controls are dropped together, and the
        // caller gets false before it touches the table.
        ClearControls();
        return false;
    }
    return true;
}

void MpSystemInterface::SetupTabPanel(MWinTabPanel* panel)
{
    if (!panel)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return;
    }
    // The cell, colour and drawing callbacks find this object through the context, so it has to be
    // set before the table next asks for a cell.
    panel->SetContext(this);
    const _MWinTabPanelRenderPreferences* render = panel->GetRenderPreferences();
    // Writes the panel's current preferences back with just the first value changed to 0; the rest
    // are read from the panel so that its own look is kept.
    panel->SetRenderPreferencesValues(0, render->side_margin, render->top_margin, render->header_top_margin,
                                      render->column_separators, render->separator_top_inset,
                                      render->separator_bottom_inset, render->row_backgrounds, render->row_alpha,
                                      render->header_back, render->header_alpha);
    panel->SetTextScale(0.7f, 0.7f);
}

// ---------------------------------------------------------------------------
// Players online

void MpSystemInterface::UpdatePlayersList()
{
    if (!TableReady(MPSI_CONTROL_PLAYERS, ENG_FN)) return;
    MWinTabPanel* table = (MWinTabPanel*)settings.controls[MPSI_CONTROL_PLAYERS];
    if (logLevel == 2) DebugNote("%s > UpdatePlayersList() Start", name);
    // The selected rows name the players as the table last showed them: the
    // snapshot may have moved on since.
    std::vector<_MpSystemInterfaceRowPlayer> chosen;
    // This must run before playersShown is refilled below, or the old row numbers would be looked
    // up in the new list. If Ann was selected on row 2 and now stands on row 0, her id and name
    // are kept here and row 0 is selected at the end.
    for (int i = 0; i < table->GetNumSelectedRows(); i++)
    {
        const int row = table->GetNthSelectedRow(i);
        if (row >= 0 && row < (int)playersShown.size()) chosen.push_back(playersShown[row]);
    }
    // From here until the next update playersShown matches the table row for row, which is what
    // the loop above relies on next time.
    playersShown.resize((size_t)numPlayers);
    for (int row = 0; row < numPlayers; row++)
    {
        playersShown[row].userId = players[row].userId;
        // Copies as many bytes as the destination holds, so userName in the snapshot must be at
        // least that long.
        memcpy(playersShown[row].name, players[row].userName, sizeof(playersShown[row].name));
    }
    table->SetPreferencesValues(1, 0, 1, 1, 1, 0, 0.0f);
    SetupTabPanel(table);
    // An empty table keeps its columns and headings: only its rows are gone.
    table->SetEntryCallback(numPlayers, 5, -1, PlayersCell);
    table->SetEntryColourCallback(PlayersColour);
    table->SetEntryTextScaleCallback(GetEntryTextScaleCB);
    // The country and device cells have no text; this callback paints a flag and a platform icon
    // over them.
    table->SetRenderCallback(PlayersRowIcons, 0, 0);
    for (int column = 0; column < 5; column++)
        table->SetColumnWidthPercentage(column, k_playersWidths[column]);
    table->SetColumnTextAlign(0, MWIN_TEXT_ALIGN_LEFT);
    table->SetColumnTextAlign(4, MWIN_TEXT_ALIGN_RIGHT);
    const _MpSystemUserInfo* user = mpSystem->GetUserInfo(false);
    // Levels are shown for competitive, casual and test games, but not for casual games while
    // those are unrated. A casual user with unrated games gives false here, and column 1 is
    // hidden.
    const bool rated = mpSystem->IsGameTypeCompetitiveOrCasualOrTest() &&
                       !(user && user->gameType == MPS_GAME_TYPE_CASUAL && !MpSystemAreCasualGamesRated());
    table->HideColumn(1, rated ? 0 : 1);
    if (numPlayers > 0)
        table->Activate();
    else
        table->Deactivate();
    // The old selection is held by row number and would now point at other players, so it is
    // emptied before the kept players are looked up again.
    table->ClearSelection();
    const _MpSystemUserInfo* info = mpSystem->GetUserInfo(false);
    // With maxPlayers at 2 there is one opponent to choose and the mode is 0; from 3 upwards it is
    // 2. Missing user information also gives 0.
    table->SetMultiSelect(info && info->maxPlayers > 2 ? 2 : 0);
    // Both id and name must match, so a new player who has been given an old id does not inherit
    // the selection. A player who has left matches no row and drops out of it.
    for (const _MpSystemInterfaceRowPlayer& c : chosen)
        for (int row = 0; row < numPlayers; row++)
            if (players[row].userId == c.userId && strncmp(players[row].userName, c.name, sizeof(c.name)) == 0)
                table->SelectRow(row, 1, 0, 0);
    // Comes after the selection has been restored, so the buttons are worked out from the final
    // rows and not from the emptied selection.
    UpdateButtons(0, 0);
    if (logLevel == 2) DebugNote("%s > UpdatePlayersList() End", name);
}

const char* MpSystemInterface::FillPlayersTabPanelCB(int row, int column)
{
    if (row < 0)
    {
        static const char* const k_header[5] = {"Name", "Level", "Country", "Device", "Status"};
        return column >= 0 && column < 5 ? k_header[column] : "";
    }
    // The snapshot may have shrunk since the table was given its row count, so a row past the end
    // is answered with an empty text.
    if (!mpSystem || shown.state == MPS_STATE_UNSET || row >= numPlayers) return "";
    const _MpSystemPlayerList& p = players[row];
    switch (column)
    {
    case 0:
        return p.userName;
    case 1:
        if (p.detailsState != MPS_DETAILS_RECEIVED || p.loadCount == 0) return "";
        // The text lives in a member so that it outlasts this call, but the next level cell
        // overwrites it: the table has to use the pointer before asking again.
        snprintf(levelText, sizeof(levelText), "%u", (unsigned)p.loadCount);
        return levelText;
    case 4:
        if (p.detailsState != MPS_DETAILS_RECEIVED) return "Unknown";
        switch (p.status)
        {
        case 0:
            return "Not set";
        // GetPlayersEntryColourCB() makes the same split: "In Lobby" is green and "Online" grey,
        // while 2 to 4 are yellow and other values red. Change the two switches together.
        case 1:
            return p.available ? "In Lobby" : "Online";
        case 2:
            return "Hosting";
        case 3:
            return "Joining";
        case 4:
            return "Busy";
        default:
            return "Error";
        }
    default:
        return "";
    }
}

const _ColourRGBA* MpSystemInterface::GetPlayersEntryColourCB(int row, int column)
{
    if (row < 0 || row >= numPlayers) return nullptr;
    const _MpSystemPlayerList& p = players[row];
    if (column == 0) return p.extraFlag ? &k_white : &k_grey;
    // Null means this callback has no colour to offer. That covers the level column and the two
    // icon columns.
    if (column != 4) return nullptr;
    if (p.status == 1) return p.available ? &k_green : &k_grey;
    if (p.status >= 2 && p.status <= 4) return &k_yellow;
    return &k_red;
}

void MpSystemInterface::RenderPlayersRowIconsCB(MWinTabPanel* panel)
{
    if (!panel) return;
    // Only the widths are scaled; the heights stay fixed. With a factor of 0.75 the flag is 15 by
    // 18 and the icon 12 by 16.
    const float k = MWinFitFactorX();
    const float flagW = 20 * k, flagH = 18, iconW = 16 * k, iconH = 16;
    panel->CropToTableRowsArea(0);
    EngDevice* device = eng_main_device;
    char modulationWasOff = 0;
    // Records whether modulation had to be switched on, so that the end of the method switches it
    // off again only in that case and leaves the device as it was found.
    if (device) device->TurnOnAlphaModulationIfOff(&modulationWasOff);
    const int shownRows = panel->GetNumDisplayedRows();
    for (int n = 0; n < shownRows; n++)
    {
        // n counts the rows on screen and row indexes the snapshot. With the table scrolled down
        // by five, n = 0 gives row 5. Cell positions are asked for by n, player data by row.
        const int row = panel->GetNthDisplayedRow(n);
        if (row < 0 || row >= numPlayers) continue;
        const _MpSystemPlayerList& p = players[row];
        const int country = CountryGetCountryNumFromCode(p.countryCode, 1);
        if (country < 0) continue;
        _Dimension cell;
        if (panel->GetNthDisplayedRowDimensionForColumn(n, 2, &cell))
        {
            // Centres the flag in its cell: a cell at x = 100 that is 40 wide puts a flag 20 wide
            // at x = 110.
            const _Dimension flag = {cell.x + (cell.w - flagW) / 2, cell.y + (cell.h - flagH) / 2, flagW, flagH};
            CountryDrawFlag(country, &flag);
        }
        if (panel->GetNthDisplayedRowDimensionForColumn(n, 3, &cell))
        {
            const _Dimension icon = {cell.x + (cell.w - iconW) / 2, cell.y + (cell.h - iconH) / 2, iconW, iconH};
            DrawPlatformIcon(p.platform, &icon, 1.0f);
        }
    }
    if (device && modulationWasOff) device->TurnOffAlphaModulation();
}

// ---------------------------------------------------------------------------
// Lobby games

void MpSystemInterface::UpdateLobbyGamesList()
{
    if (!TableReady(MPSI_CONTROL_GAMES, ENG_FN)) return;
    MWinTabPanel* table = (MWinTabPanel*)settings.controls[MPSI_CONTROL_GAMES];
    if (logLevel == 2) DebugNote("%s > UpdateLobbyGamesList() Start", name);
    table->SetPreferencesValues(1, 0, 1, 1, 0, 0, 0.0f);
    SetupTabPanel(table);
    const int rows = (int)games.size();
    // An empty table keeps its columns and headings: only its rows are gone.
    table->SetEntryCallback(rows, 2, -1, GamesCell);
    table->SetColumnWidthPercentage(0, 25);
    table->SetColumnWidthPercentage(1, 75);
    table->SetColumnTextAlign(0, MWIN_TEXT_ALIGN_LEFT);
    table->SetColumnTextAlign(1, MWIN_TEXT_ALIGN_LEFT);
    if (rows > 0)
        table->Activate();
    else
        table->Deactivate();
    // The current game's table is refreshed along with the list, so a caller needs just one call.
    // It does its own TableReady() check and may skip itself without harm to the games table.
    UpdateLobbyGameDetails();
    UpdateButtons(0, 0);
    if (logLevel == 2) DebugNote("%s > UpdateLobbyGamesList() End", name);
}

// Players are identified by table and user id together. The result points into the players
// snapshot and must not be kept beyond its next change; null means that the player is not in it.
const _MpSystemPlayerList* MpSystemInterface::FindPlayer(EngUInt16 tableId, EngUInt16 userId) const
{
    for (int i = 0; i < numPlayers; i++)
        if (players[i].tableId == tableId && players[i].userId == userId) return &players[i];
    return nullptr;
}

// The user's own entry is recognised by ids and not by looking in the player list, so the tables
// can show "You" even when FindPlayer() would find nothing.
bool MpSystemInterface::IsLocal(EngUInt16 tableId, EngUInt16 userId) const
{
    const _MpSystemUserInfo* info = mpSystem ? mpSystem->GetUserInfo(false) : nullptr;
    return info && tableId == shown.tableId && userId == info->userId;
}

const char* MpSystemInterface::ShortName(const char* playerName, char* out, int size) const
{
    // Ten characters or fewer are kept whole; longer names become eight and two dots, so the
    // result never exceeds ten. "Christopher" has eleven and turns into "Christop..".
    if (strlen(playerName) <= 10)
        snprintf(out, (size_t)size, "%s", playerName);
    else
        snprintf(out, (size_t)size, "%.8s..", playerName);
    return out;
}

const char* MpSystemInterface::FillLobbyGamesTabPanelCB(int row, int column)
{
    if (row < 0) return column == 0 ? "Host" : column == 1 ? "Other Players" : "?";
    if (!mpSystem || shown.state == MPS_STATE_UNSET || row >= (int)games.size()) return "";
    const _MpSystemLobbyGame& game = games[row];
    if (game.numPlayers < 1) return column == 0 ? "?" : "";
    // Slot 0 holds the host; the other players start at slot 1.
    const _MpSystemLobbyGamePlayer& host = game.players[0];
    const bool hostIsLocal = IsLocal(host.tableId, host.userId);
    const _MpSystemPlayerList* hostEntry = hostIsLocal ? nullptr : FindPlayer(host.tableId, host.userId);
    if (!hostIsLocal && !hostEntry) return column == 0 ? "?" : "";
    if (column == 0)
    {
        if (hostIsLocal) return "You";
        if (hostEntry->ourselves) DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        // Uses the same buffer as the other players' column, so the text is good only until the
        // next call for a cell.
        return ShortName(hostEntry->userName, otherPlayers, sizeof(otherPlayers));
    }
    if (column != 1) return "?";
    otherPlayers[0] = 0;
    // Lists at most five others, slots 1 to 5. With three players, slot 2 is the last of the game
    // and gets no comma. With eight, the list stops at slot 5, and its closing ", " hints that
    // more follow.
    const int last = std::min(game.numPlayers, 6) - 1;
    for (int slot = 1; slot <= last && slot < MPS_LOBBY_MAX_GAME_PLAYERS; slot++)
    {
        const _MpSystemLobbyGamePlayer& gp = game.players[slot];
        char entry[16];
        if (IsLocal(gp.tableId, gp.userId))
            snprintf(entry, sizeof(entry), "You");
        else if (const _MpSystemPlayerList* p = FindPlayer(gp.tableId, gp.userId))
            ShortName(p->userName, entry, sizeof(entry));
        else
            snprintf(entry, sizeof(entry), "?");
        const bool lastOfGame = slot == game.numPlayers - 1;
        const size_t used = strlen(otherPlayers);
        // Appends behind what is there. The size passed is the space left, so an overlong list is
        // cut off and stays terminated.
        snprintf(otherPlayers + used, sizeof(otherPlayers) - used, "%s%s", entry, lastOfGame ? "" : ", ");
    }
    return otherPlayers;
}

// ---------------------------------------------------------------------------
// The current game's players

void MpSystemInterface::UpdateLobbyGameDetails()
{
    if (!TableReady(MPSI_CONTROL_GAME_PLAYERS, ENG_FN)) return;
    MWinTabPanel* table = (MWinTabPanel*)settings.controls[MPSI_CONTROL_GAME_PLAYERS];
    if (logLevel == 2) DebugNote("%s > UpdateLobbyGameDetails() Start", name);
    table->SetPreferencesValues(1, 0, 1, 0, 0, 0, 0.0f);
    SetupTabPanel(table);
    // Clamps the count from the snapshot to what the players array can hold; a negative count
    // gives an empty table.
    const int rows = std::max(0, std::min(currentGame.numPlayers, MPS_LOBBY_MAX_GAME_PLAYERS));
    table->SetEntryCallback(rows, 2, -1, GamePlayersCell);
    table->SetEntryColourCallback(GamePlayersColour);
    table->SetColumnWidthPercentage(0, 60);
    table->SetColumnWidthPercentage(1, 40);
    table->SetColumnTextAlign(0, MWIN_TEXT_ALIGN_LEFT);
    table->SetColumnTextAlign(1, MWIN_TEXT_ALIGN_LEFT);
    if (rows > 0)
        table->Activate();
    else
        table->Deactivate();
    UpdateButtons(0, 0);
    if (logLevel == 2) DebugNote("%s > UpdateLobbyGameDetails() End1", name);
    // The network thread sends the details: it alone owns the peer and the
    // table's records.
    if (shown.hosting && currentGame.hosting) mpSystem->LobbyRequestSendGameDetails();
    if (logLevel == 2) DebugNote("%s > UpdateLobbyGameDetails() End2", name);
}

const char* MpSystemInterface::FillLobbyGamePlayersTabPanelCB(int row, int column)
{
    if (row < 0) return column == 0 ? "Name" : column == 1 ? "Status" : "?";
    // Applies the same limits as the row count in UpdateLobbyGameDetails(), in case currentGame
    // has changed since the table was set up.
    if (!mpSystem || shown.state == MPS_STATE_UNSET || row >= currentGame.numPlayers ||
        row >= MPS_LOBBY_MAX_GAME_PLAYERS)
        return "";
    const _MpSystemLobbyGamePlayer& gp = currentGame.players[row];
    const bool local = IsLocal(gp.tableId, gp.userId);
    const _MpSystemPlayerList* p = local ? nullptr : FindPlayer(gp.tableId, gp.userId);
    if (column == 0)
    {
        if (local) return "You";
        // A player missing from the online list gets an empty name here and "?" as status below.
        if (!p) return "";
        if (p->ourselves) DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return p->userName;
    }
    if (column != 1) return "?";
    if (!local && !p) return "?";
    return MpSystemLobbyGetGamePlayerStatusText(gp.status, gp.joinResult);
}

const _ColourRGBA* MpSystemInterface::GetLobbyGamePlayersEntryColourCB(int row, int column)
{
    if (row < 0 || column != 1 || row >= currentGame.numPlayers || row >= MPS_LOBBY_MAX_GAME_PLAYERS) return nullptr;
    MWinTabPanel* table = (MWinTabPanel*)settings.controls[MPSI_CONTROL_GAME_PLAYERS];
    // The pulse moves once per drawing of the table.
    if (table && row == table->GetFirstDisplayedRow())
    {
        // This callback runs once per cell, so the phase is advanced just for the status cell of
        // the first displayed row. Advancing it for each row would make the pulse faster the more
        // players there are.
        const float throb = EngMiscGetThrobValue(&throbPhase, 3.0f * eng_frame_time, nullptr);
        // Maps a throb of 0 to 1 onto a brightness of 0.6 to 1.0, so the text dims but does not
        // vanish.
        g_pulse.r = g_pulse.g = g_pulse.b = 0.6f + 0.4f * throb;
    }
    switch (currentGame.players[row].status)
    {
    case MPS_GP_HOSTING:
    case MPS_GP_CONNECTED:
        return &k_green;
    // The steps between joining and being connected pulse; a status not listed in this switch
    // falls through to red.
    case MPS_GP_JOIN_INIT:
    case MPS_GP_CONNECTING_1:
    case MPS_GP_CONNECTING_2:
    case MPS_GP_WAITING:
    case MPS_GP_AWAITING_HOST:
    case MPS_GP_PREPARING:
    case MPS_GP_CONTACTING:
        return &g_pulse;
    default:
        return &k_red;
    }
}
