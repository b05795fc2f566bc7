// The session's connection watch, run before every read of the network: a
// frozen program, the internet access, the requests, the host's silence, the
// host's pings, reconnecting, and the status texts that tell the players.
#include <cstdio>
#include <cstring>

#include "EngDebug.h"
#include "MpChat.h"
#include "MpPreGameControl.h"

namespace
{
// These are spans in the units of Now(), except MPPG_HOST_MISSES and MPPG_PING_MISSES, which count
// misses in a row.
#define MPPG_TICK_RECORD 5.0
#define MPPG_FROZEN_GAP 10.0
#define MPPG_INTERNET_CHECK 8.0
#define MPPG_INTERNET_LOSS_LIMIT 60.0
#define MPPG_QUICK_RETURN 16.0
#define MPPG_RECENT_INTERNET_LOSS 150.0
#define MPPG_HOST_SILENCE 25.0
#define MPPG_HOST_MISSES 3
#define MPPG_PING_INTERVAL 10.0
#define MPPG_PING_DISCONNECTED 1.0
#define MPPG_PING_CHECK 2.0
#define MPPG_SILENT 25.0
#define MPPG_SILENT_DISCONNECTED 6.0
#define MPPG_PING_MISSES 4
#define MPPG_RECONNECT_ATTEMPT 4.0
#define MPPG_RECONNECT_LIMIT 40.0
#define MPPG_SETTLED 4.0
#define MPPG_LAST_LEFT_RESET 4.0
#define MPPG_IDLE_CHECK 1.0
#define MPPG_IDLE_LIMIT 20.0
} // namespace

// Gives 40 with a messageCB, otherwise 20, or 10 once HasAnyPlayerLeft() is true. It is worked out
// afresh at each test, so a departure can cut short a wait already running: 12 into it, a limit
// that drops from 20 to 10 ends it on the next pass.
double MpPreGameControl::ReconnectLimit()
{
    if (messageCB) return MPPG_RECONNECT_LIMIT;
    return MPPG_RECONNECT_LIMIT * (HasAnyPlayerLeft() ? 0.25 : 0.5);
}

// One reading of the clock serves the whole pass, so the deadlines set in it agree with each
// other. The steps are ordered: lost internet access returns early, which keeps the later steps
// from blaming the host or a player for a fault on this side. Several deadlines use 0 for "not
// started" and are armed on the first pass that meets them.
void MpPreGameControl::MessagesCheckConnections()
{
    double now = Now();
    if (localPlayerNum < 0) return;

    // A joining program asks for its initial message until it comes.
    if (session.waitingForInitialMsg && !hosting && now >= session.nextInitialMsgRequest)
    {
        session.nextInitialMsgRequest = now + 1.0;
        Note("Client> Sending WANT_INITIAL_MSG to server.");
        MessagesSendMessageToServer(WANT_INITIAL_MSG_S, nullptr, 0, 0);
    }

    // 1. A program that was frozen or asleep may have lost its connections.
    if (session.nextTickCheck <= 0)
    {
        session.lastTick = now;
        session.nextTickCheck = now + MPPG_TICK_RECORD;
    }
    else if (now >= session.nextTickCheck)
    {
        // lastTick is renewed about every 5, not on each pass, so the gap includes some normal
        // running. With lastTick at 100, a freeze from 104 to 111 shows as a gap of 11 and counts,
        // though the program stood still for only 7.
        if (now - session.lastTick > MPPG_FROZEN_GAP)
        {
            Note("MPPG> Local player has been inactive for some time.");
            // Nothing is disconnected here. The mark matters in step 6, where a recent loss makes
            // the local player quit instead of declaring the host gone.
            session.lastInternetLoss = now;
        }
        session.lastTick = now;
        session.nextTickCheck = now + MPPG_TICK_RECORD;
    }

    // 2. Without internet access nothing below runs.
    if (session.noInternet)
    {
        if (now - session.noInternetSince > MPPG_INTERNET_LOSS_LIMIT)
        {
            Note("MPPG> Disconnecting due to no internet access.");
            // Renewed just before leaving, so the time of the loss stays on record after
            // noInternet is cleared.
            session.lastInternetLoss = now;
            session.noInternet = 0;
            LocalPlayerLeft(MPPG_LEFT_CONNECTION_LOST, 0, nullptr, nullptr);
            return;
        }
        if (now >= session.nextInternetCheck)
        {
            if (!MessagesCheckIfInternetAccessAvailable())
            {
                Note("MPPG> Still no internet access.");
                session.nextInternetCheck = now + MPPG_INTERNET_CHECK;
                session.lastInternetLoss = now;
            }
            else
            {
                Note("MPPG> Have internet access again.");
                // An outage sets its first check 8 after its start and repeats at least 8 apart,
                // so in practice a success at the first check is what comes in under 16. Such a
                // short outage is forgotten, and a later failure to reach the host is then put
                // down to the host. After a longer one lastInternetLoss stays set for step 6.
                if (now - session.noInternetSince < MPPG_QUICK_RETURN)
                {
                    Note("MPPG> Clearing last lost access time flag.");
                    session.lastInternetLoss = 0;
                }
                session.noInternet = 0;
                session.noInternetSince = 0;
                session.nextInternetCheck = 0;
            }
        }
        // The early return skips step 8, so the callback is told here, with 1, that play is held
        // up by a connection.
        if (screenCallbacks.waitedOn) screenCallbacks.waitedOn(this, 1, screenCallbacks.context);
        return;
    }

    // 3. The requests.
    CheckRequests();

    // 4. A player's watch on the host.
    if (!hosting && !session.localDisconnected && !session.waitingForInitialMsg)
    {
        // The first pass only arms the deadline, which gives a new connection the full 25 before
        // its first miss. After that MessagesClientGotAValidMessageFromServer moves it forward.
        if (session.hostSilenceDeadline <= 0)
            session.hostSilenceDeadline = now + MPPG_HOST_SILENCE;
        else if (now > session.hostSilenceDeadline)
        {
            session.hostMissed++;
            session.hostSilenceDeadline = now + MPPG_HOST_SILENCE;
            if (session.hostMissed < MPPG_HOST_MISSES)
            {
                Note("MPPG> (%.1f) Client: No ping received in a while [%d].", now, (int)session.hostMissed);
                // If this marks the local player as disconnected, step 4 is skipped from the next
                // pass on and step 6 takes over with its own limit. The miss count goes on only
                // while that mark is not set.
                MessagesLocalPlayerWasDisconnected(0);
            }
            else
            {
                Note("MPPG> (%.1f) Client: No pings received.", now);
                MessagesLocalPlayerWasDisconnected(0);
                LocalPlayerLeft(MPPG_LEFT_HOST_UNREACHABLE, 0, nullptr, nullptr);
                return;
            }
        }
    }

    // 5. The host's pings.
    if (hosting)
    {
        for (int p = 0; p < numPlayers; p++)
        {
            // The host does not ping itself. The ping time is moved on before the test for players
            // who have left, so they too are looked at once per interval.
            if (p == localPlayerNum || now < session.nextPing[p]) continue;
            bool disconnected = session.disconnectedSince[p] > 0;
            session.nextPing[p] = now + (disconnected ? MPPG_PING_DISCONNECTED : MPPG_PING_INTERVAL);
            // A lastHeard of 0 means that no silence is being measured. The first ping after that
            // starts the clock, so a player is not judged silent for a time when nothing was asked
            // of them.
            if (session.lastHeard[p] <= 0) session.lastHeard[p] = now;
            if (session.playerLeft[p]) continue;
            MessageNote(1, "MPPG> Sending ping to player %d...", p);
            EngUInt8 number = (EngUInt8)p;
            MessagesSendMessageFromServerToPlayer(p, PING_C, &number, 1);
            MessageNote(2, "MPPG> Sending ping to player %d.", p);
        }
        if (session.nextPingCheck <= 0)
            session.nextPingCheck = now + MPPG_PING_CHECK;
        else if (now >= session.nextPingCheck)
        {
            session.nextPingCheck = now + MPPG_PING_CHECK;
            for (int p = 0; p < numPlayers; p++)
            {
                if (p == localPlayerNum || session.playerLeft[p] || session.lastHeard[p] <= 0) continue;
                bool disconnected = session.disconnectedSince[p] > 0;
                // Suppose passes at whole numbers, checks at even ones and a player last heard at
                // 0. The check at 26 is the first above 25 and gives miss 1. The player is then
                // marked disconnected, pinged at 27, and the clock restarts there with the limit
                // 6, so misses 2, 3 and 4 come at 34, 42 and 50, unless the reconnect limit of
                // step 7 ends it sooner.
                if (now - session.lastHeard[p] <= (disconnected ? MPPG_SILENT_DISCONNECTED : MPPG_SILENT)) continue;
                session.missedPings[p]++;
                session.lastHeard[p] = now;
                MpBasePeerID id = playerPeerIDs[p];
                if (session.missedPings[p] < MPPG_PING_MISSES)
                {
                    Warning("MPPG> (%.1f) No ping response from player %d [%d].", now, p, (int)session.missedPings[p]);
                    MessagesAPlayerHasBeenDisconnected(p, &id);
                }
                else
                {
                    Note("MPPG> (%.1f) Server: No pings received for player %d.", now, p);
                    MessagesAPlayerHasBeenDisconnected(p, &id);
                    PlayerLeft(p, MPPG_LEFT_CONNECTION_LOST, 0, 0);
                }
            }
        }
    }

    // 6. A player reconnects to its host.
    if (!hosting && session.localDisconnected)
    {
        // Measured from the first loss, since MessagesLocalPlayerWasDisconnected does not renew
        // localDisconnectedSince while the mark is set.
        if (now - session.localDisconnectedSince > ReconnectLimit())
        {
            Note("MPPG> Giving up trying to reconnect local player.");
            // Decides whose fault the silence is. Internet access lost within the last 150 points
            // to this side, so the local player leaves; otherwise the host is taken as gone and
            // the session recovers without it. With a loss at 100, giving up at 240 quits and
            // giving up at 260 moves on.
            if (session.lastInternetLoss > 0 && now - session.lastInternetLoss < MPPG_RECENT_INTERNET_LOSS)
            {
                Note("MPPG> Local player lost internet recently so making local quit.");
                session.localDisconnected = 0;
                LocalPlayerLeft(MPPG_LEFT_HOST_UNREACHABLE, 0, nullptr, nullptr);
            }
            else
            {
                Note("MPPG> Assuming server disconnected, moving on to next server.");
                int host = serverPlayerNum;
                if (Lock())
                {
                    session.localDisconnected = 0;
                    session.localDisconnectedSince = 0;
                    // serverPlayerNum can lie outside the table, so the range is tested before the
                    // host is written down as having left.
                    if (host >= 0 && host < MPPG_MAX_PLAYERS)
                    {
                        session.playerLeft[host] = 1;
                        session.playerLeftReason[host] = MPPG_LEFT_CONNECTION_LOST;
                        ClearPlayerSuspendedFlagIfSet(host);
                    }
                    Unlock();
                }
                RecoverFromPlayerLeft(host, MPPG_LEFT_CONNECTION_LOST);
            }
            if (screenCallbacks.waitedOn) screenCallbacks.waitedOn(this, 1, screenCallbacks.context);
            return;
        }
        if (now >= session.localNextReconnect)
        {
            session.localNextReconnect = now + MPPG_RECONNECT_ATTEMPT;
            Note("MPPG> Local player trying to reconnect.");
            // With an empty host address there is nothing to connect to; the attempt is just
            // logged and the limit above keeps running. Success is not seen here:
            // localDisconnected is cleared when a ping arrives, in AnswerPing.
            if (hostAddress.ip[0]) MpBaseConnectPeer(&peer, &hostAddress);
            Note("MPPG> Local player is disconnected.");
        }
    }

    // 7. The host settles its players' returns and gives up on the lost.
    if (hosting && session.anyPlayerDisconnected)
    {
        session.anyPlayerDisconnected = 0;
        for (int p = 0; p < numPlayers; p++)
        {
            if (session.reconnectedAt[p] > 0)
            {
                if (now - session.reconnectedAt[p] > MPPG_SETTLED)
                {
                    session.reconnectedAt[p] = 0;
                    Note("MPPG> Player %d's connection has been established.", p);
                }
                break;
            }
            if (session.disconnectedSince[p] > 0 && !session.playerLeft[p])
            {
                session.anyPlayerDisconnected = 1;
                // The flag set just above keeps this step running on the next pass, and the break
                // below means that at most one player is given up per pass. If players 1 and 3 are
                // both lost, player 3 gets their turn once player 1 has returned or left.
                if (now - session.disconnectedSince[p] > ReconnectLimit())
                {
                    Note("MPPG> Giving up trying to reconnect to player %d.", p);
                    PlayerLeft(p, MPPG_LEFT_CONNECTION_LOST, 0, 0);
                }
                break;
            }
        }
    }

    // 8. The local player's idle watch.
    if (screenCallbacks.waitedOn && now >= session.nextIdleCheck)
    {
        session.nextIdleCheck = now + MPPG_IDLE_CHECK;
        bool everybodyConnected = !session.anyPlayerDisconnected && !session.anySuspended && !session.localDisconnected;
        if (!everybodyConnected)
        {
            // While a connection is down or somebody is suspended, the local player is not to
            // blame for the delay, so any idle time gathered so far is dropped.
            session.idleState = 0;
            screenCallbacks.waitedOn(this, 1, screenCallbacks.context);
        }
        else if (!screenCallbacks.waitedOn(this, 0, screenCallbacks.context))
            session.idleState = 0;
        else if (session.idleState == 0)
        {
            // Both 1 and 2 make GetStatusBoxLines show its warning. State 1 just records the start
            // of the wait: with idleSince at 100, the checks up to 119 give state 2, and the one
            // at 120 makes the player leave. One zero answer from the callback in between starts
            // the count again.
            session.idleState = 1;
            session.idleSince = now;
        }
        else if (now - session.idleSince < MPPG_IDLE_LIMIT)
            session.idleState = 2;
        else
        {
            Note("MPPG> Local player has not played for some time.");
            LocalPlayerLeft(MPPG_LEFT_IDLE, 0, nullptr, nullptr);
        }
    }
}

// ---------------------------------------------------------------------------
// Signs of life.

void MpPreGameControl::MessagesServerGotAValidMessageFromClient(int player)
{
    if (player < 0 || player >= MPPG_MAX_PLAYERS || player >= numPlayers)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return;
    }
    double now = Now();
    MessageNote(2, "MPPG> Server got a valid message from client %d.", player);
    session.lastHeard[player] = now;
    session.missedPings[player] = 0;
    // lastPlayerLeft is kept until more than 4 have passed and no host change or take-over is
    // pending, so a message that arrives during a departure does not wipe the record of who left.
    if (session.lastPlayerLeft >= 0 && now - session.lastPlayerLeftTime > MPPG_LAST_LEFT_RESET &&
        session.pendingHostChange < 0 && session.pendingTakeOverPlayer < 0)
    {
        Note("MPPG> Server got a valid message to reseting last player left flag.");
        session.lastPlayerLeft = -1;
    }
    if (session.anySuspended) ResumeImplicitly(player);
}

// The counterpart on the player's side: it resets the miss count and pushes the deadline of step 4
// another 25 ahead. A suspended host is resumed by this too, but not when this program is itself
// the host.
void MpPreGameControl::MessagesClientGotAValidMessageFromServer()
{
    double now = Now();
    MessageNote(2, "MPPG> Client got a valid message.");
    session.hostMissed = 0;
    session.hostSilenceDeadline = now + MPPG_HOST_SILENCE;
    if (session.lastPlayerLeft >= 0 && now - session.lastPlayerLeftTime > MPPG_LAST_LEFT_RESET &&
        session.pendingHostChange < 0 && session.pendingTakeOverPlayer < 0)
    {
        Note("MPPG> Client got a valid message to reseting last player left flag.");
        session.lastPlayerLeft = -1;
    }
    if (session.anySuspended && !hosting) ResumeImplicitly(serverPlayerNum);
}

// The ping carries the number the host holds for this player. Without a local number it is
// dropped, yet reported as handled. A number that does not match is answered with
// MPPG_SYSTEM_SENDER and is not taken as a sign of life, so neither the deadline nor the
// disconnected state changes.
bool MpPreGameControl::AnswerPing(int player)
{
    if (localPlayerNum < 0)
    {
        Note("Client> Ignoring ping.");
        return true;
    }
    if (player != localPlayerNum)
    {
        DebugError(ENG_FN, "Got ping but local player num %d not %d.", (int)localPlayerNum, player);
        EngUInt8 wrong = MPPG_SYSTEM_SENDER;
        return MessagesSendMessageToServer(PING_S, &wrong, 1, 0);
    }
    MessageNote(2, "Client> Got ping.");
    MessagesClientGotAValidMessageFromServer();
    if (!hosting)
    {
        // A ping that got through shows that the network works, so the outage ends here without
        // waiting for the next internet check.
        session.noInternet = 0;
        if (session.localDisconnected)
        {
            Note("Client> Local player not disconnected anymore.");
            session.localDisconnected = 0;
            session.localDisconnectedSince = 0;
            session.localNextReconnect = 0;
        }
    }
    EngUInt8 own = (EngUInt8)player;
    return MessagesSendMessageToServer(PING_S, &own, 1, 0);
}

// ---------------------------------------------------------------------------
// Connections lost and found.

void MpPreGameControl::MessagesLocalPlayerWasDisconnected(char flag)
{
    if (hosting)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return;
    }
    double now = Now();
    if (session.localDisconnected)
    {
        Note("MPPG> Local player (%d) already disconnected.", (int)localPlayerNum);
        return;
    }
    if (session.noInternet)
    {
        Note("MPPG> Ignoring local player disconnected as have no internet access.");
        session.localDisconnectedSince = 0;
        session.localNextReconnect = 0;
        return;
    }
    // Asked before the host is blamed. Without access the loss is recorded as an outage,
    // localDisconnected stays unset, and step 2 handles the wait.
    if (!MessagesCheckIfInternetAccessAvailable())
    {
        Note("MPPG> Client: No internet access.");
        session.localDisconnectedSince = 0;
        session.localNextReconnect = 0;
        session.noInternet = 1;
        session.noInternetSince = now;
        session.lastInternetLoss = now;
        session.nextInternetCheck = now + MPPG_INTERNET_CHECK;
        return;
    }
    if (!Lock()) return;
    session.localDisconnected = 1;
    session.localDisconnectedSince = now;
    // Leaves the connection a span of 4 to come back by itself before the first attempt.
    session.localNextReconnect = now + MPPG_RECONNECT_ATTEMPT;
    Unlock();
    Note("MPPG> Local player (%d) disconnected (f:%d).", (int)localPlayerNum, (int)flag);
}

// Marks a player as lost so that pings come faster, the silence limit drops from 25 to 6 and step
// 7 starts its countdown. Nothing is marked for a player who has left or when the host itself has
// no internet access. The return paths after the argument checks set lastHeard to 0, so silence is
// measured anew from the next ping.
void MpPreGameControl::MessagesAPlayerHasBeenDisconnected(int player, const MpBasePeerID* peerID)
{
    (void)peerID;
    if (!hosting)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return;
    }
    if (player < 0 || player >= numPlayers)
    {
        DebugError(ENG_FN, "Bad pnum %d.", player);
        return;
    }
    if (player == serverPlayerNum)
    {
        DebugError(ENG_FN, "Should not be called for server (%d).", player);
        return;
    }
    double now = Now();
    if (session.playerLeft[player])
    {
        Note("MPPG> Ignoring disconnect as player %d has left.", player);
        session.lastHeard[player] = 0;
        session.disconnectedSince[player] = 0;
        return;
    }
    // disconnectedSince is kept as it is; renewing it at each further miss would keep pushing the
    // reconnect limit away.
    if (session.disconnectedSince[player] > 0)
    {
        Note("MPPG> Player %d has been disconnected already.", player);
        session.lastHeard[player] = 0;
        return;
    }
    if (session.noInternet)
    {
        Note("MPPG> Ignoring disconnect of player %d as server has no internet access.", player);
        session.lastHeard[player] = 0;
        return;
    }
    if (!MessagesCheckIfInternetAccessAvailable())
    {
        Warning("MPPG> Server: Ignoring disconnect of player %d as have no internet access.", player);
        session.noInternet = 1;
        session.noInternetSince = now;
        session.lastInternetLoss = now;
        session.nextInternetCheck = now + MPPG_INTERNET_CHECK;
        session.lastHeard[player] = 0;
        return;
    }
    Note("MPPG> Player %d has been disconnected.", player);
    if (!Lock()) return;
    session.anyPlayerDisconnected = 1;
    session.disconnectedSince[player] = now;
    session.lastHeard[player] = 0;
    // The next ping may have been up to 10 away; this brings it forward so that a player who
    // returns is noticed soon.
    session.nextPing[player] = now + MPPG_PING_DISCONNECTED;
    session.reconnectedAt[player] = 0;
    ClearPlayerSuspendedFlagIfSet(player);
    Unlock();
    if (playerDetails[player].name[0])
    {
        char line[100];
        snprintf(line, sizeof(line), "Trying to connect to %s...", playerDetails[player].name);
        SendChatTextToAllPlayers(1, MPPG_ALL_PLAYERS, MPPG_ALL_PLAYERS, line);
    }
}

// The host's own number is accepted here, although MessagesAPlayerHasBeenDisconnected refuses it.
// The chat line goes out after the lock is released, and not at all for a player who was not
// marked as lost.
void MpPreGameControl::MessasgesPlayerHasBeenReconnected(int player)
{
    if (!hosting || player < 0 || player >= numPlayers)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return;
    }
    if (!Lock()) return;
    session.reconnectedAt[player] = Now();
    if (session.disconnectedSince[player] <= 0)
    {
        Unlock();
        Note("MPPG> Player %d has been reconnected already.", player);
        return;
    }
    session.lastHeard[player] = 0;
    session.disconnectedSince[player] = 0;
    // The flag stands for all players, so it is counted again from the table. If players 1 and 3
    // were lost and 1 returns, 3 keeps it at 1 and step 7 goes on for them.
    session.anyPlayerDisconnected = 0;
    for (int p = 0; p < numPlayers; p++)
        if (!session.playerLeft[p] && session.disconnectedSince[p] > 0) session.anyPlayerDisconnected = 1;
    ClearPlayerSuspendedFlagIfSet(player);
    if (player == serverPlayerNum)
    {
        session.localDisconnected = 0;
        Unlock();
        Note("MPPG> Host player %d is connected again.", player);
    }
    else
    {
        Unlock();
        Note("MPPG> Player %d is connected again.", player);
    }
    if (playerDetails[player].name[0])
    {
        char line[100];
        snprintf(line, sizeof(line), "Connected to %s.", playerDetails[player].name);
        SendChatTextToAllPlayers(1, MPPG_ALL_PLAYERS, MPPG_ALL_PLAYERS, line);
    }
}

// ---------------------------------------------------------------------------
// What the status box says, in the first case that applies; false when
// nothing is to be drawn. A second line of "" means a one-line box.

bool MpPreGameControl::GetStatusBoxLines(char* line1, int size1, char* line2, int size2, char* light)
{
    line1[0] = line2[0] = 0;
    *light = 0;
    if (session.noInternet)
    {
        snprintf(line1, size1, "You have lost internet access.");
        snprintf(line2, size2, "Check your internet connection.");
        return true;
    }
    if (!hosting && session.localDisconnected)
    {
        snprintf(line1, size1, "Connection to the host player lost.");
        snprintf(line2, size2, "Trying to reconnect...");
        return true;
    }
    if (session.anyPlayerDisconnected)
    {
        int count = 0, which = -1;
        for (int p = 0; p < numPlayers; p++)
            if (session.disconnectedSince[p] > 0)
            {
                count++;
                which = p;
            }
        if (count == 0) return false;
        // The name is used when exactly one player is lost and their details have arrived. With
        // two or more, which holds just the last one found, so the general text is used.
        if (count == 1 && playerDetails[which].state != 0)
            snprintf(line1, size1, "Connection to %.75s lost.", playerDetails[which].name);
        else
            snprintf(line1, size1, "Connection to some players lost.");
        snprintf(line2, size2, "Trying to reconnect...");
        return true;
    }
    if (session.anySuspended)
    {
        int count = 0, which = -1;
        for (int p = 0; p < numPlayers; p++)
            if (session.suspended[p])
            {
                count++;
                which = p;
            }
        if (count == 0) return false;
        if (count == 1 && playerDetails[which].state != 0)
        {
            snprintf(line1, size1, "%.75s has gone away.", playerDetails[which].name);
            snprintf(line2, size2, "Waiting a bit for player to come back...");
        }
        else
        {
            snprintf(line1, size1, "Some players have gone away.");
            snprintf(line2, size2, "Waiting a bit for them to come back...");
        }
        return true;
    }
    // Comes last, so a warning to play does not cover a connection problem. The second line stays
    // empty, and light is set to 1 in this case alone.
    if (session.idleState)
    {
        snprintf(line1, size1, "Please play or you will quit the game.");
        *light = 1;
        return true;
    }
    return false;
}
