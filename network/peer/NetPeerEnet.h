#pragma once
// The peer transport over ENet: one host with one channel, served by a thread
// of its own. One lock guards every ENet call and the peer's state, so that
// Send and Receive may come from any thread.
//
// A connection counts only once both sides have sent their hello (their GUIDs);
// until then nothing of it is reported and its data is dropped. The deadlines
// of attempts, hellos and silent peers are the peer's own, checked on every
// service tick, because ENet's own time-outs fire late and vary.
//
// The host has twice as many slots as connections (at least 16 more, at most
// what ENet allows). A connection request that anyone can send, from any
// address, takes a slot until the other side answers; one that is not
// answered within the half-open time gives its slot back, so a stream of
// them holds at most its rate times that time of the slots. The
// limits of connections (in all, incoming, from one address) are the peer's
// own, applied once ENet's handshake is done, and refused with a reason.
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "NetPeerCommon.h"

struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;

struct NetPeerEnetOptions
{
    int pollMs = 10;       // the service thread's wait while ENet is between states (connecting, closing)
    int deadMs = 10000;    // no acknowledgement this long: the connection is lost (22)
    int helloMs = 5000;    // no hello this long after connecting: the connection is refused
    int halfOpenMs = 1500; // an incoming request not completed this long loses its ENet slot
};
// The ENet slots of a peer of this many connections: as many again for
// attempts (at least 16), up to ENet's 4,095.
size_t NetPeerEnetSlotsFor(unsigned maxConnections);
// The options NetPeerGetInstance gives its ENet peers (tests shorten them);
// null brings back the defaults.
void NetPeerEnetSetDefaultOptions(const NetPeerEnetOptions* options);
NetPeerEnetOptions NetPeerEnetGetDefaultOptions();

class NetPeerEnet : public NetPeerCommon
{
  public:
    explicit NetPeerEnet(const NetPeerEnetOptions& options = NetPeerEnetOptions());
    // Stops without notices: the other sides see their connections lost.
    ~NetPeerEnet() override;
    NetPeerEnet(const NetPeerEnet&) = delete;
    NetPeerEnet& operator=(const NetPeerEnet&) = delete;

    _NetStartupResult Startup(unsigned maxConnections, EngUInt16 port, const char* bindAddress = nullptr) override;
    bool IsActive() override;
    void SetMaximumConnectionsPerAddress(unsigned count) override;
    void Shutdown(unsigned blockMs) override;

    _NetConnectionAttemptResult Connect(const char* host, EngUInt16 port, unsigned attempts = 12,
                                        unsigned intervalMs = 500) override;
    void CancelConnectionAttempt(const NetSystemAddress& target) override;
    void CloseConnection(const NetAddressOrGUID& target, bool sendNotification) override;
    _NetConnectionState GetConnectionState(const NetAddressOrGUID& target) override;
    int GetConnectedGUIDs(NetGUID* out, int max) override;

    bool Send(const void* data, unsigned length, _NetReliability reliability, const NetAddressOrGUID& target) override;
    NetSystemAddress GetSystemAddressFromGuid(const NetGUID& guid) override;
    NetGUID GetGuidFromSystemAddress(const NetSystemAddress& address) override;
    bool SendControlLocked(const void* data, unsigned length, const NetGUID& target) override;
    bool SendRawDatagramLocked(const void* data, unsigned length, const NetSystemAddress& target) override;

    // Ends the service thread's wait at once, to act on what was handed to it.
    void WakeService() override;

    // Test support: a paused peer neither receives nor acknowledges, as a
    // program that has hung. A held service thread does nothing, as one the
    // system has not run yet, while the peer's callers go on as ever; the
    // hold returns once the thread has left what it was waiting for.
    void PauseServiceForTests(bool paused) { m_paused = paused; }
    void HoldServiceThreadForTests(bool held);
    // The service thread's passes so far, those whose wait was ended by a
    // wake for handed work, and how long it meant to wait before its last
    // pass (ms): what the thread's rest is made of.
    long long ServicePasses() const { return m_passes.load(); }
    long long ServiceWakes() const { return m_wakes.load(); }
    // How often a caller's message set the resend timer of a resting thread.
    long long ResendTimersSet() const { return m_timers_set.load(); }
    // How often a caller's Receive, finding nothing queued, took datagrams
    // from the socket itself.
    long long TakenByCallers() const { return m_taken_by_callers.load(); }
    int LastServiceWaitMs() const { return m_last_wait_ms.load(); }
    // The slots of the ENet host (ENet walks every one on each service
    // call); 0 before Startup.
    size_t EnetSlots();

  private:
    enum ConnState
    {
        CONN_CONNECTING, // outgoing, waiting for ENet's connection
        CONN_HELLO,      // ENet connected, waiting for the other side's hello
        CONN_OPEN,       // reported to the owner
        CONN_CLOSING,    // closed by us with notice; reports nothing more
    };
    struct Connection
    {
        EngUInt32 id;
        _ENetPeer* peer;
        NetSystemAddress address;
        NetGUID guid;
        bool outgoing;
        ConnState state;
        double deadline; // attempt or hello deadline, seconds
        size_t queued;   // bytes of its messages in the receive queue
    };

    typedef CallerGuard CallerLock;
    void LockForCaller() override;
    void UnlockForCaller() override;
    size_t* QueuedBytesLocked(EngUInt32 connection) override;
    static int InterceptStatic(_ENetHost* host, _ENetEvent* event);
    void ServiceLoop();
    // One pass of the service thread: ENet's, then the deadlines and the
    // plug-ins' ticks.
    void ServiceLocked();
    // What has reached the socket and what ENet has due, its events handled.
    void ServiceEnetLocked();
    // A caller's Receive with nothing queued serves ENet itself: a message on
    // the socket is handed over at once, however long the service thread
    // takes to be woken and run.
    void ReceiveArrivedLocked() override;
    // How long the service thread may wait on its socket from now: until the
    // first thing due (an acknowledgement or command to send, a resend, a
    // ping, an attempt's or hello's deadline, a plug-in's tick), at most five
    // seconds, and only pollMs while ENet is between states.
    int NextWaitMsLocked();
    // After a caller sent a message: when ENet now has something due before
    // the service thread's planned wait ends (the message's resend, should
    // its acknowledgement not come), the thread's timer is set for it. The
    // thread is not woken now: the acknowledgement's arrival normally wakes
    // it first, and the timer is cleared at its next pass.
    void SetTimerIfDueEarlierLocked(_ENetPeer* peer);
    // Sets the service thread's timer for an ENet time before its planned wake.
    void SetTimerIfEarlierLocked(unsigned due, unsigned now);
    void HandleEventLocked(_ENetEvent* event);
    void HandleReceiveLocked(Connection* conn, const unsigned char* data, unsigned length);
    void CheckDeadlinesLocked(double now);
    // Resets the slots of incoming requests not completed within the half-open time.
    void ResetHalfOpenLocked(double now);
    Connection* FindByGUIDLocked(const NetGUID& guid);
    Connection* FindByAddressLocked(const NetSystemAddress& address);
    Connection* FindTargetLocked(const NetAddressOrGUID& target);
    // Sends on an open connection now (ENet packet flags), false when it is
    // not open or ENet refuses the packet.
    bool SendOpenLocked(Connection* conn, const void* data, unsigned length, unsigned flags);
    // Forgets the connection (its ENet peer stays as the caller left it).
    void RemoveLocked(Connection* conn, bool notify_plugins);
    void RefuseLocked(Connection* conn, EngUInt32 reason);
    void StopThread();
    static double Now();

    NetPeerEnetOptions m_options;
    std::mutex m_lock;
    _ENetHost* m_host;
    std::thread m_thread;
    std::atomic<bool> m_stop;
    std::atomic<bool> m_paused;
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_holding{false};
    std::atomic<bool> m_service_waiting;
    int m_waker = -1;
    int m_timer = -1;
    // The ENet time (ms) at which the service thread's current wait ends,
    // and whether the timer is set to end it sooner.
    unsigned m_planned_wake = 0;
    bool m_timer_set = false;
    std::atomic<long long> m_timers_set{0};
    std::atomic<long long> m_taken_by_callers{0};
    std::atomic<long long> m_passes{0};
    std::atomic<long long> m_wakes{0};
    std::atomic<int> m_last_wait_ms{0};
    bool m_guid_ok;
    unsigned m_max_connections;
    unsigned m_max_per_address = 0;
    // By ENet peer slot: the request seen half-open there, and since when.
    struct HalfOpen
    {
        double since = 0;
        EngUInt32 connectId = 0;
    };
    std::vector<HalfOpen> m_half_open;
    double m_half_open_scanned = 0;
    std::map<EngUInt32, Connection*> m_connections;
    EngUInt32 m_next_id;
};
