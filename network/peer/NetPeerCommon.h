#pragma once
// What every peer transport keeps the same way: the queue of packets and
// events for the owner, with each connection's share of it counted, the
// plug-ins riding on the peer, the peer's own GUID and address, and the
// limit of incoming connections. A transport adds its
// connections and its wire; it says how a caller takes its lock and where a
// connection keeps its count of queued bytes.
#include <cstddef>
#include <deque>
#include <vector>

#include "NetPeer.h"

class NetPeerCommon : public NetPeer
{
  public:
    void SetMaximumIncomingConnections(unsigned count) override;
    unsigned GetMaximumIncomingConnections() override;
    NetSystemAddress GetMyBoundAddress() override;
    NetPacket* Receive() override;
    void DeallocatePacket(NetPacket* packet) override;
    void PushBackPacket(NetPacket* packet, bool pushAtHead) override;
    NetGUID GetMyGUID() override;
    void AttachPlugin(NetPeerPlugin* plugin) override;
    void DetachPlugin(NetPeerPlugin* plugin) override;
    void QueuePacketLocked(NetPacket* packet) override;
    void SetReceiveWaker(std::function<void()> waker) override;

  protected:
    NetPeerCommon() : m_guid(NET_UNASSIGNED_GUID), m_bound(NET_UNASSIGNED_SYSTEM_ADDRESS), m_max_incoming(0) {}

    // The peer's lock as a caller from outside the transport takes it.
    virtual void LockForCaller() = 0;
    virtual void UnlockForCaller() = 0;
    // Where the connection counts its bytes in the queue; null once it is gone.
    virtual size_t* QueuedBytesLocked(EngUInt32 connection) = 0;
    // Receive found the queue empty: a transport may take what has reached it
    // on the caller's thread, so that an owner polling in a loop need not
    // wait for the transport's own thread to be woken and run.
    virtual void ReceiveArrivedLocked() {}

    class CallerGuard
    {
      public:
        explicit CallerGuard(NetPeerCommon* peer) : m_peer(peer) { peer->LockForCaller(); }
        ~CallerGuard() { m_peer->UnlockForCaller(); }
        CallerGuard(const CallerGuard&) = delete;
        CallerGuard& operator=(const CallerGuard&) = delete;

      private:
        NetPeerCommon* m_peer;
    };

    // A transport event (one message number) for the owner.
    void PushEventLocked(EngUInt8 id, const NetGUID& guid, const NetSystemAddress& address);
    // A packet or event entered the queue: the owner's waker hears of it.
    void NoteQueuedLocked()
    {
        if (m_receive_waker) m_receive_waker();
    }
    // The plug-ins hear that an open connection has closed.
    void NotifyClosedLocked(const NetGUID& guid, const NetSystemAddress& address);
    // The plug-ins hear that an incoming connection was turned away.
    void NotifyRefusedLocked(const NetSystemAddress& from, _NetRefusal why);
    // The plug-ins are detached, as the peer goes.
    void DetachAllPluginsLocked();
    // Drops every packet the owner has not taken.
    void FreeQueueLocked();

    NetGUID m_guid;
    NetSystemAddress m_bound;
    unsigned m_max_incoming;
    std::deque<NetPacket*> m_queue;
    std::vector<NetPeerPlugin*> m_plugins;
    std::function<void()> m_receive_waker;
};
