// Starting a lobby table's game: the started table's record, the host's wait
// for its players' first session message, and the hand-over of the lobby's
// peer, between lobby clients and the lobby server in-process on the
// in-memory network with its fake clock. The lobby control's part (the record
// and its lock) is played by a stand-in.
#include "LobbyClients.h"
#include "MpSystemConnectedGame.h"
#include "NatPunchthrough.h"

namespace
{
// What the lobby control does with the record: makes it, takes it, frees it.
struct RecordStandIn
{
    _MpSystemConnectedGame* game = nullptr;
    int created = 0, started = 0, released = 0;
    std::function<void(_MpSystemConnectedGame*)> onStarted;

    static _MpSystemConnectedGame* CB(void* context, char create, char started, char release)
    {
        RecordStandIn* self = (RecordStandIn*)context;
        if (create)
        {
            self->created++;
            self->game = new _MpSystemConnectedGame;
            return self->game;
        }
        if (started)
        {
            self->started++;
            if (self->onStarted) self->onStarted(self->game);
        }
        else if (release)
        {
            self->released++;
            delete self->game;
            self->game = nullptr;
        }
        return nullptr;
    }
    void Install(MpSystem& system)
    {
        system.getConnectedGameForStartingCB = {CB, this};
        system.connectionCompleteCB = {[](void*) {}, nullptr};
    }
    ~RecordStandIn() { delete game; }
};

int StatusOf(const _MpSystemLobbyGame& table, EngUInt16 userId, int* result = nullptr)
{
    for (int k = 0; k < table.numPlayers; k++)
        if (table.players[k].userId == userId)
        {
            if (result) *result = table.players[k].joinResult;
            return table.players[k].status;
        }
    return -1;
}

// A session message of the game from the given peer to another.
bool SendSession(NetPeer* from, const NetGUID& to, char kind)
{
    unsigned char message[MPS_EXTERNAL_HEAD_SIZE] = {MPS_MSG_EXTERNAL_MESSAGE + MPBASE_MESSAGE_ID_OFFSET,
                                                     (unsigned char)kind};
    return from->Send(message, sizeof(message), NET_RELIABLE_ORDERED, NetAddressOrGUID(to));
}
} // namespace

class MpSystemLobbyStartTest : public LobbyClientsTest
{
  protected:
    // Otto hosts, and Mabel has joined his table and is seated.
    void Seat(LobbyClient& otto, LobbyClient& mabel)
    {
        otto->LobbyRequestCreateGame();
        ASSERT_TRUE(TickUntil([&] { return otto->IsLobbyHosting() && mabel.Games().size() == 1; }));
        mabel->LobbyRequestJoinGame(0);
        ASSERT_TRUE(TickUntil(
            [&]
            {
                if (otto->IsLobbyRequestPending()) otto->LobbyRequestAcceptOrReject(true, false);
                return StatusOf(mabel.Table(), 101) == MPS_GP_CONNECTED &&
                       StatusOf(otto.Table(), 101) == MPS_GP_CONNECTED;
            }));
    }
};

TEST_F(MpSystemLobbyStartTest, TheHostWaitsForItsPlayersAndThePeerOutlivesTheLobbyClient)
{
    StartLobby();
    LobbyClient& otto = LogIn(202, 3002, "Otto");
    LobbyClient& mabel = LogIn(101, 3001, "Mabel Brindle");
    ASSERT_TRUE(AllListed());
    Seat(otto, mabel);
    const NetGUID ottoGuid = otto.Guid(), mabelGuid = mabel.Guid();
    const EngUInt16 ot = otto->GetTableId(), mt = mabel->GetTableId();

    // Only the host's START_GAME starts a joined program.
    DebugResetForTests();
    std::vector<EngUInt8> start(MPS_EXTERNAL_HEAD_SIZE);
    MpSystemMsgWrite(BWsExternalMsg{MPS_EXT_START_GAME, ot, 202}, start.data(), MPS_EXTERNAL_HEAD_SIZE);
    Inject(mabel, start);
    Handle(mabel);
    EXPECT_FALSE(mabel->IsLobbyGameStarting());
    EXPECT_TRUE(LobbyLogHas("Ignoring START_GAME from a peer other than the host."));

    // Mabel's program hands over at once and answers with its first session message.
    RecordStandIn ottoRecord, mabelRecord;
    ottoRecord.Install(*otto);
    mabelRecord.Install(*mabel);
    mabelRecord.onStarted = [&](_MpSystemConnectedGame* game) { SendSession(game->peer.peer, ottoGuid, 'G'); };
    const int ticker = world->network.AddTicker(
        [&](double)
        {
            if (!mabelRecord.started) mabel->DoMessagesTick();
        });
    const double asked = PlatClockNowSeconds();
    otto->LobbyRequestStartGame();
    for (int i = 0; i < 100 && !ottoRecord.started; i++)
        otto->ControlTick();
    world->network.RemoveTicker(ticker);
    ASSERT_EQ(1, ottoRecord.started);
    ASSERT_EQ(1, mabelRecord.started);
    EXPECT_EQ(0, ottoRecord.released + mabelRecord.released);
    EXPECT_LT(PlatClockNowSeconds() - asked, 2.0);
    EXPECT_TRUE(LobbyLogHas("Otto: Start > Player 1 ready (all:2)."));
    EXPECT_TRUE(LobbyLogHas("Otto: Start > All players are ready."));
    EXPECT_TRUE(otto->IsLobbyGameStarting());

    const _MpSystemConnectedGame& hosted = *ottoRecord.game;
    EXPECT_STREQ("Standard", hosted.name);
    EXPECT_EQ(1, hosted.isHost);
    EXPECT_EQ(2, hosted.numPlayers);
    EXPECT_EQ(0, hosted.localPlayerNum);
    EXPECT_EQ(ot + 1000, hosted.localId);
    EXPECT_STREQ("Otto", hosted.localName);
    EXPECT_EQ('W', hosted.localDevice);
    EXPECT_TRUE(hosted.players[1].peerId.guid == mabelGuid);
    EXPECT_EQ(mt + 1000, hosted.players[1].id);
    EXPECT_STREQ("Mabel Brindle", hosted.players[1].name);
    EXPECT_STREQ("127.0.0.1", hosted.players[1].lanAddress);
    EXPECT_EQ(3001, hosted.players[1].lanPort);
    const _MpSystemConnectedGame& joined = *mabelRecord.game;
    EXPECT_EQ(0, joined.isHost);
    EXPECT_EQ(1, joined.localPlayerNum);
    EXPECT_TRUE(joined.hostPeerId.guid == ottoGuid);
    EXPECT_TRUE(joined.players[0].peerId.guid == ottoGuid);
    EXPECT_EQ(ot + 1000, joined.players[0].id);
    EXPECT_EQ(MPS_ADDRESS_NATPT, joined.players[1].connectionKind);
    // The table no longer holds the connections: they are the game's.
    const _MpSystemLobbyGame ottoTable = otto.Table(), mabelTable = mabel.Table();
    EXPECT_FALSE(MpBaseIsPeerIDOk(&ottoTable.players[1].peerId));
    EXPECT_FALSE(MpBaseIsPeerIDOk(&mabelTable.players[0].peerId));

    // After the hand-over the lobby clients log out and go; the peers stay.
    const int logouts = world->server->LogoutsSeen();
    otto->LobbyGameHasStarted(true);
    mabel->LobbyGameHasStarted(true);
    EXPECT_EQ(nullptr, hosted.natPunchthroughClient);
    EXPECT_FALSE(otto->IsPeerOk());
    otto->ResetVars();
    clients.clear();
    ASSERT_TRUE(TickUntil([&] { return world->server->LogoutsSeen() == logouts + 2; }));
    NetPeer* ottoPeer = hosted.peer.peer;
    NetPeer* mabelPeer = joined.peer.peer;
    // The game's messages are read on the main thread: one that comes wakes it.
    PlatClockTakeWake();
    ASSERT_TRUE(SendSession(ottoPeer, mabelGuid, 'H'));
    auto received = [](NetPeer* peer, char kind)
    {
        const double end = PlatClockNowSeconds() + 60;
        while (PlatClockNowSeconds() < end)
        {
            while (NetPacket* packet = peer->Receive())
            {
                const bool found = packet->length >= 2 && packet->data[1] == (unsigned char)kind &&
                                   packet->data[0] == MPS_MSG_EXTERNAL_MESSAGE + MPBASE_MESSAGE_ID_OFFSET;
                peer->DeallocatePacket(packet);
                if (found) return true;
            }
            EngMiscSleep(0.01);
        }
        return false;
    };
    EXPECT_TRUE(received(mabelPeer, 'H'));
    EXPECT_TRUE(PlatClockTakeWake()) << "the game's message came without a wake";
    ASSERT_TRUE(SendSession(mabelPeer, ottoGuid, 'P'));
    EXPECT_TRUE(received(ottoPeer, 'P'));
    for (_MpSystemConnectedGame* game : {ottoRecord.game, mabelRecord.game})
        MpBaseSafelyDestroyPeer(&game->peer);
}

// The host's start message can come while the joined program's list of
// players is being fetched again, without her own entry yet: her start waits
// for the host's next message, and she keeps her seat and starts with it.
TEST_F(MpSystemLobbyStartTest, AStartWhileTheListIsFetchedAgainWaitsForTheHostsNextMessage)
{
    StartLobby();
    LobbyClient& otto = LogIn(202, 3002, "Otto");
    LobbyClient& mabel = LogIn(101, 3001, "Mabel Brindle");
    ASSERT_TRUE(AllListed());
    Seat(otto, mabel);
    const NetGUID ottoGuid = otto.Guid();
    const std::vector<_MpSystemPlayerList> listed = mabel->GetPlayersCopy();
    ASSERT_EQ(2u, listed.size());
    std::vector<_MpSystemPlayerList> partial;
    for (const _MpSystemPlayerList& entry : listed)
        if (!entry.ourselves) partial.push_back(entry);
    ASSERT_EQ(1u, partial.size());
    // The list is to be fetched again a minute from now, and so far holds only Otto.
    mabel->RequestListsAgain(60);
    mabel->ControlTick();
    mabel->SetPlayersForTests(partial.data(), (int)partial.size());

    DebugResetForTests();
    RecordStandIn ottoRecord, mabelRecord;
    ottoRecord.Install(*otto);
    mabelRecord.Install(*mabel);
    mabelRecord.onStarted = [&](_MpSystemConnectedGame* game) { SendSession(game->peer.peer, ottoGuid, 'G'); };
    bool putOff = false;
    const int ticker = world->network.AddTicker(
        [&](double)
        {
            if (mabelRecord.started) return;
            mabel->DoMessagesTick();
            // The list comes back whole after the first start message.
            if (!putOff && LobbyLogHas("Mabel: Start > Player 1 is not listed while the list is fetched again"))
            {
                putOff = true;
                mabel->SetPlayersForTests(listed.data(), (int)listed.size());
            }
        });
    otto->LobbyRequestStartGame();
    for (int i = 0; i < 100 && !ottoRecord.started; i++)
        otto->ControlTick();
    world->network.RemoveTicker(ticker);
    EXPECT_TRUE(putOff);
    ASSERT_EQ(1, ottoRecord.started);
    ASSERT_EQ(1, mabelRecord.started);
    EXPECT_EQ(0, ottoRecord.released + mabelRecord.released);
    EXPECT_TRUE(LobbyLogHas("Otto: Start > All players are ready."));
    EXPECT_EQ(1, mabelRecord.game->localPlayerNum);
    EXPECT_EQ(MPS_GP_CONNECTED, StatusOf(otto.Table(), 101));
    otto->LobbyGameHasStarted(true);
    mabel->LobbyGameHasStarted(true);
    for (_MpSystemConnectedGame* game : {ottoRecord.game, mabelRecord.game})
        MpBaseSafelyDestroyPeer(&game->peer);
}

TEST_F(MpSystemLobbyStartTest, TheHostGoesOnAfterFifteenSecondsWithoutItsPlayers)
{
    StartLobby();
    LobbyClient& otto = LogIn(202, 3002, "Otto");
    LobbyClient& mabel = LogIn(101, 3001, "Mabel Brindle");
    ASSERT_TRUE(AllListed());
    Seat(otto, mabel);
    RecordStandIn ottoRecord;
    ottoRecord.Install(*otto);
    DebugResetForTests();
    const double asked = PlatClockNowSeconds();
    otto->LobbyRequestStartGame();
    for (int i = 0; i < 100 && !ottoRecord.started; i++)
        otto->ControlTick();
    ASSERT_EQ(1, ottoRecord.started);
    EXPECT_NEAR(15.0, PlatClockNowSeconds() - asked, 0.5);
    EXPECT_TRUE(EngLogHasError("(Otto) All players are not ready."));
    // START_GAME went once a second.
    int announcements = 0;
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find("Otto: Start > Send start message to player 1.") != std::string::npos)
            announcements++;
    EXPECT_NEAR(15, announcements, 1);
    otto->LobbyGameHasStarted(true);
    MpBaseSafelyDestroyPeer(&ottoRecord.game->peer);
}

TEST_F(MpSystemLobbyStartTest, APlayerWhosePeerIsGoneFailsTheStartBeforeTheHandOver)
{
    StartLobby();
    LobbyClient& otto = LogIn(202, 3002, "Otto");
    LobbyClient& mabel = LogIn(101, 3001, "Mabel Brindle");
    ASSERT_TRUE(AllListed());
    Seat(otto, mabel);
    RecordStandIn ottoRecord;
    ottoRecord.Install(*otto);
    // The connection goes without the lobby client hearing of it yet.
    otto->GetPeer()->peer->CloseConnection(NetAddressOrGUID(mabel.Guid()), false);
    otto->LobbyRequestStartGame();
    for (int i = 0; i < 100 && !ottoRecord.released; i++)
        otto->ControlTick();
    EXPECT_EQ(1, ottoRecord.created);
    EXPECT_EQ(1, ottoRecord.released);
    EXPECT_EQ(0, ottoRecord.started);
    EXPECT_EQ(nullptr, ottoRecord.game);
    EXPECT_FALSE(otto->IsLobbyGameStarting());
    EXPECT_TRUE(EngLogHasError("Could not send message to peer 1"));
    int result = 0;
    EXPECT_EQ(MPS_GP_JOIN_FAILED, StatusOf(otto.Table(), 101, &result));
    EXPECT_STREQ("Problem connecting.", MpSystemLobbyGetGamePlayerStatusText(MPS_GP_JOIN_FAILED, result));
    // A table without the player cannot start at all.
    DebugResetForTests();
    otto->GetInterfaceBlock().showMessage = 0;
    otto->LobbyRequestStartGame();
    ASSERT_TRUE(TickUntil([&] { return otto->GetInterfaceBlock().showMessage.load() == 1; }));
    EXPECT_STREQ("Could not start game.", otto->GetInterfaceBlock().messageTitle);
    EXPECT_EQ(1, ottoRecord.created);
}
