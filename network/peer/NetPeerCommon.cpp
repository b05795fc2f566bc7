/*
 * Passes packets from a transport to the owner through one queue, and connection events to the
 * plug-ins. Methods ending in Locked expect the peer's lock to be held; the caller methods that
 * touch the queue, plug-ins or limit take it through CallerGuard. A connection's byte count rises
 * when its message is queued, falls in Receive and rises again in PushBackPacket.
 */
#include "NetPeerCommon.h"

#include <algorithm>
#include <cstdlib>

void NetPeerCommon::SetMaximumIncomingConnections(unsigned count)
{
    CallerGuard guard(this);
    m_max_incoming = count;
}

unsigned NetPeerCommon::GetMaximumIncomingConnections()
{
    CallerGuard guard(this);
    return m_max_incoming;
}

NetSystemAddress NetPeerCommon::GetMyBoundAddress()
{
    CallerGuard guard(this);
    return m_bound;
}

NetPacket* NetPeerCommon::Receive()
{
    CallerGuard guard(this);
    if (m_queue.empty()) ReceiveArrivedLocked();
    if (m_queue.empty()) return nullptr;
    NetPacket* packet = m_queue.front();
    m_queue.pop_front();
    size_t* queued = packet->connection != 0 ? QueuedBytesLocked(packet->connection) : nullptr;
    // Clamped because the count is unsigned: taking 30 from 10 must give 0, not wrap to a huge
    // value.
    if (queued) *queued -= std::min<size_t>(*queued, packet->length);
    return packet;
}

void NetPeerCommon::DeallocatePacket(NetPacket* packet)
{
    free(packet);
}

void NetPeerCommon::PushBackPacket(NetPacket* packet, bool pushAtHead)
{
    if (!packet) return;
    CallerGuard guard(this);
    size_t* queued = packet->connection != 0 ? QueuedBytesLocked(packet->connection) : nullptr;
    if (queued) *queued += packet->length;
    if (pushAtHead)
        m_queue.push_front(packet);
    else
        m_queue.push_back(packet);
}

NetGUID NetPeerCommon::GetMyGUID()
{
    return m_guid;
}

void NetPeerCommon::AttachPlugin(NetPeerPlugin* plugin)
{
    if (!plugin) return;
    CallerGuard guard(this);
    // A second entry would get every hook twice, and DetachPlugin removes just one.
    if (std::find(m_plugins.begin(), m_plugins.end(), plugin) != m_plugins.end()) return;
    m_plugins.push_back(plugin);
    plugin->OnAttach(this);
}

void NetPeerCommon::DetachPlugin(NetPeerPlugin* plugin)
{
    CallerGuard guard(this);
    auto found = std::find(m_plugins.begin(), m_plugins.end(), plugin);
    if (found == m_plugins.end()) return;
    // Removed under the lock, so no hook but OnDetach follows and the plug-in may be deleted after
    // this returns.
    m_plugins.erase(found);
    plugin->OnDetach(this);
}

void NetPeerCommon::QueuePacketLocked(NetPacket* packet)
{
    if (!packet) return;
    m_queue.push_back(packet);
    NoteQueuedLocked();
}

void NetPeerCommon::SetReceiveWaker(std::function<void()> waker)
{
    CallerGuard guard(this);
    m_receive_waker = std::move(waker);
}

void NetPeerCommon::PushEventLocked(EngUInt8 id, const NetGUID& guid, const NetSystemAddress& address)
{
    // The event keeps connection 0, so it does not count towards any connection's limit.
    NetPacket* packet = AllocatePacket(1);
    if (!packet) return;
    packet->data[0] = id;
    packet->guid = guid;
    packet->systemAddress = address;
    m_queue.push_back(packet);
    NoteQueuedLocked();
}

void NetPeerCommon::NotifyClosedLocked(const NetGUID& guid, const NetSystemAddress& address)
{
    // Hooks must not attach or detach plug-ins, as that would invalidate this iteration.
    for (NetPeerPlugin* plugin : m_plugins)
        plugin->OnConnectionClosed(this, guid, address);
}

void NetPeerCommon::NotifyRefusedLocked(const NetSystemAddress& from, _NetRefusal why)
{
    for (NetPeerPlugin* plugin : m_plugins)
        plugin->OnConnectionRefused(this, from, why);
}

void NetPeerCommon::DetachAllPluginsLocked()
{
    // Plug-ins are told but not deleted; they stay with whoever attached them.
    for (NetPeerPlugin* plugin : m_plugins)
        plugin->OnDetach(this);
    m_plugins.clear();
}

void NetPeerCommon::FreeQueueLocked()
{
    // Byte counts are left alone; NetPeerEnet's Shutdown removes its connections before calling
    // this.
    for (NetPacket* packet : m_queue)
        free(packet);
    m_queue.clear();
}
