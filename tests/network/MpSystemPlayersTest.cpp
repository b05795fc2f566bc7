// The lobby client's player list, details, keep-alive, logout and chat against
// the lobby server in-process on the in-memory network with its fake clock.
// Messages the server would not send on its own are put straight into the
// client's receive queue, from the server's GUID or from another peer's.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngMisc.h"
#include "LobbyTestWorld.h"
#include "MpBase.h"
#include "MpSystem.h"
#include "MpSystemGetIp.h"
#include "PlatClock.h"
#include "ScopedEnv.h"

namespace
{
// One lobby client together with everything its MpSystem points back into. info holds pointers
// into options, and the callbacks hold this as their context, so a Player must stay at one address
// for its whole life. It can be neither copied nor moved, and the fixture keeps it behind a
// unique_ptr.
struct Player
{
    _MpOptions options{};
    _MpSystemUserInfo info{};
    // ControlSetup takes the address of a pointer to the info. Kept as a member, that address
    // stays valid as long as the client does, which a local in the constructor would not.
    _MpSystemUserInfo* pointer = &info;
    std::unique_ptr<MpSystem> system;
    std::vector<std::string> chat; // "name: text"
    std::vector<int> sounds;

    Player(EngUInt16 userId, EngUInt16 port, const char* name)
    {
        info.gameType = MPS_GAME_TYPE_COMPETITIVE;
        strcpy(info.loginProgramName, "Cribbage");
        info.loginVersion = 1.85f;
        strcpy(info.netProgramName, "CribbageNet");
        info.lobbyServer = &options.LobbyServerIP;
        info.quitting = &options.QuittingRecord;
        info.userId = userId;
        strcpy(info.userName, name);
        strcpy(info.countryCode, "GB");
        info.loginPort = port;
        info.announceJoining = 1;
        info.announceLeaving = 1;
        system.reset(new MpSystem("Test", 0, 1, 0, 0));
        // The lambda captures nothing and finds its Player again through context, so function and
        // context must be set together.
        system->incomingChatTextCB.function = [](void* context, const char* who, const char* text)
        { ((Player*)context)->chat.push_back(std::string(who) + ": " + text); };
        system->incomingChatTextCB.context = this;
        system->playSoundCB.function = [](void* context, int sound) { ((Player*)context)->sounds.push_back(sound); };
        system->playSoundCB.context = this;
        // EXPECT and not ASSERT, because an ASSERT macro cannot return from a constructor.
        EXPECT_TRUE(system->ControlSetup(&pointer));
    }
    // The client goes first: its logout still reports to the lists below.
    ~Player() { system.reset(); }
    MpSystem& operator*() { return *system; }
    MpSystem* operator->() { return system.get(); }

    // Gives the index of the first entry with this user id in a fresh copy of the list, or -1. The
    // index holds only until the list changes, so look it up again after ticking.
    int Find(EngUInt16 userId)
    {
        std::vector<_MpSystemPlayerList> list = system->GetPlayersCopy();
        for (size_t i = 0; i < list.size(); i++)
            if (list[i].userId == userId) return (int)i;
        return -1;
    }
    // For a user not in the list, Find gives -1, which as size_t is far past the end. at() then
    // throws and the test fails, instead of an entry outside the list being read.
    _MpSystemPlayerList Entry(EngUInt16 userId) { return system->GetPlayersCopy().at((size_t)Find(userId)); }
};

// A substring search over all the messages the debug log holds. A match may come from an earlier
// step of the same test, so look for text that only the step in question can write.
bool LogHas(const std::string& text)
{
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) return true;
    return false;
}

// A player message in its wire form. It serves as a complete message for Inject, and
// MpSystemMsgRead can turn it back into a struct for use inside a list.
std::vector<EngUInt8> PlayerRecord(EngUInt16 tableId, EngUInt16 userId, const char* name)
{
    BWsPlayerMsg r;
    // Fields not set below go out as zero and not as whatever was on the stack.
    memset(&r, 0, sizeof(r));
    r.tableId = tableId;
    r.userId = userId;
    strcpy(r.userName, name);
    strcpy(r.country, "FR");
    r.platform = 'W';
    std::vector<EngUInt8> out(MPS_PLAYER_MSG_SIZE);
    MpSystemMsgWrite(r, out.data(), (unsigned)out.size());
    return out;
}

// The size given must be exactly what the writer produces for this type. The check catches a wrong
// size constant here, before the client is fed a padded or cut message.
template <class M> std::vector<EngUInt8> Message(const M& msg, unsigned size)
{
    std::vector<EngUInt8> out(size);
    EXPECT_EQ(size, MpSystemMsgWrite(msg, out.data(), size));
    return out;
}
} // namespace

// Each test calls StartLobby first and then LogIn for each client, since the clients find the
// server through the settings StartLobby makes. Login is complete when LogIn returns, but the
// player list arrives only through later ticks, which is what waiting for Fetched is for.
class MpSystemPlayersTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        // Curl is set up once for the process and left running: TearDown does not undo it, and
        // later tests skip this.
        if (!CurlInterface_IsCurlInitialised()) CurlInterface_InitCurl();
        MpSystemGetIpResetForTests();
        MpSystemGetIpLookupIntoSlots(false);
        MpBaseSetup(0);
    }
    void TearDown() override
    {
        // The clients go while the world still stands, because destroying one logs it out over
        // that network. MpBaseExit follows once no client is left.
        players.clear();
        silent.clear();
        world.reset();
        MpBaseExit();
        MpSystemGetIpResetForTests();
        DebugResetForTests();
    }

    // May be called more than once in a test, each time for a new server with other options.
    // References to players from an earlier call are dead afterwards.
    void StartLobby(const LobbyServerOptions& options = LobbyServerOptions())
    {
        // The old ones go first: each setting puts back what it found.
        players.clear();
        silent.clear();
        // Both settings are dropped before new ones are made. A plain reset(new ...) would build
        // the new one first: it would save the old port as the value to restore, and the old one's
        // destructor would then overwrite the new setting.
        facilitatorEnv.reset();
        lobbyEnv.reset();
        world.reset();
        world.reset(new LobbyTestWorld(options));
        ASSERT_TRUE(world->started);
        // The ports are read from the server that has just started, so the settings can only be
        // made after the world.
        setting = "127.0.0.1:" + std::to_string(world->server->LobbyPort());
        lobbyEnv.reset(new ScopedEnv("CRIBBAGE_LOBBY_SERVER", setting.c_str()));
        facilitatorEnv.reset(
            new ScopedEnv("CRIBBAGE_FACILITATOR_PORT", std::to_string(world->server->FacilitatorPort()).c_str()));
    }

    // A logged-in player; one not ticked stays silent once in.
    Player& LogIn(EngUInt16 userId, EngUInt16 port, const char* name, bool ticked = true)
    {
        auto& list = ticked ? players : silent;
        list.emplace_back(new Player(userId, port, name));
        Player& p = *list.back();
        EXPECT_TRUE(p->ControlLoginUser(false)) << p->GetErrorText();
        return p;
    }

    // Ticks every player's client, as the network threads do, until done.
    bool TickUntil(const std::function<bool()>& done, double seconds = 60.0)
    {
        const double end = PlatClockNowSeconds() + seconds;
        while (PlatClockNowSeconds() < end)
        {
            for (auto& p : players)
                (*p)->ControlTick();
            if (done()) return true;
            EngMiscSleep(0.01);
        }
        // The time may run out during the sleep, so the condition gets one last look. With seconds
        // at 0 this is the only one, and nothing is ticked.
        return done();
    }

    // A message put at the end of the client's receive queue.
    void Inject(Player& p, std::vector<EngUInt8> message, bool fromServer = true)
    {
        NetPeer* peer = p->GetPeer()->peer;
        NetPacket* packet = peer->AllocatePacket((unsigned)message.size());
        ASSERT_NE(nullptr, packet);
        // MpSystemMsgWrite leaves the bare message id in the first byte, while packets in the
        // queue carry it raised by this offset.
        message[0] = (EngUInt8)(message[0] + MPBASE_MESSAGE_ID_OFFSET);
        memcpy(packet->data, message.data(), message.size());
        packet->guid = p->GetServerPeerID().guid;
        // An XOR with a value other than zero changes the GUID whatever it was, so this can never
        // equal the server's.
        if (!fromServer) packet->guid.g ^= 0x5a5a;
        // With no address in the packet, the GUID is all that tells the client who sent it.
        packet->systemAddress = NET_UNASSIGNED_SYSTEM_ADDRESS;
        peer->PushBackPacket(packet, false);
    }

    // Both parts are needed. A fetch that was broken off also goes back to IDLE, but without our
    // own entry in the list.
    bool Fetched(Player& p) { return p->GetState() == MPS_STATE_IDLE && p.Find(p.info.userId) >= 0; }

    // These two are made with the fixture, before SetUp does its address lookup, and as the first
    // members they are put back last.
    ScopedEnv lan{"CRIBBAGE_LAN_ADDRESS", "127.0.0.1"};
    ScopedEnv noStun{"CRIBBAGE_STUN_SERVERS", nullptr};
    std::unique_ptr<ScopedEnv> lobbyEnv, facilitatorEnv;
    std::string setting;
    std::unique_ptr<LobbyTestWorld> world;
    // Declared after world, so that they would also be destroyed before it if TearDown had not
    // emptied them.
    std::vector<std::unique_ptr<Player>> players, silent;
};

TEST_F(MpSystemPlayersTest, PlayersListEachOtherSwapTheirStatusChatAndLeave)
{
    StartLobby();
    Player& mabel = LogIn(101, 3001, "Mabel (Brindle)");
    // Mabel's list is complete before Otto logs in. He therefore reaches her as a joining player,
    // with its sound and list text, and not as part of the first list.
    ASSERT_TRUE(TickUntil([&] { return Fetched(mabel); }));
    const _MpSystemPlayerList own = mabel.Entry(101);
    EXPECT_EQ(1, own.ourselves);
    EXPECT_STREQ("Mabel Brindle", own.userName);
    EXPECT_EQ(mabel->GetTableId(), own.tableId);
    EXPECT_TRUE(own.guid == mabel->GetPeer()->peer->GetMyGUID());
    EXPECT_STREQ("127.0.0.1", own.seenIp);
    EXPECT_EQ(3001, own.systemAddress.port);
    EXPECT_EQ(1, own.extraValue);

    Player& otto = LogIn(202, 3002, "Otto");
    ASSERT_TRUE(TickUntil([&] { return mabel.Find(202) >= 0 && Fetched(otto); }));
    EXPECT_EQ(2, mabel->GetNumPlayers());
    EXPECT_EQ(2, otto->GetNumPlayers());
    EXPECT_EQ(0, mabel.Entry(202).ourselves);
    EXPECT_EQ(1, otto.Entry(202).ourselves);
    EXPECT_EQ(0, otto.Entry(101).ourselves);
    EXPECT_EQ(std::vector<int>({MPS_SOUND_LOGIN, MPS_SOUND_PLAYER_JOINED}), mabel.sounds);
    // Entry 0 is Otto, so Mabel's own login added no text to her list.
    EXPECT_STREQ("Otto", mabel->GetInterfaceBlock().listTexts[0].name);

    // Lookups, with the ownership each mode asks for.
    const int ottoAtMabel = mabel.Find(202), mabelAtMabel = mabel.Find(101);
    EXPECT_STREQ("Otto", mabel->GetPlayerName(ottoAtMabel, 0));
    EXPECT_STREQ("(error-op)", mabel->GetPlayerName(mabelAtMabel, 0));
    EXPECT_STREQ("(error-nop)", mabel->GetPlayerName(ottoAtMabel, 2));
    EXPECT_STREQ("Mabel Brindle", mabel->GetPlayerName(mabelAtMabel, 1));
    EXPECT_STREQ("(invalid player number)", mabel->GetPlayerName(-1, 1));
    // Two players have the indexes 0 and 1, so 2 is the first one past the end. It gets a
    // different text from a negative index.
    EXPECT_STREQ("(bad player number)", mabel->GetPlayerName(2, 1));
    EXPECT_EQ(ottoAtMabel, mabel->GetPlayerNumberFromIDs(otto->GetTableId(), 202, 0, true));
    EXPECT_EQ(-1, mabel->GetPlayerNumberFromIDs(otto->GetTableId(), 203, 1, true));
    EXPECT_TRUE(LogHas("not found in players list."));
    // Mode 0 refuses our own entry here too, although both ids match.
    EXPECT_EQ(nullptr, mabel->GetPlayerFromIDs(mabel->GetTableId(), 101, 0, false));
    EXPECT_TRUE(mabel->IsPlayerOurself(mabel->GetTableId(), 101));
    EXPECT_FALSE(mabel->IsPlayerOurself(otto->GetTableId(), 202));

    // Each has asked for the other's details; a status change travels both ways.
    ASSERT_TRUE(TickUntil(
        [&]
        {
            return mabel.Entry(202).detailsState == MPS_DETAILS_RECEIVED &&
                   otto.Entry(101).detailsState == MPS_DETAILS_RECEIVED;
        }));
    EXPECT_EQ(MPS_PLAYER_STATUS_IDLE, mabel.Entry(202).status);
    // Being idle is not enough to be available. The flag turns to 1 at the other client once the
    // player is on the lobby screen, and back to 0 when he falls asleep.
    EXPECT_EQ(0, mabel.Entry(202).available);
    otto->SetOnLobbyScreen(true);
    mabel->SetOnLobbyScreen(true);
    ASSERT_TRUE(TickUntil([&] { return mabel.Entry(202).available == 1 && otto.Entry(101).available == 1; }));
    otto->SetAsleep(true);
    ASSERT_TRUE(TickUntil([&] { return mabel.Entry(202).available == 0; }));

    // A chat line reaches both under its sender's name; the server's own notice shows "System".
    ASSERT_TRUE(mabel->SendChatText("Good luck"));
    // Waiting until both have the chat line before the notice is sent fixes the order that the
    // comparison below relies on.
    ASSERT_TRUE(TickUntil([&] { return mabel.chat.size() == 1 && otto.chat.size() == 1; }));
    world->server->SendNotice("Closing at midnight");
    ASSERT_TRUE(TickUntil([&] { return mabel.chat.size() == 2 && otto.chat.size() == 2; }));
    for (Player* p : {&mabel, &otto})
        EXPECT_EQ(std::vector<std::string>({"Mabel Brindle: Good luck", "System: Closing at midnight"}), p->chat);

    // Otto goes: Mabel's list loses him and says so.
    otto->LogoutUser();
    ASSERT_TRUE(TickUntil([&] { return mabel->GetNumPlayers() == 1; }));
    EXPECT_EQ(MPS_SOUND_PLAYER_LEFT, mabel.sounds.back());
    const _MpSystemInterfaceBlock& block = mabel->GetInterfaceBlock();
    // New texts go at the end of the block, so the last one is about Otto, and joined is 0 for a
    // player who leaves.
    EXPECT_EQ(0, block.listTexts[block.numListTexts - 1].joined);
}

TEST_F(MpSystemPlayersTest, TheListKeepsToItsLimitAndItsTableIdsWhateverTheServerSends)
{
    // Each case spoils one thing in the server's list response. 119 extra records and Mabel's own
    // make 120, which is cut to MPS_MAX_PLAYERS. A second record with the same table id is
    // dropped, leaving 1. A count 40 too high still yields just the 1 record that was sent.
    const struct
    {
        const char* what;
        std::function<void(LobbyServerOptions&)> fault;
        int players;
    } cases[] = {
        {"120 records", [](LobbyServerOptions& o) { o.listExtraRecords = 119; }, MPS_MAX_PLAYERS},
        {"one table id twice", [](LobbyServerOptions& o) { o.listDuplicateTableId = true; }, 1},
        {"a count of 40 more than sent", [](LobbyServerOptions& o) { o.listCountExtra = 40; }, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LobbyServerOptions options;
        c.fault(options);
        StartLobby(options);
        Player& mabel = LogIn(101, 3001, "Mabel Brindle");
        ASSERT_TRUE(TickUntil([&] { return Fetched(mabel); }));
        EXPECT_EQ(c.players, mabel->GetNumPlayers());
        // However the list was cut, our own entry must be in it and still be marked as ours.
        EXPECT_EQ(1, mabel.Entry(101).ourselves);
        EXPECT_STREQ("Mabel Brindle", mabel.Entry(101).userName);
    }
}

TEST_F(MpSystemPlayersTest, AReturningPlayerIsUpdatedInPlace)
{
    LobbyServerOptions options;
    options.returningPlayer = true;
    StartLobby(options);
    // Only Mabel's client runs: the list, then Otto back under a new table id.
    Player& otto = LogIn(202, 3002, "Otto", false);
    Player& mabel = LogIn(101, 3001, "Mabel Brindle");
    const EngUInt16 oldTable = otto->GetTableId();
    ASSERT_TRUE(TickUntil([&] { return Fetched(mabel) && mabel.Find(202) >= 0; }));
    const int place = mabel.Find(202);
    // Cleared after the first list has come in, so that the check below sees only what the update
    // does.
    mabel->GetInterfaceBlock().playersListChanged = 0;
    ASSERT_TRUE(TickUntil([&] { return mabel.Entry(202).tableId != oldTable; }));
    EXPECT_EQ(place, mabel.Find(202));
    EXPECT_EQ(2, mabel->GetNumPlayers());
    EXPECT_EQ(0, mabel->GetInterfaceBlock().playersListChanged.load());
    // No MPS_SOUND_PLAYER_JOINED: a listed user id under a new table id changes the entry and does
    // not count as someone joining.
    EXPECT_EQ(std::vector<int>({MPS_SOUND_LOGIN}), mabel.sounds);
}

// DoMessagesTick is called directly here, one call for each message queued, so the result of a
// single message can be checked.
TEST_F(MpSystemPlayersTest, MessagesAreTakenByStateAndOnlyFromTheServer)
{
    StartLobby();
    Player& mabel = LogIn(101, 3001, "Mabel Brindle");
    ASSERT_TRUE(TickUntil([&] { return Fetched(mabel); }));
    MpSystem& s = *mabel;
    const EngUInt16 table = s.GetTableId();

    // LIST_RESPONSE outside a fetch.
    BWsListResponseMsg list;
    list.count = 1;
    BWsPlayerMsg stranger;
    // The record is read back into a struct because the list message holds structs. The temporary
    // vector lives until the end of this statement, so its data is still there for the read.
    MpSystemMsgRead(PlayerRecord(900, 901, "Stranger").data(), MPS_PLAYER_MSG_SIZE, &stranger);
    list.players.push_back(stranger);
    Inject(mabel, Message(list, MPS_LIST_RESPONSE_HEAD_SIZE + MPS_PLAYER_MSG_SIZE));
    EXPECT_EQ(MPS_TICK_OK, s.DoMessagesTick());
    EXPECT_EQ(1, s.GetNumPlayers());
    EXPECT_TRUE(LogHas("Ignoring LIST_RESPONSE Message (State: IDLE)."));

    // PLAYER_LEFT for a table id nobody has.
    Inject(mabel, Message(BWsPlayerLeftMsg{777, 778}, MPS_IDS_MSG_SIZE));
    EXPECT_EQ(MPS_TICK_OK, s.DoMessagesTick());
    EXPECT_TRUE(EngLogHasError("(Test) Could not find player 777 for PLAYER_LEFT")) << EngLogErrorRecords();
    EXPECT_EQ(1, s.GetNumPlayers());

    // A player's peer cannot add players, speak for the server or log us out.
    Inject(mabel, PlayerRecord(900, 901, "Stranger"), false);
    Inject(mabel, Message(BWsChatTextMsg{0, MPS_SYSTEM_USER_ID, "Free chips!"}, MPS_CHAT_TEXT_MSG_SIZE), false);
    // The ids are Mabel's own, so the sender is the only reason to refuse this. The same message
    // from the server further down does log her out.
    Inject(mabel, Message(BWsLogoutMsg{table, 101}, MPS_IDS_MSG_SIZE), false);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(MPS_TICK_OK, s.DoMessagesTick());
    EXPECT_EQ(1, s.GetNumPlayers());
    EXPECT_TRUE(mabel.chat.empty());
    EXPECT_TRUE(s.IsUserLoggedIn());

    // The same from the server: a new player, a notice, chat from strangers dropped.
    Inject(mabel, PlayerRecord(900, 901, "Stranger"));
    EXPECT_EQ(MPS_TICK_PLAYER_JOINED, s.DoMessagesTick());
    Inject(mabel, Message(BWsChatTextMsg{0, MPS_SYSTEM_USER_ID, "Welcome"}, MPS_CHAT_TEXT_MSG_SIZE));
    Inject(mabel, Message(BWsChatTextMsg{900, 901, "Hello"}, MPS_CHAT_TEXT_MSG_SIZE));
    Inject(mabel, Message(BWsChatTextMsg{5, 6, "Who am I"}, MPS_CHAT_TEXT_MSG_SIZE));
    for (int i = 0; i < 3; i++)
        s.DoMessagesTick();
    EXPECT_EQ(std::vector<std::string>({"System: Welcome", "Stranger: Hello"}), mabel.chat);
    EXPECT_TRUE(EngLogHasError("Got CHAT_TEXT for Player 5>6"));
    // A PLAYER_JOINED for a listed table and user says the list is out of date.
    Inject(mabel, PlayerRecord(900, 901, "Stranger Again"));
    EXPECT_EQ(MPS_TICK_LIST_OUT_OF_DATE, s.DoMessagesTick());

    // A LOGOUT from the server for someone else is ignored; for us it logs in again.
    const int logins = world->server->LoginsSeen();
    Inject(mabel, Message(BWsLogoutMsg{table, 555}, MPS_IDS_MSG_SIZE));
    EXPECT_EQ(MPS_TICK_OK, s.DoMessagesTick());
    Inject(mabel, Message(BWsLogoutMsg{table, 101}, MPS_IDS_MSG_SIZE));
    EXPECT_EQ(MPS_TICK_LOGGED_OUT, s.DoMessagesTick());
    // The new login has already reached the server when the tick returns MPS_TICK_LOGGED_OUT, so
    // the client is logged in again without another tick.
    EXPECT_EQ(logins + 1, world->server->LoginsSeen());
    EXPECT_TRUE(s.IsUserLoggedIn());
}

TEST_F(MpSystemPlayersTest, APlayerJoiningDuringTheFetchEndsItAndItIsTriedAgainThreeSecondsLater)
{
    StartLobby();
    Player& mabel = LogIn(101, 3001, "Mabel Brindle");
    // The first tick takes the harmless packet; its fetch then meets the PLAYER_JOINED
    // before the server's answer.
    std::vector<EngUInt8> init(MPS_INIT_MSG_SIZE);
    // This form of MpSystemMsgWrite is told the message id separately, so that the init body can
    // go out as an INIT_RESPONSE.
    MpSystemMsgWrite(MPS_MSG_INIT_RESPONSE, BWsInitMsg{101}, init.data(), MPS_INIT_MSG_SIZE);
    Inject(mabel, init);
    Inject(mabel, PlayerRecord(900, 901, "Stranger"));
    // Taken before the tick whose fetch fails, so the time measured below covers the failed
    // attempt, the wait and the second fetch. The extra 0.5 is for that fetch and the steps of
    // TickUntil.
    const double start = PlatClockNowSeconds();
    mabel->ControlTick();
    EXPECT_TRUE(LogHas("Did not get player list."));
    EXPECT_EQ(MPS_STATE_IDLE, mabel->GetState());
    ASSERT_TRUE(TickUntil([&] { return Fetched(mabel); }));
    const double retried = PlatClockNowSeconds() - start;
    EXPECT_GE(retried, MPS_LIST_RETRY);
    EXPECT_LT(retried, MPS_LIST_RETRY + 0.5);
}

TEST_F(MpSystemPlayersTest, SilenceFromTheServerLogsOutOnlyAfterThirtyFiveSeconds)
{
    LobbyServerOptions options;
    options.keepAlivesStopped = true;
    StartLobby(options);
    Player& mabel = LogIn(101, 3001, "Mabel Brindle");
    ASSERT_TRUE(TickUntil([&] { return Fetched(mabel); }));
    const int logins = world->server->LoginsSeen();

    // Starts the silence at a known moment, so that the two advances below land exactly on the
    // limit and just past it.
    mabel->UpdateLastKeepAliveTime();
    // Silence of exactly the limit is still allowed: this tick returns 1 and no new login is seen.
    // Only the further 0.01 goes over it.
    world->network.Advance(MPS_KEEP_ALIVE_SILENCE);
    EXPECT_EQ(1, mabel->ControlTick());
    EXPECT_EQ(logins, world->server->LoginsSeen());
    EXPECT_FALSE(LogHas("Logging out as no messages from server"));

    world->network.Advance(0.01);
    EXPECT_EQ(MPS_TICK_LOGGED_OUT, mabel->ControlTick());
    EXPECT_TRUE(LogHas("Logging out as no messages from server"));
    // As with a LOGOUT message, the client logs in again within the same tick, so it is logged in
    // once more although the tick reports a logout.
    EXPECT_EQ(logins + 1, world->server->LoginsSeen());
    EXPECT_TRUE(mabel->IsUserLoggedIn());
}

TEST_F(MpSystemPlayersTest, AKeepAliveIsEchoedAndKeepsTheClientIn)
{
    LobbyServerOptions options;
    options.keepAlivePeriod = 1.0;
    StartLobby(options);
    Player& mabel = LogIn(101, 3001, "Mabel Brindle");
    // lastKeepAliveEcho stays negative until the server has had an echo. Mabel is the only program
    // logged in, so hers is entry 0.
    ASSERT_TRUE(TickUntil([&] { return world->server->Programs().at(0).lastKeepAliveEcho >= 0; }));
    EXPECT_NEAR(PlatClockNowSeconds(), mabel->GetLastKeepAliveTime(), 0.5);
    // A length of 6 passes the size check, and the message is then refused because 1>2 is not this
    // client. With 5 it already fails on its length, which gives the other error text.
    EXPECT_FALSE(mabel->ProcessIncomingKeepAliveMessage(Message(BWsKeepAliveMsg{1, 2}, MPS_IDS_MSG_SIZE).data(), 6));
    EXPECT_TRUE(EngLogHasError("Got KEEP_ALIVE for Player 1>2"));
    EXPECT_FALSE(mabel->ProcessIncomingKeepAliveMessage(Message(BWsKeepAliveMsg{1, 101}, MPS_IDS_MSG_SIZE).data(), 5));
    EXPECT_TRUE(EngLogHasError("Invalid KEEP_ALIVE message received."));
}

TEST(MpSytemFormatName, RemovesTheCharactersTheLobbyDoesNotShow)
{
    DebugResetForTests();
    // The two sides of the length limit: 127 characters are still formatted, 128 are refused.
    const std::string long127(127, 'a'), long128(128, 'a');
    const struct
    {
        std::string name;
        std::string result;
        bool invalid;
    } cases[] = {
        {"Mabel (Brindle)", "Mabel Brindle", false},
        {"\"a'b{c}d[e]f\\g/h<i>j,k:l;m!n@o#p$q%r^s&t*u~v`w|x", "abcdefghijklmnopqrstuvwx", false},
        {"Plain Name-2_x.y", "Plain Name-2_x.y", false},
        {"(!)", "", false},
        {long127, long127, false},
        {long128, long128, true},
        {"", "", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Reset for each case, so that an "Invalid name" from the case before is not taken for
        // this one's.
        DebugResetForTests();
        const char* result = MpSytemFormatName(c.name.c_str());
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.invalid, EngLogHasError("Invalid name"));
        if (c.invalid)
        {
            // Both sides are char pointers, so this compares addresses. An invalid name comes back
            // as the caller's own pointer, not as a copy, and is valid only as long as the
            // caller's string.
            EXPECT_EQ(c.name.c_str(), result);
        }
    }
    DebugResetForTests();
}
