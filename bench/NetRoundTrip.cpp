// The peer transport over loopback: the round trip of a small reliable
// message (goal: median under 200 us, and within 1.05 times plain threaded
// ENet's, measured in the same run: "ratio_to_plain_enet"), the time until
// one 300,000-byte message lies whole in the receiver's queue (goal: under
// 10 ms), and the time until a receiver polling in a loop is handed a message
// sent after both sides rested 1 to 5 s (goal: within 1.05 times plain ENet's
// threads resting as long, in the same run).
#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "NetPeerEnet.h"

namespace
{
using Clock = std::chrono::steady_clock;

struct Pair
{
    std::unique_ptr<NetPeerEnet> a, b;
    NetGUID a_guid = NET_UNASSIGNED_GUID, b_guid = NET_UNASSIGNED_GUID;
};

NetPacket* Wait(NetPeer* net)
{
    auto end = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < end)
        if (NetPacket* packet = net->Receive()) return packet;
    return nullptr;
}

bool MakePair(Pair* pair)
{
    pair->a.reset(new NetPeerEnet());
    pair->b.reset(new NetPeerEnet());
    if (pair->a->Startup(2, 0, "127.0.0.1") != NET_STARTED || pair->b->Startup(2, 0, "127.0.0.1") != NET_STARTED)
        return false;
    pair->b->SetMaximumIncomingConnections(1);
    if (pair->a->Connect("127.0.0.1", pair->b->GetMyBoundAddress().port) != NET_CONNECTION_ATTEMPT_STARTED)
        return false;
    for (NetPeer* net : {(NetPeer*)pair->a.get(), (NetPeer*)pair->b.get()})
    {
        NetPacket* event = Wait(net);
        if (!event) return false;
        net->DeallocatePacket(event);
    }
    pair->a_guid = pair->a->GetMyGUID();
    pair->b_guid = pair->b->GetMyGUID();
    return true;
}

double Median(std::vector<double> samples)
{
    if (samples.empty()) return 0.0;
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// The floor: plain ENet as the peer uses it, each host of two slots served by
// a thread of its own that waits on the socket outside the host's lock and
// queues what arrives; the caller sends under the lock and flushes. The
// thread's wait on its socket ends after wait_ms with nothing arriving.
class PlainEnetSide
{
  public:
    explicit PlainEnetSide(enet_uint32 wait_ms = 10) : wait_ms(wait_ms) {}
    bool Start()
    {
        ENetAddress address;
        enet_address_set_host(&address, "127.0.0.1");
        address.port = 0;
        host = enet_host_create(&address, 2, 1, 0, 0);
        if (!host) return false;
        thread = std::thread(
            [this]
            {
                while (!stop)
                {
                    enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
                    enet_socket_wait(host->socket, &condition, wait_ms);
                    std::lock_guard<std::mutex> guard(lock);
                    ENetEvent event;
                    while (enet_host_service(host, &event, 0) > 0)
                    {
                        if (event.type == ENET_EVENT_TYPE_CONNECT) peer = event.peer;
                        if (event.type == ENET_EVENT_TYPE_RECEIVE) received.push_back(event.packet);
                    }
                }
            });
        return true;
    }
    ~PlainEnetSide()
    {
        stop = true;
        if (thread.joinable()) thread.join();
        for (ENetPacket* packet : received)
            enet_packet_destroy(packet);
        if (host) enet_host_destroy(host);
    }
    bool Connect(PlainEnetSide& other)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!enet_host_connect(host, &other.host->address, 1, 0)) return false;
        enet_host_flush(host);
        return true;
    }
    bool Connected()
    {
        std::lock_guard<std::mutex> guard(lock);
        return peer != nullptr;
    }
    void Send(const void* data, size_t length)
    {
        std::lock_guard<std::mutex> guard(lock);
        enet_peer_send(peer, 0, enet_packet_create(data, length, ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(host);
    }
    ENetPacket* Wait()
    {
        auto end = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < end)
        {
            std::lock_guard<std::mutex> guard(lock);
            if (!received.empty())
            {
                ENetPacket* packet = received.front();
                received.pop_front();
                return packet;
            }
        }
        return nullptr;
    }

  private:
    const enet_uint32 wait_ms;
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::deque<ENetPacket*> received;
};

bool LinkPlain(PlainEnetSide& a, PlainEnetSide& b)
{
    static const bool started = enet_initialize() == 0;
    if (!started) return false;
    if (!a.Start() || !b.Start() || !a.Connect(b)) return false;
    const auto end = Clock::now() + std::chrono::seconds(5);
    while ((!a.Connected() || !b.Connected()) && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return a.Connected() && b.Connected();
}

// The median round trip of plain threaded ENet, microseconds; 0 without a connection.
double PlainEnetRoundTripMedian(int count)
{
    PlainEnetSide a, b;
    if (!LinkPlain(a, b)) return 0;
    unsigned char message[16] = {200};
    std::vector<double> samples;
    for (int i = 0; i < count; i++)
    {
        auto start = Clock::now();
        a.Send(message, sizeof(message));
        ENetPacket* there = b.Wait();
        if (!there) return 0;
        b.Send(there->data, there->dataLength);
        enet_packet_destroy(there);
        ENetPacket* back = a.Wait();
        if (!back) return 0;
        enet_packet_destroy(back);
        samples.push_back(std::chrono::duration<double>(Clock::now() - start).count() * 1e6);
    }
    return Median(samples);
}

void BM_SmallReliableRoundTrip(benchmark::State& state)
{
    Pair pair;
    if (!MakePair(&pair))
    {
        state.SkipWithError("no loopback connection");
        return;
    }
    unsigned char message[16] = {200};
    std::vector<double> samples;
    for (auto _ : state)
    {
        auto start = Clock::now();
        pair.a->Send(message, sizeof(message), NET_RELIABLE_ORDERED, NetAddressOrGUID(pair.b_guid));
        NetPacket* there = Wait(pair.b.get());
        if (!there)
        {
            state.SkipWithError("message lost");
            return;
        }
        pair.b->Send(there->data, there->length, NET_RELIABLE_ORDERED, NetAddressOrGUID(pair.a_guid));
        pair.b->DeallocatePacket(there);
        NetPacket* back = Wait(pair.a.get());
        if (!back)
        {
            state.SkipWithError("answer lost");
            return;
        }
        pair.a->DeallocatePacket(back);
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        samples.push_back(seconds * 1e6);
        state.SetIterationTime(seconds);
    }
    const double median = Median(samples);
    state.counters["median_us"] = median;
    // The floor in the same run, as many round trips.
    const double plain = PlainEnetRoundTripMedian((int)samples.size());
    if (plain <= 0)
    {
        state.SkipWithError("no plain ENet connection");
        return;
    }
    state.counters["plain_enet_median_us"] = plain;
    state.counters["ratio_to_plain_enet"] = median / plain;
}
BENCHMARK(BM_SmallReliableRoundTrip)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_LargeMessageWhole(benchmark::State& state)
{
    Pair pair;
    if (!MakePair(&pair))
    {
        state.SkipWithError("no loopback connection");
        return;
    }
    std::vector<unsigned char> message(300000, 0x5A);
    message[0] = 200;
    std::vector<double> samples;
    for (auto _ : state)
    {
        auto start = Clock::now();
        pair.a->Send(message.data(), (unsigned)message.size(), NET_RELIABLE_ORDERED, NetAddressOrGUID(pair.b_guid));
        NetPacket* there = Wait(pair.b.get());
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!there || there->length != message.size())
        {
            state.SkipWithError("message lost or cut");
            return;
        }
        pair.b->DeallocatePacket(there);
        samples.push_back(seconds * 1e3);
        state.SetIterationTime(seconds);
    }
    state.counters["median_ms"] = Median(samples);
}
BENCHMARK(BM_LargeMessageWhole)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);
// One message after both sides have rested, to a receiver that calls
// Receive() in a loop: the time from the send until Receive() hands it over.
// Plain ENet's threads rest as long, waiting on their sockets alone, and are
// measured after the same rests in the same run, every other time first.
void BM_MessageAfterRestToPollingReceiver(benchmark::State& state)
{
    Pair pair;
    PlainEnetSide plain_a(5000), plain_b(5000);
    if (!MakePair(&pair) || !LinkPlain(plain_a, plain_b))
    {
        state.SkipWithError("no loopback connection");
        return;
    }
    unsigned char message[16] = {200};
    auto ours = [&]() -> double
    {
        auto start = Clock::now();
        pair.a->Send(message, sizeof(message), NET_RELIABLE_ORDERED, NetAddressOrGUID(pair.b_guid));
        NetPacket* there = Wait(pair.b.get());
        double us = std::chrono::duration<double>(Clock::now() - start).count() * 1e6;
        if (!there) return -1;
        pair.b->DeallocatePacket(there);
        return us;
    };
    auto floor = [&]() -> double
    {
        auto start = Clock::now();
        plain_a.Send(message, sizeof(message));
        ENetPacket* there = plain_b.Wait();
        double us = std::chrono::duration<double>(Clock::now() - start).count() * 1e6;
        if (!there) return -1;
        enet_packet_destroy(there);
        return us;
    };
    std::vector<double> samples, plain_samples;
    int round = 0;
    for (auto _ : state)
    {
        // Rests of 1 to 5 s in half-second steps.
        const int rest_ms = 1000 + 500 * (round % 9);
        std::this_thread::sleep_for(std::chrono::milliseconds(rest_ms));
        const bool ours_first = round % 2 == 0;
        round++;
        double first = ours_first ? ours() : floor();
        double second = ours_first ? floor() : ours();
        const double us = ours_first ? first : second, plain_us = ours_first ? second : first;
        if (us < 0 || plain_us < 0)
        {
            state.SkipWithError("message lost");
            return;
        }
        samples.push_back(us);
        plain_samples.push_back(plain_us);
        state.SetIterationTime(us / 1e6);
    }
    const double median = Median(samples), plain = Median(plain_samples);
    state.counters["median_us"] = median;
    state.counters["worst_us"] = *std::max_element(samples.begin(), samples.end());
    state.counters["plain_enet_median_us"] = plain;
    state.counters["plain_enet_worst_us"] = *std::max_element(plain_samples.begin(), plain_samples.end());
    state.counters["ratio_to_plain_enet"] = plain > 0 ? median / plain : 0;
}
BENCHMARK(BM_MessageAfterRestToPollingReceiver)->UseManualTime()->Iterations(18)->Unit(benchmark::kMicrosecond);
} // namespace
