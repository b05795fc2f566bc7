// The network session's owner: its lobby part.
#include "Mp.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "AccountRecord.h"
#include "EngDebug.h"
#include "MWin.h"
#include "MpChat.h"
#include "MpKeptReports.h"
#include "MpPreGameControl.h"
#include "MpSounds.h"
#include "MpSystemGetIp.h"
#include "NetworkRegistry.h"
#include "Sounds.h"
#include "UserClass.h"
#include "UserInfoRecords.h"

namespace
{
// Shared by every session in the program. While it is null, SetupConnectedGameForMpPreGame sets
// the match up through the pre-game control itself.
MpPreGameSetupHook g_preGameSetup = nullptr;

// The size is that of the destination, including the terminator. Longer text is cut, so "Alice"
// into 4 bytes becomes "Ali", and a null source gives an empty string.
void CopyText(char* to, const char* from, size_t size)
{
    snprintf(to, size, "%s", from ? from : "");
}
} // namespace

void MpSetPreGameSetupHook(MpPreGameSetupHook hook)
{
    g_preGameSetup = hook;
}

// Texts are copied out of the setup, but the lobby server address and quitting record are kept as
// pointers and must outlive the session. A constructor can't return failure, so the caller has to
// check GetNetworkControl(1) for null afterwards.
Mp::Mp(GameRegistry* gameArg, const _MpSetup& setup)
    : game(gameArg), gameType(setup.gameType), programVersion(setup.programVersion), userId(setup.userId),
      accountVerified(setup.accountVerified), lobbyServerIP(setup.lobbyServerIP), quittingRecord(setup.quittingRecord),
      minPlayers(setup.minPlayers), maxPlayers(setup.maxPlayers), showOnline(setup.showOnline),
      showOffline(setup.showOffline), networkControlDestroyedCB(setup.networkControlDestroyedCB),
      networkControlDestroyedContext(setup.networkControlDestroyedContext), setupPreMpGameCB(setup.setupPreMpGameCB),
      goToPreMpGameScreenCB(setup.goToPreMpGameScreenCB), preMpGameContext(setup.preMpGameContext),
      logNotes(setup.sessionFlags[0]), networkControl(nullptr), connectedGame(nullptr), threadDestroyed(0),
      preGameSetUp(0), preGameControl(nullptr), startedCB(nullptr), startedContext(nullptr)
{
    MpKeptReportsSetAnsweredCB(KeptReportAnswered_Static, this);
    CopyText(programName, setup.programName, sizeof(programName));
    CopyText(roomName, setup.roomName, sizeof(roomName));
    CopyText(userName, setup.userName, sizeof(userName));
    CopyText(countryCode, setup.countryCode, sizeof(countryCode));
    CopyText(gameExtraText, setup.gameExtraText, sizeof(gameExtraText));
    // Flag 0 is kept apart as logNotes, so every index here is one lower than in the setup:
    // sessionFlags[6] becomes networkControlFlags[5].
    memcpy(networkControlFlags, setup.sessionFlags + 1, sizeof(networkControlFlags));
    // The last two flags only switch the address discovery's notes.
    MpSystemGetIpSetVerbose(setup.sessionFlags[11] != 0);
    MpSystemStunSetVerbose(setup.sessionFlags[12] != 0);
    if (IsGameTypeCompetitiveOrCasual())
    {
        // Rated games are played under the network account's name and country.
        Account* account = GetAccount();
        // Returning here leaves networkControl null, which is how a rated session without a
        // network account shows that it failed. Private games skip this check and keep the user
        // details from the setup.
        if (!account || !account->HasNetworkAccount())
        {
            DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
            return;
        }
        userId = MP_NETWORK_ACCOUNT_USER_ID;
        CopyText(userName, account->GetUserNameA(), sizeof(userName));
        CopyText(countryCode, account->GetCountryCode(), sizeof(countryCode));
    }
    SetupNetworkControl(setup.lobby);
}

// The kept-reports callback is withdrawn first, as it holds this object's address and must not
// fire during or after the teardown. The lobby control is then taken through Exit and FinalExit
// before it is deleted.
Mp::~Mp()
{
    MpKeptReportsSetAnsweredCB(nullptr, this);
    if (networkControl)
    {
        networkControl->Exit();
        networkControl->FinalExit();
        delete networkControl;
        networkControl = nullptr;
    }
    FreeConnectedGame();
    delete preGameControl;
    preGameControl = nullptr;
}

// Ends both the lobby and the match but leaves the session object alive and still registered for
// kept reports. Unlike the removal in Tick, it does not call networkControlDestroyedCB, so the
// caller has to do its own follow-up.
void Mp::CloseNetworkControl()
{
    if (logNotes) DebugNote("MP> Closing the network control.");
    if (networkControl)
    {
        networkControl->Exit();
        networkControl->FinalExit();
        delete networkControl;
        networkControl = nullptr;
    }
    delete preGameControl;
    preGameControl = nullptr;
    preGameSetUp = 0;
    FreeConnectedGame();
}

// Pass a nonzero quiet where having no match is normal; otherwise a missing control is raised as
// an error. The session keeps ownership, so the pointer is good only until the match is replaced
// or closed.
MpPreGameControl* Mp::GetMpPreGameControl(char quiet)
{
    if (!preGameControl && !quiet) DebugExitError(ENG_FN, "No mppg.");
    return preGameControl;
}

// The match chat belongs to the pre-game control, so it is null outside a match and must be
// fetched again for each use.
MpChat* Mp::GetChat()
{
    return preGameControl ? preGameControl->GetChat() : nullptr;
}

bool Mp::SetupNetworkControl(const _NetworkControlSetup& lobby)
{
    if (networkControl)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_ALSU);
        delete networkControl;
        networkControl = nullptr;
    }
    // The caller's setup is const, so a copy takes the session's own switches and sound callback.
    _NetworkControlSetup values = lobby;
    memcpy(values.switches, networkControlFlags, sizeof(values.switches));
    // The lobby's sounds play through the game's network sounds, when it has them.
    MpSounds* sounds = MpSoundsOf(game ? game->GetSounds(1) : nullptr);
    // Callback and context are set or cleared together, so the static function is not handed a
    // null sounds object.
    values.playSoundCB = sounds ? MpSounds::PlayMpSoundCB_Static : nullptr;
    values.playSoundContext = sounds;
    networkControl = new (std::nothrow) NetworkControl(game, this, values);
    if (!networkControl)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
        return false;
    }
    return true;
}

NetworkControl* Mp::GetNetworkControl(char quiet)
{
    if (!quiet) DebugAssert(networkControl != nullptr, ENG_FN, "No network control");
    return networkControl;
}

// ---------------------------------------------------------------------------
// Per frame

bool Mp::Tick()
{
    // The removal was only requested earlier and happens here, at the start of a tick, when none
    // of the control's own methods is running under this call. The flag is cleared first so the
    // teardown runs once.
    if (threadDestroyed)
    {
        threadDestroyed = 0;
        if (networkControl)
        {
            if (logNotes) DebugNote("Removing network control");
            networkControl->Exit();
            networkControl->FinalExit();
            delete networkControl;
            // Cleared before the callback below, so that code asking for the lobby control from
            // inside it gets null and not a deleted object.
            networkControl = nullptr;
            if (networkControlDestroyedCB)
                networkControlDestroyedCB(networkControlDestroyedContext);
            else
                DebugNote("Warning: no callback setup (ncd).");
            // Leaves at once after the callback; the match and the kept reports wait for the next
            // tick.
            return false;
        }
    }
    // True makes the game skip the rest of its frame, so neither the match nor the kept reports
    // are ticked in that case.
    if (networkControl && networkControl->Tick()) return true;
    if (preGameControl) preGameControl->TickExternal();
    // Game reports kept unanswered go out again on their schedule wherever the
    // session stands: the lobby, the match's screens, a game's table and its
    // game over, touched or not.
    MpKeptReportsTick(game);
    return false;
}

void Mp::Render()
{
    if (networkControl) networkControl->Render();
    if (preGameControl) preGameControl->RenderExternal();
}

// The lobby is offered the input first, and the match chat sees only what the lobby did not use.
// True means the input was consumed.
bool Mp::ProcessInput(int type, int value, int value2)
{
    if (networkControl && networkControl->ProcessInput(type, value, value2)) return true;
    MpChat* chat = GetChat();
    return chat && chat->ProcessInput(type, value, value2);
}

bool Mp::IsChatActive()
{
    if (networkControl && networkControl->IsChatActive()) return true;
    MpChat* chat = GetChat();
    return chat && chat->IsActive(1);
}

// The match chat counts as shown as soon as it exists; popupsAllowed affects the lobby's answer
// alone.
bool Mp::IsChatShown(char popupsAllowed)
{
    return (networkControl && networkControl->IsLobbyChatShown(popupsAllowed)) || GetChat() != nullptr;
}

// A part that does not exist counts as success. When the lobby's graphics fail the match's are
// still attempted, so a false result can leave some graphics created.
bool Mp::CreateGraphics()
{
    bool ok = !networkControl || networkControl->CreateGraphics();
    if (preGameControl && !preGameControl->CreateGraphicsObjects(-1)) ok = false;
    return ok;
}

// Releases in the reverse of the order of creation.
void Mp::DestroyGraphics()
{
    if (preGameControl) preGameControl->DestroyGraphicsObjects(-1);
    if (networkControl) networkControl->DestroyGraphics();
}

void Mp::ResolutionChanged()
{
    if (networkControl) networkControl->ResolutionChanged();
    if (MpChat* chat = GetChat()) chat->ResolutionChanged();
}

void Mp::HandleWindowWasMinimized(char minimised)
{
    if (networkControl) networkControl->HandleWindowWasMinimized(minimised);
}

// ---------------------------------------------------------------------------
// The hand-over

_MpSystemConnectedGame* Mp::CreateConnectedGame()
{
    if (logNotes) DebugNote("MP> Create connected game.");
    // A record left from an earlier hand-over is logged and freed, so pointers to it become
    // invalid. The new one stays owned by the session, and it has to exist before
    // SetupConnectedGameForMpPreGame is called, which refuses to run without it.
    if (connectedGame)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_ALSU);
        FreeConnectedGame();
    }
    if (logNotes) DebugNote("MP> Creating m_connected_game.");
    connectedGame = new (std::nothrow) _MpSystemConnectedGame;
    if (!connectedGame)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
        return nullptr;
    }
    // Plain new gives simple fields no value, so the reset must come before anyone reads the
    // record.
    MpSystemConnectedGameReset(connectedGame);
    return connectedGame;
}

void Mp::FreeConnectedGame()
{
    delete connectedGame;
    connectedGame = nullptr;
}

// Passes the match's result on to whoever started the hand-over. The argument order changes on the
// way: the result comes first here, but the context comes first in startedCB.
void Mp::PreGameResultCB(char result, void* context)
{
    Mp* mp = (Mp*)context;
    if (mp && mp->startedCB) mp->startedCB(mp->startedContext, result);
}

// Turns the connected game record into a running pre-game control. The screen's callback runs
// first, then the control is connected, and either one failing undoes the control.
bool Mp::SetupConnectedGameForMpPreGame(NetworkControlGameHasStartedCB resultCB, void* context, char logDetails)
{
    if (logNotes) DebugNote("MP> Setting up connected game for the pre-game.");
    if (!connectedGame || !setupPreMpGameCB)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    if (preGameControl)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_ALSU);
        delete preGameControl;
        preGameControl = nullptr;
    }
    // Stays 0 until every step has succeeded, so a half-built match is not marked as set up.
    preGameSetUp = 0;
    preGameControl = new (std::nothrow) MpPreGameControl(game);
    if (!preGameControl)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
        return false;
    }
    // Stored before the setup starts, so that a result reported during it already finds its
    // receiver.
    startedCB = resultCB;
    startedContext = context;
    // The control must already be in preGameControl here, because this callback is where the
    // pre-game screen puts its own callbacks into it.
    bool ok = setupPreMpGameCB(preMpGameContext) != 0;
    if (ok)
    {
        // An installed hook replaces the normal connection entirely and gets the caller's callback
        // and context directly, without going through PreGameResultCB.
        if (g_preGameSetup)
            ok = g_preGameSetup(this, connectedGame, gameType, resultCB, context, logDetails);
        else
            // Session flag 7 is the chat panel's log level.
            ok = preGameControl->SetupFromConnectedGame(gameType, connectedGame, PreGameResultCB, this, logDetails,
                                                        networkControlFlags[5]);
    }
    // The connected game record is kept on failure; CreateConnectedGame, CloseNetworkControl or
    // the destructor frees it later.
    if (!ok)
    {
        delete preGameControl;
        preGameControl = nullptr;
        return false;
    }
    preGameSetUp = 1;
    return true;
}

// The sound is played only once the screen change has been accepted. A missing or refusing screen
// callback gives false without logging an error.
bool Mp::GotToMpPreGameScreen()
{
    if (!game || !game->GetMWin(1))
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    if (logNotes) DebugNote("MP> Going to the pre-game screen.");
    if (!goToPreMpGameScreenCB || !goToPreMpGameScreenCB(preMpGameContext)) return false;
    Sounds* sounds = game->GetSounds(1);
    if (sounds) sounds->Play(7);
    return true;
}

// Only leaves a request for the next Tick. Deleting the control here could pull it out from under
// the code that is reporting the end of its thread. With no control there is nothing to remove and
// the notice is dropped.
void Mp::NetworkControlThreadHasBeenDestroyed()
{
    if (!networkControl) return;
    if (logNotes) DebugNote("MP> Network control thread has been destroyed.");
    threadDestroyed = 1;
}

// ---------------------------------------------------------------------------
// Details

Account* Mp::GetAccount()
{
    // Looked up on each call, since the loaded user can change; null when the game, user or
    // account is absent.
    UserClass* user = game ? PlayersView(game)->GetUser(1) : nullptr;
    return user ? user->GetAccount(1) : nullptr;
}

const char* Mp::NetProgramName()
{
    Account* account = GetAccount();
    return account ? account->GetProgramName() : nullptr;
}

// Each output may be null and is then skipped. Text buffers must have the full size of their
// matching constant, as no length is passed in. The server address and quitting record come back
// as pointers to the shared objects. The result is true even when the network program name is
// missing; that is logged and its text left empty.
bool Mp::GetDetails(EngUInt8* gameTypeOut, char* programNameOut, float* versionOut, char* netProgramNameOut,
                    char* roomNameOut, EngUInt16* userIdOut, char* userNameOut, char* countryCodeOut,
                    char* gameExtraTextOut, EngUInt8* accountVerifiedOut, _MpSystemServerIP** lobbyServerIPOut,
                    _MpSystemPlayerQuittingGameVars** quittingRecordOut, EngInt16* minPlayersOut,
                    EngInt16* maxPlayersOut, EngUInt8* showOnlineOut, EngUInt8* showOfflineOut)
{
    if (gameTypeOut) *gameTypeOut = gameType;
    if (programNameOut) CopyText(programNameOut, programName, MP_PROGRAM_NAME_SIZE);
    if (versionOut) *versionOut = programVersion;
    if (netProgramNameOut)
    {
        const char* net = NetProgramName();
        if (!net) DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        CopyText(netProgramNameOut, net, MPS_PROGRAM_NAME_SIZE);
    }
    if (roomNameOut) CopyText(roomNameOut, roomName, MP_ROOM_NAME_SIZE);
    if (userIdOut) *userIdOut = userId;
    if (userNameOut) CopyText(userNameOut, userName, MP_USER_NAME_SIZE);
    if (countryCodeOut) CopyText(countryCodeOut, countryCode, MP_COUNTRY_SIZE);
    if (gameExtraTextOut) CopyText(gameExtraTextOut, gameExtraText, MP_GAME_EXTRA_TEXT_SIZE);
    if (accountVerifiedOut) *accountVerifiedOut = accountVerified;
    if (lobbyServerIPOut) *lobbyServerIPOut = lobbyServerIP;
    if (quittingRecordOut) *quittingRecordOut = quittingRecord;
    if (minPlayersOut) *minPlayersOut = minPlayers;
    if (maxPlayersOut) *maxPlayersOut = maxPlayers;
    if (showOnlineOut) *showOnlineOut = showOnline;
    if (showOfflineOut) *showOfflineOut = showOffline;
    return true;
}

// The strict form, for filling a complete login record. Everything required is checked before the
// first write, so on failure the caller's record is unchanged.
bool Mp::GetDetails(_MpSystemUserInfo* info)
{
    if (!info)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    const char* net = NetProgramName();
    // A user id of 0, a game type of 0 or an empty name means that the identity is not complete
    // enough to log in with.
    if (!userId || !userName[0] || !(gameType > 0) || !programName[0] || !net || !net[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    info->gameType = gameType;
    CopyText(info->loginProgramName, programName, sizeof(info->loginProgramName));
    info->loginVersion = programVersion;
    CopyText(info->userExtraInfo, roomName, sizeof(info->userExtraInfo));
    info->userId = userId;
    CopyText(info->userName, userName, sizeof(info->userName));
    CopyText(info->countryCode, countryCode, sizeof(info->countryCode));
    CopyText(info->gameExtraText, gameExtraText, sizeof(info->gameExtraText));
    info->extraFlag = accountVerified;
    info->lobbyServer = lobbyServerIP;
    info->quitting = quittingRecord;
    info->minPlayers = minPlayers;
    info->maxPlayers = maxPlayers;
    info->announceJoining = showOnline;
    info->announceLeaving = showOffline;
    CopyText(info->netProgramName, net, sizeof(info->netProgramName));
    _UserOptions* options = game && game->IsUserLoaded() ? game->GetUserOptions(1) : nullptr;
    const EngUInt32 loads = options ? options->LoadCount : 0;
    // Limited before the cast, because narrowing to 16 bits would wrap: 65536 loads would turn
    // into 0. Without a loaded user or options the count is 0.
    info->loadCount = (EngUInt16)(loads > MPS_MAX_LOAD_COUNT ? MPS_MAX_LOAD_COUNT : loads);
    return true;
}
