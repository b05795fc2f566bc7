// The ENet peer transport on 127.0.0.1: connection events with their GUIDs and
// addresses, refusals, deadlines, large and many messages, closing and losing
// connections, and what a peer that does not follow the protocol can do.
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ConnectFlood.h"
#include "NetPeerEnet.h"

namespace
{
// Times short enough for tests and long enough for a busy machine; the
// scenarios that wait for a loss or a missing hello shorten theirs.
NetPeerEnetOptions TestOptions(int dead_ms = 3000, int hello_ms = 2000)
{
    NetPeerEnetOptions options;
    options.pollMs = 5;
    options.deadMs = dead_ms;
    options.helloMs = hello_ms;
    return options;
}
const NetPeerEnetOptions kQuickLoss = TestOptions(600);
const NetPeerEnetOptions kQuickHello = TestOptions(3000, 400);

double Now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct Peer
{
    std::unique_ptr<NetPeerEnet> net;
    EngUInt16 port = 0;
    NetGUID guid = NET_UNASSIGNED_GUID;
};

Peer MakePeer(unsigned max_connections = 4, unsigned max_incoming = 4,
              const NetPeerEnetOptions& options = TestOptions())
{
    Peer peer;
    peer.net.reset(new NetPeerEnet(options));
    EXPECT_EQ(NET_STARTED, peer.net->Startup(max_connections, 0, "127.0.0.1"));
    peer.net->SetMaximumIncomingConnections(max_incoming);
    peer.port = peer.net->GetMyBoundAddress().port;
    peer.guid = peer.net->GetMyGUID();
    return peer;
}

// A port where nothing answers: a peer's, after it has stopped.
EngUInt16 DeadPort()
{
    Peer gone = MakePeer();
    EngUInt16 port = gone.port;
    gone.net->Shutdown(0);
    return port;
}

struct Received
{
    std::vector<unsigned char> data;
    NetGUID guid = NET_UNASSIGNED_GUID;
    NetSystemAddress address = NET_UNASSIGNED_SYSTEM_ADDRESS;
    int id() const { return data.empty() ? -1 : data[0]; }
};

NetPacket* NextPacket(NetPeer* net, double timeout = 60.0)
{
    double end = Now() + timeout;
    while (Now() <= end)
    {
        if (NetPacket* packet = net->Receive()) return packet;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return nullptr;
}

// Waits for the next packet; id -1 when none came in time (a minute: the
// peers' threads may be slow to run on a busy machine).
Received Next(NetPeer* net, double timeout = 60.0)
{
    Received out;
    double end = Now() + timeout;
    while (true)
    {
        NetPacket* packet = net->Receive();
        if (packet)
        {
            out.data.assign(packet->data, packet->data + packet->length);
            out.guid = packet->guid;
            out.address = packet->systemAddress;
            net->DeallocatePacket(packet);
            return out;
        }
        if (Now() > end) return out;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

NetSystemAddress Loopback(EngUInt16 port)
{
    NetSystemAddress address;
    address.FromString("127.0.0.1", port);
    return address;
}

// Connects client to server and takes both sides' events.
void Link(Peer& client, Peer& server)
{
    ASSERT_EQ(NET_CONNECTION_ATTEMPT_STARTED, client.net->Connect("127.0.0.1", server.port));
    ASSERT_EQ(NET_ID_CONNECTION_REQUEST_ACCEPTED, Next(client.net.get()).id());
    ASSERT_EQ(NET_ID_NEW_INCOMING_CONNECTION, Next(server.net.get()).id());
}

std::vector<unsigned char> Message(size_t size, unsigned seed)
{
    std::vector<unsigned char> data(size);
    std::mt19937 random(seed);
    for (auto& byte : data)
        byte = (unsigned char)random();
    data[0] = 200;
    return data;
}

bool SendTo(Peer& from, const Peer& to, const std::vector<unsigned char>& data,
            _NetReliability reliability = NET_RELIABLE_ORDERED)
{
    return from.net->Send(data.data(), (unsigned)data.size(), reliability, NetAddressOrGUID(to.guid));
}

struct Scenario
{
    const char* name;
    std::function<void()> run;
};

const Scenario kScenarios[] = {
    {"ConnectReportsBothSidesWithGuidAndAddress",
     []
     {
         Peer server = MakePeer(), client = MakePeer();
         ASSERT_EQ(NET_CONNECTION_ATTEMPT_STARTED, client.net->Connect("127.0.0.1", server.port));
         Received accepted = Next(client.net.get());
         Received incoming = Next(server.net.get());
         ASSERT_EQ(NET_ID_CONNECTION_REQUEST_ACCEPTED, accepted.id());
         EXPECT_EQ(server.guid, accepted.guid);
         EXPECT_EQ(Loopback(server.port), accepted.address);
         ASSERT_EQ(NET_ID_NEW_INCOMING_CONNECTION, incoming.id());
         EXPECT_EQ(client.guid, incoming.guid);
         EXPECT_EQ(Loopback(client.port), incoming.address);

         EXPECT_EQ(NET_IS_CONNECTED, client.net->GetConnectionState(NetAddressOrGUID(server.guid)));
         EXPECT_EQ(NET_IS_CONNECTED, server.net->GetConnectionState(NetAddressOrGUID(Loopback(client.port))));
         NetGUID connected[4];
         ASSERT_EQ(1, server.net->GetConnectedGUIDs(connected, 4));
         EXPECT_EQ(client.guid, connected[0]);
         EXPECT_EQ(Loopback(client.port), server.net->GetSystemAddressFromGuid(client.guid));
         EXPECT_EQ(client.guid, server.net->GetGuidFromSystemAddress(Loopback(client.port)));
         EXPECT_EQ(server.net->GetMyBoundAddress(), server.net->GetSystemAddressFromGuid(server.guid));
     }},
    {"SecondConnectIsInProgressThenAlreadyConnected",
     []
     {
         // The attempt goes to a port where nothing answers yet, so that a
         // quick answer cannot end it between the two calls; the server comes
         // up on that port afterwards, and the attempt's repeats reach it.
         Peer client = MakePeer();
         Peer server;
         server.port = DeadPort();
         ASSERT_EQ(NET_CONNECTION_ATTEMPT_STARTED, client.net->Connect("127.0.0.1", server.port));
         EXPECT_EQ(NET_CONNECTION_ATTEMPT_ALREADY_IN_PROGRESS, client.net->Connect("127.0.0.1", server.port));
         EXPECT_EQ(NET_IS_CONNECTING, client.net->GetConnectionState(NetAddressOrGUID(Loopback(server.port))));
         server.net.reset(new NetPeerEnet(TestOptions()));
         ASSERT_EQ(NET_STARTED, server.net->Startup(4, server.port, "127.0.0.1"));
         server.net->SetMaximumIncomingConnections(4);
         ASSERT_EQ(NET_ID_CONNECTION_REQUEST_ACCEPTED, Next(client.net.get()).id());
         EXPECT_EQ(NET_ALREADY_CONNECTED_TO_ENDPOINT, client.net->Connect("127.0.0.1", server.port));
         EXPECT_EQ(NET_INVALID_PARAMETER, client.net->Connect("127.0.0.1", 0));
         EXPECT_EQ(NET_ID_NEW_INCOMING_CONNECTION, Next(server.net.get()).id());
         EXPECT_EQ(nullptr, server.net->Receive());
     }},
    {"NothingListeningFailsWhenTheAttemptsAreSpent",
     []
     {
         // Two attempts half a second apart, against the default twelve
         // started before them: the two fail first, however slow the machine.
         Peer client = MakePeer();
         EngUInt16 port = DeadPort(), slower = DeadPort();
         double start = Now();
         ASSERT_EQ(NET_CONNECTION_ATTEMPT_STARTED, client.net->Connect("127.0.0.1", slower));
         ASSERT_EQ(NET_CONNECTION_ATTEMPT_STARTED, client.net->Connect("127.0.0.1", port, 2, 500));
         Received failed = Next(client.net.get());
         double took = Now() - start;
         ASSERT_EQ(NET_ID_CONNECTION_ATTEMPT_FAILED, failed.id());
         EXPECT_EQ(Loopback(port), failed.address);
         EXPECT_GE(took, 0.95);
         EXPECT_EQ(NET_IS_NOT_CONNECTED, client.net->GetConnectionState(NetAddressOrGUID(Loopback(port))));
         EXPECT_EQ(NET_IS_CONNECTING, client.net->GetConnectionState(NetAddressOrGUID(Loopback(slower))));
         Received later = Next(client.net.get());
         ASSERT_EQ(NET_ID_CONNECTION_ATTEMPT_FAILED, later.id());
         EXPECT_EQ(Loopback(slower), later.address);
     }},
    {"FullHostRefusesAtOnceAndReportsNothing",
     []
     {
         Peer server = MakePeer(4, 1), first = MakePeer(), second = MakePeer();
         Link(first, server);
         // Only the server's answer makes this event: an attempt that runs
         // out (after its six seconds) fails with 17.
         ASSERT_EQ(NET_CONNECTION_ATTEMPT_STARTED, second.net->Connect("127.0.0.1", server.port));
         Received refused = Next(second.net.get());
         EXPECT_EQ(NET_ID_NO_FREE_INCOMING_CONNECTIONS, refused.id());
         EXPECT_EQ(Loopback(server.port), refused.address);
         EXPECT_EQ(nullptr, server.net->Receive());
         EXPECT_EQ(nullptr, second.net->Receive());
     }},
    {"PeerWithEveryConnectionInUseRefusesIncoming",
     []
     {
         // One connection in all, taken by its own outgoing one.
         Peer busy = MakePeer(1, 4), other = MakePeer(), caller = MakePeer();
         Link(busy, other);
         EXPECT_EQ(NET_INVALID_PARAMETER, busy.net->Connect("127.0.0.1", caller.port));
         ASSERT_EQ(NET_CONNECTION_ATTEMPT_STARTED, caller.net->Connect("127.0.0.1", busy.port));
         EXPECT_EQ(NET_ID_NO_FREE_INCOMING_CONNECTIONS, Next(caller.net.get()).id());
         EXPECT_EQ(nullptr, busy.net->Receive());
     }},
    {"CancelledAttemptReportsNothing",
     []
     {
         Peer client = MakePeer();
         EngUInt16 cancelled = DeadPort(), other = DeadPort();
         ASSERT_EQ(NET_CONNECTION_ATTEMPT_STARTED, client.net->Connect("127.0.0.1", cancelled, 2, 400));
         client.net->CancelConnectionAttempt(Loopback(cancelled));
         EXPECT_EQ(NET_IS_NOT_CONNECTED, client.net->GetConnectionState(NetAddressOrGUID(Loopback(cancelled))));
         // A later attempt's failure comes after the cancelled one's would have.
         ASSERT_EQ(NET_CONNECTION_ATTEMPT_STARTED, client.net->Connect("127.0.0.1", other, 2, 500));
         Received failed = Next(client.net.get());
         ASSERT_EQ(NET_ID_CONNECTION_ATTEMPT_FAILED, failed.id());
         EXPECT_EQ(Loopback(other), failed.address);
         EXPECT_EQ(nullptr, client.net->Receive());
     }},
    {"LargeMessagesArriveWholeBothWays",
     []
     {
         Peer server = MakePeer(), client = MakePeer();
         Link(client, server);
         std::vector<unsigned char> up = Message(300000, 1), down = Message(300000, 2), small = Message(40, 3);
         // Unreliable messages may be dropped once ENet throttles a busy
         // connection; on a quiet one they arrive.
         ASSERT_TRUE(SendTo(client, server, small, NET_UNRELIABLE));
         EXPECT_TRUE(Next(server.net.get()).data == small);
         ASSERT_TRUE(SendTo(client, server, up));
         ASSERT_TRUE(SendTo(server, client, down));
         Received at_server = Next(server.net.get());
         EXPECT_TRUE(at_server.data == up);
         EXPECT_EQ(client.guid, at_server.guid);
         EXPECT_TRUE(Next(client.net.get()).data == down);
     }},
    {"CloseWithNoticeDeliversWhatWasSentThenTheNotice",
     []
     {
         Peer server = MakePeer(), client = MakePeer();
         Link(client, server);
         std::vector<unsigned char> last = Message(300000, 4);
         ASSERT_TRUE(SendTo(client, server, last));
         client.net->CloseConnection(NetAddressOrGUID(server.guid), true);
         EXPECT_FALSE(SendTo(client, server, last));
         EXPECT_TRUE(Next(server.net.get()).data == last);
         Received notice = Next(server.net.get());
         EXPECT_EQ(NET_ID_DISCONNECTION_NOTIFICATION, notice.id());
         EXPECT_EQ(client.guid, notice.guid);
         EXPECT_EQ(nullptr, client.net->Receive());
         NetGUID connected[4];
         EXPECT_EQ(0, server.net->GetConnectedGUIDs(connected, 4));
     }},
    {"ShutdownWithABlockGivesEveryPeerNotice",
     []
     {
         Peer server = MakePeer(), one = MakePeer(), two = MakePeer();
         Link(one, server);
         Link(two, server);
         server.net->Shutdown(1000);
         EXPECT_FALSE(server.net->IsActive());
         for (Peer* client : {&one, &two})
         {
             Received notice = Next(client->net.get());
             EXPECT_EQ(NET_ID_DISCONNECTION_NOTIFICATION, notice.id());
             EXPECT_EQ(server.guid, notice.guid);
         }
         EXPECT_EQ(nullptr, server.net->Receive());
     }},
    {"ManySmallMessagesKeepEachSendersOrder",
     []
     {
         Peer server = MakePeer(), client = MakePeer();
         Link(client, server);
         const int per_thread = 10000;
         auto sender = [&](unsigned char thread_id)
         {
             for (int i = 0; i < per_thread; i++)
             {
                 unsigned char message[6] = {150,
                                             thread_id,
                                             (unsigned char)(i >> 24),
                                             (unsigned char)(i >> 16),
                                             (unsigned char)(i >> 8),
                                             (unsigned char)i};
                 ASSERT_TRUE(
                     client.net->Send(message, sizeof(message), NET_RELIABLE_ORDERED, NetAddressOrGUID(server.guid)));
             }
         };
         std::thread one(sender, 1), two(sender, 2);
         int expected[3] = {0, 0, 0};
         for (int got = 0; got < 2 * per_thread; got++)
         {
             Received message = Next(server.net.get());
             ASSERT_EQ(6u, message.data.size()) << "after " << got;
             int thread_id = message.data[1];
             int seq = (message.data[2] << 24) | (message.data[3] << 16) | (message.data[4] << 8) | message.data[5];
             ASSERT_TRUE(thread_id == 1 || thread_id == 2);
             ASSERT_EQ(expected[thread_id], seq);
             expected[thread_id]++;
         }
         one.join();
         two.join();
     }},
    {"ReceiverThatFallsEightMegabytesBehindDropsTheConnection",
     []
     {
         Peer server = MakePeer(), client = MakePeer();
         Link(client, server);
         std::vector<unsigned char> largest = Message(NET_MAX_MESSAGE_SIZE, 8);
         for (int i = 0; i < 9; i++)
             ASSERT_TRUE(SendTo(client, server, largest));
         // Nothing is read on the server meanwhile: the ninth megabyte is one too many.
         Received lost = Next(client.net.get());
         EXPECT_EQ(NET_ID_CONNECTION_LOST, lost.id());
         for (int i = 0; i < 8; i++)
             ASSERT_TRUE(Next(server.net.get()).data == largest) << i;
         EXPECT_EQ(NET_ID_CONNECTION_LOST, Next(server.net.get()).id());
         EXPECT_EQ(nullptr, server.net->Receive());
     }},
    {"DestroyedPeerIsLost",
     []
     {
         Peer server = MakePeer(4, 4, kQuickLoss), client = MakePeer();
         Link(client, server);
         client.net.reset();
         Received lost = Next(server.net.get());
         EXPECT_EQ(NET_ID_CONNECTION_LOST, lost.id());
         EXPECT_EQ(client.guid, lost.guid);
     }},
    {"HungPeerIsLost",
     []
     {
         Peer server = MakePeer(4, 4, kQuickLoss), client = MakePeer();
         Link(client, server);
         client.net->PauseServiceForTests(true);
         Received lost = Next(server.net.get());
         EXPECT_EQ(NET_ID_CONNECTION_LOST, lost.id());
         EXPECT_EQ(client.guid, lost.guid);
         EXPECT_EQ(NET_IS_NOT_CONNECTED, server.net->GetConnectionState(NetAddressOrGUID(client.guid)));
     }},
    {"PushBackAtHeadAndTail",
     []
     {
         Peer server = MakePeer(), client = MakePeer();
         Link(client, server);
         for (unsigned char n = 0; n < 3; n++)
         {
             unsigned char message[2] = {140, n};
             ASSERT_TRUE(client.net->Send(message, 2, NET_RELIABLE_ORDERED, NetAddressOrGUID(server.guid)));
         }
         NetPacket* held[3];
         for (int i = 0; i < 3; i++)
         {
             held[i] = NextPacket(server.net.get());
             ASSERT_NE(nullptr, held[i]);
             ASSERT_EQ(i, held[i]->data[1]);
         }
         server.net->PushBackPacket(held[0], false);
         server.net->PushBackPacket(held[1], false);
         server.net->PushBackPacket(held[2], true); // 2 0 1
         NetPacket* head = server.net->Receive();
         ASSERT_EQ(held[2], head);
         server.net->PushBackPacket(head, false); // 0 1 2
         std::string order;
         for (int i = 0; i < 3; i++)
             order += (char)('0' + Next(server.net.get()).data[1]);
         EXPECT_EQ("012", order);
     }},
    {"SendRefusesWhatTheTransportMustNotCarry",
     []
     {
         Peer server = MakePeer(), client = MakePeer(), stranger = MakePeer();
         Link(client, server);
         unsigned char forged[2] = {NET_ID_DISCONNECTION_NOTIFICATION, 0};
         EXPECT_FALSE(client.net->Send(forged, 2, NET_RELIABLE_ORDERED, NetAddressOrGUID(server.guid)));
         forged[0] = 133;
         EXPECT_FALSE(client.net->Send(forged, 2, NET_RELIABLE_ORDERED, NetAddressOrGUID(server.guid)));
         std::vector<unsigned char> too_big(NET_MAX_MESSAGE_SIZE + 1, 200);
         EXPECT_FALSE(SendTo(client, server, too_big));
         std::vector<unsigned char> fine = Message(10, 5);
         EXPECT_FALSE(SendTo(client, stranger, fine));
         EXPECT_FALSE(client.net->Send(fine.data(), 10, NET_UNRELIABLE, NetAddressOrGUID(Loopback(stranger.port))));
         EXPECT_FALSE(client.net->Send(fine.data(), 0, NET_RELIABLE_ORDERED, NetAddressOrGUID(server.guid)));
         // The only message that arrives is the one allowed.
         ASSERT_TRUE(client.net->Send(fine.data(), 10, NET_RELIABLE_ORDERED, NetAddressOrGUID(Loopback(server.port))));
         EXPECT_TRUE(Next(server.net.get()).data == fine);
         EXPECT_EQ(nullptr, server.net->Receive());
         EXPECT_EQ(nullptr, stranger.net->Receive());
     }},
};

void PrintTo(const Scenario& scenario, std::ostream* out)
{
    *out << scenario.name;
}

class NetPeerEnetScenario : public testing::TestWithParam<Scenario>
{
};

TEST_P(NetPeerEnetScenario, Runs)
{
    GetParam().run();
}

INSTANTIATE_TEST_SUITE_P(Loopback, NetPeerEnetScenario, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

TEST(NetPeerEnet, StartupResults)
{
    NetPeerEnet net(TestOptions());
    EXPECT_EQ(NET_INVALID_MAX_CONNECTIONS, net.Startup(0, 0, "127.0.0.1"));
    EXPECT_EQ(NET_INVALID_PARAMETER, net.Connect("127.0.0.1", 5000));
    ASSERT_EQ(NET_STARTED, net.Startup(2, 0, "127.0.0.1"));
    EXPECT_EQ(NET_ALREADY_STARTED, net.Startup(2, 0, "127.0.0.1"));
    NetPeerEnet other(TestOptions());
    EXPECT_EQ(NET_SOCKET_PORT_ALREADY_IN_USE, other.Startup(2, net.GetMyBoundAddress().port, "127.0.0.1"));
    EXPECT_NE(net.GetMyGUID(), other.GetMyGUID());
    NetGUID guid = net.GetMyGUID();
    EXPECT_NE(0u, guid.g);
    EXPECT_NE(~(uint64_t)0, guid.g);
}

// A peer's ENet table is sized by its own connections (as many again for
// attempts, at least 16 more), not ENet's 4,095 slots: ENet walks every slot
// on each service call, so a table of two players would otherwise pay for
// thousands. The game's hosts: a direct game (16), the lobby's peer that goes
// on to host the table's game (64).
TEST(NetPeerEnet, AHostsEnetTableIsAsSmallAsItsConnections)
{
    const struct
    {
        unsigned connections;
        size_t slots;
    } cases[] = {{1, 17}, {2, 18}, {16, 32}, {64, 128}, {3000, 4095}};
    for (const auto& c : cases)
    {
        NetPeerEnet net(TestOptions());
        EXPECT_EQ(0u, net.EnetSlots());
        ASSERT_EQ(NET_STARTED, net.Startup(c.connections, 0, "127.0.0.1")) << c.connections;
        EXPECT_EQ(c.slots, net.EnetSlots()) << c.connections << " connections";
    }
}

// A connected peer with nothing to do waits on its socket for what ENet has
// due next (the ping to a quiet peer, a quarter of the silence allowed after
// it last heard from it), not for a tick of the poll; a message a caller sends sets its timer
// for the message's resend, a connection to make wakes it at once, and what
// arrives for the owner calls the owner's waker.
TEST(NetPeerEnet, AtRestTheServiceWaitsForWhatIsDueAndWakesForWhatItIsHanded)
{
    auto until = [](const std::function<bool()>& done)
    {
        const double end = Now() + 60.0;
        while (Now() < end)
        {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    Peer a = MakePeer(), b = MakePeer(), c = MakePeer();
    std::atomic<int> arrivals{0};
    b.net->SetReceiveWaker([&] { arrivals++; });
    Link(a, b);
    EXPECT_EQ(1, arrivals.load()); // the new connection

    // The poll's 5 ms are long gone, and so are ENet's pings every 0.5 s (a
    // rest then never passes 501 ms); the rest never passes the next ping.
    ASSERT_TRUE(until([&] { return a.net->LastServiceWaitMs() >= 600; })) << a.net->LastServiceWaitMs();
    for (int i = 0; i < 100; i++)
    {
        EXPECT_LE(a.net->LastServiceWaitMs(), 3000 / 4 + 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // The message's resend, should its acknowledgement not come, is due
    // before the planned wake: the service's timer is set for it.
    const long long timers = a.net->ResendTimersSet();
    ASSERT_TRUE(SendTo(a, b, Message(16, 1)));
    EXPECT_EQ(a.net->ResendTimersSet(), timers + 1);
    EXPECT_EQ(200, Next(b.net.get()).id());
    EXPECT_EQ(2, arrivals.load());

    // A peer without connections rests seconds at a time until it is asked to connect.
    ASSERT_TRUE(until([&] { return c.net->LastServiceWaitMs() >= 1000; })) << c.net->LastServiceWaitMs();
    const long long c_wakes = c.net->ServiceWakes();
    Link(c, b);
    // The answer to the request can reach the socket before the waker is
    // signalled, and the pass it wakes then serves the connection; the wake
    // is counted at the next pass.
    EXPECT_TRUE(until([&] { return c.net->ServiceWakes() > c_wakes; })) << c.net->ServiceWakes();

    b.net->SetReceiveWaker(nullptr);
    ASSERT_TRUE(SendTo(a, b, Message(16, 2)));
    EXPECT_EQ(200, Next(b.net.get()).id());
    EXPECT_EQ(3, arrivals.load());
}

// A receiver that calls Receive() in a loop is handed what reaches the socket
// by its own call, not when the resting service thread has been woken and
// run: here that thread is held, as one the system has not run yet, and the
// owners' calls alone make a connection and carry messages both ways.
TEST(NetPeerEnet, AReceiverPollingARestingPeerTakesWhatArrivesWithoutItsServiceThread)
{
    Peer a = MakePeer(), b = MakePeer(), c = MakePeer();
    Link(a, b);
    const double end = Now() + 60.0;
    while (b.net->LastServiceWaitMs() < 100 && Now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(b.net->LastServiceWaitMs(), 100);
    b.net->HoldServiceThreadForTests(true);
    const long long taken = b.net->TakenByCallers();

    ASSERT_TRUE(SendTo(a, b, Message(16, 1)));
    EXPECT_EQ(Message(16, 1), Next(b.net.get()).data);
    EXPECT_GT(b.net->TakenByCallers(), taken);
    ASSERT_TRUE(SendTo(b, a, Message(16, 2)));
    EXPECT_EQ(Message(16, 2), Next(a.net.get()).data);

    // A connection to the held peer: its hello goes as its owner polls.
    ASSERT_EQ(NET_CONNECTION_ATTEMPT_STARTED, c.net->Connect("127.0.0.1", b.port));
    Received accepted, incoming;
    while ((accepted.id() < 0 || incoming.id() < 0) && Now() < end + 60.0)
    {
        if (accepted.id() < 0) accepted = Next(c.net.get(), 0);
        if (incoming.id() < 0) incoming = Next(b.net.get(), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(NET_ID_CONNECTION_REQUEST_ACCEPTED, accepted.id());
    EXPECT_EQ(NET_ID_NEW_INCOMING_CONNECTION, incoming.id());
    EXPECT_EQ(c.guid, incoming.guid);

    b.net->HoldServiceThreadForTests(false);
    ASSERT_TRUE(SendTo(c, b, Message(16, 3)));
    EXPECT_EQ(Message(16, 3), Next(b.net.get()).data);
}

TEST(NetPeer, AddressTextsAndTheLanTest)
{
    struct Case
    {
        const char* text;
        bool parses;
        bool lan;
    } cases[] = {{"10.0.0.1", true, true},    {"172.16.0.1", true, true},  {"172.31.255.1", true, true},
                 {"172.32.0.1", true, false}, {"192.168.1.1", true, true}, {"192.169.1.1", true, false},
                 {"127.0.0.1", true, true},   {"169.254.3.4", true, true}, {"8.8.8.8", true, false},
                 {"1.2.3", false, false},     {"1.2.3.256", false, false}, {"host.example", false, false},
                 {"", false, false}};
    for (const Case& c : cases)
    {
        NetSystemAddress address = NET_UNASSIGNED_SYSTEM_ADDRESS;
        EXPECT_EQ(c.parses, address.FromString(c.text, 6000)) << c.text;
        if (!c.parses)
        {
            EXPECT_EQ(NET_UNASSIGNED_SYSTEM_ADDRESS, address) << c.text;
            continue;
        }
        EXPECT_EQ(c.lan, address.IsLANAddress()) << c.text;
        char text[32];
        address.ToString(false, text, sizeof(text));
        EXPECT_STREQ(c.text, text);
        address.ToString(true, text, sizeof(text), '|');
        EXPECT_EQ(std::string(c.text) + "|6000", text);
    }
}

TEST(NetPeer, HelloIsReadOnlyWhenWellFormed)
{
    NetGUID guid = {0x8877665544332211ull, 0};
    unsigned char hello[NET_HELLO_SIZE + 1];
    NetPeerWriteHello(guid, hello);
    EXPECT_EQ(0x88, hello[3]); // big-endian
    NetGUID read = NET_UNASSIGNED_GUID;
    ASSERT_TRUE(NetPeerReadHello(hello, NET_HELLO_SIZE, &read));
    EXPECT_EQ(guid, read);
    EXPECT_FALSE(NetPeerReadHello(hello, NET_HELLO_SIZE - 1, &read));
    EXPECT_FALSE(NetPeerReadHello(hello, NET_HELLO_SIZE + 1, &read));
    EXPECT_FALSE(NetPeerReadHello(nullptr, NET_HELLO_SIZE, &read));
    for (int byte : {0, 1, 2})
    {
        unsigned char changed[NET_HELLO_SIZE];
        memcpy(changed, hello, NET_HELLO_SIZE);
        changed[byte] ^= 0x40;
        EXPECT_FALSE(NetPeerReadHello(changed, NET_HELLO_SIZE, &read)) << byte;
    }
}

// A client of plain ENet, speaking the protocol only as far as a test wants.
class BareClient
{
  public:
    explicit BareClient(EngUInt16 server_port)
    {
        ENetAddress bind;
        enet_address_set_host_ip(&bind, "127.0.0.1");
        bind.port = 0;
        host = enet_host_create(&bind, 1, 1, 0, 0);
        ENetAddress target;
        enet_address_set_host_ip(&target, "127.0.0.1");
        target.port = server_port;
        peer = enet_host_connect(host, &target, 1, 0);
    }
    ~BareClient() { enet_host_destroy(host); }

    // Serves the host until an event of the type comes; false when none in time.
    bool WaitFor(ENetEventType type, double timeout, enet_uint32* data = nullptr)
    {
        double end = Now() + timeout;
        while (Now() < end)
        {
            ENetEvent event;
            if (enet_host_service(host, &event, 5) > 0)
            {
                if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
                if (event.type == type)
                {
                    if (data) *data = event.data;
                    return true;
                }
            }
        }
        return false;
    }
    void Send(const std::vector<unsigned char>& data)
    {
        enet_peer_send(peer, 0, enet_packet_create(data.data(), data.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(host);
    }
    void SendHello(uint64_t guid)
    {
        NetGUID value = {guid, 0};
        unsigned char hello[NET_HELLO_SIZE];
        NetPeerWriteHello(value, hello);
        Send(std::vector<unsigned char>(hello, hello + NET_HELLO_SIZE));
    }

    ENetHost* host;
    ENetPeer* peer;
};

TEST(NetPeerEnetBareClient, WithoutHelloIsDroppedAfterTheHelloTime)
{
    Peer server = MakePeer(4, 4, kQuickHello);
    BareClient bare(server.port);
    ASSERT_TRUE(bare.WaitFor(ENET_EVENT_TYPE_CONNECT, 60.0));
    double connected = Now();
    enet_uint32 reason = 0;
    ASSERT_TRUE(bare.WaitFor(ENET_EVENT_TYPE_DISCONNECT, 60.0, &reason));
    EXPECT_EQ((enet_uint32)NET_CLOSE_NO_HELLO, reason);
    EXPECT_GE(Now() - connected, 0.3);
    EXPECT_EQ(nullptr, server.net->Receive());
}

TEST(NetPeerEnetBareClient, OwnOrConnectedGuidIsRefused)
{
    Peer server = MakePeer(), client = MakePeer();
    Link(client, server);
    for (uint64_t guid : {client.guid.g, server.guid.g})
    {
        BareClient bare(server.port);
        ASSERT_TRUE(bare.WaitFor(ENET_EVENT_TYPE_CONNECT, 60.0));
        bare.SendHello(guid);
        enet_uint32 reason = 0;
        ASSERT_TRUE(bare.WaitFor(ENET_EVENT_TYPE_DISCONNECT, 60.0, &reason));
        EXPECT_EQ((enet_uint32)NET_CLOSE_GUID, reason);
    }
    EXPECT_EQ(nullptr, server.net->Receive());
    NetGUID connected[4];
    ASSERT_EQ(1, server.net->GetConnectedGUIDs(connected, 4));
    EXPECT_EQ(client.guid, connected[0]);
}

TEST(NetPeerEnetBareClient, DataBeforeHelloAndForgedEventsAreDropped)
{
    Peer server = MakePeer();
    BareClient bare(server.port);
    ASSERT_TRUE(bare.WaitFor(ENET_EVENT_TYPE_CONNECT, 60.0));
    bare.Send({200, 'e', 'a', 'r', 'l', 'y'});
    bare.SendHello(0x0102030405060708ull);
    for (unsigned char forged :
         std::initializer_list<unsigned char>{NET_ID_NEW_INCOMING_CONNECTION, NET_ID_DISCONNECTION_NOTIFICATION,
                                              NET_ID_CONNECTION_REQUEST_ACCEPTED, NET_ID_CONNECTION_LOST, 133})
        bare.Send({forged, 1, 2, 3});
    bare.Send({NET_CONTROL_BYTE, 99, 1});
    bare.Send({NET_CONTROL_BYTE});
    bare.Send({200, 'o', 'k'});
    Received incoming = Next(server.net.get());
    ASSERT_EQ(NET_ID_NEW_INCOMING_CONNECTION, incoming.id());
    EXPECT_EQ(0x0102030405060708ull, incoming.guid.g);
    Received message = Next(server.net.get());
    EXPECT_EQ((std::vector<unsigned char>{200, 'o', 'k'}), message.data);
    EXPECT_EQ(0x0102030405060708ull, message.guid.g);
    EXPECT_EQ(nullptr, server.net->Receive());
}

TEST(NetPeerEnetBareClient, JunkDatagramsChangeNothing)
{
    Peer server = MakePeer(), client = MakePeer();
    Link(client, server);
    ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ASSERT_NE(ENET_SOCKET_NULL, socket);
    ENetAddress target;
    enet_address_set_host_ip(&target, "127.0.0.1");
    target.port = server.port;
    std::vector<unsigned char> junk = Message(5000, 6);
    for (size_t size : {(size_t)5000, (size_t)600, (size_t)29, (size_t)3})
    {
        junk[0] = junk[1] = size == 29 ? 0xFF : junk[0]; // one that looks like a probe
        ENetBuffer buffer = {junk.data(), size};
        EXPECT_EQ((int)size, enet_socket_send(socket, &target, &buffer, 1));
    }
    enet_socket_destroy(socket);
    std::vector<unsigned char> after = Message(20, 7);
    ASSERT_TRUE(SendTo(client, server, after));
    ASSERT_TRUE(SendTo(server, client, after));
    EXPECT_TRUE(Next(server.net.get()).data == after);
    EXPECT_TRUE(Next(client.net.get()).data == after);
    EXPECT_EQ(NET_IS_CONNECTED, server.net->GetConnectionState(NetAddressOrGUID(client.guid)));
    EXPECT_EQ(nullptr, server.net->Receive());
}
// A plug-in that keeps the refusals it hears of.
class RefusalRecorder : public NetPeerPlugin
{
  public:
    void OnConnectionRefused(NetPeer* peer, const NetSystemAddress& from, _NetRefusal why) override
    {
        (void)peer;
        std::lock_guard<std::mutex> guard(m_lock);
        m_heard.push_back({from, why});
    }
    // Waits for the first refusal; why 0 when none came within a minute.
    std::pair<NetSystemAddress, int> First()
    {
        const double end = Now() + 60.0;
        while (Now() < end)
        {
            {
                std::lock_guard<std::mutex> guard(m_lock);
                if (!m_heard.empty()) return {m_heard[0].first, (int)m_heard[0].second};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return {NET_UNASSIGNED_SYSTEM_ADDRESS, 0};
    }

  private:
    std::mutex m_lock;
    std::vector<std::pair<NetSystemAddress, _NetRefusal>> m_heard;
};

TEST(NetPeerEnetBareClient, TheLimitOfAnAddressCountsConnectionsNotRequestsAndRefusesWithAReason)
{
    Peer server = MakePeer();
    server.net->SetMaximumConnectionsPerAddress(1);
    RefusalRecorder heard;
    server.net->AttachPlugin(&heard);
    // Requests from the address that are never completed, as anyone can send
    // them in its name: they come first and do not count.
    ConnectFlood requests(server.port, 1, 4, 1000, 40);
    ASSERT_EQ("", requests.Error());
    while (requests.Running())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(40, requests.Sent());
    Peer first = MakePeer(), second = MakePeer();
    Link(first, server);
    // The address's one place is taken: the next is told so at once.
    ASSERT_EQ(NET_CONNECTION_ATTEMPT_STARTED, second.net->Connect("127.0.0.1", server.port));
    EXPECT_EQ(NET_ID_NO_FREE_INCOMING_CONNECTIONS, Next(second.net.get()).id());
    const std::pair<NetSystemAddress, int> refusal = heard.First();
    EXPECT_EQ(NET_REFUSED_ADDRESS_LIMIT, refusal.second);
    EXPECT_EQ(Loopback(second.port), refusal.first);
    EXPECT_EQ(nullptr, server.net->Receive());
    server.net->DetachPlugin(&heard);
}
} // namespace
