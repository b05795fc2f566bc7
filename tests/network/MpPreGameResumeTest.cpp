// Resuming a saved network match before a game: the host asks each player in
// turn, the others agree, and the match travels through the host to all. Two
// sessions on the in-memory network and its fake clock; saved-match callbacks
// of the test's own stand in for the game's records.
#include "CribMpSavedGame.h"
#include "CribScreens.h"
#include "Cribbage.h"
#include "PreGameSessions.h"
#include "PreMpGameScreen.h"
#include "PrefFolder.h"
#include "ProgramStart.h"

namespace
{
// One program's saved match and what its callbacks were asked.
struct SavedMatch
{
    std::vector<EngUInt8> match; // empty: none
    // What PrepareSavedGame answers; set to false, this program refuses a match even after both
    // players have agreed to resume it.
    bool prepareOk = true;
    // One entry per callback, in the order they came, so a test can compare the whole list or look
    // for a single call.
    std::vector<std::string> calls;
    std::vector<EngUInt8> started;
};

// Hands out a fresh EngMalloc copy, so the test's own bytes stay untouched whatever happens to the
// returned block. With no match it returns null and leaves the size unwritten.
void* GetSavedGame(MpPreGameControl*, EngUInt32* size, char networkOrder, void* context)
{
    SavedMatch* saved = (SavedMatch*)context;
    // The byte order asked for is only recorded: the same bytes go out either way, which lets the
    // tests compare what arrives with the match directly.
    saved->calls.push_back(networkOrder ? "get network" : "get");
    if (saved->match.empty()) return nullptr;
    void* copy = EngMalloc((EngUInt32)saved->match.size(), "test", 0);
    memcpy(copy, saved->match.data(), saved->match.size());
    *size = (EngUInt32)saved->match.size();
    return copy;
}

bool PrepareSavedGame(MpPreGameControl*, const void*, EngUInt32 size, char flag, void* context)
{
    SavedMatch* saved = (SavedMatch*)context;
    // to_string turns the char flag into its number, so a flag of 1 and 264144 bytes give "prepare
    // 264144 1".
    saved->calls.push_back("prepare " + std::to_string(size) + " " + std::to_string(flag));
    return saved->prepareOk;
}

// Keeps its own copy of the bytes, because the session no longer gives out the match once the game
// has started.
bool StartSavedGame(MpPreGameControl* session, const void* data, EngUInt32 size, char, void* context)
{
    SavedMatch* saved = (SavedMatch*)context;
    saved->calls.push_back("start");
    saved->started.assign((const EngUInt8*)data, (const EngUInt8*)data + size);
    session->SetupUserMessageCallbacks(GameMessageCB, nullptr, session);
    return true;
}

void Declined(MpPreGameControl*, void* context)
{
    ((SavedMatch*)context)->calls.push_back("declined");
}

// RESUME_GAME_DATA as a program sends it: sender, size, the match deflated.
std::vector<EngUInt8> ResumeData(int sender, const std::vector<EngUInt8>& match, EngUInt32 statedSize)
{
    // The stated size is separate from the real one so that a test can send a header that doesn't
    // fit its data. Byte 0 holds the sender, bytes 4 to 7 the stated size in big-endian order, the
    // rest of the header stays zero and the deflated match follows it.
    EngUInt32 packedSize = 0;
    void* packed = EngZlibCompressData(match.data(), (EngUInt32)match.size(), &packedSize);
    std::vector<EngUInt8> message(MPPG_RESUME_HEADER_SIZE, 0);
    message[0] = (EngUInt8)sender;
    EngBytesPutUInt32BE(message.data(), 4, statedSize);
    message.insert(message.end(), (EngUInt8*)packed, (EngUInt8*)packed + packedSize);
    EngFree(packed, 0, "test");
    return message;
}

std::vector<EngUInt8> Match(size_t size, int seed)
{
    // The bytes depend on position and seed, so misplaced or mixed-up data shows. i * 7 alone
    // repeats every 256 bytes; i >> 9 shifts the pattern by one every 512. With seed 3, bytes 0
    // and 256 are both 3 but byte 512 is 4. Two matches of equal size with seeds 1 and 2 differ in
    // every byte.
    std::vector<EngUInt8> bytes(size);
    for (size_t i = 0; i < size; i++)
        bytes[i] = (EngUInt8)(i * 7 + seed + (i >> 9));
    return bytes;
}

// The game's own saved-match records behind the callbacks: the pre-game
// screen's file of the pair of players, read for the session asking.
void* RecordsGetSavedGame(MpPreGameControl* session, EngUInt32* size, char networkOrder, void* context)
{
    // Both sessions share one records object, so the session asking is set just for this call and
    // cleared again afterwards.
    PreMpGameSetSessionForTests(session);
    void* match = ((PreMpGameCC*)context)->GetSavedGame(session, size, networkOrder);
    PreMpGameSetSessionForTests(nullptr);
    return match;
}

// A received match is usable when the game can start from it once it is back
// in this computer's byte order.
bool RecordsPrepare(MpPreGameControl* session, const void* data, EngUInt32 size, char, void* context)
{
    GameRegistry* game = ((PreMpGameCC*)context)->GetGame();
    Cribbage* cribbage = game ? game->GetCribbage(1) : nullptr;
    // The conversion works in place, so it runs on a copy and the session's data stays in network
    // order. It must come before the check, which reads this computer's order; if the conversion
    // fails, the check is skipped.
    std::vector<EngUInt8> copy((const EngUInt8*)data, (const EngUInt8*)data + size);
    return cribbage && cribbage->MpConvertSavedGameCB(session, copy.data(), size, false) &&
           cribbage->MpVerifySavedGameOkCB(session, copy.data(), size);
}

// What each program started from, indexed by its local player number. The context is the shared
// records object, so the result can't be kept there as the other callbacks do with SavedMatch.
std::vector<EngUInt8> g_started[2];
bool RecordsStart(MpPreGameControl* session, const void* data, EngUInt32 size, char, void*)
{
    g_started[session->GetLocalPlayerNum()].assign((const EngUInt8*)data, (const EngUInt8*)data + size);
    session->SetupUserMessageCallbacks(GameMessageCB, nullptr, session);
    return true;
}

class MpPreGameResumeTest : public MpPreGameControlTest
{
  protected:
    // The two programs with their saved matches, their callbacks installed.
    void StartTwoWith(SavedMatch* hostSaved, SavedMatch* playerSaved)
    {
        UseMemoryNetwork();
        StartTwo();
        SavedMatch* saved[2] = {hostSaved, playerSaved};
        for (int i = 0; i < 2; i++)
        {
            sides[i]->session->SetLogFlags(1, 0, 1, 0);
            // A null entry leaves that program without resume callbacks. Otherwise its SavedMatch
            // is the context each callback casts back, so it has to outlive the session's use of
            // it.
            if (saved[i])
                sides[i]->session->SetupResumeCallbacks(GetSavedGame, PrepareSavedGame, StartSavedGame, Declined,
                                                        saved[i]);
        }
    }
    // The pre-game passes run; each program's player answers its questions.
    bool RunUntil(const std::function<bool()>& done, char resumeAnswer, char requestAnswer, double timeout = 60.0)
    {
        // The answers are given inside the condition, before done is checked, so a popup opened by
        // one pass is answered when the condition is next tried. resumeAnswer goes to the player
        // offered their own saved match, requestAnswer to the one asked to agree; 1 accepts and 0
        // declines.
        return TickUntil(
            [&]
            {
                for (auto& side : sides)
                {
                    MpPreGameControl& s = *side->session;
                    // The request is answered only once the details of the player who asks are
                    // known; until then the popup is left for a later pass.
                    if (s.GetPreGameState() == MPPG_RESUME_SHOWING_RESUME_POPUP)
                        s.AfterSaveGameResumePopupCB(resumeAnswer);
                    else if (s.GetPreGameState() == MPPG_RESUME_SHOWING_REQUEST_POPUP &&
                             s.GetPlayerDetails(s.GetResumeVars().requestPopupPlayer))
                        s.AfterSaveGameRequestPopupCB(requestAnswer);
                }
                return done();
            },
            timeout);
    }
    bool BothIn(int state)
    {
        return sides[0]->session->GetPreGameState() == state && sides[1]->session->GetPreGameState() == state;
    }
};
} // namespace

TEST_F(MpPreGameResumeTest, WithoutSavedMatchesBothAnswerNoneAndTheHostCancelsForAll)
{
    SavedMatch hostSaved, playerSaved;
    StartTwoWith(&hostSaved, &playerSaved);
    ASSERT_TRUE(Ready());
    EXPECT_TRUE(BothIn(MPPG_RESUME_NONE));
    // 255 is the turn answer of a program that has no saved match.
    EXPECT_TRUE(LogHas("RSG> Server> Got turn response 255 from  player 0."));
    EXPECT_TRUE(LogHas("RSG> Server> Got turn response 255 from  player 1."));
    EXPECT_TRUE(LogHas("RSG> Server> No saved games to resume - telling others to stop resuming."));
    EXPECT_TRUE(LogHas("Client> CANCEL_RESUME_GAME: pl: 0  does_not_want: 0  error: 0"));
    // Comparing the whole list shows that each program was asked exactly once, in its own byte
    // order, and that nothing was prepared, started or declined.
    EXPECT_EQ(hostSaved.calls, std::vector<std::string>{"get"});
    EXPECT_EQ(playerSaved.calls, std::vector<std::string>{"get"});
    EXPECT_STREQ(MpPreGameControl::GetResumeGameStateString(MPPG_RESUME_NONE), "");
    EXPECT_STREQ(MpPreGameControl::GetResumeGameStateString(MPPG_RESUME_READY_TO_RESUME), "READY_TO_RESUME");
    // A number outside the known states gives "?" and an error in the log, while the known state
    // NONE gives an empty string and so shows nothing.
    EXPECT_STREQ(MpPreGameControl::GetResumeGameStateString(10), "?");
    EXPECT_TRUE(EngLogHasError("Unknown state 10."));
}

TEST_F(MpPreGameResumeTest, ASavedMatchThatBothAgreeOnTravelsToBothAndStartsTheGame)
{
    SavedMatch hostSaved, playerSaved;
    // The largest size a resume message may state; one byte more is refused in the malformed
    // message test below.
    playerSaved.match = Match(264144, 3);
    StartTwoWith(&hostSaved, &playerSaved);
    ASSERT_TRUE(RunUntil([&] { return BothIn(MPPG_RESUME_READY_TO_RESUME); }, 1, 1)) << EngLogErrorRecords();
    EXPECT_TRUE(LogHas("RSG> Server> Getting resuming game data from player 1 (Player1)."));
    EXPECT_TRUE(LogHas("RSG> Server> All players ready to resume."));
    // Both programs check the match before they are ready, including the player it came from.
    for (SavedMatch* saved : {&hostSaved, &playerSaved})
    {
        const std::string prepare = "prepare 264144 1";
        EXPECT_NE(std::find(saved->calls.begin(), saved->calls.end(), prepare), saved->calls.end());
    }
    // The match is fetched in network order for sending, apart from the plain "get" that finds out
    // whether there is one.
    EXPECT_NE(std::find(playerSaved.calls.begin(), playerSaved.calls.end(), "get network"), playerSaved.calls.end());
    char resuming = 0;
    const void* data = sides[0]->session->GetResumeGameData(264144, &resuming, 0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(resuming, 1);
    // The caller names the size it expects; another size gives null and a logged error instead of
    // data of the wrong length.
    EXPECT_EQ(sides[0]->session->GetResumeGameData(1000, &resuming, 1), nullptr);
    EXPECT_TRUE(EngLogHasError("Data size problem (264144 != 1000)"));

    // Both press Resume and start from the match.
    ASSERT_TRUE(RunUntil(
        [&]
        {
            // The button is tried on every pass, since the two programs need not be able to start
            // at the same moment.
            for (auto& side : sides)
                if (side->session->IsStartButtonActive()) side->session->OnStartCB();
            return sides[0]->session->GetStartState() == 10 && sides[1]->session->GetStartState() == 10;
        },
        1, 1));
    // The host had no match of its own, so equal bytes here mean the player's match crossed the
    // network whole.
    EXPECT_EQ(hostSaved.started, playerSaved.match);
    EXPECT_EQ(playerSaved.started, playerSaved.match);
    EXPECT_TRUE(BothIn(MPPG_RESUME_NONE)) << "the resume is over once the game started";
    // The same call with the same size gave the data before the start, so null here comes from the
    // resume having ended.
    EXPECT_EQ(sides[0]->session->GetResumeGameData(264144, &resuming, 1), nullptr);
}

TEST_F(MpPreGameResumeTest, ADeclinedRequestEndsTheResumeForEverybody)
{
    // Either program's player may ask; the other says no.
    for (int asker : {1, 0})
    {
        SCOPED_TRACE(asker);
        SavedMatch saved[2];
        saved[asker].match = Match(5000, 4);
        StartTwoWith(&saved[0], &saved[1]);
        // The asker accepts its own resume popup with 1 and the other player answers the request
        // with 0.
        ASSERT_TRUE(RunUntil([&] { return BothIn(MPPG_RESUME_NONE); }, 1, 0)) << EngLogErrorRecords();
        const std::vector<std::string>& decliner = saved[1 - asker].calls;
        EXPECT_NE(std::find(decliner.begin(), decliner.end(), "declined"), decliner.end());
        // With asker 1 the host declines, giving "pl: 0  does_not_want: 1". The 1 sets a refusal
        // apart from the cancel sent when nobody has a match, which logs 0.
        const std::string cancel = "CANCEL_RESUME_GAME: pl: " + std::to_string(1 - asker) + "  does_not_want: 1";
        EXPECT_TRUE(LogHas("Client> " + cancel)) << "the host tells the player, whoever declined";
        EXPECT_EQ(sides[1]->session->GetResumeVars().data, nullptr);
        // The sessions must go before this round's SavedMatch pair leaves scope, as they hold
        // pointers to it, and before the in-memory network is dropped. Clearing the sides lets the
        // next round start two new programs.
        for (auto& side : sides)
            side->session.reset();
        sides.clear();
        memory.reset();
        DebugResetForTests();
    }
}

TEST_F(MpPreGameResumeTest, AMatchThePlayerCannotUseCancelsTheResume)
{
    SavedMatch hostSaved, playerSaved;
    hostSaved.match = Match(3000, 5);
    // Both players agree below, so the cancel can only come from the player's failed check and not
    // from a refusal.
    playerSaved.prepareOk = false;
    StartTwoWith(&hostSaved, &playerSaved);
    ASSERT_TRUE(RunUntil([&] { return BothIn(MPPG_RESUME_NONE); }, 1, 1)) << EngLogErrorRecords();
    EXPECT_TRUE(EngLogHasError("Resume game received not ok."));
    EXPECT_TRUE(LogHas("Server> Sending cancel resume game to other players..."));
}

TEST_F(MpPreGameResumeTest, OutOfStepAndMalformedResumeMessagesAreDropped)
{
    UseMemoryNetwork();
    StartTwo();
    ASSERT_TRUE(Ready());
    MpPreGameControl& host = *sides[0]->session;
    MpPreGameControl& player = *sides[1]->session;
    for (auto& side : sides)
        side->session->SetLogFlags(1, 0, 1, 0);
    const std::vector<EngUInt8> first = Match(4000, 1), second = Match(4000, 2);

    // A turn for another player.
    DebugResetForTests();
    // The first byte names the player whose turn it is. It says 0 but the receiver is player 1,
    // hence "0 (1)" in the error.
    const EngUInt8 turn[2] = {0, 255};
    EXPECT_FALSE(player.IncomingMessageForClient(nullptr, 0, RESUME_GAME_TURN_C, turn, 2));
    EXPECT_TRUE(EngLogHasError("Bad player num in turn message 0 (1).")) << EngLogErrorRecords();

    // The match arriving while the player waits for its turn: the check begins again.
    player.SetPreGameStateForTests(MPPG_RESUME_WAITING_FOR_TURN);
    std::vector<EngUInt8> data = ResumeData(0, first, (EngUInt32)first.size());
    ASSERT_TRUE(player.IncomingMessageForClient(nullptr, 0, RESUME_GAME_DATA_C, data.data(), (EngUInt32)data.size()));
    // Taking in the message succeeds; it is the next client tick that finds data in the wrong
    // state, drops it and goes back to NOT_CHECKED.
    player.ResumeSavedGameClientTick();
    EXPECT_EQ(player.GetPreGameState(), MPPG_RESUME_NOT_CHECKED);
    EXPECT_TRUE(EngLogHasError("Resetting as got incoming resume game as state is WAITING_FOR_TURN."));
    EXPECT_EQ(player.GetResumeVars().data, nullptr);

    // The host keeps the first match it is sent and passes only that on.
    std::vector<EngUInt8> again = ResumeData(1, second, (EngUInt32)second.size());
    data = ResumeData(1, first, (EngUInt32)first.size());
    ASSERT_TRUE(host.IncomingMessageForServer(nullptr, 1, RESUME_GAME_DATA_S, data.data(), (EngUInt32)data.size()));
    // The second match is ignored yet the call still returns true, so the log line and the kept
    // bytes are what show it. Both matches are 4000 bytes long, so only their content tells them
    // apart.
    ASSERT_TRUE(host.IncomingMessageForServer(nullptr, 1, RESUME_GAME_DATA_S, again.data(), (EngUInt32)again.size()));
    EXPECT_TRUE(LogHas("Server> Ignoring RESUME_GAME_DATA message (fpl: 1 size: "));
    ASSERT_NE(host.GetResumeVars().data, nullptr);
    EXPECT_EQ(std::vector<EngUInt8>(host.GetResumeVars().data, host.GetResumeVars().data + first.size()), first);
    // Nothing is handed to the player directly here: the host's copy has to reach it over the
    // network, which needs pumping.
    ASSERT_TRUE(PumpUntil([&] { return player.GetResumeVars().data != nullptr; }));
    EXPECT_EQ(std::vector<EngUInt8>(player.GetResumeVars().data, player.GetResumeVars().data + first.size()), first);

    // A stated size beyond any saved match, or one the data does not fill, is refused.
    const struct
    {
        // The data always unpacks to 4000 bytes. 264145 and 0 fall outside the allowed range, 3000
        // leaves too little room to unpack into, and 5000 unpacks but comes out 1000 bytes short.
        EngUInt32 stated;
        const char* error;
    } bad[] = {{264145, "Size problem 264145 != 264144."},
               {0, "Size problem 0 != 264144."},
               {3000, "Could not uncompress data."},
               {5000, "Size problem 5000 != 4000."}};
    for (const auto& b : bad)
    {
        SCOPED_TRACE(b.stated);
        DebugResetForTests();
        data = ResumeData(1, first, b.stated);
        EXPECT_FALSE(player.SetResumeGameDataFromIncomingMessage(data.data(), (EngUInt32)data.size()));
        EXPECT_TRUE(EngLogHasError(b.error)) << EngLogErrorRecords();
        // The player held the first match when the loop began; after a refused message it holds
        // none.
        EXPECT_EQ(player.GetResumeVars().data, nullptr);
    }
    // The length covers the header alone, leaving no packed data to read.
    EXPECT_FALSE(player.SetResumeGameDataFromIncomingMessage(data.data(), MPPG_RESUME_HEADER_SIZE));
    EXPECT_TRUE(EngLogHasError("Bad length."));
}

TEST_F(MpPreGameResumeTest, TheMatchComesFromTheSavedRecordOfThePairAndArrivesWhole)
{
    TempProgramHome home;
    FreshPrefFolder();
    CribScreens* screens = game.GetScreens();
    // The records belong to the pre-game screen, so the screens have to be set up before they can
    // be fetched.
    ASSERT_TRUE(screens && screens->SetupAllScreens());
    PreMpGameCC* records = screens->GetPreMpGameCC();
    strcpy(game.GetUserInfo()->Name, "P");
    UseMemoryNetwork();
    StartTwo();
    for (auto& side : sides)
    {
        side->session->SetLogFlags(1, 0, 1, 0);
        side->session->SetupResumeCallbacks(RecordsGetSavedGame, RecordsPrepare, RecordsStart, Declined, records);
    }
    // Both wait at their turn, with their details, while the player's record of
    // the pair is written as the game writes it at a check-point.
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            for (auto& side : sides)
                side->session->OnTickCB();
            return sides[0]->session->HaveAllDetails() && sides[1]->session->HaveAllDetails();
        }));
    // A record in this computer's byte order: the two version fields, then a pattern from the
    // match offset to the end, with whatever lies between left at zero.
    std::vector<EngUInt8> record(CRIB_MP_SAVED_GAME_SIZE, 0);
    EngBytesPutUInt32(record.data(), CRIB_MP_SAVED_GAME_RECORD_VERSION, CRIB_MP_SAVED_GAME_VERSION);
    EngBytesPutFloat(record.data(), CRIB_MP_SAVED_GAME_GEN, CRIB_MP_SAVED_GEN_VERSION);
    for (size_t i = CRIB_MP_SAVED_GAME_MATCH; i < record.size(); i++)
        record[i] = (EngUInt8)(i * 3);
    // The record is saved as the player's side of the pair, so the session is set to the player's
    // for this call. It is cleared before the passes run, where RecordsGetSavedGame sets the one
    // it needs.
    PreMpGameSetSessionForTests(sides[1]->session.get());
    ASSERT_TRUE(records->SaveCurrentGame(record.data(), (EngUInt32)record.size())) << EngLogErrorRecords();
    PreMpGameSetSessionForTests(nullptr);

    ASSERT_TRUE(RunUntil([&] { return BothIn(MPPG_RESUME_READY_TO_RESUME); }, 1, 1)) << EngLogErrorRecords();
    ASSERT_TRUE(RunUntil(
        [&]
        {
            for (auto& side : sides)
                if (side->session->IsStartButtonActive()) side->session->OnStartCB();
            return sides[0]->session->GetStartState() == 10 && sides[1]->session->GetStartState() == 10;
        },
        1, 1));
    // Both start from the record in network order, as it travelled.
    std::vector<EngUInt8> network = record;
    // The conversion changes its buffer, so it runs on a copy of the record. True converts to
    // network order, the reverse of the false in RecordsPrepare; RecordsStart stores what it is
    // given unconverted, so this is the form to compare.
    ASSERT_TRUE(game.GetCribbage()->MpConvertSavedGameCB(nullptr, network.data(), (EngUInt32)network.size(), true));
    EXPECT_EQ(g_started[0], network);
    EXPECT_EQ(g_started[1], network);
    // The host had none of its own for the pair: only the player was asked about one.
    EXPECT_TRUE(LogHas("RSG> Server> Getting resuming game data from player 1 (Player1)."));
}
