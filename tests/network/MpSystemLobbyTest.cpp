// The lobby's tables: creating one, the games list with its faults, inviting,
// the host's details and a table whose host goes, between lobby clients and
// the lobby server in-process on the in-memory network.
#include "LobbyClients.h"

namespace
{
// Builds one table for a hand-made games list. The count takes the full size of `players`, while
// the copy stops at MPS_LOBBY_MAX_GAME_PLAYERS, so an entry can announce more players than it has
// seats for without writing past the array.
BWsLobbyGameEntry Entry(const char* name, std::vector<BWsLobbyGamePlayer> players)
{
    BWsLobbyGameEntry e;
    // Cleared first, so that seats beyond the given players and the rest of the name field are
    // zero.
    memset(&e, 0, sizeof(e));
    snprintf(e.name, sizeof(e.name), "%s", name);
    e.type = 'S';
    e.numPlayers = (EngUInt16)players.size();
    for (size_t k = 0; k < players.size() && k < MPS_LOBBY_MAX_GAME_PLAYERS; k++)
        e.players[k] = players[k];
    return e;
}

// Turns tables into the bytes of a games list message. With `announced` left at -1 the count is
// the true one; any value from 0 up replaces it while the entries stay as they are, so
// `GamesList({one}, 2)` announces two tables and holds one.
std::vector<EngUInt8> GamesList(std::vector<BWsLobbyGameEntry> games, int announced = -1)
{
    BWsLobbyGamesListMsg list;
    list.games = games;
    list.count = (EngUInt16)(announced >= 0 ? announced : (int)games.size());
    // The buffer is exactly the head plus the size of each entry, so the tests that cut the
    // message know where its parts end.
    unsigned size = MPS_GAMES_LIST_HEAD_SIZE;
    for (const BWsLobbyGameEntry& g : games)
        size += MpSystemMsgSize(g);
    std::vector<EngUInt8> out(size);
    MpSystemMsgWrite(list, out.data(), size);
    return out;
}

// Builds the details a host sends about its table. The default type 'Q' differs from the 'S' of a
// table made through the lobby, so a test can tell from the type alone whether the details
// replaced the table.
std::vector<EngUInt8> GameDetails(EngUInt16 fromTable, EngUInt16 fromUser, const char* name,
                                  std::vector<_MpSystemLobbyGameCompactPlayer> players, char type = 'Q')
{
    _MpSystemLobbyGameCompact game;
    memset(&game, 0, sizeof(game));
    snprintf(game.name, sizeof(game.name), "%s", name);
    game.type = type;
    game.numPlayers = (EngUInt16)players.size();
    // The copy runs over the whole list, so a caller must pass no more players than the record has
    // seats.
    for (size_t k = 0; k < players.size(); k++)
        game.players[k] = players[k];
    // The message has one fixed size, however many players are in it.
    std::vector<EngUInt8> out(MPS_GAME_DETAILS_MSG_SIZE);
    MpSystemMsgWriteGameDetails(BWsExternalMsg{MPS_EXT_GAME_DETAILS, fromTable, fromUser}, game, out.data(),
                                (unsigned)out.size());
    return out;
}

// The index of the last log line with the text; -1 when none.
int LastLogLine(const std::string& text)
{
    // The scan goes on after a match, so the newest line wins. Comparing two such indexes tells
    // which of two events was logged later.
    int last = -1;
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) last = i;
    return last;
}

// Reads the first details byte the server holds for a logged-in player. 0 comes back both for a
// player who is not logged in and for one whose details have not arrived.
EngUInt8 ServerSeenStatus(LobbyTestWorld& world, EngUInt16 userId)
{
    for (const LobbyProgram& p : world.server->Programs())
        if (p.loggedIn && p.userId == userId) return p.hasDetails ? p.details[0] : 0;
    return 0;
}
// Takes its argument by value, so the caller's message stays whole. The message must not be empty,
// as pop_back on an empty vector is undefined.
std::vector<EngUInt8> Shortened(std::vector<EngUInt8> message)
{
    message.pop_back();
    return message;
}

// Waits, without ticking the clients, until the server has the player's status.
bool ServerSees(LobbyTestWorld& world, EngUInt16 userId, EngUInt8 status)
{
    // A minute is the limit for a failing run; a passing one leaves the loop as soon as the status
    // is there.
    const double end = PlatClockNowSeconds() + 60;
    while (ServerSeenStatus(world, userId) != status && PlatClockNowSeconds() < end)
        EngMiscSleep(0.01);
    // Read once more after the loop, so a status that came just at the deadline still counts.
    return ServerSeenStatus(world, userId) == status;
}
} // namespace

// Adds to the shared lobby fixture the opening step of several tests: a hosted table that a second
// client already sees.
class MpSystemLobbyTest : public LobbyClientsTest
{
  protected:
    // Otto hosts a table that Mabel's games list shows.
    void OttoHosts(LobbyClient& otto, LobbyClient& mabel)
    {
        otto->LobbyRequestCreateGame();
        // Waits for both sides, because Otto's hosting state and Mabel's list change through
        // different messages. A failed ASSERT leaves just this helper and not the calling test,
        // which then goes on to its own checks.
        ASSERT_TRUE(TickUntil([&] { return otto->IsLobbyHosting() && mabel.Games().size() == 1; }));
    }
};

// Follows one creation through three views: the server's tables, Otto's own table and Mabel's
// list. The three must agree on the name and the host, and differ in the `hosting` flag, which is
// 1 for Otto alone.
TEST_F(MpSystemLobbyTest, ATableIsCreatedAsStandardAndListedWithItsHost)
{
    StartLobby();
    LobbyClient& otto = LogIn(202, 3002, "Otto");
    LobbyClient& mabel = LogIn(101, 3001, "Mabel Brindle");
    ASSERT_TRUE(AllListed());
    OttoHosts(otto, mabel);

    const std::vector<LobbyTable> tables = world->server->Tables();
    // An ASSERT, since `tables[0]` is read on the next line.
    ASSERT_EQ(1u, tables.size());
    EXPECT_STREQ("Standard", tables[0].entry.name);
    const _MpSystemLobbyGame hosted = otto.Table();
    EXPECT_EQ(1, hosted.hosting);
    EXPECT_STREQ("Standard", hosted.name);
    ASSERT_EQ(1, hosted.numPlayers);
    EXPECT_EQ(otto->GetTableId(), hosted.players[0].tableId);
    EXPECT_EQ(MPS_GP_HOSTING, hosted.players[0].status);
    // Otto's status reaches the server separately from the creation, so it is waited for rather
    // than read at once.
    ASSERT_TRUE(TickUntil([&] { return ServerSeenStatus(*world, 202) == MPS_PLAYER_STATUS_HOSTING; }));

    const _MpSystemLobbyGame listed = mabel.Games().at(0);
    EXPECT_EQ(0, listed.hosting);
    EXPECT_STREQ("Standard", listed.name);
    EXPECT_EQ('S', listed.type);
    ASSERT_EQ(1, listed.numPlayers);
    EXPECT_EQ(202, listed.players[0].userId);
    EXPECT_EQ(MPS_GP_HOSTING, listed.players[0].status);
    // An entry in the games list carries just table id, user id and status for a player, so
    // Mabel's client has to fill in this guid from what it knows of Otto.
    EXPECT_TRUE(listed.players[0].peerId.guid == otto.Guid());

    // A second table while hosting is refused and shown.
    otto->GetInterfaceBlock().showMessage = 0;
    // The message flag was cleared just before, so the wait below can end only on a message raised
    // after that.
    otto->LobbyRequestCreateGame();
    ASSERT_TRUE(TickUntil([&] { return otto->GetInterfaceBlock().showMessage.load() == 1; }));
    EXPECT_STREQ("Could not create new game.", otto->GetInterfaceBlock().messageTitle);
    EXPECT_TRUE(EngLogHasError("Already created a game"));
}

// Runs the creation against a server told to answer with a given result code. Code 4 must show the
// title "Error creating game" and code 2 "Could not create a new game"; in both cases Otto ends up
// neither hosting nor seated.
TEST_F(MpSystemLobbyTest, ARefusedCreationIsShownAndHostsNothing)
{
    for (int result : {4, 2})
    {
        SCOPED_TRACE(result);
        LobbyServerOptions options;
        options.createResult = result;
        // Each code gets a lobby started with its own options, so the second round owes nothing to
        // the first.
        StartLobby(options);
        LobbyClient& otto = LogIn(202, 3002, "Otto");
        ASSERT_TRUE(AllListed());
        otto->GetInterfaceBlock().showMessage = 0;
        otto->LobbyRequestCreateGame();
        ASSERT_TRUE(TickUntil([&] { return otto->GetInterfaceBlock().showMessage.load() == 1; }));
        EXPECT_STREQ(result == 4 ? "Error creating game" : "Could not create a new game",
                     otto->GetInterfaceBlock().messageTitle);
        EXPECT_FALSE(otto->IsLobbyHosting());
        EXPECT_EQ(0, otto.Table().numPlayers);
    }
}

// Separates two kinds of fault. A list whose size does not add up is dropped whole, Otto's good
// table included, while a table with a bad player count or an unknown player costs that table
// alone.
TEST_F(MpSystemLobbyTest, GamesListsThatDoNotAddUpStoreNothingAndTablesOfBadCountsAreSkipped)
{
    // Each case switches on one server fault, and gives the number of tables Mabel must keep and a
    // log line that names the reason.
    const struct
    {
        const char* what;
        std::function<void(LobbyServerOptions&)> fault;
        size_t stored;
        const char* log;
    } cases[] = {
        {"one byte too many", [](LobbyServerOptions& o) { o.gamesListBadSize = true; }, 0,
         "Bad size in games list message"},
        {"a table of 0 players", [](LobbyServerOptions& o) { o.gamesListZeroPlayers = true; }, 1,
         "Invalid num players in games list entry [0]"},
        {"a table of 11 players", [](LobbyServerOptions& o) { o.gamesListElevenPlayers = true; }, 1,
         "Invalid num players in games list entry [11]"},
        {"an unknown player", [](LobbyServerOptions& o) { o.gamesListUnknownPlayer = true; }, 1,
         "Mabel:Lobby > Game 1 has unknown player 0: 59999:59998"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LobbyServerOptions options;
        c.fault(options);
        StartLobby(options);
        LobbyClient& otto = LogIn(202, 3002, "Otto");
        LobbyClient& mabel = LogIn(101, 3001, "Mabel Brindle");
        ASSERT_TRUE(AllListed());
        // The log is emptied before the creation, so lines from the lists fetched at login cannot
        // be taken for the answer to this one.
        DebugResetForTests();
        otto->LobbyRequestCreateGame();
        // The list that the creation's LOBBY_GAMES_UPDATED brings, after any older one.
        ASSERT_TRUE(TickUntil(
            [&]
            {
                const int refresh = LastLogLine("Mabel:Lobby > Need to update games list.");
                return refresh >= 0 &&
                       (LastLogLine("Mabel:Lobby > Got ") > refresh || LastLogLine("Bad size in games list") > refresh);
            }));
        EXPECT_TRUE(LobbyLogHas(c.log));
        const std::vector<_MpSystemLobbyGame> games = mabel.Games();
        // Must hold before `games[0]` is read below.
        ASSERT_EQ(c.stored, games.size());
        if (c.stored)
        {
            EXPECT_EQ(202, games[0].players[0].userId);
            // The faulty table still counts among the announced ones, so the log says 1 of 2.
            EXPECT_TRUE(LobbyLogHas("Mabel:Lobby > Got 1 (of 2) games in games list."));
        }
    }
}

// Feeds hand-made lists straight to Mabel's client, with no server in between, to check that a
// list is stored either whole or not at all.
TEST_F(MpSystemLobbyTest, AShortOrLyingGamesListIsNeverReadPastItsEnd)
{
    StartLobby();
    LobbyClient& otto = LogIn(202, 3002, "Otto");
    LobbyClient& mabel = LogIn(101, 3001, "Mabel Brindle");
    ASSERT_TRUE(AllListed());
    // The seat names Otto, whom Mabel's client knows. With an unknown player the table would be
    // skipped for that reason and the case would prove nothing about lengths.
    const BWsLobbyGamePlayer host{otto->GetTableId(), 202, 1};
    const std::vector<EngUInt8> one = GamesList({Entry("Evening", {host})});
    // The whole message is 46 bytes: a head of 4, an entry head of 36 and one player of 6. Cutting
    // at 24 ends inside the entry head, dropping 2 leaves 4 of the player's 6 bytes, and 4 bytes
    // leave a head that announces a table with nothing after it.
    const struct
    {
        const char* what;
        std::vector<EngUInt8> message;
        size_t stored;
    } cases[] = {
        {"whole", one, 1},
        {"announcing two", GamesList({Entry("Evening", {host})}, 2), 0},
        {"cut inside the head", std::vector<EngUInt8>(one.begin(), one.begin() + 24), 0},
        {"cut inside the player", std::vector<EngUInt8>(one.begin(), one.end() - 2), 0},
        {"a head alone", std::vector<EngUInt8>(one.begin(), one.begin() + 4), 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Needed for the wait below, which would otherwise be satisfied by the "Got 0 (of 0)" line
        // of the case before.
        DebugResetForTests();
        // Only a new request empties the list: each case starts from none.
        ASSERT_TRUE(mabel->LobbyGetGamesListFromBwServer());
        // Nobody has created a table in this test, so the server's answer is an empty list. It
        // must be in before the injected message, or it could be mistaken for the result.
        ASSERT_TRUE(TickUntil([&] { return LobbyLogHas("Mabel:Lobby > Got 0 (of 0)"); }));
        Inject(mabel, c.message);
        Handle(mabel);
        EXPECT_EQ(c.stored, mabel.Games().size());
        // The size error must be logged exactly when nothing was stored, so the good list has to
        // leave no error behind.
        EXPECT_EQ(c.stored == 0, EngLogHasError("Bad size in games list message"));
    }
    // Further lists add to the one in hand.
    Inject(mabel, one);
    Inject(mabel, one);
    Handle(mabel);
    // The last case stored nothing, so two lists of one table each make 2, even though both name
    // the same table.
    EXPECT_EQ(2u, mabel.Games().size());
}

// Otto's table is filled from a selection with a repeat, himself and an index outside his list in
// it, and then refuses a further invitation.
TEST_F(MpSystemLobbyTest, AnInvitationSkipsPlayersAlreadySeatedAndStopsAtTheMaximum)
{
    StartLobby();
    // Otto alone is logged in with a 3 here, and his table counts as full below once three players
    // sit at it.
    LobbyClient& otto = LogIn(202, 3002, "Otto", 3);
    LobbyClient& mabel = LogIn(101, 3001, "Mabel Brindle");
    LogIn(303, 3003, "Ada");
    ASSERT_TRUE(AllListed());
    OttoHosts(otto, mabel);

    // Before anyone is invited, only a player at the table may ask for its details.
    DebugResetForTests();
    const NetGUID mabelGuid = mabel.Guid();
    std::vector<EngUInt8> want(MPS_EXTERNAL_HEAD_SIZE);
    // Mabel is in the lobby and known to Otto but has no seat at his table, so the request must be
    // turned down on that ground.
    MpSystemMsgWrite(BWsExternalMsg{MPS_EXT_WANT_GAME_DETAILS, mabel->GetTableId(), 101}, want.data(), 6);
    Inject(otto, want, &mabelGuid);
    Handle(otto);
    EXPECT_TRUE(LobbyLogHas("Ignoring WANT_GAME_DETAILS from a player not at the table."));

    // Invitations take indexes into Otto's own player list. They are looked up by user id, so the
    // test does not depend on the order in which players were listed.
    const int m = otto.Find(101), a = otto.Find(303), o = otto.Find(202);
    // Traced in order: Mabel takes the second seat, her repeat is skipped, Otto is skipped as
    // already seated, 99 lies outside a list of three and adds nobody, and Ada takes the third
    // seat.
    const int chosen[] = {m, m, o, 99, a};
    otto->LobbyRequestInvitePlayers(chosen, 5);
    // Ticks Otto alone, at most 100 times. The seats are thus read as preparing, before the test
    // has ticked Mabel or Ada on their invitations.
    for (int i = 0; i < 100 && otto.Table().numPlayers < 3; i++)
        otto->ControlTick();
    const _MpSystemLobbyGame table = otto.Table();
    ASSERT_EQ(3, table.numPlayers);
    EXPECT_EQ(202, table.players[0].userId);
    EXPECT_EQ(101, table.players[1].userId);
    EXPECT_EQ(303, table.players[2].userId);
    for (int k : {1, 2})
        EXPECT_EQ(MPS_GP_PREPARING, table.players[k].status) << k;
    EXPECT_TRUE(table.players[1].peerId.guid == mabelGuid);
    EXPECT_TRUE(LobbyLogHas("Otto:Lobby > Ignoring player " + std::to_string(m) + " (Mabel Brindle) as have already"));
    EXPECT_TRUE(LobbyLogHas("Otto:Lobby > Ignoring player " + std::to_string(o) + " (Otto) as have already"));

    // A full table invites nobody more.
    otto->GetInterfaceBlock().showMessage = 0;
    // Passes just the first index, Mabel's. She is already seated, yet the expected answer is the
    // one for a full table.
    otto->LobbyRequestInvitePlayers(chosen, 1);
    ASSERT_TRUE(TickUntil([&] { return otto->GetInterfaceBlock().showMessage.load() == 1; }));
    EXPECT_STREQ("Could not invite players.", otto->GetInterfaceBlock().messageTitle);
    EXPECT_TRUE(EngLogHasError("Already have max players allowed"));
}

// Mabel joins Otto's table and is then sent details of it, good and bad. Details can be ignored,
// leaving the table as it was; be rejected, which takes her out of the table; or be taken, which
// replaces it.
TEST_F(MpSystemLobbyTest, OnlyTheHostDescribesAJoinedTableAndOnlyWithUsInItOnce)
{
    StartLobby();
    LobbyClient& otto = LogIn(202, 3002, "Otto");
    LobbyClient& mabel = LogIn(101, 3001, "Mabel Brindle");
    LobbyClient& ada = LogIn(303, 3003, "Ada");
    ASSERT_TRUE(AllListed());
    OttoHosts(otto, mabel);
    const EngUInt16 ot = otto->GetTableId(), mt = mabel->GetTableId(), at = ada->GetTableId();
    const NetGUID ottoGuid = otto.Guid(), adaGuid = ada.Guid();

    ASSERT_TRUE(mabel->LobbyJoinGame(0));
    ASSERT_TRUE(mabel->IsLobbyJoining());
    _MpSystemLobbyGame joined = mabel.Table();
    // Right after the join, before any details from the host, the table already holds the host and
    // Mabel herself, still as preparing.
    ASSERT_EQ(2, joined.numPlayers);
    EXPECT_EQ(MPS_GP_HOSTING, joined.players[0].status);
    EXPECT_EQ(MPS_GP_PREPARING, joined.players[1].status);
    EXPECT_TRUE(joined.players[1].peerId.guid == mabel.Guid());

    // The fields are table id, user id, status and join result. Ada's 7 and 4 are checked below as
    // a failed join with the result "rejected".
    const _MpSystemLobbyGameCompactPlayer host{ot, 202, 1, 0}, us{mt, 101, 5, 0}, third{at, 303, 7, 4};
    // `taken` and `reset` are both false for details that are ignored. A wrong sender or a wrong
    // length is ignored; a seat list in which Mabel or the host does not appear exactly once
    // resets the table.
    const struct
    {
        const char* what;
        std::vector<EngUInt8> details;
        const NetGUID* from;
        bool taken;
        bool reset;
        const char* log;
    } cases[] = {
        {"from another player", GameDetails(at, 303, "Evening", {host, us}), &adaGuid, false, false,
         "Ignoring GAME_DETAILS from a player who is not the host."},
        {"with us twice", GameDetails(ot, 202, "Evening", {host, us, us}), &ottoGuid, false, true,
         "We appear 2 times in game details"},
        {"without us", GameDetails(ot, 202, "Evening", {host, third}), &ottoGuid, false, true,
         "We appear 0 times in game details"},
        {"with the host twice", GameDetails(ot, 202, "Evening", {host, us, host}), &ottoGuid, false, true,
         "appears 2 times in game details"},
        {"one byte short", Shortened(GameDetails(ot, 202, "Evening", {host, us})), &ottoGuid, false, false,
         "Invalid data size"},
        {"from the host", GameDetails(ot, 202, "Standard", {host, us, third}), &ottoGuid, true, false, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        DebugResetForTests();
        // A reset case has put Mabel out of the table, so she joins again. After an ignored case
        // she is still joining and nothing needs to be done.
        if (!mabel->IsLobbyJoining())
        {
            ASSERT_TRUE(mabel->LobbyJoinGame(0));
        }
        std::vector<EngUInt8> details = c.details;
        // Byte 1 holds the kind of external message. It is set on a copy, as the cases are const.
        details[1] = MPS_EXT_GAME_DETAILS;
        Inject(mabel, details, c.from);
        Handle(mabel);
        if (c.log)
        {
            EXPECT_TRUE(LobbyLogHas(c.log)) << EngLogErrorRecords();
        }
        EXPECT_EQ(!c.reset, mabel->IsLobbyJoining());
        const _MpSystemLobbyGame table = mabel.Table();
        if (c.reset)
        {
            EXPECT_EQ(0, table.numPlayers);
            EXPECT_TRUE(EngLogHasError("Game compact message received is not ok."));
        }
        else if (!c.taken)
        {
            // The ignored details carried type 'Q', so an 'S' here shows that no part of them was
            // copied into the table.
            EXPECT_EQ('S', table.type);
            EXPECT_EQ(2, table.numPlayers);
        }
        else
        {
            EXPECT_EQ('Q', table.type);
            ASSERT_EQ(3, table.numPlayers);
            EXPECT_EQ(MPS_GP_WAITING, table.players[1].status);
            EXPECT_EQ(MPS_GP_JOIN_FAILED, table.players[2].status);
            EXPECT_EQ(BWS_JOIN_RESULT_REJECTED, table.players[2].joinResult);
            // The details carry no guid for a player, so Ada's must have been filled in by Mabel's
            // client.
            EXPECT_TRUE(table.players[2].peerId.guid == adaGuid);
            EXPECT_STREQ("Does not want to play.",
                         MpSystemLobbyGetGamePlayerStatusText(table.players[2].status, table.players[2].joinResult));
        }
    }

    // LOBBY_GAMES_UPDATED is a single byte; anything longer is not a refresh.
    DebugResetForTests();
    Inject(mabel, std::vector<EngUInt8>{MPS_MSG_LOBBY_GAMES_UPDATED, 0});
    Handle(mabel);
    EXPECT_TRUE(EngLogHasError("(Mabel) Did not process event (LOBBY_GAMES_UPDATED, State: IDLE)"))
        << EngLogErrorRecords();

    // The host leaves the player list: the next games list, which still names
    // its table, no longer holds the table, and Mabel's status goes back to idle.
    EXPECT_TRUE(ServerSees(*world, 101, MPS_PLAYER_STATUS_JOINING));
    DebugResetForTests();
    // The ids travel high byte first: the table id is split by the shift and the cast, and user
    // 202 fits in the low byte, so its high byte is 0.
    Inject(mabel, std::vector<EngUInt8>{MPS_MSG_PLAYER_LEFT, 0, (EngUInt8)(ot >> 8), (EngUInt8)ot, 0, 202});
    // Injected after PLAYER_LEFT and before Handle, so that by the time this list is read its host
    // is already gone from the player list.
    Inject(mabel, GamesList({Entry("Standard", {{ot, 202, 1}})}));
    Handle(mabel);
    EXPECT_FALSE(mabel->IsLobbyJoining());
    EXPECT_EQ(0, mabel.Table().numPlayers);
    EXPECT_TRUE(LobbyLogHas("Mabel:Lobby > Current game host [" + std::to_string(ot) + ":202] is not in player list."));
    EXPECT_TRUE(LobbyLogHas("Mabel:Lobby > Current game is not ok anymore"));
    // The earlier wait for JOINING makes this a real change of status. ServerSees does not tick
    // the clients, so the new status must go out without a further tick from the test.
    EXPECT_TRUE(ServerSees(*world, 101, MPS_PLAYER_STATUS_IDLE));
}

namespace
{
// Ticks one client alone until `done`, a minute at most: whether the tick
// that brought it woke the main loop.
bool TicksAloneWake(LobbyClient& client, const std::function<bool()>& done)
{
    bool woke = false;
    // Takes and drops a wake left from before, so that the first tick is not credited with it.
    PlatClockTakeWake();
    const double end = PlatClockNowSeconds() + 60;
    while (!done() && PlatClockNowSeconds() < end)
    {
        client->ControlTick();
        // Overwritten on each round, so the result speaks for the last tick alone. If an earlier
        // tick woke the loop and the one that brought the news did not, the answer is false; it is
        // also false when `done` holds from the start.
        woke = PlatClockTakeWake();
        EngMiscSleep(0.01);
    }
    return woke;
}
} // namespace

// What the lobby shows is published in the network thread's tick: a table
// that comes wakes the main loop, which may rest on a still screen, so that
// its next pass shows it.
TEST_F(MpSystemLobbyTest, ATableThatComesWakesTheMainLoop)
{
    StartLobby();
    LobbyClient& otto = LogIn(202, 3002, "Otto");
    LobbyClient& mabel = LogIn(101, 3001, "Mabel Brindle");
    ASSERT_TRUE(AllListed());
    otto->LobbyRequestCreateGame();
    // Otto is ticked by hand because a shared wait would tick Mabel too, and she might take in the
    // table before her wakes are being watched.
    const double end = PlatClockNowSeconds() + 60;
    while (!otto->IsLobbyHosting() && PlatClockNowSeconds() < end)
    {
        otto->ControlTick();
        EngMiscSleep(0.01);
    }
    ASSERT_TRUE(otto->IsLobbyHosting());
    // Mabel's ticks alone from here: the one that brings the table wakes.
    const bool woke = TicksAloneWake(mabel, [&] { return !mabel.Games().empty(); });
    // Checked before the wake, so running into the time limit is reported as a missing table
    // rather than as a missing wake.
    ASSERT_EQ(1u, mabel.Games().size());
    EXPECT_TRUE(woke) << "the table came without a wake";
}

// A player coming into the lobby or leaving it is news for the lobby screen
// as a table is: Mabel's tick that brings it wakes the main loop.
TEST_F(MpSystemLobbyTest, APlayerInOrOutWakesTheMainLoop)
{
    StartLobby();
    LogIn(202, 3002, "Otto");
    LobbyClient& mabel = LogIn(101, 3001, "Mabel Brindle");
    ASSERT_TRUE(AllListed());
    // Asks the server and not a client, so the test can wait for Ben's coming and going without
    // ticking Mabel.
    const auto serverHasBen = [&]
    {
        for (const LobbyProgram& p : world->server->Programs())
            if (p.loggedIn && p.userId == 303) return true;
        return false;
    };
    // The order of the cases matters: the second takes out the client that the first logged in.
    const struct
    {
        const char* what;
        std::function<void()> act;
        bool benListed;
    } cases[] = {{"Ben comes in",
                  [&]
                  {
                      LobbyClient& ben = LogIn(303, 3003, "Ben");
                      // Ben alone is ticked until the server has him, which leaves the news of him
                      // for Mabel's watched ticks.
                      const double end = PlatClockNowSeconds() + 60;
                      while (!serverHasBen() && PlatClockNowSeconds() < end)
                      {
                          ben->ControlTick();
                          EngMiscSleep(0.01);
                      }
                  },
                  true},
                 {"Ben goes out",
                  [&]
                  {
                      // Ben was the last to log in, so the last client in the list is his.
                      clients.pop_back();
                      const double end = PlatClockNowSeconds() + 60;
                      while (serverHasBen() && PlatClockNowSeconds() < end)
                          EngMiscSleep(0.01);
                  },
                  false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.act();
        // Makes sure the server's side has changed first; otherwise Mabel would have no news to
        // wait for.
        ASSERT_EQ(c.benListed, serverHasBen());
        // Mabel's ticks alone from here: the one that brings the news wakes.
        const bool woke = TicksAloneWake(mabel, [&] { return (mabel.Find(303) >= 0) == c.benListed; });
        ASSERT_EQ(c.benListed, mabel.Find(303) >= 0);
        EXPECT_TRUE(woke) << "the player list changed without a wake";
    }
}

// The join result matters for status 7, where it picks the text. The table also covers an unlisted
// result, which gives "Unknown Error.", a result with an empty text, and a status past the last
// one, which gives "Unknown".
TEST(MpSystemLobbyTexts, StatusAndJoinResultTexts)
{
    const struct
    {
        int status, result;
        const char* text;
    } cases[] = {{0, 0, "(not set)"},
                 {1, 0, "Hosting."},
                 {2, 0, "Initialising..."},
                 {3, 0, "Connecting..."},
                 {4, 0, "Establishing..."},
                 {5, 0, "Waiting..."},
                 {6, 0, "Awaiting host..."},
                 {7, 2, "Problem connecting."},
                 {7, 3, "Busy with other connection."},
                 {7, 5, "Prefers to play later."},
                 {7, 6, "No response."},
                 {7, 7, "Could not connect."},
                 {7, 8, ""},
                 {7, 9, "Ended the connection."},
                 {7, 1, "Unknown Error."},
                 {8, 0, "Connected."},
                 {9, 0, "Perparing..."},
                 {10, 0, "Contacting..."},
                 {11, 0, "Unknown"}};
    for (const auto& c : cases)
        EXPECT_STREQ(c.text, MpSystemLobbyGetGamePlayerStatusText(c.status, c.result)) << c.status << "," << c.result;
}

// The host's own entry can be missing from its player list for a moment (the
// list is being fetched again): a table made then keeps its host, and the
// games list that names the host is taken.
TEST_F(MpSystemLobbyTest, ATableMadeWhileTheHostIsNotListedKeepsItsHost)
{
    StartLobby();
    LobbyClient& otto = LogIn(202, 3002, "Otto");
    LobbyClient& mabel = LogIn(101, 3001, "Mabel Brindle");
    ASSERT_TRUE(AllListed());
    // Empties Otto's player list, himself included, just before he creates the table.
    otto->PlayerListClear();
    OttoHosts(otto, mabel);
    // Otto's own games list is waited for as well, because it is the arrival of that list that
    // makes his client check whether its current table still has a listed host.
    ASSERT_TRUE(TickUntil([&] { return otto.Games().size() == 1; }));
    EXPECT_TRUE(otto->IsLobbyHosting());
    ASSERT_EQ(1, otto.Table().numPlayers);
    EXPECT_EQ(otto->GetTableId(), otto.Table().players[0].tableId);
    EXPECT_EQ(1u, world->server->Tables().size());
    // The table would have been dropped with this error if the host's absence from the list had
    // counted against it.
    EXPECT_FALSE(EngLogHasError("Current game is not ok anymore"));
}
