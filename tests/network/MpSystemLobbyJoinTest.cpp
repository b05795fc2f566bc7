// Joining a lobby table and inviting to one, between lobby clients and the
// lobby server (with its punch-through facilitator) in-process on the
// in-memory network with its fake clock.
#include "LobbyClients.h"

namespace
{
// The statuses a table player went through, each once as it came.
struct StatusTrail
{
    std::vector<int> seen;
    void Take(int status)
    {
        // Only neighbouring repeats are dropped: statuses 1, 1, 2, 1 are kept as 1, 2, 1. A status
        // that comes back later therefore still shows up as a new step in the trail.
        if (seen.empty() || seen.back() != status) seen.push_back(status);
    }
};

// Gives the status of the first seat with this user id, or -1 when nobody at the table has it. The
// -1 is also what starts a trail taken before the player is seated.
int StatusOf(const _MpSystemLobbyGame& table, EngUInt16 userId)
{
    for (int k = 0; k < table.numPlayers; k++)
        if (table.players[k].userId == userId) return table.players[k].status;
    return -1;
}

// A copy of the table player; a user id of 0 when not at the table.
_MpSystemLobbyGamePlayer PlayerOf(const _MpSystemLobbyGame& table, EngUInt16 userId)
{
    for (int k = 0; k < table.numPlayers; k++)
        if (table.players[k].userId == userId) return table.players[k];
    // Both returns hand back a copy, so the result stays usable after a temporary table passed in
    // is gone.
    _MpSystemLobbyGamePlayer none{};
    return none;
}

// Counts the log messages that contain the text, each message once. Taking the count before an
// event and waiting for it to grow tells a new message from one logged earlier.
int LogCount(const std::string& text)
{
    int count = 0;
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) count++;
    return count;
}
} // namespace

// Adds two steps to the lobby fixture: setting up Otto's table, and running the clients while
// somebody answers the question that a join or an invitation raises.
class MpSystemLobbyJoinTest : public LobbyClientsTest
{
  protected:
    // Otto hosts a table, listed to everyone.
    void OttoHosts(LobbyClient& otto)
    {
        // Hosting is only requested here and comes about while the clients tick. The wait also
        // covers the other clients' lists, because the tests then join by list index 0. Clients
        // that should see the table must be logged in before this call.
        otto->LobbyRequestCreateGame();
        ASSERT_TRUE(TickUntil(
            [&]
            {
                if (!otto->IsLobbyHosting()) return false;
                // The host's own list is left out of the check; all others must show exactly one
                // game.
                for (auto& c : clients)
                    if (c.get() != &otto && c->Games().size() != 1) return false;
                return true;
            }));
    }

    // Ticks until done, answering the host's or invitee's question as told, and
    // keeping the trail of one player's status at one client's table.
    bool TickAnswering(LobbyClient& asked, bool accept, const std::function<bool()>& done,
                       LobbyClient* watcher = nullptr, EngUInt16 watched = 0, StatusTrail* trail = nullptr,
                       double* answeredAt = nullptr, double seconds = 30.0)
    {
        const double end = PlatClockNowSeconds() + seconds;
        while (PlatClockNowSeconds() < end)
        {
            for (auto& c : clients)
            {
                (*c)->ControlTick();
                // The sample is taken after each client's tick, not once a round, so a status that
                // one client's tick sets and the next one's replaces is still caught.
                if (trail && watcher) trail->Take(StatusOf(watcher->Table(), watched));
            }
            // With answeredAt given, only the first question is answered: the time stored there
            // doubles as the mark that it has been done, so the caller must start it at 0. Without
            // it, a question found open in any round is answered.
            if (asked->IsLobbyRequestPending() && !(answeredAt && *answeredAt > 0))
            {
                asked->LobbyRequestAcceptOrReject(accept, false);
                if (answeredAt) *answeredAt = PlatClockNowSeconds();
            }
            if (done()) return true;
            EngMiscSleep(0.01);
        }
        // Asks once more after the deadline, so a condition that came true during the last sleep
        // still counts.
        return done();
    }
};

// Follows one join from both sides: first Mabel's statuses up to the connection, then Otto's seat
// for her, the request for details and the server's count of players.
TEST_F(MpSystemLobbyJoinTest, AJoinerPunchesThroughConnectsIsAcceptedAndAsksForTheDetails)
{
    StartLobby();
    LobbyClient& otto = LogIn(202, 3002, "Otto");
    LobbyClient& mabel = LogIn(101, 3001, "Mabel Brindle");
    ASSERT_TRUE(AllListed());
    OttoHosts(otto);

    StatusTrail trail;
    double answered = 0;
    mabel->LobbyRequestJoinGame(0);
    ASSERT_TRUE(TickAnswering(
        otto, true, [&] { return StatusOf(mabel.Table(), 101) == MPS_GP_CONNECTED; }, &mabel, 101, &trail, &answered));
    // The whole path is compared, so a skipped, added or reordered step fails the test. The
    // leading -1 is from before Mabel has a seat at her own copy of the table, and CONTACTING is
    // the step that is absent when there is no punch-through.
    EXPECT_EQ(std::vector<int>({-1, MPS_GP_PREPARING, MPS_GP_CONTACTING, MPS_GP_JOIN_INIT, MPS_GP_CONNECTING_1,
                                MPS_GP_WAITING, MPS_GP_CONNECTED}),
              trail.seen);
    const _MpSystemLobbyGame joined = mabel.Table();
    ASSERT_EQ(2, joined.numPlayers);
    EXPECT_EQ(MPS_GP_HOSTING, joined.players[0].status);
    EXPECT_TRUE(joined.players[0].peerId.guid == otto.Guid());
    EXPECT_EQ(MPS_ADDRESS_NATPT, joined.players[1].connectionKind);
    // The join client exists only for the attempt; once Mabel is connected none is left.
    EXPECT_EQ(0, mabel->GetNumJoinClients());
    EXPECT_EQ(std::vector<int>({MPS_SOUND_LOGIN, MPS_SOUND_CONNECTION_OK}), mabel.sounds);
    // Only Otto's last two sounds are fixed, the question and then the connection. With fewer than
    // two sounds the index wraps round to a huge value and at() throws instead of reading outside
    // the vector.
    EXPECT_EQ(MPS_SOUND_INCOMING_REQUEST, otto.sounds.at(otto.sounds.size() - 2));
    EXPECT_EQ(MPS_SOUND_CONNECTION_OK, otto.sounds.back());

    // The host seats Mabel and tells the server; a second later Mabel asks for the details.
    const double seated = PlatClockNowSeconds();
    const _MpSystemLobbyGame hosted = otto.Table();
    ASSERT_EQ(2, hosted.numPlayers);
    EXPECT_EQ(MPS_GP_CONNECTED, hosted.players[1].status);
    EXPECT_EQ(1, hosted.players[1].accepted);
    EXPECT_TRUE(hosted.players[1].peerId.guid == mabel.Guid());
    ASSERT_TRUE(TickUntil([&] { return LobbyLogHas("Mabel:Lobby > Requesting game details."); }));
    // The time runs from just after Mabel was seen as connected, so the bounds leave room around
    // the one second for tick steps.
    EXPECT_GE(PlatClockNowSeconds() - seated, 0.9);
    EXPECT_LT(PlatClockNowSeconds() - seated, 1.5);
    // Details may have been received before this point, so the test waits for one message more
    // than the count so far, not for the text as such.
    const int before = LogCount("Mabel:Lobby > Received GAME_DETAILS from host.");
    ASSERT_TRUE(TickUntil([&] { return LogCount("Mabel:Lobby > Received GAME_DETAILS from host.") > before; }));
    EXPECT_TRUE(LobbyLogHas("Otto:Lobby > Received WANT_GAME_DETAILS for Mabel Brindle"));
    ASSERT_TRUE(TickUntil([&] { return world->server->Tables().at(0).entry.numPlayers == 2; }));
    EXPECT_EQ(MPS_LOBBY_STATUS_FREE, otto->GetLobbyStatus());
}

TEST_F(MpSystemLobbyJoinTest, AnInvitationIsAcceptedRejectedOrLeftUnanswered)
{
    const struct
    {
        const char* what;
        // Also picks how the case is run: 0 and 1 answer Mabel's question through TickAnswering,
        // while -1 leaves it open until it runs out.
        int answer; // 1 accept, 0 reject, -1 none
        int status;
        int result;
        const char* text;
    } cases[] = {
        {"accepted", 1, MPS_GP_CONNECTED, BWS_JOIN_RESULT_ACCEPTED, "Connected."},
        {"rejected", 0, MPS_GP_JOIN_FAILED, BWS_JOIN_RESULT_REJECTED, "Does not want to play."},
        {"not answered", -1, MPS_GP_JOIN_FAILED, BWS_JOIN_RESULT_NO_RESPONSE, "No response."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        StartLobby();
        LobbyClient& otto = LogIn(202, 3002, "Otto");
        LobbyClient& mabel = LogIn(101, 3001, "Mabel Brindle");
        ASSERT_TRUE(AllListed());
        OttoHosts(otto);
        // Find gives the place in Otto's own list of players, and invitations are made by such
        // places, not by user ids.
        const int chosen = otto.Find(101);
        otto->LobbyRequestInvitePlayers(&chosen, 1);
        StatusTrail trail;
        // The moment Mabel's question was answered or, in the unanswered case, first seen open. In
        // both, 0 means not yet.
        double asked = 0;
        // Either outcome ends the wait, so a wrong one is reported by the status and result checks
        // below instead of as a timeout.
        auto answered = [&]
        {
            const _MpSystemLobbyGamePlayer p = PlayerOf(otto.Table(), 101);
            return p.status == MPS_GP_CONNECTED || p.status == MPS_GP_JOIN_FAILED;
        };
        if (c.answer >= 0)
            ASSERT_TRUE(TickAnswering(mabel, c.answer == 1, answered, &otto, 101, &trail, &asked));
        else
        {
            ASSERT_TRUE(TickUntil(
                [&]
                {
                    // Only the first sighting is stored, since the 15 seconds checked below count
                    // from when the question opened and not from when Otto sent the invitation.
                    // The limit of 30 seconds leaves room for both parts.
                    if (!asked && mabel->IsLobbyRequestPending()) asked = PlatClockNowSeconds();
                    return answered();
                },
                30));
            EXPECT_NEAR(15.0, PlatClockNowSeconds() - asked, 0.5);
        }
        const _MpSystemLobbyGamePlayer invited = PlayerOf(otto.Table(), 101);
        EXPECT_EQ(c.status, invited.status);
        EXPECT_EQ(c.result, invited.joinResult);
        EXPECT_STREQ(c.text, MpSystemLobbyGetGamePlayerStatusText(invited.status, invited.joinResult));
        EXPECT_EQ(MPS_LOBBY_STATUS_FREE, mabel->GetLobbyStatus());
        EXPECT_FALSE(mabel->IsLobbyRequestPending());
        if (c.answer == 1)
        {
            // An invited player who accepts ends in the same state as one who asked to join: still
            // joining, with the host in seat 0 and herself connected.
            EXPECT_TRUE(mabel->IsLobbyJoining());
            ASSERT_TRUE(TickUntil([&] { return mabel.Table().numPlayers == 2; }));
            EXPECT_EQ(202, mabel.Table().players[0].userId);
            EXPECT_EQ(MPS_GP_CONNECTED, StatusOf(mabel.Table(), 101));
            ASSERT_TRUE(TickUntil([&] { return world->server->Tables().at(0).entry.numPlayers == 2; }));
        }
        else
        {
            EXPECT_FALSE(mabel->IsLobbyJoining());
            EXPECT_EQ(0, mabel->GetNumJoinClients());
            // The failed player is shown for 3 s, then leaves the table.
            ASSERT_TRUE(TickUntil([&] { return otto.Table().numPlayers == 1; }));
            // Otto's live entry has gone by now, so the time comes from the copy taken while the
            // failed player was still shown.
            EXPECT_GE(PlatClockNowSeconds() - invited.statusTime, 3.0);
        }
    }
}

// The facilitator is told to stay silent, so the join has to do without punch-through. The address
// choice is tested directly first, then a full join that ends on the LAN address.
TEST_F(MpSystemLobbyJoinTest, WithoutPunchThroughAJoinerGoesStraightToInitAndReachesTheHostOnItsLan)
{
    LobbyServerOptions options;
    options.facilitatorSilent = true;
    StartLobby(options);
    LobbyClient& otto = LogIn(202, 3002, "Otto");
    LobbyClient& mabel = LogIn(101, 3001, "Mabel Brindle");
    ASSERT_TRUE(AllListed());
    OttoHosts(otto);

    // Variant 1 without the plug-in is the LAN address and port.
    const _MpSystemPlayerList ottoEntry = mabel->GetPlayersCopy().at((size_t)mabel.Find(202));
    char ip[MPS_IP_SIZE];
    EngUInt16 port = 0;
    // Starts as true so that the first call has to clear it; the second call then has to set it
    // again. Each check thus sees a value its own call wrote.
    bool duplicate = true;
    ASSERT_TRUE(mabel->LobbyGetIpAndPortFromCsWhich(1, nullptr, &ottoEntry, ip, &port, &duplicate));
    EXPECT_STREQ("127.0.0.1", ip);
    // The port is the one Otto logged in with.
    EXPECT_EQ(3002, port);
    EXPECT_FALSE(duplicate);
    // The server's view of the connection is the same address: a duplicate.
    ASSERT_TRUE(mabel->LobbyGetIpAndPortFromCsWhich(5, nullptr, &ottoEntry, ip, &port, &duplicate));
    EXPECT_TRUE(duplicate);

    StatusTrail trail;
    mabel->LobbyRequestJoinGame(0);
    ASSERT_TRUE(TickAnswering(
        otto, true, [&] { return StatusOf(mabel.Table(), 101) == MPS_GP_CONNECTED; }, &mabel, 101, &trail));
    // The same path as with punch-through, but without CONTACTING between PREPARING and JOIN_INIT.
    EXPECT_EQ(std::vector<int>(
                  {-1, MPS_GP_PREPARING, MPS_GP_JOIN_INIT, MPS_GP_CONNECTING_1, MPS_GP_WAITING, MPS_GP_CONNECTED}),
              trail.seen);
    EXPECT_TRUE(LobbyLogHas("Mabel:Lobby > No NAT PT client. Skipping..."));
    EXPECT_TRUE(LobbyLogHas("Mabel:Lobby > JoinClient 0 > Skipping NatPT Search."));
    EXPECT_TRUE(LobbyLogHas("Mabel:Lobby > JoinClient 0 > LAN connected."));
    EXPECT_EQ(MPS_ADDRESS_LAN, mabel.Table().players[0].connectionKind);
}

TEST_F(MpSystemLobbyJoinTest, WhenNoVariantConnectsTheJoinFailsAndItsClientGoes)
{
    LobbyServerOptions options;
    options.facilitatorSilent = true;
    StartLobby(options);
    LobbyClient& mabel = LogIn(101, 3001, "Mabel Brindle");
    ASSERT_TRUE(AllListed());

    // A host the lobby lists with addresses where nobody answers: a LAN
    // address and port, "0.0.0.0", the LAN address again as the external one,
    // no net address but a net port, and a malformed STUN address.
    BWsPlayerMsg far;
    // Zeroing leaves each text field that is not filled in below as an empty string and each
    // number as 0.
    memset(&far, 0, sizeof(far));
    far.tableId = 40000;
    far.userId = 50000;
    strcpy(far.userName, "Faraway");
    strcpy(far.country, "NZ");
    far.platform = 'W';
    strcpy(far.lanIp, "127.0.0.1");
    far.loginPort = 3999;
    strcpy(far.localPublicIp, "0.0.0.0");
    strcpy(far.externalIp, "127.0.0.1");
    far.seenPort = 4001;
    strcpy(far.stunIp, "10.1.2");
    std::vector<EngUInt8> joined(MPS_PLAYER_MSG_SIZE);
    MpSystemMsgWrite(far, joined.data(), MPS_PLAYER_MSG_SIZE);
    Inject(mabel, joined);
    BWsLobbyGamesListMsg list;
    BWsLobbyGameEntry table;
    memset(&table, 0, sizeof(table));
    strcpy(table.name, "Far Away");
    table.type = 'S';
    table.numPlayers = 1;
    // The ids must be those of the player message above, 40000 and 50000: they tie the listed
    // table to the host whose addresses the join will try.
    table.players[0] = BWsLobbyGamePlayer{40000, 50000, 1};
    list.games.push_back(table);
    list.count = 1;
    // The buffer is the list's head plus exactly one entry, which must agree with the count of 1.
    std::vector<EngUInt8> games(MPS_GAMES_LIST_HEAD_SIZE + MpSystemMsgSize(table));
    MpSystemMsgWrite(list, games.data(), (unsigned)games.size());
    Inject(mabel, games);
    Handle(mabel);
    ASSERT_EQ(1u, mabel.Games().size());

    // Clears the log so that the searches found below belong to this join.
    DebugResetForTests();
    const double start = PlatClockNowSeconds();
    mabel->LobbyRequestJoinGame(0);
    // The limit is twice the 10 seconds expected, so a join that is merely slow reaches the closer
    // time check below and fails there.
    ASSERT_TRUE(TickUntil([&] { return StatusOf(mabel.Table(), 101) == MPS_GP_JOIN_FAILED; }, 20));
    const _MpSystemLobbyGamePlayer own = PlayerOf(mabel.Table(), 101);
    EXPECT_EQ(BWS_JOIN_RESULT_COULD_NOT_CONNECT, own.joinResult);
    EXPECT_STREQ("Could not connect.", MpSystemLobbyGetGamePlayerStatusText(own.status, own.joinResult));
    EXPECT_EQ(0, mabel->GetNumJoinClients());
    EXPECT_EQ(MPS_SOUND_CONNECTION_FAILED, mabel.sounds.back());
    // Two searches: LAN for 2 s and the external address with the net port for 8 s.
    EXPECT_NEAR(10.0, PlatClockNowSeconds() - start, 0.5);
    for (const char* skipped : {"NatPT", "LPub A", "EPub A", "Net A", "Stun A", "LPub B", "Net B", "Stun B", "LPub C",
                                "EPub C", "Net C", "Stun C"})
        EXPECT_TRUE(LobbyLogHas(std::string("JoinClient 0 > Skipping ") + skipped + " Search.")) << skipped;
    for (const char* searched : {"LAN [127.0.0.1:3999]", "EPub B [127.0.0.1:4001]"})
        EXPECT_TRUE(LobbyLogHas(std::string("JoinClient 0 > Searching ") + searched)) << searched;
    EXPECT_TRUE(LobbyLogHas("Mabel:Lobby > JoinClient 0 > Search finished."));
    // The failed table goes 3 s later.
    ASSERT_TRUE(TickUntil([&] { return !mabel->IsLobbyJoining(); }));
    EXPECT_EQ(0, mabel.Table().numPlayers);
}

// Sends messages to Mabel that break one rule each, then shows with a valid one that the same
// route works. The steps build on each other: the count of forwards and Mabel's hosting carry over
// from one to the next.
TEST_F(MpSystemLobbyJoinTest, RequestsThatCannotBeTakenAreRefusedOrDropped)
{
    StartLobby();
    LobbyClient& otto = LogIn(202, 3002, "Otto");
    LobbyClient& mabel = LogIn(101, 3001, "Mabel Brindle");
    ASSERT_TRUE(AllListed());
    const EngUInt16 ot = otto->GetTableId(), mt = mabel->GetTableId();
    // Builds a request from Otto to Mabel in which only the fromCreator flag varies: 1 makes it an
    // invitation, 0 a wish to join.
    auto request = [&](EngUInt8 fromCreator)
    {
        std::vector<EngUInt8> out(MPS_JOIN_REQUEST_MSG_SIZE);
        MpSystemMsgWrite(BWsLobbyJoinRequestMsg{fromCreator, 202, ot, 101, mt}, out.data(), MPS_JOIN_REQUEST_MSG_SIZE);
        return out;
    };

    // A join request from the server must be an invitation, and an internal one must not.
    DebugResetForTests();
    Inject(mabel, request(0));
    Handle(mabel);
    EXPECT_TRUE(EngLogHasError("Internal Error [0] vs [0]"));
    // The two flags must differ. The message from the server had fromCreator 0 and was not
    // internal, hence [0] vs [0]; here fromCreator is 1 and the call is internal, hence [1] vs
    // [1].
    EXPECT_FALSE(mabel->LobbyProcessIncomingJoinRequestMessage(BWsLobbyJoinRequestMsg{1, 101, mt, 202, ot}, true));
    EXPECT_TRUE(EngLogHasError("Internal Error [1] vs [1]"));
    EXPECT_EQ(0, mabel->GetNumJoinClients());
    // Such a request is dropped without telling the sender.
    EXPECT_FALSE(LobbyLogHas("Sending join fail message back"));

    // A player not at the table cannot speak for the server.
    const NetGUID ottoGuid = otto.Guid();
    std::vector<EngUInt8> peerJoin(MPS_PEER_JOIN_MSG_SIZE);
    MpSystemMsgWrite(BWsPeerJoinMsg{ot, 202, "127.0.0.1", 5000, "", "", "127.0.0.1", 5001, "", 0}, peerJoin.data(),
                     MPS_PEER_JOIN_MSG_SIZE);
    // The extra argument names the sending peer. The injections without it are taken as coming
    // from the server.
    Inject(mabel, peerJoin, &ottoGuid);
    Handle(mabel);
    EXPECT_TRUE(LobbyLogHas("Mabel:MpS > Ignoring PEER_JOIN_V6 from a peer other than the server."));
    // Nor does anyone send toward itself.
    const int forwards = world->server->JoinForwardsSeen();
    MpSystemMsgWrite(BWsPeerJoinMsg{mt, 101, "127.0.0.1", 5000, "", "", "127.0.0.1", 5001, "", 0}, peerJoin.data(),
                     MPS_PEER_JOIN_MSG_SIZE);
    Inject(mabel, peerJoin);
    Handle(mabel);
    EXPECT_TRUE(EngLogHasError("(Mabel) From and to table ids the same [" + std::to_string(mt) + "] (A)."));
    // The server answers one for a listed player with a JOIN_FORWARD.
    MpSystemMsgWrite(BWsPeerJoinMsg{ot, 202, "127.0.0.1", 5000, "", "", "127.0.0.1", 5001, "", 0}, peerJoin.data(),
                     MPS_PEER_JOIN_MSG_SIZE);
    mabel->LobbyRequestCreateGame();
    ASSERT_TRUE(TickUntil([&] { return mabel->IsLobbyHosting(); }));
    EXPECT_EQ(forwards, world->server->JoinForwardsSeen());
    // JOIN_FORWARD (A) goes at most every 0.1 s.
    world->network.Advance(0.2);
    Inject(mabel, peerJoin);
    Handle(mabel);
    ASSERT_TRUE(TickUntil([&] { return world->server->JoinForwardsSeen() == forwards + 1; }));

    // An invitation to a busy player, passed on by the server, is refused
    // with 3 through the server, bytes 1 and 11 zero and the request's ids kept.
    const std::vector<EngUInt8> invitation = request(1);
    // Sending needs a buffer it may write to, so a copy goes out and the original stays unchanged
    // for the comparison below. Mabel is hosting by this time.
    std::vector<EngUInt8> sent = invitation;
    ASSERT_TRUE(otto->SendMessageToServer(sent.data(), (unsigned)sent.size()));
    ASSERT_TRUE(TickUntil([&] { return world->server->JoinResultsSeen().size() == 1; }));
    const std::vector<EngUInt8> refusal = world->server->JoinResultsSeen()[0];
    ASSERT_EQ(12u, refusal.size());
    EXPECT_EQ(0, refusal[1]);
    // Bytes 2 to 9 are the four 16-bit ids, two for each player. Byte 0 is left out because the
    // two message types differ, and byte 1 because it goes from 1 in the invitation to 0 in the
    // refusal.
    EXPECT_EQ(std::vector<EngUInt8>(invitation.begin() + 2, invitation.end()),
              std::vector<EngUInt8>(refusal.begin() + 2, refusal.begin() + 10));
    EXPECT_EQ(BWS_JOIN_RESULT_BUSY, refusal[10]);
    EXPECT_EQ(0, refusal[11]);
}

// Otto never answers Ada here, so her question stays open throughout and Mabel's join meets a host
// who is occupied.
TEST_F(MpSystemLobbyJoinTest, ASecondJoinWhileAQuestionIsOpenIsAnsweredBusy)
{
    StartLobby();
    LobbyClient& otto = LogIn(202, 3002, "Otto", 3);
    LobbyClient& mabel = LogIn(101, 3001, "Mabel Brindle", 3);
    LobbyClient& ada = LogIn(303, 3003, "Ada", 3);
    ASSERT_TRUE(AllListed());
    OttoHosts(otto);

    ada->LobbyRequestJoinGame(0);
    ASSERT_TRUE(TickUntil([&] { return otto->IsLobbyRequestPending(); }));
    EXPECT_EQ(MPS_LOBBY_STATUS_BUSY, otto->GetLobbyStatus());
    const _MpSystemLobbyConnectionRequest question = otto->GetConnectionRequestCopy();
    EXPECT_EQ(MPS_REQUEST_JOIN, question.kind);
    EXPECT_STREQ("Ada", question.name);
    EXPECT_TRUE(question.peerId.guid == ada.Guid());

    mabel->LobbyRequestJoinGame(0);
    ASSERT_TRUE(TickUntil([&] { return PlayerOf(mabel.Table(), 202).status == MPS_GP_JOIN_FAILED; }));
    // One copy serves all the checks, as a failed table is taken away after a few seconds. The
    // reason stands at the host's seat as BUSY, while Mabel's own seat only says that her join
    // failed.
    const _MpSystemLobbyGame refused = mabel.Table();
    EXPECT_EQ(BWS_JOIN_RESULT_BUSY, refused.players[0].joinResult);
    EXPECT_STREQ("Busy with other connection.",
                 MpSystemLobbyGetGamePlayerStatusText(refused.players[0].status, refused.players[0].joinResult));
    EXPECT_EQ(MPS_GP_JOIN_FAILED, PlayerOf(refused, 101).status);
    EXPECT_EQ(BWS_JOIN_RESULT_OWN_JOIN_FAILED, PlayerOf(refused, 101).joinResult);
    EXPECT_TRUE(LobbyLogHas("Mabel:Lobby > Got join busy from host"));
    // Ada's question is still open.
    EXPECT_EQ(MPS_REQUEST_JOIN, otto->GetConnectionRequestCopy().kind);
}

TEST_F(MpSystemLobbyJoinTest, AFullTableTakesNobodyMore)
{
    StartLobby();
    LobbyClient& otto = LogIn(202, 3002, "Otto");
    LobbyClient& mabel = LogIn(101, 3001, "Mabel Brindle");
    LobbyClient& ada = LogIn(303, 3003, "Ada");
    ASSERT_TRUE(AllListed());
    OttoHosts(otto);
    mabel->LobbyRequestJoinGame(0);
    // The wait goes on until Ada's list shows two players as well. Her program refuses the join by
    // what its own list says, so asking earlier would send a real request.
    ASSERT_TRUE(TickAnswering(otto, true,
                              [&]
                              {
                                  return StatusOf(mabel.Table(), 101) == MPS_GP_CONNECTED &&
                                         ada->GetGamesListCopy().size() == 1 &&
                                         ada->GetGamesListCopy()[0].numPlayers == 2;
                              }));
    // Listed full: the user is told and nothing is sent.
    ada->GetInterfaceBlock().showMessage = 0;
    ada->LobbyRequestJoinGame(0);
    ASSERT_TRUE(TickUntil([&] { return ada->GetInterfaceBlock().showMessage.load() == 1; }));
    // Title and text are joined for the comparison, so it does not matter which of the two holds
    // the sentence.
    EXPECT_EQ(std::string("No more players can join this game."),
              std::string(ada->GetInterfaceBlock().messageTitle) + ada->GetInterfaceBlock().messageText);
    EXPECT_FALSE(ada->IsLobbyJoining());

    // A further player asking the full host is answered busy.
    DebugResetForTests();
    // Ada's own program would stop at the check above, so her message is put straight into Otto's
    // queue to reach the host's check.
    const NetGUID adaGuid = ada.Guid();
    const EngUInt16 at = ada->GetTableId();
    std::vector<EngUInt8> connect3(MPS_EXTERNAL_HEAD_SIZE);
    MpSystemMsgWrite(BWsExternalMsg{MPS_EXT_JOIN_CONNECT_3, at, 303}, connect3.data(), MPS_EXTERNAL_HEAD_SIZE);
    Inject(otto, connect3, &adaGuid);
    Handle(otto);
    EXPECT_TRUE(EngLogHasError("(Otto) Host got busy during join process.")) << EngLogErrorRecords();
    EXPECT_FALSE(otto->IsLobbyRequestPending());
}

TEST(MpSystemIsValidIPAddress, TakesDottedAddressesWithAPort)
{
    // Each refused row breaks one rule: port 0, the all-zero address, too few or too many parts, a
    // part above 255, a letter, or an empty part. ".1.2.34", "1.2.34." and "1.2..34" have the
    // right three dots, so counting dots alone would let them through.
    const struct
    {
        const char* text;
        EngUInt16 port;
        bool valid;
    } cases[] = {
        {"192.168.1.20", 3000, true}, {"1.2.3.4", 1, true},       {"255.255.255.255", 9, true},
        {"192.168.1.20", 0, false},   {"0.0.0.0", 3000, false},   {"", 3000, false},
        {"1.2.3", 3000, false},       {"1.2.3.4.5", 3000, false}, {".1.2.34", 3000, false},
        {"1.2.34.", 3000, false},     {"1.2.3.256", 3000, false}, {"1.2.a.4", 3000, false},
        {"1.2..34", 3000, false},     {"1.2.3.4", 3000, true},    {"10.1.2", 3000, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.valid, MpSystemIsValidIPAddress(c.text, c.port)) << c.text << ":" << c.port;
    // A null text is refused like an invalid one and must not be read.
    EXPECT_FALSE(MpSystemIsValidIPAddress(nullptr, 3000));
}

// Two ways to the same seat cross: Mabel's wish to join waits for Otto's answer while his
// invitation to her is accepted. His late yes must not seat her a second time.
TEST_F(MpSystemLobbyJoinTest, AnAcceptForAPlayerSeatedMeanwhileIsARefusal)
{
    StartLobby();
    LobbyClient& otto = LogIn(202, 3002, "Otto", 3);
    LobbyClient& mabel = LogIn(101, 3001, "Mabel Brindle");
    ASSERT_TRUE(AllListed());
    OttoHosts(otto);
    const NetGUID mabelGuid = mabel.Guid();
    const EngUInt16 mt = mabel->GetTableId(), ot = otto->GetTableId();

    // Mabel's program asks to join; before Otto answers, Mabel is seated by an accepted invitation.
    std::vector<EngUInt8> connect3(MPS_EXTERNAL_HEAD_SIZE);
    MpSystemMsgWrite(BWsExternalMsg{MPS_EXT_JOIN_CONNECT_3, mt, 101}, connect3.data(), MPS_EXTERNAL_HEAD_SIZE);
    Inject(otto, connect3, &mabelGuid);
    Handle(otto);
    ASSERT_TRUE(otto->IsLobbyRequestPending());
    const int chosen = otto.Find(101);
    // The invitation is made directly, without the request that a tick would pick up, so Mabel has
    // an entry at the table before her acceptance is injected.
    ASSERT_TRUE(otto->LobbyInvitePlayersCB(&chosen, 1));
    std::vector<EngUInt8> accepted(MPS_JOIN_RESULT_MSG_SIZE);
    // The result repeats the ids of the invitation, with Otto first as the one who asked, although
    // Mabel is the peer sending it.
    MpSystemMsgWrite(BWsLobbyJoinResultMsg{{0, 202, ot, 101, mt}, BWS_JOIN_RESULT_ACCEPTED}, accepted.data(),
                     MPS_JOIN_RESULT_MSG_SIZE);
    Inject(otto, accepted, &mabelGuid);
    Handle(otto);
    ASSERT_EQ(MPS_GP_CONNECTED, StatusOf(otto.Table(), 101));

    DebugResetForTests();
    otto->LobbyRequestAcceptOrReject(true, false);
    // The answer is only noted by the call above and carried out in a tick. The loop is bounded,
    // so a question that never closes fails the next check instead of hanging the test.
    for (int i = 0; i < 20 && otto->IsLobbyRequestPending(); i++)
        otto->LobbyTick();
    EXPECT_FALSE(otto->IsLobbyRequestPending());
    EXPECT_TRUE(EngLogHasError("Player [" + std::to_string(mt) + ":101] already in lobby game with status [8]."));
    // Otto said yes, yet the answer sent is the refusal, because the seat is looked up again when
    // the answer is carried out.
    EXPECT_TRUE(LobbyLogHas("Otto:Lobby > (Join1) Sending accept/reject [2] join message back to joining player"));
    // Still Otto and one Mabel: the refused second join neither adds a seat nor removes the one
    // she has.
    EXPECT_EQ(2, otto.Table().numPlayers);
}
