/*
 * Saves, loads, damages and replays cribbage games to pin down the saved game's layout and how it
 * is checked. The fixture gives the tests a home folder of their own, and MiddleOfACut() puts a
 * game there with cards, text and a half-pegged score in it. Most tests treat the file as plain
 * bytes: they change some, try to load the result, and compare Live() before and after to show
 * that a refused file leaves the game on the table alone. A refused file is moved aside under a
 * new name, so it has to be written again before each further try. The last test plays a whole
 * game by keys and repeats it with saves and loads on the way, which must not change the final
 * scores.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CribbageFixture.h"
#include "EngBytes.h"
#include "EngRandom.h"
#include "EngWindow.h"
#include "GenSave.h"
#include "PrefFolder.h"
#include "ReplaceTemporary.h"
#include "ScopedEnv.h"
#include "UserClass.h"

namespace
{
typedef std::vector<EngUInt8> Bytes;

const int k_vars = 32; // where the game vars start in the file
const int k_groups = 14708;

// A group takes its own part and then room for its full number of cards, used or not, so that each
// record lies at a fixed offset whatever the game holds.
int GroupAt(int group)
{
    return k_groups + group * GEN_SAVED_GROUP_SIZE;
}
int CardAt(int group, int card)
{
    return GroupAt(group) + GEN_SAVED_GROUP_PART_SIZE + card * GEN_SAVED_CARD_SIZE;
}

// Runs the tests against a new folder under /tmp as the home folder, with a player called Tester,
// and removes it at the end. The saved game's path is kept in `path` with forward slashes, as the
// system calls need it.
class GenSaveTest : public CribbageTest
{
  protected:
    void SetUp() override
    {
        CribbageTest::SetUp();
        char pattern[] = "/tmp/gensave_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        home_env = std::make_unique<ScopedEnv>("HOME", home.c_str());
        // With XDG_DATA_HOME unset the data folder falls back to .local/share under HOME, which is
        // now the new folder. The preferences folder is reset after both changes, so that it is
        // worked out from them and not from an earlier test.
        data_env = std::make_unique<ScopedEnv>("XDG_DATA_HOME", nullptr);
        PrefFolderResetForTests();
        PrefFolderSetup("Brindlewood Cribbage", 0, nullptr);
        ASSERT_TRUE(game.GetUser()->CreateNewUser("Tester", "ca", 0));
        // Fetched again because a new player has been made; the options set from here on have to
        // be that player's.
        options = game.GetUserOptions();
        options->GameSpeed = 30;
        const char* made = gen_class->MakeSavedGameFilename(0);
        ASSERT_NE(made, nullptr);
        // Copied at once, as the test goes on to ask for other file names. The game's names use
        // backslashes, which are turned round for use with the file system.
        path = made;
        for (char& c : path)
            if (c == '\\') c = '/';
        gen->GameType = GAME_TYPE_SINGLE;
        // Drops what the set-up logged, so a test sees its own messages.
        DebugResetForTests();
    }
    void TearDown() override
    {
        PrefFolderResetForTests();
        std::string command = "rm -rf '" + home + "'";
        EXPECT_EQ(0, system(command.c_str()));
        CribbageTest::TearDown();
    }

    // A file that is missing or cannot be opened reads as empty, so where the difference matters
    // the tests ask Exists() as well.
    Bytes ReadFile(const std::string& name)
    {
        std::ifstream in(name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Opening for output empties an existing file first, so nothing of a longer old file is left
    // behind the new bytes.
    void WriteFile(const std::string& name, const Bytes& bytes)
    {
        std::ofstream(name, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
    }
    static std::string Unix(std::string name)
    {
        for (char& c : name)
            if (c == '\\') c = '/';
        return name;
    }
    bool Exists(const std::string& name)
    {
        struct stat st;
        return stat(name.c_str(), &st) == 0;
    }
    // The live game as the file would hold it.
    Bytes Live()
    {
        // Uses the game's own writer, so comparing two results covers whatever a saved file would
        // carry, and nothing beyond that.
        Bytes bytes(GEN_SAVED_GAME_SIZE);
        GenWriteSavedGame(gen, bytes.data());
        return bytes;
    }
    // A game in the cut for dealer with the computer's cut card turned, a score
    // half pegged and a status text.
    void MiddleOfACut()
    {
        ASSERT_TRUE(gen_class->NewGame());
        ASSERT_EQ(vars->GameState, GS_CUT_FOR_DEALER);
        // 90 frames let the cut get under way; the assertions after them make sure that a card has
        // been turned and that a step has been taken.
        for (int i = 0; i < 90; i++)
            Frame();
        ASSERT_GT(Group(GEN_GROUP_CUT_DEALER)->num_cards, 0);
        ASSERT_NE(vars->CutForDealerStep, 0);
        cribbage.ScoreAddToQueue(CRIB_SCORE_PAIR, 2, 0, 0);
        // The queued pair starts the pegging, and the loop stops while it is between 0.2 and 0.8.
        // That leaves a fraction in the game which a save has to bring back exactly.
        for (int i = 0; i < 600 && !(vars->PegProgress > 0.2f && vars->PegProgress < 0.8f); i++)
            Frame();
        ASSERT_GT(vars->PegProgress, 0.2f);
        // Set last, so no further frame can put another text in its place before the test saves.
        cribbage.SetStatusText("Cut the deck to see who deals");
    }

    std::string home, path;
    std::unique_ptr<ScopedEnv> home_env, data_env;
};
} // namespace

TEST_F(GenSaveTest, TheFileIsNamedAfterThePlayerInTheSavedGamesFolder)
{
    EXPECT_EQ(path, home + "/.local/share/Brindlewood/Brindlewood Cribbage/SavedGames/Tester.dat");
    // Slot 0 is the plain name; other slots add their number to it.
    std::string slot = gen_class->MakeSavedGameFilename(2);
    EXPECT_EQ(slot.substr(slot.size() - 12), "Tester_2.dat");
    // A name of dots would lead out of the folder, so there is no file name for it. A slash inside
    // a name is replaced by an underscore, which keeps the file in the same folder.
    strcpy(game.GetUserInfo()->Name, "..");
    EXPECT_EQ(gen_class->MakeSavedGameFilename(0), nullptr);
    strcpy(game.GetUserInfo()->Name, "a/b");
    slot = gen_class->MakeSavedGameFilename(0);
    EXPECT_EQ(slot.substr(slot.size() - 8), "\\a_b.dat");
    // Without a loaded player there is no saved game, and nothing is written.
    ASSERT_TRUE(gen_class->NewGame());
    game.GetUser()->Unload();
    DebugResetForTests();
    // Having no player is an ordinary case, not a fault: both calls decline and the log stays
    // without errors.
    EXPECT_EQ(gen_class->MakeSavedGameFilename(0), nullptr);
    EXPECT_FALSE(gen_class->SaveGame(1, 0));
    EXPECT_EQ(EngLogErrorCount(), 0) << EngLogErrorRecords();
}

TEST_F(GenSaveTest, TheRecordsLieAtTheirOffsets)
{
    MiddleOfACut();
    ASSERT_TRUE(gen_class->SaveGame(0, 0));
    const Bytes file = ReadFile(path);
    ASSERT_EQ(file.size(), (size_t)GEN_SAVED_GAME_SIZE);
    EXPECT_EQ(EngBytesGetFloat(file.data(), 0), 4.1f);
    EXPECT_EQ(EngBytesGetInt32(file.data(), 16), GAME_TYPE_SINGLE);
    EXPECT_EQ(EngBytesGetInt32(file.data(), k_vars + 116), GS_CUT_FOR_DEALER);
    EXPECT_STREQ((const char*)file.data() + k_vars + 121, "Cut the deck to see who deals");
    // One byte says that the groups are set up; the rest up to the first group, 14593 to 14707,
    // must be zero.
    EXPECT_EQ(file[14592], 1); // groups ready
    for (int i = 14593; i < k_groups; i++)
        ASSERT_EQ(file[i], 0) << i;

    // A group part and its first card in the 32-bit form: pointers 0, matrix at 168.
    const CardGroup* cut = Group(GEN_GROUP_CUT_DEALER);
    const int g = GroupAt(GEN_GROUP_CUT_DEALER);
    // Pointers mean nothing in another run of the program, so their places in the file hold 0 and
    // loading fills them in again.
    EXPECT_EQ(EngBytesGetUInt32(file.data(), g), 0u);
    EXPECT_STREQ((const char*)file.data() + g + 4, "CutDealer");
    // The matrix begins at 24 and has four bytes to an element, so element 12 is at 24 + 48.
    EXPECT_EQ(EngBytesGetFloat(file.data(), g + 24 + 48), cut->matrix.m[12]);
    EXPECT_EQ(file[g + 90], 1);
    EXPECT_EQ(EngBytesGetInt32(file.data(), g + 92), cut->max_cards);
    EXPECT_EQ(EngBytesGetInt32(file.data(), g + 96), cut->num_cards);
    EXPECT_EQ(EngBytesGetFloat(file.data(), g + 100), cut->position.x);
    EXPECT_EQ(EngBytesGetInt32(file.data(), g + 116), cut->alignment);
    EXPECT_EQ(EngBytesGetInt32(file.data(), g + 220), -1);
    EXPECT_EQ(EngBytesGetUInt32(file.data(), g + 224), 0u);
    const Card& first = cut->cards[0];
    const int c = CardAt(GEN_GROUP_CUT_DEALER, 0);
    EXPECT_EQ(EngBytesGetUInt32(file.data(), c), 0u);
    EXPECT_EQ(EngBytesGetUInt32(file.data(), c + 20), 0u);
    EXPECT_EQ(EngBytesGetInt32(file.data(), c + 24), first.suit);
    EXPECT_EQ(EngBytesGetInt32(file.data(), c + 28), first.rank);
    EXPECT_EQ(file[c + 33], first.face_up);
    EXPECT_EQ(EngBytesGetFloat(file.data(), c + 48), first.position.x);
    EXPECT_EQ(EngBytesGetInt16(file.data(), c + 152), first.render_num);
    EXPECT_EQ(EngBytesGetFloat(file.data(), c + 168 + 4 * 13), first.matrix.m[13]);
    // One card past the last slot of the last group is the end of the file, which ties the sizes
    // of groups, cards and file together.
    EXPECT_EQ(CardAt(GEN_GROUP_C_DISCARD, CARDGROUP_MAX_CARDS), GEN_SAVED_GAME_SIZE);

    // The compact record: the shared header, zeros, then the groups from 14,708.
    auto compact = std::make_unique<_GenCompact>();
    // Filled with a pattern first, so that the zeros checked below were really written and are not
    // just memory that happened to be clear.
    memset(compact.get(), 0xAB, sizeof(*compact));
    gen_class->FillCompactGen(gen, compact.get());
    const EngUInt8* raw = (const EngUInt8*)compact.get();
    EXPECT_EQ(0, memcmp(raw, file.data(), 32)); // the header as saved
    EXPECT_EQ(raw[14592], 1);
    for (int i = GEN_SHARED_HEADER_SIZE; i < k_groups; i++)
        ASSERT_EQ(raw[i], 0) << i;
    // The groups are 21,964 bytes apart with the name at the start: 14,708 + 5 x 21,964 = 124,528
    // for H_Hand, and three groups further on 190,420 for RunPile.
    EXPECT_STREQ((const char*)raw + 124528, "H_Hand");
    EXPECT_STREQ((const char*)raw + 190420, "RunPile");
    EXPECT_STREQ((const char*)raw + 212384, "H_Discard");
    const int compact_cut = k_groups + GEN_GROUP_CUT_DEALER * CARDGROUP_COMPACT_SIZE;
    EXPECT_EQ(EngBytesGetInt16(raw, compact_cut + 40), cut->num_cards);
    // The first card follows the 124 bytes of the group's header, and its suit is a single byte
    // here instead of the four in the saved file.
    EXPECT_EQ((EngInt8)raw[compact_cut + 124], first.suit);
}

TEST_F(GenSaveTest, ASavedGameLoadsSavesAgainByteForByteAndPlaysOn)
{
    MiddleOfACut();
    const float pegged = vars->PegProgress;
    ASSERT_TRUE(gen_class->SaveGame(0, 0));
    const Bytes saved = ReadFile(path);
    ASSERT_TRUE(gen_class->IsSavedGameOk(0));

    // Another game on the table first; loading replaces it whole.
    gen_class->ResetGame();
    ASSERT_TRUE(gen_class->NewGame());
    // Gives the random numbers another state than the saved game had, and the log is cleared after
    // it so that the messages counted below come from the load.
    EngRandomSeed(5);
    DebugResetForTests();
    ASSERT_TRUE(gen_class->ResumeSavedGame(0, 0));
    // (The table's fonts are not loaded in tests; nothing else is wrong.)
    EXPECT_FALSE(EngLogHasError("GenClass")) << EngLogErrorRecords();
    EXPECT_EQ(LogCount("Crib> Load using random seed"), 1);
    EXPECT_EQ(vars->GameState, GS_CUT_FOR_DEALER);
    EXPECT_EQ(vars->PegProgress, pegged);
    EXPECT_STREQ(vars->StatusText, "Cut the deck to see who deals");
    for (CardGroup& group : gen->Groups)
        for (int i = 0; i < CARDGROUP_MAX_CARDS; i++)
        {
            // The file holds no pointers, so loading has to restore them: cards in use point to
            // their group, the unused slots to none, and both kinds to the card engine.
            ASSERT_EQ(group.cards[i].group, i < group.num_cards ? &group : nullptr);
            ASSERT_EQ(group.cards[i].engine, game.GetCards());
        }

    ASSERT_TRUE(gen_class->SaveGame(0, 0));
    // Nothing may be lost or rounded on the way: the loaded game written out again is the same
    // file to the byte.
    EXPECT_TRUE(ReadFile(path) == saved);

    // The game goes on from there to the deal, the player cutting with Enter.
    for (int i = 0; i < 7200 && vars->GameState != GS_DISCARD; i++)
    {
        Frame();
        // Enter every 20 frames, a third of a second, cuts for the player whenever the game waits
        // for it. 7200 frames, two minutes, are the limit for reaching the discard.
        if (i % 20 == 0) cribbage.KeyPressed(13);
    }
    ASSERT_EQ(vars->GameState, GS_DISCARD);
    EXPECT_EQ(Group(GEN_GROUP_H_HAND)->num_cards, 6);
}

TEST_F(GenSaveTest, OnlyAnUnfinishedOrdinaryGameIsSaved)
{
    ASSERT_TRUE(gen_class->NewGame());
    ASSERT_TRUE(gen_class->SaveGame(0, 0));
    ASSERT_TRUE(Exists(path));

    gen->GameOver = 1;
    // Saving a finished game counts as a success and takes the old file away, so that a game that
    // is over cannot be resumed.
    EXPECT_TRUE(gen_class->SaveGame(0, 0));
    EXPECT_FALSE(Exists(path));
    gen->GameOver = 0;

    for (EngInt32 type : {GAME_TYPE_NETWORK, GAME_TYPE_CHALLENGE})
    {
        gen->GameType = type;
        // The file is already gone at this point, so its absence shows that the refused save wrote
        // nothing.
        EXPECT_FALSE(gen_class->SaveGame(1, 0)) << type;
        EXPECT_FALSE(Exists(path)) << type;
    }
    gen->GameType = GAME_TYPE_SINGLE;
    gen->ChallengeFlag = 1;
    EXPECT_FALSE(gen_class->SaveGame(0, 0));
    EXPECT_FALSE(Exists(path));
    gen->ChallengeFlag = 0;

    // A save replaces the old file whole and leaves no temporary behind.
    ASSERT_TRUE(gen_class->SaveGame(0, 0));
    // The second save meets an existing file, which is the case where something has to be
    // replaced.
    ASSERT_TRUE(gen_class->SaveGame(0, 0));
    EXPECT_FALSE(HasReplaceTemporary(path));
    gen_class->DeleteDefaultSavedGame();
    EXPECT_FALSE(Exists(path));
    EXPECT_FALSE(gen_class->IsSavedGameOk(0));
}

TEST_F(GenSaveTest, AFileOfTheWrongSizeOrVersionIsSetAside)
{
    ASSERT_TRUE(gen_class->NewGame());
    ASSERT_TRUE(gen_class->SaveGame(0, 0));
    const Bytes good = ReadFile(path);
    Bytes version = good;
    EngBytesPutFloat(version.data(), 0, 4.2f);
    // One byte too few, one too many, the right size with version 4.2 instead of 4.1, and two
    // bytes, which do not even hold the four of the version.
    const Bytes rows[] = {Bytes(good.begin(), good.end() - 1),
                          [&]
                          {
                              Bytes longer = good;
                              longer.push_back(0);
                              return longer;
                          }(),
                          version, Bytes(2, 0)};
    for (const Bytes& bad : rows)
    {
        SCOPED_TRACE(bad.size());
        WriteFile(path, bad);
        DebugResetForTests();
        EXPECT_FALSE(gen_class->IsSavedGameOk(0));
        EXPECT_FALSE(Exists(path));
        ASSERT_NE(gen_class->GetSetAsideSavedGame(), nullptr);
        EXPECT_TRUE(ReadFile(Unix(gen_class->GetSetAsideSavedGame())) == bad);
        EXPECT_TRUE(EngLogHasError("set aside")) << EngLogErrorRecords();
        // The check has moved the file aside, so it is written again to let the load refuse it in
        // its own right.
        WriteFile(path, bad);
        EXPECT_FALSE(gen_class->ResumeSavedGame(0, 0));
    }
    // Two refusals of each file: eight copies, none lost.
    EXPECT_TRUE(ReadFile(path + ".bad") == rows[0]);
    // The first copy is .bad, the next .bad2 and so on, two to a row: 2 belongs to row 0, 3 and 4
    // to row 1, 7 and 8 to row 3.
    for (int i = 2; i <= 8; i++)
        EXPECT_TRUE(ReadFile(path + ".bad" + std::to_string(i)) == rows[(i - 1) / 2]) << i;
    EXPECT_FALSE(Exists(path + ".bad9"));
    WriteFile(path, good);
    EXPECT_TRUE(gen_class->IsSavedGameOk(0));
}

TEST_F(GenSaveTest, ADamagedFieldIsRefusedAndTheLiveGameStays)
{
    MiddleOfACut();
    ASSERT_TRUE(gen_class->SaveGame(0, 0));
    const Bytes good = ReadFile(path);
    const int cards = GEN_GROUP_CUT_DEALER;
    const int hand = GEN_GROUP_H_HAND;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The width in which a row's value is written into the file; TEXT fills that many bytes with
    // letters and so leaves the field without its ending zero.
    enum Kind
    {
        I8,
        I16,
        I32,
        F32,
        TEXT
    };
    // One field to spoil and the value to put there, mostly just past a limit: suit 4 where 0 to 3
    // are allowed, rank 0 or 14 around 1 to 13, a running count of 32 where 31 is the most.
    // Repeated fields are tried at their far end, such as record 19 of the scene buttons or card
    // slot 155, to show that the check goes through to the last one.
    struct Row
    {
        const char* field;
        int offset;
        Kind kind;
        // A double can hold each kind of value used here, including NaN and the infinities, so one
        // table serves them all.
        double value; // TEXT: the length of the unterminated run
    } rows[] = {
        {"game type", 16, I32, GAME_TYPE_CHALLENGE},
        {"game state", k_vars + 116, I32, 9},
        {"cut for dealer step", k_vars + 0, I8, 15},
        {"deck cut step", k_vars + 109, I8, 4},
        {"starter cut step", k_vars + 112, I8, -1},
        {"deal counter", k_vars + 120, I8, 13},
        {"discard step", k_vars + 464, I32, 6},
        {"computer discard step", k_vars + 474, I8, 6},
        {"play step", k_vars + 480, I32, 11},
        {"next play step", k_vars + 484, I32, -1},
        {"count state", k_vars + 496, I32, CS_NUM_STATES},
        {"count return state", k_vars + 500, I32, -1},
        {"claimed lines", k_vars + 4388, I8, 31},
        {"full lines", k_vars + 8232, I8, 31},
        {"missed lines", k_vars + 12076, I8, -1},
        {"score queue length", k_vars + 12092, I8, 21},
        {"deal index", k_vars + 13112, I8, 21},
        {"scene buttons", k_vars + 13113, I8, 21},
        {"rules deck count", k_vars + 12520, I8, 53},
        {"rules player hand count", k_vars + 12678, I8, 7},
        {"rules sequence length", k_vars + 12688, I8, 9},
        {"count line cards", k_vars + 548 + 128 * 29, I8, 6},
        {"status text", k_vars + 121, TEXT, 256},
        {"score text", k_vars + 12293, TEXT, 64},
        {"card scales", k_vars + 392 + 4 * 17, F32, nan},
        {"game float", k_vars + 12260, F32, inf},
        {"scene button", k_vars + 13116 + 72 * 19, F32, -inf},
        {"group max cards", GroupAt(hand) + 92, I32, 157},
        {"group count", GroupAt(cards) + 96, I32, -1},
        {"group count", GroupAt(hand) + 96, I32, 157},
        {"group float", GroupAt(cards) + 120, F32, nan},
        {"group matrix", GroupAt(cards) + 24 + 60, F32, inf},
        {"card suit", CardAt(cards, 0) + 24, I32, 4},
        {"card suit", CardAt(cards, 0) + 24, I32, -1},
        {"card rank", CardAt(cards, 0) + 28, I32, 14},
        {"card rank", CardAt(cards, 0) + 28, I32, 0},
        {"card position", CardAt(hand, 155) + 48, F32, nan},
        {"card matrix", CardAt(cards, 3) + 168, F32, inf},
        {"game over", 24, I8, 1},
        {"dealer", k_vars + 12684, I8, 2},
        {"leader", k_vars + 12683, I8, -1},
        {"running count", k_vars + 12686, I16, 32},
        {"score", k_vars + 12084, I16, 122},
        {"score", k_vars + 12086, I16, -1},
        {"previous score", k_vars + 12088, I16, 500},
        {"score player", k_vars + 12270, I8, 2},
        {"scores pending", k_vars + 490, I8, 3},
        {"score display step", k_vars + 12256, I8, 4},
        {"counting side", k_vars + 4390, I8, 2},
        {"count card", k_vars + 508, I8, 4},
        {"count line card", k_vars + 548, I16, 1 | (7 << 8)}, // one card, numbered 7
        {"rules deck card", k_vars + (int)offsetof(_GameVars, Crib), I8, 5},
        {"rules card", k_vars + (int)(offsetof(_GameVars, Crib) + offsetof(_CribVars, Starter)) + 1, I8, 14},
        // Cards in a group that is not set up: moving them never ends.
        {"group count", GroupAt(cards) + 90, I8, 0},
        {"group set-up flag", GroupAt(cards) + 90, I8, 2},
    };
    const Bytes live = Live();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.field) + " at " + std::to_string(row.offset));
        Bytes bad = good;
        EngUInt8* at = bad.data() + row.offset;
        // Converted to a signed byte first: -1 becomes 0xFF that way, while turning a negative
        // double straight into an unsigned type is undefined.
        if (row.kind == I8)
            *at = (EngUInt8)(EngInt8)row.value;
        else if (row.kind == I16)
            EngBytesPutInt16(bad.data(), row.offset, (EngInt16)row.value);
        else if (row.kind == I32)
            EngBytesPutInt32(bad.data(), row.offset, (EngInt32)row.value);
        else if (row.kind == F32)
            EngBytesPutFloat(bad.data(), row.offset, (float)row.value);
        else
            memset(at, 'x', (size_t)row.value);
        WriteFile(path, bad);
        DebugResetForTests();
        EXPECT_FALSE(gen_class->ResumeSavedGame(0, 0));
        // The message must name the field that was spoiled. A file refused for some other reason
        // would not do.
        EXPECT_TRUE(EngLogHasError(std::string("Crib> Bad ") + row.field + " [")) << EngLogErrorRecords();
        EXPECT_TRUE(EngLogHasError("is damaged: set aside"));
        EXPECT_FALSE(Exists(path));
        ASSERT_NE(gen_class->GetSetAsideSavedGame(), nullptr);
        EXPECT_TRUE(ReadFile(Unix(gen_class->GetSetAsideSavedGame())) == bad);
        // The file is checked as a whole before it touches the table, so after each refusal the
        // live game is still the one from before the loop.
        ASSERT_TRUE(Live() == live);
    }
    // Every refused file is still there, each under its own name.
    EXPECT_TRUE(ReadFile(path + ".bad").size() == good.size());
    // The first copy has no number, so the last one carries the number of rows; if it exists, no
    // copy has been written over another.
    EXPECT_TRUE(Exists(path + ".bad" + std::to_string(sizeof(rows) / sizeof(rows[0]))));
    // The same file undamaged loads.
    WriteFile(path, good);
    // Shows that the refusals came from the changed fields and not from the file they were made
    // from.
    EXPECT_TRUE(gen_class->ResumeSavedGame(0, 0));
}

TEST_F(GenSaveTest, ACompactRecordFromAPeerIsCheckedBeforeItIsTaken)
{
    MiddleOfACut();
    gen->GameType = GAME_TYPE_NETWORK;
    auto compact = std::make_unique<_GenCompact>();
    gen_class->FillCompactGen(gen, compact.get());
    const CardGroup* cut_group = Group(GEN_GROUP_CUT_DEALER);
    // Kept as a copy, because reading the record back writes over the live card it is compared
    // with.
    const Card first = cut_group->cards[0];

    // Read back into the live game: the same game as far as the record carries it.
    DebugResetForTests();
    ASSERT_TRUE(gen_class->SetupFromCompactGen(compact.get(), gen));
    EXPECT_EQ(EngLogErrorCount(), 0) << EngLogErrorRecords();
    auto again = std::make_unique<_GenCompact>();
    gen_class->FillCompactGen(gen, again.get());
    // The record holds less than the saved file, so the comparison is between two records and not
    // two saves: whatever it carries must come back unchanged.
    EXPECT_EQ(0, memcmp(again.get(), compact.get(), sizeof(_GenCompact)));
    EXPECT_EQ(cut_group->cards[0].group, cut_group);
    EXPECT_EQ(cut_group->cards[0].engine, game.GetCards());
    EXPECT_EQ(0, memcmp(cut_group->cards[0].matrix.m, first.matrix.m, sizeof(first.matrix.m)));
    // Taken after the read-back, so that the refusals below are measured against the game as it
    // stands then.
    const Bytes live = Live();

    const int cut = GEN_GROUP_CUT_DEALER;
    // A group of -1 means an offset from the start of the record; otherwise it counts from the
    // start of that group. The first row leaves the cards alone and sets the group's maximum to 0,
    // so that the two no longer agree.
    struct Row
    {
        const char* why;
        int group, offset, value, size;
    } rows[] = {
        {"count above max cards", cut, CARDGROUP_COMPACT_MAX_CARDS, 0, 2},
        {"count above the slots", cut, CARDGROUP_COMPACT_NUM_CARDS, 157, 2},
        {"max cards above the slots", cut, CARDGROUP_COMPACT_MAX_CARDS, 200, 2},
        {"a suit out of range", cut, CARDGROUP_COMPACT_HEADER_SIZE + CARD_COMPACT_SUIT, 4, 1},
        {"an ace high", cut, CARDGROUP_COMPACT_HEADER_SIZE + CARD_COMPACT_RANK, 14, 1},
        {"a game state out of range", -1, k_vars + 116, 12, 4},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.why);
        // Each row starts from a new copy of the good record, so one change at a time is tested.
        auto bad = std::make_unique<_GenCompact>(*compact);
        EngUInt8* base = row.group < 0 ? bad->Header : bad->Groups[row.group].Header;
        if (row.size == 1)
            base[row.offset] = (EngUInt8)row.value;
        else if (row.size == 2)
            EngBytesPutInt16(base, row.offset, (EngInt16)row.value);
        else
            EngBytesPutInt32(base, row.offset, row.value);
        DebugResetForTests();
        EXPECT_FALSE(gen_class->SetupFromCompactGen(bad.get(), gen));
        EXPECT_GT(EngLogErrorCount(), 0);
        ASSERT_TRUE(Live() == live);
    }
}

TEST_F(GenSaveTest, AFileCutShortAtAnyRecordBoundaryIsRefusedAndKept)
{
    MiddleOfACut();
    ASSERT_TRUE(gen_class->SaveGame(0, 0));
    const Bytes good = ReadFile(path);
    const Bytes live = Live();
    // The file ends, in turn, before anything, after the version, before the game vars, before the
    // flag for the groups, before the first group, after that group's own part and after its first
    // card.
    std::vector<size_t> cuts = {0,
                                4,
                                (size_t)k_vars,
                                14592,
                                (size_t)k_groups,
                                (size_t)GroupAt(0) + GEN_SAVED_GROUP_PART_SIZE,
                                (size_t)CardAt(0, 1)};
    // Then before each further group, and last one card and one byte short of the whole.
    for (int g = 1; g < GEN_NUM_GROUPS; g++)
        cuts.push_back((size_t)GroupAt(g));
    cuts.push_back(good.size() - GEN_SAVED_CARD_SIZE);
    cuts.push_back(good.size() - 1);
    for (size_t cut : cuts)
    {
        SCOPED_TRACE(cut);
        // A cut of 0 gives an empty file, which has to be refused and set aside like the others.
        const Bytes bad(good.begin(), good.begin() + (long)cut);
        WriteFile(path, bad);
        EXPECT_FALSE(gen_class->ResumeSavedGame(0, 0));
        ASSERT_NE(gen_class->GetSetAsideSavedGame(), nullptr);
        EXPECT_TRUE(ReadFile(Unix(gen_class->GetSetAsideSavedGame())) == bad);
        ASSERT_TRUE(Live() == live);
    }
}

namespace
{
const int key_enter = 13;
// Entry i picks card i of the hand; a counting line's card numbers are used as the index.
const int card_keys[5] = {81, 87, 69, 82, 84};

// Fresh randomness follows the deals played, so that a game can be played
// again exactly.
const _GameVars* g_entropy_vars = nullptr;
EngUInt32 DealEntropy()
{
    // The deals played are part of the saved game, so a game loaded again draws the same number at
    // the same deal as one that was never interrupted. Each deal adds 7919, so three deals played
    // add 23,757. Without a game the count is taken as 0.
    return 20261214u + 7919u * (EngUInt32)(g_entropy_vars ? g_entropy_vars->Crib.DealsPlayed : 0);
}

// Plays whole games by keys, one like another, so that a run with saves and loads in it can be
// compared with one without.
class GenSaveWholeGameTest : public GenSaveTest
{
  protected:
    void SetUp() override
    {
        GenSaveTest::SetUp();
        options->GameSpeed = 90;
        options->CountSpeed = 3.0f;
        memset(eng_key_states, 0, sizeof(eng_key_states));
        // Set before the hook is installed, so that the first number drawn through it already
        // follows this game. TearDown removes the hook first and then the pointer, before the game
        // itself goes.
        g_entropy_vars = vars;
        EngRandomSetEntropySourceForTests(DealEntropy);
    }
    void TearDown() override
    {
        EngRandomSetEntropySourceForTests(nullptr);
        g_entropy_vars = nullptr;
        memset(eng_key_states, 0, sizeof(eng_key_states));
        GenSaveTest::TearDown();
    }
    void Press(int key)
    {
        // The key counts as down while the game handles the press and as up again after it, so no
        // key stays held into the next frame.
        eng_key_states[key] = 2;
        cribbage.KeyPressed(key);
        eng_key_states[key] = 0;
    }
    // The player by keys: cuts with Enter, throws its first two cards, plays
    // the first card that fits and claims every line of its hands.
    void PlayerActs()
    {
        Cards* cards = game.GetCards();
        switch (vars->GameState)
        {
        case GS_CUT_FOR_DEALER:
        case GS_CUT_DECK:
        case GS_CUT_STARTER:
            Press(key_enter);
            break;
        case GS_DISCARD:
            // This is called every frame, so the throw waits until the game takes it: no discard
            // made or pending yet, and no card moving.
            if (vars->DiscardStep == 3 && vars->DiscardsDone[0] == 0 && !vars->DiscardPending && !cards->AnimIsAnyOn())
            {
                Press(card_keys[0]);
                Press(card_keys[1]);
                Press(key_enter);
            }
            break;
        case GS_PLAY:
            if (vars->PlayStep == 2 && vars->HandInput[0] && !cards->AnimIsAnyOn())
                for (int key : {81, 87, 69, 82})
                {
                    // A card that does not fit leaves the run pile as it was, and the next key is
                    // tried. A larger pile or a card on the move means that one was played, and
                    // the rest of the hand must wait for its turn.
                    const int before = Group(GEN_GROUP_RUN_PILE)->num_cards;
                    cribbage.KeyPressed(key);
                    if (Group(GEN_GROUP_RUN_PILE)->num_cards != before || cards->AnimIsAnyOn()) break;
                }
            break;
        case GS_COUNT:
            if (vars->CountState == CS_PLAYER_COUNT1)
            {
                const EngInt8 level = gen->CompLevel;
                // The computer's counter is borrowed to find the lines in the player's hand. The
                // level is set to 1 for that one call and then put back, since it belongs to the
                // game being played.
                gen->CompLevel = 1;
                cribbage.CompCountLines(0, 0, 0);
                gen->CompLevel = level;
                // The lines are copied out before the list is emptied, so the player can claim
                // them one by one as if nothing had been worked out beforehand.
                std::vector<_CountLine> lines(vars->FullLines, vars->FullLines + vars->NumFullLines);
                vars->NumFullLines = 0;
                for (const _CountLine& line : lines)
                {
                    for (int i = 0; i < line.NumCards; i++)
                        Press(card_keys[line.CardNums[i]]);
                    // The cards of a line are chosen first, then the number key for its kind,
                    // counted from 1. Enter after the last line ends the count.
                    Press('1' + line.Kind);
                }
                Press(key_enter);
            }
            break;
        default:
            break;
        }
    }
    // Where the game stands: its state, the step within it and the dealer.
    std::string SavePoint()
    {
        // The step is read from the counter that belongs to the current state; a state without one
        // keeps 0.
        int step = 0;
        switch (vars->GameState)
        {
        case GS_CUT_FOR_DEALER:
            step = vars->CutForDealerStep;
            break;
        case GS_CUT_DECK:
            step = vars->CutDeckStep;
            break;
        case GS_CUT_STARTER:
            step = vars->CutStarterStep;
            break;
        case GS_DEAL:
            step = vars->DealCounter;
            break;
        case GS_DISCARD:
            // Two steps in one number, the player's in the tens: 3 and 2 give 32. The computer's
            // step stays below 10, so no two pairs give the same number.
            step = vars->DiscardStep * 10 + vars->CompDiscardStep;
            break;
        case GS_PLAY:
            step = vars->PlayStep;
            break;
        case GS_COUNT:
            step = vars->CountState;
            break;
        default:
            break;
        }
        // The dealer comes last and the state first, followed by a dot; the whole-game test picks
        // its points apart by just these two ends.
        return std::to_string(vars->GameState) + "." + std::to_string(step) + "." +
               std::to_string(vars->ScoreDisplayStep != 0) + " dealer " + std::to_string(vars->Crib.Dealer);
    }
    // A new short game played to its end; the final scores, or negative
    // ones when it stalls or a save or load fails. The save points are noted
    // in `points` in the order first reached. Of the save points in `order`,
    // every `runs`th from `run` on is saved and loaded again (with the luck
    // the game had) when it is first reached; those are noted in `reloaded`.
    std::pair<int, int> PlayGame(std::vector<std::string>* points, const std::vector<std::string>& order, int run,
                                 int runs, std::set<std::string>* reloaded)
    {
        // The kind of game is settled before NewGame(), the same in each run, or the runs would
        // not be comparable.
        gen->LongGame = 0;
        gen->Muggins = 0;
        gen->CompLevel = 1;
        gen->Dtr = 1;
        EXPECT_TRUE(gen_class->NewGame());
        std::set<std::string> reached;
        for (int i = 0; i < 200000 && !gen->GameOver; i++)
        {
            PlayerActs();
            Frame();
            // Drops each frame's messages, so that the log does not pile up over a long game and a
            // refusal reports its own errors.
            DebugResetMessages();
            // A game that is over is left before its point is noted, since saving it would delete
            // the file instead.
            if (gen->GameOver) break;
            const std::string point = SavePoint();
            // A point counts the first time it is reached. The set lives on across a load, so the
            // same point does not come up again afterwards.
            if (!reached.insert(point).second) continue;
            if (points) points->push_back(point);
            const auto at = std::find(order.begin(), order.end(), point);
            // With 4 runs, run 1 takes the points 1, 5, 9 and so on of the order. An empty order
            // matches nothing, which is how the first game goes through without a save.
            if (at == order.end() || (at - order.begin()) % runs != run) continue;
            reloaded->insert(point);
            if (!gen_class->SaveGame(0, 0)) return {-2, -2};
            // Loading seeds the random numbers afresh and the game in between uses some up.
            // Putting the old state back leaves the load itself as the one thing that could change
            // the outcome.
            const EngRandom luck = eng_random;
            // Another game on the table first; loading replaces it whole.
            gen_class->ResetGame();
            if (!gen_class->NewGame() || !gen_class->ResumeSavedGame(0, 0))
            {
                ADD_FAILURE() << "refused at " << point << ": " << EngLogErrorRecords();
                return {-3, -3};
            }
            eng_random = luck;
        }
        // The 200,000 frames have run out with no winner. Stalls give -1, failed saves -2 and
        // failed loads -3, none of which can pass for a real score.
        if (!gen->GameOver) return {-1, -1};
        return {vars->Scores[0], vars->Scores[1]};
    }
};
} // namespace

TEST_F(GenSaveWholeGameTest, AGameSavedAndLoadedAtAnyPointEndsAsItWouldHave)
{
    std::vector<std::string> order;
    std::set<std::string> reloaded;
    // The game that sets the standard: it fills `order` with its save points and gives the scores
    // that the other runs must match.
    const std::pair<int, int> uninterrupted = PlayGame(&order, {}, 0, 1, &reloaded);
    // A short game ends at 61, so one side must have exactly that; this also rules out the
    // negative results.
    ASSERT_TRUE(uninterrupted.first == 61 || uninterrupted.second == 61);
    // Each save point is taken in one of a few games, spaced so that every
    // load plays on a while before the next.
    const int runs = 4;
    for (int run = 0; run < runs; run++)
        EXPECT_EQ(PlayGame(nullptr, order, run, runs, &reloaded), uninterrupted) << "run " << run;
    // More than nine tenths of the points must have been taken: of 200, at least 181.
    EXPECT_GT(reloaded.size(), order.size() * 9 / 10);
    // Every state of the game, with either side dealing.
    for (int state :
         {GS_CUT_FOR_DEALER, GS_CUT_DECK, GS_DEAL, GS_DISCARD, GS_CUT_STARTER, GS_PLAY, GS_COUNT, GS_NEXT_DEAL})
        for (char dealer : {'0', '1'})
        {
            bool found = false;
            // A match at position 0 means that the point starts with this state, and the dot keeps
            // state 1 from matching 10 or 11.
            for (const std::string& point : reloaded)
                found = found || (point.rfind(std::to_string(state) + ".", 0) == 0 && point.back() == dealer);
            // The cut for dealer with side 1 dealing is excused, as it need not come up in this
            // game; the other states must have been loaded with either dealer.
            EXPECT_TRUE(found || (state == GS_CUT_FOR_DEALER && dealer == '1')) << state << " " << dealer;
        }
}
