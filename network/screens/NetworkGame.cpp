/*
 * Owns the program's network session, an Mp object, from its setup to its removal. Setup checks
 * the user's account and options, fills an _MpSetup with them and with static callbacks, and makes
 * the Mp, to which the frame and graphics calls are then passed on. The session calls back through
 * the _Static functions, which turn their context pointer into this object again. RemoveNow,
 * called directly or by a countdown in Tick, leaves a match before deleting the session, whereas
 * Exit only deletes it. Steps that belong to the rest of the program go through hooks.
 */
#include "NetworkGame.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "AccountRecord.h"
#include "EngDebug.h"
#include "EngWhichDevice.h"
#include "MWin.h"
#include "MWinScreens.h"
#include "MpPreGameControl.h"
#include "MpScreens.h"
#include "NetworkRegistry.h"
#include "OptionDefaults.h"
#include "UserClass.h"
#include "UserInfoRecords.h"

namespace
{
// Shared by all NetworkGame objects. The hooks start out null, so each is tested before it is
// called.
NetworkGameHooks g_hooks = {};

// The lowest port a player may choose; below it the options are reset.
const EngUInt16 lowest_port = 1024;
} // namespace

namespace
{
// Finds the network game that belongs to a GameRegistry; until it is set, NetworkGameOf gives null
// for every game.
NetworkGameGetter g_getter = nullptr;
}

void NetworkGameSetGetter(NetworkGameGetter getter)
{
    g_getter = getter;
}

NetworkGame* NetworkGameOf(GameRegistry* game)
{
    return game && g_getter ? g_getter(game) : nullptr;
}

// The struct is copied, so the caller's own need not stay alive. Null clears every hook.
void NetworkGameSetHooks(const NetworkGameHooks* hooks)
{
    if (hooks)
        g_hooks = *hooks;
    else
        g_hooks = NetworkGameHooks();
}

// Only stores settings and callbacks; the session itself waits for Setup. The context pointers are
// kept as they are and handed back later, so what they point to must stay alive as long as it can
// be called.
NetworkGame::NetworkGame(GameRegistry* gameArg, char oldNetworkSystemArg, const char* programNameArg,
                         float programVersionArg, EngInt16 minPlayersArg, EngInt16 maxPlayersArg, char logNotesArg,
                         const char sessionFlagsArg[MP_SESSION_FLAGS], char customGameExtraTextArg,
                         EngInt16 gameExtraTextLengthArg, NetworkGameFillExtraTextCB fillCB, void* fillContext,
                         NetworkControlDrawCB drawCBArg, void* drawContextArg,
                         NetworkGameSessionChangedCB sessionChangedCBArg, void* sessionChangedContextArg,
                         NetworkGameQueryCB isGameRunningCBArg, void* isGameRunningContextArg,
                         NetworkGameQueryCB shouldPunishCB, void* shouldPunishContext)
    : game(gameArg), mp(nullptr), oldNetworkSystem(oldNetworkSystemArg), programName(nullptr),
      programVersion(programVersionArg), customGameExtraText(customGameExtraTextArg),
      gameExtraTextLength(gameExtraTextLengthArg), minPlayers(minPlayersArg), maxPlayers(maxPlayersArg),
      logNotes(logNotesArg), sessionChangedCB(sessionChangedCBArg), sessionChangedContext(sessionChangedContextArg),
      fillGameExtraTextCB(fillCB), fillGameExtraTextContext(fillContext), drawCB(drawCBArg),
      drawContext(drawContextArg), isGameRunningCB(isGameRunningCBArg), isGameRunningContext(isGameRunningContextArg),
      shouldPunishIfQuitsCB(shouldPunishCB), shouldPunishIfQuitsContext(shouldPunishContext), settingUpOrPlaying(0),
      sleepState(NETWORK_GAME_SLEEP_NONE), removeCountdown(0)
{
    if (!game) DebugExitError(ENG_FN, "No game.");
    memset(sessionFlags, 0, sizeof(sessionFlags));
    // Without an array from the caller all flags stay zero.
    if (sessionFlagsArg) memcpy(sessionFlags, sessionFlagsArg, sizeof(sessionFlags));
    // The name is copied with its terminator, and null becomes an empty name. If the allocation
    // fails programName stays null, which Setup tests before comparing it.
    const char* name = programNameArg ? programNameArg : "";
    const size_t length = strlen(name) + 1;
    programName = new (std::nothrow) char[length];
    if (programName) memcpy(programName, name, length);
}

NetworkGame::~NetworkGame()
{
    // Comes before the name is freed, because the session was given that pointer in its setup.
    Exit();
    delete[] programName;
    programName = nullptr;
}

// ---------------------------------------------------------------------------
// Accessors and helpers

GameRegistry* NetworkGame::GetGame(char quiet)
{
    // Here and in GetMp and GetAccount, a caller that passes quiet must be ready for null.
    if (!game && !quiet) DebugExitError(ENG_FN, "No game.");
    return game;
}

Mp* NetworkGame::GetMp(char quiet)
{
    if (!mp && !quiet) DebugExitError(ENG_FN, "No mp.");
    return mp;
}

// Without a session the result is null and nothing is reported, even when quiet is 0; the flag
// only reaches the session's own lookup.
NetworkControl* NetworkGame::GetNetworkControl(char quiet)
{
    return mp ? mp->GetNetworkControl(quiet) : nullptr;
}

// Looked up through the game's user on each call and not stored, so a change of user or account is
// seen the next time.
Account* NetworkGame::GetAccount(char quiet)
{
    UserClass* user = game ? PlayersView(game)->GetUser(1) : nullptr;
    Account* account = user ? user->GetAccount(1) : nullptr;
    if (!account && !quiet) DebugExitError(ENG_FN, "No account.");
    return account;
}

// Never null, so Note can use it as a prefix without a test.
const char* NetworkGame::GameName() const
{
    const char* name = game ? NetworkView(game)->GetName() : nullptr;
    return name ? name : "(no game)";
}

void NetworkGame::Note(const char* format, ...)
{
    if (!logNotes) return;
    char text[DEBUG_RECORD_TEXT_SIZE];
    va_list args;
    va_start(args, format);
    // Longer text is cut to the buffer and still terminated.
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // The finished text goes through "%s", since it may hold a room name whose percent signs would
    // otherwise be read as formats.
    DebugNoteWithPrefix(GameName(), "%s", text);
}

// Gives 0 when the screens are missing or off, so a comparison with a real screen id then fails.
EngUInt32 NetworkGame::CurrentScreen()
{
    MWin* mwin = game ? game->GetMWin(1) : nullptr;
    MWinScreens* screens = mwin ? mwin->PeekScreens() : nullptr;
    return screens && screens->IsOn() ? screens->GetCurrentScreen() : 0;
}

// False also when there are no screens at all, not just when they are switched off.
bool NetworkGame::ScreensAreOn()
{
    MWin* mwin = game ? game->GetMWin(1) : nullptr;
    MWinScreens* screens = mwin ? mwin->PeekScreens() : nullptr;
    return screens && screens->IsOn();
}

// From the menus one screen to the next; from the table the screens start again.
void NetworkGame::GoToScreen(EngUInt32 id)
{
    MWin* mwin = game ? game->GetMWin(1) : nullptr;
    MWinScreens* screens = mwin ? mwin->PeekScreens() : nullptr;
    if (!screens)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return;
    }
    // GotoScreen is used only while the screens are running; otherwise they have to be started
    // with the wanted screen.
    if (screens->IsOn())
        screens->GotoScreen(id, nullptr);
    else
        screens->StartScreen(id, -1);
}

// A session that still carries a match is left the way the player's own
// Quit leaves it: the others are told, the game and the pre-game screen let
// go of it and the menus show. Only then may it go, since the pre-game
// screen, its players' lists and the game all work through it.
bool NetworkGame::HasMatch()
{
    MpPreGameControl* session = mp ? mp->GetMpPreGameControl(1) : nullptr;
    return session && session->IsSetup();
}

// Must run while mp still exists, because the other players are told through it. Without a match
// it does nothing.
void NetworkGame::LeaveMatchBeforeRemoving()
{
    if (!HasMatch()) return;
    Note("Leaving the match before removing the session.");
    LocalPlayerQuittingMpGame();
    // Read after the quit, so that a change of screen made during it counts.
    const EngUInt32 screen = CurrentScreen();
    // At the table the screens are off and CurrentScreen gives 0, so this case needs a test of its
    // own. From other menu screens the player is not moved.
    const bool atTable = game && game->IsNetworkGame() && !ScreensAreOn();
    if ((atTable || screen == NETWORK_GAME_PRE_GAME_SCREEN_ID || screen == NETWORK_GAME_PAUSED_SCREEN_ID) &&
        g_hooks.returnToMainMenu)
        g_hooks.returnToMainMenu(game);
}

// Does nothing without a session, so Exit can follow RemoveNow without a second delete.
void NetworkGame::DeleteSession()
{
    if (!mp) return;
    delete mp;
    mp = nullptr;
}

// ---------------------------------------------------------------------------
// Making and removing the session

bool NetworkGame::Setup(char gameType, const char* roomName, char goToLobby)
{
    if (!roomName) roomName = "";
    Note("Starting [%s,%d]...", roomName, (int)gameType);
    // 1 is sent before a session goes or is replaced, here as in RemoveNow and Exit; 0 follows
    // only once a new session has been made.
    if (sessionChangedCB) sessionChangedCB(1, sessionChangedContext);
    if (programName && !strcmp(programName, "MpSystemTest"))
        for (int i = 0; i < 10; i++)
            DebugNote("Dbg> USING MP SYSTEM TEST");

    // A removal still pending from the old session would otherwise run out in Tick and delete the
    // new one.
    removeCountdown = 0;
    if (mp)
    {
        // The leftover session is reported, but setup goes on after it has been left and deleted.
        // Callers avoid this by calling RemoveNow first.
        DebugErrorCode(ENG_FN, ENG_RESULT_ALSU);
        LeaveMatchBeforeRemoving();
        DeleteSession();
    }

    Account* account = GetAccount(1);
    if (!account)
    {
        DebugError(ENG_FN, "No account.");
        return false;
    }
    // game needs no test here: GetAccount gives null without a game, so an account proves there is
    // one.
    _UserInfo* info = game->GetUserInfo(1);
    _UserOptions* options = game->GetUserOptions(1);
    if (!info || !options)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    // A reference and not a copy, because the reset below must reach the user's own options and
    // the session is given addresses inside them.
    _MpOptions& net = options->NetworkOptions;
    // A port of 80, for example, resets the network options and fails this setup; the next attempt
    // then starts from the defaults.
    if (net.Port < lowest_port)
    {
        DebugError(ENG_FN, "Local port not ok (%d). Setting default options.", (int)net.Port);
        MpOptionsSetDefaultOptions(&net);
        return false;
    }
    // Done after the checks above, so a setup refused by them leaves the account's room and game
    // type unchanged.
    account->SetCurrentRoomAndGameType(roomName, gameType);

    char extraText[NETWORK_GAME_EXTRA_TEXT_SIZE];
    memset(extraText, 0, sizeof(extraText));
    if (customGameExtraText)
    {
        // Held between 0 and one less than the buffer size, so at least the last byte stays zero
        // and ends the text.
        int length = gameExtraTextLength;
        if (length < 0) length = 0;
        if (length > NETWORK_GAME_EXTRA_TEXT_SIZE - 1) length = NETWORK_GAME_EXTRA_TEXT_SIZE - 1;
        memset(extraText, 'X', (size_t)length);
    }
    // The first character is set in either case. A length of 5 gives "CXXXX"; without custom text
    // the result is just "C".
    extraText[0] = 'C';
    if (customGameExtraText && fillGameExtraTextCB)
    {
        // The callback gets the length as configured, not the limited one, along with the buffer
        // size it has to keep to.
        fillGameExtraTextCB(extraText, gameExtraTextLength, NETWORK_GAME_EXTRA_TEXT_SIZE, fillGameExtraTextContext);
        // Ends the text even when the callback filled the whole buffer.
        extraText[NETWORK_GAME_EXTRA_TEXT_SIZE - 1] = 0;
    }

    if (minPlayers == 1)
    {
        Note("MP: Changing min num players to 2.");
        // Changes the member itself, so later setups start with 2.
        minPlayers = 2;
    }
    // A minimum of 1 has become 2 by now, so the lower test refuses zero and negative numbers.
    if ((oldNetworkSystem != 0 && oldNetworkSystem != 1) || minPlayers < 1 || maxPlayers > 4)
    {
        DebugError(ENG_FN, "Problem [%d,%d,%d].", (int)oldNetworkSystem, (int)minPlayers, (int)maxPlayers);
        return false;
    }

    _MpSetup setup = {};
    setup.gameType = (EngUInt8)gameType;
    setup.oldNetworkSystem = oldNetworkSystem;
    setup.programName = programName;
    setup.programVersion = programVersion;
    setup.roomName = roomName;
    // Keeps the low 16 bits: 0x12345678 becomes 0x5678.
    setup.userId = (EngUInt16)(info->RandomNumber & 0xFFFF);
    setup.userName = info->Name;
    setup.countryCode = info->CountryCode;
    setup.gameExtraText = extraText;
    setup.accountVerified = account->IsSetupAndVerified() ? 1 : 0;
    // This address, like those of QuittingRecord and ShowNumOnline, points into the user's
    // options, so the options have to outlive the session. UserIsBeingUnloaded keeps to that
    // order.
    setup.lobbyServerIP = &net.LobbyServerIP;
    setup.quittingRecord = &net.QuittingRecord;
    setup.minPlayers = minPlayers;
    setup.maxPlayers = maxPlayers;
    setup.showOnline = net.ShowOnline;
    setup.showOffline = net.ShowOffline;
    setup.lobby.font = game->GetFont();
    setup.lobby.mwin = game->GetMWin(1);
    // Plain function pointers carry no object, so this is passed along as the context and the
    // _Static functions cast it back.
    setup.lobby.goToScreenCB = GoToScreenCB_Static;
    setup.lobby.gotOldVersionCB = GotOldVersionCB_Static;
    setup.lobby.canUseLoginNowCB = CanUseLoginNowCB_Static;
    setup.lobby.onlineOptionsDoneCB = OnlineOptionsDoneCB_Static;
    setup.lobby.callbackContext = this;
    setup.lobby.mainScreenId = GAME_MAIN_SCREEN_ID;
    setup.lobby.optionsScreenId = NC_OPTIONS_SCREEN_ID;
    setup.lobby.showNumOnline = &net.ShowNumOnline;
    setup.lobby.oldNetworkSystem = oldNetworkSystem;
    setup.lobby.port = net.Port;
    setup.lobby.pictureName = NETWORK_GAME_ONLINE_PICTURE;
    setup.lobby.drawCB = drawCB;
    setup.lobby.drawContext = drawContext;
    setup.networkControlDestroyedCB = NetworkControlDestroyedCB_Static;
    setup.networkControlDestroyedContext = this;
    setup.setupPreMpGameCB = SetupPreMpGameCB_Static;
    setup.goToPreMpGameScreenCB = GoToPreMpGameScreenCB_Static;
    setup.preMpGameContext = this;
    memcpy(setup.sessionFlags, sessionFlags, sizeof(setup.sessionFlags));
    mp = new (std::nothrow) Mp(game, setup);
    // A session without a network control counts as failed too. DeleteSession copes with both
    // cases, as it ignores a null mp.
    if (!mp || !mp->GetNetworkControl(1))
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        DeleteSession();
        return false;
    }

    // Cleared again because the countdown may have been started since the first reset, for
    // instance by NetworkControlDestroyedCB while the old session was deleted.
    removeCountdown = 0;
    Note("Done.");
    if (sessionChangedCB) sessionChangedCB(0, sessionChangedContext);
    if (goToLobby)
    {
        Note("Going to lobby.");
        GoToScreen(NC_NETWORK_SCREEN_ID);
    }
    // A session may have gone while the screens changed.
    if (mp && mp->IsGameTypeCompetitiveOrCasual()) mp->CheckLocalPlayerQuittingVar();
    return true;
}

// The match is left before the delete, since leaving works through the session. May be called
// without a session; then only the notes and the session-changed callback remain.
void NetworkGame::RemoveNow()
{
    Note("Removing...");
    removeCountdown = 0;
    LeaveMatchBeforeRemoving();
    if (sessionChangedCB) sessionChangedCB(1, sessionChangedContext);
    DeleteSession();
    Note("done.");
}

// Unlike RemoveNow, this tells no other player and does not go back to the menu. The destructor
// relies on it.
void NetworkGame::Exit()
{
    if (sessionChangedCB) sessionChangedCB(1, sessionChangedContext);
    DeleteSession();
}

// For callers that run inside one of the session's own callbacks, where deleting it at once would
// pull it away beneath them. Tick does the removal later.
void NetworkGame::RemoveOnNextTick()
{
    Note("Removing on next tick.");
    removeCountdown = NETWORK_GAME_REMOVE_TICKS;
}

void NetworkGame::SetSettingUpOrPlayingMultiplayerGameVar(char value)
{
    // The unsigned cast catches negative values too: -1 becomes 255. Whatever is neither 0 nor 1
    // is logged and stored as 1.
    if ((EngUInt8)value > 1)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        value = 1;
    }
    settingUpOrPlaying = (EngUInt8)value;
}

// ---------------------------------------------------------------------------
// The frame

bool NetworkGame::Tick()
{
    // The removal happens on the step from 1 to 0: a count of 2 becomes 1 in this frame and the
    // session goes in the next.
    if (removeCountdown > 0)
    {
        removeCountdown--;
        if (removeCountdown == 0) RemoveNow();
    }
    // Tested after the countdown, because RemoveNow may just have deleted the session.
    return mp ? mp->Tick() : false;
}

void NetworkGame::Render()
{
    if (mp) mp->Render();
}

// The result reflects the account's graphics only; without a loaded user or an account that is set
// up it stays true.
bool NetworkGame::CreateGraphics()
{
    bool result = true;
    if (game && game->IsUserLoaded())
    {
        Account* account = GetAccount(1);
        if (account && account->IsSetup()) result = account->CreateGraphics(account->GetAvatarBlendType());
    }
    if (mp) mp->CreateGraphics();
    return result;
}

void NetworkGame::DestroyGraphics()
{
    if (Account* account = GetAccount(1)) account->DestroyGraphics();
    if (mp) mp->DestroyGraphics();
}

void NetworkGame::ResolutionChanged()
{
    if (mp) mp->ResolutionChanged();
}

void NetworkGame::HandleWindowWasMinimized(char minimised)
{
    if (mp) mp->HandleWindowWasMinimized(minimised);
}

// Going to sleep notes in sleepState whether a login was ended. Waking reads that note to choose
// between asking for a login and lifting the player's suspension, then clears it.
void NetworkGame::ComputerSleepingCB(char sleeping)
{
    NetworkControl* control = GetNetworkControl(1);
    if (sleeping)
    {
        sleepState = NETWORK_GAME_SLEEP_NONE;
        if (control && control->IsUserLoggedIn())
        {
            if (CurrentScreen() == NC_NETWORK_SCREEN_ID) GoToScreen(GAME_MAIN_SCREEN_ID);
            // The lobby control stays, so that waking can log in again.
            control->LogoutForComputerSleep();
            sleepState = NETWORK_GAME_SLEEP_LOGGED_OUT;
        }
        // Read afresh, since the step above may have moved the player from the lobby to the main
        // screen.
        const EngUInt32 screen = CurrentScreen();
        // A match keeps its session also while the player looks at another
        // screen from it (the opponent's statistics, the options).
        if ((game && game->IsNetworkGame()) || screen == NETWORK_GAME_PRE_GAME_SCREEN_ID ||
            screen == NETWORK_GAME_PAUSED_SCREEN_ID || HasMatch())
        {
            if (g_hooks.setLocalPlayerSuspended) g_hooks.setLocalPlayerSuspended(game, 1);
        }
        else
            RemoveNow();
        return;
    }
    if (sleepState == NETWORK_GAME_SLEEP_LOGGED_OUT)
    {
        if (control) control->RequestLogin();
    }
    else if (g_hooks.setLocalPlayerSuspended)
        g_hooks.setLocalPlayerSuspended(game, 0);
    sleepState = NETWORK_GAME_SLEEP_NONE;
}

// Tells the session why the player leaves, then has the program let go of the pre-game state. The
// hook runs even when there is no session set up.
void NetworkGame::LocalPlayerQuittingMpGame()
{
    MpPreGameControl* session = mp ? mp->GetMpPreGameControl(1) : nullptr;
    if (session && session->IsSetup())
    {
        // Stays the reason unless the query reports a running game; without a query callback the
        // error is logged and this reason is sent.
        int reason = MPPG_LEFT_QUIT_BEFORE_GAME;
        if (!isGameRunningCB)
            DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        else if (isGameRunningCB(isGameRunningContext))
            reason = MPPG_LEFT_CLOSED_IN_GAME;
        Note("Local player leaving [r:%d].", reason);
        session->LocalPlayerLeft(reason);
    }
    if (g_hooks.leavePreMpGame) g_hooks.leavePreMpGame(game);
}

void NetworkGame::UserIsBeingUnloaded()
{
    // Must come before the user's options go, because the session holds addresses inside them.
    RemoveNow();
    _UserOptions* options = game && game->IsUserLoaded() ? game->GetUserOptions(1) : nullptr;
    // Without a loaded user there is no PortsClose setting to read, so 0 is passed.
    MpFinalExit(options ? (char)options->NetworkOptions.PortsClose : 0);
}

// ---------------------------------------------------------------------------
// The session's callbacks

void NetworkGame::GoToScreenCB(char toLobby, char toOptions)
{
    Note("(%d,%d)", (int)toLobby, (int)toOptions);
    // Only logged; the request is still carried out.
    if (game && game->IsNetworkGame())
        DebugError(ENG_FN, "Got go to screen request during a MP game (%d,%d)", (int)toLobby, (int)toOptions);
    // With the screens off, as at the table, the return to the main menu is requested before any
    // particular screen.
    if (!ScreensAreOn())
    {
        Note("Returning to main menu.");
        if (g_hooks.returnToMainMenu) g_hooks.returnToMainMenu(game);
    }
    if (toLobby && CurrentScreen() != NC_NETWORK_SCREEN_ID) GoToScreen(NC_NETWORK_SCREEN_ID);
    // If both flags are set, the options page is requested last, after the lobby.
    if (toOptions && CurrentScreen() != NETWORK_GAME_OPTIONS_PAGE_ID) GoToScreen(NETWORK_GAME_OPTIONS_PAGE_ID);
}

void NetworkGame::GotOldVersionCB()
{
    // The hook does not depend on the message below, which is left out when the window is off or
    // another popup is showing.
    if (EngWhichDeviceIsDesktop() && g_hooks.versionCheckDue) g_hooks.versionCheckDue(game);
    MWin* mwin = game ? game->GetMWin(1) : nullptr;
    if (mwin && mwin->IsOn() && !mwin->IsPopupOn())
        mwin->PopupMessageTitled("Old Game Version", "Your version of the game is too old. A version check will be "
                                                     "done the next time you start the game.");
}

char NetworkGame::CanUseLoginNowCB()
{
    // A network game in progress rules out a login whatever the screen; otherwise the current
    // screen and popups decide.
    if (game && game->IsNetworkGame()) return 0;
    return MpScreensCanUserLoginNow(game);
}

void NetworkGame::OnlineOptionsDoneCB()
{
    if (game) PlayersView(game)->DoneWithScreen();
}

// Reports success even when the hook or the session is absent and nothing was prepared.
char NetworkGame::SetupPreMpGameCB()
{
    MpPreGameControl* session = mp ? mp->GetMpPreGameControl(1) : nullptr;
    if (g_hooks.setupPreMpGame && session) g_hooks.setupPreMpGame(game, session);
    return 1;
}

char NetworkGame::GoToPreMpGameScreenCB()
{
    GoToScreen(NETWORK_GAME_PRE_GAME_SCREEN_ID);
    return 1;
}

// Leads the player away from the lobby and the options page only; other screens stay as they are.
void NetworkGame::NetworkControlDestroyedCB()
{
    if (ScreensAreOn())
    {
        const EngUInt32 screen = CurrentScreen();
        if (screen == NC_NETWORK_SCREEN_ID || screen == NETWORK_GAME_OPTIONS_PAGE_ID)
        {
            Note("Going back to main screen");
            if (g_hooks.returnToMainMenu) g_hooks.returnToMainMenu(game);
        }
    }
    // The call comes from the session itself, so the delete is left to a later Tick.
    RemoveOnNextTick();
}

// The context is the pointer Setup stored; a null one is ignored here and in the other void
// callbacks.
void NetworkGame::GoToScreenCB_Static(void* context, int toLobby, int toOptions)
{
    if (context) ((NetworkGame*)context)->GoToScreenCB((char)toLobby, (char)toOptions);
}
void NetworkGame::GotOldVersionCB_Static(void* context)
{
    if (context) ((NetworkGame*)context)->GotOldVersionCB();
}
bool NetworkGame::CanUseLoginNowCB_Static(void* context)
{
    // Without a context the login is refused.
    return context && ((NetworkGame*)context)->CanUseLoginNowCB();
}
void NetworkGame::OnlineOptionsDoneCB_Static(void* context)
{
    if (context) ((NetworkGame*)context)->OnlineOptionsDoneCB();
}
char NetworkGame::SetupPreMpGameCB_Static(void* context)
{
    // 0 is returned only for a missing context, as the method itself gives 1.
    return context ? ((NetworkGame*)context)->SetupPreMpGameCB() : 0;
}
char NetworkGame::GoToPreMpGameScreenCB_Static(void* context)
{
    return context ? ((NetworkGame*)context)->GoToPreMpGameScreenCB() : 0;
}
void NetworkGame::NetworkControlDestroyedCB_Static(void* context)
{
    if (context) ((NetworkGame*)context)->NetworkControlDestroyedCB();
}
