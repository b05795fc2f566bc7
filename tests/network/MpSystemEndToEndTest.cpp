// The lobby client against cribbage-lobby and cribbage-stun as programs on
// 127.0.0.1, over the real peer transport: a login with its news and STUN
// address, the LOGOUT the server sees, a second login that asks STUN nothing,
// and two clients that list each other, swap their status and chat.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>
#include <string>
#include <vector>
#include <unistd.h>

#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngMisc.h"
#include "FreePorts.h"
#include "MpBase.h"
#include "MpSystem.h"
#include "MpSystemConnectedGame.h"
#include "MpSystemGetIp.h"
#include "NetPeerEnet.h"
#include "PlatClock.h"
#include "ScopedEnv.h"
#include "ToolServer.h"

namespace
{
// A file that cannot be opened gives an empty string rather than an error, so WaitForLine simply
// keeps polling while the log does not exist yet.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits, in real time, until the file holds the text.
bool WaitForLine(const std::string& path, const std::string& text, double seconds = 60.0)
{
    // The text is looked for before the deadline is checked, so text that is already there
    // succeeds at once. The whole file is read again on each pass and the match is a plain
    // substring, from the log's beginning. The log is shared by the suite, so a caller that means
    // one particular login puts the table and user ids in the text.
    const double end = PlatClockNowSeconds() + seconds;
    while (ReadAll(path).find(text) == std::string::npos)
    {
        if (PlatClockNowSeconds() > end) return false;
        EngMiscSleep(0.01);
    }
    return true;
}
} // namespace

// One STUN server and one lobby for the whole program.
class MpSystemEndToEnd : public testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // The process id keeps test programs that run side by side out of each other's log. The
        // file is removed first because lines left by an earlier process with the same id would
        // satisfy WaitForLine.
        log = testing::TempDir() + "lobby_end_to_end_" + std::to_string(getpid()) + ".log";
        remove(log.c_str());
        stun = new ToolServer;
        lobby = new ToolServer;
        // The chain stops at the first failure, so the lobby is not started without STUN. Port 0
        // leaves the choice of a free port to the system, which is why the tests ask the
        // ToolServer for the numbers. Two lobby ports are demanded because SetUp reads Port(0) for
        // the lobby and Port(1) for the facilitator.
        started = stun->Start("cribbage-stun",
                              {"--primary", "127.0.0.1:0", "--alternate", "127.0.0.1:0", "--seconds", "240"}) &&
                  lobby->Start("cribbage-lobby", {"--port", "0", "--facilitator-port", "0", "--news",
                                                  "Welcome to the LAN", "--log", log, "--seconds", "240"}) &&
                  lobby->Ports().size() == 2;
    }
    static void TearDownTestSuite()
    {
        // The log is removed only after the lobby that writes it has been deleted.
        delete lobby;
        delete stun;
        lobby = stun = nullptr;
        remove(log.c_str());
    }
    void SetUp() override
    {
        // SetUpTestSuite only records its result, and the failure is reported here, once per test.
        // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown.
        // Both pointers are set before the programs are started, so reading their error texts
        // works after a failed start too.
        ASSERT_TRUE(started) << stun->Error() << lobby->Error() << lobby->ReadyLine();
        DebugResetForTests();
        if (!CurlInterface_IsCurlInitialised()) CurlInterface_InitCurl();
        // Forgets addresses found by an earlier test in this process. The login test counts STUN
        // lookups and expects exactly one, which holds only from a fresh start.
        MpSystemGetIpResetForTests();
        NetPeerEnetOptions enet;
        enet.pollMs = 5;
        NetPeerEnetSetDefaultOptions(&enet);
        MpBaseSetup(0);
        const std::string stunServer = "127.0.0.1:" + std::to_string(stun->Port());
        // The variables have to be set before a client is created, and they depend on ports known
        // only once the programs run. That is why these three are pointers filled here, while the
        // fixed LAN address is an ordinary member.
        servers.reset(new ScopedEnv("CRIBBAGE_STUN_SERVERS", (stunServer + "," + stunServer).c_str()));
        server.reset(new ScopedEnv("CRIBBAGE_LOBBY_SERVER", ("127.0.0.1:" + std::to_string(lobby->Port(0))).c_str()));
        facilitator.reset(new ScopedEnv("CRIBBAGE_FACILITATOR_PORT", std::to_string(lobby->Port(1)).c_str()));
    }
    void TearDown() override
    {
        // Undoes SetUp in roughly the opposite order: the networking base goes first, then the
        // peer options it ran with, and the server variables last.
        MpBaseExit();
        NetPeerEnetSetDefaultOptions(nullptr);
        MpSystemGetIpResetForTests();
        facilitator.reset();
        server.reset();
        servers.reset();
        DebugResetForTests();
    }

    // Static because SetUpTestSuite runs without a fixture object, and GoogleTest builds a new
    // object for each test while the two programs go on running.
    static std::string log;
    static ToolServer* stun;
    static ToolServer* lobby;
    static bool started;
    // Built with the fixture object, so it is in force before SetUp runs and stays until after
    // TearDown.
    ScopedEnv lan{"CRIBBAGE_LAN_ADDRESS", "127.0.0.1"};
    std::unique_ptr<ScopedEnv> servers, server, facilitator;
};
std::string MpSystemEndToEnd::log;
ToolServer* MpSystemEndToEnd::stun = nullptr;
ToolServer* MpSystemEndToEnd::lobby = nullptr;
bool MpSystemEndToEnd::started = false;

TEST_F(MpSystemEndToEnd, AClientLogsInToTheLobbyProgramAndOut)
{
    _MpOptions options{};
    _MpSystemUserInfo info{};
    info.gameType = MPS_GAME_TYPE_CASUAL;
    strcpy(info.loginProgramName, "Cribbage");
    info.loginVersion = 1.85f;
    strcpy(info.netProgramName, "CribbageNet");
    // These two point into options, which is declared before info and outlives both clients below.
    info.lobbyServer = &options.LobbyServerIP;
    info.quitting = &options.QuittingRecord;
    info.userId = 4660;
    strcpy(info.userName, "Mabel Brindle");
    strcpy(info.countryCode, "GB");
    // A port nobody holds now, so that test programs running side by side do not meet.
    info.loginPort = (EngUInt16)FreePortPair();
    ASSERT_NE(info.loginPort, 0);
    // ControlSetup takes the address of this pointer, so it is a variable of the whole test and
    // not of one block; both clients use it.
    _MpSystemUserInfo* pointer = &info;

    {
        // The block destroys the first client before the second is built, as both use the same
        // login port.
        MpSystem client("E2E", 0, 1, 0, 0);
        ASSERT_TRUE(client.ControlSetup(&pointer));
        ASSERT_TRUE(client.ControlLoginUser(true)) << client.GetErrorText();
        EXPECT_STREQ("Welcome to the LAN", client.GetNews());
        // The lobby's log names a session as table:user, so the id is kept now for the lines
        // awaited both after login and after logout.
        const std::string table = std::to_string(client.GetTableId());
        // The version 1.85 shows up in the log as 1850, that is, times a thousand. The text stops
        // after the colon because the port that STUN reports is not fixed by the test.
        EXPECT_TRUE(WaitForLine(log, "login: Mabel Brindle (4660) of Cribbage 1850, room [], LAN 127.0.0.1, STUN "
                                     "127.0.0.1:"))
            << ReadAll(log);
        EXPECT_TRUE(WaitForLine(log, "accepted: " + table + ":4660")) << ReadAll(log);
        MpSystemStunResult found;
        MpSystemGetStunResult(&found);
        EXPECT_TRUE(found.gotAddress);
        EXPECT_EQ(1, found.lookups);

        // The logout that tells the server, then the peer goes.
        EXPECT_TRUE(client.LogoutAtBrindlewoodServer(false, true));
        EXPECT_TRUE(WaitForLine(log, "logout: " + table + ":4660")) << ReadAll(log);
        EXPECT_FALSE(client.IsPeerOk());
    }
    {
        // The address is known: the second login asks STUN nothing.
        info.setUp = 0;
        MpSystem again("E2E", 0, 1, 0, 0);
        ASSERT_TRUE(again.ControlSetup(&pointer));
        ASSERT_TRUE(again.ControlLoginUser(true)) << again.GetErrorText();
        MpSystemStunResult stillOne;
        MpSystemGetStunResult(&stillOne);
        // The counter is reset only in SetUp and TearDown, so it still includes the first login. A
        // second lookup would make it 2.
        EXPECT_EQ(1, stillOne.lookups);
        again.LogoutUser();
        EXPECT_TRUE(WaitForLine(log, "gone: ")) << ReadAll(log);
    }
}

namespace
{
// One player with everything its client refers to. The info points into options, and the chat
// callback holds the object's own address, so a LanPlayer must stay where it was built; the
// unique_ptr member already rules out copying.
struct LanPlayer
{
    _MpOptions options{};
    _MpSystemUserInfo info{};
    _MpSystemUserInfo* pointer = &info;
    std::vector<std::string> chat;
    std::unique_ptr<MpSystem> client;

    LanPlayer(EngUInt16 userId, const char* name, EngUInt16 port)
    {
        info.gameType = MPS_GAME_TYPE_CASUAL;
        strcpy(info.loginProgramName, "Cribbage");
        info.loginVersion = 1.85f;
        strcpy(info.netProgramName, "CribbageNet");
        strcpy(info.userExtraInfo, "Side Room");
        info.lobbyServer = &options.LobbyServerIP;
        info.quitting = &options.QuittingRecord;
        info.userId = userId;
        strcpy(info.userName, name);
        strcpy(info.countryCode, "GB");
        info.loginPort = port;
        client.reset(new MpSystem("E2E", 0, 1, 0, 0));
        // The lambda captures nothing, so it can serve as a plain function pointer; the player
        // comes back through the context set just below. Lines are stored as "name: text", the
        // form the tests compare.
        client->incomingChatTextCB.function = [](void* context, const char* who, const char* text)
        { ((LanPlayer*)context)->chat.push_back(std::string(who) + ": " + text); };
        client->incomingChatTextCB.context = this;
    }
    // The client goes first, while the options, info and chat it refers to still exist, whatever
    // the order of the members.
    ~LanPlayer() { client.reset(); }

    // The entry of the user, copied; a user id of 0 when not listed.
    _MpSystemPlayerList Entry(EngUInt16 userId)
    {
        // The list is fetched anew on each call, so two calls in one condition are two separate
        // readings.
        for (const _MpSystemPlayerList& e : client->GetPlayersCopy())
            if (e.userId == userId) return e;
        // The zeroed entry lets a wait condition test a field directly: Entry(4102).userId and
        // Entry(4102).available == 1 are both false until the user is listed.
        _MpSystemPlayerList none{};
        return none;
    }
};

// The clients' own log records, for a failure's message.
std::string ClientLog()
{
    // Both clients run in this process and share one message store, so the records of the two
    // players are mixed here.
    std::string all;
    for (int i = 0; i < DebugGetNumMessages(); i++)
        all += std::string(DebugGetMessage(i)) + "\n";
    return all;
}

// Ticks both clients, as their network threads do, until done (real time).
bool TickUntil(LanPlayer& a, LanPlayer& b, const std::function<bool()>& done, double seconds = 60.0)
{
    // The condition is tested before the first tick, so a state already reached costs no tick.
    // Both clients are ticked in turn on the calling thread, as an exchange needs the sender and
    // the receiver to move on. The condition may also act, as the ones that accept a join request
    // do; it runs once per pass.
    const double end = PlatClockNowSeconds() + seconds;
    while (!done())
    {
        if (PlatClockNowSeconds() > end) return false;
        a.client->ControlTick();
        b.client->ControlTick();
        EngMiscSleep(0.01);
    }
    return true;
}
} // namespace

TEST_F(MpSystemEndToEnd, TwoClientsListEachOtherSwapTheirStatusAndChat)
{
    const EngUInt16 base = (EngUInt16)FreePortPair();
    ASSERT_NE(base, 0);
    LanPlayer mabel(4101, "Mabel Brindle", base), otto(4102, "Otto Fenwick", (EngUInt16)(base + 1));
    // The logins run one after the other, so Mabel is logged in before Otto exists for the lobby.
    // She can learn of him only later, which is why the test then ticks until both lists are
    // complete.
    for (LanPlayer* p : {&mabel, &otto})
    {
        ASSERT_TRUE(p->client->ControlSetup(&p->pointer));
        ASSERT_TRUE(p->client->ControlLoginUser(true)) << p->client->GetErrorText();
    }

    ASSERT_TRUE(TickUntil(mabel, otto,
                          [&]
                          {
                              return mabel.Entry(4101).ourselves && mabel.Entry(4102).userId &&
                                     otto.Entry(4102).ourselves && otto.Entry(4101).userId;
                          }))
        << ReadAll(log);
    // The count includes the player itself, so two means these two and nobody left over from an
    // earlier test.
    EXPECT_EQ(2, mabel.client->GetNumPlayers());
    EXPECT_EQ(2, otto.client->GetNumPlayers());
    EXPECT_EQ(0, mabel.Entry(4102).ourselves);
    EXPECT_EQ(0, otto.Entry(4101).ourselves);
    EXPECT_EQ(otto.client->GetTableId(), mabel.Entry(4102).tableId);
    EXPECT_EQ(otto.info.loginPort, mabel.Entry(4102).systemAddress.port);
    EXPECT_TRUE(mabel.Entry(4102).guid == otto.client->GetPeer()->peer->GetMyGUID());

    // Each side's status reaches the other.
    otto.client->SetOnLobbyScreen(true);
    ASSERT_TRUE(TickUntil(mabel, otto, [&] { return mabel.Entry(4102).available == 1; })) << ReadAll(log);
    EXPECT_EQ(MPS_PLAYER_STATUS_IDLE, mabel.Entry(4102).status);
    mabel.client->SetOnLobbyScreen(true);
    ASSERT_TRUE(TickUntil(mabel, otto, [&] { return otto.Entry(4101).available == 1; })) << ReadAll(log);

    ASSERT_TRUE(otto.client->SendChatText("Fifteen two"));
    // The sender gets its own line back too, so both sides are awaited before the lists are
    // compared. The comparison with a single entry also fails if a line has arrived twice by then.
    ASSERT_TRUE(TickUntil(mabel, otto, [&] { return !mabel.chat.empty() && !otto.chat.empty(); })) << ReadAll(log);
    EXPECT_EQ(std::vector<std::string>{"Otto Fenwick: Fifteen two"}, mabel.chat);
    EXPECT_EQ(std::vector<std::string>{"Otto Fenwick: Fifteen two"}, otto.chat);

    // Otto leaves first because the check reads Mabel's list, which must fall from two to one,
    // herself.
    otto.client->LogoutUser();
    EXPECT_TRUE(TickUntil(mabel, otto, [&] { return mabel.client->GetNumPlayers() == 1; })) << ReadAll(log);
    mabel.client->LogoutUser();
}

TEST_F(MpSystemEndToEnd, ATableIsListedWithItsHostUntilTheHostEndsIt)
{
    const EngUInt16 base = (EngUInt16)FreePortPair();
    ASSERT_NE(base, 0);
    LanPlayer mabel(4201, "Mabel Brindle", base), otto(4202, "Otto Fenwick", (EngUInt16)(base + 1));
    for (LanPlayer* p : {&mabel, &otto})
    {
        ASSERT_TRUE(p->client->ControlSetup(&p->pointer));
        ASSERT_TRUE(p->client->ControlLoginUser(true)) << p->client->GetErrorText();
    }
    ASSERT_TRUE(TickUntil(mabel, otto, [&] { return mabel.Entry(4202).userId && otto.Entry(4201).userId; }))
        << ReadAll(log);

    otto.client->LobbyRequestCreateGame();
    // The request gives no result here; the table counts as made once the other player's list
    // shows it. Having exactly one entry also makes the index 0 below valid.
    ASSERT_TRUE(TickUntil(mabel, otto, [&] { return mabel.client->GetGamesListCopy().size() == 1; })) << ReadAll(log);
    EXPECT_TRUE(otto.client->IsLobbyHosting());
    const _MpSystemLobbyGame listed = mabel.client->GetGamesListCopy()[0];
    EXPECT_STREQ("Standard", listed.name);
    // Fatal on a mismatch, because the checks after it read seat 0.
    ASSERT_EQ(1, listed.numPlayers);
    EXPECT_EQ(otto.client->GetTableId(), listed.players[0].tableId);
    EXPECT_EQ(4202, listed.players[0].userId);
    EXPECT_TRUE(listed.players[0].peerId.guid == otto.client->GetPeer()->peer->GetMyGUID());

    otto.client->LobbyRequestEndGame();
    ASSERT_TRUE(TickUntil(mabel, otto, [&] { return mabel.client->GetGamesListCopy().empty(); })) << ReadAll(log);
    EXPECT_FALSE(otto.client->IsLobbyHosting());
    EXPECT_TRUE(WaitForLine(log, "end: [Standard]"));
    otto.client->LogoutUser();
    mabel.client->LogoutUser();
}

TEST_F(MpSystemEndToEnd, AJoinerReachesTheHostThroughThePunchAndIsSeated)
{
    const EngUInt16 base = (EngUInt16)FreePortPair();
    ASSERT_NE(base, 0);
    LanPlayer mabel(4301, "Mabel Brindle", base), otto(4302, "Otto Fenwick", (EngUInt16)(base + 1));
    for (LanPlayer* p : {&mabel, &otto})
    {
        ASSERT_TRUE(p->client->ControlSetup(&p->pointer));
        ASSERT_TRUE(p->client->ControlLoginUser(true)) << p->client->GetErrorText();
    }
    ASSERT_TRUE(TickUntil(mabel, otto, [&] { return mabel.Entry(4302).userId && otto.Entry(4301).userId; }))
        << ReadAll(log);
    otto.client->LobbyRequestCreateGame();
    ASSERT_TRUE(TickUntil(mabel, otto, [&] { return mabel.client->GetGamesListCopy().size() == 1; })) << ReadAll(log);

    std::vector<int> trail;
    // Finds Mabel's seat by user id, not by position, and gives -1 as long as she has no seat at
    // the table.
    auto own = [&]
    {
        const _MpSystemLobbyGame table = mabel.client->GetCurrentGameCopy();
        for (int k = 0; k < table.numPlayers; k++)
            if (table.players[k].userId == 4301) return table.players[k].status;
        return -1;
    };
    // The punch can end within the tick that began it, so the joiner's note of it is the proof that it was made;
    // the contacting step is then never seen between two ticks.
    bool punched = false;
    // Both pieces must stand in the same record; a start note and an unrelated success note would
    // not count together.
    auto notedPunch = []
    {
        for (int i = 0; i < DebugGetNumMessages(); i++)
        {
            const std::string line = DebugGetMessage(i);
            if (line.find("(Join NAT PT) > NAT PT to GUID ") != std::string::npos &&
                line.find(" succeded.") != std::string::npos)
                return true;
        }
        return false;
    };
    mabel.client->LobbyRequestJoinGame(0);
    ASSERT_TRUE(TickUntil(mabel, otto,
                          [&]
                          {
                              // Adds a status only when it differs from the last one, so a status
                              // held for many ticks appears once. One reading is taken per pass,
                              // and a status that comes and goes within a single tick leaves no
                              // entry.
                              if (trail.empty() || trail.back() != own()) trail.push_back(own());
                              // Once true it stays true, and the records are no longer searched.
                              punched = punched || notedPunch();
                              // Plays the host's user, who accepts the joiner. It sits in the
                              // condition because TickUntil is the only loop running, and without
                              // an answer the joiner would not get to the connected status awaited
                              // here.
                              if (otto.client->IsLobbyRequestPending())
                                  otto.client->LobbyRequestAcceptOrReject(true, false);
                              return own() == MPS_GP_CONNECTED;
                          }))
        << ReadAll(log) << ClientLog();
    EXPECT_TRUE(punched) << ClientLog();
    // Cuts off what came before the preparing status, such as the -1 of having no seat. If that
    // status was never seen, the list starts empty and the comparison below fails.
    std::vector<int> steps(std::find(trail.begin(), trail.end(), MPS_GP_PREPARING), trail.end());
    // Adds the contacting step only when it was missed: PREPARING, JOIN_INIT becomes PREPARING,
    // CONTACTING, JOIN_INIT. A contacting step that was seen keeps its place, so a wrong order
    // still fails.
    if (std::find(steps.begin(), steps.end(), MPS_GP_CONTACTING) == steps.end())
        steps.insert(std::find(steps.begin(), steps.end(), MPS_GP_JOIN_INIT), MPS_GP_CONTACTING);
    EXPECT_EQ(std::vector<int>({MPS_GP_PREPARING, MPS_GP_CONTACTING, MPS_GP_JOIN_INIT, MPS_GP_CONNECTING_1,
                                MPS_GP_WAITING, MPS_GP_CONNECTED}),
              steps);
    // The same result from the host's side, where the host has seat 0 and the joiner seat 1.
    const _MpSystemLobbyGame hosted = otto.client->GetCurrentGameCopy();
    ASSERT_EQ(2, hosted.numPlayers);
    EXPECT_EQ(MPS_GP_CONNECTED, hosted.players[1].status);
    EXPECT_TRUE(hosted.players[1].peerId.guid == mabel.client->GetPeer()->peer->GetMyGUID());
    EXPECT_TRUE(WaitForLine(log, "update: [Standard]"));

    otto.client->LogoutUser();
    mabel.client->LogoutUser();
}

namespace
{
// The lobby control's part in a start: the record, taken and left to the game.
struct StartedRecord
{
    _MpSystemConnectedGame game{};
    // Atomic because the loop that waits for it and the code that sets it need not be on one
    // thread; the host is ticked on a thread of its own.
    std::atomic<int> started{0};
    // Left unassigned for the host, whose callback then sends nothing.
    NetGUID answerTo = NET_UNASSIGNED_GUID; // a joined program's first session message goes here

    // Serves two kinds of call. With create set it hands out the record to be filled; with started
    // set it reports that the game has begun, and by then the record's peer is used for sending.
    // Other calls do nothing and get null.
    static _MpSystemConnectedGame* CB(void* context, char create, char started, char)
    {
        StartedRecord* self = (StartedRecord*)context;
        if (create) return &self->game;
        if (started)
        {
            if (self->answerTo != NET_UNASSIGNED_GUID)
            {
                // The first byte is the message id and the second the kind, which ReceivedSession
                // reads; the rest of the head is zero.
                unsigned char ready[MPS_EXTERNAL_HEAD_SIZE] = {MPS_MSG_EXTERNAL_MESSAGE + MPBASE_MESSAGE_ID_OFFSET,
                                                               'G'};
                self->game.peer.peer->Send(ready, sizeof(ready), NET_RELIABLE_ORDERED,
                                           NetAddressOrGUID(self->answerTo));
            }
            // Set after the send, so a loop that sees it knows the message has already been handed
            // to the peer.
            self->started = 1;
        }
        return nullptr;
    }
    void Install(MpSystem& system)
    {
        // The system keeps this object's address, so the record must stay in place as long as the
        // system can call back.
        system.getConnectedGameForStartingCB = {CB, this};
        system.connectionCompleteCB = {[](void*) {}, nullptr};
    }
};

// Waits, in real time, for a session message of the kind on the peer.
bool ReceivedSession(NetPeer* peer, char kind)
{
    const double end = PlatClockNowSeconds() + 60;
    while (PlatClockNowSeconds() < end)
    {
        while (NetPacket* packet = peer->Receive())
        {
            const bool found = packet->length >= 2 && packet->data[1] == (unsigned char)kind;
            peer->DeallocatePacket(packet);
            if (found) return true;
        }
        EngMiscSleep(0.01);
    }
    return false;
}
} // namespace

TEST_F(MpSystemEndToEnd, AStartedTableKeepsItsConnectionAfterTheLobbyClientsGo)
{
    const EngUInt16 base = (EngUInt16)FreePortPair();
    ASSERT_NE(base, 0);
    LanPlayer mabel(4401, "Mabel Brindle", base), otto(4402, "Otto Fenwick", (EngUInt16)(base + 1));
    for (LanPlayer* p : {&mabel, &otto})
    {
        ASSERT_TRUE(p->client->ControlSetup(&p->pointer));
        ASSERT_TRUE(p->client->ControlLoginUser(true)) << p->client->GetErrorText();
    }
    ASSERT_TRUE(TickUntil(mabel, otto, [&] { return mabel.Entry(4402).userId && otto.Entry(4401).userId; }))
        << ReadAll(log);
    otto.client->LobbyRequestCreateGame();
    ASSERT_TRUE(TickUntil(mabel, otto, [&] { return mabel.client->GetGamesListCopy().size() == 1; })) << ReadAll(log);
    mabel.client->LobbyRequestJoinGame(0);
    ASSERT_TRUE(TickUntil(mabel, otto,
                          [&]
                          {
                              if (otto.client->IsLobbyRequestPending())
                                  otto.client->LobbyRequestAcceptOrReject(true, false);
                              const _MpSystemLobbyGame hosted = otto.client->GetCurrentGameCopy();
                              return hosted.numPlayers == 2 && hosted.players[1].status == MPS_GP_CONNECTED &&
                                     mabel.client->GetCurrentGameCopy().players[1].status == MPS_GP_CONNECTED;
                          }))
        << ReadAll(log) << ClientLog();

    // The host's start waits on its own thread, as the network thread would.
    StartedRecord hosted, joined;
    hosted.Install(*otto.client);
    joined.Install(*mabel.client);
    // The ids are read now because the clients that lead to the peers are destroyed before the
    // last messages are sent. The joiner's answer address must be set before the start is
    // requested, as its callback reads it.
    const NetGUID ottoGuid = otto.client->GetPeer()->peer->GetMyGUID();
    const NetGUID mabelGuid = mabel.client->GetPeer()->peer->GetMyGUID();
    joined.answerTo = ottoGuid;
    otto.client->LobbyRequestStartGame();
    // One deadline for both loops, so the host thread ends by itself even if the start never
    // comes, and the join below returns.
    const double end = PlatClockNowSeconds() + 120;
    // This thread ticks only Otto's client and the main thread only Mabel's, so neither client is
    // ticked from two threads.
    std::thread host(
        [&]
        {
            while (!hosted.started && PlatClockNowSeconds() < end)
            {
                otto.client->ControlTick();
                EngMiscSleep(0.005);
            }
        });
    while (!joined.started && PlatClockNowSeconds() < end)
    {
        mabel.client->ControlTick();
        EngMiscSleep(0.01);
    }
    // Joined before the fatal checks: one that returned early with the thread still joinable would
    // end the program. From here on Otto's client is again used by this thread alone.
    host.join();
    ASSERT_EQ(1, joined.started.load()) << ClientLog();
    ASSERT_EQ(1, hosted.started.load()) << ClientLog();

    // The lobby clients log out and go; the connection between the programs stays.
    const std::string ottoLogout = "logout: " + std::to_string(otto.client->GetTableId()) + ":4402";
    otto.client->LobbyGameHasStarted(true);
    mabel.client->LobbyGameHasStarted(true);
    EXPECT_TRUE(WaitForLine(log, ottoLogout)) << ReadAll(log);
    // With both clients destroyed, the messages below can travel only over the peers kept in the
    // two records.
    otto.client.reset();
    mabel.client.reset();
    NetPeer* ottoPeer = hosted.game.peer.peer;
    NetPeer* mabelPeer = joined.game.peer.peer;
    ASSERT_TRUE(ottoPeer && mabelPeer);
    // The two directions use different kinds, and ReceivedSession passes over others, so an
    // earlier 'G' still waiting at Otto's peer cannot be taken for the 'P'.
    unsigned char hello[MPS_EXTERNAL_HEAD_SIZE] = {MPS_MSG_EXTERNAL_MESSAGE + MPBASE_MESSAGE_ID_OFFSET, 'H'};
    ASSERT_TRUE(ottoPeer->Send(hello, sizeof(hello), NET_RELIABLE_ORDERED, NetAddressOrGUID(mabelGuid)));
    EXPECT_TRUE(ReceivedSession(mabelPeer, 'H'));
    hello[1] = 'P';
    ASSERT_TRUE(mabelPeer->Send(hello, sizeof(hello), NET_RELIABLE_ORDERED, NetAddressOrGUID(ottoGuid)));
    EXPECT_TRUE(ReceivedSession(ottoPeer, 'P'));
    // The records took the peers over from the clients, so the test has to destroy them itself.
    MpBaseSafelyDestroyPeer(&hosted.game.peer);
    MpBaseSafelyDestroyPeer(&joined.game.peer);
}
