#include <algorithm>
#include <cstring>
#include <vector>

#include "CribMpMatchRecords.h"
#include "CribMpSavedGame.h"
#include "CribMpTestTransport.h"
#include "CribbageFixture.h"
#include "EngBytes.h"
#include "EngMemory.h"
#include "EngZlib.h"
#include "GenSave.h"

namespace
{
typedef std::vector<EngUInt8> Bytes;

// The pre-game screen's records, with the pair's file in memory.
class MemoryMatchRecords : public CribMpMatchRecords
{
  public:
    bool SaveCurrentGame(const void* data, EngUInt32 size) override
    {
        saves++;
        if (fail_writes) return false;
        file.assign((const EngUInt8*)data, (const EngUInt8*)data + size);
        return true;
    }
    void* LoadLastSavedGame(EngUInt32 size) override
    {
        if (file.size() != size) return nullptr;
        void* block = EngMalloc(size, "test", 0);
        memcpy(block, file.data(), size);
        return block;
    }
    const _MpGameVars* GetMatchRecord() override { return &vars; }
    void SetMatchRecord(const _MpGameVars* in) override { vars = *in; }
    void SwapPlayersAroundInGameVars() override
    {
        swaps++;
        MpGameVarsSwapPlayers(&vars);
    }
    void ShowTable() override { tables++; }

    Bytes file;
    _MpGameVars vars{};
    int saves = 0;
    int swaps = 0;
    int tables = 0;
    bool fail_writes = false;
};

// Offsets in the saved match of fields of the game record and its game vars.
int AtGen(int g)
{
    return CRIB_MP_SAVED_GAME_GEN + g;
}
int AtVars(int v)
{
    return AtGen(32 + v);
}
int AtGroup(int group)
{
    return AtGen(14708 + 21964 * group);
}
int AtCard(int group, int card)
{
    return AtGroup(group) + 124 + 140 * card;
}

std::vector<int> Sorted(std::vector<int> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

Bytes Packed(const Bytes& record)
{
    EngUInt32 length = 0;
    void* packed = EngZlibCompressData(record.data(), (EngUInt32)record.size(), &length);
    Bytes out((EngUInt8*)packed, (EngUInt8*)packed + length);
    EngFree(packed, 0, "test");
    return out;
}

Bytes Unpacked(const Bytes& packed)
{
    EngUInt32 length = 0;
    void* record = EngZlibUncompressData(packed.data(), (EngUInt32)packed.size(), &length);
    Bytes out((EngUInt8*)record, (EngUInt8*)record + length);
    EngFree(record, 0, "test");
    return out;
}
} // namespace

class CribMpSavedGameTest : public CribbageTest
{
  protected:
    // A seeded deal at the start of the discard, then made a network match
    // with this program as player `local` (player 0 hosts).
    void StartMatchAtDiscard(int local)
    {
        transport.local = local;
        gen->GameType = GAME_TYPE_CHALLENGE;
        ASSERT_TRUE(gen_class->NewGameWithSeed(11));
        ASSERT_TRUE(RunUntilState(GS_DISCARD));
        gen_class->StopAnims();
        vars->DiscardStep = 0;
        gen->GameType = GAME_TYPE_NETWORK;
        ASSERT_TRUE(cribbage.MpSetupAndStartGame(&transport));
        ASSERT_TRUE(cribbage.MpInitForNewGame());
        records.vars.Set = 1;
        strcpy(records.vars.ServerName, "Host");
        strcpy(records.vars.ClientName, "Guest");
        records.vars.FirstCutter = 0;
        records.vars.LastLoser = 1;
        records.vars.GamesWon[0] = 3;
        records.vars.GamesWon[1] = 1;
        records.vars.Skunks[0] = 1;
        cribbage.MpSetMatchRecords(&records);
        cribbage.MpSetPreGameRecord(&records.vars);
    }
    Bytes SaveRecord()
    {
        EXPECT_TRUE(cribbage.MpSaveCurrentGame(0));
        const EngUInt8* record = cribbage.MpGetSavedGame();
        return record ? Bytes(record, record + CRIB_MP_SAVED_GAME_SIZE) : Bytes();
    }
    // A card of the deck moved to the end of a group, owned by `owner` on the run pile.
    void DeckCardTo(_GenGroup g, int owner, float y)
    {
        CardGroup* deck = Group(GEN_GROUP_DECK);
        Group(g)->AddCard(deck->GetLastCard(), 0, 0, 0);
        deck->RemoveCardFromEnd();
        Card* card = Group(g)->GetLastCard();
        card->game_value_1 = owner + 1;
        card->game_value_2 = owner;
        card->position.y = card->base_position.y = y;
    }

    CribMpTestTransport transport;
    MemoryMatchRecords records;
};

TEST_F(CribMpSavedGameTest, TheRecordHoldsTheGameTheMessagesAndTheMatchAtItsOffsets)
{
    StartMatchAtDiscard(0);
    const Bytes record = SaveRecord();
    ASSERT_EQ(record.size(), (size_t)CRIB_MP_SAVED_GAME_SIZE);
    EXPECT_EQ(EngBytesGetUInt32(record.data(), 0), 42100u);
    EXPECT_FLOAT_EQ(EngBytesGetFloat(record.data(), 4), 4.21f);
    EXPECT_EQ(EngBytesGetInt32(record.data(), AtVars(116)), GS_DISCARD);
    // The compact record: the game header as it stands, zeros behind it.
    EXPECT_EQ(record[AtGen(16)], GAME_TYPE_NETWORK);
    EXPECT_TRUE(
        std::all_of(record.begin() + AtGen(14596), record.begin() + AtGen(14708), [](EngUInt8 b) { return b == 0; }));
    EXPECT_EQ(EngBytesGetInt16(record.data(), AtGroup(GEN_GROUP_H_HAND) + 40), 6);
    // What the programs told each other, then the match record.
    EXPECT_STREQ((const char*)&record[CRIB_MP_SAVED_GAME_MP_VARS], "Guest's");
    EXPECT_EQ(record[CRIB_MP_SAVED_GAME_MP_VARS + 28], 255);
    EXPECT_EQ(record[CRIB_MP_SAVED_GAME_MATCH], 1);
    EXPECT_STREQ((const char*)&record[CRIB_MP_SAVED_GAME_MATCH + 1], "Host");
    EXPECT_STREQ((const char*)&record[CRIB_MP_SAVED_GAME_MATCH + 21], "Guest");
    EXPECT_EQ(record[CRIB_MP_SAVED_GAME_MATCH + 42], 1);
    EXPECT_EQ(EngBytesGetInt16(record.data(), CRIB_MP_SAVED_GAME_MATCH + 44), 3);
    EXPECT_EQ(EngBytesGetInt16(record.data(), CRIB_MP_SAVED_GAME_MATCH + 66), 1);
    EXPECT_TRUE(cribbage.MpVerifySavedGameOkCB(nullptr, record.data(), (EngUInt32)record.size()));
}

TEST_F(CribMpSavedGameTest, SavesHappenOnlyAtSafeCheckPointsAndAFailedWriteIsReported)
{
    StartMatchAtDiscard(0);
    ASSERT_TRUE(cribbage.MpSaveCurrentGame(1));
    const Bytes kept = records.file;
    ASSERT_EQ(kept.size(), (size_t)CRIB_MP_SAVED_GAME_SIZE);

    vars->GameState = GS_CUT_STARTER;
    EXPECT_FALSE(cribbage.MpSaveCurrentGame(1));
    EXPECT_EQ(LogCount("Not a good time (B) (ps:5 cds:"), 1);
    vars->GameState = GS_PLAY;
    vars->PlayStep = 1;
    EXPECT_FALSE(cribbage.MpSaveCurrentGame(1));
    EXPECT_EQ(LogCount("Not a good time (B) (ps:6 "), 1);
    vars->PlayStep = 3;
    gen->GameOver = 1;
    EXPECT_FALSE(cribbage.MpSaveCurrentGame(1));
    EXPECT_EQ(LogCount("Not a good time (A) (go:1)"), 1);
    EXPECT_EQ(records.saves, 1);
    EXPECT_EQ(records.file, kept);

    // A write that fails says so; the file keeps the last good record.
    gen->GameOver = 0;
    records.fail_writes = true;
    EXPECT_FALSE(cribbage.MpSaveCurrentGame(1));
    EXPECT_EQ(records.saves, 2);
    EXPECT_EQ(records.file, kept);
}

// A deal's cut deck, before its first card is dealt, is a check-point of its
// own, saved once: a game rebuilt from it deals that deck again rather than
// going back to the count before or cutting again.
TEST_F(CribMpSavedGameTest, ACutDeckIsSavedOnceBeforeItsFirstCardAndRebuiltThere)
{
    StartMatchAtDiscard(0);
    vars->GameState = GS_DEAL;
    vars->DealCounter = 0;
    cribbage.MpSaveDealCheckPoint();
    cribbage.MpSaveDealCheckPoint();
    EXPECT_EQ(records.saves, 1);
    ASSERT_EQ(records.file.size(), (size_t)CRIB_MP_SAVED_GAME_SIZE);
    const Bytes kept = records.file;
    const std::vector<int> deck = Order(GEN_GROUP_DECK);
    vars->DealCounter = 1;
    EXPECT_FALSE(cribbage.MpSaveCurrentGame(1));
    EXPECT_EQ(LogCount("Not a good time (B) (ps:3 "), 1);

    ASSERT_TRUE(cribbage.MpStartGameFromSavedGameCB(true, kept.data(), (EngUInt32)kept.size(), false));
    EXPECT_EQ(vars->GameState, GS_DEAL);
    EXPECT_EQ(vars->DealCounter, 0);
    EXPECT_EQ(Order(GEN_GROUP_DECK), deck);
}

TEST_F(CribMpSavedGameTest, ANewNetworkGameWritesTheFile)
{
    StartMatchAtDiscard(0);
    ASSERT_TRUE(cribbage.SetupNewGame(0));
    EXPECT_EQ(records.saves, 1);
    ASSERT_EQ(records.file.size(), (size_t)CRIB_MP_SAVED_GAME_SIZE);
    EXPECT_EQ(EngBytesGetInt32(records.file.data(), AtVars(116)), GS_CUT_FOR_DEALER);
    // The host has made and sent the deck for the cut, and the record knows it.
    EXPECT_EQ(records.file[CRIB_MP_SAVED_GAME_MP_VARS + 23], 1);
}

TEST_F(CribMpSavedGameTest, RecordsThatFailTheirChecksAreRefusedBeforeAnyUse)
{
    StartMatchAtDiscard(0);
    const Bytes good = SaveRecord();
    vars->Scores[0] = 7;
    struct
    {
        const char* name;
        int cut; // bytes taken off the end
        int at;
        int kind; // 0 none, 1 a 32-bit value, 2 a float, 3 a byte
        double value;
        const char* error;
    } cases[] = {
        {"one byte short", 1, 0, 0, 0, "Invalid data size 264143"},
        {"record version", 0, 0, 1, 42099, "Invalid version 42099"},
        {"game record version", 0, 4, 2, 4.1, "Invalid gen version 4.1"},
        {"a card of the hand", 0, AtCard(GEN_GROUP_H_HAND, 0), 3, 9, "Corrupted saved game."},
        {"a card of the run pile count", 0, AtGroup(GEN_GROUP_RUN_PILE) + 40, 3, 200, "Corrupted saved game."},
    };
    for (const auto& c : cases)
    {
        DebugResetForTests();
        Bytes record = good;
        if (c.kind == 1) EngBytesPutUInt32(record.data(), c.at, (EngUInt32)c.value);
        if (c.kind == 2) EngBytesPutFloat(record.data(), c.at, (float)c.value);
        if (c.kind == 3) record[c.at] = (EngUInt8)c.value;
        const EngUInt32 size = (EngUInt32)record.size() - c.cut;
        EXPECT_FALSE(cribbage.MpVerifySavedGameOkCB(nullptr, record.data(), size)) << c.name;
        EXPECT_TRUE(EngLogHasError(c.error)) << c.name;
        EXPECT_FALSE(cribbage.MpStartGameFromSavedGameCB(false, record.data(), size, true)) << c.name;
        EXPECT_FALSE(cribbage.MpStartGameFromSavedGameCB(false, record.data(), size, false)) << c.name;
        if (c.cut)
        {
            EXPECT_FALSE(cribbage.MpConvertSavedGameCB(nullptr, record.data(), size, true)) << c.name;
        }
        EXPECT_EQ(vars->Scores[0], 7) << c.name;
    }
    EXPECT_EQ(records.saves, 0);

    // A record made away from a check-point is not started from.
    Bytes record = good;
    EngBytesPutInt32(record.data(), AtVars(116), GS_CUT_STARTER);
    EXPECT_FALSE(cribbage.MpStartGameFromSavedGameCB(true, record.data(), (EngUInt32)record.size(), true));
    EXPECT_TRUE(EngLogHasError("Play state problem: 5 "));
    EXPECT_TRUE(cribbage.MpStartGameFromSavedGameCB(true, good.data(), (EngUInt32)good.size(), true));
    EXPECT_EQ(vars->Scores[0], 7);
}

TEST_F(CribMpSavedGameTest, NetworkOrderRoundTripRestoresEveryByteAndMirrorsTheRunPileOnce)
{
    // Every byte a pattern; every float field (of the game record and of every
    // card group) a value that thousandths carry exactly.
    Bytes record(CRIB_MP_SAVED_GAME_SIZE);
    for (size_t i = 0; i < record.size(); i++)
        record[i] = (EngUInt8)(i * 7 + 3);
    std::vector<int> floats = {AtGen(0),     AtGen(12112), AtGen(12292), AtGen(12304),
                               AtGen(12392), AtGen(12860), AtGen(14704)};
    for (int k = 0; k < 18; k++)
        floats.push_back(AtGen(424 + 4 * k));
    for (int k = 0; k < 4; k++)
        floats.push_back(AtGen(12308 + 4 * k));
    for (int k = 0; k < 20; k++)
        for (int at : {13148, 13152, 13156, 13160, 13168, 13172})
            floats.push_back(AtGen(at + 72 * k));
    for (int g = 0; g < 11; g++)
    {
        for (int at : {20, 24, 32, 36, 44, 48, 52, 56, 64, 68, 72, 76, 80, 84, 88, 112, 120})
            floats.push_back(AtGroup(g) + at);
        for (int c = 0; c < 156; c++)
        {
            for (int v : {8, 20, 32, 44, 56, 84})
                for (int k = 0; k < 3; k++)
                    floats.push_back(AtCard(g, c) + v + 4 * k);
            floats.push_back(AtCard(g, c) + 96);
            floats.push_back(AtCard(g, c) + 100);
        }
    }
    for (size_t i = 0; i < floats.size(); i++)
        EngBytesPutFloat(record.data(), floats[i], (float)((int)(i % 4001) - 2000) / 8.0f);
    EngBytesPutUInt32(record.data(), 0, 42100);
    EngBytesPutInt16(record.data(), AtGroup(GEN_GROUP_RUN_PILE) + 40, 3);
    EngBytesPutFloat(record.data(), AtCard(GEN_GROUP_RUN_PILE, 1) + 24, 2.5f);

    Bytes wire = record;
    ASSERT_TRUE(CribMpSavedGameConvert(wire.data(), (EngUInt32)wire.size(), true));
    // Big-endian where the record has numbers: its version, the play state, a
    // score, a count line's kind among the received ones, a match tally.
    EXPECT_EQ(EngBytesGetUInt32BE(wire.data(), 0), 42100u);
    EXPECT_EQ(EngBytesGetUInt32BE(wire.data(), AtGen(148)), EngBytesGetUInt32(record.data(), AtGen(148)));
    EXPECT_EQ(EngBytesGetUInt16BE(wire.data(), AtGen(12118)), EngBytesGetUInt16(record.data(), AtGen(12118)));
    EXPECT_EQ(EngBytesGetUInt32BE(wire.data(), CRIB_MP_SAVED_GAME_MP_VARS + 3920 + 128 * 29),
              EngBytesGetUInt32(record.data(), CRIB_MP_SAVED_GAME_MP_VARS + 3920 + 128 * 29));
    EXPECT_EQ(EngBytesGetUInt16BE(wire.data(), CRIB_MP_SAVED_GAME_MATCH + 68),
              EngBytesGetUInt16(record.data(), CRIB_MP_SAVED_GAME_MATCH + 68));
    EXPECT_EQ(EngBytesGetInt32BE(wire.data(), AtCard(GEN_GROUP_RUN_PILE, 1) + 24), 2500);
    // The group's maximum card count travels as the writer has it.
    EXPECT_EQ(wire[AtGroup(3) + 42], record[AtGroup(3) + 42]);
    EXPECT_EQ(wire[AtGroup(3) + 43], record[AtGroup(3) + 43]);
    EXPECT_NE(wire, record);

    ASSERT_TRUE(CribMpSavedGameConvert(wire.data(), (EngUInt32)wire.size(), false));
    // The receiver sits across the table: the run pile's three cards have
    // their place and resting place mirrored; nothing else differs.
    Bytes expected = record;
    for (int c = 0; c < 3; c++)
        for (int at : {12, 24})
            EngBytesPutFloat(expected.data(), AtCard(GEN_GROUP_RUN_PILE, c) + at,
                             -EngBytesGetFloat(record.data(), AtCard(GEN_GROUP_RUN_PILE, c) + at));
    EXPECT_FLOAT_EQ(EngBytesGetFloat(wire.data(), AtCard(GEN_GROUP_RUN_PILE, 1) + 24), -2.5f);
    size_t differ = 0;
    for (size_t i = 0; i < wire.size(); i++)
        if (wire[i] != expected[i]) differ++;
    EXPECT_EQ(differ, 0u);
    EXPECT_FALSE(CribMpSavedGameConvert(wire.data(), CRIB_MP_SAVED_GAME_SIZE - 1, true));
}

TEST_F(CribMpSavedGameTest, AClientRebuildsTheHostsGameSeenFromItsOwnSeat)
{
    StartMatchAtDiscard(1);
    vars->Scores[0] = 10;
    vars->Scores[1] = 20;
    vars->PrevScores[0] = 8;
    vars->PrevScores[1] = 15;
    vars->Crib.Dealer = 0;
    vars->Crib.Leader = 1;
    DeckCardTo(GEN_GROUP_RUN_PILE, 1, 3.0f);
    DeckCardTo(GEN_GROUP_RUN_PILE, 0, 4.0f);
    DeckCardTo(GEN_GROUP_H_DISCARD, 0, 0.0f);
    const std::vector<int> hand = Order(GEN_GROUP_H_HAND), opp_hand = Order(GEN_GROUP_C_HAND);
    const std::vector<int> played = Order(GEN_GROUP_H_DISCARD), run = Order(GEN_GROUP_RUN_PILE);
    Bytes record = SaveRecord();
    // Over the wire as the host sends it.
    ASSERT_TRUE(cribbage.MpConvertSavedGameCB(nullptr, record.data(), (EngUInt32)record.size(), true));
    ASSERT_TRUE(cribbage.MpConvertSavedGameCB(nullptr, record.data(), (EngUInt32)record.size(), false));

    ASSERT_TRUE(cribbage.MpStartGameFromSavedGameCB(false, record.data(), (EngUInt32)record.size(), false));
    EXPECT_EQ(vars->GameState, GS_DISCARD);
    EXPECT_EQ(vars->Scores[0], 20);
    EXPECT_EQ(vars->Scores[1], 10);
    EXPECT_EQ(vars->PrevScores[0], 15);
    EXPECT_EQ(vars->PrevScores[1], 8);
    EXPECT_EQ(vars->Crib.Dealer, 1);
    EXPECT_EQ(vars->Crib.Leader, 0);
    EXPECT_EQ(Sorted(Order(GEN_GROUP_H_HAND)), Sorted(opp_hand));
    EXPECT_EQ(Sorted(Order(GEN_GROUP_C_HAND)), Sorted(hand));
    for (int i = 0; i < Group(GEN_GROUP_H_HAND)->num_cards; i++)
        EXPECT_EQ(Group(GEN_GROUP_H_HAND)->cards[i].face_up, 1);
    for (int i = 0; i < Group(GEN_GROUP_C_HAND)->num_cards; i++)
        EXPECT_EQ(Group(GEN_GROUP_C_HAND)->cards[i].face_up, 0);
    EXPECT_TRUE(Order(GEN_GROUP_H_DISCARD).empty());
    EXPECT_EQ(Order(GEN_GROUP_C_DISCARD), played);
    // The run pile keeps its order; each card's owner is the other player now.
    ASSERT_EQ(Order(GEN_GROUP_RUN_PILE), run);
    CardGroup* pile = Group(GEN_GROUP_RUN_PILE);
    EXPECT_EQ(pile->cards[0].game_value_2, 0);
    EXPECT_EQ(pile->cards[0].game_value_1, 1);
    EXPECT_EQ(pile->cards[1].game_value_2, 1);
    EXPECT_EQ(pile->cards[1].game_value_1, 2);
    // The match record as this side keeps it.
    EXPECT_EQ(records.swaps, 1);
    EXPECT_STREQ(records.vars.ServerName, "Guest");
    EXPECT_STREQ(records.vars.ClientName, "Host");
    EXPECT_EQ(records.vars.GamesWon[0], 1);
    EXPECT_EQ(records.vars.GamesWon[1], 3);
    EXPECT_EQ(records.vars.LastLoser, 0);
    // The rebuilt game is saved at once, from this seat.
    EXPECT_EQ(records.saves, 1);
    EXPECT_EQ(EngBytesGetInt16(records.file.data(), AtVars(12084)), 20);
}

TEST_F(CribMpSavedGameTest, TheHostSendsTheStateToPlayerOneUntilItConfirmsAndThenRebuilds)
{
    StartMatchAtDiscard(0);
    vars->Scores[1] = 12;
    ASSERT_TRUE(cribbage.MpSaveCurrentGame(1));
    vars->Scores[1] = 30; // drifted since the check-point
    transport.sent.clear();

    transport.Deliver(cribbage, NEED_SYNC);
    EXPECT_EQ(cribbage.MpIsSyncing(), 1);
    EXPECT_EQ(LogCount("CribbageMP> Got need sync from player 1"), 1);
    Frame();
    EXPECT_EQ(cribbage.MpIsSyncing(), 2);
    EXPECT_STREQ(vars->StatusText, "Synchronizing ...");
    EXPECT_EQ(records.tables, 1);
    Frame();
    ASSERT_EQ(transport.SentIds(), (std::vector<int>{GAME_STATE}));
    EXPECT_EQ(transport.sent[0].target, 1);
    const Bytes state = Unpacked(transport.sent[0].payload);
    ASSERT_EQ(state.size(), (size_t)CRIB_MP_SAVED_GAME_SIZE);
    EXPECT_EQ(EngBytesGetUInt32BE(state.data(), 0), 42100u);
    EXPECT_EQ(EngBytesGetUInt16BE(state.data(), AtVars(12086)), 12);

    // Not confirmed: sent again after 40 seconds, not before.
    eng_main_time += 39.0;
    Frame();
    EXPECT_EQ(transport.sent.size(), 1u);
    eng_main_time += 1.0;
    Frame();
    EXPECT_EQ(transport.SentIds(), (std::vector<int>{GAME_STATE, GAME_STATE}));

    // Player 1's confirmation ends it; the host's own player is not waited for.
    transport.Deliver(cribbage, GOT_GAME_STATE);
    EXPECT_EQ(LogCount("CribbageMP> Got <got game state> from player 1"), 1);
    Frame();
    EXPECT_EQ(transport.sent.back().id, SYNC_DONE);
    EXPECT_EQ(transport.sent.back().target, 1);
    EXPECT_EQ(cribbage.MpIsSyncing(), 0);
    EXPECT_EQ(LogCount("CribbageMP> Sent SYNC_DONE to all opponents"), 1);
    // And the host's game is its last check-point again.
    EXPECT_EQ(vars->Scores[1], 12);
    EXPECT_EQ(vars->GameState, GS_DISCARD);

    transport.Deliver(cribbage, GOT_GAME_STATE);
    EXPECT_EQ(LogCount("got <got game state> message when not syncing"), 1);
    DebugResetForTests();
    EXPECT_FALSE(transport.Deliver(cribbage, GAME_STATE, Packed(state)));
    EXPECT_TRUE(EngLogHasError("Internal Error"));
}

TEST_F(CribMpSavedGameTest, AClientTakesTheGameStateEvenWhenNotSyncingAndRefusesABadOne)
{
    StartMatchAtDiscard(1);
    vars->Scores[0] = 10;
    vars->Scores[1] = 20;
    Bytes record = SaveRecord();
    ASSERT_TRUE(CribMpSavedGameConvert(record.data(), (EngUInt32)record.size(), true));
    Bytes bad = SaveRecord();
    bad[AtCard(GEN_GROUP_C_HAND, 2)] = 7; // a suit that does not exist
    ASSERT_TRUE(CribMpSavedGameConvert(bad.data(), (EngUInt32)bad.size(), true));
    vars->Scores[0] = vars->Scores[1] = 0;
    transport.sent.clear();

    // A bad record is refused whole; the client asks for the state again.
    EXPECT_TRUE(transport.Deliver(cribbage, GAME_STATE, Packed(bad)));
    EXPECT_TRUE(EngLogHasError("Corrupted saved game."));
    EXPECT_EQ(cribbage.MpIsSyncing(), 1);
    EXPECT_EQ(vars->Scores[1], 0);
    Frame();
    Frame();
    EXPECT_EQ(transport.SentIds(), (std::vector<int>{NEED_SYNC}));

    // A stream that unpacks past one record is not unpacked further.
    DebugResetForTests();
    EXPECT_FALSE(transport.Deliver(cribbage, GAME_STATE, Packed(Bytes(CRIB_MP_SAVED_GAME_SIZE + 1))));
    EXPECT_TRUE(EngLogHasError("Could not uncompress data."));
    cribbage.MpEndSync();

    DebugResetForTests();
    EXPECT_TRUE(transport.Deliver(cribbage, GAME_STATE, Packed(record)));
    EXPECT_EQ(LogCount("CribbageMP> Starting sync as got game state from server"), 1);
    EXPECT_EQ(LogCount("CribbageMP> Got game state from server"), 1);
    EXPECT_EQ(cribbage.MpIsSyncing(), 1);
    EXPECT_EQ(vars->Scores[0], 20);
    EXPECT_EQ(vars->Scores[1], 10);

    // Asks until it has the state, confirms once a second after, and the
    // host's SYNC_DONE ends it.
    transport.sent.clear();
    eng_main_time += 1.0;
    Frame();
    Frame();
    EXPECT_TRUE(transport.Deliver(cribbage, GAME_STATE, Packed(record)));
    eng_main_time += 1.0;
    Frame();
    EXPECT_EQ(transport.SentIds(), (std::vector<int>{NEED_SYNC, GOT_GAME_STATE}));
    transport.Deliver(cribbage, SYNC_DONE);
    EXPECT_EQ(cribbage.MpIsSyncing(), 0);
    EXPECT_STREQ(vars->StatusText, "");
    EXPECT_EQ(LogCount("CribbageMP> Got <sync done> from server"), 1);
}
