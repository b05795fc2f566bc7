// The lobby client's life, set-up, queries, sending, interface block and logout.
#include "MpSystem.h"

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "EngDebug.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "EngProgram.h"
#include "MpSystemNPCDebugInterface.h"
#include "NatPunchthrough.h"
#include "PlatClock.h"

namespace
{
// Atomic, so one thread can switch it while another reads it without a lock.
std::atomic<bool> g_casualGamesAvailable{true};

// A whole port number of 1 to 65535 from a setting's text, or 0.
EngUInt16 ParsePort(const char* text)
{
    if (!text || !*text) return 0;
    char* end = nullptr;
    const long value = strtol(text, &end, 10);
    // Anything after the digits or out of range spoils the whole text: "4000" gives 4000, while
    // "4000x", "0" and "70000" give 0. Callers can therefore treat 0 as "no port".
    if (*end || value < 1 || value > 65535) return 0;
    return (EngUInt16)value;
}

// CRIBBAGE_LOBBY_SERVER split into its dotted address and its port (0 when none).
bool ReadLobbySetting(char* address, int size, EngUInt16* port)
{
    // Both outputs are emptied first, so an unset variable leaves an empty address and port 0.
    address[0] = 0;
    *port = 0;
    const char* setting = getenv("CRIBBAGE_LOBBY_SERVER");
    if (!setting || !*setting) return false;
    char text[64];
    EngSafeStrcpy(text, setting, sizeof(text));
    if (char* colon = strchr(text, ':'))
    {
        *colon = 0;
        *port = ParsePort(colon + 1);
        // Once there is a colon a valid port must follow it; otherwise the address in front is
        // refused as well.
        if (!*port) return false;
    }
    // Parsed as a test: the NetSystemAddress is thrown away and the text itself is copied out once
    // it is known to parse and to fit with its terminator.
    NetSystemAddress check;
    if (strlen(text) >= (size_t)size || !check.FromString(text, 0)) return false;
    EngSafeStrcpy(address, text, size);
    return true;
}
} // namespace

void MpSystemSetCasualGamesAvailable(bool available)
{
    g_casualGamesAvailable = available;
}
bool MpSystemAreCasualGamesAvailable()
{
    return g_casualGamesAvailable;
}
bool MpSystemAreCasualGamesRated()
{
    return false;
}
bool MpSystemAreOnlyCompetitiveGamesRated()
{
    // Casual games are reported as unrated above, so this is true whether or not they are
    // available.
    return !MpSystemAreCasualGamesAvailable() || !MpSystemAreCasualGamesRated();
}

const char* MpSystemGetDefaultLobbyServer()
{
    // The buffer belongs to the calling thread and is rewritten by its next call, so a caller who
    // needs the address for longer must copy it. An empty string means that no usable server is
    // set.
    thread_local char address[MPS_SERVER_IP_SIZE];
    EngUInt16 port;
    if (!ReadLobbySetting(address, sizeof(address), &port)) address[0] = 0;
    return address;
}

EngUInt16 MpSystemGetLobbyServerPort()
{
    char address[MPS_SERVER_IP_SIZE];
    EngUInt16 port;
    // Both tests matter: a refused address may already have left a port behind, and an accepted
    // address without a port leaves 0. Either case uses the default.
    if (ReadLobbySetting(address, sizeof(address), &port) && port) return port;
    return MPS_LOBBY_SERVER_PORT;
}

EngUInt16 MpSystemGetFacilitatorPort()
{
    // ParsePort takes the null that getenv returns for an unset variable, so unset and malformed
    // both come out as 0 and give the default.
    const EngUInt16 port = ParsePort(getenv("CRIBBAGE_FACILITATOR_PORT"));
    return port ? port : MPS_FACILITATOR_PORT;
}

// The bracketed forms start with a space so that they can be appended straight to a name. The test
// type gives an empty string without an error, even with report set; an unknown type gives the
// same string and is logged if asked.
const char* MpSystem_GetGameTypeAsString(int type, bool brackets, bool report)
{
    switch (type)
    {
    case MPS_GAME_TYPE_OLD:
        return brackets ? " (Old)" : "Old";
    case MPS_GAME_TYPE_COMPETITIVE:
        return brackets ? " (Competitive)" : "Competitive";
    case MPS_GAME_TYPE_CASUAL:
        return brackets ? " (Casual)" : "Casual";
    case MPS_GAME_TYPE_PRIVATE:
        return brackets ? " (Private)" : "Private";
    case MPS_GAME_TYPE_LOCAL:
        return brackets ? " (Local)" : "Local";
    default:
        if (report && type != MPS_GAME_TYPE_TEST) DebugError(ENG_FN, "Invalid game type %d.", type);
        return "";
    }
}

// The members get plain values before the two resets at the end, because those read some of them:
// ResetVars looks at m_oldLogin, m_verbose and m_peer.peer, and ResetStates at m_userInfo.
// MPS_STATE_UNSET lasts just until ResetControlVars sets the disconnected state.
MpSystem::MpSystem(const char* name, char oldLogin, int verbose, char lobbyVerbose, char lobbyPeerVerbose)
    : m_mutex(MPS_MUTEX_TIMEOUT)
{
    EngSafeStrcpy(m_name, name && name[0] ? name : "MpS", sizeof(m_name));
    m_oldLogin = oldLogin;
    m_verbose = verbose;
    m_lobbyVerbose = lobbyVerbose;
    m_lobbyPeerVerbose = lobbyPeerVerbose;
    m_tableId = 0;
    m_loggedIn = 0;
    m_onLobbyScreen = 0;
    m_lastKeepAlive = 0;
    memset(m_loginMsg, 0, sizeof(m_loginMsg));
    m_news = nullptr;
    m_customKind = 0;
    for (char*& text : m_customTexts)
        text = nullptr;
    m_loginAttempts = 0;
    m_serverAddressBuffer[0] = 0;
    m_peer.peer = nullptr;
    m_peer.kind = 0;
    MpBaseResetPeerID(&m_serverID);
    m_natClient = nullptr;
    m_natDebug = nullptr;
    m_state = MPS_STATE_UNSET;
    m_loginResult = 0;
    m_asleep = 0;
    m_listFetched = 0;
    m_nextListFetch = 0;
    m_lastTickResult = 0;
    m_numPlayers = 0;
    memset(m_players, 0, sizeof(m_players));
    m_lobbyStarting = m_lobbyJoining = m_lobbyHosting = m_lobbyRequestPending = m_lobbyReadyToStart = 0;
    m_lobbyRequestDeadline = 0;
    memset(&m_lobbyGame, 0, sizeof(m_lobbyGame));
    memset(&m_lobbyGameShown, 0, sizeof(m_lobbyGameShown));
    memset(&m_lobbyRequest, 0, sizeof(m_lobbyRequest));
    memset(&m_lobbyRequestShown, 0, sizeof(m_lobbyRequestShown));
    memset(&m_lobbyShown, 0, sizeof(m_lobbyShown));
    memset(m_lobbyJoinClients, 0, sizeof(m_lobbyJoinClients));
    m_lobbyNumJoinClients = 0;
    m_lobbyConnectedGame = nullptr;
    m_lobbyGamesDirty = false;
    m_userInfo = nullptr;
    m_lobbyStatus = MPS_LOBBY_STATUS_NONE;
    m_errorText[0] = 0;
    m_versionTooOld = 0;
    ResetVars();
    ResetControlVars();
}

// The order matters. Exit needs m_userInfo to log the user out, so it runs before ResetControlVars
// clears that pointer, and the peer is destroyed before ResetVars, which merely forgets a peer and
// would leave it running.
MpSystem::~MpSystem()
{
    LobbyExit(0);
    Exit(true);
    ResetControlVars();
    ExitAndDestroyPeer();
    ResetVars();
}

double MpSystem::Now() const
{
    return PlatClockNowSeconds();
}

void MpSystem::ResetVars()
{
    m_tableId = 0;
    m_loggedIn = 0;
    m_onLobbyScreen = 0;
    m_lastKeepAlive = 0;
    PlayerListClear();
    m_serverAddressBuffer[0] = 0;
    memset(m_loginMsg, 0, sizeof(m_loginMsg));
    if (m_oldLogin)
        for (int i = 0; i < 10; i++)
            DebugError(ENG_FN, "Mps> Should not use old network system.");
    // The peer, its ids and the NAT objects change together under m_mutex. If the lock cannot be
    // had in time, they are left as they are and the rest of the reset goes on.
    if (m_mutex.Lock())
    {
        m_loginAttempts = 0;
        // A peer still here belongs to someone else by now: forget it, and
        // the plug-in riding on it, without stopping either.
        if (m_peer.peer) m_peer.peer->SetReceiveWaker(nullptr);
        MpBaseResetPeer(&m_peer);
        MpBaseResetPeerID(&m_serverID);
        m_natClient = nullptr;
        m_natDebug = nullptr;
        m_mutex.Unlock();
    }
    // Does nothing while m_userInfo is null, as it is when the constructor comes through here.
    ResetStates(false, true);
    LobbyResetVars();
    if (m_verbose) DebugNote("%s:MpS > Reset vars", m_name);
}

void MpSystem::ResetControlVars()
{
    m_userInfo = nullptr;
    m_state = MPS_STATE_DISCONNECTED;
    m_lobbyStatus = MPS_LOBBY_STATUS_NONE;
    m_listFetched = 0;
    m_nextListFetch = 0;
    m_loginResult = 0;
    m_asleep = 0;
    m_errorText[0] = 0;
    m_versionTooOld = 0;

    // The block is shared with the code that takes snapshots, so it is emptied under the lock. The
    // flags are stored directly instead of through Raise, which would mark the block as changed
    // and wake the main loop.
    std::lock_guard<std::mutex> guard(m_lobbyLock);
    _MpSystemInterfaceBlock& b = m_interface;
    b.buttonsValue = 0;
    b.brightValue = 0;
    b.brightImmediate = 0;
    b.statusText[0] = 0;
    memset(b.listTexts, 0, sizeof(b.listTexts));
    b.numListTexts = 0;
    b.messageTitle[0] = 0;
    b.messageText[0] = 0;
    for (std::atomic<EngUInt8>* flag :
         {&b.clearRequestState, &b.layOut, &b.updateButtons, &b.statusTextChanged, &b.playersListChanged,
          &b.gamesListChanged, &b.gameDetailsChanged, &b.listTextsChanged, &b.showMessage, &b.close, &b.turnOffMessage,
          &b.bright, &b.changed})
        flag->store(0);
    // Taken with the next change.
    b.reinitialise.store(1);
}

// With logout the lobby status and the state drop to disconnected; with clearList the player list
// and its fetch timing start afresh. All of it depends on m_userInfo, so callers that clear the
// pointer do so after this call.
void MpSystem::ResetStates(bool logout, bool clearList)
{
    if (!m_userInfo) return;
    if (logout)
    {
        m_lobbyStatus = MPS_LOBBY_STATUS_NONE;
        m_state = MPS_STATE_DISCONNECTED;
    }
    if (clearList)
    {
        m_listFetched = 0;
        m_nextListFetch = 0;
        PlayerListClear();
    }
    if (m_lobbyStatus > 1)
    {
        m_lobbyStatus = MPS_LOBBY_STATUS_FREE;
        m_state = MPS_STATE_IDLE;
    }
    InterfaceResetRequestState();
    if (logout) m_nextListFetch = 0;
}

// Logs out only a user whose lobby status is free or busy on a live, logged-in peer. The user info
// is forgotten in either case, and the close request still gets through because InterfaceClose
// does not ask for it.
void MpSystem::Exit(bool closeInterface)
{
    if (IsUserLoggedIn()) LogoutUser();
    m_userInfo = nullptr;
    if (closeInterface) InterfaceClose();
    if (m_verbose) DebugNote("%s:MpS > Exit() Done.", m_name);
}

// Logout and lobby exit come first, while there is still a peer for them to work with. Without the
// mutex the peer is not touched.
void MpSystem::ExitAndDestroyPeer()
{
    Exit(true);
    LobbyExit(0);
    FreeLoginMessages();
    if (!m_mutex.Lock()) return;
    m_loggedIn = 0;
    MpBaseResetPeerID(&m_serverID);
    if (MpBaseIsPeerOk(&m_peer))
    {
        // The NAT plug-in has to be detached while the peer still exists, so it goes before the
        // peer does.
        DeleteNatClient();
        MpBaseSafelyDestroyPeer(&m_peer);
    }
    m_mutex.Unlock();
}

void MpSystem::DeleteNatClient()
{
    // The peer holds a pointer to the plug-in, so it is detached before the delete. Deleting null
    // does nothing, and clearing both pointers makes a second call harmless.
    if (m_natClient && m_peer.peer) m_peer.peer->DetachPlugin(m_natClient);
    delete m_natClient;
    delete m_natDebug;
    m_natClient = nullptr;
    m_natDebug = nullptr;
}

// Takes over the caller's user info by pointer, not as a copy, so the structure must stay alive
// until m_userInfo is cleared. The required fields are checked in turn, and the first one missing
// is logged before the pointer is stored.
bool MpSystem::ControlSetup(_MpSystemUserInfo** info)
{
    if (!info || !*info)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    _MpSystemUserInfo* u = *info;
    const char* missing = nullptr;
    if (!u->loginProgramName[0])
        missing = "No login program name";
    else if (!(u->loginVersion > 0))
        missing = "No login version";
    else if (!u->netProgramName[0])
        missing = "No net program name";
    else if (!u->userName[0])
        missing = "No user name";
    else if (!u->userId)
        missing = "No user id";
    else if (!u->countryCode[0])
        missing = "No user country code";
    else if (!u->loginPort)
        missing = "No login port num";
    if (missing)
    {
        DebugError(ENG_FN, "%s", missing);
        return false;
    }
    m_userInfo = u;
    // Two zeros mean that no range was given and become 2 and 2. Otherwise the minimum must be 1
    // to 10, the maximum 2 to 10 and not below the minimum: 2 and 4 pass, while 1 and 1 or 4 and 3
    // are refused.
    if (u->minPlayers == 0 && u->maxPlayers == 0)
        u->minPlayers = u->maxPlayers = 2;
    else if (u->minPlayers < 1 || u->minPlayers > 10 || u->maxPlayers < 2 || u->maxPlayers > 10 ||
             u->maxPlayers < u->minPlayers)
    {
        DebugError(ENG_FN, "Bad num players specified: [%d,%d]", (int)u->minPlayers, (int)u->maxPlayers);
        return false;
    }
    u->setUp = 1;
    // Taken with the next change.
    std::lock_guard<std::mutex> guard(m_lobbyLock);
    m_interface.layOut.store(1);
    return true;
}

// Null is a normal answer before ControlSetup and after a logout; report decides whether it is
// logged as an error.
_MpSystemUserInfo* MpSystem::GetUserInfo(bool report)
{
    if (!m_userInfo && report) DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
    return m_userInfo;
}

bool MpSystem::IsPeerOk()
{
    return MpBaseIsPeerOk(&m_peer);
}

// The flag alone is not enough, since the peer may have gone while m_loggedIn was still set.
bool MpSystem::IsLoggedIn()
{
    return m_loggedIn && IsPeerOk();
}

// The strictest of the three checks: it wants user info, a free or busy lobby status, the login
// flag and a working peer.
bool MpSystem::IsUserLoggedIn()
{
    return m_userInfo && (m_lobbyStatus == MPS_LOBBY_STATUS_FREE || m_lobbyStatus == MPS_LOBBY_STATUS_BUSY) &&
           IsLoggedIn();
}

bool MpSystem::IsGameTypeCompetitiveOrCasualOrTest()
{
    // Asks with report set, so calling this without user info logs an error as well as returning
    // false.
    if (!GetUserInfo(true)) return false;
    const int type = m_userInfo->gameType;
    return type == MPS_GAME_TYPE_COMPETITIVE || type == MPS_GAME_TYPE_CASUAL || type == MPS_GAME_TYPE_TEST;
}

bool MpSystem::IsGameTypeCasual()
{
    if (!GetUserInfo(true)) return false;
    return m_userInfo->gameType == MPS_GAME_TYPE_CASUAL;
}

void MpSystem::UpdateLastKeepAliveTime()
{
    m_lastKeepAlive = Now();
    if (m_verbose) DebugNote("%s:MpS > Updated last keep alive time (%.1f)", m_name, m_lastKeepAlive);
}

void MpSystem::PlaySound(int soundType)
{
    // The callback is optional; without one the sound is skipped.
    if (playSoundCB.function) playSoundCB.function(playSoundCB.context, soundType);
}

const char* MpSystem::GetStateText(int state)
{
    switch (state)
    {
    case MPS_STATE_UNSET:
        return "State: UNSET";
    case MPS_STATE_DISCONNECTED:
        return "State: DISCONNECTED";
    case MPS_STATE_LOGGING_IN:
        return "State: LOGGING_IN";
    case MPS_STATE_IDLE:
        return "State: IDLE";
    case MPS_STATE_GETTING_PLAYERS_LIST:
        return "State: GETTING_PLAYERS_LIST";
    case MPS_STATE_DONE_GETTING_PLAYERS_LIST:
        return "State: DONE_GETTING_PLAYERS_LIST";
    default:
        return "?";
    }
}

const char* MpSystem::GetStateText() const
{
    return GetStateText(m_state);
}

// Sending.

bool MpSystem::SendMessageToPeer(MpBasePeer* peer, void* data, unsigned length)
{
    // A missing or dead peer returns false without an error, while bad data or a bad message
    // number is logged.
    if (!peer || !MpBaseIsPeerOk(peer)) return false;
    if (!data || !length)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    EngUInt8* bytes = (EngUInt8*)data;
    if (bytes[0] < MPBASE_FIRST_MESSAGE_ID || bytes[0] > MPBASE_LAST_MESSAGE_ID)
    {
        DebugError(ENG_FN, "Bad msg num %d.", (int)bytes[0]);
        return false;
    }
    // The message number is shifted in the caller's own buffer for the send and shifted back
    // afterwards, whether or not the send worked. The buffer must therefore be writable and must
    // not be used by another thread meanwhile, and the same message can be sent again without a
    // second shift.
    bytes[0] += MPBASE_MESSAGE_ID_OFFSET;
    const bool sent = peer->peer->Send(data, length, NET_RELIABLE_ORDERED, NetAddressOrGUID(m_serverID.guid));
    bytes[0] -= MPBASE_MESSAGE_ID_OFFSET;
    if (!sent) DebugError(ENG_FN, "(%s) Could not send message", m_name);
    return sent;
}

bool MpSystem::SendMessageToServer(void* data, unsigned length)
{
    return SendMessageToPeer(&m_peer, data, length);
}

// Sends to a plain address instead of the server's id. The address is parsed before the message
// number is shifted, so no early return leaves the buffer changed.
bool MpSystem::SendMessageToIP(void* data, unsigned length, const char* ip, EngUInt16 port)
{
    if (!IsPeerOk())
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    if (!data || !length)
    {
        DebugError(ENG_FN, "No data.");
        return false;
    }
    EngUInt8* bytes = (EngUInt8*)data;
    if (bytes[0] < MPBASE_FIRST_MESSAGE_ID || bytes[0] > MPBASE_LAST_MESSAGE_ID)
    {
        DebugError(ENG_FN, "Bad msg num %d.", (int)bytes[0]);
        return false;
    }
    NetSystemAddress target;
    if (!target.FromString(ip, port))
    {
        DebugError(ENG_FN, "Could not send message.");
        return false;
    }
    bytes[0] += MPBASE_MESSAGE_ID_OFFSET;
    const bool sent = m_peer.peer->Send(data, length, NET_RELIABLE_ORDERED, NetAddressOrGUID(target));
    bytes[0] -= MPBASE_MESSAGE_ID_OFFSET;
    if (!sent) DebugError(ENG_FN, "Could not send message.");
    return sent;
}

// Logout.

bool MpSystem::LogoutAtBrindlewoodServer(bool disconnecting, bool destroy)
{
    // Cleared before anything can fail, so IsLoggedIn is false from here on, even when the checks
    // below refuse the logout.
    m_loggedIn = 0;
    m_loginAttempts = 0;
    bool ok = true;
    if (!m_userInfo || !m_tableId || !m_userInfo->userId)
    {
        DebugError(ENG_FN, "(%s) Invalid Parameters [%d]", m_name, (int)m_tableId);
        ok = false;
    }
    else if (!IsPeerOk())
    {
        DebugError(ENG_FN, "(%s) Server not created", m_name);
        ok = false;
    }
    else if (disconnecting && destroy)
    {
        // With both flags set no message goes out and the Disconnect below ends the login. With
        // destroy false, as LogoutForStartingGame can ask, LOGOUT is sent first.
        if (m_verbose) DebugNote("%s:MpS %.2f > Not sending LOGOUT as disconnecting.", m_name, Now());
    }
    else
    {
        // The message carries the table id, so it has to be built before m_tableId is zeroed
        // below.
        EngUInt8 msg[MPS_IDS_MSG_SIZE];
        MpSystemMsgWrite(BWsLogoutMsg{m_tableId, m_userInfo->userId}, msg, sizeof(msg));
        if (SendMessageToServer(msg, sizeof(msg)))
        {
            if (m_verbose) DebugNote("%s:MpS %.2f > LOGOUT sent", m_name, Now());
        }
        else
        {
            DebugError(ENG_FN, "(%s) Could not send LOGOUT message (S)", m_name);
            ok = false;
        }
    }
    // Whatever happened above, the connection goes and the table id with it.
    m_tableId = 0;
    Disconnect(disconnecting, destroy);
    return ok;
}

// Having no user info or no table id means there is nothing to log out, which counts as success.
// Otherwise it calls the form above with both flags set, so no LOGOUT message is sent.
bool MpSystem::LogoutAtBrindlewoodServer()
{
    if (!m_userInfo || !m_tableId)
    {
        if (m_verbose) DebugNote("%s:MpS %.2f > Logout(): Already logged out.", m_name, Now());
        return true;
    }
    if (!m_userInfo->userId)
    {
        DebugError(ENG_FN, "Invalid used ID");
        return false;
    }
    return LogoutAtBrindlewoodServer(true, true);
}

void MpSystem::LogoutUser()
{
    if (m_userInfo && m_lobbyStatus != MPS_LOBBY_STATUS_NONE)
    {
        // Set before the logout and the callbacks, so a call that comes back here from one of them
        // finds the user already out and does not log out twice.
        m_lobbyStatus = MPS_LOBBY_STATUS_NONE;
        LogoutAtBrindlewoodServer(true, true);
        m_state = MPS_STATE_DISCONNECTED;
        PlaySound(MPS_SOUND_LOGOUT);
        if (userLoggedInOrOutCB.function) userLoggedInOrOutCB.function(userLoggedInOrOutCB.context, 1);
        FreeLoginMessages();
    }
    // ResetStates returns at once without user info, so it must run before the pointer is cleared.
    // It runs even if there was no login to end.
    ResetStates(true, true);
    m_userInfo = nullptr;
}

// Differs from LogoutUser in three ways: the caller chooses whether the peer is destroyed, the
// sound can be left out, and the login texts are kept. With destroyPeer false the server gets a
// LOGOUT message.
void MpSystem::LogoutForStartingGame(bool destroyPeer, bool quiet)
{
    if (m_userInfo && m_lobbyStatus != MPS_LOBBY_STATUS_NONE)
    {
        m_lobbyStatus = MPS_LOBBY_STATUS_NONE;
        LogoutAtBrindlewoodServer(true, destroyPeer);
        m_state = MPS_STATE_DISCONNECTED;
        if (!quiet) PlaySound(MPS_SOUND_LOGOUT);
        if (userLoggedInOrOutCB.function) userLoggedInOrOutCB.function(userLoggedInOrOutCB.context, 1);
    }
    ResetStates(true, true);
    m_userInfo = nullptr;
}

// Login texts.

void MpSystem::FreeLoginMessages()
{
    // The exchange takes the pointer out in one step, so two threads freeing the news at once
    // cannot both get the same text; the later one frees null, which does nothing.
    free(m_news.exchange(nullptr));
    for (char*& text : m_customTexts)
    {
        free(text);
        text = nullptr;
    }
    m_customKind = 0;
}

void MpSystem::FreeNewsText()
{
    // Frees the news alone; the custom texts and their kind stay.
    free(m_news.exchange(nullptr));
}

const char* MpSystem::GetCustomMessageText(int index) const
{
    // Indexes 0 to 2 are valid. The result may be null for an unset text and is freed by
    // FreeLoginMessages, so it must not be kept past that.
    return index >= 0 && index < 3 ? m_customTexts[index] : nullptr;
}

// The interface block.

// Callers hold m_lobbyLock. Every change for the lobby screen comes through
// here (a player in or out, a status, a message): the main loop, which may
// rest on a still screen, takes it in its next pass instead of its next look.
void MpSystem::Raise(std::atomic<EngUInt8>& flag)
{
    flag.store(1, std::memory_order_release);
    m_interface.changed.store(1, std::memory_order_release);
    EngProgramWakeMainLoop();
}

void MpSystem::InterfaceResetRequestState()
{
    // Without user info the request is dropped, not queued. The other Interface calls that test
    // m_userInfo follow the same rule.
    if (!m_userInfo) return;
    std::lock_guard<std::mutex> guard(m_lobbyLock);
    Raise(m_interface.clearRequestState);
}

void MpSystem::InterfaceUpdateButtons(int value)
{
    if (!m_userInfo) return;
    std::lock_guard<std::mutex> guard(m_lobbyLock);
    // Value and flag change under one lock, so a snapshot cannot see the flag with an older value.
    // Two calls before a snapshot leave just the later value.
    m_interface.buttonsValue = value;
    Raise(m_interface.updateButtons);
}

void MpSystem::InterfaceSetStatusText(const char* text)
{
    if (!m_userInfo) return;
    std::lock_guard<std::mutex> guard(m_lobbyLock);
    // A null text clears the status line, and that still counts as a change to show.
    EngSafeStrcpy(m_interface.statusText, text ? text : "", sizeof(m_interface.statusText));
    Raise(m_interface.statusTextChanged);
}

void MpSystem::InterfacePlayersListChanged()
{
    if (!m_userInfo) return;
    std::lock_guard<std::mutex> guard(m_lobbyLock);
    Raise(m_interface.playersListChanged);
}

void MpSystem::InterfaceGamesListChanged()
{
    if (!m_userInfo) return;
    std::lock_guard<std::mutex> guard(m_lobbyLock);
    Raise(m_interface.gamesListChanged);
}

void MpSystem::InterfaceGameDetailsChanged()
{
    if (!m_userInfo) return;
    std::lock_guard<std::mutex> guard(m_lobbyLock);
    Raise(m_interface.gameDetailsChanged);
}

void MpSystem::InterfaceAddListText(const char* name, const char* country, char platform, bool joined)
{
    if (!m_userInfo) return;
    std::lock_guard<std::mutex> guard(m_lobbyLock);
    _MpSystemInterfaceBlock& b = m_interface;
    if (b.numListTexts >= MPS_LIST_TEXTS)
    {
        memmove(&b.listTexts[0], &b.listTexts[1], sizeof(b.listTexts[0]) * (MPS_LIST_TEXTS - 1));
        b.numListTexts = MPS_LIST_TEXTS - 1;
    }
    _MpSystemListText& line = b.listTexts[b.numListTexts++];
    memset(&line, 0, sizeof(line));
    const char* n = name ? name : "";
    // A name that does not fit is cut to 16 characters plus three dots, so the reader can see that
    // it was shortened. The test is >= because the terminator needs a place too.
    if (strlen(n) >= sizeof(line.name))
        snprintf(line.name, sizeof(line.name), "%.16s...", n);
    else
        EngSafeStrcpy(line.name, n, sizeof(line.name));
    EngSafeStrcpy(line.country, country ? country : "", sizeof(line.country));
    line.platform = platform;
    line.joined = joined ? 1 : 0;
    Raise(b.listTextsChanged);
}

void MpSystem::InterfaceShowMessage(const char* title, const char* text)
{
    if (!m_userInfo) return;
    std::lock_guard<std::mutex> guard(m_lobbyLock);
    // There is one message slot, so a second message before the next snapshot replaces the first.
    EngSafeStrcpy(m_interface.messageTitle, title ? title : "", sizeof(m_interface.messageTitle));
    EngSafeStrcpy(m_interface.messageText, text ? text : "", sizeof(m_interface.messageText));
    Raise(m_interface.showMessage);
}

void MpSystem::InterfaceShowTitle(const char* title)
{
    // Takes no lock itself: InterfaceShowMessage takes m_lobbyLock, and a std::mutex must not be
    // locked twice by the same thread.
    InterfaceShowMessage(title, "");
}

// Does not ask for user info, unlike its neighbours, because Exit clears m_userInfo just before
// calling it.
void MpSystem::InterfaceClose()
{
    std::lock_guard<std::mutex> guard(m_lobbyLock);
    Raise(m_interface.close);
}

void MpSystem::InterfaceTurnOffMessage()
{
    if (!m_userInfo) return;
    std::lock_guard<std::mutex> guard(m_lobbyLock);
    Raise(m_interface.turnOffMessage);
}

void MpSystem::InterfaceSetBright(bool bright, bool immediate)
{
    if (!m_userInfo) return;
    std::lock_guard<std::mutex> guard(m_lobbyLock);
    m_interface.brightValue = bright ? 1 : 0;
    m_interface.brightImmediate = immediate ? 1 : 0;
    Raise(m_interface.bright);
}

namespace
{
EngUInt8 Take(std::atomic<EngUInt8>& flag)
{
    // Reads and clears in one step, so each raised flag is reported once.
    return flag.exchange(0) ? 1 : 0;
}
} // namespace

// Hands over the pending requests and copies of the lobby data. Each output may be null and is
// then skipped, but players and numPlayers go together. Taking requests uses them up, whereas the
// games, the tables and the players are merely copied and can be read again.
void MpSystem::InterfaceTakeSnapshot(_MpSystemInterfaceRequests* requests, std::vector<_MpSystemLobbyGame>* games,
                                     _MpSystemLobbyGame* game, _MpSystemLobbyConnectionRequest* request,
                                     _MpSystemLobbyShown* shown, _MpSystemPlayerList* players, int* numPlayers)
{
    {
        std::lock_guard<std::mutex> guard(m_lobbyLock);
        _MpSystemInterfaceBlock& b = m_interface;
        if (requests)
        {
            memset(requests, 0, sizeof(*requests));
            // If nothing was raised, the request stays all zero and the other flags are left
            // alone. That is how layOut and reinitialise, which are set without changed, wait for
            // the next real change.
            if (Take(b.changed))
            {
                _MpSystemInterfaceRequests& r = *requests;
                r.any = 1;
                r.init = Take(b.reinitialise);
                r.reset = Take(b.clearRequestState);
                r.layout = Take(b.layOut);
                r.messageOff = Take(b.turnOffMessage);
                r.buttons = Take(b.updateButtons);
                // Follows the stored button value even when updateButtons was not raised this
                // time.
                r.refreshLists = b.buttonsValue != 0;
                r.status = Take(b.statusTextChanged);
                // The text is copied whether or not its flag was up, so r.status tells whether it
                // is new. The same holds for the bright values and the message texts.
                memcpy(r.statusText, b.statusText, sizeof(r.statusText));
                r.statusText[sizeof(r.statusText) - 1] = 0;
                r.players = Take(b.playersListChanged);
                r.games = Take(b.gamesListChanged);
                r.details = Take(b.gameDetailsChanged);
                if (Take(b.listTextsChanged))
                {
                    // The count is held between 0 and MPS_LIST_TEXTS before it sizes the copy.
                    // Setting the stored count to 0 afterwards keeps the same lines from being
                    // delivered twice.
                    r.numListTexts = b.numListTexts < 0 ? 0 : std::min(b.numListTexts, MPS_LIST_TEXTS);
                    memcpy(r.listTexts, b.listTexts, sizeof(r.listTexts[0]) * (size_t)r.numListTexts);
                    b.numListTexts = 0;
                }
                r.bright = Take(b.bright);
                r.brightValue = b.brightValue;
                r.brightImmediate = b.brightImmediate;
                r.message = Take(b.showMessage);
                memcpy(r.message1, b.messageTitle, sizeof(r.message1));
                memcpy(r.message2, b.messageText, sizeof(r.message2));
                r.message1[sizeof(r.message1) - 1] = 0;
                r.message2[sizeof(r.message2) - 1] = 0;
                r.exit = Take(b.close);
            }
        }
        // Copied under the same lock as the requests, so a request and the lobby data it refers to
        // come from one moment.
        if (games) *games = m_lobbyGamesShown;
        if (game) *game = m_lobbyGameShown;
        if (request) *request = m_lobbyRequestShown;
        if (shown) *shown = m_lobbyShown;
    }
    if (players && numPlayers)
    {
        // The players have their own lock, taken after the block above has released m_lobbyLock,
        // so this function never holds both. The caller's array needs room for MPS_MAX_PLAYERS
        // entries.
        std::lock_guard<std::mutex> guard(m_playersLock);
        const int count = std::max(0, std::min(m_numPlayers, MPS_MAX_PLAYERS));
        memcpy(players, m_players, sizeof(m_players[0]) * (size_t)count);
        *numPlayers = count;
    }
}

void MpSystem::SetPlayersForTests(const _MpSystemPlayerList* players, int count)
{
    // A count outside the range is pulled in, so -3 becomes 0. A null list with a positive count
    // gives that many zeroed players.
    count = std::max(0, std::min(count, MPS_MAX_PLAYERS));
    std::lock_guard<std::mutex> guard(m_playersLock);
    memset(m_players, 0, sizeof(m_players));
    if (players && count) memcpy(m_players, players, sizeof(m_players[0]) * (size_t)count);
    m_numPlayers = count;
}

void MpSystem::SetLobbyForTests(const std::vector<_MpSystemLobbyGame>& games, const _MpSystemLobbyGame& game,
                                const _MpSystemLobbyConnectionRequest& request, const _MpSystemLobbyShown& shown)
{
    // Sets the shown copies that InterfaceTakeSnapshot hands out. No flag is raised, so a snapshot
    // returns the new data without reporting a change.
    std::lock_guard<std::mutex> guard(m_lobbyLock);
    m_lobbyGamesShown = games;
    m_lobbyGameShown = game;
    m_lobbyRequestShown = request;
    m_lobbyShown = shown;
}

// The function passed in runs with m_lobbyLock held, so it must write to the block directly; an
// Interface call from inside it would lock the same mutex again.
void MpSystem::WithInterfaceLockForTests(void (*write)(_MpSystemInterfaceBlock* block, void* context), void* context)
{
    std::lock_guard<std::mutex> guard(m_lobbyLock);
    if (write) write(&m_interface, context);
}
