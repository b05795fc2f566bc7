#pragma once
// The peer transport beneath every network layer: connections between peers
// named by random 64-bit GUIDs, reliable ordered and unreliable messages, and
// connection events delivered as packets in the receive queue.
//
// Every received packet's first byte says what it is: an event of the
// transport (NET_ID_...), or, from 134 up, a program message from the peer.
// Events carry the other side's GUID and address like messages do.
//
// NetPeer is the seam: the ENet implementation (NetPeerEnet) serves the
// program, an in-memory network can serve tests behind the same calls, and
// plug-ins (NAT punch-through, a facilitator) ride on the layer's own control
// messages (first byte 0) through NetPeerPlugin.
#include <functional>

#include "EngTypes.h"

// Events and program messages, by their first byte.
enum _NetMessageId : EngUInt8
{
    NET_ID_CONNECTION_REQUEST_ACCEPTED = 16,
    NET_ID_CONNECTION_ATTEMPT_FAILED = 17,
    NET_ID_ALREADY_CONNECTED = 18,
    NET_ID_NEW_INCOMING_CONNECTION = 19,
    NET_ID_NO_FREE_INCOMING_CONNECTIONS = 20,
    NET_ID_DISCONNECTION_NOTIFICATION = 21,
    NET_ID_CONNECTION_LOST = 22,
    NET_ID_REMOTE_DISCONNECTION_NOTIFICATION = 31,
    NET_ID_REMOTE_CONNECTION_LOST = 32,
    NET_ID_REMOTE_NEW_INCOMING_CONNECTION = 33,
    NET_ID_NAT_TARGET_NOT_CONNECTED = 62,
    NET_ID_NAT_TARGET_UNRESPONSIVE = 63,
    NET_ID_NAT_CONNECTION_TO_TARGET_LOST = 64,
    NET_ID_NAT_ALREADY_IN_PROGRESS = 65,
    NET_ID_NAT_PUNCHTHROUGH_FAILED = 66,
    NET_ID_NAT_PUNCHTHROUGH_SUCCEEDED = 67,
    NET_ID_READY_EVENT_SET = 68,
    NET_ID_READY_EVENT_UNSET = 69,
    NET_ID_READY_EVENT_ALL_SET = 70,
    // The first program message; program ids travel as id + 100 (134 to 254).
    NET_ID_USER_PACKET_ENUM = 134,
};
// The name of an event or message id for log lines; "?" for an id without one.
const char* NetGetMessageName(int id);

// The layer's own control messages start with this byte; they never reach the
// receive queue. The second byte is the control kind.
#define NET_CONTROL_BYTE 0
#define NET_CONTROL_HELLO 1
#define NET_HELLO_VERSION 1
#define NET_HELLO_SIZE 11

// Why a connection was closed, as the closing side tells the other.
#define NET_CLOSE_NOTICE 1   // closed with notice: the other side sees 21
#define NET_CLOSE_FULL 2     // no free incoming connection: 20
#define NET_CLOSE_GUID 3     // own GUID or one already connected: refused
#define NET_CLOSE_NO_HELLO 4 // no valid hello in time

// Why a peer turned an incoming connection away, for the plug-ins.
enum _NetRefusal
{
    NET_REFUSED_CLIENT_LIMIT = 1,  // every incoming place is taken (the other side sees 20)
    NET_REFUSED_ADDRESS_LIMIT = 2, // its address holds the most it may (20)
    NET_REFUSED_GUID = 3,          // its GUID is ours or one connected already
    NET_REFUSED_NO_HELLO = 4,      // no valid hello in time
};

// The largest message, and what one connection may hold in the receive queue
// before it is dropped.
#define NET_MAX_MESSAGE_SIZE (1u << 20)
#define NET_MAX_QUEUED_PER_CONNECTION (8u << 20)

enum _NetStartupResult
{
    NET_STARTED = 0,
    NET_ALREADY_STARTED = 1,
    NET_INVALID_SOCKET_DESCRIPTORS = 2,
    NET_INVALID_MAX_CONNECTIONS = 3,
    NET_SOCKET_FAMILY_NOT_SUPPORTED = 4,
    NET_SOCKET_PORT_ALREADY_IN_USE = 5,
    NET_SOCKET_FAILED_TO_BIND = 6,
    NET_SOCKET_FAILED_TEST_SEND = 7,
    NET_PORT_CANNOT_BE_ZERO = 8,
    NET_FAILED_TO_CREATE_NETWORK_THREAD = 9,
    NET_COULD_NOT_GENERATE_GUID = 10,
    NET_STARTUP_OTHER_FAILURE = 11,
};

enum _NetConnectionAttemptResult
{
    NET_CONNECTION_ATTEMPT_STARTED = 0,
    NET_INVALID_PARAMETER = 1,
    NET_CANNOT_RESOLVE_DOMAIN_NAME = 2,
    NET_ALREADY_CONNECTED_TO_ENDPOINT = 3,
    NET_CONNECTION_ATTEMPT_ALREADY_IN_PROGRESS = 4,
    NET_SECURITY_INITIALIZATION_FAILED = 5,
};

enum _NetConnectionState
{
    NET_IS_PENDING = 0,
    NET_IS_CONNECTING = 1,
    NET_IS_CONNECTED = 2,
    NET_IS_DISCONNECTING = 3,
    NET_IS_SILENTLY_DISCONNECTING = 4,
    NET_IS_DISCONNECTED = 5,
    NET_IS_NOT_CONNECTED = 6,
};

enum _NetReliability
{
    NET_UNRELIABLE = 0,       // may be lost; not ordered
    NET_RELIABLE_ORDERED = 1, // arrives once, in the order sent
};

// A peer's name: a 64-bit value, never 0 or all ones for a real peer, and a
// system index that is copied along but never compared.
struct NetGUID
{
    uint64_t g;
    EngUInt16 systemIndex;

    bool operator==(const NetGUID& other) const { return g == other.g; }
    bool operator!=(const NetGUID& other) const { return g != other.g; }
    // The value in decimal, into a buffer of at least 21 characters.
    void ToString(char* out, int size) const;
};
extern const NetGUID NET_UNASSIGNED_GUID;

// An IPv4 address and port, both in host byte order.
struct NetSystemAddress
{
    EngUInt32 ip;
    EngUInt16 port;

    bool operator==(const NetSystemAddress& other) const { return ip == other.ip && port == other.port; }
    bool operator!=(const NetSystemAddress& other) const { return !(*this == other); }
    // Dotted text, with the port after the delimiter when asked for
    // ("127.0.0.1|6000"). A buffer of 22 characters holds every address.
    void ToString(bool with_port, char* out, int size, char delimiter = '|') const;
    // Dotted IPv4 text only (no name look-up); false leaves the address alone.
    bool FromString(const char* text, EngUInt16 port);
    // Private, link-local and loopback addresses.
    bool IsLANAddress() const;
};
extern const NetSystemAddress NET_UNASSIGNED_SYSTEM_ADDRESS;

// A target named by GUID, or by address when the GUID is unassigned.
struct NetAddressOrGUID
{
    NetGUID guid;
    NetSystemAddress address;

    NetAddressOrGUID() : guid(NET_UNASSIGNED_GUID), address(NET_UNASSIGNED_SYSTEM_ADDRESS) {}
    NetAddressOrGUID(const NetGUID& g) : guid(g), address(NET_UNASSIGNED_SYSTEM_ADDRESS) {}
    NetAddressOrGUID(const NetSystemAddress& a) : guid(NET_UNASSIGNED_GUID), address(a) {}
    bool UsesGUID() const { return guid != NET_UNASSIGNED_GUID; }
};

// One received message or event. The data belongs to the packet; give the
// packet back with DeallocatePacket of the peer it came from.
struct NetPacket
{
    NetSystemAddress systemAddress;
    NetGUID guid;
    unsigned length;
    unsigned char* data;
    // The connection it came through, for the per-connection queue limit.
    EngUInt32 connection;
};

class NetPeer;

// Something riding on a peer (NAT punch-through, a facilitator). Hooks run on
// the peer's service thread with the peer's lock held: they may call the
// peer's *Locked functions and must not block.
class NetPeerPlugin
{
  public:
    virtual ~NetPeerPlugin() {}
    virtual void OnAttach(NetPeer* peer) { (void)peer; }
    virtual void OnDetach(NetPeer* peer) { (void)peer; }
    // Once per service tick; now in seconds on the peer's clock.
    virtual void OnTick(NetPeer* peer, double now) { (void)peer, (void)now; }
    // When OnTick must come next (seconds on the peer's clock); the peer's
    // service may rest until then. A plug-in given work from another thread
    // wakes the service with NetPeer::WakeService.
    virtual double NextTickDue(double now) { return now + 3600.0; }
    // A connection finished its hello (both directions) or ended.
    virtual void OnConnectionOpened(NetPeer* peer, const NetGUID& guid, const NetSystemAddress& address)
    {
        (void)peer, (void)guid, (void)address;
    }
    virtual void OnConnectionClosed(NetPeer* peer, const NetGUID& guid, const NetSystemAddress& address)
    {
        (void)peer, (void)guid, (void)address;
    }
    // A control message (first byte 0) other than the hello. True: taken.
    virtual bool OnControlMessage(NetPeer* peer, const NetGUID& from, const NetSystemAddress& address,
                                  const unsigned char* data, unsigned length)
    {
        (void)peer, (void)from, (void)address, (void)data, (void)length;
        return false;
    }
    // A datagram outside the connection protocol (first bytes FF FF). True: taken.
    virtual bool OnRawDatagram(NetPeer* peer, const NetSystemAddress& from, const unsigned char* data, unsigned length)
    {
        (void)peer, (void)from, (void)data, (void)length;
        return false;
    }
    // An incoming connection was turned away, and why.
    virtual void OnConnectionRefused(NetPeer* peer, const NetSystemAddress& from, _NetRefusal why)
    {
        (void)peer, (void)from, (void)why;
    }
};

class NetPeer
{
  public:
    NetPeer() : m_facilitator(nullptr) {}
    virtual ~NetPeer();
    NetPeer(const NetPeer&) = delete;
    NetPeer& operator=(const NetPeer&) = delete;

    // One IPv4 socket on the port (0: the system picks one), on every
    // interface unless a dotted bind address is given; maxConnections counts
    // incoming and outgoing connections together. Incoming connections stay
    // refused until SetMaximumIncomingConnections.
    virtual _NetStartupResult Startup(unsigned maxConnections, EngUInt16 port, const char* bindAddress = nullptr) = 0;
    virtual bool IsActive() = 0;
    virtual void SetMaximumIncomingConnections(unsigned count) = 0;
    virtual unsigned GetMaximumIncomingConnections() = 0;
    // At most this many connections from one IP address at once, counting
    // those whose other side has answered (a request alone, which anyone can
    // send from any address, does not count); 0: no limit. Attempts past it
    // are refused (the other side sees 20).
    virtual void SetMaximumConnectionsPerAddress(unsigned count) = 0;
    // Closes every connection, with notice when blockMs is above 0 (waiting at
    // most that long for the notices to leave), and stops. Queued packets go.
    virtual void Shutdown(unsigned blockMs) = 0;

    // Starts an attempt; its end comes as a packet: 16 with the other side's
    // GUID, 17 after attempts x intervalMs without an answer, 20 when the
    // other side is full.
    virtual _NetConnectionAttemptResult Connect(const char* host, EngUInt16 port, unsigned attempts = 12,
                                                unsigned intervalMs = 500) = 0;
    // Ends a pending attempt silently.
    virtual void CancelConnectionAttempt(const NetSystemAddress& target) = 0;
    // With notice, queued messages go first and the other side sees 21; without,
    // the other side sees 22 once it notices. The closer gets no event.
    virtual void CloseConnection(const NetAddressOrGUID& target, bool sendNotification) = 0;
    virtual _NetConnectionState GetConnectionState(const NetAddressOrGUID& target) = 0;
    // The GUIDs of the connected peers (hello done), at most max of them; the count.
    virtual int GetConnectedGUIDs(NetGUID* out, int max) = 0;

    // From any thread. Fails, sending nothing, without a connection to the
    // target, for an empty or too large message, and for a first byte below
    // 134 (the transport's own events cannot be forged).
    virtual bool Send(const void* data, unsigned length, _NetReliability reliability,
                      const NetAddressOrGUID& target) = 0;
    // The next packet, or null.
    virtual NetPacket* Receive() = 0;
    virtual void DeallocatePacket(NetPacket* packet) = 0;
    // Back into the receive queue, at its head or its tail.
    virtual void PushBackPacket(NetPacket* packet, bool pushAtHead) = 0;
    // A packet of the given length for PushBackPacket; null when out of memory.
    // Every kind of peer frees its packets with free(), so one allocator serves all.
    NetPacket* AllocatePacket(unsigned length);

    virtual NetGUID GetMyGUID() = 0;
    virtual NetSystemAddress GetMyBoundAddress() = 0;
    // The own GUID gives the bound address; an unknown one the unassigned address.
    virtual NetSystemAddress GetSystemAddressFromGuid(const NetGUID& guid) = 0;
    virtual NetGUID GetGuidFromSystemAddress(const NetSystemAddress& address) = 0;

    // Called (on the peer's service thread, with its lock held: it must not
    // block nor call the peer) each time a packet or event enters the receive
    // queue, so that its owner's thread may wait for them; an empty function
    // stops it, and once this returns the old one is not called any more.
    virtual void SetReceiveWaker(std::function<void()> waker) { (void)waker; }

    // Ends the wait of the thread that serves the peer, which rests until
    // something is due: for a plug-in's work handed over from another thread.
    virtual void WakeService() {}

    // Plug-ins run on the service thread (see NetPeerPlugin).
    virtual void AttachPlugin(NetPeerPlugin* plugin) = 0;
    virtual void DetachPlugin(NetPeerPlugin* plugin) = 0;
    // For plug-ins, from their hooks: a control message (first byte 0) to a
    // connected peer, reliable; a raw datagram to any address; a packet into
    // the receive queue's tail (ownership passes to the queue).
    virtual bool SendControlLocked(const void* data, unsigned length, const NetGUID& target) = 0;
    virtual bool SendRawDatagramLocked(const void* data, unsigned length, const NetSystemAddress& target) = 0;
    virtual void QueuePacketLocked(NetPacket* packet) = 0;

    // The NAT punch-through facilitator's role (see NatPunchthrough.h): the
    // peer answers its connected peers' requests to open the way to each other.
    // It knows the peers that connect after it is on, so turn it on first.
    void ActAsFacilitator(bool on);

  private:
    NetPeerPlugin* m_facilitator;
};

// The implementation every NetPeerGetInstance makes: ENet unless a test has
// installed another factory (null brings ENet back).
typedef NetPeer* (*NetPeerFactory)(void* context);
void NetPeerSetFactory(NetPeerFactory factory, void* context);
NetPeer* NetPeerGetInstance();
void NetPeerDestroyInstance(NetPeer* peer);

// A GUID that is neither 0 nor all ones, from the system's random source;
// false when that source fails.
bool NetPeerMakeGUID(NetGUID* out);
// The hello a connection's two sides send first: [0, 1, version, GUID big-endian].
void NetPeerWriteHello(const NetGUID& guid, unsigned char out[NET_HELLO_SIZE]);
// False for anything but a well-formed hello of our version.
bool NetPeerReadHello(const unsigned char* data, unsigned length, NetGUID* guid);
