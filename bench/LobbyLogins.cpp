// cribbage-lobby with many programs logged in at once on 127.0.0.1: a client
// of its own makes every connection from one ENet host (a connection and its
// hello, INIT_REQUEST, LOGIN_V6, as each program sends them), all at once,
// and waits until every login is accepted; the programs stay logged in until
// the lobby's memory has been read. Each program is in a private room of its
// own. Reported: logins a second (from the first connection to the last
// acceptance) and the lobby's resident memory with them all in
// ("lobby_rss_mb"). The lobby runs with its default client limit and, as every
// connection comes from one address, no limit per address. The floor, in the
// same run: as many logins at a bare ENet server that answers each request at
// once and keeps nothing ("ratio_to_bare_server": the lobby's time over its).
#include <benchmark/benchmark.h>

#include <enet/enet.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <fstream>
#include <string>
#include <vector>

#include "MpSystemMsgs.h"
#include "NetPeer.h"
#include "ToolServer.h"

namespace
{
using Clock = std::chrono::steady_clock;

long ResidentKb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 6, "VmRSS:") == 0) return atol(line.c_str() + 6);
    return -1;
}

// A program message as it travels: its id + 100 first.
void Send(ENetPeer* peer, std::vector<EngUInt8> message)
{
    message[0] = (EngUInt8)(message[0] + 100);
    enet_peer_send(peer, 0, enet_packet_create(message.data(), message.size(), ENET_PACKET_FLAG_RELIABLE));
}

std::vector<EngUInt8> Login(EngUInt16 userId)
{
    BWsLoginMsg login;
    memset(&login, 0, sizeof(login));
    login.gameType = 2;
    strcpy(login.loginProgramName, "Cribbage");
    strcpy(login.netProgramName, "CribbageNet");
    login.platform = 'W';
    login.version = 1850;
    login.userId = userId;
    snprintf(login.userName, sizeof(login.userName), "Player %u", (unsigned)userId);
    // A room of its own: the lobby tells everyone of a room of each login, so
    // one room of 500 would measure this one client taking 125,000 of those.
    snprintf(login.extraInfo, sizeof(login.extraInfo), "Room %u", (unsigned)userId);
    strcpy(login.country, "GB");
    std::vector<EngUInt8> out(MPS_LOGIN_MSG_SIZE);
    MpSystemMsgWrite(login, out.data(), (unsigned)out.size());
    return out;
}

// All the programs logged in at once; false with the reason when not all got in.
bool LogInAll(int port, int programs, double* seconds, long* rss_kb, pid_t lobby, std::string* why)
{
    ENetAddress own{};
    enet_address_set_host(&own, "127.0.0.1");
    ENetHost* host = enet_host_create(&own, (size_t)programs, 1, 0, 0);
    if (!host)
    {
        *why = "no client host";
        return false;
    }
    ENetAddress to{};
    enet_address_set_host(&to, "127.0.0.1");
    to.port = (enet_uint16)port;
    const Clock::time_point start = Clock::now();
    std::vector<ENetPeer*> peers;
    for (int i = 0; i < programs; i++)
    {
        ENetPeer* peer = enet_host_connect(host, &to, 1, 0);
        peer->data = (void*)(intptr_t)(i + 1);
        peers.push_back(peer);
    }
    int accepted = 0, refused = 0, disconnected = 0;
    const Clock::time_point give_up = start + std::chrono::seconds(120);
    while (accepted + refused < programs && Clock::now() < give_up)
    {
        ENetEvent event;
        if (enet_host_service(host, &event, 10) <= 0) continue;
        const EngUInt16 user = (EngUInt16)(intptr_t)event.peer->data;
        if (event.type == ENET_EVENT_TYPE_CONNECT)
        {
            NetGUID guid;
            NetPeerMakeGUID(&guid);
            unsigned char hello[NET_HELLO_SIZE];
            NetPeerWriteHello(guid, hello);
            enet_peer_send(event.peer, 0, enet_packet_create(hello, sizeof(hello), ENET_PACKET_FLAG_RELIABLE));
            std::vector<EngUInt8> init(MPS_INIT_MSG_SIZE);
            MpSystemMsgWrite(MPS_MSG_INIT_REQUEST, BWsInitMsg{user}, init.data(), (unsigned)init.size());
            Send(event.peer, init);
        }
        else if (event.type == ENET_EVENT_TYPE_RECEIVE)
        {
            const int id = event.packet->dataLength ? event.packet->data[0] - 100 : -1;
            enet_packet_destroy(event.packet);
            if (id == MPS_MSG_INIT_RESPONSE) Send(event.peer, Login(user));
            if (id == MPS_MSG_LOGIN_ACCEPTED) accepted++;
            if (id == MPS_MSG_LOGIN_REJECTED) refused++;
        }
        else if (event.type == ENET_EVENT_TYPE_DISCONNECT)
        {
            refused++;
            disconnected++;
        }
    }
    *seconds = std::chrono::duration<double>(Clock::now() - start).count();
    *rss_kb = ResidentKb(lobby);
    enet_host_destroy(host);
    if (accepted < programs)
    {
        *why = std::to_string(accepted) + " of " + std::to_string(programs) + " logged in, " +
               std::to_string(disconnected) + " connections lost, " + std::to_string(refused - disconnected) +
               " refused";
        return false;
    }
    return true;
}

// The floor: plain ENet on a thread of its own, answering INIT_REQUEST and
// LOGIN_V6 with an INIT_RESPONSE and a LOGIN_ACCEPTED of the lobby's sizes.
class BareServer
{
  public:
    bool Start(int programs)
    {
        ENetAddress own{};
        enet_address_set_host(&own, "127.0.0.1");
        host = enet_host_create(&own, (size_t)programs + 16, 1, 0, 0);
        if (!host) return false;
        thread = std::thread(
            [this]
            {
                while (!stop)
                {
                    ENetEvent event;
                    if (enet_host_service(host, &event, 1) <= 0) continue;
                    if (event.type != ENET_EVENT_TYPE_RECEIVE) continue;
                    const int id = event.packet->dataLength ? event.packet->data[0] - 100 : -1;
                    enet_packet_destroy(event.packet);
                    if (id == MPS_MSG_INIT_REQUEST)
                    {
                        std::vector<EngUInt8> answer(MPS_INIT_MSG_SIZE, 0);
                        answer[0] = MPS_MSG_INIT_RESPONSE;
                        Send(event.peer, answer);
                    }
                    else if (id == MPS_MSG_LOGIN_V6)
                    {
                        std::vector<EngUInt8> answer(MPS_LOGIN_ACCEPTED_HEAD_SIZE, 0);
                        answer[0] = MPS_MSG_LOGIN_ACCEPTED;
                        Send(event.peer, answer);
                    }
                }
            });
        return true;
    }
    ~BareServer()
    {
        stop = true;
        if (thread.joinable()) thread.join();
        if (host) enet_host_destroy(host);
    }
    int Port() const { return host ? host->address.port : 0; }

  private:
    ENetHost* host = nullptr;
    std::thread thread;
    std::atomic<bool> stop{false};
};

void BM_LobbyLoginsAtOnce(benchmark::State& state)
{
    static bool started = (enet_initialize() == 0);
    if (!started)
    {
        state.SkipWithError("ENet did not start");
        return;
    }
    const int programs = (int)state.range(0);
    double total_seconds = 0;
    long rss_kb = 0;
    for (auto _ : state)
    {
        ToolServer lobby;
        if (!lobby.Start("cribbage-lobby",
                         {"--port", "0", "--facilitator-port", "0", "--max-per-address", "0", "--seconds", "600"}) ||
            lobby.Ports().size() != 2)
        {
            state.SkipWithError(("no lobby: " + lobby.Error()).c_str());
            return;
        }
        double seconds = 0;
        std::string why;
        if (!LogInAll(lobby.Port(0), programs, &seconds, &rss_kb, lobby.Pid(), &why))
        {
            state.SkipWithError(why.c_str());
            return;
        }
        total_seconds += seconds;
        state.SetIterationTime(seconds);
    }
    // The floor in the same run, as many times.
    double bare_seconds = 0;
    for (int i = 0; i < (int)state.iterations(); i++)
    {
        BareServer bare;
        double seconds = 0;
        long unused_kb = 0;
        std::string why;
        if (!bare.Start(programs) || !LogInAll(bare.Port(), programs, &seconds, &unused_kb, getpid(), &why))
        {
            state.SkipWithError(("bare server: " + why).c_str());
            return;
        }
        bare_seconds += seconds;
    }
    state.counters["logins_per_second"] = benchmark::Counter(programs * (double)state.iterations() / total_seconds);
    state.counters["lobby_rss_mb"] = benchmark::Counter(rss_kb / 1024.0);
    state.counters["bare_logins_per_second"] = benchmark::Counter(programs * (double)state.iterations() / bare_seconds);
    state.counters["ratio_to_bare_server"] = benchmark::Counter(total_seconds / bare_seconds);
}
BENCHMARK(BM_LobbyLoginsAtOnce)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
