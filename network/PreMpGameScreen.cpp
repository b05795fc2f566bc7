/*
 * Ties the peer session to the cribbage game for the length of a network match. SetupCallbacks
 * gives the session a set of static functions with the controller as their context, and the
 * session drives the rest through them: it asks for the match record and the player's settings,
 * starts the game and reports how the match ended. The record in m_vars is drawn up here or read
 * from a received block, and StartGame passes it to the game before play begins. While a match
 * runs, m_transport links game and session; EndMatch stops the game first and then frees that
 * link.
 */
#include "PreMpGameScreen.h"

#include <cstring>
#include <new>

#include "CribMpSession.h"
#include "Cribbage.h"
#include "EngDebug.h"
#include "EngMemory.h"
#include "EngRandom.h"
#include "GameRegistry.h"
#include "MWin.h"
#include "MWinScreens.h"
#include "Mp.h"
#include "MpPreGameControl.h"
#include "UserClass.h"
#include "UserInfoRecords.h"

namespace
{
SCREEN_EMPTY_PAGE_DEF(k_pre_mp_game_def, "PreMpGame");

// Zero-fills the whole field first, so a short name leaves no stray bytes behind it and a long
// one, cut to MP_GAME_VARS_NAME_SIZE - 1 characters, still ends in a zero. A null source gives an
// empty name.
void CopyName(char* to, const char* from)
{
    memset(to, 0, MP_GAME_VARS_NAME_SIZE);
    if (from) strncpy(to, from, MP_GAME_VARS_NAME_SIZE - 1);
}
} // namespace

PreMpGameCollectionController::PreMpGameCollectionController(MWinScreens* screens)
    : EmptyPageController(&k_pre_mp_game_def, screens)
{
}

// A page opened from the table goes back to the table; from the menus one screen back.
void PreMpGameCollectionController::Leave()
{
    MWin* mwin = m_screens ? m_screens->GetMWin() : nullptr;
    GameRegistry* game = mwin ? mwin->GetGame(1) : nullptr;
    if (game && game->GetScreenMode() == GAME_MODE_TABLE)
        game->DoneWithScreen();
    else if (m_screens)
        m_screens->GoBack();
}

PreMpGameCC::PreMpGameCC(MWinScreens* screens) : PreMpGameCollectionController(screens) { ClearGameVars(); }

PreMpGameCC::~PreMpGameCC() { EndMatch(nullptr); }

// The game is destroyed before m_transport is freed, because MpSetupAndStartGame was given a raw
// pointer to that object. With a null session the message callbacks are left alone, and just the
// game and the transport go.
void PreMpGameCC::EndMatch(MpPreGameControl* session)
{
    GameRegistry* game = Registry();
    Cribbage* cribbage = game ? game->GetCribbage(1) : nullptr;
    if (cribbage) cribbage->MpDestroyGame();
    if (session) session->SetupUserMessageCallbacks(nullptr, nullptr, nullptr);
    m_transport.reset();
}

void PreMpGameCC::ClearGameVars()
{
    memset(&m_vars, 0, sizeof(m_vars));
    // Zero is a real value for the cutter, which is drawn as 0 or 1, so the memset alone could not
    // say "not set".
    m_vars.FirstCutter = MP_GAME_VARS_NOT_SET;
    m_vars.LastLoser = MP_GAME_VARS_NOT_SET;
}

GameRegistry* PreMpGameCC::Registry()
{
    MWin* mwin = m_screens ? m_screens->GetMWin() : nullptr;
    return mwin ? mwin->GetGame(1) : nullptr;
}

MpPreGameControl* PreMpGameCC::Session()
{
    GameRegistry* game = Registry();
    Mp* mp = game ? game->GetMp(1) : nullptr;
    return mp ? mp->GetMpPreGameControl(1) : nullptr;
}

void PreMpGameCC::LeaveMatch()
{
    MpPreGameControl* session = Session();
    // The game lets go of the session's messages before the session ends.
    EndMatch(session);
    if (session && session->IsSetup()) session->Exit();
    ClearGameVars();
}

void PreMpGameCC::SetLocalPlayerSuspended(char suspended)
{
    MpPreGameControl* session = Session();
    if (session) session->LocalPlayerSuspendedOrResumed(suspended, 1, [](void*) {}, this);
}

// The game, the cribbage object and the account are checked before anything is installed, so a
// false return leaves the session's callbacks as they were. The context is a raw pointer to this
// controller, which must therefore outlive their use.
bool PreMpGameCC::SetupCallbacks(MpPreGameControl* session)
{
    GameRegistry* game = Registry();
    if (!session || !game)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    if (!game->GetCribbage(1))
    {
        DebugError(ENG_FN, "No cribbage.");
        return false;
    }
    UserClass* user = game->GetUser(1);
    if (!user || !user->GetAccount(1))
    {
        DebugError(ENG_FN, "No account.");
        return false;
    }
    session->SetupScreenCallbacks(InitAndStartScreen, SetupButtonsCB, UpdateButtons, ButtonsClearedCB,
                                  GetOrFillServerVarsInNetworkFormat, FillPlayerSettings, StartGame,
                                  ReturnToScreenCB, GraphicsBeingCreatedOrDestroyedCB, LocalPlayerWaitedOnCB,
                                  GameEndedFromPlayerLeavingCB, nullptr, DisconnectedFromGameCB, this);
    session->SetLogFlags(1, 1, 0, 1);
    _UserOptions* options = game->GetUserOptions(1);
    if (options)
    {
        _MpOptions& net = options->NetworkOptions;
        // A value below 1 counts as not chosen: 0 becomes 75 in the user's options themselves,
        // while 40 stays 40. The session is then given the addresses of these two fields, not
        // their values.
        if (net.ChatSize < 1) net.ChatSize = 75;
        if (net.ChatAlpha < 1) net.ChatAlpha = 100;
        session->SetChatDisplayVars(&net.ChatSize, &net.ChatAlpha);
    }
    return true;
}

bool PreMpGameCC::InitAndStartScreen(MpPreGameControl* session, void* context)
{
    (void)session;
    PreMpGameCC* self = (PreMpGameCC*)context;
    if (self) self->ClearGameVars();
    return true;
}

void PreMpGameCC::SetupButtonsCB(MpPreGameControl*, void*) {}
void PreMpGameCC::UpdateButtons(MpPreGameControl*, void*) {}
void PreMpGameCC::ButtonsClearedCB(MpPreGameControl*, void*) {}
void PreMpGameCC::GraphicsBeingCreatedOrDestroyedCB(MpPreGameControl*, char, void*) {}
bool PreMpGameCC::StartGame(MpPreGameControl* session, void* context)
{
    PreMpGameCC* self = (PreMpGameCC*)context;
    GameRegistry* game = self ? self->Registry() : nullptr;
    Cribbage* cribbage = game ? game->GetCribbage(1) : nullptr;
    if (!session || !cribbage)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    // Game and transport of an earlier match go first, so the new transport never replaces one
    // that a running game still points to.
    self->EndMatch(nullptr);
    self->m_transport.reset(new (std::nothrow) CribMpSession(session, cribbage));
    // Catches both a failed allocation, which nothrow reports as null, and a failed registration.
    // The game has not seen the transport yet, so dropping it is enough.
    if (!self->m_transport || !self->m_transport->Register())
    {
        self->m_transport.reset();
        return false;
    }
    // The match record, made here or received from the host, sets up the first deal.
    cribbage->MpSetPreGameRecord(&self->m_vars);
    // The transport is registered by now, so a failure here goes through EndMatch with the
    // session, which also takes down the user message callbacks.
    if (!cribbage->MpSetupAndStartGame(self->m_transport.get()))
    {
        self->EndMatch(session);
        return false;
    }
    // The match begins at the table.
    game->StartNewNetworkGame();
    return true;
}
bool PreMpGameCC::LocalPlayerWaitedOnCB(MpPreGameControl*, char, void*) { return false; }

// Works in two directions. Mode 1 writes the local match record into a new block for the caller;
// any other mode reads the caller's block and replaces the local record with it.
bool PreMpGameCC::GetOrFillServerVarsInNetworkFormat(MpPreGameControl* session, char mode, void** data,
                                                     EngUInt32* size, void* context)
{
    PreMpGameCC* self = (PreMpGameCC*)context;
    if (!self || !session || !data || !size)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    if (mode == 1)
    {
        _MpGameVars& vars = self->m_vars;
        // The record is drawn up once and then kept until ClearGameVars, so repeated requests give
        // the same names and the same first cutter.
        if (!vars.Set)
        {
            vars.Set = 1;
            int host = session->GetServerPlayerNum();
            // A match has two seats: host 0 makes the other player 1, and any other host number
            // makes it 0.
            int other = host == 0 ? 1 : 0;
            _MpPgPlayerDetails* hostDetails = session->GetPlayerDetails(host);
            _MpPgPlayerDetails* otherDetails = session->GetNumPlayers() > 1 ? session->GetPlayerDetails(other) : nullptr;
            CopyName(vars.ServerName, hostDetails ? hostDetails->name : "");
            CopyName(vars.ClientName, otherDetails ? otherDetails->name : "");
            vars.FirstCutter = (EngUInt8)(EngRandomNext() & 1);
            vars.LastLoser = MP_GAME_VARS_NOT_SET;
        }
        // The block leaves through data and no pointer to it is kept here, so releasing it falls
        // to the caller.
        EngUInt8* block = (EngUInt8*)EngMalloc(MP_GAME_VARS_SIZE, ENG_FN, 1);
        if (!block) return false;
        MpGameVarsWrite(&vars, block);
        *data = block;
        *size = MP_GAME_VARS_SIZE;
        return true;
    }
    // The size must match exactly, since the block has one fixed layout; a shorter or longer one
    // is refused before any of it is read.
    if (*size != MP_GAME_VARS_SIZE || !*data)
    {
        DebugError(ENG_FN, "Bad size %d.", (int)*size);
        return false;
    }
    _MpGameVars vars;
    MpGameVarsRead(*data, *size, &vars);
    if (!vars.Set || !vars.ServerName[0] || !vars.ClientName[0])
        DebugError(ENG_FN, "Bad incoming vars [%d,%s,%s].", (int)vars.Set, vars.ServerName, vars.ClientName);
    self->m_vars = vars;
    GameRegistry* game = self->Registry();
    Cribbage* cribbage = game ? game->GetCribbage(1) : nullptr;
    if (cribbage) cribbage->MpSetPreGameRecord(&vars);
    return true;
}

// Answers in two steps: a null buffer asks for the size needed, and a second call with a buffer
// fills it. A size of 1 is refused; 2 or more is accepted and set to the 2 bytes written.
bool PreMpGameCC::FillPlayerSettings(MpPreGameControl* session, void* buffer, EngUInt32* size, void* context)
{
    (void)session;
    PreMpGameCC* self = (PreMpGameCC*)context;
    if (!size)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    if (!buffer)
    {
        *size = PRE_MP_GAME_SETTINGS_SIZE;
        return true;
    }
    if (*size < PRE_MP_GAME_SETTINGS_SIZE)
    {
        DebugError(ENG_FN, "Bad size %d.", (int)*size);
        return false;
    }
    GameRegistry* game = self ? self->Registry() : nullptr;
    _UserOptions* options = game ? game->GetUserOptions(1) : nullptr;
    EngUInt8* bytes = (EngUInt8*)buffer;
    // Byte order is part of the format: game length first, muggins second. Without user options
    // both are sent as 0.
    bytes[0] = options ? options->NetworkOptions.NetGameLength : 0;
    bytes[1] = options ? options->NetworkOptions.NetMuggins : 0;
    *size = PRE_MP_GAME_SETTINGS_SIZE;
    return true;
}

void PreMpGameCC::ReturnToScreenCB(MpPreGameControl* session, void* context)
{
    PreMpGameCC* self = (PreMpGameCC*)context;
    DebugNote("Returning to mp pmg screen...");
    // The match is taken down before the session is reset for another game, so no game is left
    // using the session while it restarts.
    if (self) self->EndMatch(session);
    if (session) session->ResetForRestartingAfterGameEnd();
    MWinScreens* screens = self ? self->m_screens : nullptr;
    if (screens && screens->GetCurrentScreen() != PRE_MP_GAME_SCREEN_ID) screens->GotoScreen(PRE_MP_GAME_SCREEN_ID, nullptr);
}

void PreMpGameCC::GameEndedFromPlayerLeavingCB(MpPreGameControl* session, int player, int reason, void* context)
{
    DebugNote("Game ended as player %d left [r:%d].", player, reason);
    // Player and reason serve the log alone; the match ends the same way whoever left.
    ReturnToScreenCB(session, context);
}

// Ends the session itself as well as the match, where ReturnToScreenCB resets the session for
// another game. The player stays on the current screen and sees a message if the session supplied
// a text.
void PreMpGameCC::DisconnectedFromGameCB(MpPreGameControl* session, int reason, const char* text, void* context)
{
    PreMpGameCC* self = (PreMpGameCC*)context;
    DebugNote("Disconnected from game [r:%d] (%s).", reason, EngStrOrNone(text));
    if (self) self->EndMatch(nullptr);
    if (session) session->Exit();
    GameRegistry* game = self ? self->Registry() : nullptr;
    MWin* mwin = game ? game->GetMWin(1) : nullptr;
    if (mwin && text && text[0]) mwin->PopupMessage(text);
}
