// The answers to a lobby join: the join result from the table's host, the
// handshake between the two players' programs, the question put to the user
// and its answer. Joining a table is MpSystemLobbyJoin.cpp.
#include <cstdio>
#include <cstring>

#include "EngDebug.h"
#include "EngMemory.h"
#include "MpSystem.h"

// Carries a lobby join from the first program-to-program message to a seated or refused player.
// External messages go back and forth until one side has a question for its user; that question is
// held in m_lobbyRequest, and only one can be pending. The user's answer goes out as a join
// result, and the receiving side uses it to update its seats in m_lobbyGame. Seat 0 is the host's.
// On the joining side the connection starts as an entry in m_lobbyJoinClients and moves to seat 0
// once the join is accepted.
#define MPS_LOBBY_NOTE(...)                                                                                            \
    do                                                                                                                 \
    {                                                                                                                  \
        if (m_verbose || m_lobbyVerbose) DebugNote(__VA_ARGS__);                                                       \
    } while (0)
// Unlike MPS_LOBBY_NOTE, this does not depend on the verbose flags.
#define MPS_LOBBY_WARN(...) DebugNoteTyped(DEBUG_NOTE_TYPE_2, __VA_ARGS__)

// Waits of a join request, in seconds.
#define MPS_JOIN_REQUEST_WAIT 15.0
// The most characters of the other player's name a request keeps.
#define MPS_REQUEST_NAME_KEPT 19

// The join answers.

bool MpSystem::LobbyProcessIncomingJoinResultMessage(const MpBasePeerID* from, const BWsLobbyJoinResultMsg& msg)
{
    (void)from;
    // The comparison with our own ids below reads m_userInfo, so the message cannot be sorted
    // without it.
    if (!m_userInfo)
    {
        DebugError(ENG_FN, "No info.");
        return false;
    }
    // The request's userId and tableId name the player who asked, and the target ids name the one
    // who answered. LobbyDoAcceptOrRejectCurrentConnectionRequest fills them the same way, so a
    // host that invited finds its own ids here when the invited player answers.
    const BWsLobbyJoinRequestMsg& r = msg.request;
    if (r.tableId == m_tableId && r.userId == m_userInfo->userId)
    {
        if (m_lobbyJoining)
        {
            // Seat 0 belongs to the host and a negative number means we are not seated, so a
            // joining player needs a number above 0 to go on.
            const int us = LobbyGetOurGamePlayerNumberInCurrentGame(true);
            if (us <= 0) return false;
            MPS_LOBBY_NOTE("%s:Lobby > Got join result from our request.", m_name);
            if (LobbyGetCurrentGameHostsPlayerNumber() < 0) return false;
            // The connection to the host is still a join client at this point; it is found by the
            // ids in seat 0.
            const int jc = LobbyFindJoinClient(m_lobbyGame.players[0].tableId, m_lobbyGame.players[0].userId);
            if (jc < 0)
            {
                DebugError(ENG_FN, "(%s) Could not find join client", m_name);
                return false;
            }
            if (msg.result == BWS_JOIN_RESULT_ACCEPTED)
            {
                // This moves the connection from the join client to seat 0. Its result is not
                // passed on: the message counts as handled either way.
                LobbyUpdatePlayerAfterJoinResponse(true, false, jc);
                MPS_LOBBY_NOTE("%s:Lobby > Our join request was accepted.", m_name);
            }
            else
            {
                // Our own seat gets only the general failure, while the host's seat carries the
                // actual reason from the message, such as busy or rejected.
                LobbySetGamePlayersStatusToJoinFailed(us, BWS_JOIN_RESULT_OWN_JOIN_FAILED);
                LobbySetGamePlayersStatusToJoinFailed(0, msg.result);
                PlaySound(MPS_SOUND_CONNECTION_FAILED);
                LobbyTableChanged();
                MPS_LOBBY_NOTE("%s:Lobby > Our join request failed.", m_name);
            }
            return true;
        }
        if (m_lobbyHosting)
        {
            // While hosting, a result for our own request answers an invitation, so the target is
            // the invited player. A target user id of 0 is not looked up and ends in the refusal
            // below.
            const _MpSystemPlayerList* target =
                r.targetUserId ? GetPlayerFromIDs(r.targetTableId, r.targetUserId, 1, false) : nullptr;
            const int gp = target ? LobbyGetPlayerNumberInLobbyGame(r.targetTableId, r.targetUserId, true) : -1;
            // The invited player must be both in the player list and seated at the table;
            // otherwise nothing is changed.
            if (!target || gp < 0) return false;
            _MpSystemLobbyGamePlayer& p = m_lobbyGame.players[gp];
            p.joinResult = msg.result;
            // Every result other than accepted, including no response and busy, ends as a failed
            // join; joinResult keeps the exact reason.
            p.status = msg.result == BWS_JOIN_RESULT_ACCEPTED ? MPS_GP_CONNECTED : MPS_GP_JOIN_FAILED;
            p.statusTime = Now();
            LobbyTableChanged();
            // The host also passes the change to the server. The branch for a joined player at the
            // end of this method changes only its local view of the table.
            LobbyTellBwServerOurGameHasBeenUpdated();
            if (p.status == MPS_GP_CONNECTED)
            {
                PlaySound(MPS_SOUND_CONNECTION_OK);
                MPS_LOBBY_NOTE("%s:Lobby > Our invite request was accepted by player %s (%u:%u).", m_name,
                               target->userName, (unsigned)r.targetTableId, (unsigned)r.targetUserId);
            }
            else
            {
                PlaySound(MPS_SOUND_CONNECTION_FAILED);
                MPS_LOBBY_NOTE("%s:Lobby > Our invite request was not accepted by player %s (%u:%u).", m_name,
                               target->userName, (unsigned)r.targetTableId, (unsigned)r.targetUserId);
            }
            return true;
        }
        DebugError(ENG_FN, "join result but not joining or hosting game.");
        return false;
    }
    // Here somebody else did the asking. The result matters only to a player joined to the same
    // table, who uses it to update the target's seat.
    const _MpSystemPlayerList* target =
        r.targetUserId ? GetPlayerFromIDs(r.targetTableId, r.targetUserId, 1, false) : nullptr;
    const int gp = target ? LobbyGetPlayerNumberInLobbyGame(r.targetTableId, r.targetUserId, true) : -1;
    if (!target || gp < 0) return false;
    // A host does not expect results of requests it did not make, so it changes no seat for them.
    if (m_lobbyHosting)
    {
        DebugError(ENG_FN, "Join result from another player but created game.");
        return false;
    }
    if (!m_lobbyJoining)
    {
        DebugError(ENG_FN, "Not creating or joining");
        return false;
    }
    _MpSystemLobbyGamePlayer& p = m_lobbyGame.players[gp];
    p.joinResult = msg.result;
    p.status = msg.result == BWS_JOIN_RESULT_ACCEPTED ? MPS_GP_CONNECTED : MPS_GP_JOIN_FAILED;
    p.statusTime = Now();
    if (p.status == MPS_GP_CONNECTED)
    {
        MPS_LOBBY_NOTE("%s:Lobby > Join request was accepted.", m_name);
        PlaySound(MPS_SOUND_CONNECTION_OK);
    }
    else
    {
        MPS_LOBBY_NOTE("%s:Lobby > Join request was rejected [%d].", m_name, (int)msg.result);
        PlaySound(MPS_SOUND_CONNECTION_FAILED);
    }
    LobbyTableChanged();
    return true;
}

// Finishes a join on the joining side, after the host has accepted our request or our user has
// answered an invitation. A refusal drops the join client; an acceptance makes its connection the
// host's seat and empties the client's slot. The index is a position in m_lobbyJoinClients, not a
// seat number.
bool MpSystem::LobbyUpdatePlayerAfterJoinResponse(bool accept, bool noResponse, int index)
{
    if (index < 0 || index >= m_lobbyNumJoinClients)
    {
        DebugError(ENG_FN, "Bad join client number [%d, %d]", index, m_lobbyNumJoinClients);
        return false;
    }
    _MpSystemLobbyJoinClient& jc = m_lobbyJoinClients[index];
    // The connection kind is checked only for an acceptance, because it is then copied into the
    // seats. A refusal has no use for it and must still be able to drop the client.
    if (accept && (jc.connectedKind < 0 || jc.connectedKind >= MPS_ADDRESS_KINDS))
    {
        DebugError(ENG_FN, "Bad connect type [%d]", jc.connectedKind);
        return false;
    }
    if (!MpBaseIsPeerIDOk(&jc.peerId))
    {
        DebugError(ENG_FN, "Join client %d not setup", index);
        return false;
    }
    // A host seats the joining player itself while answering the request, so it has no business in
    // this method.
    if (m_lobbyHosting)
    {
        DebugError(ENG_FN, "Should not get here <%d>", index);
        return false;
    }
    // noResponse only selects the reason recorded for the removal; it has no effect when accept is
    // true.
    if (!accept)
    {
        LobbyRemoveJoinClient(index, noResponse ? BWS_JOIN_RESULT_NO_RESPONSE : BWS_JOIN_RESULT_REJECTED);
        return true;
    }
    // m_lobbyJoining is already set when we asked for the seat ourselves, and then we must already
    // be in the table's list. An accepted invitation that finds it unset starts a new table below.
    if (m_lobbyJoining)
    {
        int us = -1;
        for (int k = 0; k < m_lobbyGame.numPlayers; k++)
            if (m_lobbyGame.players[k].tableId == m_tableId && m_lobbyGame.players[k].userId == m_userInfo->userId)
                us = k;
        // Both a missing seat (-1) and seat 0 end the join: seat 0 is about to be overwritten with
        // the host's data, so it cannot be ours.
        if (us <= 0)
        {
            MPS_LOBBY_NOTE(us < 0 ? "%s:Lobby > Could not find ourself in player list."
                                  : "%s:Lobby > Found ourself as the host in player list.",
                           m_name);
            LobbyRemoveJoinClient(index, BWS_JOIN_RESULT_PROBLEM);
            return false;
        }
        _MpSystemLobbyGamePlayer& p = m_lobbyGame.players[us];
        p.status = MPS_GP_CONNECTED;
        p.joinResult = BWS_JOIN_RESULT_ACCEPTED;
        p.connectionKind = jc.connectedKind;
        PlaySound(MPS_SOUND_CONNECTION_OK);
        MPS_LOBBY_NOTE("%s:Lobby > Joined host's game (A) [%d].", m_name, us);
    }
    else
    {
        // Any earlier table is wiped and the new one starts with a single seat, the host's, filled
        // in below. We have no seat of our own in it yet; the table's details are asked for at the
        // end.
        memset(&m_lobbyGame, 0, sizeof(m_lobbyGame));
        m_lobbyGame.hosting = 0;
        m_lobbyGame.numPlayers = 1;
        m_lobbyJoining = 1;
        MPS_LOBBY_NOTE("%s:Lobby > Joined host's game (B).", m_name);
    }
    // Both paths meet here. Everything needed from jc must be copied before its slot is zeroed
    // further down, because jc refers to the slot itself.
    _MpSystemLobbyGamePlayer& host = m_lobbyGame.players[0];
    host.tableId = jc.tableId;
    host.userId = jc.userId;
    host.status = MPS_GP_HOSTING;
    host.joinResult = BWS_JOIN_RESULT_ACCEPTED;
    host.connectionKind = jc.connectedKind;
    if (!MpBaseIsPeerIDOk(&jc.peerId))
    {
        DebugError(ENG_FN, "No peer for join client %d", index);
        return false;
    }
    // Later messages are checked against this peer: START_GAME is obeyed only when it comes from
    // the peer in seat 0.
    host.peerId = jc.peerId;
    char ip[MPS_IP_SIZE] = "";
    EngUInt16 port = 0;
    // The address is looked up only when variant is at least 1; otherwise, or when the lookup
    // fails, the stored host address is cleared so that none is left from an earlier table.
    if (jc.variant >= 1 && LobbyGetIpAndPortFromCsWhich(jc.variant, &jc, nullptr, ip, &port, nullptr))
    {
        EngSafeStrcpy(m_lobbyHostAddress, ip, sizeof(m_lobbyHostAddress));
        m_lobbyHostPort = port;
        MPS_LOBBY_NOTE("%s:Lobby > Client joined to %s:%d.", m_name, ip, (int)port);
    }
    else
    {
        MPS_LOBBY_WARN("%s:Lobby > Np client joined to IP.", m_name);
        m_lobbyHostAddress[0] = 0;
        m_lobbyHostPort = 0;
    }
    // The connection now belongs to the table: the client's record goes without closing it.
    memset(&jc, 0, sizeof(jc));
    // The count shrinks only when the last slot was emptied, so the other clients keep their
    // indexes, which a pending request may hold. With three clients, emptying index 2 leaves a
    // count of 2, while emptying index 1 leaves the count at 3 with a blank slot in the middle.
    if (index == m_lobbyNumJoinClients - 1) m_lobbyNumJoinClients--;
    if (gotoListScreenCB.function) gotoListScreenCB.function(gotoListScreenCB.context);
    LobbyTableChanged();
    LobbyWantGameDetails(true);
    SendPlayersDetails();
    return true;
}

// The handshake between the players' programs.

void MpSystem::LobbyRaiseRequest(const _MpSystemPlayerList& sender)
{
    // The caller must already have cleared m_lobbyRequest and set its kind and the ids or the join
    // client index. This adds what is shown to the user and the deadline, then marks the request
    // as pending.
    _MpSystemLobbyConnectionRequest& q = m_lobbyRequest;
    // The precision cuts long names: a name of 25 characters keeps its first 19. The size argument
    // still protects the buffer and guarantees the terminator.
    snprintf(q.name, sizeof(q.name), "%.*s", MPS_REQUEST_NAME_KEPT, sender.userName);
    EngSafeStrcpy(q.country, sender.countryCode, sizeof(q.country));
    q.device = sender.platform;
    q.deadline = Now() + MPS_JOIN_REQUEST_WAIT;
    m_lobbyRequestPending = 1;
    m_lobbyRequestDeadline = q.deadline;
    // Being busy lasts until LobbyClearConnectionRequest sets the status back to free, so each way
    // of settling the question has to go through that method.
    m_lobbyStatus = MPS_LOBBY_STATUS_BUSY;
    PlaySound(MPS_SOUND_INCOMING_REQUEST);
    if (wakeUpIfAsleepCB.function) wakeUpIfAsleepCB.function(wakeUpIfAsleepCB.context);
}

// Answers one handshake message. A player asking for a seat sends CONNECT_1, gets CONNECT_2, sends
// CONNECT_3, and the host's user is then asked. When the sender already has a seat, as an invited
// player does, CONNECT_3 is answered with CONNECT_INVITE instead and the question appears on the
// sender's side. True means the message was dealt with, which includes some that are deliberately
// ignored.
bool MpSystem::LobbyProcessIncomingExternalMessage(const MpBasePeerID* from, const EngUInt8* data, unsigned length)
{
    BWsExternalMsg head;
    if (!m_userInfo || !from || !MpBaseIsPeerIDOk(from) || !MpSystemMsgRead(data, length, &head)) return false;
    const char* type = LobbyGetStringForExtMsgType(head.subtype);
    // Handled ahead of the player lookup, as the host is recognised by the peer in seat 0 and not
    // by the ids in the message. When we are not joined, the message goes on to the switch and
    // ends up as unexpected.
    if (head.subtype == MPS_EXT_START_GAME && m_lobbyJoining)
    {
        MPS_LOBBY_NOTE("%s:Lobby > Got Start Game message.", m_name);
        // Only the table's host starts it.
        if (m_lobbyGame.numPlayers < 1 || !MpBaseArePeerIDsTheSame(from, &m_lobbyGame.players[0].peerId))
        {
            MPS_LOBBY_WARN("%s:Lobby > Ignoring START_GAME from a peer other than the host.", m_name);
            return true;
        }
        if (!m_numPlayers)
        {
            DebugError(ENG_FN, "(%s) Got START_GAME message but no players in list.", m_name);
            return false;
        }
        LobbyStartGameCB();
        return true;
    }
    // The sender is the listed player whose program the message came from.
    const int index = head.userId ? GetPlayerNumberFromIDs(head.tableId, head.userId, 1, false) : -1;
    // The ids are read from the message itself, so they count only if the listed player's guid
    // matches the peer that delivered it. A user id of 0 gives -1 and is turned away here too.
    if (index < 0 || m_players[index].guid != from->guid)
    {
        if (m_lobbyStarting)
            MPS_LOBBY_WARN("%s:Lobby > Ignoring external message %d for unknown player as starting.", m_name,
                           (int)head.subtype);
        else if (IsPeerOk())
            DebugError(ENG_FN, "(%s) Got external message %s for unknown player %u>%u", m_name, type,
                       (unsigned)head.tableId, (unsigned)head.userId);
        return false;
    }
    const _MpSystemPlayerList& sender = m_players[index];
    MPS_LOBBY_NOTE("%s:Lobby > Got external message %s from %s", m_name, type, sender.userName);
    switch (head.subtype)
    {
    case MPS_EXT_JOIN_CONNECT_1:
    case MPS_EXT_JOIN_CONNECT_3:
    {
        // The seat decides the meaning: a sender without one is asking to join, while a seated one
        // is a player whose connection is being set up.
        const int gp = LobbyGetPlayerNumberInLobbyGame(head.tableId, head.userId, false);
        if (gp < 0)
        {
            // CONNECT_1 keeps this answer whether or not we are free; whether a join can be
            // accepted is tested only at CONNECT_3.
            int answer = MPS_EXT_JOIN_CONNECT_2;
            if (head.subtype == MPS_EXT_JOIN_CONNECT_3)
            {
                // On success the method returns without replying. The sender hears nothing more
                // until the user's answer goes out as a join result.
                if (LobbyCanAcceptJoin())
                {
                    _MpSystemLobbyConnectionRequest& q = m_lobbyRequest;
                    memset(&q, 0, sizeof(q));
                    q.kind = MPS_REQUEST_JOIN;
                    q.peerId = *from;
                    q.tableId = head.tableId;
                    q.userId = head.userId;
                    // Index 0 is a valid join client, so -1 marks that this request has none; it
                    // is answered through peerId instead.
                    q.joinClientIndex = -1;
                    LobbyRaiseRequest(sender);
                    MPS_LOBBY_NOTE("%s:Lobby > Showing popup message for join request", m_name);
                    return true;
                }
                if (m_lobbyRequestPending)
                    MPS_LOBBY_NOTE("(%s) Cancelling connect as a request is on.", m_name);
                else
                    DebugError(ENG_FN, "(%s) Host got busy during join process.", m_name);
                answer = MPS_EXT_JOIN_CONNECT_BUSY;
            }
            LobbySendExternalMessageToPeer(from, answer, nullptr, 0);
            return true;
        }
        MPS_LOBBY_NOTE("%s:Lobby > Received external message %s from GP [%d]", m_name, type, gp);
        const int answer =
            head.subtype == MPS_EXT_JOIN_CONNECT_1 ? MPS_EXT_JOIN_CONNECT_2 : MPS_EXT_JOIN_CONNECT_INVITE;
        // If the reply cannot be sent, the handshake cannot go on, so the seat is marked as failed
        // rather than left connecting.
        if (!LobbySendExternalMessageToPeer(from, answer, nullptr, 0))
        {
            DebugError(ENG_FN, "(%s) Could not send second message to host.", m_name);
            LobbySetGamePlayersStatusToJoinFailed(gp, BWS_JOIN_RESULT_PROBLEM);
            LobbyTableChanged();
            PlaySound(MPS_SOUND_CONNECTION_FAILED);
            return false;
        }
        _MpSystemLobbyGamePlayer& p = m_lobbyGame.players[gp];
        // CONNECT_1 moves the seat to its second connecting stage and CONNECT_3 to waiting for the
        // user. Seat 0 is left out, so the host's own status is not overwritten.
        if (gp > 0) p.status = head.subtype == MPS_EXT_JOIN_CONNECT_1 ? MPS_GP_CONNECTING_2 : MPS_GP_WAITING;
        // The peer is stored for seat 0 as well, so the later check of who sent START_GAME has
        // something to compare with.
        p.peerId = *from;
        LobbyTableChanged();
        return true;
    }
    case MPS_EXT_JOIN_CONNECT_BUSY:
    {
        const int gp = LobbyGetPlayerNumberInLobbyGame(head.tableId, head.userId, false);
        // Only the host of the table we are joining can turn us away as busy; from any other
        // sender the message is logged and has no effect.
        if (m_lobbyJoining && gp == 0)
        {
            const int us = LobbyGetOurGamePlayerNumberInCurrentGame(true);
            if (us > 0)
            {
                LobbySetGamePlayersStatusToJoinFailed(us, BWS_JOIN_RESULT_OWN_JOIN_FAILED);
                LobbySetGamePlayersStatusToJoinFailed(0, BWS_JOIN_RESULT_BUSY);
                MPS_LOBBY_NOTE("%s:Lobby > Got join busy from host", m_name);
                PlaySound(MPS_SOUND_CONNECTION_FAILED);
                LobbyTableChanged();
            }
            return true;
        }
        DebugError(ENG_FN, "(%s) Did not process join busy message [gp: %d].", m_name, gp);
        return true;
    }
    case MPS_EXT_WANT_GAME_DETAILS:
    {
        MPS_LOBBY_NOTE("%s:Lobby > Received WANT_GAME_DETAILS for %s", m_name, sender.userName);
        // The table's details go only to a player at the table.
        if (!LobbyGetCurrentGamePlayerFromIDs(head.tableId, head.userId, false))
        {
            MPS_LOBBY_WARN("%s:Lobby > Ignoring WANT_GAME_DETAILS from a player not at the table.", m_name);
            return true;
        }
        // This passes the position in m_players, not the seat number.
        LobbySendGameDetailsToClient(index);
        return true;
    }
    case MPS_EXT_GAME_DETAILS:
        LobbyProcessIncomingGameDetails(from, data, length);
        return true;
    case MPS_EXT_JOIN_CONNECT_2:
    case MPS_EXT_JOIN_CONNECT_INVITE:
    {
        // These two messages reply to something we sent, so the sender must be one of our join
        // clients, whether it has a seat or not.
        const int jci = LobbyFindJoinClient(head.tableId, head.userId);
        if (jci < 0)
        {
            DebugError(ENG_FN, "(%s) Got external message %s for player not a join client %s", m_name, type,
                       sender.userName);
            return false;
        }
        _MpSystemLobbyJoinClient& jc = m_lobbyJoinClients[jci];
        MPS_LOBBY_NOTE("%s:Lobby > Received external message %s from JC %d [creator:%d]", m_name, type, jci,
                       (int)jc.fromCreator);
        if (head.subtype == MPS_EXT_JOIN_CONNECT_2)
        {
            if (m_lobbyJoining)
            {
                // Having reached the host, we wait for its user's decision, so our own seat shows
                // as waiting before CONNECT_3 is sent.
                if (_MpSystemLobbyGamePlayer* us = LobbyGetOurGamePlayer(false))
                {
                    us->status = MPS_GP_WAITING;
                    LobbyTableChanged();
                }
            }
            else if (m_lobbyHosting)
            {
                const int gp = LobbyGetPlayerNumberInLobbyGame(jc.tableId, jc.userId, false);
                if (gp >= 0)
                {
                    m_lobbyGame.players[gp].status = MPS_GP_CONNECTING_2;
                    LobbyTableChanged();
                }
            }
            // Without CONNECT_3 the other side would not go on to its question or its invitation,
            // so the client is dropped if the send fails.
            if (!LobbySendExternalMessageToPeer(from, MPS_EXT_JOIN_CONNECT_3, nullptr, 0))
            {
                DebugError(ENG_FN, "(%s) Could not send JOIN_CONNECT_3 back to peer.", m_name);
                LobbyRemoveJoinClient(jci, BWS_JOIN_RESULT_COULD_NOT_CONNECT);
                return false;
            }
            return true;
        }
        // Only CONNECT_INVITE gets this far, and it is taken only from a join client marked
        // fromCreator; from any other the client is removed.
        if (jc.fromCreator)
        {
            // The user may have become busy since the handshake began, so this is tested again
            // just before the question is shown.
            if (!LobbyIsFreeToJoin(true))
            {
                DebugError(ENG_FN, "(%s) Player got busy during join process.", m_name);
                LobbyRemoveJoinClient(jci, BWS_JOIN_RESULT_BUSY);
                return false;
            }
            _MpSystemLobbyConnectionRequest& q = m_lobbyRequest;
            // peerId stays cleared on purpose: the answering method takes an invitation only when
            // its peerId is not set, and finds the peer through joinClientIndex.
            memset(&q, 0, sizeof(q));
            q.kind = MPS_REQUEST_INVITATION;
            q.joinClientIndex = jci;
            LobbyRaiseRequest(sender);
            MPS_LOBBY_NOTE("%s:Lobby > Showing popup message for join invite", m_name);
            InterfacePlayersListChanged();
            SendPlayersDetails();
            return true;
        }
        DebugError(ENG_FN, "(%s) Internal Error [%s][%d].", m_name, type, (int)jc.fromCreator);
        LobbyRemoveJoinClient(jci, BWS_JOIN_RESULT_PROBLEM);
        return false;
    }
    default:
        if (m_lobbyStarting)
            MPS_LOBBY_WARN("%s:Lobby > Ignoring unexpected external message %d as starting.", m_name,
                           (int)head.subtype);
        else if (IsPeerOk())
            DebugError(ENG_FN, "(%s) Unexpected message type %s", m_name, type);
        return false;
    }
}

// The user's answer.

bool MpSystem::LobbyDoAcceptOrRejectCurrentConnectionRequest()
{
    // Turns the user's answer, or the lack of one, into a join result for the other player. A join
    // request is answered by the host, which also seats the player; an invitation is answered by
    // the invited player, who then completes the join. Accept takes precedence if noResponse is
    // set as well.
    const bool accept = m_lobbyRequests.accept;
    const bool noResponse = m_lobbyRequests.noResponse;
    if (!m_userInfo)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    if (!m_lobbyRequestPending || m_lobbyRequest.kind == MPS_REQUEST_NONE)
    {
        MPS_LOBBY_WARN("%s:Lobby > Request is not on anymore.", m_name);
        return false;
    }
    // A copy, because LobbyClearConnectionRequest zeroes the member that the rest of this method
    // works from.
    const _MpSystemLobbyConnectionRequest q = m_lobbyRequest;
    if (q.kind == MPS_REQUEST_JOIN && MpBaseIsPeerIDOk(&q.peerId))
    {
        // The table may have changed while the question was on the screen, so hosting is checked
        // again before anyone is seated.
        if (!m_lobbyHosting || m_lobbyGame.numPlayers < 1)
        {
            DebugError(ENG_FN, "Problem [%d][%d]", (int)m_lobbyHosting, m_lobbyGame.numPlayers);
            LobbyClearConnectionRequest();
            return false;
        }
        if (m_lobbyJoining)
        {
            DebugError(ENG_FN, "Join request but joined game.");
            LobbyClearConnectionRequest();
            return false;
        }
        BWsLobbyJoinResultMsg answer;
        memset(&answer, 0, sizeof(answer));
        answer.request.userId = q.userId;
        answer.request.tableId = q.tableId;
        answer.request.targetUserId = m_userInfo->userId;
        answer.request.targetTableId = m_tableId;
        if (accept)
        {
            // The player may have left the list since asking, and an unlisted player is not
            // seated.
            const _MpSystemPlayerList* listed = q.userId ? GetPlayerFromIDs(q.tableId, q.userId, 1, false) : nullptr;
            // A negative number means a new seat is needed. With maxPlayers at 4 and four seats
            // taken, a newcomer is told busy, but a player already holding one of the four can
            // still be accepted, since 4 is not more than 4.
            const int gp = LobbyGetPlayerNumberInLobbyGame(q.tableId, q.userId, false);
            const int status = gp >= 0 ? m_lobbyGame.players[gp].status : 0;
            // Starts as a problem, so the branches that only log an error still send a refusal to
            // the player.
            answer.result = BWS_JOIN_RESULT_PROBLEM;
            if (q.tableId == m_tableId && q.userId == m_userInfo->userId)
                DebugError(ENG_FN, "Got a join accept from ourself.");
            else if (!listed)
                DebugError(ENG_FN, "Got a join accept from an unknown player [%u:%u].", (unsigned)q.tableId,
                           (unsigned)q.userId);
            else if (gp >= 0 && status != MPS_GP_JOIN_INIT && status != MPS_GP_CONNECTING_1 &&
                     status != MPS_GP_WAITING && status != MPS_GP_PREPARING)
                DebugError(ENG_FN, "Player [%u:%u] already in lobby game with status [%d].", (unsigned)q.tableId,
                           (unsigned)q.userId, status);
            else if ((gp >= 0 && m_lobbyGame.numPlayers > m_userInfo->maxPlayers) ||
                     (gp < 0 && (m_lobbyGame.numPlayers >= m_userInfo->maxPlayers ||
                                 m_lobbyGame.numPlayers >= MPS_LOBBY_MAX_GAME_PLAYERS)))
                answer.result = BWS_JOIN_RESULT_BUSY;
            else
            {
                answer.result = BWS_JOIN_RESULT_ACCEPTED;
                // A seated player keeps the same seat. A newcomer takes the next one: with three
                // seats in use it gets index 3 and the count becomes 4. The limits tested above
                // keep that index inside the array.
                const int at = gp >= 0 ? gp : m_lobbyGame.numPlayers++;
                _MpSystemLobbyGamePlayer& p = m_lobbyGame.players[at];
                // Clears whatever the seat held before. This also zeroes connectionKind, so the
                // warning below prints 0 for it.
                memset(&p, 0, sizeof(p));
                p.tableId = q.tableId;
                p.userId = q.userId;
                p.status = MPS_GP_CONNECTED;
                p.joinResult = BWS_JOIN_RESULT_ACCEPTED;
                p.accepted = 1;
                p.peerId = q.peerId;
                MPS_LOBBY_WARN("%s:Lobby > Not setting connection type for GP:%d (%d).", m_name, at, p.connectionKind);
            }
        }
        else
            answer.result = noResponse ? BWS_JOIN_RESULT_NO_RESPONSE : BWS_JOIN_RESULT_REJECTED;
        MPS_LOBBY_NOTE("%s:Lobby > (Join1) Sending accept/reject [%d] join message back to joining player", m_name,
                       (int)answer.result);
        LobbySendJoinResult(&q.peerId, answer);
        LobbyClearConnectionRequest();
        // The remaining steps belong to a newly seated player; a refusal has not changed the table
        // and needs none of them.
        if (answer.result == BWS_JOIN_RESULT_ACCEPTED)
        {
            // After the answer, so that the player knows it is seated before the
            // table's details that the change sends reach it.
            PlaySound(MPS_SOUND_CONNECTION_OK);
            if (gotoListScreenCB.function) gotoListScreenCB.function(gotoListScreenCB.context);
            LobbyTableChanged();
            LobbyTellBwServerOurGameHasBeenUpdated();
            LobbyWantGameDetails(true);
        }
        // True means an answer was given, even if it was a refusal.
        return true;
    }
    if (q.kind == MPS_REQUEST_INVITATION && !MpBaseIsPeerIDOk(&q.peerId))
    {
        const int index = q.joinClientIndex;
        // The index was stored when the question was raised and the list of join clients may have
        // shrunk since, so it is checked against the current count.
        if (index < 0 || index >= m_lobbyNumJoinClients)
        {
            DebugError(ENG_FN, "Bad join client number [%d, %d]", index, m_lobbyNumJoinClients);
            LobbyClearConnectionRequest();
            return false;
        }
        const _MpSystemLobbyJoinClient& jc = m_lobbyJoinClients[index];
        // A slot in the middle can be blank while its index is still in range, so the peer is
        // tested too.
        if (!MpBaseIsPeerIDOk(&jc.peerId))
        {
            DebugError(ENG_FN, "Join client %d not setup", index);
            LobbyClearConnectionRequest();
            return false;
        }
        BWsLobbyJoinResultMsg answer;
        memset(&answer, 0, sizeof(answer));
        // The inviting host counts as the one who asked and we are the target, which is how the
        // host recognises the result as an answer to its own invitation.
        answer.request.userId = jc.userId;
        answer.request.tableId = jc.tableId;
        answer.request.targetUserId = m_userInfo->userId;
        answer.request.targetTableId = m_tableId;
        answer.result = accept       ? BWS_JOIN_RESULT_ACCEPTED
                        : noResponse ? BWS_JOIN_RESULT_NO_RESPONSE
                                     : BWS_JOIN_RESULT_REJECTED;
        MPS_LOBBY_NOTE("%s:Lobby > (Join1) Sending accept/reject [%d] join message back to host [%u>%u]", m_name,
                       (int)answer.result, (unsigned)jc.tableId, (unsigned)jc.userId);
        const MpBasePeerID to = jc.peerId;
        // This must come before LobbyUpdatePlayerAfterJoinResponse, which removes the join client
        // on a refusal and zeroes its slot on an acceptance; the peer and ids used here come from
        // that slot.
        LobbySendJoinResult(&to, answer);
        LobbyClearConnectionRequest();
        // The return value is that of the local update. It can be false although the answer has
        // already been sent.
        return LobbyUpdatePlayerAfterJoinResponse(accept, noResponse, index);
    }
    if (q.kind == MPS_REQUEST_JOIN)
        DebugError(ENG_FN,
                   m_lobbyHosting ? "Join request but joined game." : "Join request but did not create a game.");
    else if (q.kind == MPS_REQUEST_INVITATION)
        DebugError(ENG_FN, m_lobbyHosting ? "Invite request but did created game." : "Invite request but joined game.");
    else
        DebugError(ENG_FN, "Invalid request type [%d]", (int)q.kind);
    // A request whose kind and peer do not fit together is dropped, or it would stay pending and
    // keep the lobby busy.
    LobbyClearConnectionRequest();
    return false;
}

// Ends the current question whatever its outcome. Clearing the kind together with the pending flag
// makes a late second answer stop at the check for a request that is no longer on.
void MpSystem::LobbyClearConnectionRequest()
{
    memset(&m_lobbyRequest, 0, sizeof(m_lobbyRequest));
    m_lobbyRequestPending = 0;
    m_lobbyRequestDeadline = 0;
    // Only the busy state is undone; any other status is left alone. The others are told we are
    // free again only while we are logged in.
    if (m_lobbyStatus == MPS_LOBBY_STATUS_BUSY)
    {
        m_lobbyStatus = MPS_LOBBY_STATUS_FREE;
        if (IsLoggedIn()) SendPlayersDetails();
    }
}
