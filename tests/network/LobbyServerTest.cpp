// The lobby server program's library, in-process on the in-memory network:
// the login exchange, table ids, keep-alives and programs coming and going.
#include <gtest/gtest.h>

#include "EngDebug.h"
#include "LobbyTestWorld.h"

namespace
{
// The program id of a received packet (its first byte less 100).
int Id(const std::vector<unsigned char>& packet) { return packet.empty() ? -1 : packet[0] - 100; }

// Connects, sends INIT_REQUEST and LOGIN_V6, and returns the answer to the login.
std::vector<unsigned char> LogIn(LobbyTestWorld& world, NetPeer** peer, EngUInt16 userId, const char* name)
{
    *peer = world.Connect();
    if (!*peer) return {};
    world.Send(*peer, LobbyInitRequest(userId));
    std::vector<unsigned char> init = world.Next(*peer);
    if (Id(init) != MPS_MSG_INIT_RESPONSE) return init;
    world.Send(*peer, LobbyLogin(userId, name));
    return world.Next(*peer);
}
} // namespace

class LobbyServerTest : public testing::Test
{
  protected:
    void SetUp() override { DebugResetForTests(); }
    void TearDown() override { DebugResetForTests(); }
};

TEST_F(LobbyServerTest, ProgramsLogInWithTheirOwnNonZeroTableIds)
{
    LobbyServerOptions options;
    options.news = "Welcome";
    LobbyTestWorld world(options);
    ASSERT_TRUE(world.started);

    NetPeer* first = world.Connect();
    ASSERT_NE(nullptr, first);
    world.Send(first, LobbyInitRequest(4660));
    std::vector<unsigned char> init = world.Next(first);
    ASSERT_EQ(4u, init.size());
    EXPECT_EQ(MPS_MSG_INIT_RESPONSE, Id(init));
    EXPECT_EQ(0x12, init[2]);
    EXPECT_EQ(0x34, init[3]);

    world.Send(first, LobbyLogin(4660, "Mabel"));
    std::vector<unsigned char> accepted = world.Next(first);
    ASSERT_EQ(MPS_MSG_LOGIN_ACCEPTED, Id(accepted));
    BWsLoginAcceptedMsg one{};
    ASSERT_TRUE(MpSystemMsgRead(accepted.data(), (unsigned)accepted.size(), &one));
    EXPECT_EQ(4660, one.userId);
    EXPECT_NE(0, one.tableId);
    ASSERT_EQ(8, one.newsLength);
    EXPECT_STREQ("Welcome", (const char*)one.news);

    NetPeer* second = nullptr;
    std::vector<unsigned char> other = LogIn(world, &second, 77, "Ada");
    BWsLoginAcceptedMsg two{};
    ASSERT_TRUE(MpSystemMsgRead(other.data(), (unsigned)other.size(), &two));
    EXPECT_NE(0, two.tableId);
    EXPECT_NE(one.tableId, two.tableId);

    std::vector<LobbyProgram> programs = world.server->Programs();
    ASSERT_EQ(2u, programs.size());
    EXPECT_STREQ("Mabel", programs[0].login.userName);
    EXPECT_EQ(1850, programs[0].login.version);
    EXPECT_EQ(first->GetMyBoundAddress(), programs[0].seen);

    // The same user a second time is already logged in.
    NetPeer* again = nullptr;
    std::vector<unsigned char> refused = LogIn(world, &again, 77, "Ada");
    ASSERT_EQ(MPS_MSG_LOGIN_REJECTED, Id(refused));
    EXPECT_EQ(142u, refused.size());
    EXPECT_EQ(MPS_REJECT_ALREADY_LOGGED_IN, refused[4]);
}

TEST_F(LobbyServerTest, KeepAlivesComeEveryPeriodWithTheProgramsIds)
{
    LobbyServerOptions options;
    options.keepAlivePeriod = 2.0;
    LobbyTestWorld world(options);
    NetPeer* peer = nullptr;
    std::vector<unsigned char> accepted = LogIn(world, &peer, 4660, "Mabel");
    ASSERT_EQ(MPS_MSG_LOGIN_ACCEPTED, Id(accepted));
    const double loggedIn = PlatClockNowSeconds();

    std::vector<unsigned char> keepAlive = world.Next(peer, 3.0);
    ASSERT_EQ(MPS_MSG_KEEP_ALIVE, Id(keepAlive));
    EXPECT_NEAR(2.0, PlatClockNowSeconds() - loggedIn, 0.1);
    ASSERT_EQ(6u, keepAlive.size());
    EXPECT_EQ(std::vector<unsigned char>(accepted.begin() + 2, accepted.begin() + 6),
              std::vector<unsigned char>(keepAlive.begin() + 2, keepAlive.end()));

    // The echo is taken.
    keepAlive[0] = (unsigned char)(keepAlive[0] - 100);
    world.Send(peer, keepAlive);
    world.Wait(0.5);
    EXPECT_GT(world.server->Programs()[0].lastKeepAliveEcho, loggedIn);

    // Stopped keep-alives: nothing more comes.
    options.keepAlivesStopped = true;
    world.server->SetOptions(options);
    EXPECT_TRUE(world.Next(peer, 5.0).empty());
}

TEST_F(LobbyServerTest, ALogoutOrADisconnectEndsTheProgramsLogin)
{
    LobbyTestWorld world;
    NetPeer* peer = nullptr;
    std::vector<unsigned char> accepted = LogIn(world, &peer, 4660, "Mabel");
    ASSERT_EQ(MPS_MSG_LOGIN_ACCEPTED, Id(accepted));

    // A LOGOUT naming someone else changes nothing.
    world.Send(peer, {MPS_MSG_LOGOUT, 0, accepted[2], accepted[3], 0, 1});
    world.Wait(0.5);
    EXPECT_EQ(0, world.server->LogoutsSeen());
    world.Send(peer, {MPS_MSG_LOGOUT, 0, accepted[2], accepted[3], accepted[4], accepted[5]});
    world.Wait(0.5);
    EXPECT_EQ(1, world.server->LogoutsSeen());
    EXPECT_FALSE(world.server->Programs()[0].loggedIn);

    NetGUID server = NET_UNASSIGNED_GUID;
    peer->GetConnectedGUIDs(&server, 1);
    peer->CloseConnection(NetAddressOrGUID(server), true);
    world.Wait(1.0);
    EXPECT_TRUE(world.server->Programs().empty());
}
