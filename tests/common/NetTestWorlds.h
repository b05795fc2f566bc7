#pragma once
// Peers on a real ENet loopback or on the in-memory network behind one face,
// so that one scenario runs on both, and a log of what each peer receives in
// terms both give alike (peer names instead of GUIDs, ports and tokens).
//
// Waiting goes through the engine's clock: real time with ENet, the in-memory
// network's fake clock otherwise, where a wait takes no real time.
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "NatPunchthrough.h"
#include "NetPeerEnet.h"
#include "NetPeerMemory.h"
#include "PlatClock.h"

// Does what a test asks from inside a peer's tick (where only the peer's
// *Locked calls may be made), and notes the raw datagrams the peer gets.
class NetTestInjector : public NetPeerPlugin
{
  public:
    void Do(std::function<void(NetPeer*)> action)
    {
        NetPeer* peer;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_actions.push_back(std::move(action));
            peer = m_peer;
        }
        if (peer) peer->WakeService();
    }
    void OnAttach(NetPeer* peer) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_peer = peer;
    }
    double NextTickDue(double now) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_actions.empty() ? now + 3600.0 : now;
    }
    // Actions run so far.
    int Done()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_done;
    }
    std::vector<std::vector<unsigned char>> Seen()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_seen;
    }
    void OnTick(NetPeer* peer, double) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (auto& action : m_actions)
        {
            action(peer);
            m_done++;
        }
        m_actions.clear();
    }
    bool OnRawDatagram(NetPeer*, const NetSystemAddress&, const unsigned char* data, unsigned length) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_seen.emplace_back(data, data + length);
        return false;
    }

  private:
    std::mutex m_lock;
    NetPeer* m_peer = nullptr;
    std::vector<std::function<void(NetPeer*)>> m_actions;
    std::vector<std::vector<unsigned char>> m_seen;
    int m_done = 0;
};

struct NetTestPeer
{
    std::string name;
    NetPeer* net = nullptr;
    NetGUID guid = NET_UNASSIGNED_GUID;
    NetSystemAddress address = NET_UNASSIGNED_SYSTEM_ADDRESS;
    std::unique_ptr<NetTestInjector> injector; // attached first, so it sees every datagram
    std::unique_ptr<NatPunchthroughClient> nat;
};

struct NetTestReceived
{
    std::vector<unsigned char> data;
    NetGUID guid = NET_UNASSIGNED_GUID;
    NetSystemAddress address = NET_UNASSIGNED_SYSTEM_ADDRESS;
    int id() const { return data.empty() ? -1 : data[0]; }
};

class NetTestWorld
{
  public:
    virtual ~NetTestWorld() { EndPeers(); }
    virtual const char* Name() const = 0;
    // A peer that stops serving its socket, as a hung program.
    virtual void Hang(NetTestPeer& peer) = 0;

    NetTestPeer& Add(const std::string& name, unsigned max_connections = 4, unsigned max_incoming = 4)
    {
        m_peers.emplace_back(new NetTestPeer());
        NetTestPeer& peer = *m_peers.back();
        peer.name = name;
        peer.net = MakeNet();
        peer.net->Startup(max_connections, 0, "127.0.0.1");
        peer.net->SetMaximumIncomingConnections(max_incoming);
        peer.guid = peer.net->GetMyGUID();
        peer.address = peer.net->GetMyBoundAddress();
        peer.injector.reset(new NetTestInjector());
        peer.net->AttachPlugin(peer.injector.get());
        m_names[peer.guid.g] = name;
        m_address_names[Key(peer.address)] = name;
        return peer;
    }
    NetTestPeer& AddWithNat(const std::string& name)
    {
        NetTestPeer& peer = Add(name);
        peer.nat.reset(new NatPunchthroughClient());
        peer.net->AttachPlugin(peer.nat.get());
        return peer;
    }
    // A port where nothing answers any more.
    NetSystemAddress DeadAddress(const std::string& name)
    {
        NetTestPeer& gone = Add(name);
        gone.net->Shutdown(0);
        return gone.address;
    }

    double Now() { return PlatClockNowSeconds(); }

    // The next packet of the peer (id -1 when none came in time), logged. The
    // real network runs on its own threads and time: a busy machine gets long.
    NetTestReceived Next(NetTestPeer& peer, double timeout = 60.0)
    {
        NetTestReceived out;
        double end = Now() + timeout;
        while (true)
        {
            if (NetPacket* packet = peer.net->Receive())
            {
                out.data.assign(packet->data, packet->data + packet->length);
                out.guid = packet->guid;
                out.address = packet->systemAddress;
                peer.net->DeallocatePacket(packet);
                break;
            }
            if (Now() > end) break;
            PlatClockSleepMs(1);
        }
        Log(peer, out);
        return out;
    }
    // Waits until the condition holds; false when it did not in time.
    bool WaitFor(const std::function<bool()>& condition, double timeout = 60.0)
    {
        double end = Now() + timeout;
        while (!condition())
        {
            if (Now() > end) return false;
            PlatClockSleepMs(1);
        }
        return true;
    }
    // Runs the action in the peer's next tick and waits until it has.
    bool Inject(NetTestPeer& peer, std::function<void(NetPeer*)> action)
    {
        int before = peer.injector->Done();
        peer.injector->Do(std::move(action));
        return WaitFor([&] { return peer.injector->Done() > before; });
    }
    void Link(NetTestPeer& client, NetTestPeer& server)
    {
        client.net->Connect("127.0.0.1", server.address.port);
        Next(client);
        Next(server);
    }
    std::string NameOf(const NetGUID& guid) const
    {
        auto found = m_names.find(guid.g);
        return found == m_names.end() ? "?" : found->second;
    }
    std::string NameOf(const NetSystemAddress& address) const
    {
        auto found = m_address_names.find(Key(address));
        return found == m_address_names.end() ? "?" : found->second;
    }
    void Note(const std::string& line)
    {
        log.push_back(line);
        char time[32];
        snprintf(time, sizeof(time), "%.3f ", Now() - m_start);
        timed_log.push_back(time + line);
    }

    std::vector<std::string> log;       // the same on both networks
    std::vector<std::string> timed_log; // with times since the start, for repeated runs

  protected:
    virtual NetPeer* MakeNet() = 0;
    void Start() { m_start = Now(); }
    void EndPeers()
    {
        for (auto& peer : m_peers)
        {
            if (peer->nat) peer->net->DetachPlugin(peer->nat.get());
            if (peer->injector) peer->net->DetachPlugin(peer->injector.get());
            delete peer->net;
        }
        m_peers.clear();
    }

  private:
    static uint64_t Key(const NetSystemAddress& address) { return ((uint64_t)address.ip << 16) | address.port; }
    void Log(NetTestPeer& peer, const NetTestReceived& received)
    {
        std::string line = peer.name + ": ";
        if (received.id() < 0)
        {
            Note(line + "nothing");
            return;
        }
        line += NetGetMessageName(received.id());
        line += " from " + (received.guid != NET_UNASSIGNED_GUID ? NameOf(received.guid) : NameOf(received.address));
        const auto& d = received.data;
        if (received.id() >= NET_ID_NAT_TARGET_NOT_CONNECTED && received.id() <= NET_ID_NAT_ALREADY_IN_PROGRESS &&
            d.size() == 9)
            line += " target " + NameOf(NetGUID{NatReadU64(d.data() + 1), 0});
        if ((received.id() == NET_ID_NAT_PUNCHTHROUGH_FAILED || received.id() == NET_ID_NAT_PUNCHTHROUGH_SUCCEEDED) &&
            d.size() == 2)
            line += " initiator " + std::to_string(d[1]);
        if (received.id() == NET_ID_NAT_PUNCHTHROUGH_SUCCEEDED) line += " at " + NameOf(received.address);
        if (received.id() >= NET_ID_USER_PACKET_ENUM) line += " " + std::string(d.begin() + 1, d.end());
        Note(line);
    }

    std::vector<std::unique_ptr<NetTestPeer>> m_peers;
    std::map<uint64_t, std::string> m_names;
    std::map<uint64_t, std::string> m_address_names;
    double m_start = 0;
};

// Real ENet on 127.0.0.1, with times short enough for tests.
class NetTestEnetWorld : public NetTestWorld
{
  public:
    NetTestEnetWorld() { Start(); }
    const char* Name() const override { return "Enet"; }
    void Hang(NetTestPeer& peer) override { static_cast<NetPeerEnet*>(peer.net)->PauseServiceForTests(true); }

  protected:
    NetPeer* MakeNet() override
    {
        NetPeerEnetOptions options;
        options.pollMs = 5;
        options.deadMs = 1500;
        options.helloMs = 2000;
        return new NetPeerEnet(options);
    }
};

// The in-memory network on its fake clock, with the same times.
class NetTestMemoryWorld : public NetTestWorld
{
  public:
    explicit NetTestMemoryWorld(int latency_ms = 5) : network(Options(latency_ms))
    {
        network.InstallFakeClock();
        Start();
    }
    ~NetTestMemoryWorld() override { EndPeers(); }
    const char* Name() const override { return "Memory"; }
    void Hang(NetTestPeer& peer) override { static_cast<NetPeerMemory*>(peer.net)->PauseServiceForTests(true); }

    NetMemoryNetwork network; // outlives the peers, which the base class ends first

  protected:
    NetPeer* MakeNet() override { return new NetPeerMemory(&network); }

  private:
    static NetMemoryOptions Options(int latency_ms)
    {
        NetMemoryOptions options;
        options.latencyMs = latency_ms;
        options.deadMs = 1500;
        options.helloMs = 2000;
        options.tickMs = 5;
        return options;
    }
};
