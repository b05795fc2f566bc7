/*
 * Simulates a datagram network inside one process, so that several peers can talk without sockets,
 * on a fake clock moved by hand or on a real one driven by a thread. Peers turn their calls into
 * frames, the network holds those sorted by arrival time, and its run loop hands them to the peer
 * bound at the target address, between regular ticks that expire connections. A connection opens
 * through CONNECT, ACCEPT and CONFIRM. One recursive lock in the network guards the peers too, and
 * methods ending in Locked expect it held. Peers keep a plain pointer to the network, so it must
 * outlive them.
 */
#include "NetPeerMemory.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "PlatClock.h"

namespace
{
double FakeNow(void* context)
{
    return ((NetMemoryNetwork*)context)->Now();
}
// Sleeping on the fake clock is what moves it: a sleep of 250 ms advances time by 0.25 s and runs
// the frames and ticks due in between before it returns. A negative sleep counts as zero.
void FakeSleep(void* context, int milliseconds)
{
    ((NetMemoryNetwork*)context)->Advance(milliseconds > 0 ? milliseconds / 1000.0 : 0.0);
}
} // namespace

// ---------------------------------------------------------------- the network

NetMemoryNetwork::NetMemoryNetwork(const NetMemoryOptions& options)
    : m_options(options), m_fake(true), m_clock_installed(false), m_factory_installed(false), m_now(1000.0),
      m_next_tick(1000.0), m_sequence(0), m_next_ticker(1), m_random(options.seed), m_next_port(50000), m_stop(false),
      m_running(false)
{
    // The run loop steps its next tick forward by this amount, so with zero it would never get
    // past the current moment and would spin forever.
    if (m_options.tickMs < 1) m_options.tickMs = 1;
    strcpy(m_factory_ip, "127.0.0.1");
}

// The thread is joined without holding m_lock, because its loop takes that lock and a join under
// it could wait forever. The clock source and the factory are withdrawn because both carry a
// pointer to this object, and each is reset just when this network installed it.
NetMemoryNetwork::~NetMemoryNetwork()
{
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_clock_installed) PlatClockSetSource(nullptr);
    if (m_factory_installed)
    {
        NetPeerSetFactory(nullptr, nullptr);
    }
}

double NetMemoryNetwork::RealNow()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void NetMemoryNetwork::InstallFakeClock()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Static because its address is handed to the clock, so it has to stay valid after this
    // function returns.
    static PlatClockSource source;
    source.now = &FakeNow;
    source.sleep_ms = &FakeSleep;
    source.context = this;
    PlatClockSetSource(&source);
    m_clock_installed = true;
}

// Switches from hand-moved to real time for good: nothing here sets m_fake back, and Advance does
// nothing from then on. A second call returns early, since assigning over a joinable std::thread
// would end the program.
void NetMemoryNetwork::StartRealClock()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_thread.joinable()) return;
    m_fake = false;
    // The tick schedule starts from the present, otherwise the first run would try to catch up on
    // every tick between the fake start time of 1000.0 and the real clock.
    m_now = m_next_tick = RealNow();
    m_thread = std::thread(&NetMemoryNetwork::RealClockLoop, this);
}

void NetMemoryNetwork::RealClockLoop()
{
    while (!m_stop)
    {
        // The sleep comes before the lock is taken, and the guard is released at the end of each
        // round, so other threads get their turn at the network.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        RunUntilLocked(RealNow());
    }
}

void NetMemoryNetwork::InstallFactory(const char* ip)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    snprintf(m_factory_ip, sizeof(m_factory_ip), "%s", ip ? ip : "127.0.0.1");
    // The lambda captures nothing, so it can serve as a plain function pointer; the network
    // reaches it as the context argument. The address is read when a peer is made, so a later
    // InstallFactory call affects new peers and leaves existing ones alone.
    NetPeerSetFactory(
        [](void* context) -> NetPeer*
        {
            NetMemoryNetwork* network = (NetMemoryNetwork*)context;
            return new NetPeerMemory(network, network->m_factory_ip);
        },
        this);
    m_factory_installed = true;
}

double NetMemoryNetwork::Now()
{
    if (!m_fake) return RealNow();
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_now;
}

// Moves fake time forward and runs all that falls due on the way. A call made from inside a
// running callback gets through the recursive lock on the same thread, finds m_running set and
// returns with time unmoved, so a plugin or ticker that sleeps cannot start a nested run.
void NetMemoryNetwork::Advance(double seconds)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_fake || m_running) return;
    RunUntilLocked(m_now + std::max(0.0, seconds));
}

// Affects frames sent from now on; those already in flight keep the arrival time they were given
// when sent.
void NetMemoryNetwork::SetLatencyMs(int ms)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_options.latencyMs = std::max(0, ms);
}

void NetMemoryNetwork::SetUnreliableLoss(double share)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_options.unreliableLoss = std::min(1.0, std::max(0.0, share));
}

// A cut works in both directions, whichever way round the pair is given. Older entries for the
// pair are erased first, so cutting twice leaves one entry and a single call with cut false
// restores the link.
void NetMemoryNetwork::SetCut(const NetSystemAddress& a, const NetSystemAddress& b, bool cut)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto same = [&](const std::pair<NetSystemAddress, NetSystemAddress>& link)
    { return (link.first == a && link.second == b) || (link.first == b && link.second == a); };
    m_cuts.erase(std::remove_if(m_cuts.begin(), m_cuts.end(), same), m_cuts.end());
    if (cut) m_cuts.push_back(std::make_pair(a, b));
}

// Tickers run with m_lock held, on the thread that is moving time. One added during a tick first
// runs on the next tick, because the loop walks a copy of the map.
int NetMemoryNetwork::AddTicker(std::function<void(double now)> ticker)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    int id = m_next_ticker++;
    m_tickers[id] = std::move(ticker);
    return id;
}

void NetMemoryNetwork::RemoveTicker(int id)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_tickers.erase(id);
}

bool NetMemoryNetwork::IsCutLocked(const NetSystemAddress& a, const NetSystemAddress& b)
{
    for (auto& link : m_cuts)
        if ((link.first == a && link.second == b) || (link.first == b && link.second == a)) return true;
    return false;
}

// Finds the started peer bound to an address, or null. Stopped peers stay in m_hosts but do not
// match; paused ones do match, so callers test m_paused themselves.
NetPeerMemory* NetMemoryNetwork::HostAtLocked(const NetSystemAddress& address)
{
    for (NetPeerMemory* host : m_hosts)
        if (host->m_active && host->m_bound == address) return host;
    return nullptr;
}

// Draws from the same seeded generator as the loss draws, so the GUIDs depend on the seed and on
// the order of earlier draws. The values 0 and all ones are drawn again.
NetGUID NetMemoryNetwork::NewGuidLocked()
{
    NetGUID guid = {0, 0};
    while (guid.g == 0 || guid.g == ~(uint64_t)0)
        guid.g = m_random();
    return guid;
}

// Hands out ports 50000 to 65535 in turn, going back to 50000 after 65535, and skips those an
// active peer holds on this ip. The counter moves on even after a success, so a port just freed is
// not reused at once. The limit on tries covers the range more than four times; 0 means nothing
// was free, which Startup reports as a failed bind.
EngUInt16 NetMemoryNetwork::NewPortLocked(EngUInt32 ip)
{
    for (int tries = 0; tries < 65536; tries++)
    {
        EngUInt16 port = m_next_port;
        m_next_port = m_next_port >= 65535 ? 50000 : (EngUInt16)(m_next_port + 1);
        NetSystemAddress address = {ip, port};
        if (!HostAtLocked(address)) return port;
    }
    return 0;
}

void NetMemoryNetwork::SendFrameLocked(Frame frame, bool unreliable)
{
    if (IsCutLocked(frame.from, frame.to)) return;
    if (unreliable && m_options.unreliableLoss > 0.0)
    {
        // The shift leaves 53 bits, as many as a double holds exactly, so the draw lies from 0 to
        // just below 1. A loss of 1.0 therefore drops every unreliable frame, while a loss of 0
        // skips the draw and leaves the random sequence untouched.
        double draw = (double)(m_random() >> 11) / (double)(1ull << 53);
        if (draw < m_options.unreliableLoss) return;
    }
    double at = (m_fake ? m_now : RealNow()) + m_options.latencyMs / 1000.0;
    // The sequence number breaks ties, so frames due at the same moment arrive in the order they
    // were sent. With 50 ms latency a frame sent at 1000.0 is due at 1000.05.
    m_in_flight.emplace(std::make_pair(at, m_sequence++), std::move(frame));
}

// Handles frames and ticks in time order up to the given moment. In fake mode m_now is set to each
// event's time before it is handled, so whatever a handler sends is stamped from that moment and
// may still arrive within this run. With a tick of 10 ms and a frame due at 1000.005, a run from
// 1000.0 to 1000.01 does the tick at 1000.0, the frame, then the tick at 1000.01.
void NetMemoryNetwork::RunUntilLocked(double until)
{
    if (m_running) return;
    m_running = true;
    double tick = m_options.tickMs / 1000.0;
    while (true)
    {
        // With nothing in flight a time beyond the end stands in, so the next tick alone decides
        // whether the loop goes on.
        double next_frame = m_in_flight.empty() ? until + 1.0 : m_in_flight.begin()->first.first;
        double next = std::min(next_frame, m_next_tick);
        if (next > until) break;
        if (m_fake) m_now = std::max(m_now, next);
        // On a tie the frame goes first, so a message arriving exactly at a deadline is seen
        // before the tick that would expire its connection.
        if (next_frame <= m_next_tick)
        {
            // The frame is moved out and erased before delivery, because the handler may send and
            // so change m_in_flight.
            Frame frame = std::move(m_in_flight.begin()->second);
            m_in_flight.erase(m_in_flight.begin());
            // A frame is lost to a link cut while it was on its way, too.
            if (IsCutLocked(frame.from, frame.to)) continue;
            NetPeerMemory* host = HostAtLocked(frame.to);
            // Frames for a paused, stopped or absent peer are dropped, not kept for later.
            if (host && !host->m_paused) host->DeliverLocked(frame);
            continue;
        }
        double now = m_fake ? m_next_tick : RealNow();
        m_next_tick += tick;
        // A peer may go (and another come) from a ticker: walk a copy.
        std::vector<NetPeerMemory*> hosts = m_hosts;
        for (NetPeerMemory* host : hosts)
            if (std::find(m_hosts.begin(), m_hosts.end(), host) != m_hosts.end() && host->m_active && !host->m_paused)
                host->TickLocked(now);
        // The copy keeps a ticker's function alive even if it removes itself while running, and
        // the lookup skips one that an earlier ticker has just removed. Ids come from a rising
        // counter, so a new ticker is not taken for a removed one.
        std::map<int, std::function<void(double)>> tickers = m_tickers;
        for (auto& entry : tickers)
            if (m_tickers.count(entry.first)) entry.second(now);
    }
    if (m_fake) m_now = std::max(m_now, until);
    m_running = false;
}

// ---------------------------------------------------------------- the peer

NetPeerMemory::NetPeerMemory(NetMemoryNetwork* network, const char* ip)
    : m_network(network), m_ip(0), m_active(false), m_paused(false), m_max_connections(0), m_next_id(1)
{
    NetSystemAddress address;
    // A missing or unreadable address falls back to loopback, so construction does not fail on it.
    if (!ip || !address.FromString(ip, 1)) address.FromString("127.0.0.1", 1);
    m_ip = address.ip;
    std::lock_guard<std::recursive_mutex> guard(m_network->m_lock);
    m_guid = m_network->NewGuidLocked();
    m_network->m_hosts.push_back(this);
}

// Connections are dropped without notice, so a peer destroyed without Shutdown looks silent to the
// others until their deadMs runs out. Plugins are detached after the stop so that they still hear
// of the open connections closing.
NetPeerMemory::~NetPeerMemory()
{
    std::lock_guard<std::recursive_mutex> guard(m_network->m_lock);
    StopLocked(false);
    DetachAllPluginsLocked();
    auto& hosts = m_network->m_hosts;
    hosts.erase(std::remove(hosts.begin(), hosts.end(), this), hosts.end());
}

// Checks everything before changing any state, so a failed start leaves the peer as it was.
// Accepts 1 to 4095 connections, and port 0 asks for a free one. An address in bindAddress
// replaces the one given at construction.
_NetStartupResult NetPeerMemory::Startup(unsigned maxConnections, EngUInt16 port, const char* bindAddress)
{
    std::lock_guard<std::recursive_mutex> guard(m_network->m_lock);
    if (m_active) return NET_ALREADY_STARTED;
    if (maxConnections == 0 || maxConnections >= 4096) return NET_INVALID_MAX_CONNECTIONS;
    EngUInt32 ip = m_ip;
    if (bindAddress && bindAddress[0])
    {
        NetSystemAddress bind;
        if (!bind.FromString(bindAddress, 1)) return NET_INVALID_SOCKET_DESCRIPTORS;
        ip = bind.ip;
    }
    if (port == 0) port = m_network->NewPortLocked(ip);
    if (port == 0) return NET_SOCKET_FAILED_TO_BIND;
    NetSystemAddress bound = {ip, port};
    if (m_network->HostAtLocked(bound)) return NET_SOCKET_PORT_ALREADY_IN_USE;
    m_bound = bound;
    m_active = true;
    m_max_connections = maxConnections;
    // With a limit of 0 incoming calls are all refused as full, until the limit is raised after
    // the start.
    m_max_incoming = 0;
    return NET_STARTED;
}

bool NetPeerMemory::IsActive()
{
    std::lock_guard<std::recursive_mutex> guard(m_network->m_lock);
    return m_active;
}

void NetPeerMemory::SetMaximumConnectionsPerAddress(unsigned count)
{
    std::lock_guard<std::recursive_mutex> guard(m_network->m_lock);
    m_max_per_address = count;
}

void NetPeerMemory::StopLocked(bool notice)
{
    if (!m_active) return;
    while (!m_connections.empty())
    {
        // Takes the first entry afresh each round, since RemoveLocked erases it and calls plugins,
        // which could upset a kept iterator.
        Connection* conn = m_connections.begin()->second;
        if (notice && conn->state == CONN_OPEN)
            SendLocked(NetMemoryNetwork::FRAME_CLOSE, conn->address, NET_CLOSE_NOTICE);
        RemoveLocked(conn, conn->state == CONN_OPEN);
    }
    m_active = false;
    // Has to come after the loop: SendLocked stamps m_bound as the sender, and a close notice from
    // an unassigned address would match no connection on the other side.
    m_bound = NET_UNASSIGNED_SYSTEM_ADDRESS;
    m_max_connections = m_max_incoming = 0;
    FreeQueueLocked();
}

// There is no waiting here: blockMs merely decides, by being zero or not, whether open connections
// get a close notice.
void NetPeerMemory::Shutdown(unsigned blockMs)
{
    std::lock_guard<std::recursive_mutex> guard(m_network->m_lock);
    // The notices are on their way when this returns; the network delivers
    // them whether or not this peer is still there.
    StopLocked(blockMs > 0);
}

// Starts an attempt and returns at once; the outcome arrives later as an event. One CONNECT frame
// is sent, and attempts and interval just set how long to wait for the answer: 12 attempts of 500
// ms give a deadline 6 s away. The connection limit counts both directions and half-open entries.
_NetConnectionAttemptResult NetPeerMemory::Connect(const char* host, EngUInt16 port, unsigned attempts,
                                                   unsigned intervalMs)
{
    if (!host || !host[0] || port == 0 || attempts == 0 || intervalMs == 0) return NET_INVALID_PARAMETER;
    NetSystemAddress target;
    if (!target.FromString(host, port)) return NET_CANNOT_RESOLVE_DOMAIN_NAME;
    std::lock_guard<std::recursive_mutex> guard(m_network->m_lock);
    if (!m_active) return NET_INVALID_PARAMETER;
    if (Connection* conn = FindByAddressLocked(target))
        return conn->state == CONN_OPEN ? NET_ALREADY_CONNECTED_TO_ENDPOINT
                                        : NET_CONNECTION_ATTEMPT_ALREADY_IN_PROGRESS;
    if (m_connections.size() >= m_max_connections) return NET_INVALID_PARAMETER;
    Connection* conn = AddLocked(target, true, CONN_CONNECTING);
    conn->deadline = m_network->Now() + (double)attempts * intervalMs / 1000.0;
    SendLocked(NetMemoryNetwork::FRAME_CONNECT, target, 0);
    return NET_CONNECTION_ATTEMPT_STARTED;
}

// Removes the attempt without queueing an event or telling the other side. A late ACCEPT then
// finds no connection and is ignored, and the other side drops its half-open entry when helloMs
// has passed.
void NetPeerMemory::CancelConnectionAttempt(const NetSystemAddress& target)
{
    std::lock_guard<std::recursive_mutex> guard(m_network->m_lock);
    Connection* conn = FindByAddressLocked(target);
    if (conn && conn->outgoing && conn->state == CONN_CONNECTING) RemoveLocked(conn, false);
}

void NetPeerMemory::CloseConnection(const NetAddressOrGUID& target, bool sendNotification)
{
    std::lock_guard<std::recursive_mutex> guard(m_network->m_lock);
    Connection* conn = FindTargetLocked(target);
    if (!conn) return;
    // Sent before the removal, which frees conn. Without the notice the other side notices on its
    // ticks that nothing points back to it, and reports the connection lost after deadMs.
    if (sendNotification && conn->state == CONN_OPEN)
        SendLocked(NetMemoryNetwork::FRAME_CLOSE, conn->address, NET_CLOSE_NOTICE);
    RemoveLocked(conn, conn->state == CONN_OPEN);
}

_NetConnectionState NetPeerMemory::GetConnectionState(const NetAddressOrGUID& target)
{
    std::lock_guard<std::recursive_mutex> guard(m_network->m_lock);
    Connection* conn = m_active ? FindTargetLocked(target) : nullptr;
    if (!conn) return NET_IS_NOT_CONNECTED;
    // An incoming connection still waiting for its CONFIRM also counts as connecting.
    return conn->state == CONN_OPEN ? NET_IS_CONNECTED : NET_IS_CONNECTING;
}

// Returns how many GUIDs were written, so with a null buffer the result is 0, not the number of
// connections.
int NetPeerMemory::GetConnectedGUIDs(NetGUID* out, int max)
{
    std::lock_guard<std::recursive_mutex> guard(m_network->m_lock);
    int count = 0;
    for (auto& entry : m_connections)
        if (entry.second->state == CONN_OPEN && count < max && out) out[count++] = entry.second->guid;
    return count;
}

bool NetPeerMemory::Send(const void* data, unsigned length, _NetReliability reliability, const NetAddressOrGUID& target)
{
    if (!data || length == 0 || length > NET_MAX_MESSAGE_SIZE) return false;
    // The first byte is the message id, and ids below this bound are refused so that user data
    // cannot pass for one of the peer's own events.
    if (((const unsigned char*)data)[0] < NET_ID_USER_PACKET_ENUM) return false;
    std::lock_guard<std::recursive_mutex> guard(m_network->m_lock);
    Connection* conn = m_active ? FindTargetLocked(target) : nullptr;
    if (!conn || conn->state != CONN_OPEN) return false;
    // True means the frame was handed to the network, not that it arrived. Random loss applies to
    // NET_UNRELIABLE alone, but a cut link drops the other kinds as well.
    SendLocked(NetMemoryNetwork::FRAME_DATA, conn->address, 0, data, length, reliability == NET_UNRELIABLE);
    return true;
}

NetSystemAddress NetPeerMemory::GetSystemAddressFromGuid(const NetGUID& guid)
{
    std::lock_guard<std::recursive_mutex> guard(m_network->m_lock);
    if (guid == m_guid) return m_bound;
    Connection* conn = FindByGUIDLocked(guid);
    return conn ? conn->address : NET_UNASSIGNED_SYSTEM_ADDRESS;
}

NetGUID NetPeerMemory::GetGuidFromSystemAddress(const NetSystemAddress& address)
{
    // The unassigned address stands for this peer itself.
    if (address == NET_UNASSIGNED_SYSTEM_ADDRESS) return m_guid;
    std::lock_guard<std::recursive_mutex> guard(m_network->m_lock);
    Connection* conn = FindByAddressLocked(address);
    return conn && conn->guid != NET_UNASSIGNED_GUID ? conn->guid : NET_UNASSIGNED_GUID;
}

bool NetPeerMemory::SendControlLocked(const void* data, unsigned length, const NetGUID& target)
{
    if (!m_active || !data || length < 2 || length > NET_MAX_MESSAGE_SIZE) return false;
    if (((const unsigned char*)data)[0] != NET_CONTROL_BYTE) return false;
    Connection* conn = FindByGUIDLocked(target);
    if (!conn || conn->state != CONN_OPEN) return false;
    SendLocked(NetMemoryNetwork::FRAME_CONTROL, conn->address, 0, data, length);
    return true;
}

// Needs no connection, and is subject to random loss. The receiver drops datagrams that do not
// begin with two 0xFF bytes, which is not checked here.
bool NetPeerMemory::SendRawDatagramLocked(const void* data, unsigned length, const NetSystemAddress& target)
{
    if (!m_active || !data || length == 0 || length > 4096) return false;
    SendLocked(NetMemoryNetwork::FRAME_RAW, target, 0, data, length, true);
    return true;
}

// Takes the lock shared by the whole network, so time and all other peers stand still until the
// matching UnlockForCaller. Being recursive, it allows calls into the peer meanwhile.
void NetPeerMemory::LockForCaller()
{
    m_network->m_lock.lock();
}

void NetPeerMemory::UnlockForCaller()
{
    m_network->m_lock.unlock();
}

// Looks the counter up by connection id, so a packet that outlived its connection yields null
// instead of a pointer into freed memory. The pointer holds good while the lock is held and the
// connection exists.
size_t* NetPeerMemory::QueuedBytesLocked(EngUInt32 connection)
{
    auto found = m_connections.find(connection);
    return found != m_connections.end() ? &found->second->queued : nullptr;
}

void NetPeerMemory::PauseServiceForTests(bool paused)
{
    std::lock_guard<std::recursive_mutex> guard(m_network->m_lock);
    m_paused = paused;
}

void NetPeerMemory::SendLocked(NetMemoryNetwork::FrameKind kind, const NetSystemAddress& to, EngUInt32 reason,
                               const void* data, unsigned length, bool unreliable)
{
    NetMemoryNetwork::Frame frame;
    frame.kind = kind;
    frame.from = m_bound;
    frame.to = to;
    frame.guid = m_guid;
    frame.reason = reason;
    if (data && length) frame.data.assign((const unsigned char*)data, (const unsigned char*)data + length);
    m_network->SendFrameLocked(std::move(frame), unreliable);
}

// Creates and registers an entry that this peer owns until RemoveLocked. The deadline starts at 0,
// so the caller must set it for a connection that is not yet open, or the next tick would expire
// it.
NetPeerMemory::Connection* NetPeerMemory::AddLocked(const NetSystemAddress& address, bool outgoing, ConnState state)
{
    Connection* conn = new Connection();
    conn->id = m_next_id++;
    conn->address = address;
    conn->guid = NET_UNASSIGNED_GUID;
    conn->outgoing = outgoing;
    conn->state = state;
    conn->deadline = 0;
    conn->silent_since = -1;
    conn->queued = 0;
    m_connections[conn->id] = conn;
    return conn;
}

// Completes the handshake on either side. The event is queued before the plugins are told, and the
// state is already open by then, so a plugin may send from its callback.
void NetPeerMemory::OpenLocked(Connection* conn, const NetGUID& guid, EngUInt8 event)
{
    conn->guid = guid;
    // Carries the low 16 bits of the connection id, so id 65537 gives index 1.
    conn->guid.systemIndex = (EngUInt16)(conn->id & 0xFFFF);
    conn->state = CONN_OPEN;
    PushEventLocked(event, conn->guid, conn->address);
    for (NetPeerPlugin* plugin : m_plugins)
        plugin->OnConnectionOpened(this, conn->guid, conn->address);
}

// Handles one arriving frame as a step of the connection's state machine. The connection is found
// by sender address, and frames that do not fit its state are mostly ignored. RemoveLocked frees
// conn, so the branches copy what they still need or use frame.from afterwards.
void NetPeerMemory::DeliverLocked(const NetMemoryNetwork::Frame& frame)
{
    Connection* conn = FindByAddressLocked(frame.from);
    const NetGUID& guid = frame.guid;
    switch (frame.kind)
    {
    case NetMemoryNetwork::FRAME_CONNECT:
    {
        if (conn) return; // a repeat, or both sides calling at once: the first stands
        unsigned incoming = 0, sameAddress = 0;
        for (auto& entry : m_connections)
        {
            if (!entry.second->outgoing) incoming++;
            if (entry.second->address.ip == frame.from.ip) sameAddress++;
        }
        // Counted before the newcomer is added, so with a limit of 2 the third caller is refused.
        // Half-open entries count too, and the per-address count includes outgoing connections; a
        // per-address limit of 0 means no limit.
        const bool full = incoming >= m_max_incoming || m_connections.size() >= m_max_connections;
        if (full || (m_max_per_address && sameAddress >= m_max_per_address))
        {
            SendLocked(NetMemoryNetwork::FRAME_REFUSE, frame.from, NET_CLOSE_FULL);
            NotifyRefusedLocked(frame.from, full ? NET_REFUSED_CLIENT_LIMIT : NET_REFUSED_ADDRESS_LIMIT);
            return;
        }
        if (guid == m_guid || FindByGUIDLocked(guid))
        {
            SendLocked(NetMemoryNetwork::FRAME_REFUSE, frame.from, NET_CLOSE_GUID);
            NotifyRefusedLocked(frame.from, NET_REFUSED_GUID);
            return;
        }
        conn = AddLocked(frame.from, false, CONN_ACCEPTED);
        // Recorded before the connection opens, so that a second caller with the same GUID is
        // refused, and so that the caller, which opens first, already finds itself known here when
        // its ticks check the link.
        conn->guid = guid;
        conn->deadline = m_network->Now() + m_network->m_options.helloMs / 1000.0;
        SendLocked(NetMemoryNetwork::FRAME_ACCEPT, frame.from, 0);
        return;
    }
    case NetMemoryNetwork::FRAME_ACCEPT:
        if (!conn || conn->state != CONN_CONNECTING)
        {
            // An answer to an attempt given up: the other side hears no more.
            return;
        }
        // This attempt's own entry still has the unassigned GUID, so a match here is a different
        // connection to the same peer.
        if (guid == m_guid || FindByGUIDLocked(guid))
        {
            SendLocked(NetMemoryNetwork::FRAME_REFUSE, frame.from, NET_CLOSE_GUID);
            RemoveLocked(conn, false);
            PushEventLocked(NET_ID_CONNECTION_ATTEMPT_FAILED, NET_UNASSIGNED_GUID, frame.from);
            return;
        }
        OpenLocked(conn, guid, NET_ID_CONNECTION_REQUEST_ACCEPTED);
        SendLocked(NetMemoryNetwork::FRAME_CONFIRM, frame.from, 0);
        return;
    case NetMemoryNetwork::FRAME_CONFIRM:
        if (conn && conn->state == CONN_ACCEPTED)
        {
            if (FindByGUIDLocked(guid) != conn)
            {
                RemoveLocked(conn, false);
                SendLocked(NetMemoryNetwork::FRAME_CLOSE, frame.from, NET_CLOSE_GUID);
                return;
            }
            OpenLocked(conn, guid, NET_ID_NEW_INCOMING_CONNECTION);
        }
        return;
    case NetMemoryNetwork::FRAME_REFUSE:
        if (conn && conn->outgoing && conn->state == CONN_CONNECTING)
        {
            RemoveLocked(conn, false);
            PushEventLocked(frame.reason == NET_CLOSE_FULL ? NET_ID_NO_FREE_INCOMING_CONNECTIONS
                                                           : NET_ID_CONNECTION_ATTEMPT_FAILED,
                            NET_UNASSIGNED_GUID, frame.from);
        }
        else if (conn && conn->state == CONN_OPEN)
        {
            NetGUID lost = conn->guid;
            RemoveLocked(conn, true);
            PushEventLocked(NET_ID_CONNECTION_LOST, lost, frame.from);
        }
        return;
    case NetMemoryNetwork::FRAME_DATA:
    {
        if (!conn || conn->state != CONN_OPEN || frame.data.empty()) return;
        unsigned length = (unsigned)frame.data.size();
        // Bytes still queued for the owner count against the connection; a message that brings the
        // total exactly to the limit still fits.
        if (conn->queued + length > NET_MAX_QUEUED_PER_CONNECTION)
        {
            // The owner is not keeping up with this peer: both sides see it lost.
            NetGUID lost = conn->guid;
            RemoveLocked(conn, true);
            SendLocked(NetMemoryNetwork::FRAME_CLOSE, frame.from, 0);
            PushEventLocked(NET_ID_CONNECTION_LOST, lost, frame.from);
            return;
        }
        NetPacket* packet = AllocatePacket(length);
        if (!packet) return;
        memcpy(packet->data, frame.data.data(), length);
        packet->guid = conn->guid;
        packet->systemAddress = conn->address;
        packet->connection = conn->id;
        conn->queued += length;
        m_queue.push_back(packet);
        NoteQueuedLocked();
        return;
    }
    case NetMemoryNetwork::FRAME_CONTROL:
        if (!conn || conn->state != CONN_OPEN) return;
        // Plugins are asked in order, and the first to return true ends the search.
        for (NetPeerPlugin* plugin : m_plugins)
            if (plugin->OnControlMessage(this, conn->guid, conn->address, frame.data.data(),
                                         (unsigned)frame.data.size()))
                break;
        return;
    case NetMemoryNetwork::FRAME_CLOSE:
    {
        if (!conn) return;
        NetGUID closed = conn->guid;
        ConnState state = conn->state;
        bool outgoing = conn->outgoing;
        // Plugins heard of the opening just for open connections, so they hear of the closing just
        // for those. A half-open incoming connection goes without an event, since its owner was
        // never told of it.
        RemoveLocked(conn, state == CONN_OPEN);
        if (state == CONN_OPEN)
            PushEventLocked(frame.reason == NET_CLOSE_NOTICE ? NET_ID_DISCONNECTION_NOTIFICATION
                                                             : NET_ID_CONNECTION_LOST,
                            closed, frame.from);
        else if (outgoing)
            PushEventLocked(NET_ID_CONNECTION_ATTEMPT_FAILED, NET_UNASSIGNED_GUID, frame.from);
        return;
    }
    case NetMemoryNetwork::FRAME_RAW:
        if (frame.data.size() < 2 || frame.data[0] != 0xFF || frame.data[1] != 0xFF) return;
        for (NetPeerPlugin* plugin : m_plugins)
            if (plugin->OnRawDatagram(this, frame.from, frame.data.data(), (unsigned)frame.data.size())) break;
        return;
    }
}

// Looks straight into the other peer instead of exchanging keep-alive frames. The link must be
// uncut, the other peer started and unpaused, and it must hold an entry for this address with this
// peer's GUID; a new peer that took over the address fails that last test.
bool NetPeerMemory::OtherSideThereLocked(const Connection& conn)
{
    if (m_network->IsCutLocked(m_bound, conn.address)) return false;
    NetPeerMemory* other = m_network->HostAtLocked(conn.address);
    if (!other || other->m_paused) return false;
    Connection* back = other->FindByAddressLocked(m_bound);
    return back && back->guid == m_guid;
}

void NetPeerMemory::TickLocked(double now)
{
    // Collected first and removed afterwards, because RemoveLocked erases from the map being
    // walked.
    std::vector<Connection*> expired;
    for (auto& entry : m_connections)
    {
        Connection* conn = entry.second;
        if (conn->state != CONN_OPEN)
        {
            if (now >= conn->deadline) expired.push_back(conn);
            continue;
        }
        // Stands for the acknowledgements a real link keeps exchanging.
        if (OtherSideThereLocked(*conn))
            conn->silent_since = -1;
        else if (conn->silent_since < 0)
            conn->silent_since = now;
        else if (now - conn->silent_since >= m_network->m_options.deadMs / 1000.0)
            expired.push_back(conn);
    }
    for (Connection* conn : expired)
    {
        NetGUID guid = conn->guid;
        NetSystemAddress address = conn->address;
        ConnState state = conn->state;
        RemoveLocked(conn, state == CONN_OPEN);
        if (state == CONN_OPEN)
            PushEventLocked(NET_ID_CONNECTION_LOST, guid, address);
        else if (state == CONN_CONNECTING)
            PushEventLocked(NET_ID_CONNECTION_ATTEMPT_FAILED, NET_UNASSIGNED_GUID, address);
        else if (state == CONN_ACCEPTED)
            NotifyRefusedLocked(address, NET_REFUSED_NO_HELLO);
    }
    for (NetPeerPlugin* plugin : m_plugins)
        plugin->OnTick(this, now);
}

NetPeerMemory::Connection* NetPeerMemory::FindByGUIDLocked(const NetGUID& guid)
{
    // Connections still waiting for an ACCEPT all carry the unassigned GUID, so searching for it
    // would return an arbitrary one of them.
    if (guid == NET_UNASSIGNED_GUID) return nullptr;
    for (auto& entry : m_connections)
        if (entry.second->guid == guid) return entry.second;
    return nullptr;
}

NetPeerMemory::Connection* NetPeerMemory::FindByAddressLocked(const NetSystemAddress& address)
{
    for (auto& entry : m_connections)
        if (entry.second->address == address) return entry.second;
    return nullptr;
}

NetPeerMemory::Connection* NetPeerMemory::FindTargetLocked(const NetAddressOrGUID& target)
{
    return target.UsesGUID() ? FindByGUIDLocked(target.guid) : FindByAddressLocked(target.address);
}

// Plugins are told while the entry still exists, since they are passed references into it. After
// this call conn is freed and must not be used. No event is queued here; callers do that where the
// owner should know.
void NetPeerMemory::RemoveLocked(Connection* conn, bool notify_plugins)
{
    if (notify_plugins) NotifyClosedLocked(conn->guid, conn->address);
    m_connections.erase(conn->id);
    delete conn;
}
