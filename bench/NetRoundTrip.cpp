// The peer transport over loopback: the round trip of a small reliable
// message (goal: median under 200 us) and the time until one 300,000-byte
// message lies whole in the receiver's queue (goal: under 10 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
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
    state.counters["median_us"] = Median(samples);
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
} // namespace
