// The lobby client's connection to the lobby server and its login.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "EngDebug.h"
#include "EngInternet.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "MpSystem.h"
#include "MpSystemGetIp.h"
#include "MpSystemNPCDebugInterface.h"
#include "NatPunchthrough.h"

// Appended to the web site's address by ReadServerAddressScript, which expects a bare dotted
// address and at most one line end in reply.
#define MPS_SERVER_IP_SCRIPT "/cgi-bin/mpsystem/V2/GetServerIP.cgi"
#define MPS_SERVER_IP_SCRIPT_WAIT 5
// The two waits add up in GetLocalIPAddress: 5.0 for the timed call, then up to 5.5 of polling if
// the lookup is still busy, so a login can stand here for about 10.5.
#define MPS_LOCAL_IP_WAIT 5.0
#define MPS_LOCAL_IP_EXTRA_WAIT 5.5
#define MPS_LOCAL_IP_SLEEP 0.2

namespace
{
// A heap copy of a text that must end within its field; null when it does not.
char* CopyTerminated(const EngUInt8* field, unsigned length)
{
    // The last byte of the field has to be zero, so strlen below cannot run past the field. An
    // earlier zero just shortens the copy: "ab" in a field of 4 gives 3 bytes. The copy comes from
    // malloc and is released with free.
    if (!field || !length || field[length - 1] != 0) return nullptr;
    const size_t n = strlen((const char*)field);
    char* copy = (char*)malloc(n + 1);
    if (copy) memcpy(copy, field, n + 1);
    return copy;
}

// Tells the program's own messages from the network layer's notices by id alone. Who sent the
// packet is a separate question, answered by IsFromServer.
bool IsServerAnswer(int id)
{
    return id >= NET_ID_USER_PACKET_ENUM;
}
} // namespace

// Compares the GUID, not the address, with the one ConnectToBWServer stored at its last accepted
// connection. While m_serverID is not OK, no packet matches.
bool MpSystem::IsFromServer(const NetPacket* packet) const
{
    return MpBaseIsPeerIDOk(&m_serverID) && packet->guid == m_serverID.guid;
}

// Returns 1 when accepted, -1 when refused or timed out, and 0 when the attempt could not start or
// the user info went away. It serves both the facilitator and the lobby server, and each
// acceptance overwrites m_serverID, so the lobby server has to be connected last. The login calls
// it with m_mutex held.
int MpSystem::ConnectToBWServer(const MpBaseAddress* address, const char* tag)
{
    if (!address || !tag)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return 0;
    }
    if (!IsPeerOk())
    {
        DebugError(ENG_FN, "MPeer is not ok.");
        return 0;
    }
    if (m_verbose)
        DebugNote("%s:MpS %.2f > (%s) Connecting to %s:%d ...", m_name, Now(), tag, address->ip, (int)address->port);
    if (!MpBaseConnectPeer(&m_peer, address))
    {
        DebugError(ENG_FN, "(%s:%s) Could not start the connection.", m_name, tag);
        return 0;
    }
    // Acceptance and failure count only when they come from this address, so a late answer to an
    // earlier attempt elsewhere cannot decide this one.
    NetSystemAddress target;
    target.FromString(address->ip, address->port);
    const double end = Now() + MPS_CONNECT_WAIT;
    double nextStateNote = Now() + 2.0;
    while (Now() < end)
    {
        // Empties the whole queue before sleeping. The deadline is tested between rounds, not
        // between packets.
        while (NetPacket* packet = m_peer.peer->Receive())
        {
            const int id = packet->data[0];
            const bool fromTarget = packet->systemAddress == target;
            int result = 0;
            if (id == NET_ID_CONNECTION_REQUEST_ACCEPTED && fromTarget)
            {
                // IsFromServer compares against this GUID from now on, and Disconnect uses it to
                // close the connection.
                MpBaseSetPeerIDFromGuid(&m_serverID, packet->guid);
                if (m_verbose)
                    DebugNote("%s:MpS %.2f > (%s) Connection to %s:%d accepted.", m_name, Now(), tag, address->ip,
                              (int)address->port);
                result = 1;
            }
            else if (id == NET_ID_CONNECTION_ATTEMPT_FAILED && fromTarget)
            {
                if (m_verbose)
                    DebugNote("%s:MpS %.2f > (%s) Connection to %s:%d rejected.", m_name, Now(), tag, address->ip,
                              (int)address->port);
                result = -1;
            }
            else if (id == NET_ID_NEW_INCOMING_CONNECTION || id == NET_ID_NO_FREE_INCOMING_CONNECTIONS ||
                     id == NET_ID_DISCONNECTION_NOTIFICATION || id == NET_ID_CONNECTION_LOST ||
                     id == NET_ID_REMOTE_DISCONNECTION_NOTIFICATION || id == NET_ID_REMOTE_CONNECTION_LOST ||
                     id == NET_ID_REMOTE_NEW_INCOMING_CONNECTION)
            {
                // Notices about other connections, or a lost one, do not end the wait; they are
                // logged and the loop goes on to an answer or the timeout.
                if (m_verbose) DebugNote("%s:MpS %.2f > (%s) %s.", m_name, Now(), tag, NetGetMessageName(id));
            }
            else
                DebugNoteTyped(DEBUG_NOTE_TYPE_2, "%s:MpS %.2f > (%s) Unexpected message: %s.", m_name, Now(), tag,
                               NetGetMessageName(id));
            // The packet is released before any return, which is why the outcome is kept in result
            // until here.
            m_peer.peer->DeallocatePacket(packet);
            if (result) return result;
        }
        // The user info can be cleared while this waits. Testing it once a round ends the wait
        // early instead of running to the deadline.
        if (!m_userInfo)
        {
            DebugError(ENG_FN, "(%s) No info anymore (3)", m_name);
            return 0;
        }
        if (m_verbose >= 2 && Now() >= nextStateNote)
        {
            DebugNote("%s:MpS %.2f > (%s) %s", m_name, Now(), tag, MpBaseGetPeerConnectionStateText(&m_peer));
            nextStateNote = Now() + 2.0;
        }
        EngMiscSleep(MPS_POLL_INTERVAL);
    }
    if (m_verbose) DebugNote("%s:MpS %.2f > (%s) Timeout while waiting for connect.", m_name, Now(), tag);
    // An attempt still going would refuse the next try at this address.
    m_peer.peer->CancelConnectionAttempt(target);
    // A timeout gives the same value as a refusal; the callers here only test for 1.
    return -1;
}

// With destroy the peer, the server's id and the punch-through client all go. Without it the peer
// keeps running for its next owner and this object merely forgets it. The mutex is taken inside,
// so the login code unlocks before it gets here through FailLogin.
void MpSystem::Disconnect(bool sendDisconnect, bool destroy)
{
    LobbyDisconnectAll(0);
    if (!m_mutex.Lock()) return;
    if (IsPeerOk())
    {
        if (sendDisconnect)
        {
            if (m_verbose) DebugNote("%s:MpS > Disconnecting from BwServer", m_name);
            // The GUID is read from m_serverID, so the goodbye has to come before the reset on the
            // next line.
            if (MpBaseIsPeerIDOk(&m_serverID)) MpBaseDisconnectPeer(&m_peer, NetAddressOrGUID(m_serverID.guid));
            MpBaseResetPeerID(&m_serverID);
        }
        if (!destroy)
        {
            // The peer now belongs to whoever takes it over; the punch-through
            // client served the lobby's facilitator and goes with the lobby,
            // and so does its connection there: left open, it would be lost
            // under the match when the lobby server ends.
            if (m_verbose) DebugNote("%s:MpS > Resetting peer.", m_name);
            // m_serverID was overwritten when the lobby server accepted, so the facilitator's
            // connection is found again by address: the lobby server's host with the facilitator's
            // port.
            MpBaseAddress address;
            MpBaseResetAddress(&address);
            if (m_userInfo && m_userInfo->lobbyServer &&
                MpBaseFillClientAddress(&address, m_userInfo->lobbyServer->Address, MpSystemGetFacilitatorPort()))
            {
                NetSystemAddress facilitator;
                facilitator.FromString(address.ip, address.port);
                if (m_peer.peer->GetConnectionState(NetAddressOrGUID(facilitator)) == NET_IS_CONNECTED)
                {
                    if (m_verbose) DebugNote("%s:MpS > Disconnecting from the NAT PT server", m_name);
                    MpBaseDisconnectPeer(&m_peer, NetAddressOrGUID(facilitator));
                }
            }
            DeleteNatClient();
            // The waker wakes the thread that ticks this client. Left in place, packets meant for
            // the peer's next owner would go on waking it.
            if (m_peer.peer) m_peer.peer->SetReceiveWaker(nullptr);
            // Clears this object's hold on the peer without destroying it, unlike
            // MpBaseSafelyDestroyPeer further down.
            MpBaseResetPeer(&m_peer);
            m_mutex.Unlock();
            return;
        }
        if (m_verbose) DebugNote("%s:MpS > Destroying peer.", m_name);
        // The plugin is detached while both objects still exist: the peer is destroyed next, and
        // the client itself is deleted in the destroy branch below.
        if (m_natClient) m_peer.peer->DetachPlugin(m_natClient);
        MpBaseSafelyDestroyPeer(&m_peer);
    }
    // Stands outside the peer check, so the id and the client are cleaned up even when no working
    // peer was made. LoginAtBrindlewoodServer refuses to start while an OK server id is left over.
    if (destroy)
    {
        if (m_verbose) DebugNote("%s:MpS > Deleting all.", m_name);
        MpBaseResetPeerID(&m_serverID);
        DeleteNatClient();
    }
    m_mutex.Unlock();
}

// Runs up to MPS_LOGIN_ATTEMPTS login attempts, moving m_state from DISCONNECTED through
// LOGGING_IN to IDLE, or back to DISCONNECTED on failure. It blocks until the login is decided. A
// user who is already logged in gets true, with nothing sent.
bool MpSystem::ControlLoginUser(bool sendDetails)
{
    if (!m_userInfo)
    {
        DebugError(ENG_FN, "MPSC is not setup");
        return false;
    }
    if (m_lobbyStatus > 1)
    {
        DebugError(ENG_FN, "The user is already logged in");
        return true;
    }
    if (m_state != MPS_STATE_DISCONNECTED)
    {
        DebugError(ENG_FN, "State is: %d", m_state.load());
        return false;
    }
    InterfaceShowTitle("Logging in ...");
    InterfaceSetStatusText("Logging in to server ...");
    // Set before the first attempt, so a second call during the login is turned away by the state
    // check above.
    m_state = MPS_STATE_LOGGING_IN;
    m_errorText[0] = 0;
    m_versionTooOld = 0;
    // Drops the news and custom texts of an earlier login, so a failed one does not leave old
    // texts behind.
    FreeLoginMessages();

    for (int attempt = 1; attempt <= MPS_LOGIN_ATTEMPTS; attempt++)
    {
        // The result is the table id given by the server; zero stands for failure.
        m_loginResult = LoginAtBrindlewoodServer();
        if (m_loginResult) break;
        // Another attempt only after a peer was started and the server said
        // nothing: rejections and set-up faults end the login.
        if (m_loginAttempts >= 1 && attempt < MPS_LOGIN_ATTEMPTS && m_userInfo) continue;
        m_state = MPS_STATE_DISCONNECTED;
        InterfacePlayersListChanged();
        InterfaceGamesListChanged();
        // m_errorText holds the reason left by the last attempt.
        InterfaceShowMessage("Login Failed", m_errorText);
        InterfaceSetStatusText("Login Failed");
        return false;
    }
    // The user info can disappear during the login's waits, so even a table id is not taken as
    // success without it.
    if (!m_userInfo)
    {
        DebugError(ENG_FN, "Not setup after login attempt");
        InterfaceShowMessage("Login Failed", m_errorText);
        m_state = MPS_STATE_DISCONNECTED;
        return false;
    }
    PlaySound(MPS_SOUND_LOGIN);
    if (userLoggedInOrOutCB.function) userLoggedInOrOutCB.function(userLoggedInOrOutCB.context, 0);
    InterfaceSetStatusText("Login Successful.");
    ResetStates(false, true);
    // State and lobby status are set after ResetStates, so they hold whatever the reset clears,
    // and before SendPlayersDetails and the list refreshes, which then run in the logged-in state.
    m_state = MPS_STATE_IDLE;
    m_lobbyStatus = MPS_LOBBY_STATUS_FREE;
    if (sendDetails) SendPlayersDetails();
    InterfacePlayersListChanged();
    InterfaceGamesListChanged();
    return true;
}

// Records the reason and returns 0, so a caller can fail in one statement with "return
// FailLogin(...)". Passing false leaves the peer alone: before one exists, when one was found
// already set up, or when the caller still has its own clean-up to do.
EngUInt16 MpSystem::FailLogin(const char* text, bool disconnect)
{
    EngSafeStrcpy(m_errorText, text, sizeof(m_errorText));
    m_loggedIn = 0;
    if (disconnect) Disconnect(true, true);
    return 0;
}

// Checks what the login message needs before any network work starts. The extra info may be empty;
// the program names, the user name and the country code may not.
bool MpSystem::LoginParametersOk()
{
    const _MpSystemUserInfo* u = m_userInfo;
    if (!u || u->setUp != 1 || !u->gameType || !u->lobbyServer || !u->userId || u->loginPort < MPS_MIN_LOGIN_PORT)
        return false;
    // strnlen stops at the end of the field, so a text without a terminator yields the field's
    // full size instead of a read beyond it.
    const size_t login = strnlen(u->loginProgramName, sizeof(u->loginProgramName));
    const size_t net = strnlen(u->netProgramName, sizeof(u->netProgramName));
    const size_t user = strnlen(u->userName, sizeof(u->userName));
    const size_t extra = strnlen(u->userExtraInfo, sizeof(u->userExtraInfo));
    const size_t country = strnlen(u->countryCode, sizeof(u->countryCode));
    return login >= 1 && login <= 31 && net >= 1 && net <= 31 && user >= 1 && user <= 63 && extra <= 63 &&
           country >= 1 && country <= 2;
}

// For lanOnly this is a direct lookup. Otherwise the lookup runs as a timed call and leaves its
// results in shared slots, and true means an external or local public address was found. A LAN
// address alone gives false, yet the login accepts it, because it reads the slots itself.
bool MpSystem::GetLocalIPAddress(bool lanOnly)
{
    if (lanOnly) return MpSystemGetIpLookupIntoSlots(true);
    // Remembered so that a logout or a new peer during the wait can be noticed afterwards; the
    // results then belong to a session that is gone.
    const _MpSystemUserInfo* info = m_userInfo;
    NetPeer* peer = m_peer.peer;
    // Marked busy before the call starts, or the loop below could find the flag clear before the
    // lookup had begun.
    MpSystemGetIpSetBusy(true);
    EngThreadCallFunctionWithTimeout(MpSystemGetLocalIPThread, nullptr, MPS_LOCAL_IP_WAIT, "GetLocalIP", 0);
    const double waited = Now();
    // Gives a lookup that outlived its timeout some more time. If it is still busy after that, the
    // slots are read as they are.
    while (MpSystemGetIpIsBusy() && Now() - waited < MPS_LOCAL_IP_EXTRA_WAIT)
    {
        DebugNote("[%.2f] Sleeping...", Now());
        EngMiscSleep(MPS_LOCAL_IP_SLEEP);
    }
    if (info != m_userInfo || peer != m_peer.peer)
    {
        DebugError(ENG_FN, "Possible exit during getting IP address.");
        return false;
    }
    MpSystemIpSlots slots;
    MpSystemGetIpReadSlots(&slots);
    if (!slots.external[0] && !slots.localPublic[0])
    {
        DebugError(ENG_FN, "Could not get local IPs");
        return false;
    }
    return true;
}

// Opens the connection used for NAT punch-through, on the lobby server's host but with the
// facilitator's port. It returns nothing, since the login goes on without it. m_natClient stays
// set only when a try succeeds.
void MpSystem::ConnectFacilitator()
{
    MpBaseAddress address;
    MpBaseResetAddress(&address);
    // Filled once before the loop, so the retries do not read m_userInfo again, which may be
    // cleared while they wait.
    MpBaseFillClientAddress(&address, m_userInfo->lobbyServer->Address, MpSystemGetFacilitatorPort());
    // Three tries on the first attempt, two on the second, one on the third.
    for (int attempt = m_loginAttempts - 1; attempt <= 2; attempt++)
    {
        if (m_natClient)
        {
            DebugError(ENG_FN, "Warning: NPC already created.");
            DeleteNatClient();
        }
        // Each try gets a new client, attached before connecting so that the plugin is already on
        // the peer when the connection comes up.
        m_natClient = new NatPunchthroughClient();
        m_natDebug = new MpSystemNPCDebugInterface(m_name);
        m_natClient->SetDebugInterface(m_natDebug);
        m_peer.peer->AttachPlugin(m_natClient);
        if (ConnectToBWServer(&address, "NatPT") == 1)
        {
            if (m_verbose) DebugNote("%s:MpS %.2f > Connected to NAT PT server OK.", m_name, Now());
            NetSystemAddress facilitator;
            facilitator.FromString(address.ip, address.port);
            // The port stride is worked out with the facilitator's help, so it is started only
            // once the connection stands.
            m_natClient->FindRouterPortStride(facilitator);
            return;
        }
        DebugError(ENG_FN, "(%s) Could not connect to NAT PT server [attempt:%d].", m_name, attempt);
        DeleteNatClient();
        EngMiscSleep(0.5);
    }
}

// Asks the web site for the lobby server's address and stores it for the next login attempt. On
// failure the stored address stays as it was and m_errorText gets the reason.
bool MpSystem::ReadServerAddressScript()
{
    const char* site = MpSystemGetWebSite();
    char url[512];
    snprintf(url, sizeof(url), "%s%s", site ? site : "", MPS_SERVER_IP_SCRIPT);
    char answer[1024];
    EngUInt32 length = 0;
    // Without a site the short circuit skips the request, so the bare script path in url is not
    // used.
    if (!site || !site[0] ||
        !EngInternetReadURL(url, answer, sizeof(answer), &length, nullptr, 0, "GetServerIP", MPS_SERVER_IP_SCRIPT_WAIT))
    {
        DebugError(ENG_FN, "(%s) Could not connect to get IP script", m_name);
        FailLogin("Could not get server's address", false);
        return false;
    }
    // Keeps strlen inside the buffer even if the reply filled it.
    answer[sizeof(answer) - 1] = 0;
    size_t n = strlen(answer);
    if (n < 7 || n > 16)
    {
        DebugError(ENG_FN, "(%s) Unexpected error returned from get IP script: [%lu] [%s]", m_name, (unsigned long)n,
                   answer);
        FailLogin("Unexpected error trying to get server's address.", false);
        return false;
    }
    // Takes off one line end. A reply of 16 characters without one keeps its length and fails the
    // n > 15 test below.
    if (answer[n - 1] == '\n') answer[--n] = 0;
    // Digits and dots alone are not enough ("1..2.3.4"): it must be an address.
    bool digitsAndDots = true;
    // Turns away host names and error pages, so that only a numeric address reaches FromString.
    for (size_t i = 0; i < n; i++)
        if (!(answer[i] >= '0' && answer[i] <= '9') && answer[i] != '.') digitsAndDots = false;
    NetSystemAddress check;
    if (!digitsAndDots || n > 15 || !check.FromString(answer, 0))
    {
        DebugError(ENG_FN, "(%s) Invalid server address returned: [%lu] [%s]", m_name, (unsigned long)n, answer);
        FailLogin("Invalid server address received.", false);
        return false;
    }
    EngSafeStrcpy(m_userInfo->lobbyServer->Address, answer, sizeof(m_userInfo->lobbyServer->Address));
    return true;
}

// Waits for the server's INIT_RESPONSE carrying this user's id; other packets are logged, released
// and do not end the wait. A lost connection is just logged too, so it shows up as a timeout. The
// caller holds m_mutex.
bool MpSystem::WaitForInitResponse()
{
    const double end = Now() + MPS_ANSWER_WAIT;
    while (Now() < end)
    {
        while (NetPacket* packet = m_peer.peer->Receive())
        {
            const int id = packet->data[0];
            bool done = false;
            if (!IsServerAnswer(id))
            {
                if (m_verbose) DebugNote("%s:MpS %.2f > %s", m_name, Now(), NetGetMessageName(id));
            }
            else if (!IsFromServer(packet))
                DebugError(ENG_FN, "(%s) Got unexpected messeage (IR): %d [%lu]", m_name, id - MPBASE_MESSAGE_ID_OFFSET,
                           (unsigned long)packet->length);
            else if (id - MPBASE_MESSAGE_ID_OFFSET == MPS_MSG_INIT_RESPONSE && packet->length == MPS_INIT_MSG_SIZE)
            {
                BWsInitMsg init;
                MpSystemMsgRead(packet->data, packet->length, &init);
                if (init.userId == m_userInfo->userId)
                {
                    if (m_verbose)
                        DebugNote("%s:MpS %.2f > Received INIT_RESPONSE from BwServer [id: %u]", m_name, Now(),
                                  (unsigned)init.userId);
                    // Only marks the end; the packet still has to be released below before
                    // returning.
                    done = true;
                }
                else
                    DebugError(ENG_FN, "(%s) Received unexpected INIT_RESPONSE to %u", m_name, (unsigned)init.userId);
            }
            else
                DebugError(ENG_FN, "(%s) Got unexpected messeage (IR): %d [%lu]", m_name, id - MPBASE_MESSAGE_ID_OFFSET,
                           (unsigned long)packet->length);
            m_peer.peer->DeallocatePacket(packet);
            if (done) return true;
        }
        EngMiscSleep(MPS_POLL_INTERVAL);
    }
    if (m_verbose) DebugNote("%s:MpS %.2f > Timeout while waiting for init response.", m_name, Now());
    DebugError(ENG_FN, "%s: No init response received from the server.", m_name);
    return false;
}

// Collects user info, address slots, STUN result and the peer's own identity into one message and
// sends it. It locks m_mutex itself around the send, so it is called without the lock, unlike the
// two wait methods.
bool MpSystem::SendLogin()
{
    const _MpSystemUserInfo* u = m_userInfo;
    MpSystemIpSlots slots;
    MpSystemGetIpReadSlots(&slots);
    MpSystemStunResult stun;
    MpSystemGetStunResult(&stun);

    BWsLoginMsg login;
    // Fields not filled and the tails behind short texts go out as zeros instead of stack
    // contents.
    memset(&login, 0, sizeof(login));
    login.gameType = u->gameType;
    EngSafeStrcpy(login.loginProgramName, u->loginProgramName, sizeof(login.loginProgramName));
    EngSafeStrcpy(login.netProgramName, u->netProgramName, sizeof(login.netProgramName));
    login.platform = 'W';
    login.version = MpSystemMsgVersionToThousandths(u->loginVersion);
    login.userId = u->userId;
    EngSafeStrcpy(login.userName, u->userName, sizeof(login.userName));
    login.rated = IsGameTypeCompetitiveOrCasualOrTest() ? 1 : 0;
    EngSafeStrcpy(login.extraInfo, u->userExtraInfo, sizeof(login.extraInfo));
    EngSafeStrcpy(login.country, u->countryCode, sizeof(login.country));
    login.loginPort = u->loginPort;
    // Any of these may be empty. The login has checked that at least one of the external, local
    // public and LAN addresses is set.
    EngSafeStrcpy(login.externalIp, slots.external, sizeof(login.externalIp));
    EngSafeStrcpy(login.localPublicIp, slots.localPublic, sizeof(login.localPublicIp));
    EngSafeStrcpy(login.lanIp, slots.lan, sizeof(login.lanIp));
    EngSafeStrcpy(login.stunIp, stun.ip, sizeof(login.stunIp));
    login.stunPort = stun.port;
    EngSafeStrcpy(login.gameExtra, u->gameExtraText, sizeof(login.gameExtra));
    login.extraFlag = u->extraFlag;
    const NetGUID guid = m_peer.peer->GetMyGUID();
    guid.ToString(login.guidText, sizeof(login.guidText));
    const NetSystemAddress own = m_peer.peer->GetSystemAddressFromGuid(guid);
    own.ToString(false, login.ownAddress, sizeof(login.ownAddress));
    login.ownPort = own.port;
    // Larger counts are sent as the maximum.
    login.loadCount = u->loadCount > MPS_MAX_LOAD_COUNT ? MPS_MAX_LOAD_COUNT : u->loadCount;
    if (m_verbose)
    {
        char bound[32];
        m_peer.peer->GetMyBoundAddress().ToString(true, bound, sizeof(bound));
        DebugNote("%s:MpS %.2f > GUID [%s] bound [%s] own [%s|%u]", m_name, Now(), login.guidText, bound,
                  login.ownAddress, (unsigned)login.ownPort);
        DebugNote("%s:MpS %.2f > Sending LOGIN request message to BWServer (game: %s (%s), name: %s:%u, IPS:[ %s, %s, "
                  "%s :%u ], stun: %s:%u)",
                  m_name, Now(), MpSystem_GetGameTypeAsString(u->gameType, false), u->loginProgramName, u->userName,
                  (unsigned)u->userId, login.externalIp, login.localPublicIp, login.lanIp, (unsigned)login.loginPort,
                  login.stunIp, (unsigned)login.stunPort);
    }
    MpSystemMsgWrite(login, m_loginMsg, sizeof(m_loginMsg));
    if (!m_mutex.Lock()) return false;
    const bool sent = SendMessageToServer(m_loginMsg, sizeof(m_loginMsg));
    m_mutex.Unlock();
    if (!sent) DebugError(ENG_FN, "(%s) Could not send LOGIN message", m_name);
    return sent;
}

// Keeps the news and custom texts of an accepted login, then checks whom the answer is for. On
// false the caller goes on waiting instead of failing the login.
bool MpSystem::TakeLoginAccepted(const BWsLoginAcceptedMsg& accepted)
{
    // The pointers are overwritten below, so earlier copies have to be freed first.
    FreeLoginMessages();
    if (accepted.newsLength)
    {
        char* news = CopyTerminated(accepted.news, accepted.newsLength);
        // Empty news is dropped, so a null m_news means there is nothing to show.
        if (news && !news[0])
        {
            free(news);
            news = nullptr;
        }
        // Set once from the finished local pointer, so a reader of m_news does not meet the empty
        // text freed above.
        m_news = news;
        if (!m_news) DebugError(ENG_FN, "Problem in news.");
    }
    if (accepted.customKind > 0 && accepted.customLength[0])
    {
        // The custom message is taken whole or not at all: the first text must not be empty, and
        // each text with a length must end in a zero byte. The loop stops at the first one that
        // does not.
        bool ok = accepted.custom[0] && accepted.custom[0][0] != 0;
        for (int i = 0; i < 3 && ok; i++)
            if (accepted.customLength[i] && accepted.custom[i][accepted.customLength[i] - 1] != 0) ok = false;
        if (ok)
        {
            m_customKind = accepted.customKind;
            // A text of length zero becomes null here, which is why the note below tests each
            // pointer.
            for (int i = 0; i < 3; i++)
                m_customTexts[i] = CopyTerminated(accepted.custom[i], accepted.customLength[i]);
        }
        else
            DebugError(ENG_FN, "Problem in custom message.");
    }
    if (accepted.userId != m_userInfo->userId)
    {
        DebugError(ENG_FN, "(%s) Received unexpected LOGIN_ACCEPTED to %d", m_name, (int)accepted.userId);
        return false;
    }
    if (m_verbose)
    {
        DebugNote("%s:MpS %.2f > Got LOGIN_ACCEPTED from BwServer [we are %u:%u]", m_name, Now(),
                  (unsigned)accepted.tableId, (unsigned)accepted.userId);
        DebugNote("%s:MpS %.2f >    News : [%s]", m_name, Now(), m_news.load() ? m_news.load() : "");
        DebugNote("%s:MpS %.2f >    CM %d : [%s] [%s] [%s]", m_name, Now(), m_customKind,
                  m_customTexts[0] ? m_customTexts[0] : "", m_customTexts[1] ? m_customTexts[1] : "",
                  m_customTexts[2] ? m_customTexts[2] : "");
    }
    return true;
}

// Returns the table id, or 0 with the reason in m_errorText. A refusal and a timeout differ in
// m_loginAttempts: the refusal zeroes it, which stops ControlLoginUser from trying again. The
// caller holds m_mutex.
EngUInt16 MpSystem::WaitForLoginAnswer()
{
    const double end = Now() + MPS_ANSWER_WAIT;
    while (Now() < end)
    {
        while (NetPacket* packet = m_peer.peer->Receive())
        {
            const int id = packet->data[0];
            const int program = id - MPBASE_MESSAGE_ID_OFFSET;
            int verdict = 0; // 1 accepted, -1 refused: both end the wait
            EngUInt16 table = 0;
            if (!IsServerAnswer(id))
            {
                if (m_verbose) DebugNote("%s:MpS %.2f > %s", m_name, Now(), NetGetMessageName(id));
            }
            else if (IsFromServer(packet) && program == MPS_MSG_LOGIN_ACCEPTED &&
                     packet->length >= MPS_LOGIN_ACCEPTED_HEAD_SIZE)
            {
                BWsLoginAcceptedMsg accepted;
                if (!MpSystemMsgRead(packet->data, packet->length, &accepted))
                {
                    // The lengths are two bytes each, high byte first: 1 and 44 give 256 + 44 =
                    // 300. They are printed as a sum to set against the packet's length.
                    const EngUInt8* d = packet->data;
                    DebugError(ENG_FN, "(%s) LOGIN_ACCEPTED has bad length (%d != %d + %d + %d + %d + %d)", m_name,
                               (int)packet->length, MPS_LOGIN_ACCEPTED_HEAD_SIZE, (d[70] << 8) | d[71],
                               (d[74] << 8) | d[75], (d[76] << 8) | d[77], (d[78] << 8) | d[79]);
                }
                else if (TakeLoginAccepted(accepted))
                {
                    // The next login starts counting afresh, with the full number of facilitator
                    // tries.
                    m_loginAttempts = 0;
                    m_loggedIn = 1;
                    UpdateLastKeepAliveTime();
                    m_tableId = accepted.tableId;
                    table = accepted.tableId;
                    verdict = 1;
                    // Zero is this method's failure value, so it cannot serve as a table id. The
                    // acceptance becomes a refusal, and FailLogin in the caller clears m_loggedIn
                    // again.
                    if (!table)
                    {
                        DebugError(ENG_FN, "(%s) Got a zero table id", m_name);
                        EngSafeStrcpy(m_errorText, "Invalid result returned from the server", sizeof(m_errorText));
                        verdict = -1;
                    }
                }
            }
            else if (IsFromServer(packet) && program == MPS_MSG_LOGIN_REJECTED &&
                     packet->length == MPS_LOGIN_REJECTED_MSG_SIZE)
            {
                BWsLoginRejectedMsg rejected;
                MpSystemMsgRead(packet->data, packet->length, &rejected);
                if (rejected.userId != m_userInfo->userId)
                    DebugError(ENG_FN, "(%s) Received unexpected LOGIN_REJECTED to %u", m_name,
                               (unsigned)rejected.userId);
                else
                {
                    if (m_verbose) DebugNote("%s:MpS %.2f > Received LOGIN_REJECTED ", m_name, Now());
                    m_loginAttempts = 0;
                    // Stays in use for any reason the switch does not list.
                    const char* text = "The server refused your login request.";
                    switch (rejected.reason)
                    {
                    case MPS_REJECT_UNKNOWN_GAME:
                        text = "Unknown game specified.";
                        if (m_verbose) DebugNote("%s:MpS %.2f > Unknown game specified.", m_name, Now());
                        break;
                    case MPS_REJECT_VERSION_TOO_OLD:
                        text = "Your version of the game is too old.";
                        if (m_verbose) DebugNote("%s:MpS %.2f > Version too old.", m_name, Now());
                        // Remains set after the failed login, until the next one clears it.
                        m_versionTooOld = 1;
                        break;
                    case MPS_REJECT_ALREADY_LOGGED_IN:
                        text = "You are already logged in.";
                        if (m_verbose) DebugNote("%s:MpS %.2f > Already logged in.", m_name, Now());
                        break;
                    case MPS_REJECT_SERVER_TEXT:
                        // Points into the local message, which lives until the copy into
                        // m_errorText below.
                        text = rejected.text;
                        if (m_verbose) DebugNote("%s:MpS %.2f > [%s]", m_name, Now(), rejected.text);
                        break;
                    }
                    EngSafeStrcpy(m_errorText, text, sizeof(m_errorText));
                    verdict = -1;
                }
            }
            else
                DebugError(ENG_FN, "(%s) Got unexpected messeage (LI): %d [%lu]", m_name, program,
                           (unsigned long)packet->length);
            m_peer.peer->DeallocatePacket(packet);
            if (verdict > 0) return table;
            if (verdict < 0) return 0;
        }
        EngMiscSleep(MPS_POLL_INTERVAL);
    }
    if (m_verbose) DebugNote("%s:MpS %.2f > LOGIN time-out", m_name, Now());
    // m_loginAttempts is left as it is, so silence from the server allows another attempt.
    EngSafeStrcpy(m_errorText, "No login reponse received from the server.", sizeof(m_errorText));
    return 0;
}

// Makes one login attempt and returns the table id, or 0. Steps that wait for packets hold
// m_mutex, and it is released before FailLogin, whose Disconnect takes it again. m_userInfo is
// tested again after the long waits, as it can be cleared meanwhile.
EngUInt16 MpSystem::LoginAtBrindlewoodServer()
{
    // 1. What the login needs.
    EngSafeStrcpy(m_errorText, "Unknown Error", sizeof(m_errorText));
    m_tableId = 0;
    if (!LoginParametersOk())
    {
        DebugError(ENG_FN, "(%s) Invalid Parameters", m_name);
        return FailLogin("Internal Error (BP)", false);
    }

    // 2. The server's address: the options' or the built-in one.
    m_versionTooOld = 0;
    _MpSystemServerIP* server = m_userInfo->lobbyServer;
    // Ends the text within its field before the string functions below read it.
    server->Address[sizeof(server->Address) - 1] = 0;
    const EngUInt16 lobbyPort = MpSystemGetLobbyServerPort();
    // An address already there is kept; the built-in one only fills an empty field.
    if (!server->Address[0]) EngSafeStrcpy(server->Address, MpSystemGetDefaultLobbyServer(), sizeof(server->Address));
    if (m_verbose)
        DebugNote("%s:MpS %.2f > Server IP: [%s] [%d,%d]", m_name, Now(), server->Address, (int)lobbyPort,
                  (int)MpSystemGetFacilitatorPort());
    if (!server->Address[0])
    {
        // No server anywhere: nothing is sent, and trying again cannot help.
        DebugError(ENG_FN, "(%s) No lobby server address", m_name);
        return FailLogin("No connection to the server.", false);
    }

    // 3. The peer layer is there, and this client has no peer yet.
    if (!MpBaseIsSetup())
    {
        DebugError(ENG_FN, "(%s) MpBase not init'd", m_name);
        return FailLogin("Internal Error (MPB)", false);
    }
    // An existing peer is a reason to stop, not to clean up: false leaves it as it was found.
    if (m_peer.peer || MpBaseIsPeerIDOk(&m_serverID))
    {
        DebugError(ENG_FN, "(%s) MpSystem already setup", m_name);
        return FailLogin("Internal Error (AS)", false);
    }

    // 4. The STUN address, looked up at most twice a run and never again once found.
    MpSystemStunResult stun;
    MpSystemGetStunResult(&stun);
    if (!stun.gotAddress && stun.lookups < 2)
    {
        // Counted before the lookup, so one that fails uses up a turn too. It is given the login
        // port and runs before the peer is set up on that same port.
        MpSystemCountStunLookup();
        MpSystemGetStunAddress(m_userInfo->loginPort);
    }

    // 5. The peer on the login port.
    if (m_verbose) DebugNote("%s:MpS %.2f > Creating server", m_name, Now());
    MpBaseSetupPeer(&m_peer, m_userInfo->loginPort, MPS_LOGIN_PEER_INCOMING);
    if (!IsPeerOk())
    {
        // One more try after a pause; a second failure is shown to the user with advice on
        // firewall and port.
        DebugError(ENG_FN, "(%s) Could not create host - retrying ...", m_name);
        EngMiscSleep(1.0);
        MpBaseSetupPeer(&m_peer, m_userInfo->loginPort, MPS_LOGIN_PEER_INCOMING);
        if (!IsPeerOk())
        {
            DebugError(ENG_FN, "(%s) Host is not ok.", m_name);
            return FailLogin("Could not create local server.\n\nTry disabling your firewall and/or changing the "
                             "network port number.");
        }
    }
    // What arrives on it wakes the thread that ticks this client.
    InstallWakerOnPeer();

    // 6, 7. Counted from here on; the addresses.
    m_loginAttempts++;
    if (m_verbose) DebugNote("%s:MpS %.2f > Getting IPs...", m_name, Now());
    // The result is not tested, since missing addresses do not prevent connecting; step 13 looks
    // at the slots before the login is sent.
    GetLocalIPAddress(false);
    if (!m_userInfo)
    {
        DebugError(ENG_FN, "(%s) No info anymore (1)", m_name);
        return FailLogin(m_errorText);
    }
    MpSystemIpSlots slots;
    MpSystemGetIpReadSlots(&slots);
    if (m_verbose)
    {
        DebugNote("%s:MpS %.2f > Done getting IPs [%s, %s, %s]", m_name, Now(), slots.external, slots.localPublic,
                  slots.lan);
        DebugNote("%s:MpS %.2f > Connecting to the BWServer", m_name, Now());
        DebugNote("%s:MpS %.2f > Using normal server address [%s:%d]", m_name, Now(), server->Address, (int)lobbyPort);
    }

    // 8, 9. The facilitator (a failure is not an error), then the server.
    if (!m_mutex.Lock()) return FailLogin(m_errorText);
    // Comes before the lobby server because both store their GUID in m_serverID. The other way
    // round, IsFromServer would reject the lobby server's answers.
    ConnectFacilitator();
    m_mutex.Unlock();
    if (!m_mutex.Lock()) return FailLogin(m_errorText);
    if (m_verbose) DebugNote("%s:MpS %.2f > Waiting for response from the BWServer", m_name, Now());
    MpBaseAddress address;
    MpBaseResetAddress(&address);
    MpBaseFillClientAddress(&address, server->Address, lobbyPort);
    const int connected = ConnectToBWServer(&address, "Login1");
    m_mutex.Unlock();
    if (!m_userInfo)
    {
        DebugError(ENG_FN, "(%s) No info anymore (2)", m_name);
        return FailLogin(m_errorText);
    }

    // 10. No connection: the next attempt tries another address.
    if (connected != 1)
    {
        DebugNoteTyped(DEBUG_NOTE_TYPE_2, "%s:MpS %.2f > Did not get connection on try %d.", m_name, Now(),
                       m_loginAttempts);
        EngSafeStrcpy(m_errorText, "No connection to the server.", sizeof(m_errorText));
        const char* builtIn = MpSystemGetDefaultLobbyServer();
        // Starting from an address in the options: attempt 1 fails and the built-in address is
        // set; attempt 2 fails on it and the script is asked; attempt 3 uses the script's address.
        // If that fails too, the built-in one is put back. A failed script call replaces the text
        // set above with its own.
        if (m_loginAttempts == 2)
        {
            if (!strcmp(server->Address, builtIn)) ReadServerAddressScript();
        }
        else
            EngSafeStrcpy(server->Address, builtIn, sizeof(server->Address));
        return FailLogin(m_errorText);
    }

    // 11, 12. INIT_REQUEST and its answer.
    if (m_verbose)
        DebugNote("%s:MpS %.2f > Sending INIT_REQUEST request message to BWServer (id: %u)", m_name, Now(),
                  (unsigned)m_userInfo->userId);
    EngUInt8 init[MPS_INIT_MSG_SIZE];
    // The server returns this user id in its answer, where WaitForInitResponse compares it.
    MpSystemMsgWrite(MPS_MSG_INIT_REQUEST, BWsInitMsg{m_userInfo->userId}, init, sizeof(init));
    if (!m_mutex.Lock()) return FailLogin(m_errorText);
    const bool initSent = SendMessageToServer(init, sizeof(init));
    m_mutex.Unlock();
    if (!initSent) return FailLogin("Problem communicating with the Brindlewood Server (IR).");
    if (!m_mutex.Lock()) return FailLogin(m_errorText);
    const bool initAnswered = WaitForInitResponse();
    m_mutex.Unlock();
    if (!m_userInfo)
    {
        DebugError(ENG_FN, "(%s) No info anymore (4)", m_name);
        return FailLogin(m_errorText);
    }
    if (!initAnswered) return FailLogin("No reponse received from the server.");

    // 13. At least one address of ours to tell the server.
    MpSystemGetIpReadSlots(&slots);
    // Looks again when both local addresses are missing, even if the external one is known. Any
    // one of the three is enough for the test that follows.
    if (!slots.lan[0] && !slots.localPublic[0])
    {
        GetLocalIPAddress(false);
        MpSystemGetIpReadSlots(&slots);
    }
    if (!slots.external[0] && !slots.localPublic[0] && !slots.lan[0])
    {
        DebugError(ENG_FN, "(%s) No local IPs", m_name);
        return FailLogin("Your local IP address could not be retrieved.");
    }

    // 14. The old login system is gone.
    if (m_oldLogin)
    {
        DebugError(ENG_FN, "Using old network system login.");
        return FailLogin("Old login system specified.");
    }

    // 15, 16. LOGIN_V6 and its answer.
    if (!m_userInfo)
    {
        DebugError(ENG_FN, "(%s) No info anymore (5)", m_name);
        return FailLogin(m_errorText);
    }
    if (!SendLogin()) return FailLogin("Problem communicating with the Brindlewood Server (LI).");
    if (!m_mutex.Lock()) return FailLogin(m_errorText);
    const EngUInt16 table = WaitForLoginAnswer();
    m_mutex.Unlock();
    if (!m_userInfo)
    {
        DebugError(ENG_FN, "(%s) No info anymore (6)", m_name);
        return FailLogin(m_errorText);
    }
    // The text was set by WaitForLoginAnswer, so the user sees the server's reason or the timeout.
    if (!table) return FailLogin(m_errorText);
    return table;
}

// Leaves the lobby, clears the states and logs in again, returning whether that worked. The
// clearing comes first because ControlLoginUser starts only from MPS_STATE_DISCONNECTED.
bool MpSystem::ControlReconnect()
{
    LobbyExit(0);
    // A status above 1 would make ControlLoginUser report success without logging in.
    m_lobbyStatus = MPS_LOBBY_STATUS_FREE;
    InterfacePlayersListChanged();
    InterfaceGamesListChanged();
    ResetStates(true, true);
    InterfaceShowMessage("Reconnecting", " to server ...");
    // Passing true sends the player's details again once the new login stands.
    if (ControlLoginUser(true)) return true;
    InterfaceShowMessage("Reconnect", "failed.");
    return false;
}
