#include "NetPeerEnet.h"

#include <enet/enet.h>
#include <enet/time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "PlatSocket.h"

namespace
{
std::mutex g_options_lock;
NetPeerEnetOptions g_default_options;
// The fewest slots a peer keeps beside its connections for attempts.
const size_t k_min_attempt_room = 16;
// The service thread's longest wait with nothing due, and the longest time
// between two pings of a quiet peer.
const int k_longest_wait_ms = 5000;
const enet_uint32 k_longest_ping_ms = 2500;

// The peer whose host the calling thread is servicing, for ENet's intercept
// callback, which gets the host only.
thread_local NetPeerEnet* t_servicing = nullptr;

void InitEnetOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { enet_initialize(); });
}

NetSystemAddress FromEnet(const ENetAddress& address)
{
    NetSystemAddress out;
    out.ip = ENET_NET_TO_HOST_32(address.host);
    out.port = address.port;
    return out;
}

ENetAddress ToEnet(const NetSystemAddress& address)
{
    ENetAddress out;
    out.host = ENET_HOST_TO_NET_32(address.ip);
    out.port = address.port;
    return out;
}
} // namespace

// The lock as callers take it: they stand back while the service thread waits
// for it, so that a thread sending or receiving in a tight loop cannot starve
// the service (and with it the acknowledgements that keep connections alive).
void NetPeerEnet::LockForCaller()
{
    while (m_service_waiting.load())
        std::this_thread::yield();
    m_lock.lock();
}

void NetPeerEnet::UnlockForCaller()
{
    m_lock.unlock();
}

size_t* NetPeerEnet::QueuedBytesLocked(EngUInt32 connection)
{
    auto found = m_connections.find(connection);
    return found != m_connections.end() ? &found->second->queued : nullptr;
}

size_t NetPeerEnetSlotsFor(unsigned maxConnections)
{
    const size_t room = std::max<size_t>(k_min_attempt_room, maxConnections);
    return std::min<size_t>(ENET_PROTOCOL_MAXIMUM_PEER_ID, (size_t)maxConnections + room);
}

void NetPeerEnetSetDefaultOptions(const NetPeerEnetOptions* options)
{
    std::lock_guard<std::mutex> guard(g_options_lock);
    g_default_options = options ? *options : NetPeerEnetOptions();
}

NetPeerEnetOptions NetPeerEnetGetDefaultOptions()
{
    std::lock_guard<std::mutex> guard(g_options_lock);
    return g_default_options;
}

NetPeerEnet::NetPeerEnet(const NetPeerEnetOptions& options)
    : m_options(options), m_host(nullptr), m_stop(false), m_paused(false), m_service_waiting(false), m_guid_ok(false),
      m_max_connections(0), m_next_id(1)
{
    if (m_options.pollMs < 1) m_options.pollMs = 1;
    m_waker = PlatWakerOpen();
    m_timer = PlatTimerOpen();
    m_guid_ok = NetPeerMakeGUID(&m_guid);
    if (!m_guid_ok) m_guid = NET_UNASSIGNED_GUID;
}

NetPeerEnet::~NetPeerEnet()
{
    Shutdown(0);
    {
        CallerLock guard(this);
        DetachAllPluginsLocked();
    }
    PlatWakerClose(m_waker);
    PlatTimerClose(m_timer);
}

double NetPeerEnet::Now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

_NetStartupResult NetPeerEnet::Startup(unsigned maxConnections, EngUInt16 port, const char* bindAddress)
{
    CallerLock guard(this);
    if (m_host) return NET_ALREADY_STARTED;
    if (maxConnections == 0 || maxConnections >= ENET_PROTOCOL_MAXIMUM_PEER_ID) return NET_INVALID_MAX_CONNECTIONS;
    if (!m_guid_ok) return NET_COULD_NOT_GENERATE_GUID;
    InitEnetOnce();

    ENetAddress address;
    address.host = ENET_HOST_ANY;
    address.port = port;
    if (bindAddress && bindAddress[0])
    {
        NetSystemAddress bind;
        if (!bind.FromString(bindAddress, port)) return NET_INVALID_SOCKET_DESCRIPTORS;
        address = ToEnet(bind);
    }
    // Room beside the connections for the attempts that come and go: an
    // attempt beyond the maximum is accepted by ENet and then refused with a
    // reason, where a full ENet host would leave the other side waiting for
    // its whole attempt; and requests that are never completed (a flood of
    // them need not even come from where they say) hold slots for the
    // half-open time, which must not shut out the programs that do complete
    // theirs. ENet walks every slot on each service call, so a small table's
    // host keeps few of them.
    errno = 0;
    ENetHost* host = enet_host_create(&address, NetPeerEnetSlotsFor(maxConnections), 1, 0, 0);
    if (!host) return errno == EADDRINUSE ? NET_SOCKET_PORT_ALREADY_IN_USE : NET_SOCKET_FAILED_TO_BIND;
    host->maximumPacketSize = NET_MAX_MESSAGE_SIZE;
    host->intercept = &NetPeerEnet::InterceptStatic;
    // ENet's own limit of an address counts those requests too; the peer's
    // limit counts only connections whose other side has answered.
    host->duplicatePeers = ENET_PROTOCOL_MAXIMUM_PEER_ID;
    m_half_open.assign(host->peerCount, HalfOpen());
    m_half_open_scanned = 0;
    m_host = host;
    m_bound = FromEnet(host->address);
    m_max_connections = maxConnections;
    m_max_incoming = 0;
    m_stop = false;
    try
    {
        m_thread = std::thread(&NetPeerEnet::ServiceLoop, this);
    }
    catch (...)
    {
        enet_host_destroy(m_host);
        m_host = nullptr;
        return NET_FAILED_TO_CREATE_NETWORK_THREAD;
    }
    return NET_STARTED;
}

bool NetPeerEnet::IsActive()
{
    CallerLock guard(this);
    return m_host != nullptr;
}

size_t NetPeerEnet::EnetSlots()
{
    CallerLock guard(this);
    return m_host ? m_host->peerCount : 0;
}

void NetPeerEnet::SetMaximumConnectionsPerAddress(unsigned count)
{
    CallerLock guard(this);
    m_max_per_address = count;
}

void NetPeerEnet::StopThread()
{
    m_stop = true;
    PlatWakerSignal(m_waker);
    if (m_thread.joinable()) m_thread.join();
}

void NetPeerEnet::WakeService()
{
    PlatWakerSignal(m_waker);
}

void NetPeerEnet::HoldServiceThreadForTests(bool held)
{
    m_held = held;
    if (!held || !m_thread.joinable()) return;
    PlatWakerSignal(m_waker);
    while (!m_holding && !m_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void NetPeerEnet::SetTimerIfDueEarlierLocked(ENetPeer* peer)
{
    // What the caller queued went out with the flush; a reliable command
    // left waiting for its acknowledgement is resent at nextTimeout, and one
    // that ENet held back (its window full) goes once there is room.
    if (!m_host || !peer) return;
    const enet_uint32 now = enet_time_get();
    enet_uint32 due;
    if (!enet_list_empty(&peer->outgoingCommands) || !enet_list_empty(&peer->acknowledgements))
        due = now + 1;
    else if (!enet_list_empty(&peer->sentReliableCommands))
        due = peer->nextTimeout;
    else
        return;
    SetTimerIfEarlierLocked(due, now);
}

void NetPeerEnet::SetTimerIfEarlierLocked(enet_uint32 due, enet_uint32 now)
{
    if (!ENET_TIME_LESS(due, m_planned_wake)) return;
    if (m_timer < 0)
    {
        PlatWakerSignal(m_waker);
        return;
    }
    m_planned_wake = due;
    m_timer_set = true;
    m_timers_set++;
    PlatTimerSetMs(m_timer, ENET_TIME_LESS(now, due) ? (int)ENET_TIME_DIFFERENCE(due, now) : 1);
}

void NetPeerEnet::ReceiveArrivedLocked()
{
    if (!m_host || m_paused) return;
    const enet_uint32 datagrams = m_host->totalReceivedPackets;
    ServiceEnetLocked();
    if (m_host->totalReceivedPackets == datagrams) return;
    m_taken_by_callers++;
    // What was handled may have queued commands (the hello that answers a
    // new connection, a refusal) and changed what is due: they go now, and
    // the service thread, planned before, is set to wake for anything due
    // sooner than its plan.
    enet_host_flush(m_host);
    if (m_waker < 0) return;
    const enet_uint32 now = enet_time_get();
    SetTimerIfEarlierLocked(now + (enet_uint32)NextWaitMsLocked(), now);
}

void NetPeerEnet::Shutdown(unsigned blockMs)
{
    StopThread();
    CallerLock guard(this);
    if (!m_host) return;
    if (blockMs > 0)
    {
        bool any = false;
        for (auto& entry : m_connections)
        {
            Connection* conn = entry.second;
            if (conn->state == CONN_OPEN)
            {
                NotifyClosedLocked(conn->guid, conn->address);
                enet_peer_disconnect_later(conn->peer, NET_CLOSE_NOTICE);
                conn->state = CONN_CLOSING;
                any = true;
            }
        }
        // Serve the host until every notice is acknowledged or the time is up.
        double end = Now() + blockMs / 1000.0;
        while (any && Now() < end)
        {
            ENetEvent event;
            int result = enet_host_service(m_host, &event, 5);
            if (result > 0)
            {
                if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
                if (event.type == ENET_EVENT_TYPE_DISCONNECT && event.peer->data)
                    RemoveLocked((Connection*)event.peer->data, false);
            }
            any = false;
            for (auto& entry : m_connections)
                if (entry.second->state == CONN_CLOSING) any = true;
        }
    }
    while (!m_connections.empty())
    {
        Connection* conn = m_connections.begin()->second;
        RemoveLocked(conn, conn->state == CONN_OPEN);
    }
    // Destroying the host resets its peers without a word to them.
    enet_host_destroy(m_host);
    m_host = nullptr;
    m_bound = NET_UNASSIGNED_SYSTEM_ADDRESS;
    m_max_connections = m_max_incoming = 0;
    FreeQueueLocked();
}

_NetConnectionAttemptResult NetPeerEnet::Connect(const char* host, EngUInt16 port, unsigned attempts,
                                                 unsigned intervalMs)
{
    if (!host || !host[0] || port == 0 || attempts == 0 || intervalMs == 0) return NET_INVALID_PARAMETER;
    NetSystemAddress target;
    if (!target.FromString(host, port))
    {
        ENetAddress resolved;
        if (enet_address_set_host(&resolved, host) != 0) return NET_CANNOT_RESOLVE_DOMAIN_NAME;
        resolved.port = port;
        target = FromEnet(resolved);
    }
    CallerLock guard(this);
    if (!m_host) return NET_INVALID_PARAMETER;
    unsigned in_use = 0;
    for (auto& entry : m_connections)
    {
        Connection* conn = entry.second;
        if (conn->state == CONN_CLOSING) continue;
        in_use++;
        if (conn->address == target)
            return conn->state == CONN_OPEN ? NET_ALREADY_CONNECTED_TO_ENDPOINT
                                            : NET_CONNECTION_ATTEMPT_ALREADY_IN_PROGRESS;
    }
    if (in_use >= m_max_connections) return NET_INVALID_PARAMETER;
    ENetAddress address = ToEnet(target);
    ENetPeer* peer = enet_host_connect(m_host, &address, 1, 0);
    if (!peer) return NET_INVALID_PARAMETER;
    double budget = (double)attempts * intervalMs / 1000.0;
    // ENet must not give up before the attempt's own deadline.
    enet_uint32 enet_limit = (enet_uint32)(budget * 1000.0) + 1000;
    enet_peer_timeout(peer, 0, enet_limit, enet_limit);
    Connection* conn = new Connection();
    conn->id = m_next_id++;
    conn->peer = peer;
    conn->address = target;
    conn->guid = NET_UNASSIGNED_GUID;
    conn->outgoing = true;
    conn->state = CONN_CONNECTING;
    conn->deadline = Now() + budget;
    conn->queued = 0;
    peer->data = conn;
    m_connections[conn->id] = conn;
    enet_host_flush(m_host);
    // Its deadline and ENet's resends of the request are the thread's to keep.
    PlatWakerSignal(m_waker);
    return NET_CONNECTION_ATTEMPT_STARTED;
}

void NetPeerEnet::CancelConnectionAttempt(const NetSystemAddress& target)
{
    CallerLock guard(this);
    Connection* conn = FindByAddressLocked(target);
    if (!conn || !conn->outgoing || conn->state == CONN_OPEN || conn->state == CONN_CLOSING) return;
    ENetPeer* peer = conn->peer;
    RemoveLocked(conn, false);
    enet_peer_reset(peer);
}

void NetPeerEnet::CloseConnection(const NetAddressOrGUID& target, bool sendNotification)
{
    CallerLock guard(this);
    if (!m_host) return;
    Connection* conn = FindTargetLocked(target);
    if (!conn || conn->state == CONN_CLOSING) return;
    if (sendNotification && conn->state == CONN_OPEN)
    {
        // ENet sends what is queued first, then the notice.
        enet_peer_disconnect_later(conn->peer, NET_CLOSE_NOTICE);
        conn->state = CONN_CLOSING;
        NotifyClosedLocked(conn->guid, conn->address);
        enet_host_flush(m_host);
        PlatWakerSignal(m_waker);
        return;
    }
    ENetPeer* peer = conn->peer;
    RemoveLocked(conn, true);
    enet_peer_reset(peer);
}

_NetConnectionState NetPeerEnet::GetConnectionState(const NetAddressOrGUID& target)
{
    CallerLock guard(this);
    if (!m_host) return NET_IS_NOT_CONNECTED;
    Connection* conn = FindTargetLocked(target);
    if (!conn) return NET_IS_NOT_CONNECTED;
    switch (conn->state)
    {
    case CONN_CONNECTING:
    case CONN_HELLO:
        return NET_IS_CONNECTING;
    case CONN_OPEN:
        return NET_IS_CONNECTED;
    case CONN_CLOSING:
        return NET_IS_DISCONNECTING;
    }
    return NET_IS_NOT_CONNECTED;
}

int NetPeerEnet::GetConnectedGUIDs(NetGUID* out, int max)
{
    CallerLock guard(this);
    int count = 0;
    for (auto& entry : m_connections)
        if (entry.second->state == CONN_OPEN && count < max && out) out[count++] = entry.second->guid;
    return count;
}

bool NetPeerEnet::Send(const void* data, unsigned length, _NetReliability reliability, const NetAddressOrGUID& target)
{
    if (!data || length == 0 || length > NET_MAX_MESSAGE_SIZE) return false;
    if (((const unsigned char*)data)[0] < NET_ID_USER_PACKET_ENUM) return false;
    CallerLock guard(this);
    if (!m_host) return false;
    enet_uint32 flags = reliability == NET_RELIABLE_ORDERED ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED;
    return SendOpenLocked(FindTargetLocked(target), data, length, flags);
}

bool NetPeerEnet::SendOpenLocked(Connection* conn, const void* data, unsigned length, unsigned flags)
{
    if (!conn || conn->state != CONN_OPEN) return false;
    ENetPacket* packet = enet_packet_create(data, length, flags);
    if (!packet) return false;
    if (enet_peer_send(conn->peer, 0, packet) < 0)
    {
        enet_packet_destroy(packet);
        return false;
    }
    enet_host_flush(m_host);
    SetTimerIfDueEarlierLocked(conn->peer);
    return true;
}

NetSystemAddress NetPeerEnet::GetSystemAddressFromGuid(const NetGUID& guid)
{
    CallerLock guard(this);
    if (guid == m_guid) return m_bound;
    Connection* conn = FindByGUIDLocked(guid);
    return conn ? conn->address : NET_UNASSIGNED_SYSTEM_ADDRESS;
}

NetGUID NetPeerEnet::GetGuidFromSystemAddress(const NetSystemAddress& address)
{
    if (address == NET_UNASSIGNED_SYSTEM_ADDRESS) return m_guid;
    CallerLock guard(this);
    for (auto& entry : m_connections)
        if (entry.second->address == address && entry.second->guid != NET_UNASSIGNED_GUID) return entry.second->guid;
    return NET_UNASSIGNED_GUID;
}

bool NetPeerEnet::SendControlLocked(const void* data, unsigned length, const NetGUID& target)
{
    if (!m_host || !data || length < 2 || length > NET_MAX_MESSAGE_SIZE) return false;
    if (((const unsigned char*)data)[0] != NET_CONTROL_BYTE) return false;
    return SendOpenLocked(FindByGUIDLocked(target), data, length, ENET_PACKET_FLAG_RELIABLE);
}

bool NetPeerEnet::SendRawDatagramLocked(const void* data, unsigned length, const NetSystemAddress& target)
{
    if (!m_host || !data || length == 0 || length > ENET_PROTOCOL_MAXIMUM_MTU) return false;
    ENetAddress address = ToEnet(target);
    ENetBuffer buffer;
    buffer.data = (void*)data;
    buffer.dataLength = length;
    return enet_socket_send(m_host->socket, &address, &buffer, 1) == (int)length;
}

int NetPeerEnet::InterceptStatic(ENetHost* host, ENetEvent* event)
{
    (void)event;
    NetPeerEnet* self = t_servicing;
    if (!self || self->m_host != host) return 0;
    const unsigned char* data = host->receivedData;
    size_t length = host->receivedDataLength;
    // 0xFFFF never starts a datagram of ENet's (it would need the compression
    // flag, which is never on), so these belong to the plug-ins.
    if (length < 2 || data[0] != 0xFF || data[1] != 0xFF) return 0;
    NetSystemAddress from = FromEnet(host->receivedAddress);
    for (NetPeerPlugin* plugin : self->m_plugins)
        if (plugin->OnRawDatagram(self, from, data, (unsigned)length)) break;
    return 1;
}

void NetPeerEnet::ServiceLoop()
{
    int wait_ms = 0;
    while (!m_stop)
    {
        m_holding = m_held.load();
        if (m_paused || m_holding)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(m_options.pollMs));
            continue;
        }
        // The socket is waited on outside the lock, so that senders never wait
        // for the poll; the socket itself lives as long as this thread. The
        // waker ends the wait for what callers hand over (a connection to
        // make or close, a resend due sooner, a plug-in's request).
        m_last_wait_ms = wait_ms;
        const int waited_on[3] = {m_host->socket, m_waker, m_timer};
        bool readable[3] = {false, false, false};
        const int count = m_waker < 0 ? 1 : m_timer < 0 ? 2 : 3;
        int code = 0;
        if (PlatSocketWaitReadable(waited_on, readable, count, wait_ms, &code) < 0 && code != EINTR)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_options.pollMs));
        if (m_stop) break;
        if (readable[1] && PlatWakerDrain(m_waker)) m_wakes++;
        m_passes++;
        m_service_waiting = true;
        std::lock_guard<std::mutex> guard(m_lock);
        m_service_waiting = false;
        ServiceLocked();
        wait_ms = NextWaitMsLocked();
        m_planned_wake = enet_time_get() + (enet_uint32)wait_ms;
        // This pass planned for everything due; a timer a caller set is spent.
        if (m_timer_set)
        {
            PlatTimerSetMs(m_timer, 0);
            m_timer_set = false;
        }
    }
}

int NetPeerEnet::NextWaitMsLocked()
{
    if (m_waker < 0) return m_options.pollMs;
    const enet_uint32 now = enet_time_get();
    int wait = k_longest_wait_ms;
    auto until = [&](enet_uint32 due)
    {
        const int left = ENET_TIME_LESS(due, now) ? 0 : (int)ENET_TIME_DIFFERENCE(due, now);
        if (left < wait) wait = left;
    };
    if (!enet_list_empty(&m_host->dispatchQueue)) wait = 0;
    for (size_t i = 0; i < m_host->peerCount && wait > 0; i++)
    {
        ENetPeer* peer = &m_host->peers[i];
        if (peer->state == ENET_PEER_STATE_DISCONNECTED) continue;
        if (!enet_list_empty(&peer->outgoingCommands) || !enet_list_empty(&peer->acknowledgements)) wait = 0;
        if (!enet_list_empty(&peer->sentReliableCommands))
            until(peer->nextTimeout);
        else if (peer->state == ENET_PEER_STATE_CONNECTED)
            // ENet pings a peer it has heard nothing from this long.
            until(peer->lastReceiveTime + peer->pingInterval + 1);
        if (peer->state == ENET_PEER_STATE_CONNECTED && peer->lastReceiveTime != 0)
            until(peer->lastReceiveTime + (enet_uint32)m_options.deadMs + 1);
        // Connecting, half-open, closing: short steps, as these states pass.
        if (peer->state != ENET_PEER_STATE_CONNECTED && wait > m_options.pollMs) wait = m_options.pollMs;
    }
    const double seconds = Now();
    for (auto& entry : m_connections)
    {
        const Connection* conn = entry.second;
        if (conn->state != CONN_CONNECTING && conn->state != CONN_HELLO) continue;
        const int left = (int)std::ceil((conn->deadline - seconds) * 1000.0);
        if (left < wait) wait = left;
    }
    for (NetPeerPlugin* plugin : m_plugins)
    {
        const double due = plugin->NextTickDue(seconds);
        const int left = (int)std::ceil((due - seconds) * 1000.0);
        if (left < wait) wait = left;
    }
    // Never a spin: what ENet could not send now waits a millisecond at least.
    return std::max(1, wait);
}

void NetPeerEnet::ServiceLocked()
{
    ServiceEnetLocked();
    double now = Now();
    CheckDeadlinesLocked(now);
    for (NetPeerPlugin* plugin : m_plugins)
        plugin->OnTick(this, now);
}

void NetPeerEnet::ServiceEnetLocked()
{
    t_servicing = this;
    int errors = 0;
    // Bounded, so that a flood cannot hold the lock forever.
    for (int round = 0; round < 4096; round++)
    {
        ENetEvent event;
        int result = enet_host_service(m_host, &event, 0);
        if (result == 0) break;
        if (result < 0)
        {
            // A datagram ENet could not take (too long for its buffer, say):
            // it is gone from the socket; go on with the next one.
            if (++errors > 16) break;
            continue;
        }
        HandleEventLocked(&event);
    }
    t_servicing = nullptr;
}

void NetPeerEnet::HandleEventLocked(ENetEvent* event)
{
    ENetPeer* peer = event->peer;
    Connection* conn = peer ? (Connection*)peer->data : nullptr;
    switch (event->type)
    {
    case ENET_EVENT_TYPE_CONNECT:
    {
        if (!conn)
        {
            // Incoming connections count against their own maximum, every
            // connection against the peer's whole number, and those of one
            // address against its limit.
            const NetSystemAddress from = FromEnet(peer->address);
            unsigned incoming = 0, in_use = 0, same_address = 0;
            for (auto& entry : m_connections)
            {
                if (entry.second->state == CONN_CLOSING) continue;
                in_use++;
                if (!entry.second->outgoing) incoming++;
                if (entry.second->address.ip == from.ip) same_address++;
            }
            const bool full = incoming >= m_max_incoming || in_use >= m_max_connections;
            if (full || (m_max_per_address && same_address >= m_max_per_address))
            {
                enet_peer_disconnect(peer, NET_CLOSE_FULL);
                NotifyRefusedLocked(from, full ? NET_REFUSED_CLIENT_LIMIT : NET_REFUSED_ADDRESS_LIMIT);
                return;
            }
            conn = new Connection();
            conn->id = m_next_id++;
            conn->peer = peer;
            conn->address = from;
            conn->guid = NET_UNASSIGNED_GUID;
            conn->outgoing = false;
            conn->queued = 0;
            peer->data = conn;
            m_connections[conn->id] = conn;
        }
        conn->state = CONN_HELLO;
        double hello_deadline = Now() + m_options.helloMs / 1000.0;
        if (!conn->outgoing || hello_deadline < conn->deadline) conn->deadline = hello_deadline;
        // Silence is judged by the peer's own clock; ENet must not judge it first.
        enet_uint32 dead = (enet_uint32)m_options.deadMs;
        enet_peer_timeout(peer, 0, dead + 1000, dead + 1000);
        // A quarter of the silence allowed: four pings before a quiet peer
        // counts as lost, and a program at rest wakes for them seldom.
        enet_peer_ping_interval(peer, std::max<enet_uint32>(50, std::min<enet_uint32>(k_longest_ping_ms, dead / 4)));
        unsigned char hello[NET_HELLO_SIZE];
        NetPeerWriteHello(m_guid, hello);
        ENetPacket* packet = enet_packet_create(hello, sizeof(hello), ENET_PACKET_FLAG_RELIABLE);
        if (packet && enet_peer_send(peer, 0, packet) < 0) enet_packet_destroy(packet);
        return;
    }
    case ENET_EVENT_TYPE_RECEIVE:
        if (conn) HandleReceiveLocked(conn, event->packet->data, (unsigned)event->packet->dataLength);
        enet_packet_destroy(event->packet);
        return;
    case ENET_EVENT_TYPE_DISCONNECT:
    {
        if (!conn) return;
        NetGUID guid = conn->guid;
        NetSystemAddress address = conn->address;
        ConnState state = conn->state;
        bool outgoing = conn->outgoing;
        RemoveLocked(conn, state == CONN_OPEN);
        if (state == CONN_OPEN)
            PushEventLocked(event->data == NET_CLOSE_NOTICE ? NET_ID_DISCONNECTION_NOTIFICATION
                                                            : NET_ID_CONNECTION_LOST,
                            guid, address);
        else if (outgoing && state != CONN_CLOSING)
            PushEventLocked(event->data == NET_CLOSE_FULL ? NET_ID_NO_FREE_INCOMING_CONNECTIONS
                                                          : NET_ID_CONNECTION_ATTEMPT_FAILED,
                            guid, address);
        return;
    }
    default:
        return;
    }
}

void NetPeerEnet::HandleReceiveLocked(Connection* conn, const unsigned char* data, unsigned length)
{
    if (length == 0 || conn->state == CONN_CLOSING || conn->state == CONN_CONNECTING) return;
    if (data[0] == NET_CONTROL_BYTE)
    {
        if (length >= 2 && data[1] == NET_CONTROL_HELLO)
        {
            if (conn->state != CONN_HELLO) return;
            NetGUID guid;
            if (!NetPeerReadHello(data, length, &guid))
            {
                RefuseLocked(conn, NET_CLOSE_NO_HELLO);
                return;
            }
            if (guid == m_guid || FindByGUIDLocked(guid))
            {
                RefuseLocked(conn, NET_CLOSE_GUID);
                return;
            }
            guid.systemIndex = (EngUInt16)(conn->id & 0xFFFF);
            conn->guid = guid;
            conn->state = CONN_OPEN;
            PushEventLocked(conn->outgoing ? NET_ID_CONNECTION_REQUEST_ACCEPTED : NET_ID_NEW_INCOMING_CONNECTION,
                            conn->guid, conn->address);
            for (NetPeerPlugin* plugin : m_plugins)
                plugin->OnConnectionOpened(this, conn->guid, conn->address);
            return;
        }
        if (conn->state != CONN_OPEN) return;
        for (NetPeerPlugin* plugin : m_plugins)
            if (plugin->OnControlMessage(this, conn->guid, conn->address, data, length)) break;
        return;
    }
    // Only program messages come from a peer: anything lower would pose as
    // one of the transport's own events. Nothing counts before the hello.
    if (data[0] < NET_ID_USER_PACKET_ENUM || conn->state != CONN_OPEN || length > NET_MAX_MESSAGE_SIZE) return;
    if (conn->queued + length > NET_MAX_QUEUED_PER_CONNECTION)
    {
        // The owner is not keeping up with this peer: drop the connection
        // rather than hold its flood; both sides see it lost.
        NetGUID guid = conn->guid;
        NetSystemAddress address = conn->address;
        ENetPeer* peer = conn->peer;
        RemoveLocked(conn, true);
        enet_peer_disconnect(peer, 0);
        PushEventLocked(NET_ID_CONNECTION_LOST, guid, address);
        return;
    }
    NetPacket* packet = AllocatePacket(length);
    if (!packet) return;
    memcpy(packet->data, data, length);
    packet->guid = conn->guid;
    packet->systemAddress = conn->address;
    packet->connection = conn->id;
    conn->queued += length;
    m_queue.push_back(packet);
    NoteQueuedLocked();
}

void NetPeerEnet::RefuseLocked(Connection* conn, EngUInt32 reason)
{
    NetGUID guid = conn->guid;
    NetSystemAddress address = conn->address;
    bool report = conn->outgoing;
    ENetPeer* peer = conn->peer;
    RemoveLocked(conn, false);
    enet_peer_disconnect(peer, reason);
    if (report)
        PushEventLocked(NET_ID_CONNECTION_ATTEMPT_FAILED, guid, address);
    else
        NotifyRefusedLocked(address, reason == NET_CLOSE_GUID ? NET_REFUSED_GUID : NET_REFUSED_NO_HELLO);
}

void NetPeerEnet::ResetHalfOpenLocked(double now)
{
    // A connection request that is never completed holds its slot until
    // ENet gives up on it, half a minute later; a stream of them (the
    // sender's address need not even be its own) would hold every slot. A
    // program that means to connect answers within a round trip; the
    // half-open time leaves room for a lost answer and ENet's one resend.
    // Once every 50 ms is often enough for that time, and keeps a flood's
    // many service ticks from walking every slot each.
    if (now - m_half_open_scanned < 0.05) return;
    m_half_open_scanned = now;
    const double limit = m_options.halfOpenMs / 1000.0;
    for (size_t i = 0; i < m_host->peerCount && i < m_half_open.size(); i++)
    {
        ENetPeer* peer = &m_host->peers[i];
        HalfOpen& seen = m_half_open[i];
        const bool halfOpen = !peer->data && (peer->state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT ||
                                              peer->state == ENET_PEER_STATE_CONNECTION_PENDING ||
                                              peer->state == ENET_PEER_STATE_CONNECTION_SUCCEEDED);
        if (!halfOpen)
            seen.since = 0;
        else if (seen.since == 0 || seen.connectId != peer->connectID)
        {
            // A request new to the slot (the last one may have gone and
            // another come between two scans).
            seen.since = now;
            seen.connectId = peer->connectID;
        }
        else if (now - seen.since >= limit)
        {
            enet_peer_reset(peer);
            seen.since = 0;
        }
    }
}

void NetPeerEnet::CheckDeadlinesLocked(double now)
{
    ResetHalfOpenLocked(now);
    std::vector<Connection*> expired;
    for (auto& entry : m_connections)
    {
        Connection* conn = entry.second;
        if (conn->state == CONN_CONNECTING || conn->state == CONN_HELLO)
        {
            if (now >= conn->deadline) expired.push_back(conn);
        }
        else if (conn->state == CONN_OPEN)
        {
            // ENet refreshes this on every acknowledgement, and pings an idle
            // peer, so a live peer is never silent for long.
            enet_uint32 idle = ENET_TIME_DIFFERENCE(m_host->serviceTime, conn->peer->lastReceiveTime);
            if (conn->peer->lastReceiveTime != 0 && idle > (enet_uint32)m_options.deadMs) expired.push_back(conn);
        }
    }
    for (Connection* conn : expired)
    {
        NetGUID guid = conn->guid;
        NetSystemAddress address = conn->address;
        ConnState state = conn->state;
        bool outgoing = conn->outgoing;
        ENetPeer* peer = conn->peer;
        if (state == CONN_HELLO)
        {
            RemoveLocked(conn, false);
            enet_peer_disconnect(peer, NET_CLOSE_NO_HELLO);
            if (outgoing)
                PushEventLocked(NET_ID_CONNECTION_ATTEMPT_FAILED, guid, address);
            else
                NotifyRefusedLocked(address, NET_REFUSED_NO_HELLO);
            continue;
        }
        RemoveLocked(conn, state == CONN_OPEN);
        enet_peer_reset(peer);
        PushEventLocked(state == CONN_OPEN ? NET_ID_CONNECTION_LOST : NET_ID_CONNECTION_ATTEMPT_FAILED, guid, address);
    }
}

NetPeerEnet::Connection* NetPeerEnet::FindByGUIDLocked(const NetGUID& guid)
{
    if (guid == NET_UNASSIGNED_GUID) return nullptr;
    for (auto& entry : m_connections)
        if (entry.second->guid == guid) return entry.second;
    return nullptr;
}

NetPeerEnet::Connection* NetPeerEnet::FindByAddressLocked(const NetSystemAddress& address)
{
    Connection* closing = nullptr;
    for (auto& entry : m_connections)
        if (entry.second->address == address)
        {
            if (entry.second->state != CONN_CLOSING) return entry.second;
            closing = entry.second;
        }
    return closing;
}

NetPeerEnet::Connection* NetPeerEnet::FindTargetLocked(const NetAddressOrGUID& target)
{
    return target.UsesGUID() ? FindByGUIDLocked(target.guid) : FindByAddressLocked(target.address);
}

void NetPeerEnet::RemoveLocked(Connection* conn, bool notify_plugins)
{
    if (notify_plugins) NotifyClosedLocked(conn->guid, conn->address);
    if (conn->peer) conn->peer->data = nullptr;
    m_connections.erase(conn->id);
    delete conn;
}
