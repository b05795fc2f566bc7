// The session's rules: players who leave and why, the Start handshake, and
// ending or leaving a game by agreement.
#include <cstdio>
#include <cstring>
#include <set>

#include "EngDebug.h"
#include "EngInternet.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "EngMiscDate.h"
#include "MWin.h"
#include "MWinWindow.h"
#include "Mp.h"
#include "MpChat.h"
#include "MpPreGameControl.h"
#include "MpSystem.h"
#include "NetworkRegistry.h"
#include "PlatClock.h"

namespace
{
// The sessions that exist: a wait that ticks the program may outlive its own
// session, which must then not be touched again. Main thread only.
std::set<const MpPreGameControl*>& LiveSessions()
{
    // Built on first use, so a session that registers while other statics are still being
    // constructed finds a working set.
    static std::set<const MpPreGameControl*> live;
    return live;
}

// Seconds, counted from the moment Record opens a request. Later answers do not extend it.
#define MPPG_REQUEST_TIMEOUT 40.0
// Seconds within which the loss of a second, different player is blamed on the local connection
// rather than on that player.
#define MPPG_RECENT_LEAVER_SECONDS 30.0
// Seconds after a loss of local internet access during which the reported departure of somebody
// else makes the local player leave instead.
#define MPPG_RECENT_INTERNET_LOSS_SECONDS 150.0
// Seconds between the last Start press being noticed and the start itself.
#define MPPG_START_DELAY 0.5
// Seconds, counted from startTime and not from the button presses, after which an unanswered start
// is undone.
#define MPPG_START_GIVE_UP 20.0
} // namespace

// The set holds bare addresses and owns nothing. A session has to be taken out before its memory
// goes, or a late popup result would still find the address here and call into it.
void MpPreGameControlRegisterLive(const MpPreGameControl* session, bool live)
{
    if (live)
        LiveSessions().insert(session);
    else
        LiveSessions().erase(session);
}

// Compares the address and reads nothing through it, so the pointer may belong to a session that
// has since been deleted.
bool MpPreGameControlIsLive(const MpPreGameControl* session)
{
    return LiveSessions().count(session) != 0;
}

// Tells a wait whether it may go on. The serial is the value of exitSerial that the caller noted
// before it began, so a session that still exists but has a different serial by now also ends the
// wait.
bool MpPreGameControl::SessionStillThere(unsigned serial)
{
    // The set lookup has to stay first: the other two tests read members, which must not happen
    // once the session is out of the set.
    return LiveSessions().count(this) && exitSerial == serial && localPlayerNum >= 0;
}

// ---------------------------------------------------------------------------
// Reasons.

bool MpPreGameControl::IsLeftReasonABadReason(int reason)
{
    // A bad reason is one held against the local player. LocalPlayerLeft uses the answer to decide
    // whether the quitting record stays.
    switch (reason)
    {
    case MPPG_LEFT_QUIT:
    case MPPG_LEFT_CLOSED_IN_GAME:
    case MPPG_LEFT_IDLE:
        return true;
    case MPPG_LEFT_HOST_UNREACHABLE:
        // The host could not be reached: the player's fault only when its
        // own access is gone.
        return !MessagesCheckIfInternetAccessAvailable();
    case MPPG_LEFT_NONE:
    case MPPG_LEFT_AGREED:
    case MPPG_LEFT_QUIT_BEFORE_GAME:
    case MPPG_LEFT_CONNECTION_LOST:
    case MPPG_LEFT_SETUP_ERROR:
        return false;
    // An unknown reason is logged and then judged in the player's favour.
    default:
        DebugError(ENG_FN, "Unknown reason %d.", reason);
        return false;
    }
}

// Returns null for departures that need no explanation, so the caller must test the result. The
// fixed texts are literals; just the unknown reason is written to the buffer, and that result
// lasts no longer than the buffer does.
const char* MpPreGameControl::GetLeftReasonText(int reason, char* buffer, int size)
{
    switch (reason)
    {
    case MPPG_LEFT_QUIT:
    case MPPG_LEFT_AGREED:
    case MPPG_LEFT_CLOSED_IN_GAME:
    case MPPG_LEFT_QUIT_BEFORE_GAME:
        return nullptr;
    case MPPG_LEFT_IDLE:
        return "The game was quit as you did not play.";
    case MPPG_LEFT_CONNECTION_LOST:
        return "You got disconnected from the game.";
    case MPPG_LEFT_HOST_UNREACHABLE:
        return "You got disconnected from the host.";
    case MPPG_LEFT_SETUP_ERROR:
        return "An error occurred setting up the game.";
    default:
        snprintf(buffer, size, "An unknown error [%d] occurred.", reason);
        return buffer;
    }
}

// Tests access by reading a page named in the environment. The content is not looked at: a read
// that succeeds is the whole test. The read happens inside the call, so the caller waits for it.
bool MpPreGameControl::MessagesCheckIfInternetAccessAvailable()
{
    // Without a test page the access counts as present.
    const char* url = getenv("CRIBBAGE_INTERNET_TEST_URL");
    // A variable that is set but empty counts the same as one that is not set.
    if (!url || !url[0]) return true;
    char page[256];
    EngUInt32 length = 0;
    // Starts out empty so that the note below prints a proper string even if the read fails
    // without giving a text.
    char error[128] = {0};
    if (!EngInternetReadURL(url, page, sizeof(page), &length, error, sizeof(error), "MPPG", 5))
    {
        Warning("MPPG> Could not connect to internet [%d].", 0);
        Note("MPPG> %s", error);
        return false;
    }
    Note("Connected to the internet.");
    return true;
}

// ---------------------------------------------------------------------------
// Who has left.

bool MpPreGameControl::HasPlayerLeft(int player)
{
    // Both limits matter: numPlayers is the size of this game, MPPG_MAX_PLAYERS the size of the
    // array. A bad number gives false, the same answer as for a player who is still in.
    if (player < 0 || player >= numPlayers || player >= MPPG_MAX_PLAYERS)
    {
        DebugError(ENG_FN, "Bad pnum %d (%d)", player, (int)numPlayers);
        return false;
    }
    return session.playerLeft[player] != 0;
}

bool MpPreGameControl::HasPlayerLeftFromAgreement(int player)
{
    if (!HasPlayerLeft(player))
    {
        // HasPlayerLeft has already logged a number outside the game, so this error is kept for a
        // valid player who is still in.
        if (player >= 0 && player < numPlayers) DebugError(ENG_FN, "Player %d has not left.", player);
        return false;
    }
    return session.playerLeftReason[player] == MPPG_LEFT_AGREED;
}

// Gives 0, with an error logged, for a player who has not left, so callers should ask
// HasPlayerLeft first.
int MpPreGameControl::GetPlayerLeftReason(int player)
{
    if (!HasPlayerLeft(player))
    {
        if (player >= 0 && player < numPlayers) DebugError(ENG_FN, "Player %d has not left.", player);
        return 0;
    }
    return session.playerLeftReason[player];
}

bool MpPreGameControl::HasAnyPlayerLeft()
{
    for (int i = 0; i < numPlayers && i < MPPG_MAX_PLAYERS; i++)
        if (session.playerLeft[i]) return true;
    return false;
}

bool MpPreGameControl::AreOtherPlayersStillIn()
{
    // Before the session knows its players the answer is true, because false is taken to mean that
    // the local player is alone, which cuts waits short and skips asking the others.
    if (localPlayerNum < 0 || numPlayers < 0) return true;
    for (int i = 0; i < numPlayers && i < MPPG_MAX_PLAYERS; i++)
        if (i != localPlayerNum && !session.playerLeft[i]) return true;
    return false;
}

// Works in two passes. With fromMessage clear it announces the departure and waits, without
// marking the player as left itself. With fromMessage set it records the departure and starts the
// recovery. Code that needs playerLeft to be set must therefore not rely on the first pass alone.
bool MpPreGameControl::PlayerLeft(int player, int reason, char fromMessage, int wait, void (*pump)(void*),
                                  void* pumpContext)
{
    if (!IsSetup()) return false;
    if (player < 0 || player >= MPPG_MAX_PLAYERS)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    // Comes before the duplicate test, so the local player is sent back to the screens even when
    // the departure is already on record.
    if (player == localPlayerNum && !fromMessage)
    {
        Note("MPPG> Player left is local (r:%d, im:%d) so returning to screens.", reason, (int)fromMessage);
        if (screenCallbacks.returnToScreen)
            screenCallbacks.returnToScreen(this, screenCallbacks.context);
        else
            DebugError(ENG_FN, "No return to screen cb setup.");
    }
    // The first reason stands: a later report with another reason changes nothing and still counts
    // as success.
    if (session.playerLeft[player])
    {
        Note("MPPG> Ignoring player %d left (r:%d, im:%d) as have already (r:%d).", player, reason, (int)fromMessage,
             (int)session.playerLeftReason[player]);
        return true;
    }
    Note("MPPG> Player %d left (r:%d, im:%d).", player, reason, (int)fromMessage);
    if (fromMessage)
    {
        // The lock covers just the record. Recovery runs after Unlock, since it calls screen
        // callbacks and may go on to make the local player leave.
        if (!Lock()) return false;
        session.playerLeft[player] = 1;
        session.playerLeftReason[player] = reason;
        ClearPlayerSuspendedFlagIfSet(player);
        Unlock();
        if (player == localPlayerNum)
        {
            // Leaving by agreement needs no recovery on the leaver's own side. With any other
            // reason the local player's departure is handled like that of others.
            if (reason == MPPG_LEFT_AGREED)
                Note("MPPG> Local player has left [r:%d].", reason);
            else
                RecoverFromPlayerLeft(player, reason);
        }
        else if (session.lastInternetLoss > 0 && Now() - session.lastInternetLoss < MPPG_RECENT_INTERNET_LOSS_SECONDS)
        {
            // When this program's own access failed a short while ago, the other player probably
            // did not go anywhere. With a loss at 1000 and a report at 1100, the gap of 100 is
            // under 150 and the local player leaves; at 1160 the departure would be taken at face
            // value.
            Note("MPPG> Local player lost internet recently so making local quit.");
            LocalPlayerLeft(MPPG_LEFT_CLOSED_IN_GAME, 0, nullptr, nullptr);
        }
        else
            RecoverFromPlayerLeft(player, reason);
        return true;
    }

    // One byte each for player and reason, so a reason code has to fit in 0 to 255.
    EngUInt8 message[2] = {(EngUInt8)player, (EngUInt8)reason};
    // wait is a multiplier: 0 means no wait and 1 means two seconds. The branches below may
    // replace the result.
    double waitSeconds = wait * 2.0;
    if (!hosting && player == serverPlayerNum)
    {
        // The host is the one who is gone, so there is no server to pass the news on. The client
        // hands itself the message the server would have sent.
        Note("MPPG> Sending player (host) left message to ourself (p:%d, r:%d).", player, reason);
        IncomingMessage(&ownPeerID, 0, serverPlayerNum, PLAYER_LEFT_C, message, 2, 0);
    }
    else if (hosting && player == serverPlayerNum)
    {
        Note("MPPG> Sending player (host) left message to all clients (p:%d, r:%d).", player, reason);
        if (player != localPlayerNum) DebugError(ENG_FN, "pn %d != lpn %d", player, (int)localPlayerNum);
        MessagesSendMessageFromServerToAllPlayers(PLAYER_LEFT_C, message, 2);
        // A departing host waits four seconds whatever the caller asked for, as the clients have
        // to get this message from the host itself.
        waitSeconds = 4.0;
    }
    else
    {
        Note("MPPG> Sending player (not host) left message to ourself (p:%d, r:%d).", player, reason);
        // The server is told and the server's own message does the recording. If the send fails,
        // the client feeds itself that message, or the departure would not be recorded here.
        if (!MessagesSendMessageToServer(PLAYER_LEFT_S, message, 2, 0))
        {
            DebugError(ENG_FN, "Client could not send player left message to server. Processing it locally.");
            IncomingMessage(&ownPeerID, 0, serverPlayerNum, PLAYER_LEFT_C, message, 2, 0);
        }
        // A departing client gets two seconds even when wait is 0, so LocalPlayerLeft can block
        // although its caller passed no wait.
        if (player == localPlayerNum) waitSeconds = 2.0;
    }

    WaitTicking(waitSeconds, pump, pumpContext);
    return true;
}

// The wait gives the messages time to leave. The ticks inside it may end the
// session (the disconnected-from-game callback exits it) or delete it: then
// the wait stops at once.
void MpPreGameControl::WaitTicking(double seconds, void (*pump)(void*), void* pumpContext)
{
    // Noted before the first tick, to be compared after each call that could end the session.
    unsigned serial = exitSerial;
    double end = PlatClockNowSeconds() + seconds;
    // With zero seconds the body is skipped, so there is not even one tick.
    while (seconds > 0 && PlatClockNowSeconds() < end)
    {
        // Once nobody else is in, there is nobody left to deliver messages to, and the rest of the
        // wait is dropped.
        if (!SessionStillThere(serial) || !AreOtherPlayersStillIn()) break;
        OnTickCB();
        // Asked again after the tick and again after the pump, because either may end or delete
        // the session and the next step would then use it.
        if (!SessionStillThere(serial)) break;
        if (pump) pump(pumpContext);
        if (!SessionStillThere(serial)) break;
        // Gives up the processor between ticks instead of spinning through the wait.
        PlatClockSleepMs(10);
    }
}

// A game the local player did not walk out of leaves no quitting record.
void MpPreGameControl::ClearOwnersQuittingRecord()
{
    Mp* owner = game ? NetworkView(game)->GetMp(1) : nullptr;
    if (owner) owner->UpdateLocalPlayerQuittingVar(0, 0);
}

// ---------------------------------------------------------------------------
// Suspended programs.

void MpPreGameControl::ClearPlayerSuspendedFlagIfSet(int player)
{
    // Takes no lock itself: the calls from PlayerLeft and GameWasSuspended are made with the lock
    // held, and a new caller should do the same.
    if (player < 0 || player >= MPPG_MAX_PLAYERS)
    {
        DebugError(ENG_FN, "Bad pnum %d [%d]", player, (int)numPlayers);
        return;
    }
    session.suspended[player] = 0;
    session.suspendedSince[player] = 0;
    // Recomputed from all slots, since somebody else may still be suspended. With players 0 and 2
    // suspended, clearing 0 leaves the flag at 1 because of player 2.
    session.anySuspended = 0;
    for (int i = 0; i < MPPG_MAX_PLAYERS; i++)
        if (session.suspended[i]) session.anySuspended = 1;
}

// Records a change of state and, unless mode is 1, tells the other programs. Modes 0 and 2 take
// the same path and differ just in the log.
bool MpPreGameControl::GameWasSuspended(int player, int suspended, int mode, char wait, void (*pump)(void*),
                                        void* pumpContext)
{
    if (!IsSetup()) return false;
    if (player < 0 || player >= MPPG_MAX_PLAYERS)
    {
        DebugError(ENG_FN, "Bad pnum %d.", player);
        return false;
    }
    // Reduced to 0 or 1 because it is compared with the stored flag and sent as a byte; any other
    // non-zero value would look like a change.
    EngUInt8 value = suspended ? 1 : 0;
    // An unchanged state sends nothing, so repeated reports do not turn into message traffic.
    if (session.suspended[player] == value)
    {
        Note("MPPG> Ignoring game suspended (p:%d, s:%d, im:%d) as have already.", player, (int)value, mode);
        return true;
    }
    Note("MPPG> Player suspended (p:%d, s:%d, m:%d).", player, (int)value, mode);
    if (!Lock()) return false;
    if (value)
    {
        session.suspended[player] = 1;
        session.suspendedSince[player] = Now();
        session.anySuspended = 1;
    }
    else
        ClearPlayerSuspendedFlagIfSet(player);
    Unlock();
    RequestScreenButtonsUpdate();
    // The caller wanted the state recorded here and nothing sent.
    if (mode == 1) return true;

    Note("MPPG> Sending game was suspended (p:%d, s:%d) message (hosting:%d).", player, (int)value, (int)hosting);
    EngUInt8 message[2] = {(EngUInt8)player, value};
    if (!hosting)
    {
        if (!MessagesSendMessageToServer(GAME_SUSPENDED_S, message, 2, 0))
        {
            DebugError(ENG_FN, "Client could not send suspended message to server. Doing suspend locally.");
            IncomingMessage(&ownPeerID, 0, serverPlayerNum, GAME_SUSPENDED_C, message, 2, 0);
        }
    }
    else
        MessagesSendMessageFromServerToOtherPlayers(player, GAME_SUSPENDED_C, message, 2);
    // Up to two seconds, cut short when nobody else is in or the session ends.
    if (wait) WaitTicking(2.0, pump, pumpContext);
    return true;
}

// Treats the two directions differently: a suspension is announced at once, while a return is
// announced here just when the local player is alone. Otherwise ResumeImplicitly clears the flag
// when a message arrives.
bool MpPreGameControl::LocalPlayerSuspendedOrResumed(char suspended, char wait, void (*pump)(void*), void* pumpContext)
{
    if (localPlayerNum < 0) return false;
    if (suspended)
    {
        Note("MPPG> Local player suspended");
        return GameWasSuspended(localPlayerNum, 1, 0, wait, pump, pumpContext);
    }
    // While others are in, the first message from them announces the return.
    if (AreOtherPlayersStillIn())
    {
        Note("MPPG> Ignoring local player resumed");
        return true;
    }
    Note("MPPG> Local player resumed");
    return GameWasSuspended(localPlayerNum, 0, 0, wait, pump, pumpContext);
}

// A message from a program shows that it, and this program, are awake.
void MpPreGameControl::ResumeImplicitly(int sender)
{
    // The sender may be out of range, which is simply passed over. The second test leaves out the
    // sender so that a message from the local player is not handled twice.
    if (sender >= 0 && sender < MPPG_MAX_PLAYERS && session.suspended[sender]) GameWasSuspended(sender, 0, 2, 0);
    if (localPlayerNum >= 0 && localPlayerNum != sender && session.suspended[localPlayerNum])
        GameWasSuspended(localPlayerNum, 0, 2, 0);
}

// The way out for the local player, whatever the cause. It settles the quitting record, marks the
// session as left and then hands over to PlayerLeft, which tells the others and may block while it
// ticks the program.
bool MpPreGameControl::LocalPlayerLeft(int reason, int wait, void (*pump)(void*), void* pumpContext)
{
    if (!IsSetup()) return false;
    // Recovery and the ticks inside the wait can lead back here; this test turns such a second
    // departure away and keeps the first reason.
    if (session.localLeftState)
    {
        Note("MPPG> Ignoring local player left (reason:%d) as have already (reason:%d).", reason,
             (int)session.localLeftReason);
        return true;
    }
    Note("MPPG> Local player left [msgs - reason:%d].", reason);
    if (gameType == MPS_GAME_TYPE_COMPETITIVE || gameType == MPS_GAME_TYPE_CASUAL)
    {
        // The record stays only for a bad reason while everybody is still in; once somebody else
        // has gone, quitting costs nothing. This has to be settled before PlayerLeft runs, because
        // the local player could then be counted among those who left. The reason is tested
        // second, as it may involve reading a page from the internet.
        if (!HasAnyPlayerLeft() && IsLeftReasonABadReason(reason))
            Note("MPPG> Local player gone (b).");
        else
        {
            Note("MPPG> Local player gone (g).");
            ClearOwnersQuittingRecord();
        }
    }
    if (!Lock()) return false;
    // Set before PlayerLeft is called, so that anything reached from its ticks already sees the
    // local player as leaving.
    session.localLeftState = 1;
    session.localLeftReason = reason;
    session.localLeftDelayEnd = 0;
    Unlock();
    return PlayerLeft(localPlayerNum, reason, 0, wait, pump, pumpContext);
}

// Decides how the game goes on after a departure: leave as well, end the game, or keep playing
// with the player taken over. It returns false when the local player leaves instead or no server
// can be found.
bool MpPreGameControl::RecoverFromPlayerLeft(int player, int reason)
{
    double now = Now();
    // Two different players lost close together point to this end of the line. If player 2 goes at
    // 100 and player 1 at 120, the gap of 20 is under 30 and the local player leaves. The same
    // player reported twice does not count, and a negative lastPlayerLeft means nobody has gone
    // yet.
    if (session.lastPlayerLeft >= 0 && session.lastPlayerLeft != player &&
        now - session.lastPlayerLeftTime < MPPG_RECENT_LEAVER_SECONDS)
    {
        Note("MPPG> Another player left recently - not recovering (%d,%d).", player, (int)session.lastPlayerLeft);
        LocalPlayerLeft(MPPG_LEFT_CONNECTION_LOST, 0, nullptr, nullptr);
        return false;
    }
    if (!screenCallbacks.takeOver)
    {
        // Without a takeOver callback nobody can fill the empty seat, so the game cannot continue.
        // The callback made for this case is preferred, and returning to the screen is the
        // fallback.
        Note("MPPG> Not taking over players => ending game [P%d left with reason %d].", player, reason);
        if (screenCallbacks.gameEndedFromLeaving)
            screenCallbacks.gameEndedFromLeaving(this, player, reason, screenCallbacks.context);
        else if (screenCallbacks.returnToScreen)
            screenCallbacks.returnToScreen(this, screenCallbacks.context);
        else
            DebugError(ENG_FN, "Callbacks are not setup.");
        // messageCB set means that a game is still taking messages, which the callbacks above
        // should have ended.
        if (messageCB) DebugError(ENG_FN, "Messages cb still setup.");
    }
    else
    {
        // Only clients look for a new server, and only when the one who left was the server.
        if (player == serverPlayerNum && !hosting)
        {
            int next = -1;
            for (int i = 1; i < numPlayers && next < 0; i++)
            {
                // Walks round the table from the seat after the old server. With four players,
                // server 2 gone and player 3 already out, it tries 3, then 0, and settles on 0.
                // Programs that agree on who has left reach the same choice without exchanging
                // messages.
                int candidate = (player + i) % numPlayers;
                if (session.playerLeft[candidate])
                    Note("MPPG> Player [%d] already left. Next server: %d.", candidate, (candidate + 1) % numPlayers);
                else
                    next = candidate;
            }
            if (next < 0)
            {
                DebugError(ENG_FN, "No more players left to be server");
                return false;
            }
            Note("MPPG> Server left. Moving to next server %d.", next);
            // If this program is to be the server there is no link to remake; otherwise the link
            // to the old server is given up right away.
            if (next != localPlayerNum) MessagesLocalPlayerWasDisconnected(0);
            ServerChanged(next);
        }
        char line[100];
        // PlayerLeft accepts numbers up to the array size, which may lie beyond the players of
        // this game, so the name is read only for a real seat.
        const char* name = player < numPlayers ? playerDetails[player].name : "";
        snprintf(line, sizeof(line), "%s has left.", name);
        if (chat) chat->IncomingChatText("", line, 0);
        if (player != localPlayerNum)
        {
            // Just noted here: GetExternalToTakeOverPlayer refuses while links are still being
            // remade, and at this point the host may be changing.
            session.pendingTakeOverPlayer = (EngInt8)player;
            session.pendingTakeOverReason = reason;
        }
    }
    // Noted on the way out, so that the next departure is measured against this one.
    session.lastPlayerLeft = (EngInt8)player;
    session.lastPlayerLeftTime = now;
    return true;
}

// ---------------------------------------------------------------------------
// A new host, and players taken over.

bool MpPreGameControl::ServerChanged(int player)
{
    // Only asks for the change by setting pendingHostChange. serverPlayerNum and the host's
    // address stay as they are until DoServerChange runs.
    if (player < 0 || player >= numPlayers)
    {
        DebugError(ENG_FN, "Bad pnum %d.", player);
        return false;
    }
    Note("MPPG> Going to change server to player %d.", player);
    session.pendingHostChange = (EngInt8)player;
    return true;
}

// Carries out a change of host. Server number, address and peer ID change together under one lock,
// so code that takes the lock does not see a mixture of old and new host.
bool MpPreGameControl::DoServerChange(int player)
{
    if (player < 0 || player >= numPlayers || player >= MPPG_MAX_PLAYERS)
    {
        DebugError(ENG_FN, "Bad pnum %d.", player);
        return false;
    }
    Note("MPPG> Server now is player %d.", player);
    if (!Lock()) return false;
    serverPlayerNum = player;
    bool local = player == localPlayerNum;
    if (local)
    {
        // A host has no link to itself that could be down, so what is left of the lost link to the
        // old host is cleared.
        session.localDisconnected = 0;
        session.localDisconnectedSince = 0;
        session.localNextReconnect = 0;
        MpBaseResetAddress(&hostAddress);
        MpBaseCopyPeerIDs(&hostPeerID, &ownPeerID);
        hosting = 1;
        // The others come back to this program: the ping watch waits for them.
        double now = Now();
        for (int p = 0; p < numPlayers; p++)
        {
            if (p == localPlayerNum || session.playerLeft[p]) continue;
            // Each remaining player counts as disconnected from now on until heard from. That also
            // holds back GetExternalToTakeOverPlayer, which waits while anyPlayerDisconnected is
            // set.
            session.disconnectedSince[p] = now;
            session.reconnectedAt[p] = 0;
            session.lastHeard[p] = 0;
            session.missedPings[p] = 0;
            session.nextPing[p] = now + 1.0;
            session.anyPlayerDisconnected = 1;
        }
    }
    else
    {
        // A client finds the new host through the details and peer IDs it already holds; the old
        // host cannot be asked any more.
        hostAddress = playerDetails[player].address;
        MpBaseCopyPeerIDs(&hostPeerID, &playerPeerIDs[player]);
    }
    Unlock();
    if (local)
        Note("MPPG> We are now hosting.");
    else
    {
        Note("MPPG> Player %d is now the host at [%s:%d].", player, hostAddress.ip, (int)hostAddress.port);
        // Starts from a broken link on purpose, because this client is not yet connected to the
        // new host. It is done after Unlock, when the new address is in place.
        MessagesLocalPlayerWasDisconnected(0);
    }
    DestroyGraphicsObjects(-1);
    CreateGraphicsObjects(-1);
    UpdateScreenButtons();
    return true;
}

// Tries to have a departed player's seat taken over. False has two meanings: not yet, so it can be
// tried again, or given up, in which case the local player has been made to leave.
bool MpPreGameControl::GetExternalToTakeOverPlayer(int player, int reason)
{
    if (player < 0 || player >= numPlayers)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    // Not while anybody is still finding the new host.
    const char* wait = nullptr;
    if (session.noInternet)
        wait = "No internet access.";
    else if (!hosting && session.localDisconnected)
        wait = "Local player still disconnected.";
    else if (hosting && session.anyPlayerDisconnected)
        wait = "Clients are disconnected still.";
    double now = Now();
    if (wait)
    {
        // At most one note every three seconds, since the same answer may come up on each try. The
        // slot is shared with the refusal further down.
        if (now >= logThrottles[3])
        {
            logThrottles[3] = now + 3.0;
            DebugNote("%s: ExtTakeOver(%d) > %s", GameName(), player, wait);
        }
        return false;
    }
    Note("MPPG> Player %d needs to be taken over.", player);
    if (screenCallbacks.takeOver)
    {
        // The callback is called twice: with 1 it is asked whether it can take the player over
        // now, with 0 it does so. A no to the question is not an error and leaves the session as
        // it was.
        if (!screenCallbacks.takeOver(this, player, reason, 1, screenCallbacks.context))
        {
            if (now >= logThrottles[3])
            {
                logThrottles[3] = now + 3.0;
                DebugNote("%s: ExtTakeOver(%d) > Cannot take over player at this time.", GameName(), player);
            }
            return false;
        }
        if (screenCallbacks.takeOver(this, player, reason, 0, screenCallbacks.context)) return true;
    }
    // Reached without a callback, or when the takeover failed after the question was answered with
    // yes. The seat cannot be filled, so the local player leaves with a setup error.
    DebugError(ENG_FN, "Player leaving %d could not be taken over.", player);
    LocalPlayerLeft(MPPG_LEFT_SETUP_ERROR, 0, nullptr, nullptr);
    return false;
}

// ---------------------------------------------------------------------------
// The Start handshake.

void MpPreGameControl::OnStartCB()
{
    // Pressing Start only sends a message to the server; pressedStart is not set here.
    if (localPlayerNum < 0)
    {
        DebugError(ENG_FN, "No local player.");
        return;
    }
    if (HasAnyPlayerLeft())
    {
        RequestScreenButtonsUpdate();
        return;
    }
    Note("MPPG> Sending start button message [p:%d] to server.", (int)localPlayerNum);
    EngUInt8 own = (EngUInt8)localPlayerNum;
    if (!MessagesSendMessageToServer(START_BUTTON_S, &own, 1, 0))
        DebugError(ENG_FN, "Could not send start button message to server.");
}

// Moves the start along, one step per call. startState is 0 while waiting and 1 once the start is
// due; ProcessInGameMessage sets 2 and StartGame sets 10, and at those values nothing here starts
// again or gives up. A startTime of 0 means that no start is planned.
void MpPreGameControl::StartSteps()
{
    double now = Now();
    if (!allPressedStart)
    {
        // A session without players must not count as everybody having pressed. Players who have
        // left are passed over below and do not hold up the others.
        bool all = numPlayers > 0;
        for (int i = 0; i < numPlayers; i++)
            if (!session.playerLeft[i] && !pressedStart[i]) all = false;
        if (all)
        {
            allPressedStart = 1;
            RequestScreenButtonsUpdate();
        }
    }
    // Set once per attempt. If everybody has pressed at 100.0, startTime becomes 100.5, and calls
    // before that change nothing.
    if (allPressedStart && startTime <= 0 && startState == 0) startTime = now + MPPG_START_DELAY;
    if (startTime > 0 && startState == 0 && now >= startTime)
    {
        startState = 1;
        RequestScreenButtonsUpdate();
        if (!hosting)
            Warning("May need updating.");
        else
        {
            Note("MPPG> Sending start game message to all players.");
            // The game's start goes with it, so that both programs report
            // the game alike; a program that reads none ignores it.
            _EngMiscDateAndTime now;
            // This now hides the outer one inside the block alone; the give-up test below still
            // uses the seconds read at the top.
            memset(&now, 0, sizeof(now));
            EngMiscGetCurrentUtcDateAndTime(&now);
            char stamp[MPPG_GAME_START_SIZE];
            snprintf(stamp, sizeof(stamp), "%04u-%02d-%02d %02d:%02d:%02d", (unsigned)now.date.year,
                     (int)now.date.month, (int)now.date.day, (int)now.hour, (int)now.minute, (int)now.second);
            // The host keeps the very text it sends. The size counts the closing zero, without
            // which StampGameStart would refuse the text.
            StampGameStart((const EngUInt8*)stamp, (EngUInt32)strlen(stamp) + 1);
            if (!MessagesSendMessageFromServerToAllPlayers(START_GAME_C, stamp, (EngUInt32)strlen(stamp) + 1))
                DebugError(ENG_FN, "Could not send start game message all players.");
        }
    }
    // With a startTime of 100.5 the attempt is dropped once 120.5 has passed. Of the presses only
    // the local one is cleared, so the local player has to press Start again before another
    // attempt begins.
    if (startState == 1 && startTime > 0 && now - startTime > MPPG_START_GIVE_UP)
    {
        DebugError(ENG_FN, "Did not start game.");
        startTime = 0;
        startState = 0;
        if (localPlayerNum >= 0) pressedStart[localPlayerNum] = 0;
        allPressedStart = 0;
        RequestScreenButtonsUpdate();
    }
}

void MpPreGameControl::StampGameStart(const EngUInt8* text, EngUInt32 size)
{
    // A zero-terminated text of printable characters that fits; else none (a
    // host that sends none).
    gameStart[0] = 0;
    // The old stamp is cleared first, so a refused text leaves none rather than that of the last
    // game. strnlen stops at size, which keeps the read inside the message even when it holds no
    // zero.
    const size_t length = text ? strnlen((const char*)text, size) : 0;
    // A length equal to size means that no closing zero was found: 19 characters in 20 bytes pass,
    // 19 in 19 do not. The last test keeps room for the zero in gameStart.
    if (!text || length == 0 || length >= size || length >= sizeof(gameStart)) return;
    for (size_t i = 0; i < length; i++)
        if (text[i] < 32 || text[i] > 126) return;
    memcpy(gameStart, text, length + 1);
}

// Starts a new game or resumes a saved one through the callbacks. On success the state moves to
// 10; on failure it is put back so that the players can press Start again.
bool MpPreGameControl::StartGame()
{
    if (!screenCallbacks.startGame)
    {
        DebugError(ENG_FN, "No callback.");
        return false;
    }
    Note("MPPG> Starting game.");
    bool ok;
    if (preGameState == MPPG_RESUME_READY_TO_RESUME)
    {
        ok = false;
        if (!resumeCallbacks.getSavedGame)
            DebugError(ENG_FN, "No get saved game callback.");
        else if (!resumeCallbacks.startSavedGame)
            DebugError(ENG_FN, "No start saved game callback.");
        else
        {
            LocalPlayerSettingsUpdated(0);
            // The buttons go before the game starts; if the start fails, setupButtons brings them
            // back at the end.
            if (screenCallbacks.buttonsCleared) screenCallbacks.buttonsCleared(this, screenCallbacks.context);
            if (!resume.data)
                DebugError(ENG_FN, "No resume game data.");
            else if (resumeCallbacks.startSavedGame(this, resume.data, resume.dataSize, 1, resumeCallbacks.context))
            {
                Note("MPPG> Resumed game.");
                ok = true;
            }
            else
                DebugError(ENG_FN, "Start network saved game cb failed.");
        }
        // Runs whether or not the resume worked, and only after startSavedGame has had the use of
        // resume.data.
        EndResume(0);
        if (!ok) DebugError(ENG_FN, "Did not resume the game properly.");
    }
    else
    {
        if (screenCallbacks.buttonsCleared) screenCallbacks.buttonsCleared(this, screenCallbacks.context);
        ok = screenCallbacks.startGame(this, screenCallbacks.context);
        if (!ok)
            DebugError(ENG_FN, "Did not start the game  properly.");
        else
            Note("MPPG> Started game.");
    }
    if (ok)
    {
        startState = 10;
        // The next levels come with this game's report.
        levelsTaken = 0;
        AvatarsFreeData();
        if (screenCallbacks.waitedOn) screenCallbacks.waitedOn(this, 1, screenCallbacks.context);
        if (Mp* owner = game ? NetworkView(game)->GetMp(1) : nullptr) owner->NewGameStarted();
        // A running game should have set its own messageCB by now; without it the session would
        // still be the one handling the game's messages.
        if (MpBaseIsPeerOk(&peer) && !messageCB)
            DebugError(ENG_FN, "MpPreGameControl is still processing user messages.");
        return true;
    }
    // Puts back the same values as the give-up in StartSteps, and the buttons as well, since they
    // were cleared before the attempt.
    if (localPlayerNum >= 0) pressedStart[localPlayerNum] = 0;
    allPressedStart = 0;
    if (screenCallbacks.setupButtons) screenCallbacks.setupButtons(this, screenCallbacks.context);
    startTime = 0;
    startState = 0;
    RequestScreenButtonsUpdate();
    return false;
}

// Brings the session back to the state before Start. The button pointers are cleared before
// setupButtons is called, so that those the callback fills in are kept.
void MpPreGameControl::PreGameScreenStarted()
{
    memset(playerButtons, 0, sizeof(playerButtons));
    playersTabPanel = nullptr;
    startButton = nullptr;
    statusButton = nullptr;
    if (screenCallbacks.setupButtons) screenCallbacks.setupButtons(this, screenCallbacks.context);
    // Presses left over from an earlier game would otherwise let StartSteps begin the next one at
    // once.
    memset(pressedStart, 0, sizeof(pressedStart));
    allPressedStart = 0;
    startTime = 0;
    startState = 0;
    if (localPlayerNum >= 0) AvatarsFillOurAvatarDetailsIfNeeded();
    if (MpBaseIsPeerOk(&peer) && localPlayerNum >= 0)
    {
        MessageNote(1, "MPPG> Sending PLAYER_IN_MENUS_S (%d) to server.", (int)localPlayerNum);
        EngUInt8 own = (EngUInt8)localPlayerNum;
        MessagesSendMessageToServer(PLAYER_IN_MENUS_S, &own, 1, 0);
    }
    RequestScreenButtonsUpdate();
}

// Handles the news that a player is already in the game. If a start is under way here it moves on
// to state 2; otherwise the player is counted as ready.
bool MpPreGameControl::ProcessInGameMessage(const void* data, EngUInt32 size)
{
    if (size != 1 || !data)
    {
        DebugError(ENG_FN, "Bad size in message (ig).");
        return false;
    }
    // Read as a signed byte, so 255 becomes -1 and is refused by the range test.
    int player = *(const EngInt8*)data;
    Note("MPPG> Got IN_GAME message: pl %d [sg:%d sgt:%f rg:%d]", player, (int)startState, startTime,
         (int)preGameState);
    if (player < 0 || player >= numPlayers)
    {
        DebugError(ENG_FN, "Bad player num %d (%d).", player, (int)numPlayers);
        return false;
    }
    // State 2 takes the start out of reach of the give-up in StartSteps, which acts on state 1
    // alone.
    if (startState == 1 || (startState == 0 && startTime > 0) || preGameState == 8)
    {
        Note("MPPG> Starting game soon...");
        startState = 2;
    }
    else if (playerDetails[player].state >= MPPG_DETAILS_COMPLETE && haveAllDetails)
    {
        // It is already playing: it counts as having pressed Start.
        pressedStart[player] = 1;
        RequestScreenButtonsUpdate();
    }
    return true;
}

// Takes the new levels after a game and keeps the old ones beside them. The list must hold exactly
// one rating per player, in seat order.
bool MpPreGameControl::UpdatePlayersRatings(int count, const EngUInt16* ratings)
{
    if (count != numPlayers)
    {
        DebugError(ENG_FN, "Bad num players (%d != %d)", count, (int)numPlayers);
        return false;
    }
    if (!ratings)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    for (int i = 0; i < count; i++)
    {
        _MpPgServerPlayerInfo& info = serverPlayerInfo[i];
        const _MpPgPlayerDetails& shown = playerDetails[i];
        // A shown rating of 0 means that none is known. On a client showing 1200 that is given
        // 1215, the previous level becomes 1200. If it already shows 1215 with 1200 before it,
        // 1200 is kept, where copying the shown rating would lose the change.
        if (hosting || !shown.rating)
            info.previousRating = info.rating;
        else
            // A player knows the levels its screen shows, which the host
            // sent: the level before this game, or this game's already.
            info.previousRating = shown.rating == ratings[i] ? shown.previousRating : shown.rating;
        // Must follow the lines above, which still need the old rating.
        info.rating = ratings[i];
        if (hosting)
            UpdateExtraPlayerDetailsOnServer(i);
        else
        {
            playerDetails[i].rating = info.rating;
            playerDetails[i].previousRating = info.previousRating;
        }
        Note("MPPG> Ratings for %s: %u (%u)", playerDetails[i].name, (unsigned)info.rating,
             (unsigned)info.previousRating);
    }
    // Stays set until StartGame clears it for the next game.
    levelsTaken = 1;
    Note("MPPG> Updated all players ratings.");
    // The host hands the new levels to players who have its details already.
    if (hosting && MpBaseIsPeerOk(&peer))
        for (int i = 0; i < count; i++)
        {
            if (playerDetails[i].state < MPPG_DETAILS_COMPLETE) continue;
            // A copy, so that setting its state to 0 for the message leaves the host's own record
            // complete.
            _MpPgPlayerDetails copy = playerDetails[i];
            copy.state = 0;
            EngUInt8 message[MPPG_MSG_PLAYER_DETAILS_SIZE];
            MpPgMsgPlayerDetailsWrite(i, &copy, message);
            MessagesSendMessageFromServerToOtherPlayers(localPlayerNum, PLAYER_DETAILS_C, message, sizeof(message));
        }
    return true;
}

// ---------------------------------------------------------------------------
// Requests.

bool MpPreGameControl::SendSystemLine(const char* text, int excluded)
{
    return SendChatTextToAllPlayers(1, MPPG_ALL_PLAYERS, excluded, text);
}

// Asks for the game to end, or answers somebody who has asked. It tells the others in chat and
// sends the server a message; the vote itself is recorded by GameEndRequest.
bool MpPreGameControl::LocalPlayerRequestingGameEnd(char isAnswer, char answer)
{
    const char* name = localPlayerNum >= 0 ? playerDetails[localPlayerNum].name : "";
    if (localPlayerNum < 0 || !name[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    // The asker is taken to agree, so answer counts only when isAnswer is set.
    if (!isAnswer) answer = 1;
    char line[120];
    EngUInt8 message[3];
    if (!session.endRequest.active)
    {
        snprintf(line, sizeof(line), "%s wants to end the game.", name);
        SendSystemLine(line);
        // Leaves out the local player, who has agreed by asking.
        SendSystemLine("Enter  Y  into the chat to agree.", localPlayerNum);
        message[0] = (EngUInt8)localPlayerNum;
        message[1] = MPPG_ALL_PLAYERS;
        message[2] = 1;
    }
    else
    {
        // Asking again while the own request is open neither renews it nor adds a vote, and counts
        // as success.
        if (session.endRequest.requester == localPlayerNum)
        {
            Note("MPPG> Ignoring game end request from p:%d as already active.", (int)localPlayerNum);
            return true;
        }
        snprintf(line, sizeof(line), answer ? "%s agrees to end the game." : "%s does not want to end the game.", name);
        SendSystemLine(line);
        // The three bytes are requester, answering player and answer, the same order
        // GameEndRequest takes them in.
        message[0] = (EngUInt8)session.endRequest.requester;
        message[1] = (EngUInt8)localPlayerNum;
        message[2] = (EngUInt8)(answer ? 1 : 0);
    }
    Note("MPPG> Sending game end request [p:%d, a:%d] to server.", (int)(EngInt8)message[0], (int)message[2]);
    return MessagesSendMessageToServer(GAME_END_REQUEST_S, message, 3, 0);
}

// The counterpart of LocalPlayerRequestingGameEnd for one player leaving. It uses a request of its
// own, so an open end request does not get in its way.
bool MpPreGameControl::LocalPlayerRequestingToLeaveGame(char isAnswer, char answer)
{
    const char* name = localPlayerNum >= 0 ? playerDetails[localPlayerNum].name : "";
    if (localPlayerNum < 0 || !name[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    if (!isAnswer) answer = 1;
    char line[120];
    EngUInt8 message[3];
    if (!session.leaveRequest.active)
    {
        snprintf(line, sizeof(line), "%s wants to leave the game.", name);
        SendSystemLine(line);
        // When the host leaves, the game first has to find a new server, so the others are
        // promised less.
        if (hosting)
        {
            SendSystemLine("The game will try to continue but may", localPlayerNum);
            SendSystemLine("not succeed as player leaving is host.", localPlayerNum);
        }
        else
            SendSystemLine("The game will be able to continue after the player leaves.", localPlayerNum);
        SendSystemLine("Enter  Y  into the chat to agree.", localPlayerNum);
        message[0] = (EngUInt8)localPlayerNum;
        message[1] = MPPG_ALL_PLAYERS;
        message[2] = 1;
    }
    else
    {
        if (session.leaveRequest.requester == localPlayerNum)
        {
            Note("MPPG> Ignoring player leave request from p:%d as already active.", (int)localPlayerNum);
            return true;
        }
        snprintf(line, sizeof(line), answer ? "%s agrees." : "%s does not agree.", name);
        SendSystemLine(line);
        message[0] = (EngUInt8)session.leaveRequest.requester;
        message[1] = (EngUInt8)localPlayerNum;
        message[2] = (EngUInt8)(answer ? 1 : 0);
    }
    Note("MPPG> Sending player leave request [p:%d] to server.", (int)(EngInt8)message[0]);
    return MessagesSendMessageToServer(PLAYER_LEAVE_REQUEST_S, message, 3, 0);
}

namespace
{
// Records a request or an answer; true when no game runs and the local
// player is to agree at once.
bool Record(_MpPgRequest& request, int requester, int answering, int answer, double now, bool gameRunning)
{
    bool agreeNow = false;
    if (!request.active)
    {
        request.active = 1;
        request.requester = (EngInt8)requester;
        // Set when the request opens and not touched again, so slow answers cannot keep it alive.
        request.timeout = now + MPPG_REQUEST_TIMEOUT;
        memset(request.answers, 0, sizeof(request.answers));
        agreeNow = !gameRunning;
    }
    // 0 stands for no answer yet, 1 for no and 2 for yes.
    EngUInt8 value = (EngUInt8)((answer ? 1 : 0) + 1);
    // The requester gets a vote from the first message, and the first vote of each player stands.
    // If player 0 asks, answers[0] is 2; when player 1 then says no, value is 1, answers[0] stays
    // 2 and answers[1] becomes 1.
    if (requester >= 0 && requester < MPPG_MAX_PLAYERS && !request.answers[requester])
        request.answers[requester] = value;
    if (answering >= 0 && answering < MPPG_MAX_PLAYERS && !request.answers[answering])
        request.answers[answering] = value;
    return agreeNow;
}
} // namespace

bool MpPreGameControl::GameEndRequest(int requester, int answering, int answer)
{
    if (!Lock()) return false;
    Note("MPPG> Game end request [%d,%d,%d].", requester, answering, answer);
    bool agreeNow = Record(session.endRequest, requester, answering, answer, Now(), messageCB != nullptr);
    Unlock();
    // Outside a game there is nothing to vote about, so the local player agrees at once. The
    // request is already active by now, so the call below takes the answering branch and sends a
    // yes. It comes after Unlock because it sends messages.
    if (agreeNow && requester != localPlayerNum)
    {
        DebugError(ENG_FN, "Got game end request when not in game.");
        LocalPlayerRequestingGameEnd(0, 1);
    }
    return true;
}

// Works like GameEndRequest on the separate leave request, including the immediate yes when no
// game is running.
bool MpPreGameControl::PlayerLeaveRequest(int requester, int answering, int answer)
{
    if (!Lock()) return false;
    Note("MPPG> Player leave request [%d,%d,%d].", requester, answering, answer);
    bool agreeNow = Record(session.leaveRequest, requester, answering, answer, Now(), messageCB != nullptr);
    Unlock();
    if (agreeNow && requester != localPlayerNum)
    {
        DebugError(ENG_FN, "Got player leave request when not in game.");
        LocalPlayerRequestingToLeaveGame(0, 1);
    }
    return true;
}

// Counts the votes and closes requests that have been carried or have run out of time. A no does
// not close a request early; it merely withholds a yes until the timeout.
void MpPreGameControl::CheckRequests()
{
    double now = Now();
    int present = 0, yesEnd = 0, yesLeave = 0;
    for (int i = 0; i < numPlayers && i < MPPG_MAX_PLAYERS; i++)
    {
        // Those who have left are neither counted nor heard, so a departure can tip an open vote.
        if (session.playerLeft[i]) continue;
        present++;
        if (session.endRequest.answers[i] == 2) yesEnd++;
        if (session.leaveRequest.answers[i] == 2) yesLeave++;
    }
    if (session.endRequest.active)
    {
        // More than half must agree. With four present, two yes votes give 4 < 4 and are not
        // enough, while three give 4 < 6. With two present both must agree.
        if (present < 2 * yesEnd)
        {
            Note("MPPG> Most players have agreed to end the game.");
            // Read before the request is wiped. Afterwards requester is set to -1, because the 0
            // left by memset would name a real player.
            int requester = session.endRequest.requester;
            memset(&session.endRequest, 0, sizeof(session.endRequest));
            session.endRequest.requester = -1;
            // Each program may count the same result, but just the host announces it, so the
            // message is not sent once per player.
            if (hosting)
            {
                Note("MPPG> Sending game ended message.");
                EngUInt8 who = (EngUInt8)requester;
                MessagesSendMessageToServer(GAME_ENDED_S, &who, 1, 0);
            }
        }
        else if (now > session.endRequest.timeout)
        {
            Note("MPPG> End game request timeout.");
            if (chat) chat->IncomingChatText("", "End game request denied.", 0);
            memset(&session.endRequest, 0, sizeof(session.endRequest));
            session.endRequest.requester = -1;
        }
    }
    if (session.leaveRequest.active)
    {
        // Everybody present must agree, the leaver's own vote included: with three present, two
        // yes votes are not enough.
        if (present <= yesLeave)
        {
            Note("MPPG> All players have agreed to let player leave.");
            int leaver = session.leaveRequest.requester;
            memset(&session.leaveRequest, 0, sizeof(session.leaveRequest));
            session.leaveRequest.requester = -1;
            if (hosting)
            {
                Note("MPPG> Sending player left message.");
                EngUInt8 message[2] = {(EngUInt8)leaver, MPPG_LEFT_AGREED};
                MessagesSendMessageToServer(PLAYER_LEFT_S, message, 2, 0);
            }
            if (leaver == localPlayerNum)
            {
                LocalPlayerLeft(MPPG_LEFT_AGREED, 0, nullptr, nullptr);
                if (screenCallbacks.waitedOn) screenCallbacks.waitedOn(this, 1, screenCallbacks.context);
            }
        }
        else if (now > session.leaveRequest.timeout)
        {
            Note("MPPG> Leave request timeout.");
            if (chat) chat->IncomingChatText("", "Leave request denied.", 0);
            memset(&session.leaveRequest, 0, sizeof(session.leaveRequest));
            session.leaveRequest.requester = -1;
        }
    }
}

namespace
{
void EndOrQuitFinishCB(MWin*, char result, void* user)
{
    // The popup may outlive the session that opened it.
    MpPreGameControl* session = (MpPreGameControl*)user;
    // The pointer is looked up before anything is read through it.
    if (LiveSessions().count(session)) session->EndOrQuitPopupCB(result);
}
} // namespace

// Offers the three ways out of a running game. False means that no popup came up, or, for a player
// who is alone, that the end request could not be sent. The callback runs after the choice has
// been acted on.
bool MpPreGameControl::ShowInGameEndOrQuitGamePopup(MWin* mwin, void (*callback)(MpPreGameControl*, void*),
                                                    void* context)
{
    if (!IsSetup())
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    if (!mwin || !callback)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    if (session.endRequest.active)
    {
        DebugError(ENG_FN, "An end game request is already on.");
        return false;
    }
    if (session.leaveRequest.active)
    {
        DebugError(ENG_FN, "An player leave request is already on.");
        return false;
    }
    // Alone, there is nobody to ask.
    if (!AreOtherPlayersStillIn()) return LocalPlayerRequestingGameEnd(0, 0);
    // Stored before the popup opens, ready for EndOrQuitPopupCB. A player who is alone has
    // returned above, so the callback is not called in that case.
    session.endOrQuitPopupCB = callback;
    session.endOrQuitPopupContext = context;
    // Follows the test in LocalPlayerLeft: once somebody else has left, quitting is not held
    // against the player and the warning is dropped.
    bool penalty =
        !HasAnyPlayerLeft() && rated && (gameType == MPS_GAME_TYPE_COMPETITIVE || gameType == MPS_GAME_TYPE_CASUAL);
    char text[400];
    snprintf(text, sizeof(text),
             "End: Request to end the current game (most must agree).\n\nLeave: Get the other players to agree to "
             "your leaving the game (all must agree).\n\nQuit: Quit the game%s.",
             penalty ? " (your online rating will be reduced)" : "");
    mwin->PopupSetButtonTextsWithExtra("End", "Leave", "Quit");
    if (!mwin->PopupYesNoCancel("End, Leave or Quit?", text, EndOrQuitFinishCB, this))
    {
        session.endOrQuitPopupCB = nullptr;
        return false;
    }
    // Escape would press Quit: a stray key must not walk out of a game.
    if (MWinWindow* window = mwin->PopupGetWindow()) window->SetEscapeButton(nullptr);
    return true;
}

// 1 is End and 2 is Leave; any other result counts as Quit and leaves the game without asking
// anybody.
void MpPreGameControl::EndOrQuitPopupCB(int choice)
{
    if (choice == 1)
        LocalPlayerRequestingGameEnd(0, 0);
    else if (choice == 2)
        LocalPlayerRequestingToLeaveGame(0, 0);
    else
        LocalPlayerLeft(MPPG_LEFT_QUIT);
    // Copied and cleared before the call, so that a callback which opens the popup again does not
    // have its new pair wiped.
    void (*callback)(MpPreGameControl*, void*) = session.endOrQuitPopupCB;
    void* context = session.endOrQuitPopupContext;
    session.endOrQuitPopupCB = nullptr;
    session.endOrQuitPopupContext = nullptr;
    if (callback && IsOk()) callback(this, context);
}

bool MpPreGameControl::ProcessGameEnded(int player, char fromMessage)
{
    // The first report stands, and repeats count as success.
    if (session.gameEndedState)
    {
        Note("MPPG> Ignoring game ended (p:%d, im:%d) as have already (p:%d).", player, (int)fromMessage,
             (int)session.gameEndedPlayer);
        return true;
    }
    Note("MPPG> Game ended (p:%d, im:%d).", player, (int)fromMessage);
    // A game ended by agreement must not look like one the local player walked out of.
    if (gameType == MPS_GAME_TYPE_COMPETITIVE || gameType == MPS_GAME_TYPE_CASUAL) ClearOwnersQuittingRecord();
    if (!Lock()) return false;
    session.gameEndedState = 1;
    session.gameEndedPlayer = (EngInt8)player;
    Unlock();
    return true;
}
