// The lobby server program's library, in-process on the in-memory network:
// the login exchange, table ids, keep-alives and programs coming and going.
#include <gtest/gtest.h>

#include "EngDebug.h"
#include "LobbyTestWorld.h"

namespace
{
// The program id of a received packet (its first byte less 100).
int Id(const std::vector<unsigned char>& packet)
{
    return packet.empty() ? -1 : packet[0] - 100;
}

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

// The next packet that is not a keep-alive; empty when none came in time.
std::vector<unsigned char> NextNews(LobbyTestWorld& world, NetPeer* peer, double timeout)
{
    const double end = PlatClockNowSeconds() + timeout;
    for (;;)
    {
        std::vector<unsigned char> packet = world.Next(peer, end - PlatClockNowSeconds());
        if (Id(packet) != MPS_MSG_KEEP_ALIVE) return packet;
    }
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

    // Players of online accounts share one user id and differ by name.
    NetPeer* rated = nullptr;
    EXPECT_EQ(MPS_MSG_LOGIN_ACCEPTED, Id(LogIn(world, &rated, 77, "Bea")));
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

TEST_F(LobbyServerTest, ProgramsOfOneRoomLearnOfEachOtherAndSwapDetailsAndChat)
{
    LobbyTestWorld world;
    NetPeer *mabel = nullptr, *otto = nullptr, *elsewhere = nullptr;
    std::vector<unsigned char> m = LogIn(world, &mabel, 101, "Mabel (B)");
    ASSERT_EQ(MPS_MSG_LOGIN_ACCEPTED, Id(m));
    // Another game type is another room: it hears nothing of this one.
    world.Send(elsewhere = world.Connect(), LobbyInitRequest(303));
    world.Next(elsewhere);
    world.Send(elsewhere, LobbyLogin(303, "Elsewhere", 3));
    ASSERT_EQ(MPS_MSG_LOGIN_ACCEPTED, Id(world.Next(elsewhere)));
    std::vector<unsigned char> o = LogIn(world, &otto, 202, "Otto");
    ASSERT_EQ(MPS_MSG_LOGIN_ACCEPTED, Id(o));

    // PLAYER_JOINED to Mabel, with the name as the lobby lists it and the addresses at their places.
    std::vector<unsigned char> joined = world.Next(mabel);
    ASSERT_EQ(MPS_MSG_PLAYER_JOINED, Id(joined));
    ASSERT_EQ((size_t)MPS_PLAYER_MSG_SIZE, joined.size());
    BWsPlayerMsg record;
    ASSERT_TRUE(MpSystemMsgRead(joined.data(), (unsigned)joined.size(), &record));
    EXPECT_EQ(202, record.userId);
    EXPECT_EQ(o[2] << 8 | o[3], record.tableId);
    EXPECT_STREQ("127.0.0.1", (const char*)&joined[138]);
    EXPECT_STREQ("127.0.0.1", (const char*)&joined[275]);
    EXPECT_EQ(joined[154] << 8 | joined[155], joined[320] << 8 | joined[321]);
    char guid[32];
    otto->GetMyGUID().ToString(guid, sizeof(guid));
    EXPECT_STREQ(guid, record.guidText);

    // LIST_V6 answers with the room, the asker included.
    BWsListRequestMsg ask{};
    strcpy(ask.loginProgramName, "Cribbage");
    ask.gameType = 2;
    std::vector<unsigned char> request(MPS_LIST_REQUEST_MSG_SIZE);
    MpSystemMsgWrite(ask, request.data(), (unsigned)request.size());
    world.Send(otto, request);
    std::vector<unsigned char> listed = world.Next(otto);
    BWsListResponseMsg list;
    ASSERT_TRUE(MpSystemMsgRead(listed.data(), (unsigned)listed.size(), &list));
    ASSERT_EQ(2u, list.players.size());
    EXPECT_STREQ("Mabel B", list.players[0].userName);
    EXPECT_STREQ("Otto", list.players[1].userName);

    // GET_PLAYER_DETAILS goes to the player named in bytes 6-9.
    world.Send(mabel, {MPS_MSG_GET_PLAYER_DETAILS, 0, m[2], m[3], 0, 101, o[2], o[3], 0, 202});
    std::vector<unsigned char> asked = world.Next(otto);
    ASSERT_EQ(MPS_MSG_GET_PLAYER_DETAILS, Id(asked));
    EXPECT_EQ(m[3], asked[3]);
    // Otto's details reach Mabel; details he claims for Mabel go nowhere.
    const EngUInt16 mabelTable = (EngUInt16)(m[2] << 8 | m[3]), ottoTable = (EngUInt16)(o[2] << 8 | o[3]);
    for (EngUInt16 described : {mabelTable, ottoTable})
    {
        BWsPlayerDetailsMsg claim{ottoTable, 202, described, (EngUInt16)(described == ottoTable ? 202 : 101), {2, 1}};
        std::vector<unsigned char> out(MPS_PLAYER_DETAILS_HEAD_SIZE + MPS_PLAYER_DETAILS_PAYLOAD_SIZE + 1);
        MpSystemMsgWrite(claim, out.data(), (unsigned)out.size());
        world.Send(otto, out);
    }
    std::vector<unsigned char> details = world.Next(mabel);
    ASSERT_EQ(MPS_MSG_PLAYER_DETAILS, Id(details));
    EXPECT_EQ(o[3], details[7]);
    EXPECT_EQ(2, details[12]);
    EXPECT_TRUE(world.Next(mabel, 0.2).empty());
    EXPECT_EQ(1, world.server->Programs()[2].details[1]);

    // Chat reaches the room, the sender too, under the sender's ids.
    BWsChatTextMsg chat{0, 999, "Fifteen two"};
    std::vector<unsigned char> line(MPS_CHAT_TEXT_MSG_SIZE);
    MpSystemMsgWrite(chat, line.data(), (unsigned)line.size());
    world.Send(otto, line);
    for (NetPeer* peer : {mabel, otto})
    {
        std::vector<unsigned char> got = world.Next(peer);
        BWsChatTextMsg read;
        ASSERT_TRUE(MpSystemMsgRead(got.data(), (unsigned)got.size(), &read));
        EXPECT_EQ(202, read.userId);
        EXPECT_STREQ("Fifteen two", read.text);
    }

    // A lost connection is a PLAYER_LEFT to the room.
    NetGUID server = NET_UNASSIGNED_GUID;
    otto->GetConnectedGUIDs(&server, 1);
    otto->CloseConnection(NetAddressOrGUID(server), false);
    std::vector<unsigned char> left = NextNews(world, mabel, 15.0);
    ASSERT_EQ(MPS_MSG_PLAYER_LEFT, Id(left));
    EXPECT_EQ(o[3], left[3]);
    // The other room heard nothing of it all.
    EXPECT_TRUE(NextNews(world, elsewhere, 0.1).empty());
}
