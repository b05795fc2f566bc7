// The driven program's network match around its games: the player's online
// account as signing in leaves it, and the match record the pre-game screen
// keeps.
#include <cstdlib>
#include <string>

#include "Account.h"
#include "AccountRecord.h"
#include "EngMemory.h"
#include "CribScreens.h"
#include "DrivenCommands.h"
#include "EngWindow.h"
#include "Game.h"
#include "Mp.h"
#include "MpKeptReports.h"
#include "MpSystem.h"
#include "NetworkControl.h"
#include "Program.h"
#include "PreMpGameScreen.h"

using namespace driven;

DRIVEN_COMMAND(account, "account NAME: the player's online account, set up and verified under that name, with the "
                        "password \"p4ssword\" whose hash the web site asks of the game's results")
{
    Account* account = TheGame() ? TheGame()->GetAccount(1) : nullptr;
    if (!account || args.empty()) return Error("no account");
    const std::string email = args + "@example.org";
    char* hash = Account_GetPasswordHashFromPassword("p4ssword");
    const bool ok =
        hash && account->SetupFromNetworkAccount(ACCOUNT_TYPE_OWN, args.c_str(), hash, nullptr, email.c_str(), "GB", 1);
    if (hash) EngFree(hash, 0, "driven");
    if (!ok) return Error("account not set up");
    return Ok();
}

// The player's rating in the network session's room and game type, fresh
// from the web site as the profile's Update has it: "LEVEL PLAYED WON LOST
// GAMES", then each recent game, newest first, as " NAME:SCORE,NAME:SCORE";
// "-" when there is no session or the site does not answer.
DRIVEN_QUERY(rating)
{
    (void)arg;
    Account* account = TheGame() ? TheGame()->GetAccount(1) : nullptr;
    Mp* mp = TheGame() ? TheGame()->GetMp(1) : nullptr;
    EngUInt8 type = 0;
    char room[MP_ROOM_NAME_SIZE] = "";
    if (!account || !mp ||
        !mp->GetDetails(&type, nullptr, nullptr, nullptr, room, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, nullptr, nullptr))
        return std::string("-");
    if (!account->SetCurrentRoomAndGameType(room, (EngInt8)type) || !account->UpdateCurrentRatingFromServer())
        return std::string("-");
    const _AccountRating* rating = account->GetCurrentRating(0);
    if (!rating) return std::string("-");
    std::string text = std::to_string(rating->Level) + " " + std::to_string(rating->GamesPlayed) + " " +
                       std::to_string(rating->GamesWon) + " " + std::to_string(rating->GamesLost) + " " +
                       std::to_string(rating->GameCount);
    for (int g = 0; g < (int)rating->GameCount && g < ACCOUNT_MAX_NET_GAMES; g++)
    {
        const _AccountNetGame& game = rating->Games[g];
        for (int p = 0; p < game.PlayerCount && p < ACCOUNT_MAX_NET_GAME_PLAYERS; p++)
            text += std::string(p ? "," : " ") + game.Players[p].Name + ":" + std::to_string(game.Players[p].Score);
    }
    return text;
}

// The match record's tallies by player number: "GAMES0 SKUNKS0 GAMES1 SKUNKS1".
DRIVEN_QUERY(tallies)
{
    (void)arg;
    CribScreens* screens = TheGame() ? TheGame()->GetScreens(1) : nullptr;
    PreMpGameCC* pre_game = screens ? screens->GetPreMpGameCC() : nullptr;
    if (!pre_game) return std::string("-");
    const _MpGameVars& v = pre_game->GetGameVars();
    return std::to_string(v.GamesWon[0]) + " " + std::to_string(v.Skunks[0]) + " " + std::to_string(v.GamesWon[1]) +
           " " + std::to_string(v.Skunks[1]);
}

// How many game reports the player's file keeps to send again; "-" without a player.
DRIVEN_QUERY(keptreports)
{
    (void)arg;
    _UserInfo* info = TheGame() && TheGame()->IsUserLoaded() ? TheGame()->GetUserInfo(1) : nullptr;
    return info ? std::to_string(MpKeptReportsCount(TheGame())) : std::string("-");
}

// The lobby client asks to join the first table it lists, as the Network
// screen's Join Game does with the list's only row.
DRIVEN_COMMAND(jointable, "jointable: the lobby client's request to join the first table it lists")
{
    (void)args;
    Mp* mp = TheGame() ? TheGame()->GetMp(1) : nullptr;
    NetworkControl* control = mp ? mp->GetNetworkControl(1) : nullptr;
    MpSystem* client = control ? control->GetMpSystem() : nullptr;
    if (!client) return Error("no lobby");
    if (client->GetGamesListCopy().empty()) return Error("no table");
    client->LobbyRequestJoinGame(0);
    return Ok();
}

// A key held down across frames, as the window reports it: its state byte
// set as well as the event, since the table's shortcuts act on a key that is
// down when the frame looks.
DRIVEN_COMMAND(keydown, "keydown CODE: a key pressed and held until keyup")
{
    const int code = atoi(args.c_str());
    if (!TheProgram() || code <= 0 || code > 255) return Error("no program or key");
    eng_key_states[code] = 2;
    TheProgram()->InputEventCB(ENG_INPUT_KEY_DOWN, code, 0);
    return Ok();
}

DRIVEN_COMMAND(keyup, "keyup CODE: a held key let go")
{
    const int code = atoi(args.c_str());
    if (!TheProgram() || code <= 0 || code > 255) return Error("no program or key");
    eng_key_states[code] = 0;
    TheProgram()->InputEventCB(ENG_INPUT_KEY_UP, code, 0);
    return Ok();
}
