// The lobby's tables: the games list the server announces, the table we
// create, host, invite to or end, the details the host spreads to its
// players, the lobby's step on the network thread and its dispatch. Joining a
// table is MpSystemLobbyJoin.cpp, its answers MpSystemLobbyHandshake.cpp;
// starting its game MpSystemLobbyStart.cpp.
#include <cstdio>
#include <cstring>

#include "EngDebug.h"
#include "EngProgram.h"
#include "EngMemory.h"
#include "MpSystem.h"

// Reads m_verbose and m_lobbyVerbose, so it works only inside the class's methods. The do/while
// wrapper makes it one statement, which lets it stand as the body of an if that has an else after
// it.
#define MPS_LOBBY_NOTE(...)                                                                                            \
    do                                                                                                                 \
    {                                                                                                                  \
        if (m_verbose || m_lobbyVerbose) DebugNote(__VA_ARGS__);                                                       \
    } while (0)
// Not tied to the verbose flags, so these notes are issued even when MPS_LOBBY_NOTE is silent.
#define MPS_LOBBY_WARN(...) DebugNoteTyped(DEBUG_NOTE_TYPE_2, __VA_ARGS__)

// Waits of the tables, in seconds.
#define MPS_GAMES_LIST_RETRY 1.0
// Counted from the latest update notice, so notices that come close together end in one fetch.
#define MPS_GAMES_LIST_REFRESH_DELAY 0.1
// Used by LobbyWantGameDetails when the caller asks for the later variant.
#define MPS_GAME_DETAILS_DELAY 1.0
// Stands in for a delay of zero or less in RequestListsAgain.
#define MPS_LISTS_AGAIN_DEFAULT 2.0

// Returns string literals, so the caller need not free or copy them. A result outside the cases
// gives the unknown text rather than null.
const char* MpSystemLobbyGetJoinResultText(int joinResult)
{
    switch (joinResult)
    {
    case BWS_JOIN_RESULT_PROBLEM:
        return "Problem connecting.";
    case BWS_JOIN_RESULT_BUSY:
        return "Busy with other connection.";
    case BWS_JOIN_RESULT_REJECTED:
        return "Does not want to play.";
    case BWS_JOIN_RESULT_LATER:
        return "Prefers to play later.";
    case BWS_JOIN_RESULT_NO_RESPONSE:
        return "No response.";
    case BWS_JOIN_RESULT_COULD_NOT_CONNECT:
        return "Could not connect.";
    // Empty on purpose in the sense that the caller gets a valid string with nothing to show, not
    // null.
    case BWS_JOIN_RESULT_OWN_JOIN_FAILED:
        return "";
    case BWS_JOIN_RESULT_ENDED:
        return "Ended the connection.";
    default:
        return "Unknown Error.";
    }
}

// The joinResult argument matters only for MPS_GP_JOIN_FAILED, where the reason replaces the
// status text. For the other statuses any value may be passed.
const char* MpSystemLobbyGetGamePlayerStatusText(int status, int joinResult)
{
    switch (status)
    {
    case MPS_GP_UNSET:
        return "(not set)";
    case MPS_GP_HOSTING:
        return "Hosting.";
    case MPS_GP_JOIN_INIT:
        return "Initialising...";
    case MPS_GP_CONNECTING_1:
        return "Connecting...";
    case MPS_GP_CONNECTING_2:
        return "Establishing...";
    case MPS_GP_WAITING:
        return "Waiting...";
    case MPS_GP_AWAITING_HOST:
        return "Awaiting host...";
    case MPS_GP_JOIN_FAILED:
        return MpSystemLobbyGetJoinResultText(joinResult);
    case MPS_GP_CONNECTED:
        return "Connected.";
    case MPS_GP_PREPARING:
        return "Perparing...";
    case MPS_GP_CONTACTING:
        return "Contacting...";
    default:
        return "Unknown";
    }
}

// State, requests and the copies the main thread reads.

void MpSystem::LobbyResetVars()
{
    // The flags and the table go first and the publish comes last, so the main thread sees the
    // whole reset in one step. Requests already taken into m_lobbyRequests are dropped here, while
    // those still waiting in m_lobbyAsked stay and are taken at the next tick.
    m_lobbyStarting = 0;
    m_lobbyJoining = 0;
    m_lobbyHosting = 0;
    m_lobbyRequestPending = 0;
    m_lobbyReadyToStart = 0;
    m_lobbyRequestDeadline = 0;
    m_lobbyGames.clear();
    m_lobbyCreateName[0] = 0;
    memset(&m_lobbyGame, 0, sizeof(m_lobbyGame));
    m_lobbyWantDetails = 0;
    m_lobbyWantDetailsTime = 0;
    m_lobbyRefreshGames = 0;
    m_lobbyRefreshGamesTime = 0;
    m_lobbyRequests = LobbyRequests();
    LobbyResetJoinVars();
    // The games are not compared with their copy, so without this flag the main thread would keep
    // showing the old list after the clear.
    m_lobbyGamesDirty = true;
    LobbyPublish();
}

// Copies the lobby's working state into the shown copies under m_lobbyLock, and only the parts
// that differ. Calling it often is cheap in effect: with nothing changed, the main loop is not
// woken.
void MpSystem::LobbyPublish()
{
    _MpSystemLobbyShown shown;
    // The struct is compared byte by byte below, so it is zeroed first; leftover stack bytes
    // between fields could otherwise count as a change on every call.
    memset(&shown, 0, sizeof(shown));
    shown.state = m_state;
    shown.loggedIn = IsLoggedIn() ? 1 : 0;
    shown.tableId = m_tableId;
    shown.hosting = m_lobbyHosting ? 1 : 0;
    // Hosting wins over joining, so hosting and joined are not both 1 in the shown state.
    shown.joined = m_lobbyJoining && !m_lobbyHosting ? 1 : 0;
    shown.starting = m_lobbyStarting ? 1 : 0;
    shown.requestPending = m_lobbyRequestPending ? 1 : 0;
    bool changed = false;
    {
        std::lock_guard<std::mutex> guard(m_lobbyLock);
        changed = memcmp(&m_lobbyShown, &shown, sizeof(shown)) != 0;
        m_lobbyShown = shown;
        if (memcmp(&m_lobbyGameShown, &m_lobbyGame, sizeof(m_lobbyGame)) != 0)
        {
            memcpy(&m_lobbyGameShown, &m_lobbyGame, sizeof(m_lobbyGame));
            changed = true;
        }
        if (memcmp(&m_lobbyRequestShown, &m_lobbyRequest, sizeof(m_lobbyRequest)) != 0)
        {
            memcpy(&m_lobbyRequestShown, &m_lobbyRequest, sizeof(m_lobbyRequest));
            changed = true;
        }
        // The list is a vector, whose bytes say nothing about its contents, so a flag marks the
        // change instead of a memcmp. Code that alters m_lobbyGames has to set it, or the copy
        // stays old.
        if (m_lobbyGamesDirty)
        {
            m_lobbyGamesShown = m_lobbyGames;
            m_lobbyGamesDirty = false;
            changed = true;
        }
    }
    // A table, a join or a request that came is shown in the main loop's next
    // pass, not at its next look on a still screen.
    if (changed) EngProgramWakeMainLoop();
}

// Moves what the main thread asked for into m_lobbyRequests, which only the lobby's steps work
// through. Requests are merged, not replaced: a create that still waits for the idle state
// survives a later join request, while a second join before the first is done overwrites its
// index.
void MpSystem::LobbyTakeRequests()
{
    LobbyRequests asked;
    {
        // The lock covers just the copy and the reset. The rest must run without it, because
        // sending the details can end the table, and that path calls LobbyPublish, which takes the
        // same non-recursive mutex.
        std::lock_guard<std::mutex> guard(m_lobbyLock);
        asked = m_lobbyAsked;
        m_lobbyAsked = LobbyRequests();
    }
    LobbyRequests& r = m_lobbyRequests;
    if (asked.create) r.create = true;
    if (asked.join) r.join = true, r.joinIndex = asked.joinIndex;
    if (asked.invite) r.invite = true, r.inviteIndices = asked.inviteIndices;
    if (asked.acceptOrReject) r.acceptOrReject = true, r.accept = asked.accept, r.noResponse = asked.noResponse;
    if (asked.start) r.start = true;
    if (asked.end) r.end = true;
    // Done at once instead of being stored, so a request that comes while we host no table is
    // dropped and does not fire later.
    if (asked.sendDetails && m_lobbyHosting && m_lobbyGame.hosting) LobbySendGameDetailsToAllClients();
    // A negative delay means that no new fetch was asked for. Zero or more marks the lists as not
    // fetched and sets the time of the next fetch counted from now.
    if (asked.listsDelay >= 0)
    {
        m_listFetched = 0;
        m_nextListFetch = Now() + asked.listsDelay;
    }
}

// Common way in for the LobbyRequest methods. The callback runs under m_lobbyLock before this
// returns, so it may capture locals by reference, but it must not call anything that takes the
// lock again. The thread is woken after the lock is released, so it need not wait for it.
void MpSystem::AskLobby(const std::function<void(LobbyRequests&)>& ask)
{
    {
        std::lock_guard<std::mutex> guard(m_lobbyLock);
        ask(m_lobbyAsked);
    }
    WakeThread();
}

void MpSystem::LobbyRequestCreateGame()
{
    AskLobby([](LobbyRequests& r) { r.create = true; });
}

// The index is kept as it is and resolved when the step runs, so it refers to the games list as it
// stands then, not to a copy the caller may hold.
void MpSystem::LobbyRequestJoinGame(int gameIndex)
{
    AskLobby(
        [gameIndex](LobbyRequests& r)
        {
            r.join = true;
            r.joinIndex = gameIndex;
        });
}

// The indices are copied into the request, so the caller's array need not outlive the call. They
// point into the player list and are checked against it only when LobbyInvitePlayersCB runs.
void MpSystem::LobbyRequestInvitePlayers(const int* playerListIndices, int count)
{
    // With a null array the count becomes 0, which makes the assign below an empty range. The
    // request is still posted, with nobody in it.
    if (!playerListIndices || count < 0) count = 0;
    if (count > MPS_MAX_PLAYERS) count = MPS_MAX_PLAYERS;
    AskLobby(
        [&](LobbyRequests& r)
        {
            r.invite = true;
            r.inviteIndices.assign(playerListIndices, playerListIndices + count);
        });
}

void MpSystem::LobbyRequestStartGame()
{
    AskLobby([](LobbyRequests& r) { r.start = true; });
}

void MpSystem::LobbyRequestEndGame()
{
    AskLobby([](LobbyRequests& r) { r.end = true; });
}

// Looks at the waiting requests without taking them. Any output may be null. A join index of -1
// means no join was asked, and the answer is 1 for accept, 0 for reject and -1 for none. Requests
// that LobbyTakeRequests has already moved are not seen here.
void MpSystem::PeekRequestsForTests(bool* create, int* joinIndex, std::vector<int>* invites, bool* start, bool* end,
                                    int* answer, bool* sendDetails)
{
    std::lock_guard<std::mutex> guard(m_lobbyLock);
    const LobbyRequests& a = m_lobbyAsked;
    if (create) *create = a.create;
    if (joinIndex) *joinIndex = a.join ? a.joinIndex : -1;
    if (invites) *invites = a.invite ? a.inviteIndices : std::vector<int>();
    if (start) *start = a.start;
    if (end) *end = a.end;
    if (answer) *answer = a.acceptOrReject ? (a.accept ? 1 : 0) : -1;
    if (sendDetails) *sendDetails = a.sendDetails;
}

void MpSystem::LobbyRequestSendGameDetails()
{
    AskLobby([](LobbyRequests& r) { r.sendDetails = true; });
}

void MpSystem::LobbyRequestAcceptOrReject(bool accept, bool noResponse)
{
    AskLobby(
        [=](LobbyRequests& r)
        {
            r.acceptOrReject = true;
            r.accept = accept;
            r.noResponse = noResponse;
        });
}

// A delay of 0.5 is kept, while 0 or -1 becomes 2.0 seconds. The stored value is therefore above
// zero, which LobbyTakeRequests tells apart from the negative value for no request.
void MpSystem::RequestListsAgain(double delay)
{
    AskLobby([delay](LobbyRequests& r) { r.listsDelay = delay > 0 ? delay : MPS_LISTS_AGAIN_DEFAULT; });
}

// Returned by value under the lock, so the caller can walk the list while the network thread fills
// the next one. The table and request getters below work the same way.
std::vector<_MpSystemLobbyGame> MpSystem::GetGamesListCopy()
{
    std::lock_guard<std::mutex> guard(m_lobbyLock);
    return m_lobbyGamesShown;
}

_MpSystemLobbyGame MpSystem::GetCurrentGameCopy()
{
    std::lock_guard<std::mutex> guard(m_lobbyLock);
    return m_lobbyGameShown;
}

_MpSystemLobbyConnectionRequest MpSystem::GetConnectionRequestCopy()
{
    std::lock_guard<std::mutex> guard(m_lobbyLock);
    return m_lobbyRequestShown;
}

// To be called after each change of m_lobbyGame that others should see. The copy is published
// before the interface is told, so whoever reads it in answer finds the new table. A host then
// passes the table on, which can also remove players who are gone or end the table.
void MpSystem::LobbyTableChanged()
{
    LobbyPublish();
    InterfaceGameDetailsChanged();
    if (m_lobbyHosting && m_lobbyGame.hosting) LobbySendGameDetailsToAllClients();
}

// Marks the list as changed before publishing, since LobbyPublish copies it only with the flag
// set, and tells the interface last so that it finds the new copy.
void MpSystem::LobbyGamesListChanged()
{
    m_lobbyGamesDirty = true;
    LobbyPublish();
    InterfaceGamesListChanged();
}

// A table id of 0 counts as not logged in. A true result also means that m_userInfo is set, and
// callers rely on that to read the user id without another test.
bool MpSystem::LobbyIsLoggedIn()
{
    return m_userInfo && IsLoggedIn() && m_tableId;
}

void MpSystem::LobbyUserMessage(const char* text)
{
    // The lobby screen shows two short lines: a longer text breaks at a blank.
    char first[MPS_MESSAGE_TEXT_SIZE];
    const size_t length = strlen(text);
    if (length < sizeof(first))
    {
        InterfaceShowMessage(text, "");
        return;
    }
    // Starts at the last character the first line can hold and walks back to a blank. With a 16
    // byte line, "Could not create a new game" starts at index 15, stops at the blank at 9 and
    // gives "Could not" and " create a new game". The rest keeps its leading blank.
    size_t cut = sizeof(first) - 1;
    while (cut > 0 && text[cut] != ' ')
        cut--;
    // No blank was found after the first character, so the text is cut hard at the full line
    // width. Without this the first line would be empty.
    if (!cut) cut = sizeof(first) - 1;
    snprintf(first, sizeof(first), "%.*s", (int)cut, text);
    InterfaceShowMessage(first, text + cut);
}

// The step.

bool MpSystem::LobbyTick()
{
    LobbyTakeRequests();
    const bool acted = LobbyTickSteps();
    LobbyPublish();
    return acted;
}

// Does the first step that is due and returns, so several waiting requests are spread over several
// ticks in the order tested here. True means that something was done or a game is starting. A
// request is cleared before it is carried out, so a failure gives one message and no retry.
bool MpSystem::LobbyTickSteps()
{
    if (!m_userInfo) return false;
    if (m_lobbyStarting) return true;
    int tickValue = 0;
    // Runs before the idle test because this part of a join must go on in other states too. When
    // it returns true it has taken over this tick, and tickValue says whether it did anything.
    if (LobbyJoinTick1(&tickValue)) return tickValue != 0;
    // Requests taken while the state is not idle stay in m_lobbyRequests and are carried out once
    // it is idle again.
    if (m_state != MPS_STATE_IDLE) return false;

    LobbyRequests& r = m_lobbyRequests;
    if (m_lobbyRefreshGames && Now() >= m_lobbyRefreshGamesTime)
    {
        MPS_LOBBY_NOTE("%s:Lobby > Updating games list...", m_name);
        // Success means only that the question was sent; the games come later in a message of
        // their own. Until then the emptied list is shown. If the send failed, the next try is one
        // second later, unless the call cleared the refresh flag because we are not logged in.
        if (LobbyGetGamesListFromBwServer())
        {
            m_lobbyRefreshGames = 0;
            LobbyGamesListChanged();
        }
        else
            m_lobbyRefreshGamesTime = Now() + MPS_GAMES_LIST_RETRY;
        return true;
    }
    if (r.create)
    {
        r.create = false;
        if (!LobbyCreateNewGame(nullptr)) LobbyUserMessage("Could not create new game.");
        return true;
    }
    if (r.join)
    {
        r.join = false;
        // With a connection request pending the general failure message is held back.
        if (!LobbyJoinGame(r.joinIndex) && !m_lobbyRequestPending) LobbyUserMessage("Could not join game.");
        return true;
    }
    if (r.invite)
    {
        r.invite = false;
        // The indices are copied and the member cleared before the call, because inviting can end
        // the table and so reset m_lobbyRequests while the call is still running.
        const std::vector<int> indices = r.inviteIndices;
        r.inviteIndices.clear();
        if (!LobbyInvitePlayersCB(indices.data(), (int)indices.size())) LobbyUserMessage("Could not invite players.");
        return true;
    }
    if (r.start)
    {
        r.start = false;
        if (!LobbyStartGameCB()) LobbyUserMessage("Could not start game.");
        return true;
    }
    if (r.end)
    {
        r.end = false;
        if (!LobbyEndGameCB()) LobbyUserMessage("Could not end game.");
        return true;
    }
    if (r.acceptOrReject)
    {
        r.acceptOrReject = false;
        LobbyDoAcceptOrRejectCurrentConnectionRequest();
        return true;
    }
    // The second part of the join work comes after the requests, so a request such as ending the
    // table is handled before the join goes a step further.
    if (LobbyJoinTick2(&tickValue)) return tickValue != 0;

    if (!m_lobbyHosting && m_lobbyJoining && m_lobbyWantDetails && Now() >= m_lobbyWantDetailsTime)
    {
        MPS_LOBBY_NOTE("%s:Lobby > Requesting game details.", m_name);
        // Cleared before sending, so a failed send is logged once and not repeated on each tick.
        // LobbyWantGameDetails has to be called again for another try.
        m_lobbyWantDetails = 0;
        m_lobbyWantDetailsTime = 0;
        // Entry 0 of the table is the host. Its peer id must be set, which also covers a table
        // that was reset while the request was waiting.
        if (m_lobbyGame.numPlayers > 0 && MpBaseIsPeerIDOk(&m_lobbyGame.players[0].peerId))
        {
            if (!LobbySendExternalMessageToPeer(&m_lobbyGame.players[0].peerId, MPS_EXT_WANT_GAME_DETAILS, nullptr, 0))
                DebugError(ENG_FN, "(%s) Could not WANT_GAME_DETAILS message to host.", m_name);
        }
        else
            DebugError(ENG_FN, "(%s) Problem sending WANT_GAME_DETAILS [%d]", m_name, m_lobbyGame.numPlayers);
        return true;
    }
    return false;
}

// Sorts a message by id and length together. A known id with the wrong length falls through to the
// join handler and, if that does not take it either, ends in the log. Only the join handler can
// change the returned tick value; the other branches leave it at MPS_TICK_OK.
int MpSystem::LobbyProcessIncomingMessage(const MpBasePeerID* from, int id, const EngUInt8* data, unsigned length)
{
    int result = MPS_TICK_OK;
    if (id == MPS_MSG_EXTERNAL_MESSAGE && length >= MPS_EXTERNAL_HEAD_SIZE)
        LobbyProcessIncomingExternalMessage(from, data, length);
    else if (id == MPS_MSG_LOBBY_GAMES_UPDATED && length == MPS_GAMES_UPDATED_MSG_SIZE)
    {
        MPS_LOBBY_NOTE("%s:Lobby > Need to update games list.", m_name);
        // The notice carries no list, it only plans a fetch. Each notice moves the time on: with
        // notices at 5.00 and 5.05 the list is asked for once, at 5.15 or soon after.
        m_lobbyRefreshGames = 1;
        m_lobbyRefreshGamesTime = Now() + MPS_GAMES_LIST_REFRESH_DELAY;
    }
    else if (id == MPS_MSG_LOBBY_GAMES_LIST && length >= MPS_GAMES_LIST_HEAD_SIZE)
        LobbyProcessIncomingGamesList(data, length);
    else if (id == MPS_MSG_LOBBY_CREATE_GAME_RESULT && length == MPS_CREATE_GAME_RESULT_MSG_SIZE)
        LobbyProcessIncomingCreateGameResultMessage(data, length);
    else
    {
        int tickValue = MPS_TICK_OK;
        if (LobbyJoinProcessIncomingMessage(from, id, data, length, &tickValue))
            result = tickValue;
        else if (m_lobbyStarting)
            MPS_LOBBY_WARN("(%s) Ignoring external message [%d,%d] as starting a game.", m_name, id,
                           length > 1 ? (int)data[1] : -1);
        else
            DebugError(ENG_FN, "(%s) Did not process event (%s, %s)", m_name, MpSystem_GetMessageName(id),
                       GetStateText());
    }
    LobbyPublish();
    return result;
}

// The games list.

bool MpSystem::LobbyGetGamesListFromBwServer()
{
    if (!m_userInfo)
    {
        DebugError(ENG_FN, "Not setup ok");
        m_lobbyRefreshGames = 0;
        return false;
    }
    if (!LobbyIsLoggedIn())
    {
        DebugError(ENG_FN, "Not logged in");
        m_lobbyRefreshGames = 0;
        return false;
    }
    if (m_state != MPS_STATE_IDLE)
    {
        DebugError(ENG_FN, "State is %d", m_state.load());
        return false;
    }
    // The old games go before the send, because the answer is appended to m_lobbyGames and would
    // otherwise list them twice.
    m_lobbyGames.clear();
    m_lobbyGamesDirty = true;
    EngUInt8 msg[MPS_IDS_MSG_SIZE];
    MpSystemMsgWrite(BWsLobbyGetGamesListMsg{m_tableId, m_userInfo->userId}, msg, sizeof(msg));
    if (!SendMessageToServer(msg, sizeof(msg)))
    {
        DebugError(ENG_FN, "Could not send message to BWS.");
        return false;
    }
    return true;
}

bool MpSystem::LobbyProcessIncomingGamesList(const EngUInt8* data, unsigned length)
{
    // The count is two bytes with the high one first: bytes 1 and 4 give 256 + 4 = 260. The caller
    // has checked that the head is there.
    const unsigned announced = ((unsigned)data[2] << 8) | data[3];
    // Pass 0 walks the heads and players only to see that they fill the
    // message exactly; each head and player block is read only where the
    // bytes left hold it, so a short or lying message is never read past.
    unsigned at = MPS_GAMES_LIST_HEAD_SIZE;
    bool fits = true;
    for (unsigned i = 0; i < announced && fits; i++)
    {
        BWsLobbyGameEntry entry;
        fits = MpSystemMsgReadGameEntry(data, length, at, &entry, &at);
        // An entry with a bad player count is reported here but does not spoil the message as long
        // as its size adds up. The second pass skips it.
        if (fits && (entry.numPlayers < 1 || entry.numPlayers > MPS_GAMES_LIST_MAX_PLAYERS))
            DebugError(ENG_FN, "Invalid num players in games list entry [%d]", (int)entry.numPlayers);
    }
    // Bytes left over count as an error just like missing ones, and then no game is taken from the
    // message. The table we are in is still checked, against the list as it stands.
    if (!fits || at != length)
    {
        DebugError(ENG_FN, "Bad size in games list message");
        LobbyCheckCurrentGameStillOk();
        return false;
    }

    at = MPS_GAMES_LIST_HEAD_SIZE;
    int taken = 0;
    for (unsigned i = 0; i < announced; i++)
    {
        BWsLobbyGameEntry entry;
        // The result needs no test, because the first pass has read the same bytes with the same
        // offsets and found that they fit.
        MpSystemMsgReadGameEntry(data, length, at, &entry, &at);
        if (entry.numPlayers < 1 || entry.numPlayers > MPS_GAMES_LIST_MAX_PLAYERS) continue;
        const int number = (int)m_lobbyGames.size();
        _MpSystemLobbyGame game;
        memset(&game, 0, sizeof(game));
        EngSafeStrcpy(game.name, entry.name, sizeof(game.name));
        game.type = entry.type;
        game.numPlayers = entry.numPlayers;
        MPS_LOBBY_NOTE("%s:Lobby > Lobby game %d [%s, %d, %d]:", m_name, number, game.name, (int)game.type,
                       game.numPlayers);
        // The whole game is dropped if one of its players is unknown or has user id 0. The loop
        // goes on after the first such player so that each of them is logged.
        bool known = true;
        for (int k = 0; k < game.numPlayers; k++)
        {
            const BWsLobbyGamePlayer& p = entry.players[k];
            if (!p.userId || !LobbyIsPlayerKnown(p.tableId, p.userId))
            {
                MPS_LOBBY_WARN("%s:Lobby > Game %d has unknown player %d: %u:%u", m_name, number, k,
                               (unsigned)p.tableId, (unsigned)p.userId);
                known = false;
            }
        }
        if (!known) continue;
        for (int k = 0; k < game.numPlayers; k++)
        {
            const BWsLobbyGamePlayer& p = entry.players[k];
            _MpSystemLobbyGamePlayer& gp = game.players[k];
            gp.tableId = p.tableId;
            gp.userId = p.userId;
            // The status travels as an unsigned byte and is turned back into a signed one, so 255
            // becomes -1.
            gp.status = (EngInt8)p.status;
            // May be null for ourselves, since LobbyIsPlayerKnown accepts our own ids without
            // looking in the player list. The peer id then keeps the zero bytes from the memset.
            const _MpSystemPlayerList* listed = GetPlayerFromIDs(p.tableId, p.userId, 1, false);
            if (listed) MpBaseSetPeerIDFromGuid(&gp.peerId, listed->guid);
            MPS_LOBBY_NOTE("%s:Lobby >    Player %d: %u>%u %d [%s]", m_name, k, (unsigned)gp.tableId,
                           (unsigned)gp.userId, gp.status, listed ? listed->userName : "?");
        }
        m_lobbyGames.push_back(game);
        taken++;
    }
    MPS_LOBBY_NOTE("%s:Lobby > Got %d (of %d) games in games list.", m_name, taken, (int)announced);
    LobbyGamesListChanged();
    // Runs after the new games are in the list, because it looks for our table there and resets it
    // if it is missing.
    LobbyCheckCurrentGameStillOk();
    return true;
}

// Our own ids are tested first, so we count as known whether or not the player list holds us.
bool MpSystem::LobbyIsPlayerKnown(EngUInt16 tableId, EngUInt16 userId)
{
    if (m_userInfo && tableId == m_tableId && userId == m_userInfo->userId) return true;
    return GetPlayerFromIDs(tableId, userId, 1, false) != nullptr;
}

// The table is matched by name, and its host, entry 0, must be known. A match with an unknown host
// does not end the search, as another entry may have the same name. If none holds, the table is
// reset and the players are told. False also comes back when we have no table, but then nothing is
// changed.
bool MpSystem::LobbyCheckCurrentGameStillOk()
{
    if (!m_lobbyHosting && !m_lobbyJoining) return false;
    for (const _MpSystemLobbyGame& game : m_lobbyGames)
    {
        if (strcmp(game.name, m_lobbyGame.name) != 0 || game.numPlayers < 1) continue;
        const _MpSystemLobbyGamePlayer& host = game.players[0];
        if (host.userId && LobbyIsPlayerKnown(host.tableId, host.userId)) return true;
        MPS_LOBBY_NOTE("%s:Lobby > Current game host [%u:%u] is not in player list.", m_name, (unsigned)host.tableId,
                       (unsigned)host.userId);
    }
    MPS_LOBBY_WARN("%s:Lobby > Current game is not ok anymore", m_name);
    LobbyResetGame();
    SendPlayersDetails();
    return false;
}

// Creating, inviting, ending.

bool MpSystem::LobbyCreateNewGame(const char* name)
{
    if (!m_userInfo)
    {
        DebugError(ENG_FN, "Not setup ok");
        return false;
    }
    if (!LobbyIsLoggedIn())
    {
        DebugError(ENG_FN, "Not logged in");
        return false;
    }
    if (m_state != MPS_STATE_IDLE)
    {
        DebugError(ENG_FN, "State is %d", m_state.load());
        return false;
    }
    const char* refusal = m_lobbyJoining    ? "Already joining a game"
                          : m_lobbyHosting  ? "Already created a game"
                          : m_lobbyStarting ? "Already starting a game"
                                            : nullptr;
    if (refusal)
    {
        DebugError(ENG_FN, "%s", refusal);
        return false;
    }
    // A null or empty name becomes "Standard". The name is kept in the member because the table is
    // named from it when the result arrives.
    EngSafeStrcpy(m_lobbyCreateName, name && name[0] ? name : "Standard", sizeof(m_lobbyCreateName));
    BWsLobbyCreateGameMsg create;
    memset(&create, 0, sizeof(create));
    create.userId = m_userInfo->userId;
    create.tableId = m_tableId;
    EngSafeStrcpy(create.name, m_lobbyCreateName, sizeof(create.name));
    EngUInt8 msg[MPS_CREATE_GAME_MSG_SIZE];
    MpSystemMsgWrite(create, msg, sizeof(msg));
    if (!SendMessageToServer(msg, sizeof(msg)))
    {
        DebugError(ENG_FN, "Could not send message to BWS.");
        return false;
    }
    return true;
}

void MpSystem::LobbyProcessIncomingCreateGameResultMessage(const EngUInt8* data, unsigned length)
{
    BwsLobbyCreateGameResultMsg result;
    if (!MpSystemMsgRead(data, length, &result)) return;
    if (m_state != MPS_STATE_IDLE)
    {
        DebugError(ENG_FN, "State is %s", GetStateText());
        return;
    }
    // Of the results, 1 means created and 4 is reported as an error. Any other value counts as a
    // refusal, with its number in the log.
    if (result.result == 4)
    {
        LobbyUserMessage("Error creating game");
        DebugError(ENG_FN, "Error returned trying to create the game.");
        return;
    }
    if (result.result != 1)
    {
        LobbyUserMessage("Could not create a new game");
        DebugError(ENG_FN, "Got return value %d trying to create the game.", (int)result.result);
        return;
    }
    if (!LobbyIsLoggedIn())
    {
        DebugError(ENG_FN, "Not logged in");
        return;
    }
    // The same tests as before the request was sent: between question and answer we may have
    // joined, created or started a game, and the late answer must not overwrite that.
    const char* refusal = m_lobbyJoining    ? "Already joining a game"
                          : m_lobbyHosting  ? "Already created a game"
                          : m_lobbyStarting ? "Already starting a game"
                                            : nullptr;
    if (refusal)
    {
        DebugError(ENG_FN, "%s", refusal);
        return;
    }
    // Has to come before the lines below, since it clears the hosting flag along with the table.
    // It also leaves the other player entries zeroed.
    LobbyResetGame();
    m_lobbyHosting = 1;
    EngSafeStrcpy(m_lobbyGame.name, m_lobbyCreateName, sizeof(m_lobbyGame.name));
    m_lobbyGame.hosting = 1;
    m_lobbyGame.numPlayers = 1;
    // The host sits in entry 0. Sending details, asking for them and checking the table all depend
    // on that place. Reading m_userInfo is fine here because LobbyIsLoggedIn has tested it.
    m_lobbyGame.players[0].tableId = m_tableId;
    m_lobbyGame.players[0].userId = m_userInfo->userId;
    m_lobbyGame.players[0].status = MPS_GP_HOSTING;
    InterfaceUpdateButtons(0);
    LobbyTableChanged();
    SendPlayersDetails();
    MPS_LOBBY_NOTE("%s:Lobby > Created game ok.", m_name);
}

// Puts the chosen players in the table with MPS_GP_PREPARING and opens no connection itself.
// Indices that are out of range, already seated or beyond the free places are skipped, so true can
// also mean that nobody was added.
bool MpSystem::LobbyInvitePlayersCB(const int* indices, int count)
{
    if (!m_userInfo)
    {
        DebugError(ENG_FN, "Not setup ok");
        return false;
    }
    if (!LobbyIsLoggedIn())
    {
        DebugError(ENG_FN, "Not logged in");
        return false;
    }
    if (m_state != MPS_STATE_IDLE)
    {
        DebugError(ENG_FN, "State is %d", m_state.load());
        return false;
    }
    const char* refusal = m_lobbyJoining    ? "Already joining a game"
                          : m_lobbyStarting ? "Already starting a game"
                          : (!m_lobbyHosting || !m_lobbyGame.hosting || m_lobbyGame.numPlayers < 1)
                              ? "Did not create a game"
                          : m_lobbyGame.numPlayers >= m_userInfo->maxPlayers ? "Already have max players allowed"
                          : !m_numPlayers                                    ? "Nobody online"
                                                                             : nullptr;
    if (refusal)
    {
        DebugError(ENG_FN, "%s", refusal);
        return false;
    }
    // The smaller of the user's own limit and the size of the table's array, so the entry written
    // below stays inside players.
    const int most =
        m_userInfo->maxPlayers < MPS_LOBBY_MAX_GAME_PLAYERS ? m_userInfo->maxPlayers : MPS_LOBBY_MAX_GAME_PLAYERS;
    for (int i = 0; indices && i < count; i++)
    {
        const int index = indices[i];
        if (index < 0 || index >= m_numPlayers) continue;
        const _MpSystemPlayerList& p = m_players[index];
        // This also catches an index given twice: the first one has already been added to the
        // table when the second is looked up.
        if (LobbyGetPlayerNumberInLobbyGame(p.tableId, p.userId, false) >= 0)
        {
            MPS_LOBBY_WARN("%s:Lobby > Ignoring player %d (%s) as have already", m_name, index, p.userName);
            continue;
        }
        // With 3 players seated and a limit of 4, the first of two new players gets entry 3 and
        // the other is skipped.
        if (m_lobbyGame.numPlayers >= most) continue;
        _MpSystemLobbyGamePlayer& gp = m_lobbyGame.players[m_lobbyGame.numPlayers++];
        // The entry may hold data of a player who sat there before, so it is cleared before the
        // known fields are set.
        memset(&gp, 0, sizeof(gp));
        gp.tableId = p.tableId;
        gp.userId = p.userId;
        MpBaseSetPeerIDFromGuid(&gp.peerId, p.guid);
        gp.status = MPS_GP_PREPARING;
        MPS_LOBBY_NOTE("%s:Lobby > Inviting player %d (%s %u:%u)", m_name, index, p.userName, (unsigned)p.tableId,
                       (unsigned)p.userId);
    }
    LobbyTableChanged();
    return true;
}

// Sends the whole table, not the change, so the server's entry can be replaced by it. Only the
// host may do this, and the table must hold at least one player.
bool MpSystem::LobbyTellBwServerOurGameHasBeenUpdated()
{
    if (!m_lobbyHosting || !m_lobbyGame.hosting)
    {
        DebugError(ENG_FN, "(%s) We have not created a game.", m_name);
        return false;
    }
    if (m_lobbyGame.numPlayers < 1)
    {
        DebugError(ENG_FN, "(%s) No players.", m_name);
        return false;
    }
    if (!m_userInfo)
    {
        DebugError(ENG_FN, "(%s) No info.", m_name);
        return false;
    }
    BWsLobbyUpdateGameMsg update;
    memset(&update, 0, sizeof(update));
    EngSafeStrcpy(update.game.name, m_lobbyGame.name, sizeof(update.game.name));
    update.game.type = m_lobbyGame.type;
    update.game.numPlayers = (EngUInt16)m_lobbyGame.numPlayers;
    for (int k = 0; k < m_lobbyGame.numPlayers && k < MPS_LOBBY_MAX_GAME_PLAYERS; k++)
    {
        update.game.players[k].tableId = m_lobbyGame.players[k].tableId;
        update.game.players[k].userId = m_lobbyGame.players[k].userId;
        update.game.players[k].status = (EngUInt8)m_lobbyGame.players[k].status;
    }
    // Large enough for a full table. The writer returns the number of bytes used, which depends on
    // the player count, and only those are sent; 0 means that the message could not be written.
    EngUInt8 msg[MPS_GAME_ENTRY_HEAD_SIZE + MPS_GAME_ENTRY_PLAYER_SIZE * MPS_LOBBY_MAX_GAME_PLAYERS];
    const unsigned size = MpSystemMsgWrite(update, msg, sizeof(msg));
    if (!size || !SendMessageToServer(msg, size))
    {
        DebugError(ENG_FN, "Could not send message to BWS.");
        return false;
    }
    return true;
}

// Ends the table for a host and leaves it for a player who joined. Pending join clients are told
// first, while the table still exists. The interface and the players are told at the end, when the
// hosting flag is already clear, so LobbyTableChanged sends no details.
bool MpSystem::LobbyEndGameCB()
{
    if (!LobbyIsLoggedIn())
    {
        DebugError(ENG_FN, "Not logged in");
        return false;
    }
    if (m_state != MPS_STATE_IDLE)
    {
        DebugError(ENG_FN, "State is %d", m_state.load());
        return false;
    }
    if (!m_lobbyHosting && !m_lobbyJoining)
    {
        DebugError(ENG_FN, "Have not created or joined a game");
        return false;
    }
    MPS_LOBBY_NOTE("%s:Lobby > Ending game.", m_name);
    LobbyRemoveAllJoinClients(BWS_JOIN_RESULT_ENDED);
    if (m_lobbyHosting)
    {
        BWsLobbyEndGameMsg end;
        memset(&end, 0, sizeof(end));
        end.userId = m_userInfo->userId;
        end.tableId = m_tableId;
        // The name has to be copied before LobbyExit, which clears the table.
        EngSafeStrcpy(end.name, m_lobbyGame.name, sizeof(end.name));
        EngUInt8 msg[MPS_END_GAME_MSG_SIZE];
        MpSystemMsgWrite(end, msg, sizeof(msg));
        // A failed send is only logged. Our side of the table is ended all the same.
        if (!SendMessageToServer(msg, sizeof(msg))) DebugError(ENG_FN, "Could not send message to BWS.");
        LobbyExit(BWS_JOIN_RESULT_ENDED);
    }
    else if (m_lobbyJoining)
    {
        // Disconnecting here passes on the reason; LobbyResetGame on its own would disconnect with
        // result 0. Unlike LobbyExit, this branch keeps the games list.
        LobbyDisconnectAll(BWS_JOIN_RESULT_ENDED);
        LobbyResetGame();
        m_lobbyJoining = 0;
    }
    else
        LobbyExit(BWS_JOIN_RESULT_ENDED);
    InterfaceUpdateButtons(0);
    LobbyTableChanged();
    LobbyGamesListChanged();
    SendPlayersDetails();
    return true;
}

// Drops the connections, the table and its flags but keeps the games list and the other requests.
// Only a waiting start is removed, because it was meant for the table that is now gone. It does
// not publish; callers or the end of the tick do that.
void MpSystem::LobbyResetGame()
{
    LobbyDisconnectAll(0);
    memset(&m_lobbyGame, 0, sizeof(m_lobbyGame));
    m_lobbyHosting = 0;
    m_lobbyJoining = 0;
    m_lobbyStarting = 0;
    m_lobbyRequests.start = false;
}

// The full way out: beyond what LobbyResetGame clears, the games list, the requests already taken
// and the join state go too, and the result is published. The result code is handed to the
// disconnect, so that comes first.
void MpSystem::LobbyExit(int result)
{
    LobbyDisconnectAll(result);
    m_lobbyGames.clear();
    LobbyResetVars();
}

// The table's details between the host and its players.

const char* MpSystem::LobbyGetStringForExtMsgType(int subtype)
{
    switch (subtype)
    {
    case MPS_EXT_JOIN_CONNECT_1:
        return "JOIN_CONNECT_1";
    case MPS_EXT_JOIN_CONNECT_2:
        return "JOIN_CONNECT_2";
    case MPS_EXT_JOIN_CONNECT_3:
        return "JOIN_CONNECT_3";
    case MPS_EXT_JOIN_CONNECT_INVITE:
        return "JOIN_CONNECT_INVITE";
    case MPS_EXT_JOIN_CONNECT_BUSY:
        return "JOIN_CONNECT_BUSY";
    case MPS_EXT_WANT_GAME_DETAILS:
        return "WANT_GAME_DETAILS";
    case MPS_EXT_GAME_DETAILS:
        return "GAME_DETAILS";
    case MPS_EXT_START_GAME:
        return "START_GAME";
    case MPS_EXT_MP_GAME_MSG:
        return "MP_GAME_MSG";
    default:
        DebugError(ENG_FN, "(%s) Unknown External Message <%d>", m_name, subtype);
        return "(unknown external message)";
    }
}

// Puts our ids and the subtype in front of the payload. The payload must not bring a head of its
// own. With a null payload the length is ignored and the head is sent alone.
bool MpSystem::LobbySendExternalMessageToPeer(const MpBasePeerID* peerId, int subtype, const void* payload,
                                              unsigned length)
{
    if (!peerId || !MpBaseIsPeerIDOk(peerId))
    {
        DebugError(ENG_FN, "(%s) No peer.", m_name);
        return false;
    }
    std::vector<EngUInt8> msg(MPS_EXTERNAL_HEAD_SIZE + (payload ? length : 0));
    BWsExternalMsg head;
    head.subtype = (EngUInt8)subtype;
    head.tableId = m_tableId;
    head.userId = m_userInfo ? m_userInfo->userId : 0;
    MpSystemMsgWrite(head, msg.data(), (unsigned)msg.size());
    if (payload && length) memcpy(msg.data() + MPS_EXTERNAL_HEAD_SIZE, payload, length);
    if (!MpBaseSendMessageFromPeerToPeer(&m_peer, peerId, msg.data(), (unsigned)msg.size(), 1, 0))
    {
        DebugError(ENG_FN, "(%s) Could not message [%s].", m_name, LobbyGetStringForExtMsgType(subtype));
        return false;
    }
    return true;
}

// Checks a table before the host sends it and after a player receives it. We must appear exactly
// once and nobody in our player list more than once. With strict set, a player missing from that
// list fails the check; otherwise it gives only a warning, since the host may know somebody we
// have not been told of yet.
bool MpSystem::LobbyCheckGameCompactMessageOk(const _MpSystemLobbyGameCompact* compact, bool strict)
{
    if (!compact)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    if (compact->numPlayers < 1 || compact->numPlayers > MPS_LOBBY_MAX_GAME_PLAYERS)
    {
        // The precision of 31 limits how much of the name is read, so it need not end in a zero. A
        // type of 0 is shown as a blank to keep a zero character out of the log.
        DebugError(ENG_FN, "Invalid game details received [%.31s][%d][%c]", compact->name, (int)compact->numPlayers,
                   compact->type ? compact->type : ' ');
        return false;
    }
    // Counted by place in the player list, so m_numPlayers must not exceed MPS_MAX_PLAYERS.
    int counted[MPS_MAX_PLAYERS] = {};
    int ourselves = 0;
    for (int k = 0; k < compact->numPlayers; k++)
    {
        const _MpSystemLobbyGameCompactPlayer& p = compact->players[k];
        if (m_userInfo && p.tableId == m_tableId && p.userId == m_userInfo->userId)
        {
            ourselves++;
            MPS_LOBBY_NOTE("%s:Lobby > GAME_DETAILS: Player %d: [ Me (%u:%u) ]", m_name, k, (unsigned)p.tableId,
                           (unsigned)p.userId);
            continue;
        }
        bool found = false;
        for (int i = 0; i < m_numPlayers; i++)
            if (m_players[i].tableId == p.tableId && m_players[i].userId == p.userId)
            {
                counted[i]++;
                found = true;
                MPS_LOBBY_NOTE("%s:Lobby > GAME_DETAILS: Player %d: [ %s (%u:%u) ]", m_name, k, m_players[i].userName,
                               (unsigned)p.tableId, (unsigned)p.userId);
            }
        if (found) continue;
        if (strict)
        {
            DebugError(ENG_FN, "(%s) Cannot find game details player %u>%u in player list", m_name, (unsigned)p.tableId,
                       (unsigned)p.userId);
            return false;
        }
        MPS_LOBBY_WARN("%s:Lobby > GAME_DETAILS: Player %d: (%u:%u) not in list", m_name, k, (unsigned)p.tableId,
                       (unsigned)p.userId);
    }
    // Zero means that the table does not include us, and two or more that it is inconsistent.
    // Either way we could not tell which entry is ours.
    if (ourselves != 1)
    {
        DebugError(ENG_FN, "We appear %d times in game details", ourselves);
        return false;
    }
    for (int i = 0; i < m_numPlayers; i++)
        if (counted[i] > 1)
        {
            DebugError(ENG_FN, "Player %d [%u>%u] appears %d times in game details", i, (unsigned)m_players[i].tableId,
                       (unsigned)m_players[i].userId, counted[i]);
            return false;
        }
    return true;
}

// Packs the table into its form for sending. Unused entries stay zero because of the memset. Peer
// ids are left out, as each receiver looks them up in its own player list.
_MpSystemLobbyGameCompact MpSystem::LobbyMakeCompact()
{
    _MpSystemLobbyGameCompact compact;
    memset(&compact, 0, sizeof(compact));
    EngSafeStrcpy(compact.name, m_lobbyGame.name, sizeof(compact.name));
    compact.type = m_lobbyGame.type;
    compact.numPlayers = (EngUInt16)m_lobbyGame.numPlayers;
    for (int k = 0; k < m_lobbyGame.numPlayers && k < MPS_LOBBY_MAX_GAME_PLAYERS; k++)
    {
        compact.players[k].tableId = m_lobbyGame.players[k].tableId;
        compact.players[k].userId = m_lobbyGame.players[k].userId;
        compact.players[k].status = (EngUInt8)m_lobbyGame.players[k].status;
        compact.players[k].joinResult = (EngUInt8)m_lobbyGame.players[k].joinResult;
    }
    return compact;
}

// The index is a place in the player list, not in the table; the table entry is looked up from the
// ids. Returns false without sending if we do not host, the player has no usable peer id or our
// own table fails the strict check.
bool MpSystem::LobbySendGameDetailsToClient(int playerListIndex)
{
    if (!LobbyIsLoggedIn())
    {
        DebugError(ENG_FN, "Not logged in");
        return false;
    }
    if (!m_lobbyHosting || !m_lobbyGame.hosting || m_lobbyGame.numPlayers < 1 ||
        m_lobbyGame.players[0].status != MPS_GP_HOSTING)
    {
        DebugError(ENG_FN, "Not hosting game");
        return false;
    }
    if (playerListIndex < 0 || playerListIndex >= m_numPlayers)
    {
        DebugError(ENG_FN, "Opp not int players list [%d,%d]", playerListIndex, m_numPlayers);
        return false;
    }
    const _MpSystemPlayerList& p = m_players[playerListIndex];
    const int gp = LobbyGetPlayerNumberInLobbyGame(p.tableId, p.userId, true);
    if (gp < 0 || !MpBaseIsPeerIDOk(&m_lobbyGame.players[gp].peerId))
    {
        MPS_LOBBY_WARN("%s:Lobby > Game player %d not connected anymore", m_name, gp);
        return false;
    }
    const _MpSystemLobbyGameCompact compact = LobbyMakeCompact();
    if (!LobbyCheckGameCompactMessageOk(&compact, true))
    {
        DebugError(ENG_FN, "Game compact message to be sent is not ok.");
        return false;
    }
    EngUInt8 msg[MPS_GAME_DETAILS_MSG_SIZE];
    MpSystemMsgWriteGameDetails(BWsExternalMsg{MPS_EXT_GAME_DETAILS, m_tableId, m_userInfo->userId}, compact, msg,
                                sizeof(msg));
    // The details were written with a head in front, but the send call adds its own. So only the
    // part after the head is passed on, otherwise the receiver would get two heads and a wrong
    // size.
    return LobbySendExternalMessageToPeer(&m_lobbyGame.players[gp].peerId, MPS_EXT_GAME_DETAILS,
                                          msg + MPS_EXTERNAL_HEAD_SIZE, MPS_GAME_COMPACT_SIZE);
}

// First removes players who are no longer known, then sends the table to the connected ones.
// Callers must therefore not keep entry numbers or pointers into the table across this call.
bool MpSystem::LobbySendGameDetailsToAllClients()
{
    if (!m_lobbyHosting || !m_lobbyGame.hosting)
    {
        DebugError(ENG_FN, "Not hosting");
        return false;
    }
    for (int k = 0; k < m_lobbyGame.numPlayers;)
    {
        const _MpSystemLobbyGamePlayer& gp = m_lobbyGame.players[k];
        if (gp.userId && LobbyIsPlayerKnown(gp.tableId, gp.userId))
        {
            k++;
            continue;
        }
        // Closes the gap and keeps the order. With 4 players and entry 1 gone, 4 - 1 - 1 = 2
        // entries move down, the count becomes 3 and entry 3 is cleared. k stays at 1, since that
        // place now holds a player who has not been tested.
        memmove(&m_lobbyGame.players[k], &m_lobbyGame.players[k + 1],
                sizeof(m_lobbyGame.players[0]) * (size_t)(m_lobbyGame.numPlayers - k - 1));
        m_lobbyGame.numPlayers--;
        memset(&m_lobbyGame.players[m_lobbyGame.numPlayers], 0, sizeof(m_lobbyGame.players[0]));
    }
    if (m_lobbyGame.numPlayers < 1)
    {
        MPS_LOBBY_NOTE("%s:Lobby > No game players anymore.", m_name);
        // Ending the table calls LobbyTableChanged, but by then the hosting flag is clear, so this
        // method is not entered again from there.
        LobbyEndGameCB();
        return false;
    }
    bool ok = true;
    // Starts at 1 because entry 0 is the host, who has the table already. Players who are still
    // being invited or are connecting get nothing until their status is connected.
    for (int k = 1; k < m_lobbyGame.numPlayers; k++)
    {
        const _MpSystemLobbyGamePlayer& gp = m_lobbyGame.players[k];
        if (gp.status != MPS_GP_CONNECTED) continue;
        const int index = GetPlayerNumberFromIDs(gp.tableId, gp.userId, 1, false);
        if (index < 0)
        {
            MPS_LOBBY_WARN("%s:Lobby > Could not get player num for GP %d", m_name, k);
            continue;
        }
        // A failure for one player does not keep the details from the others; it only makes the
        // result false.
        if (!LobbySendGameDetailsToClient(index)) ok = false;
    }
    return ok;
}

// A joined player replaces its table with the one the host describes. A message at the wrong time,
// of the wrong size or from somebody else is ignored and the table kept, but a description from
// the host that fails the check resets the table.
bool MpSystem::LobbyProcessIncomingGameDetails(const MpBasePeerID* from, const EngUInt8* data, unsigned length)
{
    if (!LobbyIsLoggedIn())
    {
        DebugError(ENG_FN, "Not logged in");
        return false;
    }
    if (!m_lobbyJoining || m_lobbyGame.numPlayers < 1 || m_lobbyGame.players[0].status != MPS_GP_HOSTING)
    {
        DebugError(ENG_FN, "Problem in lobby game.");
        return false;
    }
    if (length != MPS_GAME_DETAILS_MSG_SIZE)
    {
        DebugError(ENG_FN, "Invalid data size");
        return false;
    }
    // Only the table's host describes the table.
    if (!from || !MpBaseArePeerIDsTheSame(from, &m_lobbyGame.players[0].peerId))
    {
        MPS_LOBBY_WARN("%s:Lobby > Ignoring GAME_DETAILS from a player who is not the host.", m_name);
        return false;
    }
    BWsExternalMsg head;
    _MpSystemLobbyGameCompact compact;
    MpSystemMsgReadGameDetails(data, length, &head, &compact);
    // This check also proves that the player count lies between 1 and the size of the array, which
    // the copying loop below depends on.
    if (!LobbyCheckGameCompactMessageOk(&compact, false))
    {
        DebugError(ENG_FN, "Game compact message received is not ok.");
        LobbyResetGame();
        SendPlayersDetails();
        return false;
    }
    EngSafeStrcpy(m_lobbyGame.name, compact.name, sizeof(m_lobbyGame.name));
    m_lobbyGame.numPlayers = compact.numPlayers;
    m_lobbyGame.type = compact.type;
    for (int k = 0; k < compact.numPlayers; k++)
    {
        const _MpSystemLobbyGameCompactPlayer& p = compact.players[k];
        _MpSystemLobbyGamePlayer& gp = m_lobbyGame.players[k];
        gp.tableId = p.tableId;
        gp.userId = p.userId;
        gp.status = p.status;
        gp.joinResult = p.joinResult;
        // The message has no peer ids, so they come from our own player list. A player we do not
        // find there keeps the peer id already in the entry.
        if (const _MpSystemPlayerList* listed = GetPlayerFromIDs(p.tableId, p.userId, 1, false))
            MpBaseSetPeerIDFromGuid(&gp.peerId, listed->guid);
    }
    LobbyTableChanged();
    MPS_LOBBY_NOTE("%s:Lobby > Received GAME_DETAILS from host.", m_name);
    return true;
}

// Only notes the wish and its time; LobbyTickSteps sends the request once we are joined and idle.
// Calling it again before that moves the time and still leads to one request.
void MpSystem::LobbyWantGameDetails(bool later)
{
    m_lobbyWantDetails = 1;
    m_lobbyWantDetailsTime = Now() + (later ? MPS_GAME_DETAILS_DELAY : 0.0);
}

// Lookups.

int MpSystem::LobbyGetPlayerNumForLobbyGamePlayerNum(int gp)
{
    if (gp < 0 || gp >= m_lobbyGame.numPlayers)
    {
        DebugError(ENG_FN, "Bad player num %d", gp);
        return -1;
    }
    const _MpSystemLobbyGamePlayer& p = m_lobbyGame.players[gp];
    const int index = p.userId ? GetPlayerNumberFromIDs(p.tableId, p.userId, 1, false) : -1;
    if (index < 0) DebugError(ENG_FN, "Player %d not in players list", gp);
    return index;
}

int MpSystem::LobbyGetCurrentGameHostsPlayerNumber()
{
    if (m_lobbyGame.numPlayers < 1)
    {
        DebugError(ENG_FN, "No players in game");
        return -1;
    }
    const _MpSystemLobbyGamePlayer& host = m_lobbyGame.players[0];
    const int index = host.userId ? GetPlayerNumberFromIDs(host.tableId, host.userId, 1, false) : -1;
    if (index < 0)
        DebugError(ENG_FN, "Cannot find host %u>%u in player list", (unsigned)host.tableId, (unsigned)host.userId);
    return index;
}

// Returns the place in the table or -1. Place 0 is a valid answer, the host, so callers must test
// for less than 0 and not for zero. The log flag silences the ordinary misses, while a user id of
// 0 is reported regardless.
int MpSystem::LobbyGetPlayerNumberInLobbyGame(EngUInt16 tableId, EngUInt16 userId, bool log)
{
    if (!userId)
    {
        DebugError(ENG_FN, "Bad user id");
        return -1;
    }
    if (!m_lobbyHosting && !m_lobbyJoining)
    {
        if (log) DebugError(ENG_FN, "No lobby game.");
        return -1;
    }
    for (int k = 0; k < m_lobbyGame.numPlayers; k++)
        if (m_lobbyGame.players[k].tableId == tableId && m_lobbyGame.players[k].userId == userId) return k;
    if (log) DebugError(ENG_FN, "Player [%u:%u] not found in lobby game.", (unsigned)tableId, (unsigned)userId);
    return -1;
}

// Finds our entry by our own ids and accepts any place. LobbyGetOurGamePlayerNumberInCurrentGame
// also checks that the place fits our role.
int MpSystem::LobbyGetOurPlayerNumberInLobbyGame(bool log)
{
    if (!m_userInfo)
    {
        DebugError(ENG_FN, "No info.");
        return -1;
    }
    if (!m_lobbyHosting && !m_lobbyJoining)
    {
        DebugError(ENG_FN, "No lobby game.");
        return -1;
    }
    for (int k = 0; k < m_lobbyGame.numPlayers; k++)
        if (m_lobbyGame.players[k].tableId == m_tableId && m_lobbyGame.players[k].userId == m_userInfo->userId)
            return k;
    if (log)
        DebugError(ENG_FN, "Out player [%u:%u] was not found in lobby game.", (unsigned)m_tableId,
                   (unsigned)m_userInfo->userId);
    return -1;
}

int MpSystem::LobbyGetOurGamePlayerNumberInCurrentGame(bool log)
{
    if (!m_lobbyHosting && !m_lobbyJoining)
    {
        DebugError(ENG_FN, "(%s) Did not join or create a game", m_name);
        return -1;
    }
    if (!m_userInfo)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return -1;
    }
    for (int k = 0; k < m_lobbyGame.numPlayers; k++)
    {
        if (m_lobbyGame.players[k].tableId != m_tableId || m_lobbyGame.players[k].userId != m_userInfo->userId)
            continue;
        // A host must be in entry 0 and a joined player must not be. Found at place 2 while
        // hosting, we return -1 and not 2, so callers do not work on a table that contradicts our
        // role.
        if (m_lobbyHosting && k != 0)
        {
            DebugError(ENG_FN, "(%s) Found ourself not as host", m_name);
            return -1;
        }
        if (m_lobbyJoining && k == 0)
        {
            DebugError(ENG_FN, "(%s) Found ourself as host", m_name);
            return -1;
        }
        return k;
    }
    if (log) DebugError(ENG_FN, "(%s) Could not find ourself in game", m_name);
    return -1;
}

// Points into m_lobbyGame, so it is good only until the table is reset, refilled by the host or
// closed up after a player left.
_MpSystemLobbyGamePlayer* MpSystem::LobbyGetOurGamePlayer(bool log)
{
    const int k = LobbyGetOurGamePlayerNumberInCurrentGame(log);
    return k < 0 ? nullptr : &m_lobbyGame.players[k];
}

// Looks just at the table's entries and not at the hosting or joining flags; a reset table has no
// players and gives null. Both ids must be set, since 0 would match an empty entry. The pointer
// has the same short life as the one above.
_MpSystemLobbyGamePlayer* MpSystem::LobbyGetCurrentGamePlayerFromIDs(EngUInt16 tableId, EngUInt16 userId, bool log)
{
    if (!tableId || !userId)
    {
        DebugError(ENG_FN, "(%s) Invalid ids [%u][%u]", m_name, (unsigned)tableId, (unsigned)userId);
        return nullptr;
    }
    for (int k = 0; k < m_lobbyGame.numPlayers; k++)
        if (m_lobbyGame.players[k].tableId == tableId && m_lobbyGame.players[k].userId == userId)
            return &m_lobbyGame.players[k];
    if (log)
        DebugError(ENG_FN, "(%s) Could not find player %u>%u in game", m_name, (unsigned)tableId, (unsigned)userId);
    return nullptr;
}
