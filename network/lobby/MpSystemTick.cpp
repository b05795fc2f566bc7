// The lobby client's step on the network thread: one packet a tick, handed to
// its handler by id; the server's keep-alive and logout; the lobby chat; and
// the flags the main thread's lobby control sets.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include "EngDebug.h"
#include "EngMemory.h"
#include "MpSystem.h"

// The verified-join notifications of the game start, pushed back for it.
#define MPS_FIRST_VERIFY_ID 87
// Both ends belong to the range, so it covers five ids. They are compared with the packet's raw
// first byte, not with an id that has had MPBASE_MESSAGE_ID_OFFSET taken off.
#define MPS_LAST_VERIFY_ID 91

namespace
{
// Messages only the lobby server may send us. A player connected to our peer
// could otherwise log us out, end our list or put words in others' mouths.
// A join's answer also comes straight from the other program: its handler
// checks the sender.
bool IsServerOnly(int id)
{
    // TickProcessEvent asks this before it hands a message on. A new message that only the server
    // sends has to be added here, since ids not listed are accepted from other peers too.
    switch (id)
    {
    case MPS_MSG_LOGOUT:
    case MPS_MSG_KEEP_ALIVE:
    case MPS_MSG_LIST_RESPONSE:
    case MPS_MSG_PLAYER_JOINED:
    case MPS_MSG_PLAYER_LEFT:
    case MPS_MSG_CHAT_TEXT:
    case MPS_MSG_PEER_JOIN_V6:
    case MPS_MSG_LOBBY_GAMES_LIST:
    case MPS_MSG_LOBBY_CREATE_GAME_RESULT:
    case MPS_MSG_LOBBY_GAMES_UPDATED:
    case MPS_MSG_LOBBY_JOIN_REQUEST:
    case MPS_MSG_LOBBY_JOIN_FORWARD_V6:
        return true;
    default:
        return false;
    }
}
} // namespace

// One step: the lobby's own work, one packet, the check for a silent server, the player list, and
// then what the packet's result calls for. It gives false without user info, MPS_TICK_LOGGED_OUT
// after silence and otherwise true; the packet's own result is kept in m_lastTickResult.
int MpSystem::ControlTick()
{
    if (!m_userInfo) return false;
    LobbyTick();
    // The packets stay queued for the game that is starting.
    if (m_lobbyStarting) return true;
    const int result = DoMessagesTick();
    // What the packet changed of the tables is the lobby screen's to see.
    LobbyPublish();
    m_lastTickResult = result;
    const double now = Now();
    // Zero means that no keep-alive time has been recorded yet, and the silence is then not
    // measured.
    if (m_lastKeepAlive > 0 && now > m_lastKeepAlive + MPS_KEEP_ALIVE_SILENCE)
    {
        if (m_verbose)
            DebugNote("%s:MpS > Logging out as no messages from server (%.1f, %.1f)", m_name, now, m_lastKeepAlive);
        LogoutAtBrindlewoodServer();
        ControlReconnect();
        m_lastTickResult = MPS_TICK_LOGGED_OUT;
        return MPS_TICK_LOGGED_OUT;
    }
    // May fetch the whole list and run DoMessagesTick many times over. The switch below still acts
    // on the result of this tick's own packet.
    PlayerListTick();
    switch (result)
    {
    case MPS_TICK_OK:
    case MPS_TICK_UNEXPECTED:
    case MPS_TICK_PUSH_BACK:
        // Looked at for these results alone; on a tick that brought, say, a joining player, an
        // overdue request waits for a later one.
        if (m_lobbyStatus == MPS_LOBBY_STATUS_BUSY && m_lobbyRequestDeadline > 0 && Now() > m_lobbyRequestDeadline)
            LobbyRequestAcceptOrReject(false, true);
        break;
    case MPS_TICK_LIST_OUT_OF_DATE:
        DebugNote("%s:MpS > Need to reload list", m_name);
        PlayerListClear();
        m_listFetched = 0;
        // Without this the reload could wait for the rest of MPS_LIST_RETRY. PlayerListTick has
        // already run in this tick, so the fetch starts with the next.
        m_nextListFetch = Now();
        break;
    case MPS_TICK_LOGGED_OUT:
        if (m_verbose) DebugNote("%s:MpS > LOGGED OUT", m_name);
        break;
    default:
        break;
    }
    return true;
}

// Tells how long the thread may sleep before the next ControlTick: 0 while something is under way,
// otherwise the time to the nearest deadline. Work that waits on a new timer has to be added here,
// or it may start as late as MPS_LONGEST_REST.
double MpSystem::RestSeconds()
{
    if (!m_userInfo) return MPS_LONGEST_REST;
    // A packet may have others behind it; steps under way move by ticks.
    if (m_lastTickHadPacket || m_state != MPS_STATE_IDLE || m_lobbyStarting || m_lobbyJoining ||
        m_lobbyRequestPending || !m_lobbyNatPT.empty())
        return 0;
    // Requests set from outside are taken up by ticks, so one that is waiting allows no rest.
    const LobbyRequests& r = m_lobbyRequests;
    if (r.create || r.join || r.invite || r.start || r.end || r.acceptOrReject) return 0;
    for (int i = 0; i < m_lobbyNumJoinClients; i++)
        if (m_lobbyJoinClients[i].userId && m_lobbyJoinClients[i].state != 7) return 0;
    for (int k = 0; k < m_lobbyGame.numPlayers; k++)
    {
        const int status = m_lobbyGame.players[k].status;
        // A player in one of these three states is settled; another status means a connection
        // still in progress that needs ticks.
        if (status != MPS_GP_UNSET && status != MPS_GP_HOSTING && status != MPS_GP_CONNECTED) return 0;
    }
    const double now = Now();
    // Starts at the longest rest, and each call of until can only bring it nearer. If now is 100,
    // the longest rest 10 and a list fetch is due at 103, the result is 3.
    double due = now + MPS_LONGEST_REST;
    auto until = [&](double when) { due = std::min(due, when); };
    if (m_lobbyStatus == MPS_LOBBY_STATUS_BUSY && m_lobbyRequestDeadline > 0) until(m_lobbyRequestDeadline);
    if (m_lobbyRefreshGames) until(m_lobbyRefreshGamesTime);
    if (m_lobbyWantDetails) until(m_lobbyWantDetailsTime);
    if (m_lobbyStatus != MPS_LOBBY_STATUS_NONE && !m_listFetched) until(m_nextListFetch);
    if (m_lastKeepAlive > 0) until(m_lastKeepAlive + MPS_KEEP_ALIVE_SILENCE);
    // The main thread changes the details of our own entry, so the states are read under the lock,
    // which is held until the return.
    std::lock_guard<std::mutex> guard(m_playersLock);
    for (int i = 0; i < m_numPlayers; i++)
    {
        const _MpSystemPlayerList& e = m_players[i];
        if (e.detailsState == MPS_DETAILS_NEEDED) until(now + MPS_DETAILS_CHECK_INTERVAL);
        // PlayerListTick looks at the entries once per check interval, so waking earlier for a
        // deadline would find nothing to do; the later of the two times counts.
        if (e.detailsState == MPS_DETAILS_ASKED) until(std::max(e.detailsDeadline, now + MPS_DETAILS_CHECK_INTERVAL));
    }
    // A deadline already past gives 0 and not a negative rest: due at 98 with the clock at 100
    // would be -2.
    return std::max(0.0, due - now);
}

void MpSystem::SetThreadWaker(std::function<void()> waker)
{
    {
        std::lock_guard<std::mutex> guard(m_wakerLock);
        m_threadWaker = std::move(waker);
    }
    // Outside the block above, because InstallWakerOnPeer takes m_wakerLock itself and a second
    // lock on the same thread would never be granted.
    InstallWakerOnPeer();
}

void MpSystem::InstallWakerOnPeer()
{
    std::function<void()> waker;
    {
        std::lock_guard<std::mutex> guard(m_wakerLock);
        waker = m_threadWaker;
    }
    // Reaches just the peer that exists now; one created later has no waker until this is called
    // again.
    if (m_peer.peer) m_peer.peer->SetReceiveWaker(waker);
}

void MpSystem::WakeThread()
{
    // The waker is copied under the lock and called without it, so it may itself call
    // SetThreadWaker. The test for an empty one is needed, as calling an empty std::function
    // throws.
    std::function<void()> waker;
    {
        std::lock_guard<std::mutex> guard(m_wakerLock);
        waker = m_threadWaker;
    }
    if (waker) waker();
}

// Takes at most one packet, has TickProcessEvent act on it, and then gives it back or pushes it
// back. ControlTick calls it once a tick, and GetListOfPlayersOnline calls it in a loop while it
// waits.
int MpSystem::DoMessagesTick()
{
    m_lastTickHadPacket = false;
    if (!m_loggedIn) return MPS_TICK_NOT_LOGGED_IN;
    if (!IsPeerOk())
    {
        m_loggedIn = 0;
        return MPS_TICK_NOT_LOGGED_IN;
    }
    NetPacket* packet = m_peer.peer->Receive();
    // Tells RestSeconds to allow no rest, since more packets may be queued.
    m_lastTickHadPacket = packet != nullptr;
    if (!packet) return MPS_TICK_OK;
    // Remembered before the event is processed, to tell afterwards whether m_peer.peer is still
    // the peer that owns the packet.
    NetPeer* from = m_peer.peer;
    MpBaseEvent event{packet};
    const int result = TickProcessEvent(&event, true);
    const int id = packet->data[0];
    // A logout on the way may have destroyed the peer the packet came from,
    // and a reconnection made another; packets are plain heap blocks
    // (NetPeer::AllocatePacket), so one that outlived its peer is freed here.
    auto release = [&]
    {
        if (m_peer.peer == from)
            from->DeallocatePacket(packet);
        else
            free(packet);
    };
    switch (result)
    {
    // The packet returns to the queue and must not be released as well. The caller sees
    // MPS_TICK_OK, as if nothing had happened.
    case MPS_TICK_PUSH_BACK:
        if (m_verbose) DebugNote("(%s) Pushing back message %s.", m_name, NetGetMessageName(id));
        if (m_peer.peer == from)
            from->PushBackPacket(packet, true);
        else
            free(packet);
        return MPS_TICK_OK;
    case MPS_TICK_UNEXPECTED:
        DebugNoteTyped(DEBUG_NOTE_TYPE_2, "(%s) Got unexpected message: %s", m_name, NetGetMessageName(id));
        release();
        return MPS_TICK_OK;
    case MPS_TICK_LOGGED_OUT:
        DebugNote("(%s) The user was logged out", m_name);
        release();
        return MPS_TICK_LOGGED_OUT;
    // Results such as MPS_TICK_LIST_OUT_OF_DATE go up unchanged for the caller to act on.
    default:
        release();
        return result;
    }
}

// Sorts by the first byte: from NET_ID_USER_PACKET_ENUM up it is one of our own messages, below
// that a notice from the network library. The packet stays the caller's; the result tells
// DoMessagesTick what to do with it.
int MpSystem::TickProcessEvent(MpBaseEvent* event, bool allowLogout)
{
    if (!event || !event->packet || !event->packet->length)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return MPS_TICK_OK;
    }
    const NetPacket* packet = event->packet;
    const int first = packet->data[0];
    if (first >= NET_ID_USER_PACKET_ENUM)
    {
        // Only the id is shifted. The handlers get the data from its first byte, so their length
        // checks count the id byte too.
        const int id = first - MPBASE_MESSAGE_ID_OFFSET;
        const EngUInt8* data = packet->data;
        const unsigned length = packet->length;
        // Comes before the dispatch, so the handlers of these messages need not check the sender
        // themselves.
        if (IsServerOnly(id) && !IsFromServer(packet))
        {
            DebugNoteTyped(DEBUG_NOTE_TYPE_2, "%s:MpS > Ignoring %s from a peer other than the server.", m_name,
                           MpSystem_GetMessageName(id));
            return MPS_TICK_OK;
        }
        switch (id)
        {
        case MPS_MSG_LOGOUT:
            return ProcessLogoutMessage(allowLogout, id, data, length);
        case MPS_MSG_LIST_RESPONSE:
        case MPS_MSG_GET_PLAYER_DETAILS:
        case MPS_MSG_PLAYER_DETAILS:
        case MPS_MSG_PLAYER_JOINED:
        case MPS_MSG_PLAYER_LEFT:
            return PlayerListProcessIncomingMessage(id, data, length);
        case MPS_MSG_CHAT_TEXT:
            // Whether the chat text could be shown has no bearing on the tick, so the handler's
            // result is not passed on.
            ProcessIncomingChatTextMsg(data, length);
            return MPS_TICK_OK;
        case MPS_MSG_LOBBY_GET_GAMES_LIST:
        case MPS_MSG_LOBBY_GAMES_LIST:
        case MPS_MSG_LOBBY_CREATE_GAME:
        case MPS_MSG_LOBBY_CREATE_GAME_RESULT:
        case MPS_MSG_LOBBY_GAMES_UPDATED:
        case MPS_MSG_LOBBY_JOIN_REQUEST:
        case MPS_MSG_LOBBY_JOIN_RESULT:
        case MPS_MSG_LOBBY_JOIN_FORWARD_V6:
        case MPS_MSG_PEER_JOIN_V6:
        case MPS_MSG_EXTERNAL_MESSAGE:
        {
            // The lobby's handler needs to know the sender, because some of its messages come from
            // other players and not from the server.
            MpBasePeerID from;
            MpBaseSetPeerIDFromGuid(&from, packet->guid);
            return LobbyProcessIncomingMessage(&from, id, data, length);
        }
        // Expected at this point but with nothing left to do; without the case it would be logged
        // as unexpected.
        case MPS_MSG_INIT_RESPONSE:
            return MPS_TICK_OK;
        case MPS_MSG_KEEP_ALIVE:
            ProcessIncomingKeepAliveMessage(data, length);
            return MPS_TICK_OK;
        default:
            DebugNoteTyped(DEBUG_NOTE_TYPE_2, "%s:MpS> Unexpected user message (%s)", m_name,
                           MpSystem_GetMessageName(id));
            return MPS_TICK_UNEXPECTED;
        }
    }

    const char* name = NetGetMessageName(first);
    switch (first)
    {
    case NET_ID_CONNECTION_REQUEST_ACCEPTED:
    case NET_ID_CONNECTION_ATTEMPT_FAILED:
    case NET_ID_NO_FREE_INCOMING_CONNECTIONS:
    case NET_ID_CONNECTION_LOST:
    case NET_ID_REMOTE_DISCONNECTION_NOTIFICATION:
    case NET_ID_REMOTE_CONNECTION_LOST:
    case NET_ID_REMOTE_NEW_INCOMING_CONNECTION:
        // Noted in the log and nothing more. A server that has gone quiet is caught by the
        // keep-alive check in ControlTick.
        if (m_verbose) DebugNote("%s:MpS > %s", m_name, name);
        return MPS_TICK_OK;
    case NET_ID_NEW_INCOMING_CONNECTION:
        if (m_verbose)
        {
            // The search serves the log alone; -1 means that the GUID belongs to no listed player.
            int index = -1;
            for (int i = 0; i < m_numPlayers; i++)
                if (m_players[i].guid == packet->guid) index = i;
            char guid[32], address[32];
            packet->guid.ToString(guid, sizeof(guid));
            packet->systemAddress.ToString(false, address, sizeof(address));
            DebugNote("%s:MpS > Connect from Opp [%d] (GUID:%s)", m_name, index, guid);
            DebugNote("%s:MpS > Received Connect from IP [%s:%u] Opp [%d]", m_name, address,
                      (unsigned)packet->systemAddress.port, index);
        }
        return MPS_TICK_OK;
    case NET_ID_DISCONNECTION_NOTIFICATION:
    {
        if (m_verbose) DebugNote("%s: Tick> Got a disconnect notification.", m_name);
        // Losing the server ends the login, while losing another peer concerns just the lobby,
        // which is asked below whether it knew that peer.
        if (IsFromServer(packet))
        {
            DebugNote("%s:MpS > Logging out due to disconnect...", m_name);
            if (allowLogout) LogoutAtBrindlewoodServer();
            ControlReconnect();
            // Given whether or not allowLogout let the logout run here, so a caller that passes
            // false learns that it still has to be done.
            return MPS_TICK_LOGGED_OUT;
        }
        MpBasePeerID from;
        MpBaseSetPeerIDFromGuid(&from, packet->guid);
        if (!LobbyPeerDisconnected(&from))
        {
            char guid[32];
            packet->guid.ToString(guid, sizeof(guid));
            DebugNoteTyped(DEBUG_NOTE_TYPE_2, "%s:MpS > Received disconnect for unknown peer [%s]", m_name, guid);
        }
        return MPS_TICK_OK;
    }
    case NET_ID_NAT_TARGET_NOT_CONNECTED:
    case NET_ID_NAT_TARGET_UNRESPONSIVE:
    case NET_ID_NAT_CONNECTION_TO_TARGET_LOST:
    case NET_ID_NAT_ALREADY_IN_PROGRESS:
    case NET_ID_NAT_PUNCHTHROUGH_FAILED:
    case NET_ID_NAT_PUNCHTHROUGH_SUCCEEDED:
        LobbyJoinProcessNatPTMessage(event->packet);
        return MPS_TICK_OK;
    case NET_ID_READY_EVENT_SET:
    case NET_ID_READY_EVENT_ALL_SET:
        if (!IsPeerOk() || m_lobbyStarting)
            DebugNoteTyped(DEBUG_NOTE_TYPE_2, "%s:MpS > Ignoring ready event message (prob. starting) (%s).", m_name,
                           name);
        else
            DebugNoteTyped(DEBUG_NOTE_TYPE_2, "%s:MpS > Ignoring unexpected ready event message (%s).", m_name, name);
        return MPS_TICK_OK;
    default:
        // While joining, the first such notice means that the host has begun. The flag is set for
        // the lobby and the packet goes back to the queue; LobbyTick runs before the next receive,
        // and once m_lobbyStarting is set ControlTick leaves the queue alone.
        if (first >= MPS_FIRST_VERIFY_ID && first <= MPS_LAST_VERIFY_ID)
        {
            if (m_lobbyJoining)
            {
                if (m_verbose) DebugNote("%s: Tick> Ready to start joined game (%s).", m_name, name);
                m_lobbyReadyToStart = 1;
                return MPS_TICK_PUSH_BACK;
            }
            DebugNoteTyped(DEBUG_NOTE_TYPE_2, "%s:MpS> Not expecting verify message (%s)", m_name, name);
            return MPS_TICK_OK;
        }
        DebugNoteTyped(DEBUG_NOTE_TYPE_2, "%s:MpS> Unexpected message (%s)", m_name, name);
        return MPS_TICK_UNEXPECTED;
    }
}

// Answers the server's keep-alive and restarts the silence timer. Messages of the wrong length or
// for another user do neither, so they cannot keep a dead login going.
bool MpSystem::ProcessIncomingKeepAliveMessage(const EngUInt8* message, unsigned length)
{
    if (length != MPS_IDS_MSG_SIZE)
    {
        DebugError(ENG_FN, "Invalid KEEP_ALIVE message received.");
        return false;
    }
    if (!m_userInfo)
    {
        DebugError(ENG_FN, "Not setup");
        return false;
    }
    BWsKeepAliveMsg keepAlive;
    MpSystemMsgRead(message, length, &keepAlive);
    if (keepAlive.userId != m_userInfo->userId)
    {
        DebugError(ENG_FN, "(%s) Got KEEP_ALIVE for Player %u>%u  (%u %u)", m_name, (unsigned)keepAlive.tableId,
                   (unsigned)keepAlive.userId, (unsigned)m_tableId, (unsigned)m_userInfo->userId);
        return false;
    }
    EngUInt8 echo[MPS_IDS_MSG_SIZE] = {MPS_MSG_KEEP_ALIVE, 0};
    // The four bytes after the two-byte head are sent back just as they came, with no conversion.
    memcpy(echo + 2, message + 2, 4);
    if (!SendMessageToServer(echo, sizeof(echo))) DebugError(ENG_FN, "(%s) Could not send KEEP_ALIVE message", m_name);
    // Set even if the echo could not be sent: the timer measures how long the server has been
    // silent, not whether our answers get through.
    m_lastKeepAlive = Now();
    if (m_verbose >= 2) DebugNote("%s:MpS > Received KEEP_ALIVE from BwServer (%.1f)", m_name, m_lastKeepAlive);
    return true;
}

int MpSystem::ProcessLogoutMessage(bool allowLogout, int id, const EngUInt8* data, unsigned length)
{
    if (!m_userInfo)
    {
        DebugError(ENG_FN, "Not setup");
        return MPS_TICK_OK;
    }
    if (id != MPS_MSG_LOGOUT || length != MPS_IDS_MSG_SIZE)
    {
        DebugError(ENG_FN, "Got bad message [%d]", id);
        return MPS_TICK_OK;
    }
    if (m_verbose) DebugNote("%s:MpS > Received LOGOUT from BwServer", m_name);
    BWsLogoutMsg logout;
    MpSystemMsgRead(data, length, &logout);
    // A logout meant for another user, such as the one of an earlier login, must not end this one.
    // The table id is just logged.
    if (logout.userId != m_userInfo->userId)
    {
        DebugError(ENG_FN, "(%s) Got LOGOUT for Player %u>%u", m_name, (unsigned)logout.tableId,
                   (unsigned)logout.userId);
        return MPS_TICK_OK;
    }
    // The logout comes before the reconnection. It may destroy the peer, which is why
    // DoMessagesTick compares peers before it frees the packet.
    if (allowLogout) LogoutAtBrindlewoodServer();
    ControlReconnect();
    return MPS_TICK_LOGGED_OUT;
}

void MpSystem::SetOnLobbyScreen(bool flag)
{
    // While logged out the flag is not stored, so it has to be set again after the login. An
    // unchanged flag sends nothing.
    if (!IsUserLoggedIn() || (m_onLobbyScreen != 0) == flag) return;
    m_onLobbyScreen = flag ? 1 : 0;
    SendPlayersDetails();
}

void MpSystem::SetAsleep(bool flag)
{
    // Unlike the lobby screen flag this one is kept while logged out, and the first details sent
    // after a login take it into account.
    m_asleep = flag ? 1 : 0;
    if (IsUserLoggedIn()) SendPlayersDetails();
}

// Sends one line of chat to the server and does not show it locally; lines are shown when they
// come in through ProcessIncomingChatTextMsg.
bool MpSystem::SendChatText(const char* text)
{
    if (!m_tableId || !m_userInfo || !m_userInfo->userId)
    {
        DebugError(ENG_FN, "(%s) Not logged in", m_name);
        return false;
    }
    if (!text || !text[0])
    {
        DebugError(ENG_FN, "(%s) No text", m_name);
        return false;
    }
    if (!IsPeerOk())
    {
        DebugError(ENG_FN, "(%s) Server not setup", m_name);
        return false;
    }
    BWsChatTextMsg chat;
    memset(&chat, 0, sizeof(chat));
    chat.tableId = m_tableId;
    chat.userId = m_userInfo->userId;
    // A longer text is cut at MPS_CHAT_TEXT_MAX bytes, not refused. It is passed as an argument
    // and not as the format, so a percent sign in it stays as typed.
    snprintf(chat.text, sizeof(chat.text), "%.*s", MPS_CHAT_TEXT_MAX, text);
    EngUInt8 msg[MPS_CHAT_TEXT_MSG_SIZE];
    MpSystemMsgWrite(chat, msg, sizeof(msg));
    if (m_verbose) DebugNote("%s:MpS > Sending CHAT_TEXT message (%s)", m_name, chat.text);
    if (!SendMessageToServer(msg, sizeof(msg)))
    {
        DebugError(ENG_FN, "(%s) Could not send CHAT_TEXT message (%s)", m_name, chat.text);
        return false;
    }
    return true;
}

// Finds a name for the sender in the player list, then among ourselves, then as the system user,
// and hands name and text to the callback. A line from an unknown sender is logged and not shown.
bool MpSystem::ProcessIncomingChatTextMsg(const EngUInt8* data, unsigned length)
{
    BWsChatTextMsg chat;
    if (length != MPS_CHAT_TEXT_MSG_SIZE || !MpSystemMsgRead(data, length, &chat))
    {
        DebugError(ENG_FN, "Invalid chat msg received");
        return false;
    }
    const char* name = "(Unknown User)";
    bool known = false;
    for (int i = 0; i < m_numPlayers && !known; i++)
    {
        const _MpSystemPlayerList& e = m_players[i];
        // Both ids must match and neither may be zero, so a blank entry cannot lend its name to a
        // message with zero ids.
        if (e.tableId && e.userId && e.userName[0] && e.tableId == chat.tableId && e.userId == chat.userId)
        {
            name = e.userName;
            known = true;
        }
    }
    // Needed while our own entry is not in the list, for example after PlayerListClear.
    if (!known && m_userInfo && chat.tableId == m_tableId && chat.userId == m_userInfo->userId)
    {
        name = m_userInfo->userName;
        known = true;
    }
    if (!known && chat.userId == MPS_SYSTEM_USER_ID)
    {
        name = "System";
        known = true;
    }
    if (!known)
    {
        DebugError(ENG_FN, "(%s) Got CHAT_TEXT for Player %u>%u  (%u) (%s)", m_name, (unsigned)chat.tableId,
                   (unsigned)chat.userId, (unsigned)m_tableId, chat.text);
        return false;
    }
    // The text is a local of this method and the name may point into the player list, so a
    // callback that wants to keep them must copy them.
    if (incomingChatTextCB.function) incomingChatTextCB.function(incomingChatTextCB.context, name, chat.text);
    if (m_verbose) DebugNote("%s:MpS > Received CHAT_TEXT from BwServer (%s> %s)", m_name, name, chat.text);
    return true;
}
