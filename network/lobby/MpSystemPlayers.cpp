// The lobby client's list of players online: fetching it, keeping it up to
// date from the server's messages, asking for each player's details, and
// looking players up.
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "EngDebug.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "MpSystem.h"

namespace
{
// MpSytemFormatName drops these from a name; spaces, dots, dashes and underscores are not among
// them and stay.
const char k_removedCharacters[] = "\"'(){}[]\\/<>,:;!@#$%^&*~`|";

// The GUID a record gives in decimal; unassigned when empty or not a number.
NetGUID GuidFromText(const char* text)
{
    // The whole text must be a number. For "123" the parse ends at the final zero and the GUID is
    // 123; for "12x" it ends at the x and the GUID stays unassigned.
    NetGUID guid = NET_UNASSIGNED_GUID;
    if (!text[0]) return guid;
    char* end = nullptr;
    const unsigned long long value = strtoull(text, &end, 10);
    if (*end) return guid;
    guid.g = value;
    return guid;
}

NetSystemAddress AddressFromText(const char* text, EngUInt16 port)
{
    // An empty text or the literal "UNASSIGNED_SYSTEM_ADDRESS" leaves the address unassigned, and
    // the port is then not used.
    NetSystemAddress address = NET_UNASSIGNED_SYSTEM_ADDRESS;
    if (text[0] && strcmp(text, "UNASSIGNED_SYSTEM_ADDRESS") != 0) address.FromString(text, port);
    return address;
}
} // namespace

const char* MpSytemFormatName(const char* name)
{
    // One buffer for every caller: only the network thread formats names.
    static char s_formatted[128];
    // At most 127 characters fit beside the final zero. A null, empty or longer name comes back as
    // the caller's own pointer, unfiltered, so the result is not always the buffer.
    if (!name || !name[0] || strlen(name) >= sizeof(s_formatted))
    {
        DebugError(ENG_FN, "Invalid name");
        return name;
    }
    int out = 0;
    // Copies the characters that are not in the removed set, so "[Ann] B!" becomes "Ann B". A name
    // made up of removed characters alone becomes an empty string. The result lasts until the next
    // call overwrites the buffer.
    for (const char* c = name; *c; c++)
        if (!strchr(k_removedCharacters, *c)) s_formatted[out++] = *c;
    s_formatted[out] = 0;
    return s_formatted;
}

void MpSystem::PlayerListClear()
{
    // Entries and count change under one lock, so that GetPlayersCopy cannot see the old count
    // over zeroed entries.
    std::lock_guard<std::mutex> guard(m_playersLock);
    memset(m_players, 0, sizeof(m_players));
    m_numPlayers = 0;
}

std::vector<_MpSystemPlayerList> MpSystem::GetPlayersCopy()
{
    // The caller gets entries of its own and needs no lock to read them; later joins and
    // departures do not show in the copy. An empty list gives an empty vector.
    std::lock_guard<std::mutex> guard(m_playersLock);
    return std::vector<_MpSystemPlayerList>(m_players, m_players + m_numPlayers);
}

void MpSystem::PlayerListPlayerUserExtraInfoSet(_MpSystemPlayerList* entry)
{
    if (!entry) return;
    // Derives extraValue from the first letter of userExtraInfo: 'A' gives 0 and 'C' gives 2. An
    // empty text, or a first character below 'A' such as '3', gives 1. strnlen keeps the scan
    // within the field even if it has no final zero.
    entry->userExtraInfoLength = (EngUInt16)strnlen(entry->userExtraInfo, sizeof(entry->userExtraInfo));
    if (!entry->userExtraInfoLength)
        entry->extraValue = 1;
    else
    {
        const int value = entry->userExtraInfo[0] - 'A';
        entry->extraValue = (EngUInt8)(value < 0 ? 1 : value);
    }
}

// Takes no lock itself. AppendPlayer calls it on a local entry, while HandlePlayerJoined calls it
// on an entry of the list and has to hold m_playersLock around it.
void MpSystem::FillPlayer(_MpSystemPlayerList& e, const BWsPlayerMsg& r)
{
    e.tableId = r.tableId;
    e.userId = r.userId;
    EngSafeStrcpy(e.userName, r.userName, sizeof(e.userName));
    EngSafeStrcpy(e.countryCode, r.country, sizeof(e.countryCode));
    EngSafeStrcpy(e.userExtraInfo, r.extraInfo, sizeof(e.userExtraInfo));
    e.loadCount = r.loadCount;
    e.extraFlag = r.extraFlag;
    EngSafeStrcpy(e.extraText, r.extraText, sizeof(e.extraText));
    e.platform = r.platform;
    EngSafeStrcpy(e.seenIp, r.seenIp, sizeof(e.seenIp));
    e.seenPort = r.seenPort;
    EngSafeStrcpy(e.externalIp, r.externalIp, sizeof(e.externalIp));
    EngSafeStrcpy(e.localPublicIp, r.localPublicIp, sizeof(e.localPublicIp));
    EngSafeStrcpy(e.lanIp, r.lanIp, sizeof(e.lanIp));
    e.loginPort = r.loginPort;
    EngSafeStrcpy(e.stunIp, r.stunIp, sizeof(e.stunIp));
    e.stunPort = r.stunPort;
    e.guid = GuidFromText(r.guidText);
    e.systemAddress = AddressFromText(r.systemAddress, r.systemPort);
    // Whatever was known of the player's details is out of date after a new record; this state
    // makes PlayerListTick ask for them again.
    e.detailsState = MPS_DETAILS_NEEDED;
    e.detailsDeadline = 0;
    // Has to come after userExtraInfo is copied, since extraValue is worked out from it.
    PlayerListPlayerUserExtraInfoSet(&e);
}

void MpSystem::AppendPlayer(const BWsPlayerMsg& record, bool ourselves)
{
    // The entry is built outside the lock, which is then held just for the copy into the list.
    // There is no check for room here: the caller must have made sure that m_numPlayers is below
    // MPS_MAX_PLAYERS.
    _MpSystemPlayerList entry;
    memset(&entry, 0, sizeof(entry));
    FillPlayer(entry, record);
    entry.ourselves = ourselves ? 1 : 0;
    std::lock_guard<std::mutex> guard(m_playersLock);
    m_players[m_numPlayers++] = entry;
}

void MpSystem::RemovePlayer(int index)
{
    // Closes the gap so that the entries stay contiguous and in order. With 5 players and index 1,
    // 5 - 1 - 1 = 3 entries move down from 2..4 to 1..3, the count becomes 4 and the freed slot 4
    // is zeroed. The index must be below m_numPlayers, and indexes or pointers taken earlier may
    // then mean another player.
    std::lock_guard<std::mutex> guard(m_playersLock);
    memmove(&m_players[index], &m_players[index + 1], sizeof(m_players[0]) * (size_t)(m_numPlayers - index - 1));
    m_numPlayers--;
    memset(&m_players[m_numPlayers], 0, sizeof(m_players[0]));
}

// Sends the request and then blocks, running DoMessagesTick itself until
// PlayerListProcessIncomingMessage marks the list as done or MPS_LIST_WAIT has passed. Other
// packets are handled meanwhile, so the login may end during the call. A false return usually
// leaves the reason in m_errorText.
bool MpSystem::GetListOfPlayersOnline()
{
    if (!m_userInfo)
    {
        DebugError(ENG_FN, "(%s) No info", m_name);
        EngSafeStrcpy(m_errorText, "Internal Error (NI)", sizeof(m_errorText));
        return false;
    }
    if (!IsPeerOk())
    {
        DebugError(ENG_FN, "(%s) Server not setup", m_name);
        EngSafeStrcpy(m_errorText, "Internal Error (NS)", sizeof(m_errorText));
        return false;
    }
    // The state doubles as a guard: a fetch cannot begin while a login or another fetch is under
    // way.
    if (m_state != MPS_STATE_IDLE)
    {
        DebugError(ENG_FN, "(%s) State is %d", m_name, m_state.load());
        EngSafeStrcpy(m_errorText, "Internal Error (BS)", sizeof(m_errorText));
        return false;
    }
    if (m_oldLogin)
    {
        DebugError(ENG_FN, "m_use_old_login_system specified");
        EngSafeStrcpy(m_errorText, "Old login system specified.", sizeof(m_errorText));
        return false;
    }
    BWsListRequestMsg request;
    // Zeroed first, so that the bytes behind the short strings go out as zeros and not as whatever
    // was on the stack.
    memset(&request, 0, sizeof(request));
    EngSafeStrcpy(request.loginProgramName, m_userInfo->loginProgramName, sizeof(request.loginProgramName));
    EngSafeStrcpy(request.extraInfo, m_userInfo->userExtraInfo, sizeof(request.extraInfo));
    request.gameType = m_userInfo->gameType;
    EngUInt8 msg[MPS_LIST_REQUEST_MSG_SIZE];
    MpSystemMsgWrite(request, msg, sizeof(msg));
    if (!SendMessageToServer(msg, sizeof(msg)))
    {
        DebugError(ENG_FN, "(%s) Could not send LIST message", m_name);
        EngSafeStrcpy(m_errorText, "Error communicating with server", sizeof(m_errorText));
        return false;
    }
    InterfaceSetStatusText("Getting list of players online...");
    // Set after the send, yet no answer can slip by: packets are taken in by the DoMessagesTick
    // calls below. The response handler ignores a list that comes in another state.
    m_state = MPS_STATE_GETTING_PLAYERS_LIST;
    PlayerListClear();
    // Emptied here so that the check at the end can tell whether something more exact was written
    // during the wait.
    m_errorText[0] = 0;
    const double deadline = Now() + MPS_LIST_WAIT;
    while (m_state != MPS_STATE_DONE_GETTING_PLAYERS_LIST && Now() < deadline)
    {
        const int result = DoMessagesTick();
        if (result == MPS_TICK_OK)
        {
            // Also reached when no packet was waiting; the millisecond's sleep keeps the wait from
            // using up a processor.
            EngMiscSleep(0.001);
            continue;
        }
        if (result == MPS_TICK_NOT_LOGGED_IN || result == MPS_TICK_LOGGED_OUT)
        {
            // The logout may already have moved the state on, for instance to a new login. It is
            // changed only if it still belongs to this fetch.
            if (m_state == MPS_STATE_GETTING_PLAYERS_LIST || m_state == MPS_STATE_DONE_GETTING_PLAYERS_LIST)
                m_state = MPS_STATE_DISCONNECTED;
            InterfaceSetStatusText("");
            return false;
        }
        break;
    }
    InterfaceSetStatusText("");
    if (m_state == MPS_STATE_DONE_GETTING_PLAYERS_LIST)
    {
        UpdateLastKeepAliveTime();
        // Back to idle, without which GET_PLAYER_DETAILS would go unanswered and a PLAYER_LEFT
        // would throw the new list away.
        m_state = MPS_STATE_IDLE;
        if (m_verbose) DebugNote("%s:MpS > Got %d players.", m_name, m_numPlayers);
        InterfacePlayersListChanged();
        return true;
    }
    // After a timeout the state must be idle again, or each later attempt would be turned away at
    // the state check. A state set by something else in the meantime is left alone.
    if (m_state == MPS_STATE_GETTING_PLAYERS_LIST) m_state = MPS_STATE_IDLE;
    if (!m_errorText[0]) EngSafeStrcpy(m_errorText, "No response from server", sizeof(m_errorText));
    if (m_verbose) DebugNote("%s:MpS > Did not get player list.", m_name);
    return false;
}

// Takes the player messages that TickProcessEvent passes on. A break out of the switch means a
// malformed or unknown message and leads to the error at the end, which still gives MPS_TICK_OK,
// so bad input does not end the session.
int MpSystem::PlayerListProcessIncomingMessage(int id, const EngUInt8* data, unsigned length)
{
    if (!m_userInfo)
    {
        DebugError(ENG_FN, "Not setup");
        return MPS_TICK_OK;
    }
    switch (id)
    {
    case MPS_MSG_LIST_RESPONSE:
    {
        // Messages of variable length are checked against the size of their head and the reader
        // does the rest; those of fixed size below must match exactly.
        if (length < MPS_LIST_RESPONSE_HEAD_SIZE) break;
        // A response that arrives after its fetch has timed out finds the state idle and is
        // dropped here.
        if (m_state != MPS_STATE_GETTING_PLAYERS_LIST)
        {
            if (m_verbose) DebugNote("%s:MpS > Ignoring LIST_RESPONSE Message (%s).", m_name, GetStateText());
            return MPS_TICK_OK;
        }
        // The reader keeps to the records that lie whole within the packet.
        BWsListResponseMsg list;
        if (!MpSystemMsgRead(data, length, &list)) break;
        for (const BWsPlayerMsg& record : list.players)
        {
            if (!m_userInfo)
            {
                DebugError(ENG_FN, "No info anymore.");
                return MPS_TICK_NOT_LOGGED_IN;
            }
            // The user id and the name must both match. Our name is put through the same filter
            // first, as the record is expected to hold the filtered form: "Ann!" is compared as
            // "Ann".
            const bool ourselves = record.userId == m_userInfo->userId &&
                                   !strcmp(record.userName, MpSytemFormatName(m_userInfo->userName));
            // With the list full the remaining records are passed over, but the response still
            // counts as complete.
            if (m_numPlayers >= MPS_MAX_PLAYERS) continue;
            bool known = false;
            // Table ids are unique in the list: if one comes twice, the first record stays.
            for (int i = 0; i < m_numPlayers && !known; i++)
                known = m_players[i].tableId == record.tableId;
            if (!known) AppendPlayer(record, ourselves);
        }
        // Ends the wait in GetListOfPlayersOnline, which then sets the state back to idle. An
        // empty response counts as success too.
        m_state = MPS_STATE_DONE_GETTING_PLAYERS_LIST;
        return MPS_TICK_OK;
    }
    case MPS_MSG_GET_PLAYER_DETAILS:
    {
        BWsGetPlayerDetailsMsg ask;
        if (length != MPS_GET_PLAYER_DETAILS_MSG_SIZE || !MpSystemMsgRead(data, length, &ask)) break;
        // Outside the idle state the question is dropped, not kept. The player who asked goes back
        // to needing the details after MPS_DETAILS_WAIT and asks again.
        if (m_state != MPS_STATE_IDLE)
        {
            if (m_verbose) DebugNote("%s:MpS > Ignoring GET_PLAYER_DETAILS message (%s).", m_name, GetStateText());
        }
        else if (ask.targetTableId == m_tableId && ask.targetUserId == m_userInfo->userId)
        {
            if (m_verbose) DebugNote("%s:MpS > Received GET_PLAYER_DETAILS message.", m_name);
            SendPlayersDetails();
        }
        else
            DebugError(ENG_FN, "(%s) Incoming GET_PLAYER_DETAILS message for player %u>%u", m_name,
                       (unsigned)ask.targetTableId, (unsigned)ask.targetUserId);
        return MPS_TICK_OK;
    }
    case MPS_MSG_PLAYER_DETAILS:
        if (length < MPS_PLAYER_DETAILS_HEAD_SIZE) break;
        return HandlePlayerDetails(data, length);
    case MPS_MSG_PLAYER_JOINED:
        if (length != MPS_PLAYER_MSG_SIZE) break;
        return HandlePlayerJoined(data, length);
    case MPS_MSG_PLAYER_LEFT:
        if (length != MPS_IDS_MSG_SIZE) break;
        return HandlePlayerLeft(data, length);
    default:
        break;
    }
    DebugError(ENG_FN, "Got unexpected message [%d:%s] [%s]", id, MpSystem_GetMessageName(id), GetStateText());
    return MPS_TICK_OK;
}

int MpSystem::HandlePlayerDetails(const EngUInt8* data, unsigned length)
{
    BWsPlayerDetailsMsg details;
    if (!MpSystemMsgRead(data, length, &details, m_name)) return MPS_TICK_OK;
    if (m_state == MPS_STATE_GETTING_PLAYERS_LIST || m_state == MPS_STATE_DONE_GETTING_PLAYERS_LIST)
    {
        if (m_verbose) DebugNote("%s:MpS > Ignoring PLAYER_DETAILS message (%s).", m_name, GetStateText());
        return MPS_TICK_OK;
    }
    // Mode 1 accepts our own entry as well as others. A miss is not logged there, because the last
    // branch below logs it unless the details are our own.
    const int index = GetPlayerNumberFromIDs(details.describedTableId, details.describedUserId, 1, false);
    if (index >= 0)
    {
        _MpSystemPlayerList& e = m_players[index];
        if (m_state == MPS_STATE_IDLE)
        {
            {
                std::lock_guard<std::mutex> guard(m_playersLock);
                // The payload's layout is the one SendPlayersDetails writes: byte 0 is the status,
                // byte 1 tells whether the player is available.
                e.status = details.payload[0];
                e.available = details.payload[1];
                e.detailsState = MPS_DETAILS_RECEIVED;
            }
            if (m_verbose)
                DebugNote("%s:MpS > Received PLAYER_DETAILS for player %d [%u:%u  st:%d].", m_name, index,
                          (unsigned)e.tableId, (unsigned)e.userId, (int)e.status);
            // Called after the lock is released: m_playersLock is not recursive, so a listener
            // that asked for GetPlayersCopy under it would block for good.
            InterfacePlayersListChanged();
        }
        else if (m_state == MPS_STATE_DISCONNECTED || m_state == MPS_STATE_LOGGING_IN)
        {
            {
                std::lock_guard<std::mutex> guard(m_playersLock);
                // The content is dropped in these states; marking the entry as needing details
                // makes PlayerListTick ask for them later.
                e.detailsState = MPS_DETAILS_NEEDED;
            }
            if (m_verbose)
                DebugNote("%s:MpS > Received PLAYER_DETAILS for player %d [%u:%u st: %d] - processing later [%d].",
                          m_name, index, (unsigned)e.tableId, (unsigned)e.userId, (int)details.payload[0],
                          m_state.load());
        }
    }
    else if (!IsPlayerOurself(details.describedTableId, details.describedUserId))
        DebugNoteTyped(DEBUG_NOTE_TYPE_2, "Lobby (%s) > Ignoring PLAYERS_DETAILS for unknown player %u:%u.", m_name,
                       (unsigned)details.describedTableId, (unsigned)details.describedUserId);
    return MPS_TICK_OK;
}

// A newcomer is appended, a known player under a new table id is refreshed in place, and a
// contradiction with the list asks for a reload through MPS_TICK_LIST_OUT_OF_DATE.
int MpSystem::HandlePlayerJoined(const EngUInt8* data, unsigned length)
{
    if (m_state != MPS_STATE_IDLE && m_state != MPS_STATE_GETTING_PLAYERS_LIST &&
        m_state != MPS_STATE_DONE_GETTING_PLAYERS_LIST)
    {
        if (m_verbose) DebugNote("%s:MpS > Ignoring PLAYER_JOINED as state is %d.", m_name, m_state.load());
        // The change cannot be applied in this state, so the whole list is given up; ControlTick
        // fetches a new one on the returned result.
        PlayerListClear();
        return MPS_TICK_LIST_OUT_OF_DATE;
    }
    BWsPlayerMsg record;
    if (!MpSystemMsgRead(data, length, &record)) return MPS_TICK_OK;
    // Our own entry comes with the list response, where it is marked as ours; adding it here would
    // list us as another player.
    if (record.tableId == m_tableId) return MPS_TICK_OK;
    for (int i = 0; i < m_numPlayers; i++)
    {
        _MpSystemPlayerList& e = m_players[i];
        // The table id is left out of this test on purpose of matching a return: entry 12:700
        // "Ann" and a message for 15:700 "Ann" from the same country give one entry, now 15:700,
        // and not two.
        if (e.userId == record.userId && !strcmp(e.userName, record.userName) && !strcmp(e.countryCode, record.country))
        {
            // The same player back under a new table id: the entry keeps its
            // place and its status until the new details arrive.
            std::lock_guard<std::mutex> guard(m_playersLock);
            const EngUInt8 ourselves = e.ourselves, status = e.status, available = e.available;
            FillPlayer(e, record);
            e.ourselves = ourselves;
            e.status = status;
            e.available = available;
            return MPS_TICK_OK;
        }
        // Reached when both ids match but the name or country differs: the list no longer agrees
        // with the server, so it is fetched again and not patched.
        if (e.tableId == record.tableId && e.userId == record.userId)
        {
            if (m_verbose) DebugNote("%s:MpS >      PLAYER_JOINED was for existing player - updating list", m_name);
            return MPS_TICK_LIST_OUT_OF_DATE;
        }
    }
    if (m_numPlayers >= MPS_MAX_PLAYERS)
    {
        DebugError(ENG_FN, "Got unexpected message [%d:%s] [%s]", MPS_MSG_PLAYER_JOINED,
                   MpSystem_GetMessageName(MPS_MSG_PLAYER_JOINED), GetStateText());
        return MPS_TICK_OK;
    }
    // Never ourselves, as our own table id was turned away above; room in the list has just been
    // checked.
    AppendPlayer(record, false);
    InterfacePlayersListChanged();
    if (m_userInfo->announceJoining)
    {
        InterfaceAddListText(record.userName, record.country, record.platform, true);
        PlaySound(MPS_SOUND_PLAYER_JOINED);
    }
    return MPS_TICK_PLAYER_JOINED;
}

// Finds the player by table id alone. As with a join, a state in which the change cannot be
// applied costs the whole list, here even while a list is being fetched.
int MpSystem::HandlePlayerLeft(const EngUInt8* data, unsigned length)
{
    if (m_state != MPS_STATE_IDLE)
    {
        if (m_verbose) DebugNote("%s:MpS > Ignoring PLAYER_LEFT as state is %d.", m_name, m_state.load());
        PlayerListClear();
        return MPS_TICK_LIST_OUT_OF_DATE;
    }
    BWsPlayerLeftMsg left;
    if (!MpSystemMsgRead(data, length, &left)) return MPS_TICK_OK;
    if (left.tableId == m_tableId) return MPS_TICK_OK;
    for (int i = 0; i < m_numPlayers; i++)
    {
        if (m_players[i].tableId != left.tableId) continue;
        // The announcement must come before RemovePlayer, which moves the next player into this
        // slot.
        if (m_userInfo->announceLeaving)
        {
            InterfaceAddListText(m_players[i].userName, m_players[i].countryCode, m_players[i].platform, false);
            PlaySound(MPS_SOUND_PLAYER_LEFT);
        }
        // The loop is left right after this, so the shifted entries are not walked with a stale
        // index.
        RemovePlayer(i);
        InterfacePlayersListChanged();
        if (m_verbose) DebugNote("%s:MpS > Removed player %u from list", m_name, (unsigned)left.tableId);
        return MPS_TICK_PLAYER_LEFT;
    }
    DebugError(ENG_FN, "(%s) Could not find player %u for PLAYER_LEFT", m_name, (unsigned)left.tableId);
    return MPS_TICK_OK;
}

// Mode 0 accepts other players, mode 2 accepts ourselves, and other values such as 1 accept both.
// A refusal is logged as an error, so callers that may meet either kind should pass 1.
bool MpSystem::ModeOk(const _MpSystemPlayerList& entry, int mode)
{
    if (mode == 0 && entry.ourselves)
    {
        DebugError(ENG_FN, "Our player.");
        return false;
    }
    if (mode == 2 && !entry.ourselves)
    {
        DebugError(ENG_FN, "Not our player.");
        return false;
    }
    return true;
}

// Gives printable text in each case, never null: a failure is shown by a text in brackets. A real
// name is a pointer into the list and holds until the entry moves or is cleared.
const char* MpSystem::GetPlayerName(int index, int mode)
{
    if (index < 0) return "(invalid player number)";
    if (!IsLoggedIn()) return "(logged out)";
    if (index >= m_numPlayers) return "(bad player number)";
    const _MpSystemPlayerList& e = m_players[index];
    if (!ModeOk(e, mode)) return mode == 0 ? "(error-op)" : "(error-nop)";
    return e.userName;
}

int MpSystem::GetPlayerNumberFromIDs(EngUInt16 tableId, EngUInt16 userId, int mode, bool logNotFound)
{
    // User id 0 stands for no user, as in zeroed entries, and is refused before the search.
    if (!userId)
    {
        DebugError(ENG_FN, "Bad user id");
        return -1;
    }
    if (!m_numPlayers)
    {
        if (logNotFound)
            DebugError(ENG_FN, "Player [%u:%u] not found as no player in list.", (unsigned)tableId, (unsigned)userId);
        return -1;
    }
    // Both ids must match, since a table id alone may have passed to another user. The first match
    // settles it: if the mode refuses that entry the answer is -1 and the search does not go on.
    for (int i = 0; i < m_numPlayers; i++)
        if (m_players[i].tableId == tableId && m_players[i].userId == userId)
            return ModeOk(m_players[i], mode) ? i : -1;
    if (logNotFound)
        DebugError(ENG_FN, "Player [%u:%u] not found in players list.", (unsigned)tableId, (unsigned)userId);
    return -1;
}

// Same search as GetPlayerNumberFromIDs, but the result points at the live entry, not a copy, and
// no lock is taken. After RemovePlayer or PlayerListClear the pointer may show another player or
// zeros, so it must not be kept across a tick.
_MpSystemPlayerList* MpSystem::GetPlayerFromIDs(EngUInt16 tableId, EngUInt16 userId, int mode, bool logNotFound)
{
    if (!userId)
    {
        DebugError(ENG_FN, "Bad user id");
        return nullptr;
    }
    for (int i = 0; i < m_numPlayers; i++)
        if (m_players[i].tableId == tableId && m_players[i].userId == userId)
            return ModeOk(m_players[i], mode) ? &m_players[i] : nullptr;
    if (logNotFound)
        DebugError(ENG_FN, "Player [%u:%u] not found in players list.", (unsigned)tableId, (unsigned)userId);
    return nullptr;
}

bool MpSystem::IsPlayerOurself(EngUInt16 tableId, EngUInt16 userId)
{
    if (!userId)
    {
        DebugError(ENG_FN, "Bad user id");
        return false;
    }
    if (!m_userInfo)
    {
        DebugError(ENG_FN, "No info.");
        return false;
    }
    // Compares with the current login, so a table id from an earlier one does not count as ours.
    return tableId == m_tableId && userId == m_userInfo->userId;
}

// Works out our status, sends it and mirrors it into our own list entry. It serves both as the
// answer to GET_PLAYER_DETAILS and as the notice of a change, as from SetAsleep.
bool MpSystem::SendPlayersDetails()
{
    if (!m_loggedIn || !m_userInfo || !m_loginResult || !m_userInfo->userId)
    {
        DebugError(ENG_FN, "Not logged in ok");
        return false;
    }
    EngUInt8 payload[MPS_PLAYER_DETAILS_PAYLOAD_SIZE];
    // The order decides when several flags are set: a host with a request waiting is shown as
    // having a request pending, not as hosting.
    if (m_lobbyRequestPending)
        payload[0] = MPS_PLAYER_STATUS_REQUEST_PENDING;
    else if (m_lobbyHosting)
        payload[0] = MPS_PLAYER_STATUS_HOSTING;
    else if (m_lobbyJoining)
        payload[0] = MPS_PLAYER_STATUS_JOINING;
    else
        payload[0] = MPS_PLAYER_STATUS_IDLE;
    payload[1] = (m_onLobbyScreen && !m_asleep) ? 1 : 0;
    if (m_verbose) DebugNote("%s:MpS > Sending players details (status = %d)", m_name, (int)payload[0]);
    // The login result goes out as our table id. If the send fails, our own entry stays as it was,
    // so the list does not show a status the server was not given.
    if (!SendPlayersDetailsMessageToServer(m_loginResult, m_userInfo->userId, payload, sizeof(payload))) return false;
    // The server relays them to the others only: our own entry takes them
    // here, so the lobby screen sees us in the lobby.
    bool changed = false;
    {
        std::lock_guard<std::mutex> guard(m_playersLock);
        for (int i = 0; i < m_numPlayers; i++)
        {
            _MpSystemPlayerList& e = m_players[i];
            if (!e.ourselves) continue;
            // Compared before the values are overwritten, so the listeners are told just when
            // something differs.
            changed = e.status != payload[0] || e.available != payload[1] || e.detailsState != MPS_DETAILS_RECEIVED;
            e.status = payload[0];
            e.available = payload[1];
            e.detailsState = MPS_DETAILS_RECEIVED;
        }
    }
    if (changed) InterfacePlayersListChanged();
    return true;
}

bool MpSystem::SendPlayersDetailsMessageToServer(EngUInt16 tableId, EngUInt16 userId, const void* data, unsigned size)
{
    // The size must be exact, as that many bytes are copied into the fixed payload of the message.
    if (!tableId || !userId || !size || !data || size != MPS_PLAYER_DETAILS_PAYLOAD_SIZE)
    {
        DebugError(ENG_FN, "(%s) Invalid Parameters", m_name);
        return false;
    }
    if (!IsPeerOk())
    {
        DebugError(ENG_FN, "(%s) Server not setup", m_name);
        return false;
    }
    BWsPlayerDetailsMsg details;
    memset(&details, 0, sizeof(details));
    // The message names both its sender and the player it describes; here the two are the same.
    details.tableId = details.describedTableId = tableId;
    details.userId = details.describedUserId = userId;
    memcpy(details.payload, data, size);
    EngUInt8 msg[MPS_PLAYER_DETAILS_HEAD_SIZE + MPS_PLAYER_DETAILS_PAYLOAD_SIZE + 1];
    const unsigned written = MpSystemMsgWrite(details, msg, sizeof(msg));
    if (!written)
    {
        DebugError(ENG_FN, "(%s) No memory", m_name);
        return false;
    }
    if (m_verbose) DebugNote("%s:MpS > Sending PLAYERS_DETAILS message (size: %u (%u))", m_name, size, written);
    if (!SendMessageToServer(msg, written))
    {
        DebugError(ENG_FN, "(%s) Could not send message", m_name);
        return false;
    }
    return true;
}

// Fetches the list when it is missing, then, at intervals, moves each entry's details along:
// needed, asked, and back to needed if no answer comes in time. HandlePlayerDetails sets the
// received state.
void MpSystem::PlayerListTick()
{
    if (!m_userInfo || m_lobbyStatus == MPS_LOBBY_STATUS_NONE) return;
    const double now = Now();
    if (!m_listFetched && now >= m_nextListFetch)
    {
        m_listFetched = GetListOfPlayersOnline() ? 1 : 0;
        LobbyGetGamesListFromBwServer();
        // Read from the clock again, because the fetch may have blocked for up to MPS_LIST_WAIT;
        // the time taken above would shorten the pause before the next try.
        m_nextListFetch = Now() + MPS_LIST_RETRY;
    }
    // Process-wide, as the lobby's load is counted per program.
    static std::atomic<double> s_nextDetailsCheck{0};
    const double due = s_nextDetailsCheck.load();
    // The second test covers a clock that has gone back. With an interval of 1, a check due at 50
    // and a clock now at 20 are 30 apart, more than the timer can have set, so the check runs
    // instead of waiting.
    if (now < due && due - now <= MPS_DETAILS_CHECK_INTERVAL) return;
    s_nextDetailsCheck = now + MPS_DETAILS_CHECK_INTERVAL;
    // Tested again, because the fetch above handles packets and one of them may have logged us
    // out.
    if (!m_userInfo || !m_tableId) return;
    for (int i = 0; i < m_numPlayers; i++)
    {
        _MpSystemPlayerList& e = m_players[i];
        // The main thread marks our own entry's details as it sends them: the
        // state is read and changed under the list's lock.
        int state;
        double deadline;
        {
            std::lock_guard<std::mutex> guard(m_playersLock);
            state = e.detailsState;
            deadline = e.detailsDeadline;
        }
        if (state == MPS_DETAILS_NEEDED)
        {
            if (m_verbose) DebugNote("%s:MpS > Need details for player %s", m_name, e.userName);
            // Our own ids come first and then those of the player asked about, the order in which
            // the receiver tells sender from target.
            BWsGetPlayerDetailsMsg ask{m_tableId, m_userInfo->userId, e.tableId, e.userId};
            EngUInt8 msg[MPS_GET_PLAYER_DETAILS_MSG_SIZE];
            MpSystemMsgWrite(ask, msg, sizeof(msg));
            if (SendMessageToServer(msg, sizeof(msg)))
            {
                std::lock_guard<std::mutex> guard(m_playersLock);
                // The lock was not held during the send, so our own entry may have become received
                // meanwhile; setting it to asked would undo that. After a failed send the entry
                // stays needed and is tried at the next check.
                if (e.detailsState == MPS_DETAILS_NEEDED)
                {
                    e.detailsState = MPS_DETAILS_ASKED;
                    e.detailsDeadline = Now() + MPS_DETAILS_WAIT;
                }
            }
        }
        else if (state == MPS_DETAILS_ASKED && Now() > deadline)
        {
            if (m_verbose) DebugNote("%s:MpS > No details recevied for player %s", m_name, e.userName);
            std::lock_guard<std::mutex> guard(m_playersLock);
            // Checked again for the same reason. The new question goes out at the next check, not
            // in this pass.
            if (e.detailsState == MPS_DETAILS_ASKED) e.detailsState = MPS_DETAILS_NEEDED;
        }
    }
}
