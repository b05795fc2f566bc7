#pragma once
// NAT punch-through on the game socket. Two peers behind their routers cannot
// connect to each other until each has sent a datagram toward the other; a
// facilitator both are connected to tells each the other's address (as the
// facilitator sees it) and a token, and then both probe each other until one
// answers.
//
// The protocol, on the peer's own control messages (reliable, first byte 0),
// integers big-endian:
//   NAT_REQUEST [0, 2, target GUID 8]                                       10 bytes
//   NAT_CONNECT [0, 3, other GUID 8, IPv4 4, port 2, initiator 1, token 8]  25 bytes
//   NAT_FAIL    [0, 4, id 62-64, target GUID 8]                             11 bytes
// and probes as raw datagrams on the same socket:
//   [FF FF 'P' 'T', kind 1 probe / 2 ack, sender 8, target 8, token 8]       29 bytes
//
// Results come as packets in the peer's receive queue:
//   62 [62, target 8]    the facilitator does not know the target
//   63, 64 [id, target 8] passed on from the facilitator
//   65 [65, target 8]    a punch to that target is still going on
//   66 [66, initiator]   from the other side: no answer in 2 s
//   67 [67, initiator]   from the other side, with the address its answer came from
// The asker is the initiator (1); it connects to the 67 address as usual.
#include <atomic>
#include <mutex>
#include <vector>

#include "NetPeer.h"

#define NAT_CONTROL_REQUEST 2
#define NAT_CONTROL_CONNECT 3
#define NAT_CONTROL_FAIL 4
#define NAT_REQUEST_SIZE 10
#define NAT_CONNECT_SIZE 25
#define NAT_FAIL_SIZE 11
#define NAT_PROBE_SIZE 29
#define NAT_PROBE_KIND_PROBE 1
#define NAT_PROBE_KIND_ACK 2
// How often both sides probe, and how long before they give up.
#define NAT_PROBE_INTERVAL_SECONDS 0.05
#define NAT_PUNCH_SECONDS 2.0

// Notes of what the punch-through client does, for the program's log.
class NatPunchthroughDebugInterface
{
  public:
    virtual ~NatPunchthroughDebugInterface() {}
    virtual void OnClientMessage(const char* message) = 0;
};

class NatPunchthroughClient : public NetPeerPlugin
{
  public:
    NatPunchthroughClient();
    ~NatPunchthroughClient() override;

    // Not owned; null stops the notes.
    void SetDebugInterface(NatPunchthroughDebugInterface* debug);
    // Asks the facilitator (a connected peer, by its address) to open the way
    // to the target. False when not attached, the target is unassigned or the
    // facilitator is not connected; the result comes as a packet. From any
    // thread but a hook's. The facilitator becomes the only one whose punch
    // orders this client takes.
    bool OpenNAT(const NetGUID& target, const NetSystemAddress& facilitator);
    // A router's port stride is not searched for; the facilitator is taken as
    // the one whose punch orders count.
    void FindRouterPortStride(const NetSystemAddress& facilitator);

    void OnAttach(NetPeer* peer) override;
    void OnDetach(NetPeer* peer) override;
    void OnTick(NetPeer* peer, double now) override;
    double NextTickDue(double now) override;
    bool OnControlMessage(NetPeer* peer, const NetGUID& from, const NetSystemAddress& address,
                          const unsigned char* data, unsigned length) override;
    bool OnRawDatagram(NetPeer* peer, const NetSystemAddress& from, const unsigned char* data,
                       unsigned length) override;

  private:
    struct Punch
    {
        NetGUID other;
        NetSystemAddress address;
        bool initiator;
        uint64_t token;
        double start; // < 0 until the first tick after the order
        double next_probe;
        bool succeeded; // reported; still answers the other side's probes
    };
    struct Request
    {
        NetGUID target;
        NetGUID facilitator;
    };

    void Note(const char* format, ...);
    Punch* FindPunchLocked(const NetGUID& other);
    void QueueResultLocked(NetPeer* peer, EngUInt8 id, const NetGUID& guid, const NetSystemAddress& address,
                           const unsigned char* body, unsigned body_length);
    void SendProbeLocked(NetPeer* peer, const Punch& punch, int kind, const NetSystemAddress& to);

    std::mutex m_lock; // the requests and the facilitator, which OpenNAT sets from other threads
    std::atomic<NatPunchthroughDebugInterface*> m_debug;
    NetPeer* m_peer;
    bool m_have_facilitator;
    NetSystemAddress m_facilitator;
    std::vector<Request> m_requests;
    std::vector<NetGUID> m_asked; // targets asked for and not yet answered
    std::vector<Punch> m_punches;
};

// The facilitator's side: every peer that finished its hello is known by its
// GUID with the address it connected from; a request for a known target sends
// both sides the other's address and a fresh token.
class NatPunchthroughFacilitator : public NetPeerPlugin
{
  public:
    void OnConnectionOpened(NetPeer* peer, const NetGUID& guid, const NetSystemAddress& address) override;
    void OnConnectionClosed(NetPeer* peer, const NetGUID& guid, const NetSystemAddress& address) override;
    bool OnControlMessage(NetPeer* peer, const NetGUID& from, const NetSystemAddress& address,
                          const unsigned char* data, unsigned length) override;

  private:
    struct Known
    {
        NetGUID guid;
        NetSystemAddress address;
    };
    std::vector<Known> m_known;
};

// Big-endian helpers of the protocol, for the transport's tests too.
void NatWriteU64(unsigned char* out, uint64_t value);
uint64_t NatReadU64(const unsigned char* in);
// A probe or ack datagram.
void NatWriteProbe(unsigned char out[NAT_PROBE_SIZE], int kind, const NetGUID& sender, const NetGUID& target,
                   uint64_t token);
