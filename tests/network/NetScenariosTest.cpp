// One table of scenarios, run on real ENet over 127.0.0.1 and on the
// in-memory network: connecting, refusals, closing, losing a peer, and NAT
// punch-through with its failures and the messages it must not believe. Both
// networks must give the same events in the same order; the in-memory one
// the same times on every run, without taking real time for them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "EngDebug.h"
#include "MpSystemNPCDebugInterface.h"
#include "NetTestWorlds.h"

namespace
{
typedef NetTestWorld World;
typedef NetTestPeer Peer;

// The first byte, 200, is the message's id. The log shows it as ID_USER_PACKET_ENUM followed by
// the text, and LatencyLossAndCutLinks recognises its closing message by it.
void SendText(Peer& from, const Peer& to, const std::string& text)
{
    std::string message = std::string(1, (char)200) + text;
    EXPECT_TRUE(
        from.net->Send(message.data(), (unsigned)message.size(), NET_RELIABLE_ORDERED, NetAddressOrGUID(to.guid)));
}

// Puts a datagram on the wire from the peer's own socket, outside any connection. The lambda
// captures by value, so it holds its own copy of the bytes and the address. A failed ASSERT_TRUE
// leaves only this helper; the calling scenario goes on.
void SendRaw(World& world, Peer& from, const NetSystemAddress& to, const std::vector<unsigned char>& data)
{
    ASSERT_TRUE(
        world.Inject(from, [=](NetPeer* net) { net->SendRawDatagramLocked(data.data(), (unsigned)data.size(), to); }));
}

void SendControl(World& world, Peer& from, const Peer& to, const std::vector<unsigned char>& data)
{
    // Copied out first so that the by-value capture takes just the GUID; naming to.guid inside the
    // lambda would capture a whole Peer.
    NetGUID target = to.guid;
    ASSERT_TRUE(
        world.Inject(from, [=](NetPeer* net) { net->SendControlLocked(data.data(), (unsigned)data.size(), target); }));
}

// The sender is only what the datagram claims. Whoever passes it to SendRaw may be another peer,
// which is how the forged ack is made.
std::vector<unsigned char> Probe(int kind, const Peer& sender, const Peer& target, uint64_t token)
{
    std::vector<unsigned char> probe(NAT_PROBE_SIZE);
    NatWriteProbe(probe.data(), kind, sender.guid, target.guid, token);
    return probe;
}

// A punch order as a facilitator sends it, to punch toward `other`.
std::vector<unsigned char> Order(const Peer& other, uint64_t token, unsigned size = NAT_CONNECT_SIZE)
{
    // Built at full size and cut or padded at the end, so the fixed offsets below stay inside the
    // buffer even when a caller asks for a size that is too short.
    std::vector<unsigned char> order(NAT_CONNECT_SIZE, 0);
    order[0] = NET_CONTROL_BYTE;
    order[1] = NAT_CONTROL_CONNECT;
    NatWriteU64(&order[2], other.guid.g);
    // Highest byte first: an ip of 0x7F000001 becomes 7F 00 00 01 in bytes 10 to 13. The port
    // follows the same way, so 6000 (0x1770) becomes 17 70.
    for (int i = 0; i < 4; i++)
        order[10 + i] = (unsigned char)(other.address.ip >> (24 - 8 * i));
    order[14] = (unsigned char)(other.address.port >> 8);
    order[15] = (unsigned char)other.address.port;
    order[16] = 1;
    NatWriteU64(&order[17], token);
    order.resize(size, 0);
    return order;
}

// Looks through what reached this peer's injector for a probe with the token, which sits at byte
// 21. The size is compared first, so a shorter datagram is not read past its end.
bool SawToken(Peer& peer, uint64_t token)
{
    for (const auto& datagram : peer.injector->Seen())
        if (datagram.size() == NAT_PROBE_SIZE && NatReadU64(datagram.data() + 21) == token) return true;
    return false;
}

// A facilitator with two peers that use it.
struct Trio
{
    // The peers belong to the world. These pointers, like the references the scenarios keep, must
    // stay valid while more peers are added.
    Peer* f;
    Peer* a;
    Peer* t;
};
// The two links give the first four log lines in each scenario that uses a trio, so swapping them
// would break those tables. Without a NAT client, t still receives probes but has nothing to
// answer them with.
Trio MakeTrio(World& world, bool target_has_nat = true)
{
    Trio trio;
    trio.f = &world.Add("f");
    trio.f->net->ActAsFacilitator(true);
    trio.a = &world.AddWithNat("a");
    trio.t = target_has_nat ? &world.AddWithNat("t") : &world.Add("t");
    world.Link(*trio.a, *trio.f);
    world.Link(*trio.t, *trio.f);
    // The target never calls OpenNAT in these tests, so this is where its client is given the
    // facilitator's address.
    if (trio.t->nat) trio.t->nat->FindRouterPortStride(trio.f->address);
    return trio;
}

// A row of the table. Each Link accounts for two expected lines, the caller's and then the host's,
// and each Next for one, so the lines follow the order in which the scenario reads its peers. An
// event that is not read through them, such as one checked with Receive, has no line.
struct Scenario
{
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    std::function<void(World&)> run;
    std::vector<std::string> expected;
};

const Scenario kScenarios[] = {
    {"Connect",
     [](World& w)
     {
         Peer &server = w.Add("server"), &client = w.Add("client");
         w.Link(client, server);
         SendText(client, server, "hi");
         w.Next(server);
         SendText(server, client, "back");
         w.Next(client);
         EXPECT_EQ(NET_IS_CONNECTED, client.net->GetConnectionState(NetAddressOrGUID(server.guid)));
         EXPECT_EQ(client.address, server.net->GetSystemAddressFromGuid(client.guid));
     },
     {"client: ID_CONNECTION_REQUEST_ACCEPTED from server", "server: ID_NEW_INCOMING_CONNECTION from client",
      "server: ID_USER_PACKET_ENUM from client hi", "client: ID_USER_PACKET_ENUM from server back"}},
    {"ConnectToNobodyFailsAfterItsAttempts",
     [](World& w)
     {
         Peer& client = w.Add("client");
         NetSystemAddress nobody = w.DeadAddress("nobody");
         double start = w.Now();
         client.net->Connect("127.0.0.1", nobody.port, 2, 300);
         w.Next(client);
         // Two attempts of 300 ms make 0.6 s; the bound leaves 0.05 s of slack for the clock.
         EXPECT_GE(w.Now() - start, 0.55);
         EXPECT_EQ(NET_IS_NOT_CONNECTED, client.net->GetConnectionState(NetAddressOrGUID(nobody)));
     },
     {"client: ID_CONNECTION_ATTEMPT_FAILED from nobody"}},
    {"FullHostRefuses",
     [](World& w)
     {
         // The server has room for one incoming connection, which the first client takes before
         // the second one calls.
         Peer &server = w.Add("server", 4, 1), &first = w.Add("first"), &second = w.Add("second");
         w.Link(first, server);
         second.net->Connect("127.0.0.1", server.address.port);
         w.Next(second);
         // The refused caller must leave no event on the host.
         EXPECT_EQ(nullptr, server.net->Receive());
     },
     {"first: ID_CONNECTION_REQUEST_ACCEPTED from server", "server: ID_NEW_INCOMING_CONNECTION from first",
      "second: ID_NO_FREE_INCOMING_CONNECTIONS from server"}},
    {"CloseWithNoticeComesAfterWhatWasSent",
     [](World& w)
     {
         Peer &server = w.Add("server"), &one = w.Add("one"), &two = w.Add("two");
         w.Link(one, server);
         w.Link(two, server);
         SendText(one, server, "last");
         // Closing straight after sending must not overtake the text: the server's next two reads
         // have to give the text and then the notice.
         one.net->CloseConnection(NetAddressOrGUID(server.guid), true);
         w.Next(server);
         w.Next(server);
         server.net->Shutdown(500);
         w.Next(two);
         // A peer that closes the connection itself gets no event for it, nor one for the server's
         // later shutdown.
         EXPECT_EQ(nullptr, one.net->Receive());
     },
     {"one: ID_CONNECTION_REQUEST_ACCEPTED from server", "server: ID_NEW_INCOMING_CONNECTION from one",
      "two: ID_CONNECTION_REQUEST_ACCEPTED from server", "server: ID_NEW_INCOMING_CONNECTION from two",
      "server: ID_USER_PACKET_ENUM from one last", "server: ID_DISCONNECTION_NOTIFICATION from one",
      "two: ID_DISCONNECTION_NOTIFICATION from server"}},
    {"HungPeerIsLost",
     [](World& w)
     {
         Peer &server = w.Add("server"), &client = w.Add("client");
         w.Link(client, server);
         w.Hang(client);
         double start = w.Now();
         w.Next(server);
         // LatencyLossAndCutLinks measures such a loss at about 1.5 s; this bound is a little
         // lower because it also has to hold on real ENet.
         EXPECT_GE(w.Now() - start, 1.4);
         EXPECT_EQ(NET_IS_NOT_CONNECTED, server.net->GetConnectionState(NetAddressOrGUID(client.guid)));
     },
     {"client: ID_CONNECTION_REQUEST_ACCEPTED from server", "server: ID_NEW_INCOMING_CONNECTION from client",
      "server: ID_CONNECTION_LOST from client"}},
    {"PunchThroughThenConnect",
     [](World& w)
     {
         Trio n = MakeTrio(w);
         ASSERT_TRUE(n.a->nat->OpenNAT(n.t->guid, n.f->address));
         // True means only that the request went out. This duplicate also returns true, and its
         // refusal arrives as an event, ahead of the first request's result.
         ASSERT_TRUE(n.a->nat->OpenNAT(n.t->guid, n.f->address));
         w.Next(*n.a); // the second ask
         NetTestReceived at_a = w.Next(*n.a);
         w.Next(*n.t);
         EXPECT_EQ(n.t->address, at_a.address);
         // The initiator connects to the address the punch gave.
         char host[32];
         // Connect takes host and port apart, so the text is made without the port.
         at_a.address.ToString(false, host, sizeof(host));
         EXPECT_EQ(NET_CONNECTION_ATTEMPT_STARTED, n.a->net->Connect(host, at_a.address.port));
         w.Next(*n.a);
         w.Next(*n.t);
     },
     {"a: ID_CONNECTION_REQUEST_ACCEPTED from f", "f: ID_NEW_INCOMING_CONNECTION from a",
      "t: ID_CONNECTION_REQUEST_ACCEPTED from f", "f: ID_NEW_INCOMING_CONNECTION from t",
      "a: ID_NAT_ALREADY_IN_PROGRESS from f target t", "a: ID_NAT_PUNCHTHROUGH_SUCCEEDED from t initiator 1 at t",
      "t: ID_NAT_PUNCHTHROUGH_SUCCEEDED from a initiator 0 at a", "a: ID_CONNECTION_REQUEST_ACCEPTED from t",
      "t: ID_NEW_INCOMING_CONNECTION from a"}},
    {"PunchToAnUnknownTarget",
     [](World& w)
     {
         Trio n = MakeTrio(w);
         Peer& stranger = w.Add("stranger");
         // Both of these are turned down on the spot and raise no event. The next call names an
         // equally unreachable target but asks the real facilitator, so it succeeds here and the
         // failure comes back as a message.
         EXPECT_FALSE(n.a->nat->OpenNAT(stranger.guid, stranger.address)); // not connected to it
         EXPECT_FALSE(n.a->nat->OpenNAT(NET_UNASSIGNED_GUID, n.f->address));
         ASSERT_TRUE(n.a->nat->OpenNAT(stranger.guid, n.f->address));
         w.Next(*n.a);
     },
     {"a: ID_CONNECTION_REQUEST_ACCEPTED from f", "f: ID_NEW_INCOMING_CONNECTION from a",
      "t: ID_CONNECTION_REQUEST_ACCEPTED from f", "f: ID_NEW_INCOMING_CONNECTION from t",
      "a: ID_NAT_TARGET_NOT_CONNECTED from f target stranger"}},
    {"SilentTargetFailsAfterTwoSecondsDespiteAForgedAck",
     [](World& w)
     {
         Trio n = MakeTrio(w, false);
         Peer& forger = w.Add("forger");
         double start = w.Now();
         ASSERT_TRUE(n.a->nat->OpenNAT(n.t->guid, n.f->address));
         // The forger knows who is punching but not the token.
         ASSERT_TRUE(w.WaitFor([&] { return n.t->injector->Seen().size() > 0; }));
         // The ack names t as its sender but comes from the forger's address with a made-up token.
         // The wait above makes sure the punch is already running, so it is the check on the ack
         // that is tested, not the lack of a punch. Were it believed, a would report success.
         SendRaw(w, forger, n.a->address, Probe(NAT_PROBE_KIND_ACK, *n.t, *n.a, 0x1234));
         w.Next(*n.a);
         EXPECT_GE(w.Now() - start, 1.95);
         // The punch must end in exactly one event.
         EXPECT_EQ(nullptr, n.a->net->Receive());
     },
     {"a: ID_CONNECTION_REQUEST_ACCEPTED from f", "f: ID_NEW_INCOMING_CONNECTION from a",
      "t: ID_CONNECTION_REQUEST_ACCEPTED from f", "f: ID_NEW_INCOMING_CONNECTION from t",
      "a: ID_NAT_PUNCHTHROUGH_FAILED from t initiator 1"}},
    {"OnlyTheFacilitatorOrdersAndOnlyInShape",
     [](World& w)
     {
         Trio n = MakeTrio(w);
         // MakeTrio makes this call for t only. Here a gets orders before its first OpenNAT, so
         // its client is told beforehand which address is the facilitator's.
         n.a->nat->FindRouterPortStride(n.f->address);
         Peer& other = w.Add("other");
         w.Link(other, *n.a);
         // An order from a peer that is not the facilitator, and malformed
         // messages from the facilitator itself.
         SendControl(w, other, *n.a, Order(*n.t, 0x1111));
         // One byte too long, then one too short. Each bad order has its own token, so a failure
         // below shows which one was obeyed; it is printed in decimal, 0x2222 as 8738.
         SendControl(w, *n.f, *n.a, Order(*n.t, 0x2222, NAT_CONNECT_SIZE + 1));
         SendControl(w, *n.f, *n.a, Order(*n.t, 0x3333, NAT_CONNECT_SIZE - 1));
         // A failure report cut off after two bytes of the target's GUID.
         SendControl(w, *n.f, *n.a, {NET_CONTROL_BYTE, NAT_CONTROL_FAIL, NET_ID_NAT_TARGET_UNRESPONSIVE, 1, 2});
         std::vector<unsigned char> fail = {NET_CONTROL_BYTE, NAT_CONTROL_FAIL, NET_ID_NAT_ALREADY_IN_PROGRESS};
         fail.resize(NAT_FAIL_SIZE);
         NatWriteU64(&fail[3], n.t->guid.g);
         SendControl(w, *n.f, *n.a, fail); // not a failure a facilitator reports
         // A request one byte too long does not reach the facilitator's role.
         std::vector<unsigned char> request = {NET_CONTROL_BYTE, NAT_CONTROL_REQUEST};
         request.resize(NAT_REQUEST_SIZE + 1);
         NatWriteU64(&request[2], n.t->guid.g);
         SendControl(w, *n.a, *n.f, request);
         // A facilitator's failure report is passed on.
         fail[2] = NET_ID_NAT_CONNECTION_TO_TARGET_LOST;
         SendControl(w, *n.f, *n.a, fail);
         // Marks the end of the batch. The two reads must give the valid report and then this
         // text; an event raised by any of the bad messages would turn up in their place and spoil
         // the log.
         SendText(other, *n.a, "after");
         w.Next(*n.a);
         w.Next(*n.a);
         // A real punch afterwards: none of its probes carried a bad order's token.
         ASSERT_TRUE(n.a->nat->OpenNAT(n.t->guid, n.f->address));
         w.Next(*n.a);
         w.Next(*n.t);
         for (uint64_t token : {0x1111ull, 0x2222ull, 0x3333ull})
             EXPECT_FALSE(SawToken(*n.t, token)) << token;
         EXPECT_EQ(nullptr, n.a->net->Receive());
     },
     {"a: ID_CONNECTION_REQUEST_ACCEPTED from f", "f: ID_NEW_INCOMING_CONNECTION from a",
      "t: ID_CONNECTION_REQUEST_ACCEPTED from f", "f: ID_NEW_INCOMING_CONNECTION from t",
      "other: ID_CONNECTION_REQUEST_ACCEPTED from a", "a: ID_NEW_INCOMING_CONNECTION from other",
      "a: ID_NAT_CONNECTION_TO_TARGET_LOST from f target t", "a: ID_USER_PACKET_ENUM from other after",
      "a: ID_NAT_PUNCHTHROUGH_SUCCEEDED from t initiator 1 at t",
      "t: ID_NAT_PUNCHTHROUGH_SUCCEEDED from a initiator 0 at a"}},
    {"StrayProbesAndJunkChangeNothing",
     [](World& w)
     {
         Trio n = MakeTrio(w);
         Peer& other = w.Add("other");
         w.Link(other, *n.a);
         // A fixed seed gives the same junk on every run, so a failure can be repeated.
         std::mt19937 random(7);
         std::vector<unsigned char> junk(NAT_PROBE_SIZE), junk_pt(NAT_PROBE_SIZE + 1), plain(40);
         for (auto* bytes : {&junk, &junk_pt, &plain})
             for (auto& byte : *bytes)
                 byte = (unsigned char)random();
         // Must come after the random fill. The result is three kinds of junk: probe-sized with
         // two 0xFF bytes in front, the same start plus 'P' and 'T' but one byte too long, and 40
         // bytes that are random throughout.
         junk[0] = junk[1] = junk_pt[0] = junk_pt[1] = 0xFF;
         junk_pt[2] = 'P';
         junk_pt[3] = 'T';
         for (const auto& datagram : {Probe(NAT_PROBE_KIND_PROBE, other, *n.a, 0x4444),
                                      Probe(NAT_PROBE_KIND_ACK, other, *n.a, 0x4444), junk, junk_pt, plain})
             SendRaw(w, other, n.a->address, datagram);
         // A round trip on the connection: any answer to the datagrams would
         // have come back before it.
         SendText(other, *n.a, "ping");
         w.Next(*n.a);
         SendText(*n.a, other, "pong");
         w.Next(other);
         EXPECT_TRUE(other.injector->Seen().empty());
         EXPECT_EQ(NET_IS_CONNECTED, n.a->net->GetConnectionState(NetAddressOrGUID(n.f->guid)));
         // The client still punches.
         ASSERT_TRUE(n.a->nat->OpenNAT(n.t->guid, n.f->address));
         // Only the initiator's result is read, so t's own success has no line in the table.
         w.Next(*n.a);
     },
     {"a: ID_CONNECTION_REQUEST_ACCEPTED from f", "f: ID_NEW_INCOMING_CONNECTION from a",
      "t: ID_CONNECTION_REQUEST_ACCEPTED from f", "f: ID_NEW_INCOMING_CONNECTION from t",
      "other: ID_CONNECTION_REQUEST_ACCEPTED from a", "a: ID_NEW_INCOMING_CONNECTION from other",
      "a: ID_USER_PACKET_ENUM from other ping", "other: ID_USER_PACKET_ENUM from a pong",
      "a: ID_NAT_PUNCHTHROUGH_SUCCEEDED from t initiator 1 at t"}},
};

// GoogleTest finds this by argument lookup and prints the row's name for a parameter instead of
// its raw bytes.
void PrintTo(const Scenario& scenario, std::ostream* out)
{
    *out << scenario.name;
}

std::unique_ptr<World> MakeWorld(bool memory)
{
    if (memory) return std::unique_ptr<World>(new NetTestMemoryWorld());
    return std::unique_ptr<World>(new NetTestEnetWorld());
}

class NetScenario : public testing::TestWithParam<std::tuple<bool, Scenario>>
{
};

TEST_P(NetScenario, GivesTheTablesEvents)
{
    std::unique_ptr<World> world = MakeWorld(std::get<0>(GetParam()));
    const Scenario& scenario = std::get<1>(GetParam());
    scenario.run(*world);
    // Reached even when an ASSERT in the scenario fails, since that returns only from the
    // scenario's lambda. The log then shows how far it got.
    EXPECT_EQ(scenario.expected, world->log);
}

// Every row runs once on each network, under names such as Memory_Connect and Enet_Connect.
INSTANTIATE_TEST_SUITE_P(Both, NetScenario, testing::Combine(testing::Bool(), testing::ValuesIn(kScenarios)),
                         [](const testing::TestParamInfo<std::tuple<bool, Scenario>>& info) {
                             return std::string(std::get<0>(info.param) ? "Memory_" : "Enet_") +
                                    std::get<1>(info.param).name;
                         });

// Reads the steady clock directly and not through PlatClock, so a fake clock installed by a memory
// world does not change it.
double RealNow()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

TEST(NetMemoryNetwork, RepeatedRunsGiveTheSameTimedLogsWithoutRealTime)
{
    double fake_seconds = 0, real_start = RealNow();
    for (const Scenario& scenario : kScenarios)
    {
        std::vector<std::string> first;
        for (int run = 0; run < 2; run++)
        {
            NetTestMemoryWorld world;
            double start = world.Now();
            scenario.run(world);
            // Adds up both runs. The failed connect takes about 0.6 s, the hung peer 1.5 s and the
            // silent target 2 s: 4.1 s a pass, 8.2 s for two. Shortening those timeouts can
            // therefore break the 8.0 bound below.
            fake_seconds += world.Now() - start;
            if (run == 0)
                first = world.timed_log;
            else
                EXPECT_EQ(first, world.timed_log) << scenario.name;
        }
    }
    // The scenarios wait out attempts, losses and punches: seconds of them,
    // which a network on real time would have spent in full.
    EXPECT_GT(fake_seconds, 8.0);
    EXPECT_LT(RealNow() - real_start, fake_seconds);
}

TEST(NetMemoryNetwork, LatencyLossAndCutLinks)
{
    // A latency of 100 ms each way, so the one and a half round trips of connecting come to 0.3 s.
    NetTestMemoryWorld world(100);
    Peer &server = world.Add("server"), &client = world.Add("client");
    double start = world.Now();
    world.Link(client, server);
    // Connecting takes a round trip to the caller and one and a half to the other side.
    EXPECT_NEAR(0.3, world.Now() - start, 0.02);

    world.network.SetUnreliableLoss(0.5);
    const int count = 200;
    for (int i = 0; i < count; i++)
    {
        // Any id other than 200 would do, as 200 marks the end. The two bytes after it number the
        // message, 199 being 0 and 199, but are not checked.
        unsigned char message[3] = {150, (unsigned char)(i >> 8), (unsigned char)i};
        ASSERT_TRUE(client.net->Send(message, 3, NET_UNRELIABLE, NetAddressOrGUID(server.guid)));
    }
    // Sent reliably, so the loss set above must not swallow it, and sent last, so whatever
    // unreliable messages survive are counted before it.
    SendText(client, server, "reliable");
    int got = 0;
    while (true)
    {
        NetTestReceived received = world.Next(server);
        // The way out of an otherwise endless loop if the closing message does not come.
        ASSERT_NE(-1, received.id());
        if (received.id() == 200) break;
        got++;
    }
    // Half of 200 is 100, with a standard deviation of about 7, so limits of 50 and 150 leave
    // chance no real part in the result.
    EXPECT_GT(got, count / 4);
    EXPECT_LT(got, count * 3 / 4);

    world.network.SetCut(client.address, server.address, true);
    start = world.Now();
    EXPECT_EQ(NET_ID_CONNECTION_LOST, world.Next(server).id());
    // Each side has to notice the cut by itself. The time is taken after both reads, so 1.5 s
    // shows that the two timeouts ran side by side; one after the other they would take 3 s.
    EXPECT_EQ(NET_ID_CONNECTION_LOST, world.Next(client).id());
    EXPECT_NEAR(1.5, world.Now() - start, 0.05);
}

TEST(NetMemoryNetwork, TickersRunAsTheClockAdvancesAndFactoryMakesItsPeers)
{
    NetMemoryNetwork network;
    network.InstallFakeClock();
    int ticks = 0;
    int id = network.AddTicker([&](double) { ticks++; });
    double start = PlatClockNowSeconds();
    PlatClockSleepMs(1000);
    EXPECT_DOUBLE_EQ(1.0, PlatClockNowSeconds() - start);
    // One tick for every 10 ms of the fake second, give or take one at the ends.
    EXPECT_NEAR(100, ticks, 1);
    network.RemoveTicker(id);
    int before = ticks;
    // Would add about ten ticks if the ticker were still there.
    PlatClockSleepMs(100);
    EXPECT_EQ(before, ticks);

    network.InstallFactory("10.1.2.3");
    NetPeer* peer = NetPeerGetInstance();
    ASSERT_NE(nullptr, dynamic_cast<NetPeerMemory*>(peer));
    ASSERT_EQ(NET_STARTED, peer->Startup(2, 6000));
    char text[32];
    peer->GetMyBoundAddress().ToString(true, text, sizeof(text));
    EXPECT_STREQ("10.1.2.3|6000", text);
    // Same host address and same port as the first peer, so Startup must refuse it.
    NetPeer* second = NetPeerGetInstance();
    EXPECT_EQ(NET_SOCKET_PORT_ALREADY_IN_USE, second->Startup(2, 6000));
    // Both peers go before the network they were made on, which is a local of this test.
    NetPeerDestroyInstance(second);
    NetPeerDestroyInstance(peer);
}

// Searches everything the debug log holds, not just what the calling test wrote, so look for text
// that is particular to the test.
bool LogHas(const std::string& text)
{
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) return true;
    return false;
}

TEST(NatPunchthroughClient, NotesGoToTheLogAfterTheDebugInterfacesName)
{
    NetTestMemoryWorld world;
    Trio n = MakeTrio(world);
    // Declared after the world, so they are destroyed before its peers. That is why both clients
    // are set back to nullptr at the end.
    MpSystemNPCDebugInterface named("Lobby"), nameless(nullptr);
    n.a->nat->SetDebugInterface(&named);
    n.t->nat->SetDebugInterface(&nameless);
    Peer& other = world.Add("other");
    world.Link(other, *n.a);
    // Comes from a peer that is not the facilitator, so it must be dropped, and the drop noted
    // with the sender's address.
    SendControl(world, other, *n.a, Order(*n.t, 0x5555));
    ASSERT_TRUE(n.a->nat->OpenNAT(n.t->guid, n.f->address));
    world.Next(*n.a);
    world.Next(*n.t);
    char other_address[32];
    other.address.ToString(true, other_address, sizeof(other_address), ':');
    EXPECT_TRUE(LogHas(std::string("Lobby > : Dropped a punch-through message from ") + other_address +
                       ", which is not the facilitator"));
    EXPECT_TRUE(LogHas("Lobby > : Punch-through to "));
    char a_guid[24];
    n.a->guid.ToString(a_guid, sizeof(a_guid));
    EXPECT_TRUE(LogHas(std::string("Punching through to ") + a_guid));
    // Together with the check above: t's note is there, but with no name and no separator in front
    // of it.
    EXPECT_FALSE(LogHas(std::string(": Punching through to ") + a_guid));
    n.a->nat->SetDebugInterface(nullptr);
    n.t->nat->SetDebugInterface(nullptr);
}

TEST(NetMemoryNetwork, RealClockServesThreads)
{
    NetMemoryOptions options;
    options.latencyMs = 1;
    NetMemoryNetwork network(options);
    network.StartRealClock();
    // Declared after the network, so both peers are destroyed before it.
    NetPeerMemory server(&network), client(&network);
    ASSERT_EQ(NET_STARTED, server.Startup(2, 0));
    server.SetMaximumIncomingConnections(2);
    ASSERT_EQ(NET_STARTED, client.Startup(2, 0));
    // Port 0 let the server take a free port, so the real one is read back from it.
    ASSERT_EQ(NET_CONNECTION_ATTEMPT_STARTED, client.Connect("127.0.0.1", server.GetMyBoundAddress().port));
    NetPacket* packet = nullptr;
    // Only a guard for a slow machine, as the loop stops at the first packet. The server is never
    // polled, so the network has to carry the connection through by itself.
    const double end = RealNow() + 60.0;
    while (!packet && RealNow() < end)
    {
        packet = client.Receive();
        if (!packet) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(nullptr, packet);
    EXPECT_EQ(NET_ID_CONNECTION_REQUEST_ACCEPTED, packet->data[0]);
    client.DeallocatePacket(packet);
}
} // namespace
