// The driven program's network game: the session made as the game-type
// choice makes it, the lobby interface's own calls, the host's answer in its
// request box and the pre-game control's Start.
#include <cstdlib>
#include <cstring>
#include <string>

#include "CribMpGame.h"
#include "Country.h"
#include "Cribbage.h"
#include "DrivenCommands.h"
#include "EngTexture.h"
#include "EngTextureDX9.h"
#include "EngWindow.h"
#include "Game.h"
#include "Mp.h"
#include "MWinTabPanel.h"
#include "MpPreGameControl.h"
#include "MpSystem.h"
#include "MpSystemInterface.h"
#include "NetworkControl.h"
#include "NetworkGame.h"
#include "PlatRender.h"
#include "UserInfoRecords.h"

using namespace driven;

namespace
{
Mp* TheMp()
{
    return TheGame() ? TheGame()->GetMp(1) : nullptr;
}

NetworkControl* TheControl()
{
    Mp* mp = TheMp();
    return mp ? mp->GetNetworkControl(1) : nullptr;
}

MpSystemInterface* TheLobby()
{
    NetworkControl* control = TheControl();
    return control ? control->GetLobbyInterface() : nullptr;
}

MpSystem* TheLobbyClient()
{
    NetworkControl* control = TheControl();
    return control ? control->GetMpSystem() : nullptr;
}

MpPreGameControl* TheSession()
{
    Mp* mp = TheMp();
    return mp ? mp->GetMpPreGameControl(1) : nullptr;
}

// A click in the middle of an area of the lobby's layout (640 x 480), as the
// window reports a press and its release there in its own pixels.
void Click(MpSystemInterface* lobby, const _Dimension& area)
{
    const float x = (area.x + area.w / 2) * (float)eng_screen_width / 640.0f;
    const float y = (area.y + area.h / 2) * (float)eng_screen_height / 480.0f;
    int a, b;
    memcpy(&a, &x, sizeof(a));
    memcpy(&b, &y, sizeof(b));
    lobby->ProcessInput(1, a, b);
    lobby->ProcessInput(2, 0, 1);
    lobby->ProcessInput(2, 0, 0);
}
} // namespace

namespace
{
// The game messages of the match so far (kept once the match has ended).
unsigned g_messages_sent = 0, g_messages_taken = 0;

void CountMessages()
{
    Cribbage* cribbage = TheGame() ? TheGame()->GetCribbage(1) : nullptr;
    CribMpGame* match = cribbage ? cribbage->GetMpGame() : nullptr;
    if (!match) return;
    g_messages_sent = match->GetMessagesSent();
    g_messages_taken = match->GetMessagesTaken();
}
const bool g_counting = RegisterFrameHook("messages", CountMessages);
} // namespace

DRIVEN_COMMAND(net, "net port N | net setup TYPE TO_LOBBY [ROOM] | net login | net logout | net remove: the "
                    "player's game port, the network session as the game-type choice makes it (10 a private room), "
                    "the lobby login and logout, the session's end")
{
    std::string rest;
    const std::string what = FirstWord(args, &rest);
    Game* game = TheGame();
    if (what == "port")
    {
        _UserOptions* options = game->GetUserOptions(1);
        if (!options) return Error("no player");
        options->NetworkOptions.Port = (EngUInt16)atoi(rest.c_str());
        return Ok(std::to_string(options->NetworkOptions.Port));
    }
    NetworkGame* network = game->GetNetworkGame(1);
    if (!network) return Error("no network game");
    if (what == "setup")
    {
        std::string room;
        const int type = atoi(FirstWord(rest, &room).c_str());
        std::string name;
        const int to_lobby = atoi(FirstWord(room, &name).c_str());
        if (!network->Setup((char)type, name.c_str(), (char)to_lobby)) return Error("setup failed");
        return Ok();
    }
    if (what == "login" || what == "logout")
    {
        NetworkControl* control = TheControl();
        if (!control) return Error("no session");
        if (what == "login")
            control->RequestLogin();
        else
            control->RequestLogout();
        return Ok();
    }
    if (what == "remove")
    {
        network->RemoveNow();
        return Ok();
    }
    return Error("no net " + what);
}

DRIVEN_COMMAND(lobby, "lobby create|join|accept|start: the lobby interface's Create Game, Join Game and Start, "
                      "and Accept in the host's request box (without the Network screen's tables and request box, "
                      "the lobby client's own join and accept that they call)")
{
    MpSystemInterface* lobby = TheLobby();
    MpSystem* client = TheLobbyClient();
    if (!lobby || !client) return Error("no lobby");
    if (args == "create")
        lobby->CreateGameCB();
    else if (args == "join")
    {
        if (lobby->GetSettings()->controls[MPSI_CONTROL_GAMES])
            lobby->JoinGameCB();
        else if (client->GetGamesListCopy().empty())
            return Error("no table");
        else
            client->LobbyRequestJoinGame(0);
    }
    else if (args == "start")
        lobby->StartGameCB();
    else if (args == "accept")
    {
        if (lobby->IsRequestBoxShown())
            Click(lobby, lobby->GetLayout().accept);
        else if (client->IsLobbyRequestPending())
            client->LobbyRequestAcceptOrReject(true, false);
        else
            return Error("no request");
    }
    else
        return Error("no lobby " + args);
    return Ok();
}

DRIVEN_COMMAND(match, "match start: the pre-game control's Start (each player presses it)")
{
    MpPreGameControl* session = TheSession();
    if (!session) return Error("no session");
    if (args != "start") return Error("no match " + args);
    session->OnStartCB();
    return Ok();
}

// 1 once the lobby client is logged in.
DRIVEN_QUERY(loggedin)
{
    (void)arg;
    NetworkControl* control = TheControl();
    return std::string(control && control->IsUserLoggedIn() ? "1" : "0");
}

// The players the lobby lists (the local one too).
DRIVEN_QUERY(players)
{
    (void)arg;
    MpSystem* client = TheLobbyClient();
    return std::to_string(client ? client->GetPlayersCopy().size() : 0);
}

// 1 while the lobby client hosts a table of its own.
DRIVEN_QUERY(hosting)
{
    (void)arg;
    MpSystem* client = TheLobbyClient();
    return std::string(client && client->IsLobbyHosting() ? "1" : "0");
}

// The tables the lobby shows: the Network screen's Games table, or the lobby
// client's list without the screen.
DRIVEN_QUERY(tables)
{
    (void)arg;
    MpSystemInterface* lobby = TheLobby();
    MWinTabPanel* games = lobby ? (MWinTabPanel*)lobby->GetSettings()->controls[MPSI_CONTROL_GAMES] : nullptr;
    if (games) return std::to_string(games->GetNumRows());
    MpSystem* client = TheLobbyClient();
    return std::to_string(client ? client->GetGamesListCopy().size() : 0);
}

// The number of the own table's players connected to its host (the host
// counts itself).
DRIVEN_QUERY(seated)
{
    (void)arg;
    MpSystem* client = TheLobbyClient();
    if (!client) return std::string("0");
    const _MpSystemLobbyGame table = client->GetCurrentGameCopy();
    int connected = 0;
    for (int i = 0; i < table.numPlayers; i++)
        if (i == 0 || table.players[i].status == MPS_GP_CONNECTED) connected++;
    return std::to_string(table.numPlayers ? connected : 0);
}

// 1 while the host is asked to let a player join (its request box, or the
// lobby client's pending request without the Network screen's box).
DRIVEN_QUERY(request)
{
    (void)arg;
    MpSystemInterface* lobby = TheLobby();
    MpSystem* client = TheLobbyClient();
    return std::string((lobby && lobby->IsRequestBoxShown()) || (client && client->IsLobbyRequestPending()) ? "1"
                                                                                                            : "0");
}

// The pre-game control's start state (10 once the match has started), -1
// without a session.
DRIVEN_QUERY(startstate)
{
    (void)arg;
    MpPreGameControl* session = TheSession();
    return std::to_string(session && session->IsSetup() ? session->GetStartState() : -1);
}

// "details" once the session has every player's details and the match record.
DRIVEN_QUERY(pregame)
{
    (void)arg;
    MpPreGameControl* session = TheSession();
    if (!session || !session->IsSetup()) return std::string("none");
    return std::string(session->HaveAllDetails() && session->GotServerVars() ? "details" : "waiting");
}

// The Level cells of the pre-game screen's two player panels as they are
// drawn: "LEVEL0 LEVEL1", "-" for an empty cell; "none" without a session.
DRIVEN_QUERY(levels)
{
    (void)arg;
    MpPreGameControl* session = TheSession();
    if (!session || !session->IsSetup()) return std::string("none");
    std::string text;
    for (int slot = 0; slot < 2; slot++)
    {
        const char* cell = session->GetPlayersTabPanelCellText(slot, 0, 2);
        text += std::string(slot ? " " : "") + (cell && cell[0] ? cell : "-");
    }
    return text;
}

// The match's game messages: "SENT TAKEN" (sent by this side, and taken by
// its game).
DRIVEN_QUERY(messages)
{
    (void)arg;
    CountMessages();
    return std::to_string(g_messages_sent) + " " + std::to_string(g_messages_taken);
}

// 1 while the cribbage game plays a network match.
DRIVEN_QUERY(netgame)
{
    (void)arg;
    Cribbage* cribbage = TheGame() ? TheGame()->GetCribbage(1) : nullptr;
    return std::string(cribbage && cribbage->MpIsNetworkGame() ? "1" : "0");
}

// The players' flags: "LOADED DRAWN", 1 when the flags sheet is loaded and
// when the frame on screen drew with it (the null renderer's record).
DRIVEN_QUERY(flags)
{
    (void)arg;
    EngTexture* flags = CountryGetFlagsTexture();
    const bool loaded = flags->IsCreated() && flags->GetDX9();
    const PlatTextureHandle handle =
        loaded ? EngTextureDX9_GetDeviceTexture(flags->GetDX9()->GetDeviceTextureSerial()) : 0;
    bool drawn = false;
    if (PlatNullRenderRecord* record = handle ? PlatNullRenderGetRecord() : nullptr)
        for (PlatTextureHandle texture : record->drawn_textures)
            drawn = drawn || texture == handle;
    return std::string(loaded ? "1" : "0") + (drawn ? " 1" : " 0");
}

// How many players' comings and goings the lobby's status box lists now.
DRIVEN_QUERY(announced)
{
    (void)arg;
    MpSystemInterface* lobby = TheLobby();
    return std::to_string(lobby ? lobby->GetListCount() : 0);
}

// How many flags the frame on screen shows: the draws with the flags sheet
// at half opacity or more (each flag is one draw of its own).
DRIVEN_QUERY(flagsshown)
{
    (void)arg;
    EngTexture* flags = CountryGetFlagsTexture();
    const PlatTextureHandle handle = flags->IsCreated() && flags->GetDX9()
                                         ? EngTextureDX9_GetDeviceTexture(flags->GetDX9()->GetDeviceTextureSerial())
                                         : 0;
    PlatNullRenderRecord* record = handle ? PlatNullRenderGetRecord() : nullptr;
    int shown = 0;
    for (size_t i = 0; record && i < record->drawn_textures.size() && i < record->drawn.size(); i++)
    {
        if (record->drawn_textures[i] != handle || record->drawn[i].empty()) continue;
        bool opaque = true;
        for (const PlatVertex& vertex : record->drawn[i])
            opaque = opaque && (vertex.diffuse >> 24) >= 128;
        shown += opaque ? 1 : 0;
    }
    return std::to_string(shown);
}
