// Direct connections by address and port: the refusals, the host's opponent
// slots as programs come, leave and crash, the client's search and its restart,
// and a real host and client on 127.0.0.1.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EngDebug.h"
#include "EngFrameHooks.h"
#include "MpClientServer.h"
#include "MpSystemGetIp.h"
#include "NetPeerEnet.h"
#include "NetPeerMemory.h"
#include "PlatClock.h"

namespace
{
// A match anywhere in the stored messages counts, however old it is, so a test that cares which
// call wrote a line clears the log with DebugResetForTests first.
bool LogHas(const std::string& text)
{
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) return true;
    return false;
}

// Each test gets an empty log and a peer layer that is set up afresh. A test that calls MpBaseExit
// itself has to set the layer up again before it ends, because TearDown exits it once more.
class MpClientServerTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        MpBaseSetup(0);
    }
    void TearDown() override
    {
        MpBaseExit();
        // The memory networks are locals of the test bodies and are gone by now. A factory left
        // installed would point at one of them and would also keep the loopback test from getting
        // real peers.
        NetPeerSetFactory(nullptr, nullptr);
    }
};

// A memory network on the fake clock with one host and any number of clients.
struct MemoryWorld
{
    // Declared first, so it is destroyed last: the host and the clients use peers that come from
    // this network.
    NetMemoryNetwork network;
    MpClientServer host{"DirectServer", 0, 1};
    std::vector<std::unique_ptr<MpClientServer>> clients;
    _MpClientServerMessageInfo info = {};

    MemoryWorld()
    {
        network.InstallFakeClock();
        network.InstallFactory("127.0.0.1");
    }
    ~MemoryWorld()
    {
        clients.clear();
        host.Exit();
    }
    // Only starts the search; the connection comes about through later polling. The reference
    // stays good as more clients are added, since the vector moves its pointers and not the
    // objects they own.
    MpClientServer& AddClient(int port = 6000)
    {
        clients.emplace_back(new MpClientServer("DirectClient", 0, 1));
        MpClientServer& client = *clients.back();
        EXPECT_TRUE(client.CreateClient(1));
        EXPECT_TRUE(client.ClientStartSearchForHost("127.0.0.1", port, 1, nullptr));
        return client;
    }
    void PollAll()
    {
        // The host may not exist yet, as in the late host test, so each side is polled only once
        // it has a peer to poll.
        if (host.IsServerOk()) host.GetAnyMessages(&info, 0);
        for (auto& client : clients)
            if (client->IsClientOk()) client->GetAnyMessages(&info, 0);
    }
    // Moves the clock on in small steps, polling everyone, until the condition
    // holds; the engine's clock, on which the search waits, moves along.
    bool RunUntil(const std::function<bool()>& done, double seconds = 30)
    {
        // Both clocks take the same 0.05 s step, so the network's timeouts and the search's
        // restart keep their relation. With a condition that is never true this simply lets the
        // given time pass.
        for (double t = 0; t < seconds; t += 0.05)
        {
            PollAll();
            if (done()) return true;
            network.Advance(0.05);
            eng_main_time = eng_main_time + 0.05;
        }
        PollAll();
        return done();
    }
    bool Connected(MpClientServer& client)
    {
        // The search result is 1 once the host is found, 0 while the search goes on and -1 when
        // there is no client or no search to ask about.
        return RunUntil([&] { return client.ClientDidSearchFindHost() == 1; });
    }
};
} // namespace

TEST_F(MpClientServerTest, RefusalsAreLoggedAndReportedByTheResults)
{
    NetMemoryNetwork network;
    MpClientServer cs("DirectClient", 0, 0);
    DebugResetForTests();
    EXPECT_EQ(-1, cs.ClientDidSearchFindHost());
    EXPECT_TRUE(LogHas("No Client"));
    EXPECT_EQ(0, cs.ServerGetNumOpponentsConnected());
    EXPECT_TRUE(LogHas("No Server"));

    network.InstallFakeClock();
    network.InstallFactory();
    ASSERT_TRUE(cs.CreateClient(1));
    DebugResetForTests();
    // The client exists now but has not been given a search, which is a different refusal from
    // having no client.
    EXPECT_EQ(-1, cs.ClientDidSearchFindHost());
    EXPECT_TRUE(LogHas("Client Not Searching"));

    // 64 characters is one more than an address may have; the 63 tried after the loop pass this
    // check.
    struct Case
    {
        std::string address;
        int port, queues;
        const char* log;
    } cases[] = {{std::string(64, '1'), 6000, 1, "Invalid Ip Address"},
                 {"", 6000, 1, "Invalid Ip Address"},
                 {"127.0.0.1", 6000, 2, "Num queues != 1"},
                 {"127.0.0.1", 70000, 1, "Invalid port 70000"},
                 {"127.0.0.1", 0, 1, "Invalid port 0"}};
    for (const Case& c : cases)
    {
        DebugResetForTests();
        EXPECT_FALSE(cs.ClientStartSearchForHost(c.address.c_str(), c.port, c.queues, nullptr)) << c.log;
        EXPECT_TRUE(LogHas(c.log)) << c.log;
        EXPECT_FALSE(cs.IsSearching());
    }
    // 63 characters are taken as an address (the transport then finds no such host).
    DebugResetForTests();
    cs.ClientStartSearchForHost(std::string(63, '1').c_str(), 6000, 1, nullptr);
    EXPECT_FALSE(LogHas("Invalid Ip Address"));

    // A second search replaces the first on the same client peer.
    ASSERT_TRUE(cs.ClientStartSearchForHost("127.0.0.1", 6000, 1, nullptr));
    // Kept to show that the second search goes on with the same peer instead of making a new one.
    NetPeer* peer = cs.GetClient()->peer;
    EXPECT_TRUE(cs.ClientStartSearchForHost("127.0.0.1", 6001, 1, nullptr));
    EXPECT_EQ(peer, cs.GetClient()->peer);
    EXPECT_TRUE(cs.IsSearching());

    // The layer is taken away while the client is still alive, so the calls below must refuse by
    // themselves.
    MpBaseExit();
    DebugResetForTests();
    EXPECT_FALSE(cs.CreateServer(1, 6001));
    EXPECT_EQ(-1, cs.ClientDidSearchFindHost());
    EXPECT_TRUE(LogHas(DebugGetResultCodeText(ENG_RESULT_NSTP)));
    // Ending without the peer layer still stops the client peer rather than leaving it running.
    cs.Exit();
    EXPECT_EQ(nullptr, cs.GetClient()->peer);
    // Pairs with the MpBaseExit in TearDown.
    MpBaseSetup(0);
}

TEST_F(MpClientServerTest, OpponentSlotsStayPackedAsProgramsComeLeaveAndCrash)
{
    MemoryWorld world;
    ASSERT_TRUE(world.host.CreateServer(1, 6000));
    MpClientServer& a = world.AddClient();
    MpClientServer& b = world.AddClient();
    MpClientServer& c = world.AddClient();
    ASSERT_TRUE(world.Connected(a) && world.Connected(b) && world.Connected(c));
    // A client can know of its connection before the host has filled the slot, so the host's count
    // is awaited separately.
    ASSERT_TRUE(world.RunUntil([&] { return world.host.ServerGetNumOpponentsConnected() == 3; }));
    // The GUIDs tell who sits in a slot after the others have moved, which the slot number cannot.
    const NetGUID guid_a = a.GetClient()->peer->GetMyGUID(), guid_c = c.GetClient()->peer->GetMyGUID();
    EXPECT_EQ(guid_a, world.host.GetOpponent(0)->guid);
    // Ten bytes are the nine characters and the closing zero, so a longer address would not match.
    EXPECT_EQ(0, memcmp(a.GetHostAddress()->ip, "127.0.0.1", 10));
    EXPECT_EQ(6000, a.GetHostAddress()->port);

    // Opponent 1 leaves with notice: 0 and 2 become 0 and 1.
    b.ClientStopSearchForHost();
    ASSERT_TRUE(world.RunUntil([&] { return world.host.ServerGetNumOpponentsConnected() == 2; }));
    EXPECT_EQ(guid_a, world.host.GetOpponent(0)->guid);
    EXPECT_EQ(guid_c, world.host.GetOpponent(1)->guid);
    EXPECT_FALSE(MpBaseIsPeerIDOk(world.host.GetOpponent(2)));
    // The number in the message is the slot the client had before the others moved down.
    EXPECT_TRUE(LogHas("MPCS (DirectServer) > [S] Client 1 has disconnected."));

    // The host closing opponent 0 frees its slot at once (it hears no notice of its own close).
    MpBasePeerID first = *world.host.GetOpponent(0);
    // The id handed over is a copy, because slot 0 itself is taken over by the next opponent
    // during the call.
    EXPECT_TRUE(world.host.DisconnectPeer(nullptr, &first, nullptr, 0));
    EXPECT_EQ(1, world.host.ServerGetNumOpponentsConnected());
    EXPECT_EQ(guid_c, world.host.GetOpponent(0)->guid);
    ASSERT_TRUE(world.RunUntil([&] { return !a.IsConnected(); }));

    // A crashed client: the host's slot is freed when the connection is lost.
    c.GetClient()->peer->Shutdown(0);
    ASSERT_TRUE(world.RunUntil([&] { return world.host.ServerGetNumOpponentsConnected() == 0; }));
    EXPECT_TRUE(LogHas("A client lost the connection."));
}

TEST_F(MpClientServerTest, TheEleventhOpponentIsIgnoredAndASecondServerReplacesTheFirst)
{
    MemoryWorld world;
    ASSERT_TRUE(world.host.CreateServer(1, 6000));
    for (int i = 0; i < MPCS_MAX_OPPONENTS + 1; i++)
        world.AddClient();
    ASSERT_TRUE(world.RunUntil([&] { return LogHas("Ignoring connection From Opponent"); }));
    // The message shows that the surplus client was seen; one more second of polling shows that it
    // does not get a slot afterwards either.
    world.RunUntil([] { return false; }, 1);
    EXPECT_EQ(MPCS_MAX_OPPONENTS, world.host.ServerGetNumOpponentsConnected());

    DebugResetForTests();
    ASSERT_TRUE(world.host.CreateServer(1, 6000));
    EXPECT_TRUE(LogHas("Server already created - destroying"));
    EXPECT_TRUE(LogHas("MPCS (DirectServer) > Created server on port 6000"));
    EXPECT_EQ(0, world.host.ServerGetNumOpponentsConnected());
    // The slots themselves must be emptied, not just the count.
    for (int i = 0; i < MPCS_MAX_OPPONENTS; i++)
        EXPECT_FALSE(MpBaseIsPeerIDOk(world.host.GetOpponent(i)));
}

TEST_F(MpClientServerTest, TheSearchStartsAgainAfterTenSecondsAndFindsALateHost)
{
    MemoryWorld world;
    MpClientServer& client = world.AddClient(6000);
    // The first attempt's requests end after 6 s; the host comes after them.
    world.RunUntil([] { return false; }, 7);
    // The result is 0 and not -1: the requests have ended, but the search is still on and waits
    // for its restart.
    EXPECT_EQ(0, client.ClientDidSearchFindHost());
    ASSERT_TRUE(world.host.CreateServer(1, 6000));
    // 7 + 2.5 = 9.5 s since the search began, just short of the restart at 10 s, so the host is
    // there but not yet found.
    world.RunUntil([] { return false; }, 2.5);
    EXPECT_FALSE(client.IsConnected());
    EXPECT_FALSE(LogHas("Client restarting Search"));
    ASSERT_TRUE(world.Connected(client));
    EXPECT_TRUE(LogHas("MPCS (DirectClient) > Client restarting Search"));
    EXPECT_TRUE(world.RunUntil([&] { return world.host.ServerGetNumOpponentsConnected() == 1; }));

    // The host's crash ends the client's connection.
    world.host.GetServer()->peer->Shutdown(0);
    ASSERT_TRUE(world.RunUntil([&] { return !client.IsConnected(); }));
    EXPECT_TRUE(LogHas("MPCS (DirectClient) > [C] Connection lost."));
}

TEST_F(MpClientServerTest, AHostAndAClientOnLoopback)
{
    NetPeerEnetOptions options;
    options.pollMs = 5;
    NetPeerEnetSetDefaultOptions(&options);
    MpClientServer host("DirectServer", 0, 1), client("DirectClient", 0, 1);
    // Port 0 lets the system pick a free port, which is read back from the peer below; a fixed
    // port could be in use on the machine.
    ASSERT_TRUE(host.CreateServer(1, 0));
    const int port = host.GetServer()->peer->GetMyBoundAddress().port;
    ASSERT_TRUE(client.CreateClient(1));
    ASSERT_TRUE(client.ClientStartSearchForHost("127.0.0.1", port, 1, nullptr));
    _MpClientServerMessageInfo info = {};
    // Both ends are polled in turn on this one thread until each sees the other. The limit of 1000
    // rounds turns a failed connection into failed expectations instead of an endless loop.
    for (int i = 0; i < 1000 && (client.ClientDidSearchFindHost() != 1 || host.ServerGetNumOpponentsConnected() != 1);
         i++)
    {
        host.GetAnyMessages(&info, 5);
        client.GetAnyMessages(&info, 5);
    }
    EXPECT_EQ(1, client.ClientDidSearchFindHost());
    EXPECT_EQ(1, host.ServerGetNumOpponentsConnected());
    EXPECT_EQ(client.GetClient()->peer->GetMyGUID(), host.GetOpponent(0)->guid);

    // Leaving the host closes the connection with notice.
    host.Exit();
    for (int i = 0; i < 1000 && client.IsConnected(); i++)
        client.GetAnyMessages(&info, 5);
    EXPECT_FALSE(client.IsConnected());
    EXPECT_TRUE(LogHas("MPCS (DirectClient) > [C] We have been disconnected."));
    client.Exit();
    // The default options would otherwise stay in force for tests that run later.
    NetPeerEnetSetDefaultOptions(nullptr);
}

TEST_F(MpClientServerTest, TheInternetTestNeedsItsServerPortAndTheSitesHost)
{
    MpSystemSetWebSiteHook([]() -> const char* { return "http://127.0.0.1:9/"; });
    char message[256];
    // With a free port for the server and a host name from the site's address, both halves succeed
    // and the message is left empty.
    EXPECT_TRUE(MpClientServerInternetTest(0, 3234, message, sizeof(message)));
    EXPECT_STREQ("", message);

    MpBaseHost taken = {nullptr};
    // This host holds its port while the test below asks for the same one, so the server half must
    // fail. The site hook is removed as well, which fails the client half, and the message joins
    // both reports with a blank line.
    ASSERT_TRUE(MpBaseSetupHost(&taken, 0, 1));
    const int port = taken.peer->GetMyBoundAddress().port;
    MpSystemSetWebSiteHook(nullptr);
    EXPECT_FALSE(MpClientServerInternetTest(port, 3234, message, sizeof(message)));
    EXPECT_STREQ("Could not create test server.\n\nCould not create test client.", message);
    MpBaseSafelyDestroyHost(&taken);
    // The failed attempt must not take down the peer layer that was already set up before it.
    EXPECT_TRUE(MpBaseIsSetup());
    MpSystemGetIpResetForTests();
}
