// Joining a lobby table and inviting to one: the NAT opening toward the other
// player, the join clients that try its addresses one variant after another,
// the JOIN_FORWARD and PEER_JOIN messages that make both sides send toward
// each other, the join requests, and the table's disconnections. The answers
// to a join, the handshake between the two programs and the user's answer are
// MpSystemLobbyHandshake.cpp.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "EngDebug.h"
#include "EngMemory.h"
#include "MpSystem.h"
#include "NatPunchthrough.h"

// The macro reads m_verbose and m_lobbyVerbose by name, so it works inside MpSystem methods and
// not in the free functions below. The arguments are evaluated after the test passes, so a quiet
// run never formats a GUID or an address. The do/while(0) makes it one statement, which lets it
// stand unbraced between an if and its else.
#define MPS_LOBBY_NOTE(...)                                                                                            \
    do                                                                                                                 \
    {                                                                                                                  \
        if (m_verbose || m_lobbyVerbose) DebugNote(__VA_ARGS__);                                                       \
    } while (0)
// Level 2 is for lines that repeat on nearly each pass, such as the packets sent to single
// addresses; level 1 keeps to changes of state and to notes limited by LobbyDue.
#define MPS_LOBBY_NOTE2(...)                                                                                           \
    do                                                                                                                 \
    {                                                                                                                  \
        if (m_verbose >= 2 || m_lobbyVerbose >= 2) DebugNote(__VA_ARGS__);                                             \
    } while (0)
// Unlike the two notes above, a warning does not depend on the verbose levels.
#define MPS_LOBBY_WARN(...) DebugNoteTyped(DEBUG_NOTE_TYPE_2, __VA_ARGS__)

// Waits of a join, in seconds.
#define MPS_JOIN_LAN_WAIT 2.0
// Connect below is given 12 attempts 500 ms apart, about 6 seconds, so an 8 second wait outlasts
// it. The 2 second LAN wait ends sooner, with attempts still running, which is why a timed-out
// search cancels its attempt.
#define MPS_JOIN_WAIT 8.0
// Applied twice to a player of the table: once while the NAT is being opened, and again from the
// moment the join request is out. The waits of the single searches run separately, in the join
// client.
#define MPS_JOIN_STEP_WAIT 16.0
// Counted from statusTime, which LobbySetGamePlayersStatusToJoinFailed stamps. Until it has passed
// the failed player stays in the table's list.
#define MPS_JOIN_FAILED_SHOWN 3.0
// At most about ten rounds of JOIN_FORWARD a second for each of the three senders A, B and C. The
// timers belong to the lobby, not to a player or client, so several of them share one allowance.
#define MPS_JOIN_FORWARD_INTERVAL 0.1
#define MPS_JOIN_CONNECT_ATTEMPTS 12
#define MPS_JOIN_CONNECT_INTERVAL_MS 500

namespace
{
// Address and port are chosen separately, because a router may show a player's address together
// with a port learned another way. "LPub B", for instance, pairs the local public address with the
// port of the NET kind. The table's order is the order in which a join client tries them.
struct Variant
{
    const char* name;
    int address; // MPS_ADDRESS_...
    int port;    // the address kind whose port goes with it
};

// Index 0 is no variant.
const Variant k_variants[MPS_JOIN_VARIANTS + 1] = {
    {"Unset", MPS_ADDRESS_LAN, MPS_ADDRESS_LAN},
    {"NatPT", MPS_ADDRESS_NATPT, MPS_ADDRESS_NATPT},
    {"LAN", MPS_ADDRESS_LAN, MPS_ADDRESS_LAN},
    {"LPub A", MPS_ADDRESS_LOCAL_PUBLIC, MPS_ADDRESS_LAN},
    {"EPub A", MPS_ADDRESS_EXTERNAL_PUBLIC, MPS_ADDRESS_LAN},
    {"Net A", MPS_ADDRESS_NET, MPS_ADDRESS_NET},
    {"Stun A", MPS_ADDRESS_STUN, MPS_ADDRESS_STUN},
    {"LPub B", MPS_ADDRESS_LOCAL_PUBLIC, MPS_ADDRESS_NET},
    {"EPub B", MPS_ADDRESS_EXTERNAL_PUBLIC, MPS_ADDRESS_NET},
    {"Net B", MPS_ADDRESS_NET, MPS_ADDRESS_LAN},
    {"Stun B", MPS_ADDRESS_STUN, MPS_ADDRESS_NET},
    {"LPub C", MPS_ADDRESS_LOCAL_PUBLIC, MPS_ADDRESS_STUN},
    {"EPub C", MPS_ADDRESS_EXTERNAL_PUBLIC, MPS_ADDRESS_STUN},
    {"Net C", MPS_ADDRESS_NET, MPS_ADDRESS_STUN},
    {"Stun C", MPS_ADDRESS_STUN, MPS_ADDRESS_LAN},
};

// The text lives in one buffer per thread and the next call overwrites it, so use it at most once
// in a log line and never keep the pointer.
const char* GuidText(const NetGUID& guid)
{
    // Log lines only; each thread (each client's) has its own.
    static thread_local char text[32];
    guid.ToString(text, sizeof(text));
    return text;
}

// Reads eight bytes with the most significant first: six zero bytes followed by 1 and 2 give 1 *
// 256 + 2 = 258. The caller must have checked that eight bytes are there.
NetGUID GuidFromBytes(const unsigned char* in)
{
    // Starting from the unassigned value leaves whatever else the structure holds in a defined
    // state; just g is replaced.
    NetGUID guid = NET_UNASSIGNED_GUID;
    uint64_t value = 0;
    for (int i = 0; i < 8; i++)
        value = (value << 8) | in[i];
    guid.g = value;
    return guid;
}

// Returns a pointer into the entry, so it lasts no longer than the entry does. The NAT
// punch-through kind has no field in the player list and yields an empty text; its address comes
// from m_lobbyNatPT instead.
const char* PlayerAddress(const _MpSystemPlayerList& e, int kind)
{
    switch (kind)
    {
    case MPS_ADDRESS_LAN:
        return e.lanIp;
    case MPS_ADDRESS_LOCAL_PUBLIC:
        return e.localPublicIp;
    case MPS_ADDRESS_EXTERNAL_PUBLIC:
        return e.externalIp;
    case MPS_ADDRESS_NET:
        return e.seenIp;
    case MPS_ADDRESS_STUN:
        return e.stunIp;
    default:
        return "";
    }
}

// Only the STUN and NET kinds have a port of their own. The LAN kind and both public kinds share
// loginPort, which is why some variants can come out identical.
EngUInt16 PlayerPort(const _MpSystemPlayerList& e, int kind)
{
    if (kind == MPS_ADDRESS_STUN) return e.stunPort;
    if (kind == MPS_ADDRESS_NET) return e.seenPort;
    return e.loginPort;
}
} // namespace

const char* MpSystemLobbyGetVariantName(int variant)
{
    return variant >= 0 && variant <= MPS_JOIN_VARIANTS ? k_variants[variant].name : "Unset";
}

// Index 0 is refused here although the name lookup accepts it, so -1 covers both "no variant" and
// a number out of range. LobbyJoinTick1Client reports an error when it gets a negative kind.
int MpSystemLobbyGetVariantAddressKind(int variant)
{
    return variant >= 1 && variant <= MPS_JOIN_VARIANTS ? k_variants[variant].address : -1;
}

// Accepts a dotted IPv4 text with a nonzero port. Four parts of one digit and three dots make 7
// characters, four parts of three digits make 15, hence the length limits. Callers rely on it to
// drop addresses that were left empty and ports that were set to 0, so both must keep failing
// here.
bool MpSystemIsValidIPAddress(const char* text, EngUInt16 port)
{
    if (!text || !port) return false;
    const size_t length = strnlen(text, 64);
    if (!length || length >= 16 || !strcmp(text, "0.0.0.0") || length <= 6) return false;
    if (text[0] == '.' || text[length - 1] == '.') return false;
    int dots = 0;
    for (size_t i = 0; i < length; i++)
    {
        if (text[i] == '.')
            dots++;
        else if (text[i] < '0' || text[i] > '9')
            return false;
    }
    if (dots != 3) return false;
    int a, b, c, d;
    // The character and dot counts still let an empty part through. With two dots in a row the
    // second %d finds no digit, sscanf returns fewer than 4 and the text is refused.
    if (sscanf(text, "%d.%d.%d.%d", &a, &b, &c, &d) != 4) return false;
    for (int n : {a, b, c, d})
        if (n < 0 || n > 255) return false;
    return true;
}

// State.

void MpSystem::LobbyResetJoinVars()
{
    // Clears memory and closes nothing: connections of join clients must have been ended before,
    // through LobbyRemoveAllJoinClients, or their peer ids are lost. Zero is meaningful
    // throughout: a zeroed client is a free slot, and zero in the B and C forward timers means
    // that sending has not begun.
    memset(m_lobbyJoinClients, 0, sizeof(m_lobbyJoinClients));
    m_lobbyNumJoinClients = 0;
    memset(&m_lobbyRequest, 0, sizeof(m_lobbyRequest));
    m_lobbyNatPT.clear();
    m_lobbyNextForwardA = m_lobbyNextForwardB = m_lobbyNextForwardC = 0;
    m_lobbyNextNoteA = m_lobbyNextNoteB = m_lobbyNextNoteC = 0;
    m_lobbyNextNoteJoinInit = m_lobbyNextNoteNat = m_lobbyNextNotePeerJoin = 0;
    m_lobbyHostAddress[0] = 0;
    m_lobbyHostPort = 0;
}

// A rate limit with a side effect: a true answer also moves the timer. With *next at 10.0 and an
// interval of 0.1, a call at 10.03 returns true and sets 10.13, and one at 10.08 returns false.
// Counting from now instead of from the old time means a late call is not followed by a burst.
// Call it last in a condition, or the turn is used up for nothing.
bool MpSystem::LobbyDue(double* next, double interval)
{
    const double now = Now();
    if (now < *next) return false;
    *next = now + interval;
    return true;
}

bool MpSystem::LobbyIsFreeToJoin(bool log)
{
    const bool say = log && (m_verbose || m_lobbyVerbose);
    // The first condition that holds gives the reason. A null pointer means free to join, while an
    // empty text means the user's status is in the way, which is then logged by number.
    const char* reason = !LobbyIsLoggedIn()                       ? "not logged in"
                         : m_lobbyHosting                         ? "has created a game"
                         : m_lobbyJoining                         ? "already joining a game"
                         : m_lobbyStarting                        ? "already starting a game"
                         : m_lobbyRequestPending                  ? "a request is on"
                         : m_lobbyStatus != MPS_LOBBY_STATUS_FREE ? ""
                                                                  : nullptr;
    if (!reason) return true;
    if (say)
    {
        if (reason[0])
            DebugNote("%s:Lobby > Not free to join as %s.", m_name, reason);
        else
            DebugNote("%s:Lobby > Not free to join as user state is %d.", m_name, m_lobbyStatus.load());
    }
    return false;
}

// The host's side of the question: LobbyIsFreeToJoin demands that we host nothing, this one
// demands that we do. The login test stands first, ahead of the read of m_userInfo.
bool MpSystem::LobbyCanAcceptJoin()
{
    return LobbyIsLoggedIn() && m_lobbyHosting && !m_lobbyJoining && !m_lobbyStarting && !m_lobbyRequestPending &&
           m_lobbyStatus == MPS_LOBBY_STATUS_FREE && m_lobbyGame.numPlayers < m_userInfo->maxPlayers;
}

// Marks the player and does not remove it. The time stamp starts the period in which the failure
// stays visible; LobbyJoinTick2 then takes the player out and tells the server if we host. Sound
// and redraw are left to the caller.
void MpSystem::LobbySetGamePlayersStatusToJoinFailed(int gp, int result)
{
    if (gp < 0 || gp >= m_lobbyGame.numPlayers)
    {
        DebugError(ENG_FN, "(%s) Invalid gp num %d", m_name, gp);
        return;
    }
    _MpSystemLobbyGamePlayer& p = m_lobbyGame.players[gp];
    p.status = MPS_GP_JOIN_FAILED;
    p.joinResult = result;
    p.statusTime = Now();
}

// Slots inside the count can be empty, since removing a client from the middle leaves a hole. A
// userId of 0 marks such a slot, so it is skipped before the ids are compared.
int MpSystem::LobbyFindJoinClient(EngUInt16 tableId, EngUInt16 userId)
{
    for (int i = 0; i < m_lobbyNumJoinClients; i++)
        if (m_lobbyJoinClients[i].userId && m_lobbyJoinClients[i].tableId == tableId &&
            m_lobbyJoinClients[i].userId == userId)
            return i;
    return -1;
}

// Looks in both lists because a join client gets its peer id as soon as its search connects, and
// that peer need not be recorded in the table's player entry yet. A null or unset id is refused
// first, so it cannot match an entry whose own id is unset.
bool MpSystem::LobbyIsTableParty(const MpBasePeerID* from)
{
    if (!from || !MpBaseIsPeerIDOk(from)) return false;
    for (int k = 0; k < m_lobbyGame.numPlayers; k++)
        if (MpBaseArePeerIDsTheSame(from, &m_lobbyGame.players[k].peerId)) return true;
    for (int i = 0; i < m_lobbyNumJoinClients; i++)
        if (MpBaseArePeerIDsTheSame(from, &m_lobbyJoinClients[i].peerId)) return true;
    return false;
}

// Sending.

bool MpSystem::LobbySendJoinResult(const MpBasePeerID* to, const BWsLobbyJoinResultMsg& result)
{
    // A null receiver means the answer travels by way of the lobby server, which works when there
    // is no direct connection to the other player. The result is copied because a field of it is
    // cleared before writing.
    EngUInt8 msg[MPS_JOIN_RESULT_MSG_SIZE];
    BWsLobbyJoinResultMsg answer = result;
    // Bytes 1 and 11 are zero in every answer.
    answer.request.fromCreator = 0;
    MpSystemMsgWrite(answer, msg, sizeof(msg));
    if (!to) return SendMessageToServer(msg, sizeof(msg));
    return MpBaseSendMessageFromPeerToPeer(&m_peer, to, msg, sizeof(msg), 1, 0);
}

bool MpSystem::LobbySendToAddress(const void* data, unsigned length, const char* ip, EngUInt16 port)
{
    // A plain packet toward an address: the transport carries it only where a
    // connection already exists, so it is tried quietly.
    if (!IsPeerOk() || !length) return false;
    NetSystemAddress target;
    if (!target.FromString(ip, port)) return false;
    // The first byte is changed below, and callers send the same buffer to several addresses and
    // to the server. Shifting it in place would add the offset again with each address.
    std::vector<EngUInt8> bytes((const EngUInt8*)data, (const EngUInt8*)data + length);
    bytes[0] = (EngUInt8)(bytes[0] + MPBASE_MESSAGE_ID_OFFSET);
    return m_peer.peer->Send(bytes.data(), length, NET_UNRELIABLE, NetAddressOrGUID(target));
}

// Works from the player list entry, not from a join client, so it serves the host as well, which
// has no client for the player it invites. The message must be a written JOIN_FORWARD of exactly
// MPS_JOIN_FORWARD_MSG_SIZE bytes.
void MpSystem::LobbySendJoinForwardToVariants(const EngUInt8* msg, const _MpSystemPlayerList* target)
{
    for (int v = 1; v <= MPS_JOIN_VARIANTS; v++)
    {
        char ip[MPS_IP_SIZE];
        EngUInt16 port = 0;
        bool duplicate = false;
        if (!LobbyGetIpAndPortFromCsWhich(v, nullptr, target, ip, &port, &duplicate)) continue;
        // Several variants often come down to the same address and port. Dropping the repeats
        // sends one packet to each distinct pair in a round.
        if (duplicate || !MpSystemIsValidIPAddress(ip, port)) continue;
        MPS_LOBBY_NOTE2("%s:Lobby >        [%d] to %s at [%s:%u]", m_name, v, MpSystemLobbyGetVariantName(v), ip,
                        (unsigned)port);
        LobbySendToAddress(msg, MPS_JOIN_FORWARD_MSG_SIZE, ip, port);
    }
}

// Addresses.

bool MpSystem::LobbyJoinAddNatPTEntry(const NetGUID& guid, const NetSystemAddress& address)
{
    // Keeps one address per GUID. A repeated result leaves the entry as it is, a different address
    // replaces the old one, and both count as success. False is returned only for a GUID or
    // address that cannot be used, and then nothing is stored.
    if (!MpBaseIsGuidOk(&guid))
    {
        DebugError(ENG_FN, "%s:Lobby > Bad GUID", m_name);
        return false;
    }
    char text[32];
    address.ToString(false, text, sizeof(text));
    if (address == NET_UNASSIGNED_SYSTEM_ADDRESS || !address.ip || !address.port)
    {
        DebugError(ENG_FN, "%s:Lobby > Bad SA.", m_name);
        return false;
    }
    if (strlen(text) <= 6)
    {
        DebugError(ENG_FN, "%s:Lobby > Bad SA [%s]", m_name, text);
        return false;
    }
    char with[32];
    address.ToString(true, with, sizeof(with), ':');
    for (auto& pair : m_lobbyNatPT)
    {
        if (pair.first != guid) continue;
        if (pair.second == address)
        {
            MPS_LOBBY_WARN("%s:Lobby > Already have NAT PT entry for [%s] of [%s]", m_name, GuidText(guid), with);
            return true;
        }
        char previous[32];
        pair.second.ToString(true, previous, sizeof(previous), ':');
        MPS_LOBBY_WARN("%s:Lobby > Overwriting NAT PT entry for [%s] with [%s] (prev:[%s])", m_name, GuidText(guid),
                       with, previous);
        // The later result wins, as a new punch-through can come out on another port and the
        // earlier one may no longer lead anywhere.
        pair.second = address;
        return true;
    }
    m_lobbyNatPT.push_back(std::make_pair(guid, address));
    MPS_LOBBY_NOTE("%s:Lobby > Adding NAT PT entry %d [%s] [%s]", m_name, (int)m_lobbyNatPT.size() - 1, GuidText(guid),
                   with);
    return true;
}

// A missing entry is reported as the unassigned address, and callers must compare with that before
// using the port or the text.
NetSystemAddress MpSystem::LobbyFindNatPTAddress(const NetGUID& guid)
{
    for (const auto& pair : m_lobbyNatPT)
        if (pair.first == guid) return pair.second;
    return NET_UNASSIGNED_SYSTEM_ADDRESS;
}

// Turns a variant number into an address and port, from the client's stored copy if one is given
// and otherwise from the player list entry. True means that the lookup worked, not that the
// address is usable: the text may be empty, so callers still run MpSystemIsValidIPAddress. The
// duplicate pointer may be null, which skips the comparison with lower variants.
bool MpSystem::LobbyGetIpAndPortFromCsWhich(int variant, const _MpSystemLobbyJoinClient* joinClient,
                                            const _MpSystemPlayerList* entry, char* ip, EngUInt16* port,
                                            bool* duplicate)
{
    if ((!joinClient && !entry) || !ip || !port)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    if (variant < 1 || variant > MPS_JOIN_VARIANTS)
    {
        DebugError(ENG_FN, "Internal Error (w:%d).", variant);
        // A number out of range is logged and treated as the LAN variant, so the table is never
        // read outside its bounds.
        variant = 2;
    }
    if (duplicate) *duplicate = false;
    const Variant& v = k_variants[variant];
    ip[0] = 0;
    *port = 0;
    if (joinClient)
    {
        EngSafeStrcpy(ip, joinClient->addresses[v.address], MPS_IP_SIZE);
        *port = joinClient->ports[v.port];
    }
    else if (v.address == MPS_ADDRESS_NATPT)
    {
        // With a NAT client present, the punched address is the sole source for this variant and a
        // missing one makes the lookup fail. Without a NAT client the LAN address and login port
        // stand in, which makes variant 2 a duplicate of this one.
        if (m_natClient)
        {
            const NetSystemAddress punched = LobbyFindNatPTAddress(entry->guid);
            if (punched == NET_UNASSIGNED_SYSTEM_ADDRESS)
            {
                DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
                return false;
            }
            punched.ToString(false, ip, MPS_IP_SIZE);
            *port = punched.port;
            MPS_LOBBY_NOTE2("%s:Lobby > Using NAT address [%s:%u]", m_name, ip, (unsigned)*port);
        }
        else
        {
            MPS_LOBBY_WARN("%s:Lobby > Using Local LAN address for NAT PT.", m_name);
            EngSafeStrcpy(ip, entry->lanIp, MPS_IP_SIZE);
            *port = entry->loginPort;
        }
    }
    else
    {
        EngSafeStrcpy(ip, PlayerAddress(*entry, v.address), MPS_IP_SIZE);
        *port = PlayerPort(*entry, v.port);
    }
    // Compares the result with each lower variant, resolved from the same source. If lanIp and
    // localPublicIp hold the same text, variant 3 "LPub A" gives that text with loginPort, exactly
    // what variant 2 "LAN" gave, and is marked. The first of equal variants is never marked, so a
    // pair is tried once and not lost.
    if (duplicate && variant > 1)
        for (int lower = 1; lower < variant && !*duplicate; lower++)
        {
            char other[MPS_IP_SIZE];
            EngUInt16 otherPort = 0;
            if (joinClient)
            {
                const Variant& l = k_variants[lower];
                EngSafeStrcpy(other, joinClient->addresses[l.address], sizeof(other));
                otherPort = joinClient->ports[l.port];
            }
            else if (k_variants[lower].address == MPS_ADDRESS_NATPT)
            {
                const NetSystemAddress punched =
                    m_natClient ? LobbyFindNatPTAddress(entry->guid) : NET_UNASSIGNED_SYSTEM_ADDRESS;
                // No punched address means variant 1 has nothing to compare with, so it is passed
                // over and the remaining lower variants are still checked.
                if (m_natClient && punched == NET_UNASSIGNED_SYSTEM_ADDRESS) continue;
                if (m_natClient)
                {
                    punched.ToString(false, other, sizeof(other));
                    otherPort = punched.port;
                }
                else
                {
                    EngSafeStrcpy(other, entry->lanIp, sizeof(other));
                    otherPort = entry->loginPort;
                }
            }
            else
            {
                EngSafeStrcpy(other, PlayerAddress(*entry, k_variants[lower].address), sizeof(other));
                otherPort = PlayerPort(*entry, k_variants[lower].port);
            }
            if (otherPort == *port && !strcmp(other, ip)) *duplicate = true;
        }
    return true;
}

// Joining a listed table.

bool MpSystem::LobbyJoinGame(int gameIndex)
{
    // Prepares the join locally: the listed table becomes the current game, with ourselves added
    // at the end as PREPARING. No join request goes out here; LobbyJoinTick2 picks up that status
    // and does the rest. True is also returned for a full table, since the user has been told and
    // there is no error to report.
    if (!LobbyIsFreeToJoin(true))
    {
        if (!m_lobbyRequestPending) DebugError(ENG_FN, "Not available to join");
        return false;
    }
    if (gameIndex < 0 || gameIndex >= (int)m_lobbyGames.size())
    {
        DebugError(ENG_FN, "Invalid game num %d (%d)", gameIndex, (int)m_lobbyGames.size());
        return false;
    }
    const _MpSystemLobbyGame& listed = m_lobbyGames[(size_t)gameIndex];
    if (listed.numPlayers < 1)
    {
        DebugError(ENG_FN, "Game has no players");
        return false;
    }
    // The second limit protects the array: one entry is appended below, so the count must still be
    // under MPS_LOBBY_MAX_GAME_PLAYERS.
    if (listed.numPlayers >= m_userInfo->maxPlayers || listed.numPlayers >= MPS_LOBBY_MAX_GAME_PLAYERS)
    {
        LobbyUserMessage("No more players can join this game.");
        return true;
    }
    const _MpSystemLobbyGamePlayer& host = listed.players[0];
    // Later steps look the host up in the player list for its addresses and its GUID, so a join to
    // a host not found there is stopped before any state changes.
    if (!host.userId || !GetPlayerFromIDs(host.tableId, host.userId, 1, false))
    {
        DebugError(ENG_FN, "Cannot find host %u>%u in player list", (unsigned)host.tableId, (unsigned)host.userId);
        return false;
    }
    m_lobbyJoining = 1;
    // A copy, so that adding ourselves leaves the listed table as it was. The entry is appended to
    // the copy, and the hosting flag is cleared because this table belongs to someone else.
    memcpy(&m_lobbyGame, &listed, sizeof(m_lobbyGame));
    m_lobbyGame.hosting = 0;
    _MpSystemLobbyGamePlayer& us = m_lobbyGame.players[m_lobbyGame.numPlayers++];
    memset(&us, 0, sizeof(us));
    us.tableId = m_tableId;
    us.userId = m_userInfo->userId;
    if (IsPeerOk())
        MpBaseSetPeerIDFromGuid(&us.peerId, m_peer.peer->GetMyGUID());
    else
        MpBaseResetPeerID(&us.peerId);
    us.status = MPS_GP_PREPARING;
    SendPlayersDetails();
    InterfaceUpdateButtons(0);
    LobbyTableChanged();
    return true;
}

// The join clients.

bool MpSystem::LobbyJoinTick1(int* tickValue)
{
    // Stops at the first client that returns true. Such a client may just have been removed, which
    // can lower the count and zeroes its slot, so the walk starts afresh on the next call.
    for (int i = 0; i < m_lobbyNumJoinClients; i++)
    {
        if (!m_lobbyJoinClients[i].userId) continue;
        if (LobbyJoinTick1Client(i, tickValue)) return true;
    }
    return false;
}

// Takes one step of a client's search per call. State 1 starts, 2 picks an address and connects, 3
// waits, 4 is a timeout, 5 a connection, 6 moves to the next variant and back to 2, and 7 is the
// end, where nothing more happens. A LAN timeout thus runs 3, 4, 6, 2, with variant 2 raised to 3.
// Returning true tells the caller to stop its walk.
bool MpSystem::LobbyJoinTick1Client(int i, int* tickValue)
{
    _MpSystemLobbyJoinClient& jc = m_lobbyJoinClients[i];
    const char* name = MpSystemLobbyGetVariantName(jc.variant);
    switch (jc.state)
    {
    case 0:
        DebugError(ENG_FN, "Unset.");
        jc.state = 7;
        return false;
    case 1:
        MPS_LOBBY_NOTE("%s:Lobby > JoinClient %d > -----------------", m_name, i);
        MPS_LOBBY_NOTE("%s:Lobby > JoinClient %d > Starting searches", m_name, i);
        MPS_LOBBY_NOTE("%s:Lobby > JoinClient %d > -----------------", m_name, i);
        jc.state = 2;
        return false;
    case 2:
    {
        char ip[MPS_IP_SIZE] = "";
        EngUInt16 port = 0;
        bool duplicate = false;
        bool have = false;
        // The punched address is looked up now because it may arrive after the client was created,
        // and the client's copy of the player list does not contain it. It is written into the
        // client since state 3 and LobbyRemoveJoinClient rebuild the address from there to poll or
        // cancel the attempt.
        if (jc.variant == 1)
        {
            const _MpSystemPlayerList* other = GetPlayerFromIDs(jc.tableId, jc.userId, 1, false);
            const NetSystemAddress punched = other ? LobbyFindNatPTAddress(other->guid) : NET_UNASSIGNED_SYSTEM_ADDRESS;
            if (punched != NET_UNASSIGNED_SYSTEM_ADDRESS)
            {
                punched.ToString(false, jc.addresses[MPS_ADDRESS_NATPT], MPS_IP_SIZE);
                jc.ports[MPS_ADDRESS_NATPT] = punched.port;
                EngSafeStrcpy(ip, jc.addresses[MPS_ADDRESS_NATPT], sizeof(ip));
                port = punched.port;
                have = true;
            }
        }
        else
            have = LobbyGetIpAndPortFromCsWhich(jc.variant, &jc, nullptr, ip, &port, &duplicate);
        // Nothing to try is no failure of the join: state 6 moves straight on to the next variant
        // without waiting.
        if (!have || duplicate || !MpSystemIsValidIPAddress(ip, port))
        {
            MPS_LOBBY_NOTE("%s:Lobby > JoinClient %d > Skipping %s Search.", m_name, i, name);
            jc.state = 6;
            return false;
        }
        MPS_LOBBY_NOTE("%s:Lobby > JoinClient %d > ---", m_name, i);
        MPS_LOBBY_NOTE("%s:Lobby > JoinClient %d > Searching %s [%s:%u]", m_name, i, name, ip, (unsigned)port);
        MPS_LOBBY_NOTE("%s:Lobby > JoinClient %d > ---", m_name, i);
        const int started =
            IsPeerOk() ? m_peer.peer->Connect(ip, port, MPS_JOIN_CONNECT_ATTEMPTS, MPS_JOIN_CONNECT_INTERVAL_MS) : -1;
        // Already connected there: the search finds the connection at once.
        if (started == NET_CONNECTION_ATTEMPT_STARTED || started == NET_ALREADY_CONNECTED_TO_ENDPOINT)
        {
            MPS_LOBBY_NOTE("%s:Lobby > JoinClient %d > Starting %s Search.", m_name, i, name);
            jc.state = 3;
            // Variant 2 is the LAN address, where an answer comes quickly if it comes at all, so
            // it gets the short wait.
            jc.deadline = Now() + (jc.variant == 2 ? MPS_JOIN_LAN_WAIT : MPS_JOIN_WAIT);
        }
        else
            jc.state = 6;
        return false;
    }
    case 3:
    {
        char ip[MPS_IP_SIZE] = "";
        EngUInt16 port = 0;
        // No handle of the attempt is kept. The address is worked out again from the client's own
        // copy, so those fields and the variant must not change while a search is running.
        LobbyGetIpAndPortFromCsWhich(jc.variant, &jc, nullptr, ip, &port, nullptr);
        NetSystemAddress address = NET_UNASSIGNED_SYSTEM_ADDRESS;
        address.FromString(ip, port);
        const int state =
            IsPeerOk() ? m_peer.peer->GetConnectionState(NetAddressOrGUID(address)) : NET_IS_NOT_CONNECTED;
        if (LobbyDue(&jc.nextNote, 1.0))
            MPS_LOBBY_NOTE2("%s:Lobby > JoinClient %d > Searching %s [ST:%d]", m_name, i, name, state);
        if (state == NET_IS_CONNECTED)
        {
            jc.connectedKind = MpSystemLobbyGetVariantAddressKind(jc.variant);
            if (jc.connectedKind < 0) DebugError(ENG_FN, "Internal Error (searching: jcw:%d).", jc.variant);
            // From here on the client counts as connected: LobbyIsTableParty accepts messages from
            // this peer, and LobbyRemoveJoinClient disconnects it instead of cancelling an
            // attempt.
            MpBaseSetPeerIDFromGuid(&jc.peerId, m_peer.peer->GetGuidFromSystemAddress(address));
            MPS_LOBBY_NOTE("%s:Lobby > JoinClient %d > %s connected.", m_name, i, name);
            if (!m_lobbyHosting)
            {
                // The connection alone does not seat anyone. This message opens the handshake
                // between the two programs, and the side that searched sends it first.
                if (!LobbySendExternalMessageToPeer(&jc.peerId, MPS_EXT_JOIN_CONNECT_1, nullptr, 0))
                {
                    DebugError(ENG_FN,
                               m_lobbyJoining ? "(%s) JoinClient %d > Could not send message to client peer (join)."
                                              : "(%s) JoinClient %d > Could not send message to client peer (invite).",
                               m_name, i);
                    // Removal zeroes the slot that jc refers to, so return at once and do not set
                    // a state afterwards.
                    LobbyRemoveJoinClient(i, BWS_JOIN_RESULT_COULD_NOT_CONNECT);
                    *tickValue = 1;
                    return true;
                }
            }
            else
                DebugError(ENG_FN, "(%s) Join Client %d > Not joining or inviting", m_name, i);
            jc.state = 5;
            return false;
        }
        if (Now() > jc.deadline)
        {
            MPS_LOBBY_NOTE("%s:Lobby > JoinClient %d > %s timeout.", m_name, i, name);
            // Without this the old attempt could still connect while the next variant is being
            // tried, and the client would never notice it, as it polls just the current address.
            if (IsPeerOk()) m_peer.peer->CancelConnectionAttempt(address);
            jc.state = 4;
            return false;
        }
        MPS_LOBBY_NOTE2("%s:Lobby > JoinClient %d > Trying to join [%d] ...", m_name, i, jc.variant);
        // Zero means no forward has been sent since the reset. The first pass just arms the timer,
        // which gives the attempt itself a tenth of a second before the other side is prompted.
        if (!m_lobbyNextForwardB)
        {
            m_lobbyNextForwardB = Now() + MPS_JOIN_FORWARD_INTERVAL;
            return false;
        }
        if (!LobbyDue(&m_lobbyNextForwardB, MPS_JOIN_FORWARD_INTERVAL)) return false;
        if (jc.tableId == m_tableId)
        {
            DebugError(ENG_FN, "(%s) JoinClient %d > From and to table ids the same [%d] (B).", m_name, i,
                       (int)m_tableId);
            return false;
        }
        if (LobbyDue(&m_lobbyNextNoteB, 1.0))
            MPS_LOBBY_NOTE("%s:Lobby > JoinClient %d > Sending JOIN_FORWARD messages (B).", m_name, i);
        // Names us first and the player we search for second. It is repeated through the server
        // during the whole search, so that the other side keeps sending toward us while our own
        // attempts go out.
        EngUInt8 msg[MPS_JOIN_FORWARD_MSG_SIZE];
        MpSystemMsgWrite(
            BWsLobbyJoinForwardMsg{m_tableId, m_userInfo ? m_userInfo->userId : (EngUInt16)0, jc.tableId, jc.userId},
            msg, sizeof(msg));
        SendMessageToServer(msg, sizeof(msg));
        return false;
    }
    case 4:
        MPS_LOBBY_NOTE("%s:Lobby > JoinClient %d > Could not connect.", m_name, i);
        jc.state = 6;
        return false;
    case 5:
        MPS_LOBBY_NOTE("%s:Lobby > JoinClient %d > Connected!", m_name, i);
        jc.state = 7;
        return false;
    case 6:
        // The variant rises by one until the last has been tried. Then it is set to 0, the "Unset"
        // index, and the search is over for this client.
        if (jc.variant < MPS_JOIN_VARIANTS)
        {
            jc.variant++;
            jc.state = 2;
            return false;
        }
        jc.variant = 0;
        jc.state = 7;
        if (m_lobbyJoining)
        {
            // Our own entry is marked, not the host's, because it is our join that failed.
            // LobbyJoinTick2 removes it after the display time, and with us gone the table is
            // closed on our side.
            const int us = LobbyGetOurGamePlayerNumberInCurrentGame(false);
            if (us >= 0)
            {
                MPS_LOBBY_NOTE("%s:Lobby > JoinClient %d > Search finished.", m_name, i);
                LobbySetGamePlayersStatusToJoinFailed(us, BWS_JOIN_RESULT_COULD_NOT_CONNECT);
                PlaySound(MPS_SOUND_CONNECTION_FAILED);
                LobbyTableChanged();
            }
            LobbyRemoveJoinClient(i, BWS_JOIN_RESULT_COULD_NOT_CONNECT);
        }
        *tickValue = 1;
        return true;
    default:
        return false;
    }
}

// The table's players.

bool MpSystem::LobbyJoinTick2(int* tickValue)
{
    // Advances the table's players by their status: PREPARING opens the NAT, CONTACTING waits for
    // that, JOIN_INIT sends the request, CONNECTING_1 and 2 keep both sides sending, JOIN_FAILED
    // ends in removal. Many branches return at once, so a player who is being connected holds back
    // those after it until a later call. After a removal the return is necessary, because the
    // indexes have shifted.
    for (int k = 0; k < m_lobbyGame.numPlayers; k++)
    {
        _MpSystemLobbyGamePlayer& gp = m_lobbyGame.players[k];
        switch (gp.status)
        {
        case MPS_GP_PREPARING:
        {
            // Punch-through is an aid and no condition of joining. Without a client for it the
            // player goes straight to the request, and the ordinary addresses are tried.
            if (!m_natClient)
            {
                MPS_LOBBY_WARN("%s:Lobby > No NAT PT client. Skipping...", m_name);
                gp.status = MPS_GP_JOIN_INIT;
                *tickValue = 1;
                return true;
            }
            // The host opens toward the player it invites, while a joining player opens toward the
            // host, whichever entry is being handled. Entry 0 has no target, since the host does
            // not have to be reached from its own entry.
            const MpBasePeerID* target = nullptr;
            if (m_lobbyHosting && k != 0)
                target = &gp.peerId;
            else if (m_lobbyJoining && k != 0)
                target = &m_lobbyGame.players[0].peerId;
            if (!target || !IsPeerOk() || !MpBaseIsPeerIDOk(target))
            {
                if (target && MpBaseIsPeerIDOk(target))
                    DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
                else
                    DebugError(ENG_FN, "GP peer_id for P%d is not ok [%s].", k,
                               target ? GuidText(target->guid) : "none");
                LobbySetGamePlayersStatusToJoinFailed(k, BWS_JOIN_RESULT_PROBLEM);
                PlaySound(MPS_SOUND_CONNECTION_FAILED);
                *tickValue = 1;
                return true;
            }
            MPS_LOBBY_NOTE("%s:Lobby > Opening NAT of player %d [%s]", m_name, k, GuidText(target->guid));
            // The facilitator is addressed at the IP of our server connection with its own port
            // put in, so it has to run on the same address as the lobby server.
            NetSystemAddress facilitator = m_peer.peer->GetSystemAddressFromGuid(m_serverID.guid);
            facilitator.port = MpSystemGetFacilitatorPort();
            char text[32];
            facilitator.ToString(true, text, sizeof(text), ':');
            MPS_LOBBY_NOTE("%s:Lobby > NAT PT server at [%s]", m_name, text);
            // A refusal to start leads on to the request as well. No punched address will be
            // stored, so a join client will skip variant 1 unless one was stored earlier.
            if (!m_natClient->OpenNAT(target->guid, facilitator))
            {
                DebugError(ENG_FN, "OpenNAT failed");
                gp.status = MPS_GP_JOIN_INIT;
                *tickValue = 1;
                return true;
            }
            gp.status = MPS_GP_CONTACTING;
            // The answer arrives in LobbyJoinProcessNatPTMessage, which sets JOIN_INIT. If none
            // comes within 16 seconds, the case below sets the same status, so a silent
            // facilitator delays a join but does not stop it.
            gp.deadline = Now() + MPS_JOIN_STEP_WAIT;
            break;
        }
        case MPS_GP_CONTACTING:
            if (Now() < gp.deadline)
            {
                if (LobbyDue(&m_lobbyNextNoteNat, 2.0)) MPS_LOBBY_NOTE("%s:Lobby > Opening NAT...", m_name);
                break;
            }
            MPS_LOBBY_WARN("%s:Lobby > NAT PT to GP %d timed out.", m_name, k);
            gp.status = MPS_GP_JOIN_INIT;
            *tickValue = 1;
            return true;
        case MPS_GP_JOIN_INIT:
        {
            BWsLobbyJoinRequestMsg request;
            // The zeroed fields matter: fromCreator has to stay 0 for our own join, or the request
            // handler refuses it as inconsistent.
            memset(&request, 0, sizeof(request));
            request.userId = m_userInfo->userId;
            request.tableId = m_tableId;
            const bool ourselves = gp.tableId == m_tableId && gp.userId == m_userInfo->userId;
            // As host we ask through the server. fromCreator 1 marks the request as an invitation,
            // and it is the invited program that creates the join client and searches for us.
            if (m_lobbyHosting && k != 0)
            {
                request.fromCreator = 1;
                request.targetUserId = gp.userId;
                request.targetTableId = gp.tableId;
                EngUInt8 msg[MPS_JOIN_REQUEST_MSG_SIZE];
                MpSystemMsgWrite(request, msg, sizeof(msg));
                if (SendMessageToServer(msg, sizeof(msg)))
                {
                    MPS_LOBBY_NOTE("%s:Lobby > Player %d status from INIT to CONNECTING_1", m_name, k);
                    gp.status = MPS_GP_CONNECTING_1;
                    gp.deadline = Now() + MPS_JOIN_STEP_WAIT;
                }
                else
                {
                    DebugError(ENG_FN, "Could not send message to server");
                    LobbySetGamePlayersStatusToJoinFailed(k, BWS_JOIN_RESULT_PROBLEM);
                    PlaySound(MPS_SOUND_CONNECTION_FAILED);
                }
            }
            else if (m_lobbyJoining && k != 0)
            {
                // When joining, nothing is sent yet: the request is handed to our own handler,
                // which creates the join client that searches for the host. Thus in both cases the
                // joining side does the connecting and the host waits.
                if (ourselves)
                {
                    request.targetUserId = m_lobbyGame.players[0].userId;
                    request.targetTableId = m_lobbyGame.players[0].tableId;
                    MPS_LOBBY_NOTE("%s:Lobby > Sending join request to ourself.", m_name);
                    if (LobbyProcessIncomingJoinRequestMessage(request, true))
                    {
                        MPS_LOBBY_NOTE("%s:Lobby > Our status from INIT to CONNECTING_1", m_name);
                        gp.status = MPS_GP_CONNECTING_1;
                        gp.deadline = Now() + MPS_JOIN_STEP_WAIT;
                    }
                    else
                    {
                        DebugError(ENG_FN, "Interal join request failed");
                        LobbySetGamePlayersStatusToJoinFailed(k, BWS_JOIN_RESULT_PROBLEM);
                        PlaySound(MPS_SOUND_CONNECTION_FAILED);
                    }
                }
                else if (LobbyDue(&m_lobbyNextNoteJoinInit, 1.0))
                    MPS_LOBBY_NOTE("%s:Lobby > Game player %d status is JOIN_INIT", m_name, k);
            }
            else
            {
                DebugError(ENG_FN, "Internal Error [%d]", k);
                LobbySetGamePlayersStatusToJoinFailed(k, BWS_JOIN_RESULT_PROBLEM);
                PlaySound(MPS_SOUND_CONNECTION_FAILED);
                *tickValue = 1;
                return true;
            }
            *tickValue = 10;
            return false;
        }
        case MPS_GP_CONNECTING_1:
        case MPS_GP_CONNECTING_2:
        {
            // The deadline was set when the request went out, and the forwards below do not extend
            // it. A player whose program never answers therefore ends as failed.
            if (Now() >= gp.deadline)
            {
                MPS_LOBBY_NOTE("%s:Lobby > Connection timeout for player %d", m_name, k);
                LobbySetGamePlayersStatusToJoinFailed(k, BWS_JOIN_RESULT_COULD_NOT_CONNECT);
                PlaySound(MPS_SOUND_CONNECTION_FAILED);
                LobbyTableChanged();
                *tickValue = 10;
                return false;
            }
            if (!m_lobbyNextForwardC)
            {
                m_lobbyNextForwardC = Now() + MPS_JOIN_FORWARD_INTERVAL;
                *tickValue = 10;
                return false;
            }
            if (!LobbyDue(&m_lobbyNextForwardC, MPS_JOIN_FORWARD_INTERVAL))
            {
                *tickValue = 10;
                return false;
            }
            const bool ourselves = gp.tableId == m_tableId && gp.userId == m_userInfo->userId;
            // A joining player always forwards toward the host in entry 0, whichever player is
            // being handled; the host forwards toward the player itself.
            const _MpSystemLobbyGamePlayer& to = (ourselves || !m_lobbyHosting) ? m_lobbyGame.players[0] : gp;
            const _MpSystemPlayerList* target = to.userId ? GetPlayerFromIDs(to.tableId, to.userId, 1, false) : nullptr;
            if (target)
            {
                if (to.tableId == m_tableId)
                    DebugError(ENG_FN, "(%s) JoinClient %d > From and to table ids the same [%d] (C).", m_name, k,
                               (int)m_tableId);
                else
                {
                    if (LobbyDue(&m_lobbyNextNoteC, 1.0))
                        MPS_LOBBY_NOTE("%s:Lobby > GPlayer %d > Sending JOIN_FORWARD messages (C).", m_name, k);
                    EngUInt8 msg[MPS_JOIN_FORWARD_MSG_SIZE];
                    MpSystemMsgWrite(BWsLobbyJoinForwardMsg{m_tableId, m_userInfo->userId, to.tableId, to.userId}, msg,
                                     sizeof(msg));
                    // Sent both ways: the server can reach the other side without a direct route,
                    // and the packets to the addresses go out from our own port toward the player.
                    // A target that has left the player list gets neither, and the deadline
                    // settles the matter.
                    SendMessageToServer(msg, sizeof(msg));
                    LobbySendJoinForwardToVariants(msg, target);
                }
            }
            *tickValue = 10;
            return false;
        }
        case MPS_GP_JOIN_FAILED:
        {
            if (Now() < gp.statusTime + MPS_JOIN_FAILED_SHOWN) break;
            if (!m_lobbyHosting && !m_lobbyJoining)
            {
                DebugError(ENG_FN, "Not creating or joining game.");
                *tickValue = 1;
                return true;
            }
            MPS_LOBBY_NOTE("%s:Lobby > Removing game player %d", m_name, k);
            // Closes the gap in the array. With 4 players and k = 1, the 4 - 1 - 1 = 2 entries
            // behind move down by one, the count becomes 3 and the old last slot, index 3, is
            // zeroed. For the last player the length is 0 and nothing moves.
            memmove(&m_lobbyGame.players[k], &m_lobbyGame.players[k + 1],
                    sizeof(m_lobbyGame.players[0]) * (size_t)(m_lobbyGame.numPlayers - k - 1));
            m_lobbyGame.numPlayers--;
            memset(&m_lobbyGame.players[m_lobbyGame.numPlayers], 0, sizeof(m_lobbyGame.players[0]));
            if (m_lobbyHosting) LobbyTellBwServerOurGameHasBeenUpdated();
            // The table ends when nobody is left, when the host's entry 0 was the one removed, or
            // when we were joining and just one player remains. Otherwise it goes on with the
            // shorter list.
            if (m_lobbyGame.numPlayers < 1 || k == 0 || (m_lobbyJoining && m_lobbyGame.numPlayers == 1))
            {
                LobbyEndGameCB();
                LobbyTableChanged();
                SendPlayersDetails();
            }
            LobbyTableChanged();
            *tickValue = 1;
            return true;
        }
        default:
            break;
        }
    }
    return false;
}

// Messages of the lobby server and the join answers.

bool MpSystem::LobbyJoinProcessIncomingMessage(const MpBasePeerID* from, int id, const EngUInt8* data, unsigned length,
                                               int* tickValue)
{
    *tickValue = MPS_TICK_OK;
    // False means that the message is not one of these or has the wrong size or form. True means
    // it has been dealt with, even if it was then ignored, as with a PEER_JOIN from an unknown
    // player. The sizes are compared exactly, before anything is read.
    switch (id)
    {
    case MPS_MSG_PEER_JOIN_V6:
        if (length != MPS_PEER_JOIN_MSG_SIZE) return false;
        LobbyProcessIncomingPeerJoin(data, length);
        return true;
    case MPS_MSG_LOBBY_JOIN_REQUEST:
    {
        BWsLobbyJoinRequestMsg request;
        if (length != MPS_JOIN_REQUEST_MSG_SIZE || !MpSystemMsgRead(data, length, &request)) return false;
        LobbyProcessIncomingJoinRequestMessage(request, false);
        return true;
    }
    case MPS_MSG_LOBBY_JOIN_RESULT:
    {
        BWsLobbyJoinResultMsg result;
        if (length != MPS_JOIN_RESULT_MSG_SIZE || !MpSystemMsgRead(data, length, &result)) return false;
        // An answer comes from the lobby server or straight from a party to our join.
        const bool fromServer = from && MpBaseArePeerIDsTheSame(from, &m_serverID);
        if (!fromServer && !LobbyIsTableParty(from))
        {
            MPS_LOBBY_WARN("%s:Lobby > Ignoring LOBBY_JOIN_RESULT from a peer not at the table.", m_name);
            return true;
        }
        LobbyProcessIncomingJoinResultMessage(from, result);
        return true;
    }
    case MPS_MSG_LOBBY_JOIN_FORWARD_V6:
        // The contents are not used. The message matters for being sent, since the sender's packet
        // toward us is what the exchange is meant to bring about.
        if (length != MPS_JOIN_FORWARD_MSG_SIZE) return false;
        MPS_LOBBY_NOTE2("%s:Lobby >           Ignoring JOIN_FORWARD_V6 from %s.", m_name,
                        from ? GuidText(from->guid) : "?");
        return true;
    default:
        return false;
    }
}

// The answering half of the exchange: on being told that a player is trying to connect, we send
// JOIN_FORWARD toward the addresses named in the message. A player who is in the lobby but not at
// our table is answered too, directly, and through the server as well if we host.
bool MpSystem::LobbyProcessIncomingPeerJoin(const EngUInt8* data, unsigned length)
{
    BWsPeerJoinMsg peerJoin;
    if (!MpSystemMsgRead(data, length, &peerJoin)) return false;
    if (LobbyDue(&m_lobbyNextNotePeerJoin, 1.0))
        MPS_LOBBY_NOTE("%s:Lobby > Got PEER_JOIN from %u>%u.", m_name, (unsigned)peerJoin.tableId,
                       (unsigned)peerJoin.userId);
    // Only for a player of the lobby.
    if (!peerJoin.userId || !GetPlayerFromIDs(peerJoin.tableId, peerJoin.userId, 1, false)) return false;
    const int gp = LobbyGetPlayerNumberInLobbyGame(peerJoin.tableId, peerJoin.userId, false);
    if (gp >= 0)
    {
        // A player at our table is answered just while it is in CONNECTING_1, or if it is the host
        // of the table we are joining: the host's entry stays HOSTING and never passes through the
        // connecting states.
        const int status = m_lobbyGame.players[gp].status;
        const bool hostOfOurs = m_lobbyJoining && gp == 0 && status == MPS_GP_HOSTING;
        if (status != MPS_GP_CONNECTING_1 && !hostOfOurs)
        {
            MPS_LOBBY_NOTE2("%s:Lobby >           Ignoring PEER_JOIN as status is %d.", m_name, status);
            return true;
        }
    }
    // Tested after the checks above, so that an ignored message does not use up the turn of one
    // that should be answered.
    if (!LobbyDue(&m_lobbyNextForwardA, MPS_JOIN_FORWARD_INTERVAL)) return true;
    if (peerJoin.tableId == m_tableId)
    {
        DebugError(ENG_FN, "(%s) From and to table ids the same [%d] (A).", m_name, (int)m_tableId);
        return true;
    }
    if (LobbyDue(&m_lobbyNextNoteA, 1.0)) MPS_LOBBY_NOTE("%s:Lobby > Sending JOIN_FORWARD messages (A).", m_name);
    EngUInt8 msg[MPS_JOIN_FORWARD_MSG_SIZE];
    MpSystemMsgWrite(BWsLobbyJoinForwardMsg{m_tableId, m_userInfo ? m_userInfo->userId : (EngUInt16)0, peerJoin.tableId,
                                            peerJoin.userId},
                     msg, sizeof(msg));
    if (gp >= 0 || m_lobbyHosting) SendMessageToServer(msg, sizeof(msg));

    // Each address once, in the order net, external public, local public, STUN.
    char* external = peerJoin.externalIp;
    char* localPublic = peerJoin.localPublicIp;
    char* stun = peerJoin.stunIp;
    // Works on the local copy of the message, where a blanked address is later refused by
    // MpSystemIsValidIPAddress. The sequence matters: each line compares with the ones kept so
    // far, so the last of equal addresses is dropped and one always remains.
    if (!strcmp(external, peerJoin.netIp)) external[0] = 0;
    if (!strcmp(localPublic, peerJoin.netIp) || !strcmp(localPublic, external)) localPublic[0] = 0;
    if (!strcmp(stun, peerJoin.netIp) || !strcmp(stun, external) || !strcmp(stun, localPublic)) stun[0] = 0;
    EngUInt16 netPort = peerJoin.netPort, stunPort = peerJoin.stunPort;
    // Repeated ports become 0, which the address check refuses. With a LAN and a net port of 3000
    // and a STUN port of 41000, B becomes 0, and A and C remain.
    if (netPort == peerJoin.lanPort) netPort = 0;
    if (stunPort == peerJoin.lanPort || stunPort == netPort) stunPort = 0;
    if (peerJoin.lanIp[0] && peerJoin.lanPort && MpSystemIsValidIPAddress(peerJoin.lanIp, peerJoin.lanPort))
    {
        MPS_LOBBY_NOTE2("%s:Lobby >        to Local LAN at [%s:%u]", m_name, peerJoin.lanIp,
                        (unsigned)peerJoin.lanPort);
        LobbySendToAddress(msg, sizeof(msg), peerJoin.lanIp, peerJoin.lanPort);
    }
    const struct
    {
        const char* name;
        const char* ip;
    } addresses[] = {
        {"External Public", external}, {"Local Public", localPublic}, {"Net", peerJoin.netIp}, {"Stun", stun}};
    const struct
    {
        const char* name;
        EngUInt16 port;
    } ports[] = {{"A", peerJoin.lanPort}, {"B", netPort}, {"C", stunPort}};
    // Each remaining address is paired with each remaining port, as it is not known which port the
    // router kept. Four addresses and three ports give at most 12 packets, besides the one to the
    // LAN address.
    for (const auto& a : addresses)
        for (const auto& p : ports)
        {
            if (!MpSystemIsValidIPAddress(a.ip, p.port)) continue;
            MPS_LOBBY_NOTE2("%s:Lobby >        to %s (%s) at [%s:%u]", m_name, a.name, p.name, a.ip, (unsigned)p.port);
            LobbySendToAddress(msg, sizeof(msg), a.ip, p.port);
        }
    return true;
}

// Creates the join client for a search, either for an invitation from a host or, with internal
// set, for our own join from LobbyJoinTick2. True means that a client stands ready in state 1. On
// failure an invitation is answered with the reason, while the internal caller marks our player
// itself.
bool MpSystem::LobbyProcessIncomingJoinRequestMessage(const BWsLobbyJoinRequestMsg& request, bool internal)
{
    MPS_LOBBY_NOTE("%s:Lobby > (Join1) Got join request [fh:%d,in:%d].", m_name, (int)request.fromCreator,
                   internal ? 1 : 0);
    // An invitation has fromCreator set and comes from outside; our own join has it clear and
    // comes from inside. The two must therefore differ, and equal values are dropped without an
    // answer.
    if ((request.fromCreator != 0) == internal)
    {
        DebugError(ENG_FN, "Internal Error [%d] vs [%d]", (int)request.fromCreator, internal ? 1 : 0);
        return false;
    }
    // BUSY is given for ordinary refusals such as being in another game or having no free client.
    // The remaining ones keep the general PROBLEM.
    int reason = BWS_JOIN_RESULT_PROBLEM;
    bool refused = false;
    const _MpSystemPlayerList* other = nullptr;
    if (!LobbyIsLoggedIn())
        refused = true;
    else if (request.fromCreator && !LobbyIsFreeToJoin(false))
    {
        MPS_LOBBY_NOTE("%s:Lobby > (Join1) Not free to join.", m_name);
        reason = BWS_JOIN_RESULT_BUSY;
        refused = true;
    }
    else if (internal && (m_lobbyHosting || !m_lobbyJoining || m_lobbyStarting))
    {
        DebugError(ENG_FN, "Created or not joining or started a game");
        refused = true;
    }
    else if (internal && m_lobbyGame.numPlayers > m_userInfo->maxPlayers)
    {
        MPS_LOBBY_NOTE("%s:Lobby > (Join1) Too many players in game [%d][%d]", m_name, m_lobbyGame.numPlayers,
                       (int)m_userInfo->maxPlayers);
        reason = BWS_JOIN_RESULT_BUSY;
        refused = true;
    }
    if (!refused)
    {
        // For our own join the request names us as the sender, so the player to search for is
        // taken from the host's entry. For an invitation the sender is the host.
        const EngUInt16 tableId = internal ? m_lobbyGame.players[0].tableId : request.tableId;
        const EngUInt16 userId = internal ? m_lobbyGame.players[0].userId : request.userId;
        other =
            userId && (!internal || m_lobbyGame.numPlayers > 0) ? GetPlayerFromIDs(tableId, userId, 1, false) : nullptr;
        if (!other)
        {
            MPS_LOBBY_WARN("%s:Lobby > Got a join request from unknown player %u:%u", m_name, (unsigned)tableId,
                           (unsigned)userId);
            refused = true;
        }
    }
    int slot = -1;
    if (!refused)
    {
        // Searches the whole array, not just up to the count, and so reuses holes left by removed
        // clients. Both the user id and the peer id must be unset, or a slot still holding a
        // connection would be overwritten.
        for (int i = 0; i < MPS_MAX_JOIN_CLIENTS && slot < 0; i++)
            if (!m_lobbyJoinClients[i].userId && !MpBaseIsPeerIDOk(&m_lobbyJoinClients[i].peerId)) slot = i;
        if (slot < 0)
        {
            DebugError(ENG_FN, "(%s) (Join1) Too many connections - refusing join", m_name);
            reason = BWS_JOIN_RESULT_BUSY;
            refused = true;
        }
        else if (m_lobbyHosting)
        {
            DebugError(ENG_FN, "(%s) (Join1) Trying to create client but created the game", m_name);
            refused = true;
        }
    }
    if (!refused)
    {
        _MpSystemLobbyJoinClient& jc = m_lobbyJoinClients[slot];
        memset(&jc, 0, sizeof(jc));
        jc.variant = 1;
        jc.state = 1;
        jc.fromCreator = request.fromCreator;
        jc.tableId = other->tableId;
        jc.userId = other->userId;
        // The addresses are copied, so the search does not depend on the player list entry staying
        // in place. The punched address has no field there and is filled in when variant 1 is
        // tried.
        for (int kind = MPS_ADDRESS_LAN; kind < MPS_ADDRESS_KINDS; kind++)
        {
            EngSafeStrcpy(jc.addresses[kind], PlayerAddress(*other, kind), MPS_IP_SIZE);
            jc.ports[kind] = PlayerPort(*other, kind);
        }
        // The count is the highest used slot plus one, not the number of clients. If slot 0 of two
        // was freed and is taken again, the count stays at 2.
        if (m_lobbyNumJoinClients <= slot) m_lobbyNumJoinClients = slot + 1;
        MPS_LOBBY_NOTE("%s:Lobby > (Join1) Created join client %d for opp %d (game creator: %d)", m_name, slot,
                       GetPlayerNumberFromIDs(other->tableId, other->userId, 1, false), (int)jc.fromCreator);
        return true;
    }
    if (internal)
        MPS_LOBBY_NOTE("%s:Lobby > (Join1) Join failed (internal) [reason:%d]", m_name, reason);
    else
    {
        MPS_LOBBY_NOTE("%s:Lobby > (Join1) Sending join fail message back to player [reason:%d]", m_name, reason);
        BWsLobbyJoinResultMsg answer;
        // The request goes back whole inside the answer, so the receiver can tell which player and
        // table it concerns.
        answer.request = request;
        answer.result = (EngUInt8)reason;
        LobbySendJoinResult(nullptr, answer);
    }
    return false;
}

// NAT punch-through results.

void MpSystem::LobbyJoinProcessNatPTMessage(NetPacket* packet)
{
    // Ends the wait of a player in CONTACTING. Success and failure both lead to JOIN_INIT; the
    // difference is whether an address is stored for variant 1. Results for players not in the
    // list are dropped.
    if (!packet || !packet->length) return;
    const int id = packet->data[0];
    NetGUID guid = NET_UNASSIGNED_GUID;
    NetSystemAddress address = NET_UNASSIGNED_SYSTEM_ADDRESS;
    bool succeeded = false;
    int initiator = -1;
    char text[32];
    switch (id)
    {
    case NET_ID_NAT_PUNCHTHROUGH_SUCCEEDED:
        guid = packet->guid;
        address = packet->systemAddress;
        succeeded = true;
        // The byte after the id tells whether our side asked for the punch-through: 1 if it did.
        // The other kinds of message do not set it here, so they keep -1 and are handled at the
        // end.
        initiator = packet->length > 1 ? packet->data[1] : -1;
        address.ToString(true, text, sizeof(text), ':');
        MPS_LOBBY_NOTE("%s: Join> NAT PT succeeded (sender:%d) [%s] [%s].", m_name, initiator, GuidText(guid), text);
        break;
    case NET_ID_NAT_PUNCHTHROUGH_FAILED:
        guid = packet->guid;
        initiator = packet->length > 1 ? packet->data[1] : -1;
        MPS_LOBBY_NOTE("%s: Join NAT PT > PUNCHTHROUGH_FAILED [sender:%d] [%s].", m_name, initiator, GuidText(guid));
        break;
    default:
        // These messages carry the GUID in their data and not as the packet's sender: one id byte
        // and eight GUID bytes, hence at least 9. A shorter one leaves the GUID unassigned and is
        // dropped below.
        if (packet->length >= 9) guid = GuidFromBytes(packet->data + 1);
        switch (id)
        {
        case NET_ID_NAT_TARGET_NOT_CONNECTED:
            packet->systemAddress.ToString(true, text, sizeof(text), ':');
            MPS_LOBBY_NOTE("%s: Join NAT PT > TARGET_NOT_CONNECTED [%s] [%s].", m_name, GuidText(guid), text);
            break;
        case NET_ID_NAT_TARGET_UNRESPONSIVE:
            MPS_LOBBY_NOTE("%s: Join NAT PT > TARGET_UNRESPONSIVE [%s].", m_name, GuidText(guid));
            break;
        case NET_ID_NAT_CONNECTION_TO_TARGET_LOST:
            MPS_LOBBY_NOTE("%s: Join NAT PT > CONNECTION_TO_TARGET_LOST [%s].", m_name, GuidText(guid));
            break;
        default:
            MPS_LOBBY_NOTE("%s: Join NAT PT > ALREADY_IN_PROGRESS [%s].", m_name, GuidText(guid));
            break;
        }
        break;
    }
    if (!MpBaseIsGuidOk(&guid))
    {
        MPS_LOBBY_NOTE("%s:Lobby > (Join NAT PT) > No GUID (msg:%s)", m_name, NetGetMessageName(id));
        return;
    }
    int pl = -1;
    for (int i = 0; i < m_numPlayers && pl < 0; i++)
        if (m_players[i].guid == guid) pl = i;
    if (pl < 0)
    {
        MPS_LOBBY_NOTE("%s:Lobby > (Join NAT PT) > Unknown player (msg:%d, g:%s)", m_name, id, GuidText(guid));
        return;
    }
    MPS_LOBBY_NOTE("%s:Lobby > (Join NAT PT) > NAT PT result for PL %d [succeded:%d] [sender:%d].", m_name, pl,
                   succeeded ? 1 : 0, initiator);
    if (initiator == 1)
    {
        if (m_lobbyJoining)
        {
            _MpSystemLobbyGamePlayer* us = LobbyGetOurGamePlayer(false);
            // Only a player still waiting is moved on. A result that comes after the 16 second
            // deadline must not throw back to JOIN_INIT a player whose request is already out.
            if (us && us->status == MPS_GP_CONTACTING)
            {
                if (succeeded)
                {
                    // Stored before the status changes, so that the address is there when
                    // JOIN_INIT leads to a search with variant 1.
                    LobbyJoinAddNatPTEntry(guid, address);
                    MPS_LOBBY_NOTE("%s:Lobby > (Join NAT PT) > NAT PT to GUID %s succeded.", m_name, GuidText(guid));
                }
                else
                    MPS_LOBBY_NOTE("%s:Lobby > (Join NAT PT) > NAT PT to GUID %s failed [%d].", m_name, GuidText(guid),
                                   id);
                us->status = MPS_GP_JOIN_INIT;
            }
            else
                MPS_LOBBY_NOTE(
                    "%s:Lobby > (Join NAT PT) > (Unexpected) NAT PT to GUID %s [msg:%d] [ok:%d] [status:%d].", m_name,
                    GuidText(guid), id, succeeded ? 1 : 0, us ? us->status : -1);
        }
        else if (m_lobbyHosting)
        {
            // The host may have several players waiting, so the one meant is found by its GUID.
            // When joining there is just our own entry to move on.
            int gp = -1;
            for (int k = 0; k < m_lobbyGame.numPlayers && gp < 0; k++)
                if (m_lobbyGame.players[k].peerId.guid == guid) gp = k;
            if (gp < 0)
            {
                MPS_LOBBY_NOTE("%s:Lobby > (Join NAT PT) > PL %d (%s) is not a GPL [msg:%d] [sender:%d].", m_name, pl,
                               m_players[pl].userName, id, initiator);
                return;
            }
            _MpSystemLobbyGamePlayer& p = m_lobbyGame.players[gp];
            if (p.status == MPS_GP_CONTACTING)
            {
                if (succeeded) LobbyJoinAddNatPTEntry(guid, address);
                p.status = MPS_GP_JOIN_INIT;
            }
            else
                MPS_LOBBY_NOTE("%s:Lobby > (Join NAT PT) > (unexpected) NAT PT result for GPL %d [msg:%d] [sender:%d] "
                               "[status:%d].",
                               m_name, gp, id, initiator, p.status);
        }
        else
            MPS_LOBBY_NOTE("%s:Lobby > (Join NAT PT) > Unexpected result for PL:%d (%s) [msg:%d] [succeeded:%d].",
                           m_name, pl, m_players[pl].userName, id, succeeded ? 1 : 0);
        return;
    }
    if (succeeded)
    {
        MPS_LOBBY_NOTE("%s:Lobby > (Join NAT PT) > Storing NAT PT address of player PL:%d (%s) in case needed later.",
                       m_name, pl, m_players[pl].userName);
        // The other side asked for this one, so no player here is waiting for it. The address is
        // kept all the same, since a later search toward that player finds it by GUID.
        LobbyJoinAddNatPTEntry(guid, address);
        return;
    }
    // Reached by failures that do not carry the mark of our own request, such as a target that is
    // not connected. If we are waiting in a join we go on with the request at once and do not sit
    // out the deadline.
    _MpSystemLobbyGamePlayer* us = m_lobbyJoining ? LobbyGetOurGamePlayer(false) : nullptr;
    if (us && us->status == MPS_GP_CONTACTING)
    {
        MPS_LOBBY_NOTE("%s:Lobby > (Join NAT PT) > Our Join OpenNAT failed [msg:%d].", m_name, id);
        us->status = MPS_GP_JOIN_INIT;
    }
    else
        MPS_LOBBY_NOTE("%s:Lobby > (Join NAT PT) > Ignoring failed result for PL:%d (%s) [msg:%d].", m_name, pl,
                       m_players[pl].userName, id);
}

// Disconnections.

bool MpSystem::LobbyPeerDisconnected(const MpBasePeerID* peer)
{
    // Turns a lost connection into a failed player, if that peer sits at the table; false means it
    // does not, and nothing is changed. The entry is not taken out here but by LobbyJoinTick2
    // after the display time.
    if (!peer) return false;
    MPS_LOBBY_NOTE("L: Disconnect [%s]", GuidText(peer->guid));
    int gp = -1;
    for (int k = 0; k < m_lobbyGame.numPlayers && gp < 0; k++)
        if (MpBaseIsPeerIDOk(&m_lobbyGame.players[k].peerId) &&
            MpBaseArePeerIDsTheSame(peer, &m_lobbyGame.players[k].peerId))
            gp = k;
    if (gp < 0) return false;
    _MpSystemLobbyGamePlayer& p = m_lobbyGame.players[gp];
    // The connection is gone, so the id is cleared first: LobbyDisconnectAll then skips this
    // player when we host, and a second notice for the same peer no longer matches.
    MpBaseResetPeerID(&p.peerId);
    // Concerns just the immediate notice to the server. A host sends an update in any case when
    // LobbyJoinTick2 removes the entry.
    bool tellServer = m_lobbyHosting;
    if (p.status == MPS_GP_WAITING)
        MPS_LOBBY_NOTE("%s:Lobby > Got disconnect (refused) for game player %d [data:%d].", m_name, gp, p.joinResult);
    else if (p.status == MPS_GP_CONNECTED)
    {
        MPS_LOBBY_NOTE("%s:Lobby > Got disconnect for joined player %d.", m_name, gp);
        tellServer = false;
    }
    else if (gp == 0 && p.status == MPS_GP_HOSTING)
    {
        MPS_LOBBY_NOTE("%s:Lobby > Got disconnected by host.", m_name);
        // Losing the host ends our own join too, so our entry is marked along with entry 0.
        // Removal of entry 0 later closes the table.
        const int us = LobbyGetOurGamePlayerNumberInCurrentGame(false);
        if (us > 0) LobbySetGamePlayersStatusToJoinFailed(us, BWS_JOIN_RESULT_OWN_JOIN_FAILED);
        tellServer = false;
    }
    else
        MPS_LOBBY_NOTE("%s:Lobby > Got disconnect (status:%dm, data:%u) for game player %d.", m_name, p.status,
                       (unsigned)p.joinResult, gp);
    LobbySetGamePlayersStatusToJoinFailed(gp, BWS_JOIN_RESULT_PROBLEM);
    PlaySound(MPS_SOUND_CONNECTION_FAILED);
    LobbyTableChanged();
    if (tellServer) LobbyTellBwServerOurGameHasBeenUpdated();
    return true;
}

// Removing join clients and closing the table's connections.

void MpSystem::LobbyRemoveJoinClient(int index, int result)
{
    (void)result;
    // Ends whatever the client has under way and frees its slot. The result is not used, so a
    // caller that wants it shown must set it on the player itself. If the mutex cannot be taken,
    // the client stays as it was.
    if (index < 0 || index >= m_lobbyNumJoinClients)
    {
        DebugError(ENG_FN, "Bad join client num %d", index);
        return;
    }
    if (!m_mutex.Lock()) return;
    _MpSystemLobbyJoinClient& jc = m_lobbyJoinClients[index];
    if (MpBaseIsPeerIDOk(&jc.peerId))
    {
        MPS_LOBBY_NOTE("%s:Lobby > Destroying join client cs %d", m_name, index);
        if (IsPeerOk()) MpBaseDisconnectPeerFromPeer(&m_peer, &jc.peerId, 0);
    }
    else if (jc.state == 3 && IsPeerOk())
    {
        // A search still going would connect a removed client.
        char ip[MPS_IP_SIZE] = "";
        EngUInt16 port = 0;
        NetSystemAddress address = NET_UNASSIGNED_SYSTEM_ADDRESS;
        if (jc.variant >= 1 && jc.variant <= MPS_JOIN_VARIANTS)
        {
            // The same table entry and the same stored copy that the search was started with, so
            // this is the address whose attempt is running.
            const Variant& v = k_variants[jc.variant];
            EngSafeStrcpy(ip, jc.addresses[v.address], sizeof(ip));
            port = jc.ports[v.port];
            if (address.FromString(ip, port)) m_peer.peer->CancelConnectionAttempt(address);
        }
    }
    // The slot is free again: nothing of the search is left to run on.
    memset(&jc, 0, sizeof(jc));
    // Other clients keep their index, so the count falls just when the last slot is freed.
    // Removing 1 out of 0, 1 and 2 leaves the count at 3; removing 2 after that makes it 2,
    // although slot 1 is empty.
    if (index == m_lobbyNumJoinClients - 1) m_lobbyNumJoinClients--;
    m_mutex.Unlock();
}

void MpSystem::LobbyRemoveAllJoinClients(int result)
{
    // Goes from the top down: a removal lowers the count by one at most, so the next index is
    // still within it. Holes are skipped, and the count is set to 0 afterwards because they can
    // keep it from getting there.
    for (int i = m_lobbyNumJoinClients - 1; i >= 0; i--)
        if (m_lobbyJoinClients[i].userId || MpBaseIsPeerIDOk(&m_lobbyJoinClients[i].peerId))
            LobbyRemoveJoinClient(i, result);
    m_lobbyNumJoinClients = 0;
}

// Closes the connections of a table and leaves its player list in place. The join clients go
// first, while their peer ids and running attempts are still known; LobbyRemoveJoinClient takes
// the mutex itself for each, so this method takes it afterwards.
void MpSystem::LobbyDisconnectAll(int result)
{
    LobbyClearConnectionRequest();
    LobbyRemoveAllJoinClients(result);
    if (!m_mutex.Lock()) return;
    m_lobbyNumJoinClients = 0;
    if (m_lobbyGame.numPlayers > 0 && IsPeerOk())
    {
        if (m_lobbyHosting)
        {
            // Starts at 1 because entry 0 is the host, in this branch ourselves. The ids are reset
            // so that no closed connection is used or disconnected again.
            for (int k = 1; k < m_lobbyGame.numPlayers; k++)
            {
                _MpSystemLobbyGamePlayer& gp = m_lobbyGame.players[k];
                if (!MpBaseIsPeerIDOk(&gp.peerId)) continue;
                MPS_LOBBY_NOTE("%s:Lobby > Disconnecting peer for player %d", m_name, k);
                MpBaseDisconnectPeerFromPeer(&m_peer, &gp.peerId, 0);
                MpBaseResetPeerID(&gp.peerId);
            }
        }
        else if (m_lobbyJoining)
        {
            _MpSystemLobbyGamePlayer& host = m_lobbyGame.players[0];
            // A joining player has a connection to the host alone, so the other entries are left
            // alone.
            if (host.status == MPS_GP_HOSTING && MpBaseIsPeerIDOk(&host.peerId))
            {
                MPS_LOBBY_NOTE("%s:Lobby > Disconnecting host peer", m_name);
                MpBaseDisconnectPeerFromPeer(&m_peer, &host.peerId, 0);
            }
        }
    }
    m_mutex.Unlock();
}
