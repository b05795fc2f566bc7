#pragma once
// The one object through which the game owns network play. It holds this
// program's network identity (login name and version, players per game, log
// switches), makes the network session when a screen asks for lobby play and
// removes it again, passes the frame's tick, drawing, graphics, layout,
// window and sleep events on to the session, and turns the session's
// callbacks into screen changes and game actions.
#include "EngTypes.h"
#include "PlatLog.h"
#include "Mp.h"
#include "NetworkControl.h"

class Account;
class GameRegistry;
class NetworkGame;
class MpPreGameControl;

#define NETWORK_GAME_EXTRA_TEXT_SIZE 64
#define NETWORK_GAME_ONLINE_PICTURE "Data/Common/Online.png"
#define NETWORK_GAME_PRE_GAME_SCREEN_ID ENG_FOURCC('P', 'R', 'M', 'P')
#define NETWORK_GAME_PAUSED_SCREEN_ID ENG_FOURCC('P', 'S', 'M', 'P')
#define NETWORK_GAME_OPTIONS_PAGE_ID ENG_FOURCC('m', 'p', 'O', 'L')
#define NETWORK_GAME_SLEEP_NONE 255
#define NETWORK_GAME_SLEEP_LOGGED_OUT 1
#define NETWORK_GAME_REMOVE_TICKS 3

typedef void (*NetworkGameSessionChangedCB)(char removing, void* context);
typedef void (*NetworkGameFillExtraTextCB)(char* text, int length, int size, void* context);
typedef char (*NetworkGameQueryCB)(void* context);

// What the screens and the game above this floor do for the network game;
// the application installs them. A missing hook does nothing (and answers
// "yes" where it is asked a question).
struct NetworkGameHooks
{
    // Back from the table or a menu screen to the main menu.
    void (*returnToMainMenu)(GameRegistry* game);
    // The lobby said this program is too old: the next start checks for a new one.
    void (*versionCheckDue)(GameRegistry* game);
    // The pre-game screen puts its callbacks into a new peer session.
    bool (*setupPreMpGame)(GameRegistry* game, MpPreGameControl* session);
    // The pre-game screen's leaving step: the match ends here.
    void (*leavePreMpGame)(GameRegistry* game);
    // The pre-game screen tells the peer session that this program is
    // suspended (1) or has resumed (0).
    void (*setLocalPlayerSuspended)(GameRegistry* game, char suspended);
};
void NetworkGameSetHooks(const NetworkGameHooks* hooks);

// The game's own network game, for the screens of this floor; the
// application installs the way to it.
typedef NetworkGame* (*NetworkGameGetter)(GameRegistry* game);
void NetworkGameSetGetter(NetworkGameGetter getter);
NetworkGame* NetworkGameOf(GameRegistry* game);

class NetworkGame
{
  public:
    NetworkGame(GameRegistry* game, char oldNetworkSystem, const char* programName, float programVersion,
                EngInt16 minPlayers, EngInt16 maxPlayers, char logNotes, const char sessionFlags[MP_SESSION_FLAGS],
                char customGameExtraText, EngInt16 gameExtraTextLength, NetworkGameFillExtraTextCB fillGameExtraTextCB,
                void* fillGameExtraTextContext, NetworkControlDrawCB drawCB, void* drawContext,
                NetworkGameSessionChangedCB sessionChangedCB, void* sessionChangedContext,
                NetworkGameQueryCB isGameRunningCB, void* isGameRunningContext,
                NetworkGameQueryCB shouldPunishIfQuitsCB, void* shouldPunishIfQuitsContext);
    ~NetworkGame();
    NetworkGame(const NetworkGame&) = delete;
    NetworkGame& operator=(const NetworkGame&) = delete;

    GameRegistry* GetGame(char quiet = 0);
    Mp* GetMp(char quiet = 0);
    NetworkControl* GetNetworkControl(char quiet = 0);
    Account* GetAccount(char quiet = 0);

    // Game types: 2 competitive, 3 casual, 10 private (the room is the private
    // room's name; empty otherwise). Leaves no session behind when it fails.
    bool Setup(char gameType, const char* roomName, char goToLobby);
    void RemoveNow();
    // The session goes during the third tick from now.
    void RemoveOnNextTick();
    void Exit();
    // True while the lobby is asleep: the game then skips the rest of its frame.
    bool Tick();
    void Render();
    bool CreateGraphics();
    void DestroyGraphics();
    void ResolutionChanged();
    void HandleWindowWasMinimized(char minimised);
    void ComputerSleepingCB(char sleeping);
    // The program is closing: the local player leaves a running match.
    void LocalPlayerQuittingMpGame();
    void UserIsBeingUnloaded();

    void SetSettingUpOrPlayingMultiplayerGameVar(char value);
    char IsSettingUpOrPlayingMultiplayerGame() const { return settingUpOrPlaying; }
    EngUInt8 GetSleepState() const { return sleepState; }
    EngUInt8 GetRemoveCountdown() const { return removeCountdown; }
    const char* GetProgramName() const { return programName; }
    float GetProgramVersion() const { return programVersion; }
    EngInt16 GetMinPlayers() const { return minPlayers; }
    EngInt16 GetMaxPlayers() const { return maxPlayers; }
    const char* GetSessionFlags() const { return sessionFlags; }

    // The session's callbacks.
    void GoToScreenCB(char toLobby, char toOptions);
    void GotOldVersionCB();
    char CanUseLoginNowCB();
    void OnlineOptionsDoneCB();
    char SetupPreMpGameCB();
    char GoToPreMpGameScreenCB();
    void NetworkControlDestroyedCB();

  private:
    static void GoToScreenCB_Static(void* context, int toLobby, int toOptions);
    static void GotOldVersionCB_Static(void* context);
    static bool CanUseLoginNowCB_Static(void* context);
    static void OnlineOptionsDoneCB_Static(void* context);
    static char SetupPreMpGameCB_Static(void* context);
    static char GoToPreMpGameScreenCB_Static(void* context);
    static void NetworkControlDestroyedCB_Static(void* context);

    void Note(const char* format, ...) ENG_PRINTF(2, 3);
    const char* GameName() const;
    EngUInt32 CurrentScreen();
    bool ScreensAreOn();
    void GoToScreen(EngUInt32 id);
    void DeleteSession();
    void LeaveMatchBeforeRemoving();
    bool HasMatch();

    GameRegistry* game;
    Mp* mp;
    char oldNetworkSystem;
    char* programName;
    float programVersion;
    char customGameExtraText;
    EngInt16 gameExtraTextLength;
    EngInt16 minPlayers, maxPlayers;
    char logNotes;
    char sessionFlags[MP_SESSION_FLAGS];
    NetworkGameSessionChangedCB sessionChangedCB;
    void* sessionChangedContext;
    NetworkGameFillExtraTextCB fillGameExtraTextCB;
    void* fillGameExtraTextContext;
    NetworkControlDrawCB drawCB;
    void* drawContext;
    NetworkGameQueryCB isGameRunningCB;
    void* isGameRunningContext;
    NetworkGameQueryCB shouldPunishIfQuitsCB;
    void* shouldPunishIfQuitsContext;
    EngUInt8 settingUpOrPlaying;
    EngUInt8 sleepState;
    EngUInt8 removeCountdown;
};
