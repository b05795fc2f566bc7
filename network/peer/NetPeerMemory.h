#pragma once
// An in-memory network behind the NetPeer interface, for the network layers'
// tests: virtual hosts with addresses, ports and GUIDs that exchange frames
// with a set latency, every event of the transport (and, through the same
// plug-ins, of punch-through), unreliable messages that may be lost, links
// that can be cut, peers that can hang.
//
// The network keeps one clock. On the fake clock it becomes the engine's clock
// (PlatClockSetSource): a sleep anywhere advances it, and as it advances the
// network delivers its frames and runs its hosts' ticks (the peers', and any
// ticker a test adds, a lobby server say), so seconds of network time take no
// real time and every run gives the same events at the same times. Tests with
// real threads run it on the real clock instead, served by a thread of its own.
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "NetPeerCommon.h"

struct NetMemoryOptions
{
    int latencyMs = 20;          // one way, every frame
    double unreliableLoss = 0.0; // the share of unreliable messages lost, 0 to 1
    int deadMs = 10000;          // a silent connection is lost (22) after this long
    int helloMs = 5000;          // an accepted connection not confirmed by then is dropped
    int tickMs = 10;             // how often the hosts tick
    unsigned seed = 1;           // GUIDs, ports and losses follow from it
};

class NetPeerMemory;

class NetMemoryNetwork
{
  public:
    explicit NetMemoryNetwork(const NetMemoryOptions& options = NetMemoryOptions());
    // Gives the engine back its real clock, and NetPeerGetInstance its ENet
    // peers, when this network had taken them. Its peers must be gone first.
    ~NetMemoryNetwork();
    NetMemoryNetwork(const NetMemoryNetwork&) = delete;
    NetMemoryNetwork& operator=(const NetMemoryNetwork&) = delete;

    // The engine's clock becomes this network's fake clock.
    void InstallFakeClock();
    // A thread runs the network by the real clock (not with the fake clock).
    void StartRealClock();
    // NetPeerGetInstance makes peers of this network, on the given address.
    void InstallFactory(const char* ip = "127.0.0.1");

    double Now();
    // Fake clock only: moves it on, delivering and ticking on the way.
    void Advance(double seconds);

    void SetLatencyMs(int ms);
    void SetUnreliableLoss(double share);
    // Frames between the two addresses (both ways) are dropped while cut.
    void SetCut(const NetSystemAddress& a, const NetSystemAddress& b, bool cut);
    // Run on every tick of the network, after the hosts; the id for removal.
    int AddTicker(std::function<void(double now)> ticker);
    void RemoveTicker(int id);

  private:
    friend class NetPeerMemory;
    enum FrameKind
    {
        FRAME_CONNECT, // guid: the caller's
        FRAME_ACCEPT,  // guid: the answering side's
        FRAME_CONFIRM, // the caller took the answer
        FRAME_REFUSE,  // reason
        FRAME_DATA,
        FRAME_CONTROL,
        FRAME_CLOSE, // reason: NET_CLOSE_NOTICE, or 0 for a dropped connection
        FRAME_RAW,
    };
    struct Frame
    {
        FrameKind kind;
        NetSystemAddress from;
        NetSystemAddress to;
        NetGUID guid;
        EngUInt32 reason;
        std::vector<unsigned char> data;
    };

    void SendFrameLocked(Frame frame, bool unreliable);
    void RunUntilLocked(double until);
    NetPeerMemory* HostAtLocked(const NetSystemAddress& address);
    bool IsCutLocked(const NetSystemAddress& a, const NetSystemAddress& b);
    NetGUID NewGuidLocked();
    EngUInt16 NewPortLocked(EngUInt32 ip);
    void RealClockLoop();
    static double RealNow();

    NetMemoryOptions m_options;
    std::recursive_mutex m_lock;
    bool m_fake;
    bool m_clock_installed;
    bool m_factory_installed;
    double m_now;
    double m_next_tick;
    uint64_t m_sequence;
    std::map<std::pair<double, uint64_t>, Frame> m_in_flight;
    std::vector<NetPeerMemory*> m_hosts; // in the order made, which is the order they tick
    std::vector<std::pair<NetSystemAddress, NetSystemAddress>> m_cuts;
    std::map<int, std::function<void(double)>> m_tickers;
    int m_next_ticker;
    std::mt19937_64 m_random;
    EngUInt16 m_next_port;
    char m_factory_ip[20];
    std::thread m_thread;
    std::atomic<bool> m_stop;
    bool m_running; // inside RunUntilLocked: a sleep from a ticker must not recurse
};

class NetPeerMemory : public NetPeerCommon
{
  public:
    NetPeerMemory(NetMemoryNetwork* network, const char* ip = "127.0.0.1");
    // Stops without notices: the other sides see their connections lost.
    ~NetPeerMemory() override;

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

    // A paused peer neither receives nor ticks, as a program that has hung.
    void PauseServiceForTests(bool paused);

  private:
    friend class NetMemoryNetwork;
    enum ConnState
    {
        CONN_CONNECTING, // outgoing, waiting for the answer
        CONN_ACCEPTED,   // incoming, answered, waiting for the caller's confirmation
        CONN_OPEN,
    };
    struct Connection
    {
        EngUInt32 id;
        NetSystemAddress address;
        NetGUID guid;
        bool outgoing;
        ConnState state;
        double deadline;
        double silent_since; // < 0 while the other side is there
        size_t queued;
    };

    void LockForCaller() override;
    void UnlockForCaller() override;
    size_t* QueuedBytesLocked(EngUInt32 connection) override;
    void DeliverLocked(const NetMemoryNetwork::Frame& frame);
    void TickLocked(double now);
    bool OtherSideThereLocked(const Connection& conn);
    Connection* FindByGUIDLocked(const NetGUID& guid);
    Connection* FindByAddressLocked(const NetSystemAddress& address);
    Connection* FindTargetLocked(const NetAddressOrGUID& target);
    Connection* AddLocked(const NetSystemAddress& address, bool outgoing, ConnState state);
    void OpenLocked(Connection* conn, const NetGUID& guid, EngUInt8 event);
    void RemoveLocked(Connection* conn, bool notify_plugins);
    void SendLocked(NetMemoryNetwork::FrameKind kind, const NetSystemAddress& to, EngUInt32 reason,
                    const void* data = nullptr, unsigned length = 0, bool unreliable = false);
    void StopLocked(bool notice);

    NetMemoryNetwork* m_network;
    EngUInt32 m_ip;
    bool m_active;
    bool m_paused;
    unsigned m_max_connections;
    unsigned m_max_per_address = 0;
    std::map<EngUInt32, Connection*> m_connections;
    EngUInt32 m_next_id;
};
