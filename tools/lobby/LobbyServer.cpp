/*
 * Runs a game lobby on two network peers: one carries logins, player lists, chat, tables and join
 * requests, the other acts as facilitator. Start opens both peers, and from then on the caller
 * must call Tick regularly, since packets are read and timed work is done only there. Tick hands
 * each lobby packet to a handler, which checks it against the sender's entry in m_programs and
 * answers, relays or announces through Send. Programs, tables and open joins are guarded by
 * m_lock: the public calls take it, while the handlers and helpers below them expect it to be held
 * already. Several options make the server answer wrongly or not at all on purpose, so that a
 * client can be tried against such replies.
 */
#include "LobbyServer.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

namespace
{
// HandleLogin turns away a login whose game type is not in this list; type 5, for example, is
// answered with MPS_REJECT_UNKNOWN_GAME.
const int k_knownGameTypes[] = {1, 2, 3, 4, 10, 11};
// How long, and how many at once, a program's join requests stay open for an
// answer through the server: well past the requester's own wait, and as many
// as it has join clients.
const double k_pendingJoinSeconds = 30.0;
// A program with 16 requests open that asks a seventeenth target loses its oldest one, in
// HandleJoinRequest.
const size_t k_pendingJoinsPerProgram = 16;

// Names are listed without the characters the clients' lobby does not show.
void CopyListedName(char* out, size_t size, const char* name)
{
    // Spaces, dots, dashes and letters of any language pass; "Eve[1]" is listed as "Eve1".
    static const char removed[] = "\"'(){}[]\\/<>,:;!@#$%^&*~`|";
    size_t n = 0;
    // The loop ends at the terminator before strchr sees it, which matters because strchr would
    // find a zero byte at the end of the set. One place is kept free for the closing zero, so size
    // must be at least 1; a longer name is cut.
    for (const char* c = name; *c && n + 1 < size; c++)
        if (!strchr(removed, *c)) out[n++] = *c;
    out[n] = 0;
}

bool IsKnownGameType(int type)
{
    for (int known : k_knownGameTypes)
        if (type == known) return true;
    return false;
}
} // namespace

// A peer's refusals come on its service thread, with its lock held; they wait
// here, under a lock of their own, for the server's tick to log them.
class LobbyServer::Refusals : public NetPeerPlugin
{
  public:
    // One refused connection, kept as plain values so that it can be logged after the peer's
    // callback has returned.
    struct Refusal
    {
        NetSystemAddress from;
        _NetRefusal why;
    };
    void OnConnectionRefused(NetPeer* peer, const NetSystemAddress& from, _NetRefusal why) override
    {
        (void)peer;
        std::lock_guard<std::mutex> guard(m_lock);
        // A tick that falls far behind loses some lines, not memory.
        if (m_held.size() < 4096) m_held.push_back(Refusal{from, why});
    }
    // Hands over everything held so far and leaves the list empty. The swap keeps the lock for a
    // moment only, so a service thread never waits for lines to be formatted or written.
    std::vector<Refusal> Take()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<Refusal> taken;
        taken.swap(m_held);
        return taken;
    }

  private:
    std::mutex m_lock;
    std::vector<Refusal> m_held;
};

LobbyServer::LobbyServer(const LobbyServerOptions& options)
    : m_options(options), m_lobbyRefusals(new Refusals), m_facilitatorRefusals(new Refusals)
{
}

LobbyServer::~LobbyServer()
{
    Stop();
}

// Writes the everyday events, which need both a log and m_logEverything; refusals go through
// NoteRefused and need the log alone.
void LobbyServer::Note(const char* format, ...)
{
    if (!m_log || !m_logEverything) return;
    va_list args;
    va_start(args, format);
    Write(format, args);
    va_end(args);
}

// Logs a refusal, at most one line a second for each IP address, whatever the port. Time is m_now,
// set at the start of the tick, so refusals from the peers and from HandleLogin share one measure.
// Lines held back are not counted or written later, and with 4096 addresses in the map a new
// address is not logged until NoteRefusedConnections has cleared old ones.
void LobbyServer::NoteRefused(const char* where, const NetSystemAddress& from, const char* format, ...)
{
    if (!m_log) return;
    auto noted = m_refusalNoted.find(from.ip);
    // An address noted at 10.0 is passed over at 10.4 and written again at 11.0.
    if (noted != m_refusalNoted.end() && m_now - noted->second < 1.0) return;
    // A refusal needs a finished handshake, so its address is a real one;
    // the map is held to a size all the same.
    if (noted == m_refusalNoted.end() && m_refusalNoted.size() >= 4096) return;
    m_refusalNoted[from.ip] = m_now;
    char seen[32];
    from.ToString(true, seen, sizeof(seen), ':');
    // The reason is formatted on its own first, because the caller's format and arguments cannot
    // be joined to the prefix in one call; past 399 characters it is cut.
    char reason[400];
    va_list args;
    va_start(args, format);
    vsnprintf(reason, sizeof(reason), format, args);
    va_end(args);
    // Through the format, so that the reason (which may hold a program's
    // name) is escaped with the rest.
    WriteFormatted("refused %s%s: %s", where, seen, reason);
}

// Gives Write's va_list form ordinary arguments. It does not look whether there is a log, so the
// caller must have done so.
void LobbyServer::WriteFormatted(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Write(format, args);
    va_end(args);
}

// Formats one line, escapes it and passes it to m_log, which must be set. The cut at 511
// characters comes before the escaping, so the line handed on can be longer than that.
void LobbyServer::Write(const char* format, va_list args)
{
    char line[512];
    vsnprintf(line, sizeof(line), format, args);
    // One event a line, whatever the texts in it hold; the backslash is
    // doubled so that an escape in the log reads back one way only.
    std::string shown;
    for (const char* c = line; *c; c++)
    {
        // As unsigned, bytes from 128 up are not taken for negative numbers below 32, so UTF-8
        // text passes through unchanged.
        const unsigned char b = (unsigned char)*c;
        if (b < 32 || b == 127)
        {
            // A newline becomes the four characters \x0a, which fit here with their terminator.
            char escaped[8];
            snprintf(escaped, sizeof(escaped), "\\x%02x", (unsigned)b);
            shown += escaped;
        }
        else if (b == '\\')
            shown += "\\\\";
        else
            shown += *c;
    }
    // The log function runs inside a tick with m_lock held. It must not call back into a public
    // method that takes the lock, such as Programs or SendNotice, or the thread would wait for
    // itself.
    m_log(shown.c_str());
}

// Turns the refusals collected by both peers since the last tick into log lines. The old entries
// go first, so that their places in the map are free for the addresses about to be noted.
void LobbyServer::NoteRefusedConnections(double now)
{
    // Entries older than a second no longer hold anything back.
    for (auto it = m_refusalNoted.begin(); it != m_refusalNoted.end();)
        it = now - it->second >= 1.0 ? m_refusalNoted.erase(it) : std::next(it);
    for (Refusals* refusals : {m_lobbyRefusals.get(), m_facilitatorRefusals.get()})
        for (const Refusals::Refusal& refusal : refusals->Take())
        {
            // The trailing space is part of the text, as NoteRefused puts the address directly
            // after it.
            const char* where = refusals == m_facilitatorRefusals.get() ? "at the facilitator " : "";
            // A reason without a case here is dropped without a line.
            switch (refusal.why)
            {
            case NET_REFUSED_CLIENT_LIMIT:
                NoteRefused(where, refusal.from, "client limit (%u at once)", m_options.maxConnections);
                break;
            case NET_REFUSED_ADDRESS_LIMIT:
                NoteRefused(where, refusal.from, "per-address limit (%u at once from one address)",
                            m_options.maxPerAddress);
                break;
            case NET_REFUSED_GUID:
                NoteRefused(where, refusal.from, "its GUID is connected already");
                break;
            case NET_REFUSED_NO_HELLO:
                NoteRefused(where, refusal.from, "no hello in time");
                break;
            }
        }
}

namespace
{
// "cannot listen on lobby port 2994 at 10.1.1.1: Cannot assign requested
// address": the port, the address and the reason of a peer that did not start.
std::string CannotListen(const char* what, int port, const std::string& address, _NetStartupResult result, int error)
{
    // The reason is chosen by the result first and the system's error second. A failed bind with
    // an error of 0 has no system text to show, so it falls through to the last branch, which
    // gives the result's number.
    std::string reason;
    if (result == NET_SOCKET_PORT_ALREADY_IN_USE)
        reason = strerror(EADDRINUSE);
    else if (result == NET_SOCKET_FAILED_TO_BIND && error != 0)
        reason = strerror(error);
    else if (result == NET_INVALID_SOCKET_DESCRIPTORS)
        reason = "not an IPv4 address in dotted decimal";
    else
        reason = "the network layer did not start (" + std::to_string((int)result) + ")";
    return std::string("cannot listen on ") + what + " port " + std::to_string(port) + " at " +
           (address.empty() ? "0.0.0.0" : address) + ": " + reason;
}
} // namespace

// Opens both ports or neither. On failure it returns false with the text in m_error, and no peer
// is left behind; m_lock is taken only for the short moments when members are written.
bool LobbyServer::Start()
{
    // The peers are made outside the lock: a peer's network may be the one
    // whose clock ticks this server, under its own lock.
    const char* bind = m_options.address.empty() ? nullptr : m_options.address.c_str();
    NetPeer* lobby = NetPeerGetInstance();
    // The system's reason for a socket that did not bind is left in errno.
    errno = 0;
    // When no peer could be made, NET_ALREADY_STARTED stands in as the result, so that one branch
    // below deals with both kinds of failure.
    _NetStartupResult started =
        lobby ? lobby->Startup(m_options.maxConnections, (EngUInt16)m_options.lobbyPort, bind) : NET_ALREADY_STARTED;
    if (started != NET_STARTED)
    {
        // Copied at once, because destroying the peer may make system calls that change errno.
        const int error = errno;
        if (lobby) NetPeerDestroyInstance(lobby);
        std::lock_guard<std::mutex> guard(m_lock);
        m_error = CannotListen("lobby", m_options.lobbyPort, m_options.address, started, error);
        return false;
    }
    lobby->SetMaximumIncomingConnections(m_options.maxConnections);
    lobby->SetMaximumConnectionsPerAddress(m_options.maxPerAddress);

    // A silent facilitator still holds its port, so that nothing else answers there.
    NetPeer* facilitator = NetPeerGetInstance();
    // Cleared again: successful calls do not reset errno, so a value left by the first start could
    // be reported as the facilitator's reason.
    errno = 0;
    started = facilitator ? facilitator->Startup(m_options.maxConnections, (EngUInt16)m_options.facilitatorPort, bind)
                          : NET_ALREADY_STARTED;
    if (started != NET_STARTED)
    {
        const int error = errno;
        if (facilitator) NetPeerDestroyInstance(facilitator);
        // The lobby is already listening by now and has to go too, or its port would stay taken
        // after a failed start.
        NetPeerDestroyInstance(lobby);
        std::lock_guard<std::mutex> guard(m_lock);
        m_error = CannotListen("facilitator", m_options.facilitatorPort, m_options.address, started, error);
        return false;
    }
    // When silent, the peer is given neither the facilitator's role nor a limit for incoming
    // connections; only the limit per address below is set for both cases.
    if (!m_options.facilitatorSilent)
    {
        // On before anyone connects: the facilitator knows only the peers that come after it.
        facilitator->ActAsFacilitator(true);
        facilitator->SetMaximumIncomingConnections(m_options.maxConnections);
    }
    facilitator->SetMaximumConnectionsPerAddress(m_options.maxPerAddress);
    lobby->AttachPlugin(m_lobbyRefusals.get());
    facilitator->AttachPlugin(m_facilitatorRefusals.get());
    // Read back from the peers instead of copied from the options, so the members hold the ports
    // that were really bound.
    const EngUInt16 lobbyPort = lobby->GetMyBoundAddress().port;
    const EngUInt16 facilitatorPort = facilitator->GetMyBoundAddress().port;
    // Until this point m_lobby is null and Tick returns at once, so a tick running meanwhile
    // cannot see a server that is half started.
    std::lock_guard<std::mutex> guard(m_lock);
    m_lobby = lobby;
    m_facilitator = facilitator;
    m_lobbyPort = lobbyPort;
    m_facilitatorPort = facilitatorPort;
    return true;
}

// Closes both peers and forgets the programs. It may be called more than once, and the destructor
// calls it again: the second time both pointers are null and there is nothing to close.
void LobbyServer::Stop()
{
    NetPeer* peers[2];
    {
        std::lock_guard<std::mutex> guard(m_lock);
        peers[0] = m_lobby;
        peers[1] = m_facilitator;
        // Nulled under the lock before the peers are destroyed, so a tick that follows finds no
        // lobby and returns. A tick already running holds the lock, and so finishes with the peers
        // still alive.
        m_lobby = m_facilitator = nullptr;
        // The programs are dropped without telling the others, since every connection is about to
        // close anyway.
        m_programs.clear();
    }
    // Outside the lock, as in Start.
    for (NetPeer* peer : peers)
        if (peer)
        {
            // The collectors belong to the server and not to the peers, so each is detached before
            // its peer is destroyed.
            peer->DetachPlugin(peer == peers[0] ? (NetPeerPlugin*)m_lobbyRefusals.get() : m_facilitatorRefusals.get());
            peer->ActAsFacilitator(false);
            peer->Shutdown(0);
            NetPeerDestroyInstance(peer);
        }
}

// Replaces all options at once, between two ticks. Replies, deadlines and limits on chat follow
// the new values from then on, but the address, the ports and the connection limits reach the
// peers only in Start.
void LobbyServer::SetOptions(const LobbyServerOptions& options)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_options = options;
}

// Returns a copy, so the caller can read it while later ticks change the list.
std::vector<LobbyProgram> LobbyServer::Programs()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_programs;
}

// Counts the logouts that were carried out; one with ids other than the sender's own is not among
// them.
int LobbyServer::LogoutsSeen()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_logouts;
}

// Counts the logins read after an init, those refused afterwards included.
int LobbyServer::LoginsSeen()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_logins;
}

// Counts the lines passed on to the group, without those held back by the limit.
int LobbyServer::ChatLinesSeen()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_chats;
}

std::vector<LobbyTable> LobbyServer::Tables()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_tables;
}

// Counts the forwards that came under the sender's own ids, even when they were swallowed or their
// target was not found.
int LobbyServer::JoinForwardsSeen()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_joinForwards;
}

// Holds the last 16 results that were passed on, as whole messages with the plain id in their
// first byte, without the 100 added for travel.
std::vector<std::vector<EngUInt8>> LobbyServer::JoinResultsSeen()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_joinResults;
}

// Counts the init requests that could be read, whether or not they were answered.
int LobbyServer::InitRequestsSeen()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_inits;
}

// The pointer leads into m_programs and is good only until a program is added or removed. Null
// means the GUID is not known.
LobbyProgram* LobbyServer::Find(const NetGUID& guid)
{
    for (LobbyProgram& program : m_programs)
        if (program.guid == guid) return &program;
    return nullptr;
}

// Forgets a program and all that hangs on it; an unknown GUID is no error and changes nothing. The
// others are told before the erase, because both announcements need the entry's login and ids.
void LobbyServer::Remove(const NetGUID& guid)
{
    for (size_t i = 0; i < m_programs.size(); i++)
        if (m_programs[i].guid == guid)
        {
            Note("gone: %u:%u", (unsigned)m_programs[i].tableId, (unsigned)m_programs[i].userId);
            if (m_programs[i].loggedIn)
            {
                AnnounceLeft(m_programs[i]);
                if (DropTables(m_programs[i])) AnnounceGamesUpdated(m_programs[i]);
            }
            m_programs.erase(m_programs.begin() + (long)i);
            // Joins go whichever side of them has left, as neither the request nor its answer can
            // be delivered any more. Going backwards, an erase moves only entries that were
            // already looked at.
            for (size_t j = m_pendingJoins.size(); j-- > 0;)
                if (m_pendingJoins[j].requester == guid || m_pendingJoins[j].target == guid)
                    m_pendingJoins.erase(m_pendingJoins.begin() + (long)j);
            return;
        }
}

// Closes the connections that have been logged out for too long; a deadline of 0 or less turns
// this off. The walk is from the back because Remove takes entries out of the same list.
void LobbyServer::CloseLoginsOverdue(double now)
{
    if (m_options.loginDeadline <= 0) return;
    for (size_t i = m_programs.size(); i-- > 0;)
    {
        if (i >= m_programs.size()) continue;
        const LobbyProgram& program = m_programs[i];
        // The time runs from the connection or from the last logout. With a deadline of 30 and
        // outSince at 100, the program is closed by the first tick at 130 or later.
        if (program.loggedIn || now - program.outSince < m_options.loginDeadline) continue;
        // A copy, not a reference: Remove erases the entry and still compares the GUID with the
        // open joins afterwards, when a reference would show another program or none.
        const NetGUID guid = program.guid;
        char seen[32];
        program.seen.ToString(true, seen, sizeof(seen), ':');
        Note("not logged in within %g s: %s closed", m_options.loginDeadline, seen);
        m_lobby->CloseConnection(NetAddressOrGUID(guid), true);
        // Done at once, without waiting for word of the disconnection; should that arrive later,
        // Remove finds nothing to do.
        Remove(guid);
    }
}

// Counts on from the last id given out instead of taking the lowest free one, so the id of someone
// who has just left is not soon given to another. The search ends as long as one of the 65535 ids
// is free.
EngUInt16 LobbyServer::NextTableId()
{
    // Non-zero and not held by anyone logged in.
    for (;;)
    {
        // The sum is cut to 16 bits: after 65535 comes 0, which is skipped, and then 1.
        m_lastTableId = (EngUInt16)(m_lastTableId + 1);
        if (!m_lastTableId) continue;
        bool taken = false;
        for (const LobbyProgram& program : m_programs)
            if (program.loggedIn && program.tableId == m_lastTableId) taken = true;
        if (!taken) return m_lastTableId;
    }
}

// Sends a message whose first byte holds the plain id. The 100 is added in the caller's buffer and
// taken off again after sending, so a caller can send the same buffer to one program after
// another. m_lobby must not be null.
bool LobbyServer::Send(const NetGUID& to, EngUInt8* data, unsigned length)
{
    // Program ids travel as id + 100, as every peer of the game sends them.
    data[0] = (EngUInt8)(data[0] + 100);
    const bool sent = m_lobby->Send(data, length, NET_RELIABLE_ORDERED, NetAddressOrGUID(to));
    data[0] = (EngUInt8)(data[0] - 100);
    return sent;
}

// Does one round of the server's work: first the packets that have arrived, then the log, the
// keep-alives and the deadlines. The order favours the programs, since whatever is already waiting
// in the queue is handled before a time limit is applied.
void LobbyServer::Tick(double now)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_lobby) return;
    // Set before any packet is handled, because the chat limit, the open joins and the refusal log
    // all read the time from here.
    m_now = now;
    while (NetPacket* packet = m_lobby->Receive())
    {
        HandleLobbyPacket(packet, now);
        m_lobby->DeallocatePacket(packet);
    }
    // The facilitator's work is done by its plug-in; its own events only go.
    if (m_facilitator)
        while (NetPacket* packet = m_facilitator->Receive())
            m_facilitator->DeallocatePacket(packet);
    NoteRefusedConnections(now);
    SendKeepAlives(now);
    CloseLoginsOverdue(now);
    // After the packets, so that an answer arriving in the very tick its request runs out is still
    // passed on.
    for (size_t i = m_pendingJoins.size(); i-- > 0;)
        if (now >= m_pendingJoins[i].until) m_pendingJoins.erase(m_pendingJoins.begin() + (long)i);
}

// Keeps m_programs in step with the connections and sends each message to its handler. The program
// passed on is a reference into m_programs, so a handler must not add or remove entries while
// using it.
void LobbyServer::HandleLobbyPacket(NetPacket* packet, double now)
{
    const int id = packet->data[0];
    if (id == NET_ID_NEW_INCOMING_CONNECTION)
    {
        // An entry left from an earlier connection with the same GUID is cleared first, so that a
        // GUID stands in the list only once and Find is unambiguous.
        Remove(packet->guid);
        LobbyProgram program;
        program.guid = packet->guid;
        program.seen = packet->systemAddress;
        // The deadline for the login starts with the connection.
        program.outSince = now;
        m_programs.push_back(program);
        char seen[32];
        program.seen.ToString(true, seen, sizeof(seen), ':');
        Note("connected: %s", seen);
        return;
    }
    if (id == NET_ID_DISCONNECTION_NOTIFICATION || id == NET_ID_CONNECTION_LOST)
    {
        Remove(packet->guid);
        return;
    }
    // Ids below this belong to the network layer; those that matter here were dealt with above.
    if (id < NET_ID_USER_PACKET_ENUM) return;
    LobbyProgram* program = Find(packet->guid);
    // Messages count only from a program with an entry; one already removed for its login deadline
    // has none.
    if (!program) return;
    // Takes off the 100 that Send adds on the way out.
    switch (id - 100)
    {
    case MPS_MSG_INIT_REQUEST:
        HandleInit(*program, packet);
        break;
    case MPS_MSG_LOGIN_V6:
        HandleLogin(*program, packet, now);
        break;
    case MPS_MSG_LOGOUT:
    {
        BWsLogoutMsg logout;
        if (!MpSystemMsgRead(packet->data, packet->length, &logout)) break;
        // Both ids must be those of the current login, so a program can log out only itself, and a
        // second logout does nothing.
        if (!program->loggedIn || logout.tableId != program->tableId || logout.userId != program->userId) break;
        Note("logout: %u:%u", (unsigned)logout.tableId, (unsigned)logout.userId);
        program->loggedIn = false;
        // The program stays connected and may log in again, with the login deadline counted anew
        // from here.
        program->outSince = now;
        AnnounceLeft(*program);
        if (DropTables(*program))
        {
            // SameGroup wants both sides logged in, and the program itself no longer is. The copy
            // is marked as logged in to find its former group, while the real entry stays out and
            // gets no update.
            LobbyProgram self = *program;
            self.loggedIn = true;
            AnnounceGamesUpdated(self);
        }
        m_logouts++;
        break;
    }
    case MPS_MSG_KEEP_ALIVE:
    {
        // An echo renews the time only with the ids of the current login; one that still carries
        // the table id of an earlier login is ignored.
        BWsKeepAliveMsg echo;
        if (MpSystemMsgRead(packet->data, packet->length, &echo) && program->loggedIn &&
            echo.tableId == program->tableId && echo.userId == program->userId)
            program->lastKeepAliveEcho = now;
        break;
    }
    case MPS_MSG_LIST_V6:
        HandleList(*program, packet);
        break;
    case MPS_MSG_GET_PLAYER_DETAILS:
        HandleGetDetails(*program, packet);
        break;
    case MPS_MSG_PLAYER_DETAILS:
        HandleDetails(*program, packet);
        break;
    case MPS_MSG_CHAT_TEXT:
        HandleChat(*program, packet);
        break;
    case MPS_MSG_LOBBY_GET_GAMES_LIST:
        HandleGetGamesList(*program, packet);
        break;
    case MPS_MSG_LOBBY_CREATE_GAME:
        HandleCreateGame(*program, packet);
        break;
    case MPS_MSG_LOBBY_UPDATE_GAME:
        HandleUpdateGame(*program, packet);
        break;
    case MPS_MSG_LOBBY_END_GAME:
        HandleEndGame(*program, packet);
        break;
    case MPS_MSG_LOBBY_JOIN_REQUEST:
        HandleJoinRequest(*program, packet);
        break;
    case MPS_MSG_LOBBY_JOIN_RESULT:
        HandleJoinResult(*program, packet);
        break;
    case MPS_MSG_LOBBY_JOIN_FORWARD_V6:
        HandleJoinForward(*program, packet);
        break;
    default:
        Note("unexpected message %d [%u]", id - 100, packet->length);
        break;
    }
}

// The first step of a login: HandleLogin ignores a program that has not been through here.
void LobbyServer::HandleInit(LobbyProgram& program, const NetPacket* packet)
{
    BWsInitMsg init;
    if (!MpSystemMsgRead(packet->data, packet->length, &init)) return;
    m_inits++;
    program.initDone = true;
    program.userId = init.userId;
    // Checked after the request is recorded, so a login is still taken from a program that goes on
    // without an answer.
    if (m_options.noInitResponse) return;
    BWsInitMsg answer{init.userId};
    // A negative option returns the program's own user id; any other value, 0 included, is sent in
    // its place.
    if (m_options.initResponseUserId >= 0) answer.userId = (EngUInt16)m_options.initResponseUserId;
    EngUInt8 out[MPS_INIT_MSG_SIZE];
    MpSystemMsgWrite(MPS_MSG_INIT_RESPONSE, answer, out, sizeof(out));
    Send(program.guid, out, sizeof(out));
}

// Checks a login and either refuses it with a reason or gives the program a table id and makes it
// known to its group. A message that comes before the init or cannot be read gets no answer.
void LobbyServer::HandleLogin(LobbyProgram& program, const NetPacket* packet, double now)
{
    BWsLoginMsg login;
    if (!program.initDone || !MpSystemMsgRead(packet->data, packet->length, &login)) return;
    m_logins++;
    // Stored before the checks, so the reply to a refused login carries its user id as well.
    program.login = login;
    program.userId = login.userId;
    Note("login: %s (%u) of %s %u, room [%s], LAN %s, STUN %s:%u", login.userName, (unsigned)login.userId,
         login.loginProgramName, (unsigned)login.version, login.extraInfo, login.lanIp, login.stunIp,
         (unsigned)login.stunPort);
    // A reason set in the options comes before the checks and makes them needless; 0 leaves the
    // decision to them.
    int reason = m_options.rejectReason;
    if (!reason && !IsKnownGameType(login.gameType)) reason = MPS_REJECT_UNKNOWN_GAME;
    // With "Ann" logged in under user 7, "Bob" may log in under 7 too, but a second "Ann" under 7
    // is refused. Names are compared exactly, capitals included.
    if (!reason)
        for (const LobbyProgram& other : m_programs)
            // Players of online accounts all log in under one user id: the name tells them apart.
            if (&other != &program && other.loggedIn && other.userId == login.userId &&
                strcmp(other.login.userName, login.userName) == 0)
                reason = MPS_REJECT_ALREADY_LOGGED_IN;
    if (reason)
    {
        if (m_options.rejectReason)
            NoteRefused("", program.seen, "login of %s (%u): every login is refused (--reject %d)", login.userName,
                        (unsigned)login.userId, reason);
        else if (reason == MPS_REJECT_UNKNOWN_GAME)
            NoteRefused("", program.seen, "login of %s (%u): unknown game type %d", login.userName,
                        (unsigned)login.userId, (int)login.gameType);
        else
            NoteRefused("", program.seen, "login of %s (%u): already logged in", login.userName,
                        (unsigned)login.userId);
        SendRejected(program, reason);
        return;
    }
    // Zero is an id that NextTableId never gives out, so the option shows how a client takes it.
    program.tableId = m_options.zeroTableId ? 0 : NextTableId();
    program.loggedIn = true;
    program.loginTime = now;
    // The acceptance itself is sign of life enough; the first keep-alive follows one full period
    // later.
    program.nextKeepAlive = now + m_options.keepAlivePeriod;
    program.hasDetails = false;
    // The acceptance goes out before the notice, so the program has its table id when the first
    // chat line reaches it.
    SendAccepted(program);
    AnnounceJoined(program);
    if (!m_options.loginNotice.empty()) SendChat(program, 0, MPS_SYSTEM_USER_ID, m_options.loginNotice.c_str());
}

// Builds the acceptance with its optional news and notice texts. The message holds pointers into
// the strings of m_options, so it has to be written out before the lock is released and the
// options can change.
void LobbyServer::SendAccepted(LobbyProgram& program)
{
    BWsLoginAcceptedMsg accepted;
    memset(&accepted, 0, sizeof(accepted));
    accepted.tableId = program.tableId;
    accepted.userId = program.userId;
    if (!m_options.news.empty())
    {
        accepted.news = (const EngUInt8*)m_options.news.c_str();
        // The length includes the terminator: the news "Hi" counts as 3.
        accepted.newsLength = (EngUInt16)(m_options.news.size() + 1);
    }
    // The first text decides: without it the other two are not sent either.
    if (m_options.noticeKind > 0 && !m_options.noticeTexts[0].empty())
    {
        accepted.customKind = (EngInt8)m_options.noticeKind;
        for (int i = 0; i < 3; i++)
            if (!m_options.noticeTexts[i].empty())
            {
                accepted.custom[i] = (const EngUInt8*)m_options.noticeTexts[i].c_str();
                accepted.customLength[i] = (EngUInt16)(m_options.noticeTexts[i].size() + 1);
            }
    }
    std::vector<EngUInt8> out(MpSystemMsgSize(accepted));
    MpSystemMsgWrite(accepted, out.data(), (unsigned)out.size());
    // The news length claims one byte more than the message carries.
    if (m_options.badLengths) out[71] = (EngUInt8)(out[71] + 1);
    if (m_options.unterminatedTexts)
    {
        // end moves through the texts in the order they lie in the message. With news of length 3
        // it stands at the head size plus 3, and the byte before it, the terminator, becomes '!'.
        // A text of length 0 has no such byte and is passed over, or the text before it would be
        // written to again.
        unsigned end = MPS_LOGIN_ACCEPTED_HEAD_SIZE;
        for (unsigned length : {(unsigned)accepted.newsLength, (unsigned)accepted.customLength[0],
                                (unsigned)accepted.customLength[1], (unsigned)accepted.customLength[2]})
        {
            end += length;
            if (length) out[end - 1] = '!';
        }
    }
    Send(program.guid, out.data(), (unsigned)out.size());
    Note("accepted: %u:%u", (unsigned)program.tableId, (unsigned)program.userId);
}

void LobbyServer::SendRejected(LobbyProgram& program, int reason)
{
    BWsLoginRejectedMsg rejected;
    memset(&rejected, 0, sizeof(rejected));
    rejected.userId = program.userId;
    rejected.reason = (EngUInt8)reason;
    snprintf(rejected.text, sizeof(rejected.text), "%s", m_options.rejectText.c_str());
    // One zero byte longer than the message, so that the option can send a reply that is too long
    // without reading past the buffer.
    EngUInt8 out[MPS_LOGIN_REJECTED_MSG_SIZE + 1] = {};
    MpSystemMsgWrite(rejected, out, sizeof(out));
    unsigned size = m_options.rejectedSize;
    // Sizes from 6 up to one byte over the full message are sent as asked; anything else, such as
    // 0, gives the proper size.
    if (size < 6 || size > sizeof(out)) size = MPS_LOGIN_REJECTED_MSG_SIZE;
    Send(program.guid, out, size);
    Note("rejected: %u, reason %d", (unsigned)program.userId, reason);
}

// Sends the timed messages to those logged in: a logout when the option asks for one, and the
// regular keep-alives.
void LobbyServer::SendKeepAlives(double now)
{
    for (LobbyProgram& program : m_programs)
    {
        if (!program.loggedIn) continue;
        if (m_options.forceLogoutAfter > 0 && !program.forcedOut &&
            now >= program.loginTime + m_options.forceLogoutAfter)
        {
            EngUInt8 out[MPS_IDS_MSG_SIZE];
            MpSystemMsgWrite(BWsLogoutMsg{program.tableId, program.userId}, out, sizeof(out));
            Send(program.guid, out, sizeof(out));
            // Sent once only. The program still counts as logged in until it answers with its own
            // logout or its connection ends.
            program.forcedOut = true;
            Note("forced logout: %u:%u", (unsigned)program.tableId, (unsigned)program.userId);
        }
        // While keep-alives are stopped the due time is not moved, so the first tick after they
        // are allowed again sends one to all who were due.
        if (m_options.keepAlivesStopped || now < program.nextKeepAlive) continue;
        EngUInt8 out[MPS_IDS_MSG_SIZE];
        MpSystemMsgWrite(BWsKeepAliveMsg{program.tableId, program.userId}, out, sizeof(out));
        Send(program.guid, out, sizeof(out));
        // Counted from now and not from the time it was due: with a period of 5, one due at 10 but
        // sent at 12 is followed by the next at 17, and a late tick causes no burst.
        program.nextKeepAlive = now + m_options.keepAlivePeriod;
    }
}

// Decides who sees whom: both logged in, with the same program name, room and game type, compared
// exactly. A program that is logged in is in its own group, so a loop that must leave out the
// sender has to test for that itself.
bool LobbyServer::SameGroup(const LobbyProgram& a, const LobbyProgram& b) const
{
    return a.loggedIn && b.loggedIn && !strcmp(a.login.loginProgramName, b.login.loginProgramName) &&
           !strcmp(a.login.extraInfo, b.login.extraInfo) && a.login.gameType == b.login.gameType;
}

// Builds the entry under which others see a player, for the list and for the news of a join alike.
// The record is cleared first, so no stray memory is sent behind the short texts.
BWsPlayerMsg LobbyServer::Record(const LobbyProgram& program) const
{
    const BWsLoginMsg& l = program.login;
    BWsPlayerMsg r;
    memset(&r, 0, sizeof(r));
    r.tableId = program.tableId;
    r.userId = program.userId;
    // Only the listed name is filtered; the login keeps the full one, and HandleLogin compares
    // that for duplicates.
    CopyListedName(r.userName, sizeof(r.userName), l.userName);
    snprintf(r.country, sizeof(r.country), "%s", l.country);
    snprintf(r.extraInfo, sizeof(r.extraInfo), "%s", l.extraInfo);
    r.platform = l.platform;
    program.seen.ToString(false, r.seenIp, sizeof(r.seenIp));
    r.seenPort = program.seen.port;
    snprintf(r.externalIp, sizeof(r.externalIp), "%s", l.externalIp);
    snprintf(r.localPublicIp, sizeof(r.localPublicIp), "%s", l.localPublicIp);
    snprintf(r.lanIp, sizeof(r.lanIp), "%s", l.lanIp);
    r.loginPort = l.loginPort;
    snprintf(r.stunIp, sizeof(r.stunIp), "%s", l.stunIp);
    r.stunPort = l.stunPort;
    r.loadCount = l.loadCount;
    r.extraFlag = l.extraFlag;
    snprintf(r.extraText, sizeof(r.extraText), "%s", l.extraText);
    program.guid.ToString(r.guidText, sizeof(r.guidText));
    // The connection's address as the server sees it; the program's own view
    // of it only stands in when the server has none.
    if (program.seen.ip)
    {
        program.seen.ToString(false, r.systemAddress, sizeof(r.systemAddress));
        r.systemPort = program.seen.port;
    }
    else
    {
        snprintf(r.systemAddress, sizeof(r.systemAddress), "%s",
                 l.ownAddress[0] ? l.ownAddress : "UNASSIGNED_SYSTEM_ADDRESS");
        r.systemPort = l.ownPort;
    }
    return r;
}

// Answers with the whole group, the asker included. The options can then add made-up players,
// repeat a table id or state a wrong count.
void LobbyServer::HandleList(LobbyProgram& program, const NetPacket* packet)
{
    BWsListRequestMsg request;
    if (!program.loggedIn || !MpSystemMsgRead(packet->data, packet->length, &request)) return;
    BWsListResponseMsg list;
    for (const LobbyProgram& other : m_programs)
        if (SameGroup(program, other)) list.players.push_back(Record(other));
    for (int i = 0; i < m_options.listExtraRecords; i++)
    {
        BWsPlayerMsg r;
        memset(&r, 0, sizeof(r));
        // Three extra records, for instance, get the table ids 40000 to 40002 and the user ids
        // 50000 to 50002.
        r.tableId = (EngUInt16)(40000 + i);
        r.userId = (EngUInt16)(50000 + i);
        snprintf(r.userName, sizeof(r.userName), "Player %d", i);
        snprintf(r.country, sizeof(r.country), "GB");
        r.platform = 'W';
        list.players.push_back(r);
    }
    if (m_options.listDuplicateTableId && !list.players.empty())
    {
        // The copy keeps the table id of the first player but has another user id and name, so one
        // table id stands for two people in the list.
        BWsPlayerMsg copy = list.players.front();
        copy.userId = (EngUInt16)(copy.userId + 1);
        snprintf(copy.userName, sizeof(copy.userName), "Someone Else");
        list.players.push_back(copy);
    }
    // The count may differ from the records sent: with 5 players and an extra of 2 it says 7,
    // while the buffer below is sized for the 5.
    list.count = (EngUInt32)(list.players.size() + (size_t)m_options.listCountExtra);
    std::vector<EngUInt8> out(MPS_LIST_RESPONSE_HEAD_SIZE + MPS_PLAYER_MSG_SIZE * list.players.size());
    MpSystemMsgWrite(list, out.data(), (unsigned)out.size());
    Send(program.guid, out.data(), (unsigned)out.size());
    Note("list: %u players to %u:%u", (unsigned)list.players.size(), (unsigned)program.tableId,
         (unsigned)program.userId);
    if (!m_options.returningPlayer) return;
    for (LobbyProgram& other : m_programs)
        if (&other != &program && SameGroup(program, other))
        {
            // The first other player of the group gets a new table id, and the asker alone is
            // told, with the message that announces a join. To the asker the same user then
            // appears a second time under another id.
            other.tableId = NextTableId();
            BWsPlayerMsg r = Record(other);
            EngUInt8 joined[MPS_PLAYER_MSG_SIZE];
            MpSystemMsgWrite(r, joined, sizeof(joined));
            Send(program.guid, joined, sizeof(joined));
            Note("returning: %u:%u", (unsigned)other.tableId, (unsigned)other.userId);
            return;
        }
}

// Passes the question to the player it names and keeps no record of it; the answer comes back as
// details, which HandleDetails sends to the group. If the player is not logged in, the asker hears
// nothing.
void LobbyServer::HandleGetDetails(LobbyProgram& program, const NetPacket* packet)
{
    BWsGetPlayerDetailsMsg ask;
    if (!program.loggedIn || !MpSystemMsgRead(packet->data, packet->length, &ask)) return;
    for (LobbyProgram& target : m_programs)
        if (target.loggedIn && target.tableId == ask.targetTableId && target.userId == ask.targetUserId)
        {
            std::vector<EngUInt8> out(packet->data, packet->data + packet->length);
            // The received byte still has the 100 added. It is set to the plain id because Send
            // adds 100 again.
            out[0] = MPS_MSG_GET_PLAYER_DETAILS;
            Send(target.guid, out.data(), (unsigned)out.size());
            return;
        }
}

// Keeps a player's latest details and relays the message to the rest of the group.
void LobbyServer::HandleDetails(LobbyProgram& program, const NetPacket* packet)
{
    BWsPlayerDetailsMsg details;
    if (!program.loggedIn || !MpSystemMsgRead(packet->data, packet->length, &details, "lobby")) return;
    // A program describes itself only.
    if (details.describedTableId != program.tableId || details.describedUserId != program.userId) return;
    memcpy(program.details, details.payload, sizeof(program.details));
    program.hasDetails = true;
    Note("details: %u:%u status %u available %u", (unsigned)program.tableId, (unsigned)program.userId,
         (unsigned)details.payload[0], (unsigned)details.payload[1]);
    std::vector<EngUInt8> out(packet->data, packet->data + packet->length);
    out[0] = MPS_MSG_PLAYER_DETAILS;
    for (const LobbyProgram& other : m_programs)
        if (&other != &program && SameGroup(program, other)) Send(other.guid, out.data(), (unsigned)out.size());
}

// Sends one line to one program under the ids given; a text longer than the message's field is
// cut.
void LobbyServer::SendChat(const LobbyProgram& to, EngUInt16 tableId, EngUInt16 userId, const char* text)
{
    BWsChatTextMsg chat;
    memset(&chat, 0, sizeof(chat));
    chat.tableId = tableId;
    chat.userId = userId;
    snprintf(chat.text, sizeof(chat.text), "%s", text);
    EngUInt8 out[MPS_CHAT_TEXT_MSG_SIZE];
    MpSystemMsgWrite(chat, out, sizeof(out));
    Send(to.guid, out, sizeof(out));
}

// Passes a line on to the sender's group, the sender included, who therefore sees it come back
// from the server.
void LobbyServer::HandleChat(LobbyProgram& program, const NetPacket* packet)
{
    BWsChatTextMsg chat;
    if (!program.loggedIn || !MpSystemMsgRead(packet->data, packet->length, &chat)) return;
    if (m_options.chatLinesPerSecond > 0)
    {
        // The limit works in windows of a second, each opened by the first line after the last has
        // run out. With a limit of 3, lines one to three pass, the fourth is dropped with a note,
        // and the fifth and later are dropped silently until a new window opens.
        if (m_now - program.chatWindow >= 1.0)
        {
            program.chatWindow = m_now;
            program.chatLines = 0;
        }
        // Lines over the limit are dropped, with one note a second.
        if (program.chatLines++ >= m_options.chatLinesPerSecond)
        {
            if (program.chatLines == m_options.chatLinesPerSecond + 1)
                Note("chat held back: %u:%u sends more than %d lines a second", (unsigned)program.tableId,
                     (unsigned)program.userId, m_options.chatLinesPerSecond);
            return;
        }
    }
    m_chats++;
    Note("chat: %u:%u %s", (unsigned)program.tableId, (unsigned)program.userId, chat.text);
    // Under the sender's own ids, whatever the message claimed.
    for (const LobbyProgram& other : m_programs)
        if (SameGroup(program, other)) SendChat(other, program.tableId, program.userId, chat.text);
}

// Reaches everyone logged in, whatever their group. Before Start and after Stop the list is empty,
// so nothing is sent through a peer that is not there.
void LobbyServer::SendNotice(const std::string& text)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (const LobbyProgram& program : m_programs)
        if (program.loggedIn) SendChat(program, 0, MPS_SYSTEM_USER_ID, text.c_str());
}

// Tells the group about a player who has just logged in, so loggedIn must be set by now. The
// program is left out by its address, which works only if the argument is the entry in m_programs
// and not a copy.
void LobbyServer::AnnounceJoined(const LobbyProgram& program)
{
    EngUInt8 out[MPS_PLAYER_MSG_SIZE];
    MpSystemMsgWrite(Record(program), out, sizeof(out));
    for (const LobbyProgram& other : m_programs)
        if (&other != &program && SameGroup(program, other)) Send(other.guid, out, sizeof(out));
}

void LobbyServer::AnnounceLeft(const LobbyProgram& program)
{
    EngUInt8 out[MPS_IDS_MSG_SIZE];
    MpSystemMsgWrite(BWsPlayerLeftMsg{program.tableId, program.userId}, out, sizeof(out));
    // Called once the program is out (logged out) or about to go (removed):
    // its group is the others still logged in with its program, room and type.
    LobbyProgram self = program;
    self.loggedIn = true;
    for (const LobbyProgram& other : m_programs)
        if (&other != &program && SameGroup(self, other)) Send(other.guid, out, sizeof(out));
}

// Tables.

const LobbyProgram* LobbyServer::FindLoggedIn(EngUInt16 tableId, EngUInt16 userId) const
{
    for (const LobbyProgram& program : m_programs)
        if (program.loggedIn && program.tableId == tableId && program.userId == userId) return &program;
    return nullptr;
}

// Removes the program's tables without telling anyone. The result says whether there were any, so
// the caller knows if an announcement is due.
bool LobbyServer::DropTables(const LobbyProgram& program)
{
    const size_t before = m_tables.size();
    for (size_t i = m_tables.size(); i-- > 0;)
        if (m_tables[i].host == program.guid)
        {
            Note("table dropped: %s of %u:%u", m_tables[i].entry.name, (unsigned)program.tableId,
                 (unsigned)program.userId);
            m_tables.erase(m_tables.begin() + (long)i);
        }
    return m_tables.size() != before;
}

// Tells the group that the tables have changed, without saying which. The program itself is told
// as well if its own entry is logged in.
void LobbyServer::AnnounceGamesUpdated(const LobbyProgram& program)
{
    EngUInt8 out[MPS_GAMES_UPDATED_MSG_SIZE];
    MpSystemMsgWrite(BWsLobbyGamesUpdatedMsg{}, out, sizeof(out));
    for (const LobbyProgram& other : m_programs)
        if (SameGroup(program, other)) Send(other.guid, out, sizeof(out));
}

// Sends the tables whose players are all in the asker's group; the options can add entries that no
// host made.
void LobbyServer::HandleGetGamesList(LobbyProgram& program, const NetPacket* packet)
{
    BWsLobbyGetGamesListMsg ask;
    if (!program.loggedIn || packet->length != MPS_IDS_MSG_SIZE || !MpSystemMsgRead(packet->data, packet->length, &ask))
        return;
    // A table is listed to those who can see every one of its players.
    BWsLobbyGamesListMsg list;
    for (const LobbyTable& table : m_tables)
    {
        // A table without players starts as not seen, and the loop ends at the first player who
        // has left or belongs to another group.
        bool seen = table.entry.numPlayers > 0;
        for (int k = 0; k < table.entry.numPlayers && seen; k++)
        {
            const LobbyProgram* player = FindLoggedIn(table.entry.players[k].tableId, table.entry.players[k].userId);
            seen = player && SameGroup(program, *player);
        }
        if (seen) list.games.push_back(table.entry);
    }
    BWsLobbyGameEntry madeUp;
    memset(&madeUp, 0, sizeof(madeUp));
    snprintf(madeUp.name, sizeof(madeUp.name), "Made Up");
    madeUp.type = 'S';
    if (m_options.gamesListZeroPlayers) list.games.push_back(madeUp);
    if (m_options.gamesListElevenPlayers)
    {
        // These entries do not pass through HandleUpdateGame and its limit on players.
        madeUp.numPlayers = MPS_LOBBY_MAX_GAME_PLAYERS;
        for (int k = 0; k < MPS_LOBBY_MAX_GAME_PLAYERS; k++)
            madeUp.players[k] = BWsLobbyGamePlayer{(EngUInt16)(60000 + k), (EngUInt16)(61000 + k), 1};
        list.games.push_back(madeUp);
    }
    if (m_options.gamesListUnknownPlayer)
    {
        // The entry is used again: with a count of 1, players left in the later places by the
        // option above are not part of it.
        madeUp.numPlayers = 1;
        madeUp.players[0] = BWsLobbyGamePlayer{59999, 59998, 1};
        list.games.push_back(madeUp);
    }
    list.count = (EngUInt16)list.games.size();
    unsigned size = MPS_GAMES_LIST_HEAD_SIZE;
    for (const BWsLobbyGameEntry& game : list.games)
        size += MpSystemMsgSize(game);
    // The spare zero byte lets the wrong size be sent without reading past the buffer.
    std::vector<EngUInt8> out(size + 1, 0);
    MpSystemMsgWrite(list, out.data(), size);
    if (m_options.gamesListBadSize) size++;
    Send(program.guid, out.data(), size);
    Note("games list: %u tables to %u:%u", (unsigned)list.count, (unsigned)program.tableId, (unsigned)program.userId);
}

// Makes a table with its host as the only player and answers with a result.
void LobbyServer::HandleCreateGame(LobbyProgram& program, const NetPacket* packet)
{
    BWsLobbyCreateGameMsg create;
    if (!program.loggedIn || !MpSystemMsgRead(packet->data, packet->length, &create)) return;
    // 1 means the table was made and 4 is the answer to an empty name. A result set in the options
    // replaces both, so with 1 set there even a table without a name is made.
    EngUInt8 result = 1;
    if (m_options.createResult > 0)
        result = (EngUInt8)m_options.createResult;
    else if (!create.name[0])
        result = 4;
    if (result == 1)
    {
        // One table a host: a new one takes the old one's place.
        DropTables(program);
        LobbyTable table;
        table.host = program.guid;
        memset(&table.entry, 0, sizeof(table.entry));
        snprintf(table.entry.name, sizeof(table.entry.name), "%s", create.name);
        table.entry.type = 'S';
        table.entry.numPlayers = 1;
        table.entry.players[0] = BWsLobbyGamePlayer{program.tableId, program.userId, 1};
        m_tables.push_back(table);
    }
    EngUInt8 out[MPS_CREATE_GAME_RESULT_MSG_SIZE];
    MpSystemMsgWrite(BwsLobbyCreateGameResultMsg{result}, out, sizeof(out));
    // The host gets its result first, and then the group, with the host in it, hears that the
    // tables have changed.
    Send(program.guid, out, sizeof(out));
    Note("create: [%s] of %u:%u, result %u", create.name, (unsigned)program.tableId, (unsigned)program.userId,
         (unsigned)result);
    if (result == 1) AnnounceGamesUpdated(program);
}

// Takes a new set of players for one of the sender's own tables, found by host and name. An
// unknown name is ignored without an answer.
void LobbyServer::HandleUpdateGame(LobbyProgram& program, const NetPacket* packet)
{
    BWsLobbyUpdateGameMsg update;
    if (!program.loggedIn || !MpSystemMsgRead(packet->data, packet->length, &update)) return;
    for (LobbyTable& table : m_tables)
        if (table.host == program.guid && !strcmp(table.entry.name, update.game.name))
        {
            // The host stays its table's first player.
            if (update.game.players[0].tableId != program.tableId || update.game.players[0].userId != program.userId)
                return;
            // A table has as many players as a games list may show: another
            // count would be skipped by every program of the group.
            if (update.game.numPlayers < 1 || update.game.numPlayers > MPS_GAMES_LIST_MAX_PLAYERS)
            {
                Note("update refused: [%s] of %u:%u, %u players", table.entry.name, (unsigned)program.tableId,
                     (unsigned)program.userId, (unsigned)update.game.numPlayers);
                return;
            }
            table.entry.numPlayers = update.game.numPlayers;
            // The whole array is copied, the places beyond the count too; readers go by numPlayers
            // and do not look at those.
            memcpy(table.entry.players, update.game.players, sizeof(table.entry.players));
            Note("update: [%s] of %u:%u, %u players", table.entry.name, (unsigned)program.tableId,
                 (unsigned)program.userId, (unsigned)table.entry.numPlayers);
            AnnounceGamesUpdated(program);
            return;
        }
}

// Closes the sender's table of that name; the name of a table hosted by someone else has no
// effect.
void LobbyServer::HandleEndGame(LobbyProgram& program, const NetPacket* packet)
{
    BWsLobbyEndGameMsg end;
    if (!program.loggedIn || !MpSystemMsgRead(packet->data, packet->length, &end)) return;
    for (size_t i = 0; i < m_tables.size(); i++)
        if (m_tables[i].host == program.guid && !strcmp(m_tables[i].entry.name, end.name))
        {
            // The index is no longer good after the erase, so the loop is left at once, and the
            // note takes the name from the message.
            m_tables.erase(m_tables.begin() + (long)i);
            Note("end: [%s] of %u:%u", end.name, (unsigned)program.tableId, (unsigned)program.userId);
            AnnounceGamesUpdated(program);
            return;
        }
}

// Joins.

void LobbyServer::HandleJoinRequest(LobbyProgram& program, const NetPacket* packet)
{
    BWsLobbyJoinRequestMsg request;
    if (!program.loggedIn || packet->length != MPS_JOIN_REQUEST_MSG_SIZE ||
        !MpSystemMsgRead(packet->data, packet->length, &request))
        return;
    // A program asks for itself only.
    if (request.tableId != program.tableId || request.userId != program.userId) return;
    const LobbyProgram* target = FindLoggedIn(request.targetTableId, request.targetUserId);
    if (!target) return;
    std::vector<EngUInt8> out(packet->data, packet->data + packet->length);
    out[0] = MPS_MSG_LOBBY_JOIN_REQUEST;
    Send(target->guid, out.data(), (unsigned)out.size());
    // The target's refusal may come back through the server until the
    // requester's own wait is long over; a requester holds as many requests
    // open as it has join clients.
    const double until = m_now + k_pendingJoinSeconds;
    bool renewed = false;
    // held counts the requester's open requests to other targets, and oldest is the place of the
    // first one found. New entries go to the end, so the first is the one made earliest; renewing
    // a request does not move it.
    size_t held = 0, oldest = 0;
    for (size_t i = 0; i < m_pendingJoins.size() && !renewed; i++)
    {
        PendingJoin& pending = m_pendingJoins[i];
        if (pending.requester != program.guid) continue;
        if (pending.target == target->guid)
        {
            // Asking the same target again starts the 30 seconds anew without taking up another
            // place.
            pending.until = until;
            renewed = true;
        }
        else if (held++ == 0)
            oldest = i;
    }
    if (!renewed)
    {
        // With 16 open the earliest goes before the new one is added, which leaves 16 again.
        if (held >= k_pendingJoinsPerProgram) m_pendingJoins.erase(m_pendingJoins.begin() + (long)oldest);
        m_pendingJoins.push_back(PendingJoin{program.guid, target->guid, until});
    }
    Note("join request: %u:%u to %u:%u [creator %u]", (unsigned)program.tableId, (unsigned)program.userId,
         (unsigned)target->tableId, (unsigned)target->userId, (unsigned)request.fromCreator);
}

// Passes the answer of the player asked back to the requester. Both sides must still be logged in,
// and the ids in the answer must name the sender as the target.
void LobbyServer::HandleJoinResult(LobbyProgram& program, const NetPacket* packet)
{
    BWsLobbyJoinResultMsg result;
    if (!program.loggedIn || packet->length != MPS_JOIN_RESULT_MSG_SIZE ||
        !MpSystemMsgRead(packet->data, packet->length, &result))
        return;
    // The answer comes from the one asked.
    if (result.request.targetTableId != program.tableId || result.request.targetUserId != program.userId) return;
    const LobbyProgram* requester = FindLoggedIn(result.request.tableId, result.request.userId);
    if (!requester) return;
    // Only the answer to a request still open is passed on, once.
    size_t open = m_pendingJoins.size();
    for (size_t i = 0; i < m_pendingJoins.size() && open == m_pendingJoins.size(); i++)
        if (m_pendingJoins[i].requester == requester->guid && m_pendingJoins[i].target == program.guid) open = i;
    if (open == m_pendingJoins.size()) return;
    // Taken out before sending, so a second answer to the same request is dropped.
    m_pendingJoins.erase(m_pendingJoins.begin() + (long)open);
    std::vector<EngUInt8> out(packet->data, packet->data + packet->length);
    out[0] = MPS_MSG_LOBBY_JOIN_RESULT;
    // Keeps the last 16 results, so the record does not grow with a long run.
    if (m_joinResults.size() >= 16) m_joinResults.erase(m_joinResults.begin());
    m_joinResults.push_back(out);
    Send(requester->guid, out.data(), (unsigned)out.size());
    Note("join result: %u from %u:%u to %u:%u", (unsigned)result.result, (unsigned)program.tableId,
         (unsigned)program.userId, (unsigned)requester->tableId, (unsigned)requester->userId);
}

// Tells the target how the sender may be reached, so that the two can connect to each other. Of
// the message itself only the target's ids are used; the addresses come from the sender's login
// and from its connection.
void LobbyServer::HandleJoinForward(LobbyProgram& program, const NetPacket* packet)
{
    BWsLobbyJoinForwardMsg forward;
    if (!program.loggedIn || packet->length != MPS_JOIN_FORWARD_MSG_SIZE ||
        !MpSystemMsgRead(packet->data, packet->length, &forward))
        return;
    if (forward.tableId != program.tableId || forward.userId != program.userId) return;
    m_joinForwards++;
    if (m_options.joinForwardSwallowed) return;
    const LobbyProgram* target = FindLoggedIn(forward.targetTableId, forward.targetUserId);
    if (!target || target == &program) return;
    const BWsLoginMsg& l = program.login;
    BWsPeerJoinMsg peerJoin;
    memset(&peerJoin, 0, sizeof(peerJoin));
    peerJoin.tableId = program.tableId;
    peerJoin.userId = program.userId;
    // The address and port the server sees for the connection, next to those the program gave at
    // login.
    program.seen.ToString(false, peerJoin.netIp, sizeof(peerJoin.netIp));
    peerJoin.netPort = program.seen.port;
    snprintf(peerJoin.externalIp, sizeof(peerJoin.externalIp), "%s", l.externalIp);
    snprintf(peerJoin.localPublicIp, sizeof(peerJoin.localPublicIp), "%s", l.localPublicIp);
    snprintf(peerJoin.lanIp, sizeof(peerJoin.lanIp), "%s", l.lanIp);
    peerJoin.lanPort = l.loginPort;
    snprintf(peerJoin.stunIp, sizeof(peerJoin.stunIp), "%s", l.stunIp);
    peerJoin.stunPort = l.stunPort;
    EngUInt8 out[MPS_PEER_JOIN_MSG_SIZE];
    MpSystemMsgWrite(peerJoin, out, sizeof(out));
    Send(target->guid, out, sizeof(out));
}
