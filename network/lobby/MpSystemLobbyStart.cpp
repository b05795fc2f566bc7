// Starting a lobby table's game: the started table's record, which the lobby
// control provides, the host's wait for its players, and the hand-over of the
// lobby's peer to the game.
#include <cstdio>
#include <cstring>

#include "EngDebug.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "EngProgram.h"
#include "MpSystem.h"
#include "MpSystemConnectedGame.h"

// Prints only when one of the two verbose flags is set; otherwise the arguments are not evaluated,
// so nothing with a side effect may go in them. The do/while makes it one statement, which the
// unbraced if and else branches below rely on, and the flags tie it to member functions of
// MpSystem.
#define MPS_LOBBY_NOTE(...)                                                                                            \
    do                                                                                                                 \
    {                                                                                                                  \
        if (m_verbose || m_lobbyVerbose) DebugNote(__VA_ARGS__);                                                       \
    } while (0)
// Unlike the notes above, this does not look at the verbose flags.
#define MPS_LOBBY_WARN(...) DebugNoteTyped(DEBUG_NOTE_TYPE_2, __VA_ARGS__)

// The host's wait for its players, in seconds.
#define MPS_START_WAIT 15.0
// Seconds between two rounds of start messages to the players who have not answered. Against a
// wait of 15.0 this gives roughly fifteen rounds before the host stops waiting.
#define MPS_START_RESEND 1.0
// Seconds slept at the end of a round of the wait, so the loop runs at most about a hundred times
// a second.
#define MPS_START_POLL 0.01
// The second byte of a player's first message of the game's session.
#define MPS_SESSION_READY_BYTE 'G'

// The flags are used one at a time: (1,0,0) asks for a record, (0,1,0) reports the start and
// (0,0,1) gives the record back. Null means that no callback is set or that the callback had no
// record to give.
_MpSystemConnectedGame* MpSystem::LobbyConnectedGameCB(char create, char started, char release)
{
    if (!getConnectedGameForStartingCB.function) return nullptr;
    return getConnectedGameForStartingCB.function(getConnectedGameForStartingCB.context, create, started, release);
}

// A start that failed after the record was made: the record goes back, the
// start is over, and a player who could not be reached shows why; without
// such a player the table goes.
bool MpSystem::LobbyFailStart(int gp)
{
    // The release comes first, and the pointer is dropped right after it, so nothing here touches
    // the record once it is given back. The result is false throughout, which lets callers end
    // with "return LobbyFailStart(k)".
    LobbyConnectedGameCB(0, 0, 1);
    m_lobbyConnectedGame = nullptr;
    m_lobbyStarting = 0;
    // With three players, 0 to 2 mark that seat and keep the table, while -1 or 3 takes the other
    // branch. The count must be read before the memset below clears it.
    if (gp >= 0 && gp < m_lobbyGame.numPlayers)
    {
        LobbySetGamePlayersStatusToJoinFailed(gp, BWS_JOIN_RESULT_PROBLEM);
        PlaySound(MPS_SOUND_CONNECTION_FAILED);
        LobbyTableChanged();
    }
    else
    {
        LobbyResetGame();
        memset(&m_lobbyGame, 0, sizeof(m_lobbyGame));
        InterfaceUpdateButtons(1);
        SendPlayersDetails();
    }
    LobbyPublish();
    return false;
}

bool MpSystem::LobbyStartGameCB()
{
    // The first condition that holds gives the reason, so the order matters: the login is tested
    // before the user info is read, and the peer last, just before the code below uses it. A null
    // result means that the start may go on.
    const char* refusal = !LobbyIsLoggedIn()                                ? "Not logged in"
                          : m_state != MPS_STATE_IDLE                       ? "State"
                          : (!m_lobbyHosting && !m_lobbyJoining)            ? "Have not created or joined a game"
                          : m_lobbyStarting                                 ? "Already starting a game"
                          : m_lobbyGame.numPlayers < m_userInfo->minPlayers ? "Not enough players in game"
                          : !IsPeerOk()                                     ? "MPeer is not ok."
                                                                            : nullptr;
    if (refusal)
    {
        // The state refusal is told apart by its text, so that its number can be logged too.
        // Changing the string in the chain above means changing it here.
        if (!strcmp(refusal, "State"))
            DebugError(ENG_FN, "State is %d", m_state.load());
        else
            DebugError(ENG_FN, "%s", refusal);
        return false;
    }
    // No record exists yet in this pass, so a failure returns plain false instead of going through
    // LobbyFailStart, which would release one.
    for (int k = 0; k < m_lobbyGame.numPlayers; k++)
    {
        _MpSystemLobbyGamePlayer& gp = m_lobbyGame.players[k];
        if (MpBaseIsPeerIDOk(&gp.peerId)) continue;
        // Our own seat may have no peer id yet, so it is filled from our own GUID. Both table id
        // and user id must match.
        if (gp.tableId == m_tableId && gp.userId == m_userInfo->userId)
        {
            MpBaseSetPeerIDFromGuid(&gp.peerId, m_peer.peer->GetMyGUID());
            continue;
        }
        DebugError(ENG_FN, "(%s) No peer id for player %d.", m_name, k);
        // A seat already marked as failed is left alone, so pressing start again does not report
        // the same table change twice.
        if (gp.status != MPS_GP_JOIN_FAILED)
        {
            LobbySetGamePlayersStatusToJoinFailed(k, BWS_JOIN_RESULT_PROBLEM);
            LobbyTableChanged();
        }
        return false;
    }
    // The players' addresses come from the list of players online, which is
    // emptied while it is fetched again. A start that comes meanwhile is left
    // for the host's next start message (or the host's next press), and
    // nobody loses a seat over it.
    if (!m_listFetched)
        for (int k = 0; k < m_lobbyGame.numPlayers; k++)
        {
            const _MpSystemLobbyGamePlayer& gp = m_lobbyGame.players[k];
            if (gp.userId && GetPlayerFromIDs(gp.tableId, gp.userId, 1, false)) continue;
            MPS_LOBBY_NOTE("%s: Start > Player %d is not listed while the list is fetched again: not yet.", m_name, k);
            return false;
        }
    MPS_LOBBY_NOTE("%s: Start > Starting game...", m_name);
    if (!getConnectedGameForStartingCB.function)
    {
        DebugError(ENG_FN, "Callback not set.");
        return false;
    }
    // From this call on the callback may hold a record for us, so later failures must release it.
    // The null case just below sends the release as well.
    _MpSystemConnectedGame* game = LobbyConnectedGameCB(1, 0, 0);
    if (!game)
    {
        DebugError(ENG_FN, "No connected game");
        LobbyConnectedGameCB(0, 0, 1);
        return false;
    }
    // The member is set before the remaining checks, and LobbyFailStart clears it again. The reset
    // then empties the record, so it has to come before the first field is filled.
    m_lobbyConnectedGame = game;
    MpSystemConnectedGameReset(game);
    if (!m_lobbyGame.name[0])
    {
        DebugError(ENG_FN, "Game has no name.");
        return LobbyFailStart(-1);
    }
    EngSafeStrcpy(game->name, m_lobbyGame.name, sizeof(game->name));
    game->numPlayers = m_lobbyGame.numPlayers;
    // The game gets the lobby's own peer, not a new one, so both point to the same object until
    // LobbyGameHasStarted takes it from the lobby.
    game->peer.peer = m_peer.peer;
    game->peer.kind = 0;
    // Copied before the joining branch below resets the table's id for the host; taken later, a
    // joining player would get an empty id here.
    game->hostPeerId = m_lobbyGame.players[0].peerId;
    game->natPunchthroughClient = m_natClient;
    game->natDebugInterface = m_natDebug;
    if (m_lobbyHosting)
    {
        if (!IsPeerOk())
        {
            DebugError(ENG_FN, "No server");
            return LobbyFailStart(-1);
        }
        game->isHost = 1;
    }
    else
    {
        if (!MpBaseIsPeerIDOk(&m_lobbyGame.players[0].peerId))
        {
            DebugError(ENG_FN, "(%s) No peer for host.", m_name);
            return LobbyFailStart(0);
        }
        game->isHost = 0;
        // The connection to the host belongs to the game from now on.
        MpBaseResetPeerID(&m_lobbyGame.players[0].peerId);
    }
    // Stands for "not found". The loop replaces it with our seat number, and the check after the
    // loop fails the start if it is still negative.
    game->localPlayerNum = -1;
    for (int k = 0; k < m_lobbyGame.numPlayers && k < MPS_CONNECTED_GAME_MAX_PLAYERS; k++)
    {
        _MpSystemLobbyGamePlayer& gp = m_lobbyGame.players[k];
        _MpSystemConnectedGamePlayer& out = game->players[k];
        if (m_lobbyHosting)
        {
            // The host moves the connection of each other player: the id is copied into the record
            // and then reset in the table, so it is held in one place. A joining player skips this
            // and builds the ids from the listed GUIDs further down.
            if (k > 0)
            {
                if (!MpBaseIsPeerIDOk(&gp.peerId))
                {
                    DebugError(ENG_FN, "(%s) No peer for player %d", m_name, k);
                    return LobbyFailStart(k);
                }
                out.peerId = gp.peerId;
                MpBaseResetPeerID(&gp.peerId);
            }
            else
                MpBaseSetPeerIDFromGuid(&out.peerId, m_peer.peer->GetMyGUID());
        }
        out.connectionKind = gp.connectionKind;
        // A user id of 0 is never looked up and counts as not listed, which fails the start for
        // that seat. The entry is needed below for the name, the country and the addresses.
        const _MpSystemPlayerList* listed = gp.userId ? GetPlayerFromIDs(gp.tableId, gp.userId, 1, false) : nullptr;
        if (!listed)
        {
            DebugError(ENG_FN, "(%s) Cannot find player %d in player list", m_name, k);
            return LobbyFailStart(k);
        }
        // Our own seat is recognised by the list's flag or by matching ids. It fills the local
        // fields of the record and gets no addresses.
        if (listed->ourselves || (gp.tableId == m_tableId && gp.userId == m_userInfo->userId))
        {
            game->localPlayerNum = k;
            // The offset is the same one added to the players' ids below, so a seat with our table
            // id ends up with an id equal to localId.
            game->localId = m_tableId + MPS_CONNECTED_GAME_ID_OFFSET;
            game->localUserId = m_userInfo->userId;
            EngSafeStrcpy(game->localName, m_userInfo->userName, sizeof(game->localName));
            EngSafeStrcpy(game->localCountry, m_userInfo->countryCode, sizeof(game->localCountry));
            game->localDevice = 'W';
            // We do not connect to ourselves, so our seat has no peer id in the record. For the
            // host this also undoes the GUID set above for seat 0; the wait for players starts at
            // seat 1 and does not need it.
            MpBaseResetPeerID(&out.peerId);
        }
        else
        {
            EngSafeStrcpy(out.externalAddress, listed->externalIp, sizeof(out.externalAddress));
            EngSafeStrcpy(out.localPublicAddress, listed->localPublicIp, sizeof(out.localPublicAddress));
            EngSafeStrcpy(out.lanAddress, listed->lanIp, sizeof(out.lanAddress));
            out.lanPort = listed->loginPort;
            EngSafeStrcpy(out.netAddress, listed->seenIp, sizeof(out.netAddress));
            out.netPort = listed->seenPort;
            EngSafeStrcpy(out.stunAddress, listed->stunIp, sizeof(out.stunAddress));
            out.stunPort = listed->stunPort;
            // The host already moved the live id into the record above, and this must not
            // overwrite it.
            if (!m_lobbyHosting) MpBaseSetPeerIDFromGuid(&out.peerId, listed->guid);
            out.systemAddress = listed->systemAddress;
        }
        out.id = gp.tableId + MPS_CONNECTED_GAME_ID_OFFSET;
        out.userId = gp.userId;
        EngSafeStrcpy(out.name, listed->userName, sizeof(out.name));
        EngSafeStrcpy(out.country, listed->countryCode, sizeof(out.country));
        out.device = listed->platform;
        out.level = listed->loadCount;
    }
    if (game->localPlayerNum < 0)
    {
        DebugError(ENG_FN, "Did not get local player number");
        return LobbyFailStart(-1);
    }
    MPS_LOBBY_NOTE("%s: Start > Connected game [%s] setup.", m_name, game->name);
    return LobbyStartGame_RK_EN(game);
}

// Blocks the calling thread while a host waits. A joining player, or a host alone at the table,
// skips the wait and goes straight to the callbacks at the end.
bool MpSystem::LobbyStartGame_RK_EN(_MpSystemConnectedGame* game)
{
    // Set here and not earlier, so the refusals before this point leave a new attempt possible.
    // While it is set, LobbyStartGameCB refuses; a failed start clears it.
    m_lobbyStarting = 1;
    LobbyPublish();
    if (game && game->isHost && game->numPlayers > 1)
    {
        MPS_LOBBY_NOTE("%s: Start > Waiting for players to be ready...", m_name);
        const double giveUp = Now() + MPS_START_WAIT;
        // Indexed by seat number. Seat 0 is the host and stays false, so the loops that read this
        // start at 1.
        bool ready[MPS_CONNECTED_GAME_MAX_PLAYERS] = {};
        // Due at once, so the first round sends the start message without waiting a second.
        double nextAnnouncement = Now();
        for (;;)
        {
            if (Now() >= nextAnnouncement)
            {
                // Counted from now and not from the time that was due, so a late round is not
                // followed by a burst of catching up.
                nextAnnouncement = Now() + MPS_START_RESEND;
                for (int k = 1; k < game->numPlayers; k++)
                {
                    // Tested before the ready flag, so even a player who has answered must still
                    // have a valid id at each round of messages.
                    if (!MpBaseIsPeerIDOk(&game->players[k].peerId))
                    {
                        DebugError(ENG_FN, "Player %d has no peer", k);
                        return LobbyFailStart(k);
                    }
                    if (ready[k]) continue;
                    if (!LobbySendExternalMessageToPeer(&game->players[k].peerId, MPS_EXT_START_GAME, nullptr, 0))
                    {
                        DebugError(ENG_FN, "Could not send message to peer %d", k);
                        return LobbyFailStart(k);
                    }
                    MPS_LOBBY_NOTE("%s: Start > Send start message to player %d.", m_name, k);
                }
            }
            // One packet at most is taken per round. Receiving removes it from the peer, so
            // whatever this loop ignores is not seen by the lobby's other code.
            if (NetPacket* packet = IsPeerOk() ? m_peer.peer->Receive() : nullptr)
            {
                int failed = -2; // -2 goes on; -1 fails the start; above: fails it for that player
                const int first = packet->data[0];
                char guid[32], address[32];
                packet->guid.ToString(guid, sizeof(guid));
                packet->systemAddress.ToString(true, address, sizeof(address), ':');
                // The seat whose GUID sent the packet, or -1 when it is none of the players. It is
                // never 0, so "from > 0" below means a known player other than the host.
                int from = -1;
                for (int k = 1; k < game->numPlayers; k++)
                    if (MpBaseIsPeerIDOk(&game->players[k].peerId) && game->players[k].peerId.guid == packet->guid)
                        from = k;
                switch (first)
                {
                case NET_ID_CONNECTION_REQUEST_ACCEPTED:
                    MPS_LOBBY_NOTE("%s: Start > Unexpected connection request accepted [%s] [%s].", m_name, guid,
                                   address);
                    break;
                case NET_ID_CONNECTION_ATTEMPT_FAILED:
                    MPS_LOBBY_NOTE("%s: Start > Unexpected connection attempt failed [%s] [%s].", m_name, guid,
                                   address);
                    break;
                case NET_ID_NEW_INCOMING_CONNECTION:
                    MPS_LOBBY_NOTE("%s: Start > Got an unexpected connection [%s] [%s].", m_name, guid, address);
                    break;
                case NET_ID_NO_FREE_INCOMING_CONNECTIONS:
                    MPS_LOBBY_NOTE("%s: Start > The server is full.", m_name);
                    break;
                case NET_ID_REMOTE_DISCONNECTION_NOTIFICATION:
                    MPS_LOBBY_NOTE("%s: Start > Another client has disconnected.", m_name);
                    break;
                case NET_ID_REMOTE_CONNECTION_LOST:
                    MPS_LOBBY_NOTE("%s: Start > Another client has lost the connection.", m_name);
                    break;
                case NET_ID_REMOTE_NEW_INCOMING_CONNECTION:
                    MPS_LOBBY_NOTE("%s: Start > Another client has connected.", m_name);
                    break;
                case NET_ID_DISCONNECTION_NOTIFICATION:
                    // Three cases: our own GUID ends the whole start, a player's GUID fails it for
                    // that seat, and a stranger's disconnect is logged while the wait goes on.
                    if (packet->guid == m_peer.peer->GetMyGUID())
                    {
                        MPS_LOBBY_NOTE("%s: Start > We have been disconnected.", m_name);
                        failed = -1;
                    }
                    else if (from > 0)
                    {
                        DebugError(ENG_FN, "(%s) Got disconnect from player %d while waiting players to be ready.",
                                   m_name, from);
                        failed = from;
                    }
                    else
                        DebugError(ENG_FN, "(%s) Received disconnect for unexpected player %d", m_name, from);
                    break;
                case NET_ID_CONNECTION_LOST:
                    MPS_LOBBY_NOTE("%s: Start > The connection has been lost.", m_name);
                    // A lost connection that matches no player fails the whole start, whereas a
                    // disconnect from a stranger is only logged.
                    failed = from > 0 ? from : -1;
                    break;
                default:
                    if (first >= NET_ID_USER_PACKET_ENUM)
                    {
                        // The program's own messages are numbered from the offset, so it is
                        // subtracted before comparing with the MPS_MSG constants.
                        const int id = first - MPBASE_MESSAGE_ID_OFFSET;
                        // The server's keep-alive is still handled during the wait, since this
                        // loop has already taken it from the peer. One from another sender falls
                        // through to the ignored messages.
                        if (id == MPS_MSG_KEEP_ALIVE && packet->guid == m_serverID.guid)
                            ProcessIncomingKeepAliveMessage(packet->data, packet->length);
                        else if (id == MPS_MSG_EXTERNAL_MESSAGE && packet->length >= 2)
                        {
                            const int second = packet->data[1];
                            if (second == MPS_SESSION_READY_BYTE)
                            {
                                // Only a player of the table is marked ready, by its own program.
                                if (from > 0)
                                {
                                    ready[from] = true;
                                    // Starts at 1 to count the host, who sends no ready message.
                                    // At a table of four with two players ready, the note says 3.
                                    // A repeated message sets the same flag and changes nothing.
                                    int all = 1;
                                    for (int k = 1; k < game->numPlayers; k++)
                                        all += ready[k] ? 1 : 0;
                                    MPS_LOBBY_NOTE("%s: Start > Player %d ready (all:%d).", m_name, from, all);
                                }
                                else
                                    DebugError(ENG_FN, "(%s) Received ready message from unexpected player %d", m_name,
                                               from);
                            }
                            else if (second == MPS_EXT_MP_GAME_MSG)
                                MPS_LOBBY_NOTE("%s: Start > Ignoring mp game message %d as waiting for acks.", m_name,
                                               second);
                            else if (second == 'H' || second == 'P')
                                MPS_LOBBY_NOTE("%s: Start > Ignoring PMG message as waiting for acks.", m_name);
                            else
                                MPS_LOBBY_NOTE("%s: Start > Ignoring external message %s as waiting for acks.", m_name,
                                               second <= MPS_EXT_MP_GAME_MSG ? LobbyGetStringForExtMsgType(second)
                                                                             : "(session message)");
                        }
                        else if (id == MPS_MSG_PLAYER_LEFT)
                            MPS_LOBBY_NOTE("%s: Start > Ignoring player left message as waiting for acks.", m_name);
                        else
                            MPS_LOBBY_NOTE("%s: Start > Ignoring message %s as waiting for acks.", m_name,
                                           MpSystem_GetMessageName(id));
                    }
                    else
                        MPS_LOBBY_WARN("%s: Start > Unexpected message (%s)", m_name, NetGetMessageName(first));
                    break;
                }
                // Freed before any return, so a failed start does not leak the packet. The seat
                // number was worked out earlier and does not depend on it.
                m_peer.peer->DeallocatePacket(packet);
                if (failed >= -1) return LobbyFailStart(failed);
            }
            // Worked out anew after every round, whether or not a packet came, from seat 1 on.
            bool all = true;
            for (int k = 1; k < game->numPlayers; k++)
                all = all && ready[k];
            if (all)
            {
                MPS_LOBBY_NOTE("%s: Start > All players are ready.", m_name);
                break;
            }
            // Running out of time does not fail the start: the loop ends as it does when all are
            // ready, and the game starts without the missing answers.
            if (Now() > giveUp)
            {
                DebugError(ENG_FN, "(%s) All players are not ready.", m_name);
                break;
            }
            EngMiscSleep(MPS_START_POLL);
        }
    }
    MPS_LOBBY_NOTE("%s: Start > Done starting game.", m_name);
    // The record's provider hears of the start before the connection callback runs. A missing
    // connection callback is logged, but the result is still true.
    LobbyConnectedGameCB(0, 1, 0);
    if (connectionCompleteCB.function)
        connectionCompleteCB.function(connectionCompleteCB.context);
    else
        DebugError(ENG_FN, "(%s) No connection complete CB", m_name);
    return true;
}

void MpSystem::LobbyGameHasStarted(bool ok)
{
    MPS_LOBBY_NOTE("%s: Start > Game has started (ok:%d)...", m_name, ok ? 1 : 0);
    if (!ok)
    {
        // Both members are cleared before the table is ended, so LobbyEndGameCB no longer finds a
        // start in progress.
        m_lobbyStarting = 0;
        m_lobbyConnectedGame = nullptr;
        LobbyEndGameCB();
        return;
    }
    // The game owns the peer now: the logout leaves it running, and the
    // punch-through plug-in, which served the lobby's facilitator, goes with
    // the lobby (the record no longer names it).
    NetPeer* gamePeer = nullptr;
    // The peer is kept in a local variable because the record's pointer is dropped here, while the
    // waker is set at the very end. The two plug-in pointers must be cleared before
    // DeleteNatClient runs, or the record would point to deleted objects.
    if (m_lobbyConnectedGame)
    {
        gamePeer = m_lobbyConnectedGame->peer.peer;
        m_lobbyConnectedGame->natPunchthroughClient = nullptr;
        m_lobbyConnectedGame->natDebugInterface = nullptr;
        m_lobbyConnectedGame = nullptr;
    }
    LogoutForStartingGame(false, true);
    // The plug-in and the lobby's peer are let go under the lock, after the logout.
    if (m_mutex.Lock())
    {
        DeleteNatClient();
        // The game's peer from here on: it no longer wakes the lobby's thread.
        if (m_peer.peer) m_peer.peer->SetReceiveWaker(nullptr);
        // Drops the lobby's hold on the peer, so this comes after the waker is removed through the
        // same pointer.
        MpBaseResetPeer(&m_peer);
        m_mutex.Unlock();
    }
    // The main thread reads the game's messages: one that comes wakes the
    // main loop, which may rest on a still screen.
    if (gamePeer) gamePeer->SetReceiveWaker(EngProgramWakeMainLoop);
    MPS_LOBBY_NOTE("%s: Start > Game has started [%d].", m_name, 1);
}
