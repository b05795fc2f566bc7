/*
 * Hosts a direct connection on a port, or searches for such a host, and keeps track of who is
 * connected. On the host side CreateServer opens the port; on the client side CreateClient must
 * come before ClientStartSearchForHost, which begins an attempt and returns at once. Both sides
 * then depend on GetAnyMessages: it takes the waiting packets and HandlePacket turns them into
 * opponent slots, the opponent count and m_connected, which the other methods read or clear.
 * MpBase has to be set up before any of this; the internet test at the end does that itself and
 * runs a server half and a client half one after the other.
 */
#include "MpClientServer.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "EngDebug.h"
#include "EngFrameHooks.h"
#include "EngMemory.h"
#include "EngProgram.h"
#include "MpSystemGetIp.h"
#include "PlatClock.h"
#include "PlatSocket.h"

// The do-while makes the macro one statement, so it can stand without braces between an if and its
// else, as HandlePacket uses it. It reads m_verbose and so works in member functions only. With
// m_verbose at 0 the arguments are not evaluated, so text built in the call costs nothing.
#define MPCS_NOTE(...)                                                                                                 \
    do                                                                                                                 \
    {                                                                                                                  \
        if (m_verbose) DebugNote(__VA_ARGS__);                                                                         \
    } while (0)
#define MPCS_WARN(...) DebugNoteTypedWithCaller(DEBUG_NOTE_TYPE_2, ENG_FN, __VA_ARGS__)

namespace
{
struct GuidString
{
    // The text lives inside the object, so a temporary made in a call's arguments stays readable
    // until that whole statement ends. Don't keep the pointer beyond it.
    char text[32];
    explicit GuidString(const NetGUID& guid) { guid.ToString(text, sizeof(text)); }
};

struct AddressString
{
    char text[32];
    explicit AddressString(const NetSystemAddress& address) { address.ToString(true, text, sizeof(text), '|'); }
};

// Must be asked before a port is cast to EngUInt16: 70000 would otherwise become 70000 - 65536 =
// 4464. A server passes 0 as the lowest port, a search passes 1.
bool PortInRange(int port, int lowest)
{
    return port >= lowest && port <= 65535;
}
} // namespace

// Name, value, log switches and the time of the next tick note are set here alone; everything else
// is brought to its starting state by Reset at the end.
MpClientServer::MpClientServer(const char* name, int value, int logLevel)
{
    m_server.peer = nullptr;
    m_client.peer = nullptr;
    m_client.kind = 0;
    for (MpBasePeerID& opponent : m_opponents)
        MpBaseResetPeerID(&opponent);
    MpBaseResetPeerID(&m_hostPeerId);
    MpBaseResetAddress(&m_hostAddress);
    EngSafeStrcpy(m_name, name ? name : "", sizeof(m_name));
    m_value = value;
    // Level 1 turns on the notes about events; level 2 adds the note that GetAnyMessages writes at
    // most once a second.
    m_verbose = logLevel > 0;
    m_verboseTicks = logLevel > 1;
    m_nextTickNote = 0;
    // Has to follow the lines that set m_name and m_verbose, since the macro reads both.
    MPCS_NOTE("MPCS (%s) > Created [%d].", m_name, logLevel);
    Reset();
}

// Exit runs while the peers are still held, so that it can close them. With Reset first, the
// handles would be gone before anything was stopped.
MpClientServer::~MpClientServer()
{
    MPCS_NOTE("MPCS (%s) > Destroyed.", m_name);
    Exit();
    Reset();
}

void MpClientServer::Reset()
{
    // Whatever is still held was handed on or already stopped by Exit.
    MpBaseResetHost(&m_server);
    MpBaseResetPeer(&m_client);
    for (MpBasePeerID& opponent : m_opponents)
        MpBaseResetPeerID(&opponent);
    MpBaseResetPeerID(&m_hostPeerId);
    MpBaseResetAddress(&m_hostAddress);
    m_searching = 0;
    m_opponentsConnected = 0;
    m_connected = 0;
    m_searchAddress[0] = 0;
    m_searchPort = 0;
    m_searchQueues = 0;
    m_searchStart = 0;
    m_packetPending = 0;
}

// A valid index gives a pointer even when the slot is empty, so check the ID before using it. The
// pointer goes into the object's own array: after RemoveOpponent has packed the slots it may name
// a different opponent.
const MpBasePeerID* MpClientServer::GetOpponent(int index) const
{
    return index >= 0 && index < MPCS_MAX_OPPONENTS ? &m_opponents[index] : nullptr;
}

bool MpClientServer::IsServerOk()
{
    return MpBaseIsSetup() && m_server.peer != nullptr;
}

// The tests run from left to right, so MpBaseIsPeerOk is asked only when MpBase is set up and a
// peer is held.
bool MpClientServer::IsClientOk()
{
    return MpBaseIsSetup() && m_client.peer && MpBaseIsPeerOk(&m_client);
}

// The old server goes before the new port is looked at, so a refused port leaves the object
// without a server. True means the host is open; opponents appear later, as GetAnyMessages handles
// their connections.
bool MpClientServer::CreateServer(int, int port)
{
    if (!MpBaseIsSetup())
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    if (m_server.peer)
    {
        MPCS_WARN("Server already created - destroying");
        DestroyServer();
    }
    // A port outside 16 bits would wrap to another one.
    if (!PortInRange(port, 0))
    {
        DebugError(ENG_FN, "Invalid port %d", port);
        return false;
    }
    if (!MpBaseSetupHost(&m_server, (EngUInt16)port, MPCS_SERVER_CONNECTIONS))
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        // Goes through the normal teardown, so a peer that a failed setup left in m_server is
        // destroyed as well.
        DestroyServer();
        return false;
    }
    m_opponentsConnected = 0;
    MPCS_NOTE("MPCS (%s) > Created server on port %d", m_name, port);
    return true;
}

// The count moves when packets are handled or an opponent is disconnected, so it is only as fresh
// as the last GetAnyMessages. A result of 0 can also mean that there is no server.
int MpClientServer::ServerGetNumOpponentsConnected()
{
    if (!MpBaseIsSetup())
    {
        DebugError(ENG_FN, "MpBase Not Setup");
        return 0;
    }
    if (!m_server.peer)
    {
        DebugError(ENG_FN, "No Server");
        return 0;
    }
    return m_opponentsConnected;
}

// Makes the peer without naming a host; the target comes with ClientStartSearchForHost.
bool MpClientServer::CreateClient(int maxIncoming)
{
    if (!MpBaseIsSetup())
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    return MpBaseSetupPeer(&m_client, 0, maxIncoming);
}

// Shared by the first attempt and the restarts, which is why it takes its target from
// m_searchAddress and m_searchPort. True means only that the attempt began: the host's answer
// arrives later as a packet. The cast loses nothing, because ClientStartSearchForHost let only
// ports 1 to 65535 through.
bool MpClientServer::StartAttempt()
{
    MpBaseAddress address;
    MpBaseResetAddress(&address);
    if (!MpBaseFillClientAddress(&address, m_searchAddress, (EngUInt16)m_searchPort)) return false;
    return MpBaseConnectPeer(&m_client, &address);
}

// All arguments are checked before a running search is touched, so a bad call leaves the old
// search as it was. Once this returns true, keep calling GetAnyMessages and
// ClientDidSearchFindHost until the host is found.
bool MpClientServer::ClientStartSearchForHost(const char* address, int port, int queues, void*)
{
    if (!MpBaseIsSetup())
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    if (!IsClientOk())
    {
        DebugError(ENG_FN, "No Client");
        return false;
    }
    if (queues != 1)
    {
        DebugError(ENG_FN, "Num queues != 1 (see MpSystemSafeDisconnectPeerNow())");
        return false;
    }
    // The length is read only up to the buffer size of 64. An address of 63 characters still fits
    // with its end mark; 64 or more is refused, since a shortened copy would name something else.
    if (!address || !address[0] || strnlen(address, MPCS_SEARCH_ADDRESS_SIZE) >= MPCS_SEARCH_ADDRESS_SIZE)
    {
        DebugError(ENG_FN, "Invalid Ip Address");
        return false;
    }
    if (!PortInRange(port, 1))
    {
        DebugError(ENG_FN, "Invalid port %d", port);
        return false;
    }
    if (m_searching)
    {
        // The old attempt ends; the client peer stays for the new one.
        MPCS_NOTE("MPCS (%s) > Warning - Client already searching", m_name);
        // This has to happen before the new address is stored below: the attempt to cancel is
        // known only by the old text and port.
        NetSystemAddress old;
        if (old.FromString(m_searchAddress, (EngUInt16)m_searchPort)) m_client.peer->CancelConnectionAttempt(old);
        // If the host had already accepted, there is a connection and no longer an attempt, so it
        // is closed by the host's ID instead.
        if (m_connected && MpBaseIsPeerIDOk(&m_hostPeerId)) MpBaseDisconnectPeerFromPeer(&m_client, &m_hostPeerId, 0);
        // Cleared before the new attempt begins, so that a failure further down leaves the object
        // not searching.
        m_searching = 0;
        m_connected = 0;
    }
    EngSafeStrcpy(m_searchAddress, address, sizeof(m_searchAddress));
    m_searchPort = port;
    if (!StartAttempt())
    {
        DebugError(ENG_FN, "Connect Failed");
        return false;
    }
    MPCS_NOTE("MPCS (%s) > Client is searching for ip %s:%d...", m_name, address, port);
    m_searchQueues = queues;
    m_searchStart = eng_main_time;
    m_connected = 0;
    // Set only after StartAttempt succeeded; ClientDidSearchFindHost and ClientStopSearchForHost
    // refuse to work without it.
    m_searching = 1;
    return true;
}

// Reads no packets itself: m_connected is set by HandlePacket, so without GetAnyMessages between
// the calls this goes on answering 0. After a lost connection the search is still on, and its age
// counts from the start of the last attempt. Begun at 20 s, accepted at 23 s and lost at 50 s, it
// is past its 30 s mark, so the next call starts a new attempt at once.
signed char MpClientServer::ClientDidSearchFindHost()
{
    if (!MpBaseIsSetup())
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return -1;
    }
    if (!IsClientOk())
    {
        DebugError(ENG_FN, "No Client");
        return -1;
    }
    if (!m_searching)
    {
        DebugError(ENG_FN, "Client Not Searching");
        return -1;
    }
    if (m_connected) return 1;
    // The screen that searches asks each frame; a still one wakes for the
    // restart.
    if (EngDue(m_searchStart + MPCS_SEARCH_RESTART_SECONDS))
    {
        MPCS_NOTE("MPCS (%s) > Client restarting Search", m_name);
        NetSystemAddress target;
        // The old attempt is cancelled first so that two attempts to the same address don't run
        // side by side.
        if (target.FromString(m_searchAddress, (EngUInt16)m_searchPort)) m_client.peer->CancelConnectionAttempt(target);
        if (!StartAttempt()) DebugError(ENG_FN, "Connect Failed");
        // Set even when the attempt failed, so a failing connect is tried again after another 10 s
        // and not on every call.
        m_searchStart = eng_main_time;
    }
    return 0;
}

// Because the client peer goes too, another search needs CreateClient first.
void MpClientServer::ClientStopSearchForHost()
{
    if (!MpBaseIsSetup())
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return;
    }
    if (!IsClientOk())
    {
        DebugError(ENG_FN, "No Client");
        return;
    }
    if (!m_searching)
    {
        DebugError(ENG_FN, "Client not searching");
        return;
    }
    m_searching = 0;
    m_connected = 0;
    MPCS_NOTE("MPCS (%s) > Client stopped searching.", m_name);
    MpBaseSafelyDestroyPeer(&m_client);
}

// Slot numbers are not lasting names for opponents. With A, B, C in slots 0 to 2, removing A moves
// B to 0 and C to 1, empties slot 2 and leaves a count of 2. An emptied slot is skipped even if
// its guid still matches.
bool MpClientServer::RemoveOpponent(const NetGUID& guid)
{
    const int count = m_opponentsConnected;
    for (int i = 0; i < count && i < MPCS_MAX_OPPONENTS; i++)
    {
        if (m_opponents[i].guid != guid || !MpBaseIsPeerIDOk(&m_opponents[i])) continue;
        MpBaseResetPeerID(&m_opponents[i]);
        for (int j = i; j + 1 < count && j + 1 < MPCS_MAX_OPPONENTS; j++)
            m_opponents[j] = m_opponents[j + 1];
        // After the shift the last used slot still holds a copy of the one before it, or the
        // removed opponent if that was last. The index is at least 0, because the loop runs only
        // with a count above 0.
        MpBaseResetPeerID(&m_opponents[count - 1]);
        m_opponentsConnected = (signed char)(count - 1);
        return true;
    }
    return false;
}

// Works on one packet and changes only what its kind calls for, so info mixes the results of a
// whole poll: peerId is the last sender's, while newConnection is set to 1 here and not set back.
// A caller that wants to tell one poll from the next has to clear info in between.
void MpClientServer::HandlePacket(NetPeer* net, NetPacket* packet, const char* tag, bool onServer,
                                  _MpClientServerMessageInfo* info, bool* stop)
{
    MpBaseSetPeerIDFromGuid(&info->peerId, packet->guid);
    const GuidString guid(packet->guid);
    const AddressString from(packet->systemAddress);
    // The first byte tells the kind of packet. An empty packet has none and gets -1, which ends in
    // the default case.
    const int id = packet->length > 0 ? packet->data[0] : -1;
    switch (id)
    {
    case NET_ID_CONNECTION_REQUEST_ACCEPTED:
        MPCS_NOTE("MPCS (%s) > [%s] Our connection request has been accepted [%s] [%s].", m_name, tag, guid.text,
                  from.text);
        if (IsClientOk())
        {
            // Kept for closing the connection later: a new search disconnects the host by this ID,
            // and DisconnectPeer compares with it before it clears m_connected.
            MpBaseSetPeerIDFromGuid(&m_hostPeerId, packet->guid);
            MpBaseFillAddressFromSystemAddress(&m_hostAddress, packet->systemAddress);
            m_connected = 1;
            info->opponent = 0;
        }
        break;
    case NET_ID_NEW_INCOMING_CONNECTION:
    {
        MPCS_NOTE("MPCS (%s) > New incoming connection [%s] [%s].", m_name, guid.text, from.text);
        info->field1 = 0;
        info->field2 = 0;
        info->field3 = 0;
        info->field4 = -1;
        info->field5 = 0;
        info->newConnection = 1;
        // Stays -1 unless a slot is found below, so newConnection at 1 with opponent at -1 means a
        // connection that became no opponent.
        info->opponent = -1;
        if (!onServer)
        {
            MPCS_NOTE("MPCS (%s) > Got Connection From Host", m_name);
            DebugErrorCode(ENG_FN, ENG_RESULT_UPDT);
            break;
        }
        // Takes the first empty slot below the count, else the one after the last. With a count of
        // 3 and slot 1 empty the result is 1 and the count stays 3; with none empty it is 3 and
        // the count becomes 4.
        int slot = m_opponentsConnected;
        for (int i = 0; i < m_opponentsConnected && i < MPCS_MAX_OPPONENTS; i++)
            if (!MpBaseIsPeerIDOk(&m_opponents[i]))
            {
                slot = i;
                break;
            }
        // With ten opponents the slot comes out as 10, one past the array. The stop flag ends the
        // poll here, and packets still waiting are left for the next one.
        if (slot >= MPCS_MAX_OPPONENTS)
        {
            MPCS_NOTE("MPCS (%s) > Ignoring connection From Opponent", m_name);
            *stop = true;
            break;
        }
        MPCS_NOTE("MPCS (%s) > Got Connection From Opponent %d [%s] [%s]", m_name, slot, guid.text, from.text);
        if (MpBaseIsPeerIDOk(&m_opponents[slot])) MPCS_WARN("Opponent %d already created - overwriting...", slot);
        MpBaseSetPeerIDFromGuid(&m_opponents[slot], packet->guid);
        info->opponent = slot;
        // A refilled slot already lies below the count, so only an added one raises it. The
        // largest value is 10, which fits a signed char.
        if (m_opponentsConnected < slot + 1) m_opponentsConnected = (signed char)(slot + 1);
        MPCS_NOTE("MPCS (%s) > Clients now connected: %d", m_name, (int)m_opponentsConnected);
        break;
    }
    case NET_ID_NO_FREE_INCOMING_CONNECTIONS:
        MPCS_NOTE("MPCS (%s) > [%s] The server is full.", m_name, tag);
        break;
    case NET_ID_DISCONNECTION_NOTIFICATION:
    case NET_ID_CONNECTION_LOST:
        if (id == NET_ID_CONNECTION_LOST)
        {
            if (onServer)
                MPCS_NOTE("MPCS (%s) > [%s] A client lost the connection.", m_name, tag);
            else
                MPCS_NOTE("MPCS (%s) > [%s] Connection lost.", m_name, tag);
        }
        // A lost connection is gone as surely as a closed one: the client is
        // no longer connected and the host's slot is free again.
        if (!onServer)
        {
            if (id == NET_ID_DISCONNECTION_NOTIFICATION)
                MPCS_NOTE("MPCS (%s) > [%s] We have been disconnected.", m_name, tag);
            // m_searching is left alone: a client whose search is still on gets a new attempt from
            // ClientDidSearchFindHost.
            m_connected = 0;
            info->opponent = -1;
            break;
        }
        {
            // Looked up before RemoveOpponent, because after the packing the number would belong
            // to someone else. It serves the note and the choice between a known and an unknown
            // client.
            int index = -1;
            for (int i = 0; i < m_opponentsConnected && i < MPCS_MAX_OPPONENTS; i++)
                if (m_opponents[i].guid == packet->guid && MpBaseIsPeerIDOk(&m_opponents[i])) index = i;
            if (index >= 0 && RemoveOpponent(packet->guid))
            {
                if (id == NET_ID_DISCONNECTION_NOTIFICATION)
                    MPCS_NOTE("MPCS (%s) > [%s] Client %d has disconnected.", m_name, tag, index);
                MPCS_NOTE("MPCS (%s) > Clients left connected: %d", m_name, (int)m_opponentsConnected);
            }
            else if (id == NET_ID_DISCONNECTION_NOTIFICATION)
                MPCS_NOTE("MPCS (%s) > [%s] An unknown client has disconnected.", m_name, tag);
        }
        break;
    case NET_ID_REMOTE_DISCONNECTION_NOTIFICATION:
        MPCS_NOTE("MPCS (%s) > [%s] Another client has disconnected.", m_name, tag);
        break;
    case NET_ID_REMOTE_CONNECTION_LOST:
        MPCS_NOTE("MPCS (%s) > [%s] Another client has lost the connection.", m_name, tag);
        break;
    case NET_ID_REMOTE_NEW_INCOMING_CONNECTION:
        MPCS_NOTE("MPCS (%s) > [%s] Another client has connected.", m_name, tag);
        break;
    default:
        // Whatever is not named above, empty packets included, is only logged; GetAnyMessages
        // frees it like the others.
        MPCS_WARN("MPCS (%s) > [%s] Recieved unexpected message %i.", m_name, tag, id);
        break;
    }
    (void)net;
}

bool MpClientServer::GetAnyMessages(_MpClientServerMessageInfo* info, int waitMs)
{
    if (!info) return false;
    if (!MpBaseIsSetup())
    {
        DebugError(ENG_FN, "MpBase not setup");
        return false;
    }
    if (m_packetPending)
    {
        DebugError(ENG_FN, "Packet was not freed");
        MPCS_WARN("UPDATE (free packet)");
        m_packetPending = 0;
    }
    NetPeer* net = nullptr;
    const char* tag = "S";
    bool onServer = true;
    // The server comes first: an object that holds both peers reads only the server's packets.
    if (m_server.peer)
        net = m_server.peer;
    else if (IsClientOk())
    {
        net = m_client.peer;
        tag = "C";
        onServer = false;
    }
    if (!net)
    {
        DebugError(ENG_FN, "Not server or client");
        return false;
    }
    if (m_verboseTicks)
    {
        const double now = PlatClockNowSeconds();
        // The mark starts at 0, so the first poll writes its note; later polls stay quiet until a
        // second has passed.
        if (now >= m_nextTickNote)
        {
            DebugNote("MpClientServer::GetAnyMessages(%u)", (unsigned)(waitMs > 0 ? waitMs : 0));
            m_nextTickNote = now + 1.0;
        }
    }
    // The end is fixed once, so packets that arrive don't extend the wait: 500 ms gives now + 0.5
    // s. It is checked only when no packet is waiting. With 0 or less the loop empties the queue
    // and leaves.
    const double end = waitMs > 0 ? PlatClockNowSeconds() + waitMs / 1000.0 : 0;
    for (;;)
    {
        NetPacket* packet = net->Receive();
        if (!packet)
        {
            if (waitMs <= 0 || PlatClockNowSeconds() >= end) break;
            // Gives the processor away between looks at the queue instead of spinning until the
            // end time.
            PlatClockSleepMs(1);
            continue;
        }
        bool stop = false;
        HandlePacket(net, packet, tag, onServer, info, &stop);
        // Goes back to the peer it came from, and only now, because HandlePacket reads the
        // packet's data, guid and address.
        net->DeallocatePacket(packet);
        if (stop) break;
    }
    return false;
}

// Tries three targets in order: the given host, this object's server, its client. A given host
// leaves m_opponents untouched, so pass null to close a connection of this object's own server and
// have its slot freed.
bool MpClientServer::DisconnectPeer(MpBaseHost* host, const MpBasePeerID* peerId, void*, int)
{
    if (!peerId || !MpBaseIsPeerIDOk(peerId)) return false;
    if (!MpBaseIsSetup())
    {
        DebugError(ENG_FN, "Not initialised");
        return false;
    }
    if (host)
    {
        MPCS_WARN("Warning: disconnect_data and time_to_wait_until_disconnect not implemented (host)");
        return MpBaseDisconnectPeerFromHost(host, peerId, m_verbose);
    }
    if (m_server.peer)
    {
        // Copied because peerId may point into m_opponents, as GetOpponent's result does, and the
        // guid is still needed once the connection is closed.
        const MpBasePeerID closed = *peerId;
        const bool done = MpBaseDisconnectPeerFromHost(&m_server, &closed, m_verbose);
        // The closing side hears nothing more of the connection: its slot is freed here.
        if (done) RemoveOpponent(closed.guid);
        return done;
    }
    if (IsClientOk())
    {
        MPCS_WARN("Warning: disconnect_data and time_to_wait_until_disconnect not implemented (client)");
        const bool done = MpBaseDisconnectPeerFromPeer(&m_client, peerId, m_verbose);
        // A client can also take incoming connections, so m_connected falls only when the closed
        // peer is the host.
        if (done && m_hostPeerId.guid == peerId->guid) m_connected = 0;
        return done;
    }
    DebugError(ENG_FN, "Server or client not setup");
    return false;
}

bool MpClientServer::DisconnectPeer(int opponent, void* data, int wait)
{
    if (!MpBaseIsSetup())
    {
        DebugError(ENG_FN, "Not initialised");
        // The client peer is kept: destroying the client stops it, where
        // forgetting it would leave it running.
        if (m_server.peer && opponent >= 0 && opponent < MPCS_MAX_OPPONENTS) MpBaseResetPeerID(&m_opponents[opponent]);
        return false;
    }
    if (m_server.peer)
    {
        if (opponent < 0 || opponent >= MPCS_MAX_OPPONENTS)
        {
            DebugError(ENG_FN, "Invalid opp num %d", opponent);
            return false;
        }
        if (!MpBaseIsPeerIDOk(&m_opponents[opponent]))
        {
            DebugError(ENG_FN, "Server opp peer %d is not ok.", opponent);
            return false;
        }
        // A copy, since the call below packs the slots and this entry may then hold another
        // opponent.
        const MpBasePeerID closed = m_opponents[opponent];
        MPCS_NOTE("MPCS (%s) > Disconnecting server opp peer %d (%s)", m_name, opponent, GuidString(closed.guid).text);
        const bool done = DisconnectPeer(nullptr, &closed, data, wait);
        if (!RemoveOpponent(closed.guid)) MpBaseResetPeerID(&m_opponents[opponent]);
        return done;
    }
    // The opponent number is not looked at for a client: its whole peer is destroyed, and a new
    // connection needs CreateClient again.
    if (IsClientOk())
    {
        MPCS_NOTE("MPCS (%s) > Disconnecting client (%s)", m_name, GuidString(m_client.peer->GetMyGUID()).text);
        m_connected = 0;
        return MpBaseSafelyDestroyPeer(&m_client);
    }
    DebugError(ENG_FN, "Not server or client");
    return false;
}

// Works on opponent slots only. A client that has none is not closed here but by DestroyClient,
// which Exit calls next.
void MpClientServer::DisconnectAll(void* data, int wait)
{
    // From the last slot down, so that packing the slots skips none.
    for (int i = MPCS_MAX_OPPONENTS - 1; i >= 0; i--)
    {
        if (!MpBaseIsPeerIDOk(&m_opponents[i])) continue;
        MPCS_NOTE("MPCS (%s) > Disconnecting server opp peer %d.", m_name, i);
        DisconnectPeer(i, data, wait);
    }
}

// Forgets the opponents without disconnecting them one by one, which is why Exit calls
// DisconnectAll first. Without a server it only clears the slots and the count.
void MpClientServer::DestroyServer()
{
    MPCS_NOTE("MPCS (%s) > Destroying server.", m_name);
    for (MpBasePeerID& opponent : m_opponents)
        MpBaseResetPeerID(&opponent);
    m_opponentsConnected = 0;
    if (m_server.peer) MpBaseSafelyDestroyHost(&m_server);
}

// The host's ID and address are kept, so GetHostPeerId can still give the last host; ask
// IsConnected before relying on it.
void MpClientServer::DestroyClient()
{
    MPCS_NOTE("MPCS (%s) > Destroying client.", m_name);
    if (m_client.peer) MpBaseSafelyDestroyPeer(&m_client);
    m_searching = 0;
    m_connected = 0;
}

// The opponents go first, while the server that holds their connections still exists. The object
// can be used again afterwards, and a repeated call is allowed: the internet test exits between
// its two halves and again at the end.
void MpClientServer::Exit()
{
    MPCS_NOTE("MPCS (%s) > Exiting. (%d)", m_name, MpBaseIsSetup() ? 1 : 0);
    if (m_packetPending)
    {
        DebugError(ENG_FN, "Packet was not freed");
        MPCS_WARN("Update (Free Packet)");
        m_packetPending = 0;
    }
    DisconnectAll(nullptr, 500);
    DestroyClient();
    DestroyServer();
    m_opponentsConnected = 0;
    m_connected = 0;
    m_searching = 0;
}

namespace
{
// The host name of a web address ("https://user@host:port/path"), at most size - 1 characters.
bool HostOfWebSite(const char* site, char* out, size_t size)
{
    if (!site || !out || size == 0) return false;
    const char* start = strstr(site, "://");
    start = start ? start + 3 : site;
    const char* end = start + strcspn(start, "/?#");
    // Searched only up to the end found above, so an "@" in the path or query doesn't count.
    const char* at = (const char*)memchr(start, '@', (size_t)(end - start));
    if (at) start = at + 1;
    // Looked for after the user part is gone, so a colon inside that part is not taken for the
    // port's.
    const char* colon = (const char*)memchr(start, ':', (size_t)(end - start));
    if (colon) end = colon;
    const size_t length = (size_t)(end - start);
    // A name that doesn't fit is refused, as a shortened one would be another host.
    if (length == 0 || length >= size) return false;
    memcpy(out, start, length);
    out[length] = 0;
    return true;
}

void AppendFailure(char* message, int size, const char* text)
{
    if (!message || size <= 0) return;
    // Bounded by the buffer size. If no room is left for even one more character the text is
    // dropped; otherwise snprintf cuts it to fit and ends it.
    const size_t used = strnlen(message, (size_t)size);
    if (used + 1 >= (size_t)size) return;
    snprintf(message + used, (size_t)size - used, "%s%s", used ? "\n\n" : "", text);
}
} // namespace

bool MpClientServerInternetTest(int serverPort, int clientPort, char* message, int size)
{
    // Emptied first, because AppendFailure adds to whatever text is there.
    if (message && size > 0) message[0] = 0;
    // Set up for the test and left so: a lobby login may share it meanwhile.
    if (!MpBaseIsSetup()) MpBaseSetup(0);
    MpClientServer* test = new (std::nothrow) MpClientServer("ResPC", 0, 1);
    if (!test)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
        AppendFailure(message, size, "Could not create test server.");
        return false;
    }
    char external[MP_SYSTEM_IP_SIZE] = "", localPublic[MP_SYSTEM_IP_SIZE] = "", lan[MP_SYSTEM_IP_SIZE] = "";
    // The three texts are not read here. The lookup also remembers what it finds, so later lookups
    // in this run can reuse it.
    MpSystemGetIpAddresses(external, localPublic, lan, nullptr, nullptr);

    const bool server = test->CreateServer(1, serverPort);
    test->Exit();
    if (!server) AppendFailure(message, size, "Could not create test server.");

    bool client = false;
    char host[256];
    uint32_t ip = 0;
    char dotted[MP_SYSTEM_IP_SIZE] = "";
    // Without a web site the text is null, which HostOfWebSite answers with false, so nothing is
    // resolved.
    if (!HostOfWebSite(MpSystemGetWebSite(), host, sizeof(host)) || !PlatResolveIPv4(host, &ip))
        DebugError(ENG_FN, "No address for the internet-test server");
    else
    {
        PlatIPv4ToText(ip, dotted, sizeof(dotted));
        // The search starts only if the peer was made. True means the attempt began: no packets
        // are polled here, so the result doesn't say that the host answered.
        client = test->CreateClient(1) && test->ClientStartSearchForHost(dotted, clientPort, 1, nullptr);
    }
    if (!client) AppendFailure(message, size, "Could not create test client.");
    // Stopping destroys the client peer along with the search; if the search never started, Exit
    // below clears up what CreateClient made.
    if (test->IsSearching()) test->ClientStopSearchForHost();
    test->Exit();
    delete test;
    return server && client;
}
