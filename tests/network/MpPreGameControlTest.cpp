// The peer session between the programs of one network game: its set-up from
// a started table, the message frame, sending through the host and
// receiving. Two sessions talk over the in-memory network on its fake clock,
// or over real ENet peers on 127.0.0.1.
#include "PreGameSessions.h"

// The host is its own server, so its answer arrives inside the set-up, ahead of the init callback.
// A player that joins sees the two the other way round.
TEST_F(MpPreGameControlTest, ALoneHostHasItsAnswerDuringTheSetUpBeforeItsInitCallback)
{
    UseMemoryNetwork();
    Side& host = AddSide();
    FillRecord(host, true, 0, 1, &host, {&host});
    ASSERT_TRUE(Setup(host));
    EXPECT_EQ(host.calls.order, (std::vector<std::string>{"result:1", "init"}));
    EXPECT_TRUE(host.session->IsSetup());
    EXPECT_EQ(host.session->GetNumPlayers(), 1);
    EXPECT_EQ(host.session->GetPreGameState(), 1) << "a previous game to resume is looked for first";
    // The set-up takes the peer out of the record, so that the session is its one owner and the
    // record cannot close it a second time.
    EXPECT_EQ(host.record.peer.peer, nullptr) << "the peer now belongs to the session";
    EXPECT_NE(host.session->GetChat(), nullptr);

    // A second set-up replaces the chat panel.
    FillRecord(host, true, 0, 1, &host, {&host});
    ASSERT_TRUE(Setup(host));
    EXPECT_TRUE(EngLogHasError("Chat already existed."));

    // The getters refuse what lies outside the session.
    DebugResetForTests();
    // Settings have a fixed range, 0 to 10, whatever the number of players. Details are bounded by
    // the players present: with one player, 1 is already refused while settings 10 are given.
    EXPECT_EQ(host.session->GetPlayerSettings(11), nullptr);
    EXPECT_TRUE(EngLogHasError("Bad player num 11."));
    EXPECT_EQ(host.session->GetPlayerDetails(1), nullptr);
    EXPECT_TRUE(EngLogHasError("Bad player num 1."));
    EXPECT_NE(host.session->GetPlayerSettings(10), nullptr);
    EXPECT_NE(host.session->GetPlayerDetails(0), nullptr);
}

// Each case takes a table that would be accepted and spoils one thing in it, so the logged error
// belongs to that one check.
TEST_F(MpPreGameControlTest, ASetUpRefusesABadTable)
{
    struct Case
    {
        const char* name;
        // Changes the filled record just before the set-up reads it.
        std::function<void(_MpSystemConnectedGame&)> spoil;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"12 players", [](_MpSystemConnectedGame& r) { r.numPlayers = 12; }, "Bad num players: 12"},
        {"no players", [](_MpSystemConnectedGame& r) { r.numPlayers = 0; }, "Bad num players: 0"},
        {"id 1000", [](_MpSystemConnectedGame& r) { r.localId = 1000; }, "Bad local player (pid: 1000"},
        {"user id 0", [](_MpSystemConnectedGame& r) { r.localUserId = 0; }, "Bad local player ("},
        {"no name", [](_MpSystemConnectedGame& r) { r.localName[0] = 0; }, "Bad local player ("},
        {"host not player 0", [](_MpSystemConnectedGame& r) { r.localPlayerNum = 1; }, "Bad local player num 1"},
        {"a player without GUID",
         [](_MpSystemConnectedGame& r)
         {
             // Raising the number of players to 2 makes the set-up look at entry 1, whose identity
             // has just been cleared.
             r.numPlayers = 2;
             MpBaseResetPeerID(&r.players[1].peerId);
         },
         "Player 1 has not GUID"},
        {"a player not connected",
         [](_MpSystemConnectedGame& r)
         {
             r.numPlayers = 2;
             // This GUID is well formed but belongs to no peer connected to the host, so the
             // refusal comes from the search among the connections.
             r.players[1].peerId.guid.g = 12345;
         },
         "Could not find player 1 (12345)."},
    };
    UseMemoryNetwork();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DebugResetForTests();
        // Every case gets a side of its own, so nothing left by a refused set-up can reach the
        // next one.
        Side& host = AddSide();
        FillRecord(host, true, 0, 1, &host, {&host});
        c.spoil(host.record);
        EXPECT_FALSE(Setup(host));
        EXPECT_TRUE(EngLogHasError(c.error)) << EngLogErrorRecords();
        // A refused set-up calls nobody back: no result and no init.
        EXPECT_TRUE(host.calls.order.empty());
    }
    // Without an init callback nothing is set up.
    Side& bare = AddSide();
    // The sides come with callbacks installed, which this call replaces with nulls. The init
    // callback is the one the set-up cannot do without.
    bare.session->SetupScreenCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr, nullptr);
    FillRecord(bare, true, 0, 1, &bare, {&bare});
    EXPECT_FALSE(Setup(bare));
    EXPECT_TRUE(EngLogHasError("No init CB setup."));
}

TEST_F(MpPreGameControlTest, APlayerIsAnsweredByTheHostAndAnExitBeforeThatReportsFailure)
{
    UseMemoryNetwork();
    StartTwo();
    Side& host = *sides[0];
    Side& player = *sides[1];
    EXPECT_EQ(host.calls.order, (std::vector<std::string>{"result:1", "init"}));
    // The player's screen is initialised first and hears the result later, when the host's initial
    // message has come over the network.
    EXPECT_EQ(player.calls.order, (std::vector<std::string>{"init", "result:1"}));
    EXPECT_EQ(player.session->GetNumPlayers(), 2);
    EXPECT_EQ(player.session->GetServerPlayerNum(), 0);
    EXPECT_TRUE(player.session->IsSetup());

    // A third program whose host never answers: its exit reports the failure.
    Side& late = AddSide();
    // This side has a peer but is given no Setup, so the connection stands and no initial message
    // is sent.
    Side& silent = AddSide();
    Connect(late, silent);
    FillRecord(late, false, 1, 2, &silent, {&silent, &late});
    ASSERT_TRUE(Setup(late));
    EXPECT_EQ(late.calls.order, (std::vector<std::string>{"init"}));
    // Exit has to deliver the result that is still owed, a failure here, so that the caller is not
    // left waiting for an answer.
    late.session->Exit();
    EXPECT_EQ(late.calls.order, (std::vector<std::string>{"init", "result:0"}));
    EXPECT_TRUE(EngLogHasError("Game did not start correctly."));
    // After Exit the session has no local player and no peer. Other calls on it must be ready for
    // the player number -1 and the null peer.
    EXPECT_EQ(late.session->GetLocalPlayerNum(), -1);
    EXPECT_EQ(late.session->GetPeer()->peer, nullptr);
}

// UseMemoryNetwork is not called, so these two sessions talk through real peers on the loopback
// interface.
TEST_F(MpPreGameControlTest, TwoLoopbackProgramsPlayOnALan)
{
    StartTwo();
    EXPECT_TRUE(sides[0]->session->IsLanGame());
    EXPECT_TRUE(sides[1]->session->IsLanGame());
}

TEST_F(MpPreGameControlTest, APlayerAtAPublicAddressMakesTheHostsGameNoLanGame)
{
    UseMemoryNetwork();
    StartTwo("203.0.113.7");
    // The host judges by the addresses it sees, and one public address among its players is enough
    // to make the game no LAN game.
    EXPECT_FALSE(sides[0]->session->IsLanGame());
    const MpBaseAddress* seen = sides[0]->session->GetPlayerAddress(1);
    ASSERT_NE(seen, nullptr);
    EXPECT_STREQ(seen->ip, "203.0.113.7");
    // Until the player's details arrive, the level known from the started table is the one shown.
    EXPECT_EQ(sides[0]->session->GetServerPlayerInfo(1)->rating, 41) << "the player list's level stands first";
}

// A frame starts with 98, then the message type, then the direction, 10 towards the server and 11
// towards a client, and a fourth byte before the payload. Anything else must be dropped without a
// change to the session.
TEST_F(MpPreGameControlTest, MalformedAndForeignPacketsAreDropped)
{
    UseMemoryNetwork();
    StartTwo();
    Side& host = *sides[0];
    Side& player = *sides[1];
    struct Case
    {
        std::vector<EngUInt8> bytes;
        const char* note;
    };
    // The first frame is a byte short of the header, the second has a direction that is neither 10
    // nor 11, and the last does not start with 98. In the third, table 2600 is 0x0A28, whose high
    // byte 0x0A equals 10 and looks like a direction.
    const std::vector<Case> cases = {
        {{98, 72, 10}, "MPPG> Unexpected or invalid user message ("},
        {{98, 72, 12, 0, 1}, "MPPG> Unexpected message [72,12]."},
        // A lobby START_GAME from table 2600 puts 10 where the direction sits.
        {{98, 8, 0x0A, 0x28, 0, 1}, "MPPG> Ignoring MPS START GAME message."},
        {{60, 1, 2, 3}, "MPPG> Unexpected or invalid user message ("},
    };
    host.session->SetLogFlags(1, 0, 0, 0);
    for (const Case& c : cases)
    {
        DebugResetForTests();
        SendRaw(player, host, c.bytes);
        ASSERT_TRUE(PumpUntil([&] { return LogHas(c.note); })) << c.note;
        // A dropped packet must stop at the frame check; this text would mean that it had got as
        // far as a dispatcher.
        EXPECT_FALSE(LogHas("Got unknown user message"));
        EXPECT_FALSE(host.session->HasPlayerLeft(0));
    }
}

TEST_F(MpPreGameControlTest, MessagesBeforeTheInitialMessageAreIgnored)
{
    UseMemoryNetwork();
    Side& host = AddSide();
    Side& player = AddSide();
    Connect(player, host);
    FillRecord(player, false, 1, 2, &host, {&host, &player});
    // The host side is not set up, so no initial message comes by itself, and the test decides
    // when the player receives one.
    ASSERT_TRUE(Setup(player));
    player.session->SetLogFlags(1, 0, 0, 0);
    // The host's peer, not yet a session, tells of a leaver.
    SendRaw(host, player, {98, PLAYER_LEFT_C, 11, 0, 0, 6});
    ASSERT_TRUE(PumpUntil([&] { return LogHas("Ignoring message PLAYER_LEFT_C as still waiting"); }));
    EXPECT_FALSE(player.session->HasPlayerLeft(0));
    // The name goes in behind the 4-byte frame header, 4 more bytes in front of the details, and
    // the 10 bytes that come before the name inside them.
    std::vector<EngUInt8> details(4 + MPPG_MSG_PLAYER_DETAILS_SIZE, 0);
    details[0] = 98, details[1] = PLAYER_DETAILS_C, details[2] = 11;
    strcpy((char*)details.data() + 4 + 4 + 10, "Early");
    SendRaw(host, player, details);
    ASSERT_TRUE(PumpUntil([&] { return LogHas("Ignoring message PLAYER_DETAILS_C as still waiting"); }));
    // Then the initial message, and a leaver counts.
    SendRaw(host, player, {98, INITIAL_MSG_C, 11, 0, 2});
    ASSERT_TRUE(PumpUntil([&] { return !player.session->IsWaitingForInitialMsg(); }));
    // The same bytes as the first frame that was ignored, so what makes them count now is the
    // initial message received in between.
    SendRaw(host, player, {98, PLAYER_LEFT_C, 11, 0, 0, 6});
    EXPECT_TRUE(PumpUntil([&] { return player.session->HasPlayerLeft(0); }));
}

// The host handles a message to all itself before it sends to the others. A message that changes
// who is present therefore also changes who receives it.
TEST_F(MpPreGameControlTest, AMessageToAllReachesTheHostsOwnPlayerFirstAndSkipsLeavers)
{
    UseMemoryNetwork();
    StartTwo();
    Side& host = *sides[0];
    Side& player = *sides[1];
    // The host's own player processes this first and marks player 1 as left,
    // so player 1 is not sent it.
    const EngUInt8 left[2] = {1, 6};
    // True although nothing goes out: the host's own player has handled the message, and player 1
    // is skipped as a leaver.
    EXPECT_TRUE(host.session->MessagesSendMessageFromServerToAllPlayers(PLAYER_LEFT_C, left, 2));
    EXPECT_TRUE(host.session->HasPlayerLeft(1));
    // Nor anything after it; a message for the host's player alone stays local.
    const EngUInt8 host_left[2] = {0, 2};
    EXPECT_FALSE(host.session->MessagesSendMessageFromServerToPlayer(1, PLAYER_LEFT_C, host_left, 2));
    EXPECT_TRUE(LogHas("Not sending message PLAYER_LEFT_C to player 1 as player has left."));
    // Forty rounds give a message sent by mistake the time to arrive, so the two checks that
    // follow mean that none was sent.
    for (int i = 0; i < 40; i++)
        Pump();
    EXPECT_FALSE(player.session->HasPlayerLeft(1));
    EXPECT_FALSE(player.session->HasPlayerLeft(0));

    // A player's message to the server goes through the network; the host's stays home.
    const EngUInt8 player_left[2] = {1, 6};
    host.session->SetLogFlags(1, 0, 0, 0);
    DebugResetForTests();
    EXPECT_TRUE(player.session->MessagesSendMessageToServer(PLAYER_LEFT_S, player_left, 2, 1));
    // The note that this leaving is already known can be logged at the host just when the player's
    // frame has crossed the network and been handled there.
    ASSERT_TRUE(PumpUntil([&] { return LogHas("MPPG> Ignoring player 1 left (r:6, im:1) as have already"); }));
}

TEST_F(MpPreGameControlTest, NamesAndOversizedCompressedPayloads)
{
    UseMemoryNetwork();
    StartTwo();
    Side& host = *sides[0];
    Side& player = *sides[1];
    EXPECT_STREQ(host.session->MessageNameCB(PLAYER_LEFT_C), "PLAYER_LEFT_C");
    // A type without a name gets a text with its number and an error, while type 2 lies among the
    // game's own messages and is named without one.
    EXPECT_STREQ(host.session->MessageNameCB(124), "?_124");
    EXPECT_TRUE(EngLogHasError("Unknown user message 124."));
    EXPECT_STREQ(host.session->MessageNameCB(2), "Game_2");

    // A compressed payload that inflates past 16 KB is refused.
    std::vector<EngUInt8> big(20000, 0);
    big[0] = 1;
    big[1] = 6;
    DebugResetForTests();
    ASSERT_TRUE(player.session->MessagesSendMessageToServer(PLAYER_LEFT_S, big.data(), (EngUInt32)big.size(), 1));
    ASSERT_TRUE(PumpUntil([&] { return EngLogHasError("Could not uncompress data."); }));
    EXPECT_FALSE(host.session->HasPlayerLeft(1));

    // The game's callback cannot come before the game starts.
    EXPECT_FALSE(host.session->SetupUserMessageCallbacks(
        [](char, _MpPgMessageType, const _MpPgMessageInfo*, void*) { return true; }, nullptr, nullptr));
    EXPECT_TRUE(EngLogHasError("Game not started."));
    // Taking the callbacks away is allowed at any time; just installing a game's callback needs a
    // started game.
    EXPECT_TRUE(host.session->SetupUserMessageCallbacks(nullptr, nullptr, nullptr));
}

// The offsets are the agreement between two programs, so the bytes are checked one field at a
// time. Writing and reading back alone would not notice a field that had moved on both ways.
TEST(MpPgPlayerDetails, TheWireLayoutHoldsEveryFieldAtItsOffset)
{
    _MpPgPlayerDetails d;
    // Clears the unused ends of the text fields as well, so that the whole structure has known
    // content.
    memset(&d, 0, sizeof(d));
    d.state = 10;
    d.playerId = 0x01020304;
    d.userId = 30090;
    strcpy(d.name, "Mabel");
    strcpy(d.country, "GB");
    d.platform = 'W';
    d.rating = 1500;
    d.previousRating = 1480;
    strcpy(d.address.ip, "10.0.0.2");
    d.address.port = 43310;
    strcpy(d.guidText, "1234567");
    d.accountFlag = 2;
    EngUInt8 wire[MPPG_PLAYER_DETAILS_SIZE];
    MpPgPlayerDetailsWrite(&d, wire);
    // Numbers travel with the high byte first: 0x01020304 puts 1 at offset 4 and 4 at offset 7.
    EXPECT_EQ(wire[4], 1);
    EXPECT_EQ(wire[7], 4);
    // User id 30090 is 117 * 256 + 138, so the two bytes are 117 and 138.
    EXPECT_EQ(wire[8] * 256 + wire[9], 30090);
    EXPECT_STREQ((const char*)wire + 10, "Mabel");
    EXPECT_STREQ((const char*)wire + 74, "GB");
    EXPECT_EQ(wire[77], 'W');
    EXPECT_EQ(wire[78] * 256 + wire[79], 1500);
    EXPECT_EQ(wire[80] * 256 + wire[81], 1480);
    EXPECT_STREQ((const char*)wire + 84, "10.0.0.2");
    // The port needs all sixteen bits: 43310 is 169 * 256 + 46 and would turn negative in a signed
    // 16-bit value.
    EXPECT_EQ(wire[148] * 256 + wire[149], 43310);
    EXPECT_STREQ((const char*)wire + 150, "1234567");
    EXPECT_EQ(wire[184], 2);

    _MpPgPlayerDetails back;
    ASSERT_TRUE(MpPgPlayerDetailsRead(wire, &back));
    EXPECT_EQ(back.playerId, d.playerId);
    EXPECT_EQ(back.previousRating, 1480);
    EXPECT_EQ(back.address.port, 43310);
    EXPECT_STREQ(back.guidText, "1234567");

    // Unterminated texts on the wire stay inside their fields.
    memset(wire + 10, 'x', 64);
    memset(wire + 150, 'y', 32);
    ASSERT_TRUE(MpPgPlayerDetailsRead(wire, &back));
    EXPECT_EQ(strlen(back.name), 63u);
    EXPECT_EQ(strlen(back.guidText), 31u);
}

// ---------------------------------------------------------------------------
// The dispatchers.

TEST_F(MpPreGameControlTest, EveryTypeOfBothDispatchersChecksItsSize)
{
    // One message type with a payload of the right size. "fixed" is false for types whose length
    // depends on their content; for those, a longer message is not tried.
    struct Case
    {
        bool toServer;
        EngUInt8 type;
        std::vector<EngUInt8> right;
        bool fixed;
        const char* text;
    };
    // Filled with 5, which is the number of no player in this one-player session.
    auto bytes = [](size_t n) { return std::vector<EngUInt8>(n, 5); };
    // A settings block of just its 8-byte header, with the size field at 0, so the header and the
    // total length agree.
    const std::vector<EngUInt8> noSettings = {5, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<Case> cases = {
        {true, PLAYER_IN_MENUS_S, bytes(1), true, "Bad length (pim)."},
        {true, WANT_PLAYER_DETAILS_S, bytes(1), true, "Bad length (wpd)."},
        {true, PLAYER_DETAILS_S, bytes(192), true, "Bad size in message (pd)."},
        {true, DID_SERVER_GET_AVATARS_S, bytes(1), true, "Bad size in message (dsga)."},
        {true, CLIENT_GOT_AVATARS_S, bytes(2), true, "Bad size in message (cga)."},
        {true, WANT_SERVER_VARS_S, bytes(0), true, "Bad length (wsv)."},
        {true, WANT_PLAYER_SETTINGS_S, bytes(2), true, "Bad length (wps)."},
        {true, PLAYER_SETTINGS_S, noSettings, false, "Bad length (ps)."},
        {true, RESUME_GAME_TURN_RESPONSE_S, bytes(2), true, "Bad length (rgtr)."},
        {true, RESUME_GAME_DATA_S, bytes(8), false, "Bad length (rgg)."},
        {true, CANCEL_RESUME_GAME_S, bytes(3), true, "Bad length (crg)."},
        {true, START_BUTTON_S, bytes(1), true, "Bad length (sm)."},
        {true, PING_S, bytes(1), true, "Bad length (ping)."},
        {true, GAME_SUSPENDED_S, bytes(2), true, "Bad length (gs)."},
        {true, GAME_END_REQUEST_S, bytes(3), true, "Bad length (ger)."},
        {true, GAME_ENDED_S, bytes(1), true, "Bad length (ge)."},
        {true, PLAYER_LEAVE_REQUEST_S, bytes(3), true, "Bad length (plr)."},
        {true, PLAYER_LEFT_S, bytes(2), true, "Bad length (pl)."},
        {false, INITIAL_MSG_C, bytes(1), true, "Bad length (im)."},
        {false, WANT_PLAYER_DETAILS_C, bytes(1), true, "Bad length (wpd)."},
        {false, PLAYER_DETAILS_C, bytes(192), true, "Bad size in message (pd)."},
        {false, SERVER_VARS_C, {0, 0, 0, 0}, false, "Bad size in message (sv)."},
        {false, WANT_PLAYER_SETTINGS_C, bytes(2), true, "Bad length (wps)."},
        {false, PLAYER_SETTINGS_C, noSettings, false, "Bad size in message (ps)."},
        {false, START_BUTTON_C, bytes(1), true, "Bad length (sm)."},
        {false, PING_C, bytes(1), true, "Bad length (ping)."},
        {false, GAME_SUSPENDED_C, bytes(2), true, "Bad length (gs)."},
        {false, GAME_END_REQUEST_C, bytes(3), true, "Bad length (ger)."},
        {false, GAME_ENDED_C, bytes(1), true, "Bad length (ge)."},
        {false, PLAYER_LEAVE_REQUEST_C, bytes(3), true, "Bad length (plr)."},
        {false, PLAYER_LEFT_C, bytes(2), true, "Bad length (pl)."},
        {false, NOT_IN_GAME, bytes(1), true, "Bad size in message (nig)."},
    };
    UseMemoryNetwork();
    Side& host = AddSide();
    FillRecord(host, true, 0, 1, &host, {&host});
    ASSERT_TRUE(Setup(host));
    MpPreGameControl& s = *host.session;
    const MpBasePeerID* own = &s.GetOwnPeerID();
    // Calls the dispatcher directly, as if from player 0, and returns its result along with
    // whether the expected size error was logged. The log is emptied first, so the error must
    // belong to this call.
    auto deliver = [&](const Case& c, std::vector<EngUInt8> payload)
    {
        DebugResetForTests();
        // An empty payload is passed as null, as the network code may do for a bare header.
        const void* data = payload.empty() ? nullptr : payload.data();
        bool ok = c.toServer ? s.IncomingMessageForServer(own, 0, c.type, data, (EngUInt32)payload.size())
                             : s.IncomingMessageForClient(own, 0, c.type, data, (EngUInt32)payload.size());
        return std::make_pair(ok, EngLogHasError(c.text));
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(s.MessageNameCB(c.type));
        // For the right size just the missing size error is checked. The message may still be
        // refused for what it says, so its result is left alone.
        EXPECT_FALSE(deliver(c, c.right).second);
        // A type whose right size is 0 has no shorter form to try.
        if (!c.right.empty())
        {
            std::vector<EngUInt8> shorter(c.right.begin(), c.right.end() - 1);
            auto result = deliver(c, shorter);
            EXPECT_FALSE(result.first);
            EXPECT_TRUE(result.second);
        }
        if (c.fixed)
        {
            std::vector<EngUInt8> longer = c.right;
            longer.push_back(5);
            auto result = deliver(c, longer);
            EXPECT_FALSE(result.first);
            EXPECT_TRUE(result.second);
        }
    }

    // A settings block whose size field disagrees with the message.
    DebugResetForTests();
    // The header's size field says 4 but two bytes follow: the message has 10 bytes where 8 + 4 =
    // 12 are announced.
    std::vector<EngUInt8> settings = {0, 0, 0, 0, 0, 0, 0, 4, 1, 2};
    EXPECT_FALSE(s.IncomingMessageForServer(own, 0, PLAYER_SETTINGS_S, settings.data(), 10));
    EXPECT_TRUE(EngLogHasError("Bad length (ps2) (10 != 8 + 4 (12)."));
    // Types nobody handles.
    DebugResetForTests();
    EXPECT_FALSE(s.IncomingMessageForServer(own, 0, WANT_RESUME_GAME_DATA_S, nullptr, 0));
    EXPECT_TRUE(EngLogHasError("Got unknown user message 84 from player 0."));
}

TEST_F(MpPreGameControlTest, ACompetitiveGameWithoutAnAccountSendsNoDetails)
{
    UseMemoryNetwork();
    Side& host = AddSide();
    FillRecord(host, true, 0, 1, &host, {&host});
    ASSERT_TRUE(Setup(host, MPS_GAME_TYPE_COMPETITIVE));
    const EngUInt8 wanted = 0;
    // The request is refused and the state stays at "not asked", so no half-filled details go out
    // for a player without an account.
    EXPECT_FALSE(
        host.session->IncomingMessageForClient(&host.session->GetOwnPeerID(), 0, WANT_PLAYER_DETAILS_C, &wanted, 1));
    EXPECT_TRUE(EngLogHasError("No account."));
    EXPECT_EQ(host.session->GetPlayerDetails(0)->state, MPPG_DETAILS_NOT_ASKED);
}

namespace
{
// Both sessions tick until each knows every player, the server vars and both
// settings blocks; then a chat line goes round.
void ExchangeEverything(MpPreGameControlTest* test, std::vector<std::unique_ptr<Side>>& sides,
                        const std::function<bool(const std::function<bool()>&)>& pumpUntil)
{
    Side& host = *sides[0];
    Side& player = *sides[1];
    // Leaves at the first thing still missing. The host comes first, so the player's own tick runs
    // just in rounds where the host has everything; before that the player takes part through the
    // messages that the pumping delivers.
    auto done = [&]
    {
        for (auto& side : sides)
        {
            side->session->OnTickCB();
            if (!side->session->HaveAllDetails() || !side->session->GotServerVars()) return false;
            for (int p = 0; p < 2; p++)
                if (side->session->GetPlayerSettings(p)->state != MPPG_DETAILS_COMPLETE) return false;
        }
        return true;
    };
    // A failed ASSERT here leaves this helper but not the test that called it.
    ASSERT_TRUE(pumpUntil(done));
    (void)test;
    for (auto& side : sides)
    {
        EXPECT_STREQ(side->session->GetPlayerName(0), "Player0");
        EXPECT_STREQ(side->session->GetPlayerName(1), "Player1");
        // The host's callback supplies 88 bytes of 'V', and both sides must have received the
        // whole block.
        EXPECT_EQ(side->calls.vars, std::vector<EngUInt8>(88, 'V'));
        EXPECT_EQ(side->session->GetPlayerSettings(0)->data[0], host.calls.settingsByte);
        EXPECT_EQ(side->session->GetPlayerSettings(1)->data[0], player.calls.settingsByte);
        EXPECT_EQ(side->session->GetPlayerDetails(1)->playerId, 1002);
    }
    // Every copy of the player's details carries the address the host sees.
    const MpBaseAddress* seen = host.session->GetPlayerAddress(1);
    EXPECT_STREQ(player.session->GetPlayerDetails(1)->address.ip, seen->ip);
    EXPECT_EQ(player.session->GetPlayerDetails(1)->address.port, seen->port);
    EXPECT_NE(seen->port, 0);

    player.session->SendChatTextToAllPlayers(0, MPPG_ALL_PLAYERS, MPPG_ALL_PLAYERS, "Good luck");
    // The sender's panel is awaited too: its line shows once it has come back round.
    ASSERT_TRUE(pumpUntil([&] { return player.session->GetChat()->GetLineCount() == 1; }));
    ASSERT_TRUE(pumpUntil([&] { return host.session->GetChat()->GetLineCount() == 1; }));
    for (auto& side : sides)
    {
        EXPECT_STREQ(side->session->GetChat()->GetChatEntryName(0), "Player1");
        EXPECT_STREQ(side->session->GetChat()->GetChatEntryText(0), "Good luck");
    }
    ASSERT_EQ(host.session->GetChatLog()->GetNumEntries(), 1);
    int size = 0;
    const char* logged = (const char*)host.session->GetChatLog()->GetEntryData(0, &size);
    // The entry is stored as it travelled, with 6 bytes in front of the text.
    EXPECT_STREQ(logged + 6, "Good luck");
}
} // namespace

TEST_F(MpPreGameControlTest, TwoSessionsExchangeDetailsVarsSettingsAndChatInMemory)
{
    UseMemoryNetwork();
    StartTwo("10.1.2.3");
    ExchangeEverything(this, sides, [&](const std::function<bool()>& c) { return PumpUntil(c, 30.0); });
}

TEST_F(MpPreGameControlTest, TwoSessionsExchangeDetailsVarsSettingsAndChatOnLoopback)
{
    StartTwo();
    ExchangeEverything(this, sides, [&](const std::function<bool()>& c) { return PumpUntil(c, 30.0); });
}

TEST_F(MpPreGameControlTest, APlayerSpeaksOnlyForItself)
{
    UseMemoryNetwork();
    StartTwo();
    Side& host = *sides[0];
    Side& player = *sides[1];
    struct Case
    {
        std::vector<EngUInt8> bytes;
        const char* error;
    };
    // A block of 102400 bytes that names its true sender, player 1, and whose size field agrees
    // with its length. The limit on the size is then the one reason left to refuse it.
    std::vector<EngUInt8> bigSettings(8 + 100 * 1024, 1);
    bigSettings[0] = 1, bigSettings[1] = bigSettings[2] = bigSettings[3] = 0;
    EngBytesPutUInt32BE(bigSettings.data(), 4, 100 * 1024);
    // Puts the 4-byte frame header in front, since SendRaw sends the bytes as they are.
    bigSettings.insert(bigSettings.begin(), {98, PLAYER_SETTINGS_S, 10, 0});
    // Most of these frames come over player 1's connection and name player 0 as the one acting.
    // The number in the payload must match the number known for the connection, otherwise one
    // player could press Start or quit for another.
    const std::vector<Case> cases = {
        {{98, START_BUTTON_S, 10, 0, 0}, "Player num problem (sm) (0 != 1)."},
        {{98, PLAYER_LEFT_S, 10, 0, 0, 6}, "Player num problem (pl) (0 != 1)."},
        {{98, GAME_END_REQUEST_S, 10, 0, 0, 255, 1}, "Player num problem (ger) (0 != 1)."},
        {{98, PLAYER_LEAVE_REQUEST_S, 10, 0, 1, 0, 1}, "Player num problem (plr) (0 != 1)."},
        {{98, PING_S, 10, 0, 0}, "Player num problem (ping) (0 != 1)."},
        // A chat line whose length runs past the message.
        {{98, CHAT_S, 10, 0, 1, 255, 255, 0, 0, 40, 'h', 'i', 0}, "Bad length."},
        {{98, CHAT_S, 10, 0, 0, 255, 255, 0, 0, 2, 'h', 'i', 0}, "Player num problem (chat) (0 != 1)."},
        {bigSettings, "Bad length (ps) (102400)."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        DebugResetForTests();
        SendRaw(player, host, c.bytes);
        ASSERT_TRUE(PumpUntil([&] { return EngLogHasError(c.error); }));
    }
    // Further rounds let a relayed copy arrive, so the checks below also cover what the host might
    // have passed on.
    for (int i = 0; i < 20; i++)
        Pump();
    EXPECT_FALSE(host.session->HasPlayerLeft(0));
    EXPECT_FALSE(host.session->HasPressedStart(0));
    EXPECT_FALSE(player.session->HasPressedStart(0));
    EXPECT_EQ(host.session->GetChat()->GetLineCount(), 0);
    EXPECT_EQ(host.session->GetChatLog()->GetNumEntries(), 0);
    EXPECT_EQ(host.session->GetPlayerSettings(1)->state, MPPG_DETAILS_NOT_ASKED);

    // The host itself may report another player's leaving.
    const EngUInt8 left[2] = {1, 6};
    // The host is exempt from the match between sender and named player, as it is the one that
    // finds out when somebody's connection is gone.
    EXPECT_TRUE(host.session->MessagesSendMessageToServer(PLAYER_LEFT_S, left, 2, 0));
    EXPECT_TRUE(host.session->HasPlayerLeft(1));
}

// ---------------------------------------------------------------------------
// The rules.

TEST_F(MpPreGameControlTest, WhichLeftReasonsCountAgainstThePlayer)
{
    MpPreGameControl session(&game);
    // Reasons 1, 3 and 4 count against the player. Reason 9 lies past the known ones: it is logged
    // as unknown and does not count.
    const bool bad[10] = {false, true, false, true, true, false, false, false, false, false};
    for (int reason = 0; reason <= 9; reason++)
    {
        SCOPED_TRACE(reason);
        EXPECT_EQ(session.IsLeftReasonABadReason(reason), bad[reason]);
    }
    EXPECT_TRUE(EngLogHasError("Unknown reason 9."));
    char buffer[64];
    EXPECT_STREQ(MpPreGameControl::GetLeftReasonText(9, buffer, sizeof(buffer)), "An unknown error [9] occurred.");
    EXPECT_STREQ(MpPreGameControl::GetLeftReasonText(6, buffer, sizeof(buffer)), "You got disconnected from the game.");
    // Some reasons have no text at all, so a caller has to be ready for null.
    EXPECT_EQ(MpPreGameControl::GetLeftReasonText(1, buffer, sizeof(buffer)), nullptr);

    // Reason 7 counts only while the internet is out of reach.
    setenv("CRIBBAGE_INTERNET_TEST_URL", "http://127.0.0.1:9/", 1);
    // With a test page that cannot be reached, the answer for 7 changes from the false in the
    // table to true.
    EXPECT_TRUE(session.IsLeftReasonABadReason(7));
    // The variable belongs to the whole process and would change the answer in later tests.
    unsetenv("CRIBBAGE_INTERNET_TEST_URL");
}

TEST_F(MpPreGameControlTest, BothPlayersPressStartAndTheirGamesStart)
{
    UseMemoryNetwork();
    StartTwo();
    ASSERT_TRUE(Ready());
    // State 9 is the step in which the status line asks the players to agree on the settings.
    EXPECT_EQ(sides[0]->session->GetPreGameState(), 9);
    // A start that comes before the player knows everybody pressed Start is
    // refused, but the game it starts on the host's first move carries its stamp.
    const char early[] = "2026-01-02 03:04:05";
    // The refusal concerns the start, not the stamp: the time is stored before the message is
    // turned away. The size counts the terminator, so 20 bytes are sent for 19 characters.
    EXPECT_FALSE(sides[1]->session->IncomingMessageForClient(&sides[1]->session->GetOwnPeerID(), 0, START_GAME_C, early,
                                                             sizeof(early)));
    EXPECT_EQ(sides[1]->session->GetGameStart(), std::string(early));
    StartGames();
    for (auto& side : sides)
        EXPECT_EQ(side->calls.order.back(), "start");
    EXPECT_TRUE(HasLine(*sides[0], ": Player0 started."));
    EXPECT_TRUE(HasLine(*sides[1], ": Player1 started."));
    // The host's stamp of the game's start came with the start to the other side.
    const std::string start = sides[0]->session->GetGameStart();
    EXPECT_EQ(start.size(), 19u) << start;
    // The host's own stamp has replaced the early one at the player.
    EXPECT_EQ(sides[1]->session->GetGameStart(), start);
}

TEST_F(MpPreGameControlTest, AFailedStartAndAMissingStartMessageGoBackToPressingStart)
{
    UseMemoryNetwork();
    StartTwo();
    ASSERT_TRUE(Ready());
    Side& host = *sides[0];
    Side& player = *sides[1];
    // The player's start callback will report failure, while the host's game starts as usual.
    player.calls.startOk = false;
    for (auto& side : sides)
        side->session->OnStartCB();
    // Start state 10 means that the game runs. The host gets there by itself, so the two sides end
    // in different states and the player alone has to go back to 0.
    ASSERT_TRUE(TickUntil(
        [&]
        {
            return host.session->GetStartState() == 10 && !player.calls.order.empty() &&
                   player.calls.order.back() == "start failed";
        }));
    EXPECT_EQ(player.session->GetStartState(), 0);
    EXPECT_FALSE(player.session->HasPressedStart(1));
    EXPECT_TRUE(EngLogHasError("Did not start the game  properly."));

    // Now the host's start message never comes: after 20 s the press is gone.
    // Both are back at the pre-game steps, as after a game.
    for (auto& side : sides)
        side->session->ResetForRestartingAfterGameEnd();
    host.session->SetupUserMessageCallbacks(nullptr, nullptr, nullptr);
    player.calls.startOk = true;
    ASSERT_TRUE(Ready());
    player.session->OnStartCB();
    host.session->OnStartCB();
    // State 1 is the wait for the host's start message. The connection is cut as soon as the
    // player has reached it, so the message is lost.
    ASSERT_TRUE(TickUntil([&] { return player.session->GetStartState() == 1; }));
    memory->SetCut(host.net->GetMyBoundAddress(), player.net->GetMyBoundAddress(), true);
    DebugResetForTests();
    // One second more than the 20 s that the player waits.
    Tick(21.0);
    EXPECT_TRUE(EngLogHasError("Did not start game."));
    EXPECT_EQ(player.session->GetStartState(), 0);
    EXPECT_FALSE(player.session->HasPressedStart(1));
}

TEST_F(MpPreGameControlTest, AnEndRequestNeedsBothPlayersAndANoTimesOut)
{
    UseMemoryNetwork();
    StartTwo();
    ASSERT_TRUE(Ready());
    StartGames();
    Side& host = *sides[0];
    Side& player = *sides[1];

    ASSERT_TRUE(host.session->LocalPlayerRequestingGameEnd(0, 0));
    // The request has to reach the other side before anyone can answer it there.
    ASSERT_TRUE(TickUntil([&] { return player.session->IsEndRequestActive(); }));
    EXPECT_TRUE(HasLine(player, ": Player0 wants to end the game."));
    EXPECT_TRUE(HasLine(player, ": Enter  Y  into the chat to agree."));
    // Just the player who is asked gets the hint about the answer.
    EXPECT_FALSE(HasLine(host, ": Enter  Y  into the chat to agree."));
    // "yes" is a chat line; "n" answers.
    player.session->SendChatTextToAllPlayers(0, MPPG_ALL_PLAYERS, MPPG_ALL_PLAYERS, "yes");
    player.session->SendChatTextToAllPlayers(0, MPPG_ALL_PLAYERS, MPPG_ALL_PLAYERS, "n");
    // The answer has to be the single letter: "yes" goes through as ordinary chat, while "n" is
    // taken as a refusal and announced.
    ASSERT_TRUE(TickUntil([&] { return HasLine(host, ": Player1 does not want to end the game."); }));
    EXPECT_TRUE(HasLine(host, "Player1: yes"));
    // A refusal does not close the request. It stays active until its time is up, which the next
    // step waits for.
    EXPECT_TRUE(host.session->IsEndRequestActive());
    Tick(41.0);
    EXPECT_FALSE(host.session->IsEndRequestActive());
    EXPECT_FALSE(player.session->IsEndRequestActive());
    EXPECT_TRUE(HasLine(host, ": End game request denied."));
    EXPECT_TRUE(HasLine(player, ": End game request denied."));

    // Asked again, a "y" ends the game at both.
    ASSERT_TRUE(host.session->LocalPlayerRequestingGameEnd(0, 0));
    ASSERT_TRUE(TickUntil([&] { return player.session->IsEndRequestActive(); }));
    player.session->SendChatTextToAllPlayers(0, MPPG_ALL_PLAYERS, MPPG_ALL_PLAYERS, "y");
    ASSERT_TRUE(
        TickUntil([&] { return host.calls.order.back() == "return" && player.calls.order.back() == "return"; }));
    EXPECT_TRUE(LogHas("MPPG> Most players have agreed to end the game."));
    // After an agreed end the start state is back at 0, ready for another Start.
    EXPECT_EQ(host.session->GetStartState(), 0);
}

TEST_F(MpPreGameControlTest, TheHostLeavesByAgreementOfTheOtherTwo)
{
    UseMemoryNetwork();
    StartMany(3);
    ASSERT_TRUE(Ready());
    Side& host = *sides[0];
    // All the others must agree to a leaving, so it takes three players to see two answers.
    ASSERT_TRUE(host.session->LocalPlayerRequestingToLeaveGame(0, 0));
    // No game runs, so the others agree at once.
    ASSERT_TRUE(TickUntil([&] { return sides[1]->session->HasPlayerLeft(0) && sides[2]->session->HasPlayerLeft(0); }));
    // The warning is for those who stay, since they lose their host. The one who leaves is not
    // shown it.
    for (int i = 1; i < 3; i++)
    {
        EXPECT_TRUE(HasLine(*sides[i], ": The game will try to continue but may"));
        EXPECT_TRUE(HasLine(*sides[i], ": not succeed as player leaving is host."));
        EXPECT_TRUE(sides[i]->session->HasPlayerLeftFromAgreement(0));
    }
    EXPECT_FALSE(HasLine(host, ": not succeed as player leaving is host."));
    EXPECT_TRUE(HasLine(host, ": Player1 agrees."));
    EXPECT_TRUE(HasLine(host, ": Player2 agrees."));

    // A second word of the same leaver changes nothing; Start only refreshes the screen.
    const EngUInt8 again[2] = {0, 6};
    // The same leaver is reported again with another reason. The first reason stays, so an agreed
    // leaving cannot turn into a lost connection afterwards.
    sides[1]->session->IncomingMessageForClient(&sides[1]->session->GetOwnPeerID(), 0, PLAYER_LEFT_C, again, 2);
    EXPECT_TRUE(LogHas("MPPG> Ignoring player 0 left (r:6, im:1) as have already (r:2)."));
    EXPECT_EQ(sides[1]->session->GetPlayerLeftReason(0), MPPG_LEFT_AGREED);
    DebugResetForTests();
    sides[1]->session->OnStartCB();
    EXPECT_FALSE(LogHas("MPPG> Sending start button message"));
}

namespace
{
// Points at the owner's unique_ptr and not at the session, because the pump has to destroy the
// session through its owner.
struct Deleter
{
    std::unique_ptr<MpPreGameControl>* session;
    int calls = 0;
};
// The program's frame goes on while a session waits.
void FramePump(void*)
{
    eng_main_time = PlatClockNowSeconds();
}
void DeleteSessionPump(void* context)
{
    FramePump(nullptr);
    Deleter* d = (Deleter*)context;
    // The third call destroys the session while its own LocalPlayerLeft is still on the stack.
    // After the pump returns, that method must not touch a member before it knows that the session
    // still exists.
    if (++d->calls == 3) d->session->reset();
}
} // namespace

TEST_F(MpPreGameControlTest, AWaitEndsWhenTheSessionEndsUnderIt)
{
    UseMemoryNetwork();
    StartTwo();
    ASSERT_TRUE(Ready());
    Side& host = *sides[0];
    Side& player = *sides[1];

    // The host leaves and waits; its disconnected callback exits the session.
    host.calls.exitOnDisconnect = true;
    double start = PlatClockNowSeconds();
    ASSERT_TRUE(host.session->LocalPlayerLeft(MPPG_LEFT_QUIT_BEFORE_GAME, 1, FramePump, nullptr));
    EXPECT_EQ(host.calls.disconnected, std::vector<int>{MPPG_LEFT_QUIT_BEFORE_GAME});
    EXPECT_EQ(host.session->GetLocalPlayerNum(), -1);
    // The wait stops when the session has exited and does not run to its full time.
    EXPECT_LT(PlatClockNowSeconds() - start, 3.9);

    // The player's owner removes the session from inside the wait.
    Deleter deleter{&player.session};
    // The result is true although the object is gone, so it has to come from something that
    // outlives the session.
    EXPECT_TRUE(player.session->LocalPlayerLeft(MPPG_LEFT_QUIT, 1, DeleteSessionPump, &deleter));
    EXPECT_EQ(player.session, nullptr);
    // No further pump call follows the one that removed the session.
    EXPECT_EQ(deleter.calls, 3);
}

namespace
{
// The pre-game screen's part of the owner's set-up: it installs its callbacks.
struct OwnerScreen
{
    std::unique_ptr<Mp>* mp;
    Calls calls;
    char answer = 1;
};
// Runs inside SetupConnectedGameForMpPreGame, once the session exists and before it is set up. The
// init callback has to be installed here, since a set-up without one is refused. The answer
// decides whether the owner goes on.
char SetupPreMpGame(void* context)
{
    OwnerScreen* screen = (OwnerScreen*)context;
    MpPreGameControl* session = (*screen->mp)->GetMpPreGameControl(1);
    if (session)
        session->SetupScreenCallbacks(InitCB, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr, &screen->calls);
    return screen->answer;
}
} // namespace

TEST_F(MpPreGameControlTest, TheOwnerMakesTheSessionFromTheStartedTable)
{
    UseMemoryNetwork();
    std::unique_ptr<Mp> mp;
    OwnerScreen screen{&mp, {}, 1};
    _MpSetup setup = {};
    // A competitive game without an account: the owner has no lobby control.
    setup.gameType = MPS_GAME_TYPE_COMPETITIVE;
    setup.programName = MP_LOGIN_PROGRAM_NAME;
    setup.roomName = "";
    setup.userName = "Mabel";
    setup.countryCode = "GB";
    setup.gameExtraText = "C";
    setup.setupPreMpGameCB = SetupPreMpGame;
    setup.preMpGameContext = &screen;
    mp.reset(new Mp(&game, setup));
    ASSERT_EQ(mp->GetNetworkControl(1), nullptr);

    // Fills the owner's record for a table of one player who is also the host: the host's identity
    // and player 0's are both the local GUID. The peer is returned for the case in which no
    // session takes it over.
    auto startedTable = [&]
    {
        // Made with plain new, because a session that accepts the table becomes the owner of the
        // peer.
        NetPeer* net = new NetPeerMemory(memory.get(), "127.0.0.1");
        net->Startup(8, 0);
        _MpSystemConnectedGame* record = mp->CreateConnectedGame();
        record->isHost = 1;
        record->peer.peer = net;
        MpBaseSetPeerIDFromGuid(&record->hostPeerId, net->GetMyGUID());
        record->localId = 1001;
        record->localUserId = 7;
        strcpy(record->localName, "Mabel");
        record->localPlayerNum = 0;
        record->numPlayers = 1;
        MpBaseSetPeerIDFromGuid(&record->players[0].peerId, net->GetMyGUID());
        return net;
    };
    startedTable();
    ASSERT_TRUE(mp->SetupConnectedGameForMpPreGame([](void*, char) {}, nullptr, 0));
    MpPreGameControl* first = mp->GetMpPreGameControl(1);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsSetup());
    EXPECT_EQ(screen.calls.order, (std::vector<std::string>{"init"}));
    EXPECT_NE(mp->GetChat(), nullptr);
    mp->Tick();

    // Again: the old session goes and a new one takes the new table.
    DebugResetForTests();
    startedTable();
    ASSERT_TRUE(mp->SetupConnectedGameForMpPreGame([](void*, char) {}, nullptr, 0));
    // The second table comes while a session still exists. That is logged as already set up, and
    // the old session is replaced rather than kept.
    EXPECT_TRUE(EngLogHasError(DebugGetResultCodeText(ENG_RESULT_ALSU)));
    ASSERT_NE(mp->GetMpPreGameControl(1), nullptr);
    EXPECT_TRUE(mp->GetMpPreGameControl(1)->IsSetup());

    // The screen refuses: no session is left.
    screen.answer = 0;
    // Kept, since no session will take this peer over when the screen says no.
    NetPeer* unused = startedTable();
    EXPECT_FALSE(mp->SetupConnectedGameForMpPreGame([](void*, char) {}, nullptr, 0));
    EXPECT_EQ(mp->GetMpPreGameControl(1), nullptr);
    // The owner goes before the peer, as its record may still point at it.
    mp.reset();
    delete unused;
}

// ---------------------------------------------------------------------------
// The connection watch.

TEST_F(MpPreGameControlTest, TheHostPingsASilentPlayerAndGivesUpAfterFourMisses)
{
    UseMemoryNetwork();
    StartTwo();
    ASSERT_TRUE(Ready());
    Side& host = *sides[0];
    Side& player = *sides[1];
    // With the connection cut, the host hears nothing, though neither side has closed it.
    memory->SetCut(host.net->GetMyBoundAddress(), player.net->GetMyBoundAddress(), true);
    // Only the host's session reads the network from now on.
    auto hostOnly = [&](double seconds)
    {
        double end = PlatClockNowSeconds() + seconds;
        while (PlatClockNowSeconds() < end)
        {
            memory->Advance(0.1);
            eng_main_time = PlatClockNowSeconds();
            host.session->TickExternal();
        }
    };
    // A silence of 15 s is still accepted. At 34 s in all the player counts as disconnected, which
    // is not yet the same as having left.
    hostOnly(15.0);
    EXPECT_FALSE(host.session->IsPlayerDisconnected(1));
    hostOnly(19.0);
    ASSERT_TRUE(host.session->IsPlayerDisconnected(1));
    char line1[128], line2[128], light;
    ASSERT_TRUE(host.session->GetStatusBoxLines(line1, sizeof(line1), line2, sizeof(line2), &light));
    EXPECT_STREQ(line1, "Connection to Player1 lost.");
    EXPECT_STREQ(line2, "Trying to reconnect...");
    EXPECT_TRUE(HasLine(host, ": Trying to connect to Player1..."));
    // Pinged every second now; three more silent checks and the player is gone.
    DebugResetForTests();
    host.session->SetLogFlags(1, 1, 0, 0);
    hostOnly(3.0);
    EXPECT_TRUE(LogHas("MPPG> Sending ping to player 1..."));
    // When the further checks stay silent too, the disconnected player becomes one that has left,
    // with the lost connection as the reason.
    hostOnly(30.0);
    EXPECT_TRUE(host.session->HasPlayerLeft(1));
    EXPECT_EQ(host.session->GetPlayerLeftReason(1), MPPG_LEFT_CONNECTION_LOST);
}

TEST_F(MpPreGameControlTest, APlayerThatHearsNothingFromItsHostReconnectsAndThenGivesTheHostUp)
{
    UseMemoryNetwork();
    StartTwo();
    ASSERT_TRUE(Ready());
    Side& host = *sides[0];
    Side& player = *sides[1];
    memory->SetCut(host.net->GetMyBoundAddress(), player.net->GetMyBoundAddress(), true);
    auto playerOnly = [&](double seconds)
    {
        double end = PlatClockNowSeconds() + seconds;
        while (PlatClockNowSeconds() < end)
        {
            memory->Advance(0.1);
            eng_main_time = PlatClockNowSeconds();
            player.session->TickExternal();
        }
    };
    playerOnly(27.0);
    // The player has one connection, to its host, so losing it makes the player itself count as
    // disconnected.
    ASSERT_TRUE(player.session->IsLocalDisconnected());
    char line1[128], line2[128], light;
    ASSERT_TRUE(player.session->GetStatusBoxLines(line1, sizeof(line1), line2, sizeof(line2), &light));
    EXPECT_STREQ(line1, "Connection to the host player lost.");
    // Before a game the limit is 20 s: then the host counts as gone.
    playerOnly(22.0);
    EXPECT_TRUE(LogHas("MPPG> Assuming server disconnected, moving on to next server."));
    // Giving the host up marks it as left, and the session turns to the next player as host.
    EXPECT_TRUE(player.session->HasPlayerLeft(0));
    EXPECT_EQ(player.session->GetPlayerLeftReason(0), MPPG_LEFT_CONNECTION_LOST);
}

TEST_F(MpPreGameControlTest, TheStatusBoxNamesOneLostPlayerOrSome)
{
    UseMemoryNetwork();
    StartMany(3);
    ASSERT_TRUE(Ready());
    Side& host = *sides[0];
    char line1[128], line2[128], light;
    EXPECT_FALSE(host.session->GetStatusBoxLines(line1, sizeof(line1), line2, sizeof(line2), &light));
    // The loss is reported directly, with no cut network, so just the choice of the text is looked
    // at. One lost player is named; from two on the text speaks of some.
    host.session->MessagesAPlayerHasBeenDisconnected(2, nullptr);
    ASSERT_TRUE(host.session->GetStatusBoxLines(line1, sizeof(line1), line2, sizeof(line2), &light));
    EXPECT_STREQ(line1, "Connection to Player2 lost.");
    host.session->MessagesAPlayerHasBeenDisconnected(1, nullptr);
    ASSERT_TRUE(host.session->GetStatusBoxLines(line1, sizeof(line1), line2, sizeof(line2), &light));
    EXPECT_STREQ(line1, "Connection to some players lost.");
    EXPECT_STREQ(line2, "Trying to reconnect...");
    // Both have to be back before the box goes away.
    host.session->MessasgesPlayerHasBeenReconnected(1);
    host.session->MessasgesPlayerHasBeenReconnected(2);
    EXPECT_FALSE(host.session->GetStatusBoxLines(line1, sizeof(line1), line2, sizeof(line2), &light));
    EXPECT_TRUE(HasLine(host, ": Connected to Player2."));
}

TEST_F(MpPreGameControlTest, AFrozenProgramQuitsWhenAnotherPlayerLeavesSoonAfter)
{
    UseMemoryNetwork();
    StartMany(3);
    ASSERT_TRUE(Ready());
    Side& player = *sides[2];
    // The clock jumps 30 s between two frames.
    Tick(6.0);
    memory->Advance(30.0);
    eng_main_time = PlatClockNowSeconds();
    // The check finds 30 s between itself and the one before, and takes that as this program
    // having stood still.
    player.session->MessagesCheckConnections();
    EXPECT_TRUE(LogHas("MPPG> Local player has been inactive for some time."));
    const EngUInt8 left[2] = {1, 1};
    // After such a gap, the news that another player left is turned round: the local program is
    // taken to be the one that was away, and so it quits itself.
    player.session->IncomingMessageForClient(&player.session->GetOwnPeerID(), 0, PLAYER_LEFT_C, left, 2);
    EXPECT_TRUE(LogHas("MPPG> Local player lost internet recently so making local quit."));
    EXPECT_EQ(player.session->GetSessionVars().localLeftReason, MPPG_LEFT_CLOSED_IN_GAME);
}

// ---------------------------------------------------------------------------
// What the pre-game screen shows.

TEST_F(MpPreGameControlTest, TheStatusLineFollowsThePreGameSteps)
{
    UseMemoryNetwork();
    StartTwo();
    Side& host = *sides[0];
    Side& player = *sides[1];
    EXPECT_STREQ(player.session->GetStatusLineText(), "Communicating with other players...");
    ASSERT_TRUE(Ready());
    // Each player's settings block differs in its first byte.
    EXPECT_STREQ(player.session->GetStatusLineText(), "Please agree on the game settings.");
    EXPECT_FALSE(player.session->IsStartButtonActive() && player.session->GetSettingsAgreement() == 0);
    // Both blocks now start with the same byte. The session has to be told of the change, so that
    // the new block travels to the host.
    player.calls.settingsByte = host.calls.settingsByte;
    player.session->LocalPlayerSettingsUpdated(1);
    // Waits for the text, since it depends on the settings or the press having reached the other
    // side and come back.
    auto shows = [&](const char* text)
    { return TickUntil([&] { return strcmp(player.session->GetStatusLineText(), text) == 0; }); };
    EXPECT_TRUE(shows("Press the \"Start\" button to play."));
    EXPECT_TRUE(player.session->IsStartButtonActive());
    player.session->OnStartCB();
    EXPECT_TRUE(shows("Waiting for other players to start..."));
    // After the press the button goes inactive, so a second press cannot be sent.
    EXPECT_FALSE(player.session->IsStartButtonActive());
    const EngUInt8 left[2] = {0, 6};
    player.session->IncomingMessageForClient(&player.session->GetOwnPeerID(), 0, PLAYER_LEFT_C, left, 2);
    // The host's leaving goes before the other texts, whatever step the pre-game is in.
    EXPECT_STREQ(player.session->GetStatusLineText(), "Host has left.");
}

TEST_F(MpPreGameControlTest, ThePlayersListsShowNamesLevelsAndChanges)
{
    UseMemoryNetwork();
    StartTwo();
    ASSERT_TRUE(Ready());
    MpPreGameControl& host = *sides[0]->session;
    struct Cell
    {
        int slot, row, column;
        const char* text;
    };
    // With slot -1 the row chooses the player. With a slot from 0 up the slot chooses, so slot 0
    // at row 5 still gives Player0. Row -1 is the heading, which counts players from one: slot 1
    // is "Player 2". Column 1 is the name, column 2 the level.
    const Cell header[] = {{-1, -1, 0, "Player"}, {1, -1, 0, "Player 2"}, {-1, -1, 2, "Level"}, {-1, -1, 1, ""},
                           {-1, 1, 1, "Player1"}, {-1, 1, 2, "41"},       {0, 5, 1, "Player0"}, {-1, 0, 3, ""}};
    for (const Cell& c : header)
        EXPECT_STREQ(host.GetPlayersTabPanelCellText(c.slot, c.row, c.column), c.text)
            << c.slot << " " << c.row << " " << c.column;
    // Null stands for the normal colour: no level has changed yet.
    EXPECT_EQ(host.GetPlayersTabPanelCellColour(-1, 1, 2), nullptr);

    // Player 0 goes up from 40 and player 1 down from 41, so one call gives both colours.
    const EngUInt16 up[2] = {1500, 20};
    ASSERT_TRUE(host.UpdatePlayersRatings(2, up));
    const float* rise = host.GetPlayersTabPanelCellColour(-1, 0, 2);
    const float* fall = host.GetPlayersTabPanelCellColour(-1, 1, 2);
    ASSERT_NE(rise, nullptr);
    ASSERT_NE(fall, nullptr);
    EXPECT_FLOAT_EQ(rise[0], 0.498f);
    EXPECT_FLOAT_EQ(fall[0], 1.0f);
    EXPECT_FLOAT_EQ(fall[1], 0.2824f);
    EXPECT_STREQ(host.GetPlayersTabPanelCellText(-1, 0, 2), "1500");

    const EngUInt8 left[2] = {1, 6};
    host.MessagesSendMessageToServer(PLAYER_LEFT_S, left, 2, 0);
    // The screen comes back and the details are taken again; the leaver's row is pale.
    ASSERT_TRUE(TickUntil([&] { return host.GetPlayersTabPanelCellColour(-1, 1, 1) != nullptr; }));
    const float* gone = host.GetPlayersTabPanelCellColour(-1, 1, 1);
    // The fourth value is the opacity, which makes the row pale.
    EXPECT_FLOAT_EQ(gone[3], 0.3f);
}

// After a rated game each program takes the players' new levels when its own
// report is answered (at the game's end, or when it asks again on its way
// back), while both come back to the match and take the players' details
// again, in either order and at any time in between. Every order ends with
// both screens' Level cells showing both new levels, one risen and one fallen.
TEST_F(MpPreGameControlTest, NewLevelsReachBothScreensWhateverTheOrderOfArrivals)
{
    // H and G: the host and the guest take the levels; "H back" and "G back":
    // each comes back to the match; "tick": one round of both ticks; "in":
    // both have all details again.
    struct Case
    {
        const char* name;
        std::vector<std::string> steps;
    } cases[] = {
        {"guest's report first, the host back first", {"H", "H back", "tick", "G", "G back", "in"}},
        {"guest's report first, the guest back first", {"H", "G", "G back", "tick", "H back", "in"}},
        {"guest's report first, both back at once", {"H", "G", "G back", "H back", "in"}},
        {"guest's report first, its answer while the details travel", {"H", "H back", "G back", "tick", "G", "in"}},
        {"guest's report first, the guest asks while the host takes its own",
         {"H", "H back", "H tick", "pump", "G", "G back", "G tick", "pump", "in"}},
        {"host's report first, the host back first", {"G", "H back", "tick", "G back", "in", "H"}},
        {"host's report first, the guest back first", {"G", "G back", "tick", "H back", "in", "H"}},
        {"host's report first, both back at once", {"G", "H back", "G back", "in", "H"}},
        {"host's report first, its answer while the details travel", {"G", "H back", "G back", "tick", "H", "in"}},
        {"only the host hears, once the details are in", {"H back", "G back", "in", "H"}},
        {"only the host hears, before the guest is back", {"H back", "tick", "H", "G back", "in"}},
    };
    const EngUInt16 levels[2] = {52, 29}; // from 40 and 41: a rise and a fall
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All sessions end before any side is removed, and the in-memory network is replaced after
        // that, so no session loses its network while it lives.
        for (auto& side : sides)
            side->session.reset();
        sides.clear();
        UseMemoryNetwork();
        StartTwo();
        ASSERT_TRUE(Ready());
        StartGames();
        Side& host = *sides[0];
        Side& guest = *sides[1];
        for (const std::string& step : c.steps)
        {
            // Each program hands itself the same two levels, as it would on hearing the answer to
            // its own report.
            if (step == "H" || step == "G")
                ASSERT_TRUE((step == "H" ? host : guest).session->UpdatePlayersRatings(2, levels));
            else if (step == "H back" || step == "G back")
            {
                Side& side = step == "H back" ? host : guest;
                // Called directly, as the game does when it returns to the screen, for this one
                // side.
                ReturnToScreenCB(side.session.get(), &side.calls);
            }
            else if (step == "tick")
                Tick(0.05);
            else if (step == "pump")
                Pump();
            else if (step == "H tick" || step == "G tick")
            {
                // One side's own details check, due now; nobody takes messages.
                memory->Advance(MPPG_PRE_START_INTERVAL);
                eng_main_time = PlatClockNowSeconds();
                (step == "H tick" ? host : guest).session->OnTickCB();
            }
            else
                ASSERT_TRUE(
                    TickUntil([&] { return host.session->HaveAllDetails() && guest.session->HaveAllDetails(); }));
        }
        // Lets messages still under way arrive, because a late copy of the details with an old
        // level could overwrite a new one.
        Tick(1.0);
        for (Side* side : {&host, &guest})
        {
            MpPreGameControl& s = *side->session;
            const char* who = side == &host ? "host" : "guest";
            EXPECT_STREQ(s.GetPlayersTabPanelCellText(0, 0, 2), "52") << who;
            EXPECT_STREQ(s.GetPlayersTabPanelCellText(1, 0, 2), "29") << who;
            const float* rise = s.GetPlayersTabPanelCellColour(0, 0, 2);
            const float* fall = s.GetPlayersTabPanelCellColour(1, 0, 2);
            // Red under 0.5 is the colour of a rise and full red that of a fall. The colour has to
            // survive the details being taken again, which would otherwise make the new level look
            // like the old.
            EXPECT_TRUE(rise && rise[0] < 0.5f) << who << ": the host's level rose";
            EXPECT_TRUE(fall && fall[0] == 1.0f) << who << ": the guest's level fell";
        }
    }
}

TEST_F(MpPreGameControlTest, ChatLinesAreCheckedAndARepeatedSystemLineShowsOnce)
{
    UseMemoryNetwork();
    StartTwo();
    ASSERT_TRUE(Ready());
    MpPreGameControl& player = *sides[1]->session;
    // Builds the payload of a chat message: the sender, four bytes, the length and the text. The
    // length leaves out the terminator, though that is sent as well.
    auto line = [](int sender, const char* text)
    {
        std::vector<EngUInt8> payload = {(EngUInt8)sender, 255, 255, 0, 0, (EngUInt8)strlen(text)};
        payload.insert(payload.end(), text, text + strlen(text) + 1);
        return payload;
    };
    const MpBasePeerID* own = &player.GetOwnPeerID();
    std::vector<EngUInt8> system = line(MPPG_SYSTEM_SENDER, "Ending the game.");
    // Both calls succeed. The second line is a proper message that is not shown, because it
    // repeats the system line before it.
    for (int i = 0; i < 2; i++)
        EXPECT_TRUE(player.IncomingMessageForClient(own, 0, CHAT_C, system.data(), (EngUInt32)system.size()));
    EXPECT_EQ(ChatLines(*sides[1]), (std::vector<std::string>{": Ending the game."}));
    // Sender 5 does not exist among two players, so the line is refused and the panel keeps its
    // single entry.
    std::vector<EngUInt8> stranger = line(5, "hello");
    EXPECT_FALSE(player.IncomingMessageForClient(own, 0, CHAT_C, stranger.data(), (EngUInt32)stranger.size()));
    EXPECT_TRUE(EngLogHasError("Bad pn 5 (2)."));
    EXPECT_EQ(ChatLines(*sides[1]).size(), 1u);

    // Without a local player the screen's tick only says so, at most every 3 s.
    MpPreGameControl lone(&game);
    DebugResetForTests();
    // Forty rounds of 0.1 s cover four seconds, so the note is logged at the start and once more
    // after three seconds.
    for (int i = 0; i < 40; i++)
    {
        lone.OnTickCB();
        Pump(0.1);
    }
    int notes = 0;
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find("OnTickCB() > No local player yet.") != std::string::npos) notes++;
    EXPECT_EQ(notes, 2);
}

TEST_F(MpPreGameControlTest, AGameMessageWhileTheHostIsStartingStartsItsGameAtOnce)
{
    UseMemoryNetwork();
    StartTwo();
    ASSERT_TRUE(Ready());
    Side& host = *sides[0];
    Side& player = *sides[1];
    // The player's game is already running and speaks before the host's own
    // start message has reached the host.
    host.session->SetStartStateForTests(1);
    const EngUInt8 move[3] = {1, 4, 9};
    ASSERT_TRUE(player.session->MessagesSendMessageToServer(2, move, sizeof(move), 0));
    // The game message moves the state from 1 to 2 and no further. The start itself happens in the
    // next tick, outside the handling of the message.
    ASSERT_TRUE(PumpUntil([&] { return host.session->GetStartState() == 2; }));
    host.session->OnTickCB();
    // State 10 after one tick: the host did not wait for its own start message.
    EXPECT_EQ(host.session->GetStartState(), 10);
    EXPECT_EQ(host.calls.order.back(), "start");
}

TEST_F(MpPreGameControlTest, ASuspendedPlayerPausesTheStepsAndIsBackWithItsFirstMessage)
{
    UseMemoryNetwork();
    StartTwo();
    ASSERT_TRUE(Ready());
    Side& host = *sides[0];
    Side& player = *sides[1];
    char line1[128], line2[128], light;

    ASSERT_TRUE(player.session->LocalPlayerSuspendedOrResumed(1, 0));
    ASSERT_TRUE(PumpUntil([&] { return host.session->IsPlayerSuspended(1); }));
    ASSERT_TRUE(host.session->GetStatusBoxLines(line1, sizeof(line1), line2, sizeof(line2), &light));
    EXPECT_STREQ(line1, "Player1 has gone away.");
    EXPECT_STREQ(line2, "Waiting a bit for player to come back...");
    // The relayed word changes nothing at the sleeper.
    EXPECT_TRUE(PumpUntil([&] { return LogHas("MPPG> Ignoring game suspended (p:1, s:1, im:1) as have already."); }));
    DebugResetForTests();
    // While somebody is away, the tick leaves the pre-game steps alone.
    host.session->OnTickCB();
    EXPECT_TRUE(LogHas("OnTickCB() > A player has suspended."));

    // The host goes to sleep as well: it tells the player, not itself.
    ASSERT_TRUE(host.session->LocalPlayerSuspendedOrResumed(1, 0));
    ASSERT_TRUE(PumpUntil([&] { return player.session->IsPlayerSuspended(0); }));
    // With both players away the text changes to the plural.
    ASSERT_TRUE(host.session->GetStatusBoxLines(line1, sizeof(line1), line2, sizeof(line2), &light));
    EXPECT_STREQ(line1, "Some players have gone away.");
    EXPECT_STREQ(line2, "Waiting a bit for them to come back...");

    // Waking with others in, neither announces it: the first message between
    // them does, and both are back at both ends.
    DebugResetForTests();
    // The player's resuming is not sent while the host still counts as away, so the host's mark
    // for player 1 stays until a message comes from there.
    player.session->LocalPlayerSuspendedOrResumed(0, 0);
    host.session->LocalPlayerSuspendedOrResumed(0, 0);
    EXPECT_TRUE(LogHas("MPPG> Ignoring local player resumed"));
    EXPECT_TRUE(player.session->IsPlayerSuspended(1));
    ASSERT_TRUE(TickUntil(
        [&]
        {
            // Four marks have to be cleared, two players at each of two sessions.
            for (auto& side : sides)
                for (int p = 0; p < 2; p++)
                    if (side->session->IsPlayerSuspended(p)) return false;
            return true;
        },
        15.0));
    EXPECT_FALSE(host.session->GetStatusBoxLines(line1, sizeof(line1), line2, sizeof(line2), &light));
    // The summary flag must follow the marks of the single players; left at 1, it would keep the
    // pre-game steps paused.
    EXPECT_EQ(host.session->GetSessionVars().anySuspended, 0);
    EXPECT_EQ(player.session->GetSessionVars().anySuspended, 0);
}

namespace
{
// A game that can take a player over.
bool TakeOverCB(MpPreGameControl*, int player, int reason, char check, void* context)
{
    auto* calls = &((Calls*)context)->order;
    calls->push_back("take over " + std::to_string(player) + "/" + std::to_string(reason) + "/" +
                     std::to_string((int)check));
    return true;
}
} // namespace

TEST_F(MpPreGameControlTest, WhenTheHostLeavesTheNextPlayerHostsAndTheOtherFindsIt)
{
    UseMemoryNetwork();
    StartMany(3);
    ASSERT_TRUE(Ready());
    // The callbacks are installed again, this time with one for taking a player over, which the
    // usual set does not have.
    for (auto& side : sides)
        side->session->SetupScreenCallbacks(InitCB, nullptr, nullptr, nullptr, ServerVarsCB, SettingsCB, StartGameCB,
                                            ReturnToScreenCB, nullptr, nullptr, nullptr, TakeOverCB, DisconnectedCB,
                                            &side->calls);
    Side& oldHost = *sides[0];
    Side& next = *sides[1];
    Side& other = *sides[2];
    // The others' frames go on while the old host waits for its word to leave.
    auto others = [](void* context)
    {
        auto* test = (std::vector<std::unique_ptr<Side>>*)context;
        eng_main_time = PlatClockNowSeconds();
        for (size_t i = 1; i < test->size(); i++)
        {
            (*test)[i]->session->TickExternal();
            (*test)[i]->session->OnTickCB();
        }
    };
    // The others run as the pump of this wait, so they hear of the leaving and choose the new host
    // before the call returns.
    ASSERT_TRUE(oldHost.session->LocalPlayerLeft(MPPG_LEFT_QUIT, 0, others, &sides));
    ASSERT_TRUE(next.session->IsHosting());
    EXPECT_TRUE(LogHas("MPPG> We are now hosting."));
    // Each program works out the new host by itself and comes to the same answer, player 1, the
    // next one still present.
    EXPECT_EQ(other.session->GetServerPlayerNum(), 1);
    EXPECT_FALSE(other.session->IsHosting());
    EXPECT_TRUE(HasLine(other, ": Player0 has left."));

    // The third program reconnects to the new host; then both take the old host over.
    auto frames = [&](double seconds)
    {
        double end = PlatClockNowSeconds() + seconds;
        while (PlatClockNowSeconds() < end)
        {
            memory->Advance(0.05);
            others(&sides);
        }
    };
    // Player 0, reason 1 for quitting and check flag 0, written the way TakeOverCB records them.
    auto tookOver = [](Side& side)
    {
        for (const std::string& call : side.calls.order)
            if (call == "take over 0/1/0") return true;
        return false;
    };
    double end = PlatClockNowSeconds() + 20.0;
    // Both must have taken the old host over, or 20 s of the fake clock must have passed.
    while (!(tookOver(next) && tookOver(other)) && PlatClockNowSeconds() < end)
        frames(0.5);
    EXPECT_TRUE(tookOver(next));
    EXPECT_TRUE(tookOver(other));
    // Neither end still holds the other for lost, so the third program really has a connection to
    // the new host.
    EXPECT_FALSE(other.session->IsLocalDisconnected());
    EXPECT_FALSE(next.session->IsPlayerDisconnected(2));
    EXPECT_FALSE(next.session->HasPlayerLeft(2));

    // Messages flow through the new host again.
    ASSERT_TRUE(other.session->SendChatTextToAllPlayers(0, MPPG_ALL_PLAYERS, MPPG_ALL_PLAYERS, "Still here."));
    frames(1.0);
    EXPECT_TRUE(HasLine(next, "Player2: Still here."));
    EXPECT_TRUE(HasLine(other, "Player2: Still here."));
}

TEST_F(MpPreGameControlTest, TheQuittingRecordStaysForABadLeavingAndGoesWhenTheGameEnds)
{
    UseMemoryNetwork();
    _MpSystemPlayerQuittingGameVars record = {};
    _MpSetup setup = {};
    setup.gameType = MPS_GAME_TYPE_COMPETITIVE;
    setup.programName = MP_LOGIN_PROGRAM_NAME;
    setup.roomName = "";
    setup.userName = "Mabel";
    setup.countryCode = "GB";
    setup.gameExtraText = "C";
    // The session reaches this record through the Mp, which is why the Mp is also given to the
    // game.
    setup.quittingRecord = &record;
    std::unique_ptr<Mp> mp(new Mp(&game, setup));
    game.SetMp(mp.get());

    Side& host = AddSide();
    FillRecord(host, true, 0, 1, &host, {&host});
    ASSERT_TRUE(Setup(host, MPS_GAME_TYPE_COMPETITIVE));
    // Set by hand, as it would stand while a rated game runs.
    record.Flag = 1;
    // Quitting while nobody else has left is the player's own doing.
    ASSERT_TRUE(host.session->LocalPlayerLeft(MPPG_LEFT_QUIT));
    EXPECT_TRUE(LogHas("MPPG> Local player gone (b)."));
    // The player quit with nobody else gone, so the record stays and the quitting can still be
    // counted.
    EXPECT_EQ(record.Flag, 1);
    // A game that ends by agreement clears it.
    ASSERT_TRUE(host.session->ProcessGameEnded(0, 1));
    EXPECT_EQ(record.Flag, 0);
    // The game must forget the Mp before it goes, and the session, which uses it, ends first.
    game.SetMp(nullptr);
    host.session.reset();
    mp.reset();
}

namespace
{
// Counts how often the popup's choice is reported; the context is the counter.
void CountChoice(MpPreGameControl*, void* context)
{
    ++*(int*)context;
}
} // namespace

TEST_F(MpPreGameControlTest, TheEndLeaveOrQuitPopupAsksOnlyWhenThereIsSomebodyToAsk)
{
    UseMemoryNetwork();
    StartTwo();
    ASSERT_TRUE(Ready());
    StartGames();
    Side& host = *sides[0];
    Side& player = *sides[1];
    // The popup is laid out within the screen, so a size is needed before the window manager
    // starts.
    eng_screen_width = 640;
    eng_screen_height = 480;
    MWin mwin(nullptr);
    mwin.Startup();
    int chosen = 0;

    EXPECT_FALSE(player.session->ShowInGameEndOrQuitGamePopup(nullptr, CountChoice, &chosen));
    EXPECT_TRUE(EngLogHasError(DebugGetResultCodeText(ENG_RESULT_BAPA)));
    ASSERT_TRUE(player.session->ShowInGameEndOrQuitGamePopup(&mwin, CountChoice, &chosen));
    ASSERT_TRUE(mwin.IsPopupOn());
    EXPECT_STREQ(mwin.PopupGetWindow()->GetTitleText(), "End, Leave or Quit?");
    // The button numbers are not in reading order: 1 is End, 3 is Leave and 2 is Quit. Number 0
    // carries the explaining text.
    EXPECT_STREQ(mwin.PopupGetButton(1)->GetCaption(), "End");
    EXPECT_STREQ(mwin.PopupGetButton(3)->GetCaption(), "Leave");
    EXPECT_STREQ(mwin.PopupGetButton(2)->GetCaption(), "Quit");
    // A friendly game costs no rating.
    EXPECT_STREQ(mwin.PopupGetButton(0)->GetCaption(),
                 "End: Request to end the current game (most must agree).\n\nLeave: Get the other players to agree "
                 "to your leaving the game (all must agree).\n\nQuit: Quit the game.");
    // Escape does not quit.
    EXPECT_EQ(mwin.PopupGetWindow()->GetEscapeButton(), nullptr);

    // Finishing with 1 is the same as pressing End: the callback runs, and the request goes to the
    // host.
    mwin.PopupFinish(1);
    EXPECT_EQ(chosen, 1);
    ASSERT_TRUE(TickUntil([&] { return host.session->IsEndRequestActive(); }));
    EXPECT_TRUE(HasLine(host, ": Player1 wants to end the game."));
    DebugResetForTests();
    // One request at a time: while the player's is open, the host does not even get the popup.
    EXPECT_FALSE(host.session->ShowInGameEndOrQuitGamePopup(&mwin, CountChoice, &chosen));
    EXPECT_TRUE(EngLogHasError("An end game request is already on."));
    EXPECT_FALSE(mwin.IsPopupOn());

    // Once the other player has gone, the host asks to end at once.
    Tick(41.0);
    ASSERT_FALSE(host.session->IsEndRequestActive());
    const EngUInt8 left[2] = {1, 6};
    host.session->IncomingMessageForClient(&host.session->GetOwnPeerID(), 0, PLAYER_LEFT_C, left, 2);
    ASSERT_TRUE(host.session->ShowInGameEndOrQuitGamePopup(&mwin, CountChoice, &chosen));
    EXPECT_FALSE(mwin.IsPopupOn());
    EXPECT_TRUE(LogHas("MPPG> Sending game end request [p:0, a:1] to server."));
    // The count stays at 1: the request was sent without a popup, so no choice was reported this
    // time.
    EXPECT_EQ(chosen, 1);
}

TEST_F(MpPreGameControlTest, QuittingARatedGameWarnsOfTheRating)
{
    UseMemoryNetwork();
    Side& host = AddSide();
    Side& player = AddSide();
    Connect(player, host);
    // Built by hand instead of with StartTwo, because the type of the game is given to each Setup
    // and has to be competitive for the game to be rated.
    FillRecord(host, true, 0, 2, &host, {&host, &player});
    FillRecord(player, false, 1, 2, &host, {&host, &player});
    ASSERT_TRUE(Setup(host, MPS_GAME_TYPE_COMPETITIVE));
    ASSERT_TRUE(Setup(player, MPS_GAME_TYPE_COMPETITIVE));
    ASSERT_TRUE(PumpUntil([&] { return !player.session->IsWaitingForInitialMsg(); }));
    ASSERT_TRUE(player.session->IsRated());
    eng_screen_width = 640;
    eng_screen_height = 480;
    MWin mwin(nullptr);
    mwin.Startup();
    int chosen = 0;
    ASSERT_TRUE(player.session->ShowInGameEndOrQuitGamePopup(&mwin, CountChoice, &chosen));
    EXPECT_NE(std::string(mwin.PopupGetButton(0)->GetCaption())
                  .find("Quit: Quit the game (your online rating will be reduced)."),
              std::string::npos);
    // Quit: the player leaves with the reason that counts against it.
    mwin.PopupFinish(0);
    // Finishing with 0 is taken as Quit and reported through the callback.
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(player.session->GetSessionVars().localLeftReason, MPPG_LEFT_QUIT);
}

TEST_F(MpPreGameControlTest, ALostHostWithTheInternetDownWaitsForItAndAQuickReturnIsForgiven)
{
    UseMemoryNetwork();
    StartTwo();
    ASSERT_TRUE(Ready());
    Side& host = *sides[0];
    Side& player = *sides[1];
    // The check for the internet fetches a page through curl, so curl has to be ready before the
    // first silence; it is cleaned up at the end of the test.
    ASSERT_TRUE(CurlInterface_InitCurl());
    LocalWebServer page;
    page.server.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    ASSERT_TRUE(page.Start());
    // A local port that refuses connections, so the check fails at once and does not wait for a
    // timeout.
    LocalSilentPort refused(false);
    const std::string down = "http://127.0.0.1:" + std::to_string(refused.Port()) + "/";
    // Puts the old value back when the test ends, even after the setenv calls below have changed
    // it.
    ScopedEnv url("CRIBBAGE_INTERNET_TEST_URL", down.c_str());

    memory->SetCut(host.net->GetMyBoundAddress(), player.net->GetMyBoundAddress(), true);
    auto playerOnly = [&](double seconds)
    {
        double end = PlatClockNowSeconds() + seconds;
        while (PlatClockNowSeconds() < end)
        {
            memory->Advance(0.25);
            eng_main_time = PlatClockNowSeconds();
            player.session->TickExternal();
        }
    };
    // A reference to the session's own variables, so each check reads the value of that moment.
    const _MpPgSessionVars& vars = player.session->GetSessionVars();
    playerOnly(26.0);
    ASSERT_EQ(vars.noInternet, 1);
    // With the internet itself gone, the silence is not blamed on the host, and the reconnecting
    // does not begin.
    EXPECT_FALSE(player.session->IsLocalDisconnected());
    char line1[128], line2[128], light;
    ASSERT_TRUE(player.session->GetStatusBoxLines(line1, sizeof(line1), line2, sizeof(line2), &light));
    EXPECT_STREQ(line1, "You have lost internet access.");
    EXPECT_STREQ(line2, "Check your internet connection.");

    // Back before the second check, 8 s on: the loss does not count.
    setenv("CRIBBAGE_INTERNET_TEST_URL", page.Url("/").c_str(), 1);
    // One second more than the 8 s between two checks, so exactly one check finds the page again.
    playerOnly(9.0);
    EXPECT_EQ(vars.noInternet, 0);
    // Zero stands for no recent loss. If it stayed set, a later trouble with the host could make
    // this player quit.
    EXPECT_EQ(vars.lastInternetLoss, 0.0);
    EXPECT_TRUE(LogHas("MPPG> Clearing last lost access time flag."));

    // Down again at the next silence, and for good: a check every 8 s, then
    // after 60 s the player leaves for the lost connection.
    setenv("CRIBBAGE_INTERNET_TEST_URL", down.c_str(), 1);
    DebugResetForTests();
    playerOnly(20.0);
    ASSERT_EQ(vars.noInternet, 1);
    // Moves to 59 s after the loss, whatever part of the 20 s above had already passed by then.
    playerOnly(vars.noInternetSince + 59.0 - PlatClockNowSeconds());
    int checks = 0;
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find("MPPG> Still no internet access.") != std::string::npos) checks++;
    // Checks fall at 8, 16, 24, 32, 40, 48 and 56 s, seven in all before the limit of 60 s.
    EXPECT_EQ(checks, 7);
    EXPECT_EQ(vars.localLeftState, 0);
    // Goes to 61 s, just past the limit, so the leaving comes from the time and not from a failed
    // check.
    playerOnly(2.0);
    EXPECT_TRUE(LogHas("MPPG> Disconnecting due to no internet access."));
    EXPECT_EQ(vars.localLeftReason, MPPG_LEFT_CONNECTION_LOST);
    EXPECT_GT(vars.lastInternetLoss, 0.0);
    CurlInterface_CleanupCurl();
}

TEST_F(MpPreGameControlTest, APlayerThatLostTheInternetRecentlyQuitsWhenItCannotFindItsHost)
{
    UseMemoryNetwork();
    StartTwo();
    ASSERT_TRUE(Ready());
    Side& host = *sides[0];
    Side& player = *sides[1];
    memory->SetCut(host.net->GetMyBoundAddress(), player.net->GetMyBoundAddress(), true);
    // The program was asleep for 30 s.
    player.session->MessagesCheckConnections();
    memory->Advance(30.0);
    eng_main_time = PlatClockNowSeconds();
    player.session->MessagesCheckConnections();
    double end = PlatClockNowSeconds() + 50.0;
    // Ends as soon as the player leaves; the 50 s are the most it may take to give up
    // reconnecting.
    while (PlatClockNowSeconds() < end && !player.session->GetSessionVars().localLeftState)
    {
        memory->Advance(0.25);
        eng_main_time = PlatClockNowSeconds();
        player.session->TickExternal();
    }
    EXPECT_TRUE(LogHas("MPPG> Giving up trying to reconnect local player."));
    EXPECT_TRUE(LogHas("MPPG> Local player lost internet recently so making local quit."));
    EXPECT_EQ(player.session->GetSessionVars().localLeftReason, MPPG_LEFT_HOST_UNREACHABLE);
    // The host is not marked as left. Since this player was the one away, it leaves itself and
    // does not go on without the host.
    EXPECT_FALSE(player.session->HasPlayerLeft(0));
}

TEST_F(MpPreGameControlTest, AnOwnChatLineShowsOnceAtEachEnd)
{
    UseMemoryNetwork();
    StartTwo();
    ASSERT_TRUE(Ready());
    Side& host = *sides[0];
    Side& player = *sides[1];
    // Typed into the panel, which does not echo its own lines.
    auto type = [](Side& side, const std::string& text)
    {
        side.session->ProcessInputExternal(ENG_INPUT_KEY_DOWN, ' ', 0);
        // Read as unsigned, so that a character above 127 would not become a negative code.
        for (unsigned char c : text)
            side.session->ProcessInputExternal(ENG_INPUT_CHARACTER, c, 0);
        EXPECT_TRUE(side.session->ProcessInputExternal(ENG_INPUT_KEY_DOWN, 13, 0));
    };
    type(player, "Good game so far.");
    type(host, "Thanks!");
    Tick(1.0);
    auto count = [&](Side& side, const std::string& line)
    {
        int n = 0;
        for (const std::string& l : ChatLines(side))
            n += l == line;
        return n;
    };
    for (auto& side : sides)
    {
        // Not echoing matters at the sender: the panel leaves the line to the copy that comes back
        // through the host, and showing both would give it twice there.
        EXPECT_EQ(count(*side, "Player1: Good game so far."), 1);
        EXPECT_EQ(count(*side, "Player0: Thanks!"), 1);
    }
}

TEST_F(MpPreGameControlTest, TheStatusLineNamesEachPreGameState)
{
    UseMemoryNetwork();
    StartTwo();
    ASSERT_TRUE(Ready());
    MpPreGameControl& player = *sides[1]->session;
    // The place in the list is the number of the state, so the order must match the states. For 5
    // and 6 the line is left empty.
    const char* texts[] = {"Initializing...",
                           "Checking...",
                           "Waiting for other players...",
                           "Checking if a previous game exists...",
                           "Communicating...",
                           "",
                           "",
                           "Waiting to resume game...",
                           "Press the \"Resume\" button to resume the game.",
                           "Please agree on the game settings.",
                           "..."};
    for (int state = 0; state <= 10; state++)
    {
        // Puts the session straight into the state, with no tick in between that could move it on.
        player.SetPreGameStateForTests(state);
        EXPECT_STREQ(player.GetStatusLineText(), texts[state]) << state;
    }
    // Resuming: the caption changes and the line follows the presses.
    player.SetPreGameStateForTests(8);
    EXPECT_TRUE(player.IsStartButtonActive());
    // The Start button also serves as Resume, so the same call and the same record of presses are
    // used in state 8.
    player.OnStartCB();
    ASSERT_TRUE(PumpUntil([&] { return player.HasPressedStart(1); }));
    EXPECT_STREQ(player.GetStatusLineText(), "Waiting for other players to resume...");
    EXPECT_FALSE(player.IsStartButtonActive());
}

// The guest quits at the pre-game; the host's screen ends its session, which
// its owner goes on ticking every frame until the next table: for a whole
// minute the lost peer is told once.
TEST_F(MpPreGameControlTest, AHostLeftAloneTellsOfItsLostPeerOnce)
{
    UseMemoryNetwork();
    StartTwo();
    ASSERT_TRUE(Ready());
    Side& host = *sides[0];
    Side& player = *sides[1];
    ASSERT_TRUE(player.session->LocalPlayerLeft(MPPG_LEFT_QUIT_BEFORE_GAME, 0));
    ASSERT_TRUE(TickUntil([&] { return host.session->HasPlayerLeft(1); }));
    // Exit ends the session but not the object, and TickExternal is still called on it by the
    // owner.
    host.session->Exit();
    DebugResetForTests();
    // 3600 frames of a sixtieth of a second make one minute.
    for (int frame = 0; frame < 60 * 60; frame++)
    {
        memory->Advance(1.0 / 60);
        eng_main_time = PlatClockNowSeconds();
        host.session->TickExternal();
    }
    int told = 0;
    for (int i = 0; i < DebugGetNumMessages(); i++)
        told += std::string(DebugGetMessage(i)).find("No client anymore.") != std::string::npos;
    // Once, not once a frame: trying the lost peer again in every tick would fill the log with
    // 3600 lines.
    EXPECT_EQ(told, 1);
}
