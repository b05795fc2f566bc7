// The statistics files: the record written at game over, loading with the
// conversion of old files and the handling of bad records, the opponents'
// files and the removal of a player's files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CribbageFixture.h"
#include "EngMemory.h"
#include "EngMiscDate.h"
#include "PrefFolder.h"
#include "ReplaceTemporary.h"
#include "ScopedEnv.h"
#include "Stats.h"
#include "UserClass.h"
#include "UserDefaults.h"

namespace
{
// Writes statistics files byte by byte, lets Stats load, convert or extend them, and reads the
// bytes back, so the file format is checked apart from the game's own reader. A file is a 16-byte
// header followed by records of 304 bytes, or 184 in the old version 1.5. Header, Record and
// Append build such files; the fixture gives each test a temporary home with the player Ann, and
// FinishGame plays the end of a game into the statistics. The game's StatsMark links the tests'
// steps: while it is set, the same game is not added again.
typedef std::vector<EngUInt8> Bytes;

// Stores the low byte first, whatever the machine's own order: 2025, or 0x7E9, becomes E9 07 00
// 00. The four bytes from at must already exist in b.
void Put32(Bytes& b, size_t at, EngInt32 v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = (EngUInt8)(((EngUInt32)v >> (8 * i)) & 0xFF);
}

// The reverse of Put32. Each byte is widened to unsigned before the shift, so a top byte of 0x80
// or more gives a negative number without overflowing a signed shift.
EngInt32 Get32(const Bytes& b, size_t at)
{
    EngUInt32 v = 0;
    for (int i = 0; i < 4; i++)
        v |= (EngUInt32)b[at + i] << (8 * i);
    return (EngInt32)v;
}

// The first four bytes hold the version as a float and the other twelve are zero. 3.0 has the bits
// 0x40400000 and is stored as 00 00 40 40.
Bytes Header(float version)
{
    Bytes b(16, 0);
    EngUInt32 bits;
    // Copying the bytes gives the float's bit pattern; a cast would give its whole-number value.
    memcpy(&bits, &version, 4);
    Put32(b, 0, (EngInt32)bits);
    return b;
}

// A record laid out byte by byte: deal i of each side holds i + 1 in every
// field after the dealer, the opponent's plus 100.
Bytes Record(int month, int player_score, int opp_score, int deals, bool old = false)
{
    // The old layout has 4 bytes for each deal and the new one 7. With 20 bytes in front, 20 deals
    // for each of two sides and a 4-byte deal count, that is 20 + 160 + 4 = 184 or 20 + 280 + 4 =
    // 304.
    const int deal_size = old ? 4 : 7;
    Bytes b(old ? 184 : 304, 0);
    Put32(b, 0, 2025);
    b[4] = (EngUInt8)month;
    b[5] = 17;
    b[8] = 1;
    Put32(b, 12, player_score);
    Put32(b, 16, opp_score);
    // The opponent's deals start right after the player's 20: 20 + 20 * 4 = 100, or 20 + 20 * 7 =
    // 160.
    const size_t opp_at = old ? 100 : 160;
    for (int i = 0; i < 20; i++)
        for (int f = 0; f < deal_size; f++)
        {
            // The first byte of a deal is the dealer, 0 and 1 in turn. Deal 19 then holds 20 in
            // the player's other bytes and 120 in the opponent's, which still fits a signed byte.
            // The 20 deals are filled whatever count is stored.
            b[20 + i * deal_size + f] = (EngUInt8)(f == 0 ? i % 2 : i + 1);
            b[opp_at + i * deal_size + f] = (EngUInt8)(f == 0 ? i % 2 : i + 101);
        }
    Put32(b, old ? 180 : 300, deals);
    return b;
}

void Append(Bytes& to, const Bytes& b)
{
    to.insert(to.end(), b.begin(), b.end());
}

// Runs a real Program and Game on a temporary home folder. Files are written and read directly
// under the Users folder, beside what the game does through Stats.
class StatsTest : public ::testing::Test
{
  protected:
    // The folder is set up in a constructor because Program and Game are members too and are built
    // before SetUp runs.
    struct Prefs
    {
        Prefs()
        {
            char pattern[] = "/tmp/stats_XXXXXX";
            // ASSERT cannot be used in a constructor, so a failure leaves home empty and SetUp
            // ends the test.
            if (mkdtemp(pattern)) home = pattern;
            home_env.reset(new ScopedEnv("HOME", home.c_str()));
            // XDG_DATA_HOME is taken away as well, because it would outrank HOME as the place for
            // the player's data.
            data_env.reset(new ScopedEnv("XDG_DATA_HOME", nullptr));
            PrefFolderResetForTests();
            PrefFolderSetup("Brindlewood Cribbage", 0, nullptr);
            EngMainResetForTests();
            DebugResetForTests();
        }
        ~Prefs()
        {
            std::string command = "rm -rf '" + home + "'";
            // ASSERT returns from its function and is not allowed in a destructor, so a failed
            // removal is only recorded.
            if (system(command.c_str()) != 0) ADD_FAILURE() << command;
            PrefFolderResetForTests();
            EngMainResetForTests();
        }
        std::string home;
        std::unique_ptr<ScopedEnv> home_env, data_env;
    };

    void SetUp() override
    {
        ASSERT_FALSE(prefs.home.empty());
        // The player's name begins the name of each statistics file, so Ann's games against the
        // computer are in Ann.sta.
        ASSERT_TRUE(game.GetUser()->CreateNewUser("Ann", "GB", 0));
        users = Unix(PrefFolderGetSubFolder("Users", 1));
    }

    // Turns the game's backslashes into slashes so that the streams and stat can use the path.
    static std::string Unix(std::string path)
    {
        for (char& c : path)
            if (c == '\\') c = '/';
        return path;
    }
    std::string PathOf(const std::string& file) { return users + "/" + file; }
    void Write(const std::string& file, const Bytes& b)
    {
        std::ofstream(PathOf(file), std::ios::binary).write((const char*)b.data(), (std::streamsize)b.size());
    }
    Bytes Read(const std::string& file)
    {
        // A missing file reads as no bytes, so a size check also shows whether the file is there.
        std::ifstream in(PathOf(file), std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }
    // A finished game against the computer, 121 to 95 in three deals.
    void FinishGame()
    {
        // Sets the state a finished game leaves behind. StatsMark is not touched, so a test that
        // finishes a second game has to clear it first.
        gen->GameType = GAME_TYPE_SINGLE;
        gen->LongGame = 1;
        gen->GameOver = 2;
        gen->Winner = 0;
        vars->Scores[0] = 121;
        vars->Scores[1] = 95;
        // The index counts from 0, so 2 means three deals in the record.
        vars->DealIndex = 2;
        for (int side = 0; side < 2; side++)
            for (int d = 0; d < 3; d++)
            {
                _DealRecord& r = vars->DealRecords[side][d];
                // The values differ by side and deal so that a mix-up shows: the second field of
                // the opponent's deal 1 is 10 + 1 + 20 = 31. Only deal 2 sets the last field.
                r = {(EngInt8)(d % 2), (EngInt8)(10 + d + side * 20), (EngInt8)(4 + d), (EngInt8)(3 + d),
                     (EngInt8)side,    (EngInt8)(2 * side),           (EngInt8)(d == 2)};
            }
        // Goes through the game's own end of game, so the tests also cover the call that leads
        // from there to Stats.
        stats->GetGame()->GetCribbage()->DoGameOver();
    }

    // Members are built in this order and destroyed in reverse. Prefs has to come first, so that
    // its folder is there before the game starts and is removed only after the game is gone.
    Prefs prefs;
    EngFrameReset frame;
    Program program;
    Game game{&program, nullptr, -1};
    Stats* stats = game.GetStats();
    _Gen* gen = game.GetGen();
    _GameVars* vars = game.GetGameVars();
    std::string users;
};

TEST_F(StatsTest, TheFirstGameAgainstTheComputerWritesOneRecordWithTheDealOfTheWin)
{
    FinishGame();
    Bytes b = Read("Ann.sta");
    ASSERT_EQ(b.size(), 16u + 304u);
    EXPECT_EQ(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24, 0x40400000); // 3.0f
    for (int i = 4; i < 16; i++)
        EXPECT_EQ(b[i], 0) << i;
    // The header is cut off, so the offsets below count from the start of the record.
    Bytes r(b.begin() + 16, b.end());
    _EngMiscDate today;
    EngMiscGetTodaysDate(&today);
    EXPECT_EQ(Get32(r, 0), (EngInt32)today.year);
    EXPECT_EQ(r[4], today.month);
    EXPECT_EQ(r[5], today.day);
    EXPECT_EQ(r[8], 1);
    EXPECT_EQ(Get32(r, 12), 121);
    EXPECT_EQ(Get32(r, 16), 95);
    EXPECT_EQ(Get32(r, 300), 3);
    for (int d = 0; d < 3; d++)
    {
        // For deal 1 this is 1, 11, 5, 4, 0, 0, 0, and the opponent's is 1, 31, 5, 4, 1, 2, 0.
        const EngUInt8 mine[7] = {(EngUInt8)(d % 2), (EngUInt8)(10 + d), (EngUInt8)(4 + d), (EngUInt8)(3 + d), 0, 0,
                                  (EngUInt8)(d == 2)};
        const EngUInt8 theirs[7] = {(EngUInt8)(d % 2), (EngUInt8)(30 + d), (EngUInt8)(4 + d), (EngUInt8)(3 + d), 1, 2,
                                    (EngUInt8)(d == 2)};
        EXPECT_EQ(0, memcmp(&r[20 + d * 7], mine, 7)) << d;
        EXPECT_EQ(0, memcmp(&r[160 + d * 7], theirs, 7)) << d;
    }
    // Three deals end at byte 41; the room for the player's other 17 stays zero up to byte 160.
    for (size_t i = 20 + 3 * 7; i < 160; i++)
        ASSERT_EQ(r[i], 0) << i;
    EXPECT_EQ(gen->StatsMark, 2);

    // The reader gives the same fields back.
    ASSERT_TRUE(stats->Load(0, nullptr));
    ASSERT_EQ(stats->GetNumGames(), 1);
    _StatsGame* g = stats->GetStatsGame(0, 1);
    EXPECT_EQ(g->PlayerScore, 121);
    EXPECT_EQ(g->OppDeals[1].HandPoints, 31);
    EXPECT_EQ(g->PlayerDeals[2].Nibs, 1);
    // The index counts from 0, so 1 is already past the single game and gives null.
    EXPECT_EQ(stats->GetStatsGame(1, 1), nullptr);
}

TEST_F(StatsTest, TheMarkLetsAGameInOnceAndOnlyResetClearsIt)
{
    FinishGame();
    DebugResetMessages();
    // The last two arguments ask to add the game or to reset its mark. FinishGame has already left
    // the mark at 2, so the add is refused.
    EXPECT_FALSE(stats->AddCurrentGame(0, nullptr, 1, 0));
    EXPECT_TRUE(EngLogHasError("Game already added to stats (1,0)"));
    EXPECT_EQ(Read("Ann.sta").size(), 320u);

    // Asking for both at once is a parameter error, and asking for neither fails as well. The mark
    // stays as it was.
    EXPECT_FALSE(stats->AddCurrentGame(0, nullptr, 1, 1));
    EXPECT_TRUE(EngLogHasError("Parameter Error"));
    EXPECT_FALSE(stats->AddCurrentGame(0, nullptr, 0, 0));
    EXPECT_EQ(gen->StatsMark, 2);

    // A resumed game is let in again; the reset itself writes nothing.
    EXPECT_TRUE(stats->AddCurrentGame(0, nullptr, 0, 1));
    EXPECT_EQ(gen->StatsMark, 0);
    EXPECT_EQ(Read("Ann.sta").size(), 320u);
    // With the mark at 0 the same game goes in a second time, and the file grows from 320 to 624
    // bytes.
    EXPECT_TRUE(stats->AddCurrentGame(0, nullptr, 1, 0));
    EXPECT_EQ(Read("Ann.sta").size(), 16u + 2 * 304u);
}

TEST_F(StatsTest, AnOldFileLoadsItsRecordsAndIsWrittenAgainInTheNewVersion)
{
    Bytes file = Header(1.5f);
    Append(file, Record(3, 121, 80, 9, true));
    Append(file, Record(4, 50, 61, 20, true));
    Write("Ann.sta", file);

    ASSERT_TRUE(stats->Load(0, nullptr));
    ASSERT_EQ(stats->GetNumGames(), 2);
    _StatsGame* a = stats->GetStatsGame(0, 1);
    _StatsGame* b = stats->GetStatsGame(1, 1);
    EXPECT_EQ(a->Month, 3);
    EXPECT_EQ(a->Day, 17);
    EXPECT_EQ(a->LongGame, 1);
    EXPECT_EQ(a->OppScore, 80);
    EXPECT_EQ(a->NumDeals, 9);
    EXPECT_EQ(b->PlayerScore, 50);
    EXPECT_EQ(b->NumDeals, 20);
    // Four bytes of each deal are kept and widened with zeros.
    EXPECT_EQ(b->PlayerDeals[19].Dealer, 1);
    EXPECT_EQ(b->PlayerDeals[19].PeggingPoints, 20);
    EXPECT_EQ(b->OppDeals[19].HandPoints, 120);
    EXPECT_EQ(b->OppDeals[19].HandMuggins, 0);
    EXPECT_EQ(b->OppDeals[19].Nibs, 0);
    EXPECT_GE(LogCount("Stats> Converting to new version."), 1);

    // Load itself rewrites the file: 16 + 2 * 184 = 384 bytes become 16 + 2 * 304 = 624.
    Bytes now = Read("Ann.sta");
    ASSERT_EQ(now.size(), 16u + 2 * 304u);
    EXPECT_EQ(Get32(now, 0), 0x40400000);
    // The fourth byte of the player's last deal, past the header, the 20 leading bytes and 19
    // deals of 7.
    EXPECT_EQ(now[16 + 20 + 19 * 7 + 3], 20);
    // The new content goes through a temporary file that takes the old one's place, and none may
    // be left over.
    EXPECT_FALSE(HasReplaceTemporary(PathOf("Ann.sta")));

    // Loaded again, it is a current file and gives the same records.
    ASSERT_TRUE(stats->Load(0, nullptr));
    EXPECT_EQ(stats->GetNumGames(), 2);
    EXPECT_EQ(stats->GetStatsGame(1, 1)->OppDeals[19].HandPoints, 120);
}

TEST_F(StatsTest, ABadRecordCostsOnlyItselfAndTheFileIsKeptAside)
{
    Bytes file = Header(3.0f);
    Append(file, Record(1, 121, 70, 8));
    // Month 13 makes the middle record impossible, with a good one on each side to show that
    // reading goes on after it.
    Append(file, Record(13, 121, 71, 8));
    Append(file, Record(2, 100, 121, 8));
    Write("Ann.sta", file);

    ASSERT_TRUE(stats->Load(0, nullptr));
    ASSERT_EQ(stats->GetNumGames(), 2);
    EXPECT_EQ(stats->GetStatsGame(0, 1)->OppScore, 70);
    EXPECT_EQ(stats->GetStatsGame(1, 1)->PlayerScore, 100);
    EXPECT_TRUE(EngLogHasError("Invalid entry in file"));
    // The copy holds the original bytes, bad record included, while Ann.sta is written again with
    // only the two good ones.
    EXPECT_EQ(Read("Ann.sta.bad"), file);
    EXPECT_EQ(Read("Ann.sta").size(), 16u + 2 * 304u);

    // Every other impossible value is refused the same way.
    const struct
    {
        // Offsets within the record: 0 is the year, 4 the month, 5 the day, 8 the long game flag
        // and 300 the number of deals. A value of 21 is one deal too many, and 0x80 at 303 sets
        // the sign and makes the count negative.
        size_t at;
        EngUInt8 value;
    } bad[] = {{0, 0}, {4, 0}, {5, 0}, {5, 32}, {8, 2}, {300, 21}, {303, 0x80}};
    for (const auto& c : bad)
    {
        Bytes one = Header(3.0f);
        Bytes r = Record(5, 121, 60, 10);
        // The year takes four bytes. Clearing only the low byte of 2025 would leave 1792, so the
        // whole number is written as zero.
        if (c.at == 0)
            Put32(r, 0, 0);
        else
            r[c.at] = c.value;
        Append(one, r);
        Write("Ann.sta", one);
        // The load still succeeds; it just ends up with no games.
        EXPECT_TRUE(stats->Load(0, nullptr)) << c.at;
        EXPECT_EQ(stats->GetNumGames(), 0) << c.at;
    }
    // Earlier copies are not overwritten.
    EXPECT_EQ(Read("Ann.sta.bad"), file);
    EXPECT_TRUE(Exists(PathOf("Ann.sta.bad2")));
}

TEST_F(StatsTest, ShortAndUnknownFiles)
{
    // A last record cut short ends the load; the whole records before it open.
    Bytes file = Header(3.0f);
    Append(file, Record(1, 121, 70, 8));
    Append(file, Record(2, 90, 121, 8));
    // Five bytes less leave 299 of the second record's 304.
    file.resize(file.size() - 5);
    Write("Ann.sta", file);
    ASSERT_TRUE(stats->Load(0, nullptr));
    ASSERT_EQ(stats->GetNumGames(), 1);
    EXPECT_EQ(stats->GetStatsGame(0, 1)->OppScore, 70);
    EXPECT_TRUE(EngLogHasError("partial record"));
    // Loading alone does not repair a cut file: the bytes on disk are unchanged.
    EXPECT_EQ(Read("Ann.sta"), file);
    // Adding a game drops the broken tail and keeps the whole record.
    FinishGame();
    // The whole record and the new one make two; the 299 loose bytes are gone, as they would have
    // shifted the records after them.
    EXPECT_EQ(Read("Ann.sta").size(), 16u + 2 * 304u);
    ASSERT_TRUE(stats->Load(0, nullptr));
    EXPECT_EQ(stats->GetNumGames(), 2);

    // An unknown version fails the load; adding sets the file aside.
    Bytes unknown = Header(2.0f);
    Append(unknown, Record(1, 121, 70, 8));
    Write("Ann.sta", unknown);
    // Version 2.0 is neither the current 3.0 nor the old 1.5. Load only refuses it and leaves the
    // file where it is.
    EXPECT_FALSE(stats->Load(0, nullptr));
    EXPECT_EQ(Read("Ann.sta"), unknown);
    // CheckFileOk is the step that moves the file: it reports false, and the bytes are then found
    // under the .bad name.
    EXPECT_FALSE(stats->CheckFileOk(0, nullptr));
    EXPECT_TRUE(EngLogHasError("Got version 2.000000 not 3.000000"));
    EXPECT_EQ(Read("Ann.sta.bad"), unknown);
    EXPECT_FALSE(stats->Load(0, nullptr));
}

TEST_F(StatsTest, EveryUnreadableFileIsKeptUnderANameOfItsOwn)
{
    // Eleven files of unknown versions, each met when a game is added, and
    // every one of them still there afterwards.
    std::vector<Bytes> files;
    for (int i = 0; i < 11; i++)
    {
        // Steps of a sixteenth are exact in a float. The versions run from 2.0 to 2.625, so none
        // is one the game reads, and each file differs from the others.
        Bytes unknown = Header(2.0f + (float)i / 16);
        Append(unknown, Record(1 + i, 121, 70 + i, 8));
        files.push_back(unknown);
        Write("Ann.sta", unknown);
        // Without this the mark from the round before would keep the new game out.
        gen->StatsMark = 0;
        FinishGame();
        // The game starts a fresh file holding only its own record, and the unknown one has been
        // set aside.
        ASSERT_EQ(Read("Ann.sta").size(), 16u + 304u) << i;
    }
    EXPECT_EQ(Read("Ann.sta.bad"), files[0]);
    // The first copy has no number and the second is called .bad2, so files[1] is in .bad2 and
    // files[10] in .bad11.
    for (int i = 1; i < 11; i++)
        EXPECT_EQ(Read("Ann.sta.bad" + std::to_string(i + 1)), files[i]) << i;

    // A bad record sets the file aside beside all of them too.
    Bytes bad = Header(3.0f);
    Append(bad, Record(13, 121, 60, 10));
    Write("Ann.sta", bad);
    EXPECT_TRUE(stats->Load(0, nullptr));
    // The .bad name and the numbers 2 to 11 are taken, so this copy gets 12.
    EXPECT_EQ(Read("Ann.sta.bad12"), bad);
}

TEST_F(StatsTest, AnOldFileMetWhenAddingIsConvertedBeforeTheNewRecord)
{
    Bytes file = Header(1.5f);
    Append(file, Record(3, 121, 80, 9, true));
    Write("Ann.sta", file);
    FinishGame();
    // Both records must have the new size. A 304-byte record put after a 184-byte one could not be
    // read back, hence the conversion first.
    ASSERT_EQ(Read("Ann.sta").size(), 16u + 2 * 304u);
    ASSERT_TRUE(stats->Load(0, nullptr));
    EXPECT_EQ(stats->GetStatsGame(0, 1)->OppScore, 80);
    EXPECT_EQ(stats->GetStatsGame(1, 1)->OppScore, 95);
}

TEST_F(StatsTest, OpponentsAreListedFromThePlayersFiles)
{
    // The files hold a header and no games, because the list of opponents is made from the file
    // names.
    Bytes empty = Header(3.0f);
    for (const char* f : {"Ann.sta", "Ann_12_ab_cd.sta", "Ann_7_Bob.STA", "Annie_3_x.sta", "Ann_4_y.txt", "Bob_5_z.sta",
                          "Ann_6_.sta", "Ann_x_q.sta", "Ann_9_a-name-longer-than-twenty.sta"})
        Write(f, empty);

    EXPECT_EQ(stats->GetNumOpps(), 0);
    EXPECT_TRUE(EngLogHasError("Opps are not loaded."));
    EXPECT_STREQ(stats->GetOppName(0), "?");

    ASSERT_TRUE(stats->LoadOpps());
    // Left out are the files of Annie and Bob, the wrong ending, the missing name and the id that
    // is not a number. The ending is matched without regard to case, so Ann_7_Bob.STA counts.
    ASSERT_EQ(stats->GetNumOpps(), 4);
    EXPECT_STREQ(stats->GetOppName(0), "Computer");
    EXPECT_EQ(stats->GetOppID(0), 0u);
    // The listing is sorted by file name.
    EXPECT_STREQ(stats->GetOppName(1), "cd");
    // The names are compared as text, so 12 comes before 7. The opponent's name is what follows
    // the last underscore, which is why ab_cd gives "cd".
    EXPECT_EQ(stats->GetOppID(1), 12u);
    EXPECT_STREQ(stats->GetOppName(2), "Bob");
    EXPECT_EQ(stats->GetOppID(2), 7u);
    EXPECT_STREQ(stats->GetOppName(3), "a-name-longer-than-t");
    EXPECT_STREQ(stats->GetOppName(4), "?");
    EXPECT_STREQ(stats->GetOppName(-1), "?");
    // A bad number gives id 0, which is also the computer's, so only the log tells them apart.
    EXPECT_EQ(stats->GetOppID(4), 0u);
    EXPECT_TRUE(EngLogHasError("Bad opp num 4"));

    // Id and name must both match: "Bo" does not find Bob, and below, 13 with "cd" finds nobody.
    EXPECT_EQ(stats->GetOppNum(7, "Bob"), 2);
    EXPECT_EQ(stats->GetOppNum(0, nullptr), 0);
    EXPECT_EQ(stats->GetOppNum(7, "Bo"), -1);
    EXPECT_TRUE(EngLogHasError("Could not find opp [7:Bo]"));
    EXPECT_TRUE(stats->DoesOppExist(12, "cd"));
    EXPECT_FALSE(stats->DoesOppExist(13, "cd"));

    // Loaded twice, the list is made again.
    Write("Ann_8_Eve.sta", empty);
    ASSERT_TRUE(stats->LoadOpps());
    // Five and not nine: the second load replaced the old entries instead of adding to them.
    EXPECT_EQ(stats->GetNumOpps(), 5);
    stats->FreeOpps();
    EXPECT_EQ(stats->GetNumOpps(), 0);
}

TEST_F(StatsTest, AnOpponentsNameNeverLeadsOutOfTheUsersFolder)
{
    const struct
    {
        // Slashes, control characters and the underscore turn into dashes, the underscore because
        // it separates the parts of a file name. Names are cut to 20 characters, and a name made
        // only of dots is refused.
        const char* name;
        const char* file; // nullptr: refused
    } cases[] = {
        {"Bob", "Bob"},
        {"../x", "..-x"},
        {"..\\..\\x", "..-..-x"},
        {"a\nb\tc\x7f_d", "a-b-c--d"},
        {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrst"},
        {"..", nullptr},
        {"...", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        char out[STATS_OPP_NAME_LENGTH + 1];
        EXPECT_EQ(StatsMakeOppFileName(c.name, out), c.file != nullptr) << (c.name ? c.name : "null");
        // A refusal also leaves an empty string in the buffer, so out can be read whatever was
        // returned.
        EXPECT_STREQ(out, c.file ? c.file : "");
    }

    gen->GameType = GAME_TYPE_NETWORK;
    gen->StatsMark = 0;
    vars->Scores[0] = 61;
    EXPECT_TRUE(stats->AddCurrentGame(5, "../x", 1, 0));
    EXPECT_EQ(Read("Ann_5_..-x.sta").size(), 320u);
    EXPECT_FALSE(Exists(users + "/../x.sta"));
    EXPECT_FALSE(Exists(users + "/Ann_5_../x.sta"));
    ASSERT_TRUE(stats->LoadOpps());
    // The name is looked up in its changed form, so the raw name still finds the opponent, and
    // Load below finds the same file.
    EXPECT_EQ(stats->GetOppNum(5, "../x"), 1);
    EXPECT_STREQ(stats->GetOppName(1), "..-x");
    ASSERT_TRUE(stats->Load(5, "../x"));
    EXPECT_EQ(stats->GetStatsGame(0, 1)->PlayerScore, 61);

    // A network game needs its opponent; a name of dots is refused.
    gen->StatsMark = 0;
    DebugResetMessages();
    // In a network game id 0 stands for no opponent, even though a name is given.
    EXPECT_FALSE(stats->AddCurrentGame(0, "x", 1, 0));
    EXPECT_TRUE(EngLogHasError("No opp specified"));
    EXPECT_FALSE(stats->AddCurrentGame(6, "...", 1, 0));
    // A refused game is not marked, so it can still be added later with a proper name.
    EXPECT_EQ(gen->StatsMark, 0);
    // Outside a network game an id without a name names no file.
    gen->GameType = GAME_TYPE_SINGLE;
    EXPECT_FALSE(stats->AddCurrentGame(6, nullptr, 1, 0));
    EXPECT_TRUE(EngLogHasError("Invalid opp id 6"));
}

TEST_F(StatsTest, WithoutAPlayerNoFileIsNamed)
{
    game.GetUser()->Unload();
    EXPECT_EQ(stats->GetFilename(0, nullptr), nullptr);
    EXPECT_TRUE(EngLogHasError("User not loaded"));
    // The game can still end without a player; it writes no file and leaves the mark at 0.
    FinishGame();
    EXPECT_FALSE(Exists(PathOf("Ann.sta")));
    EXPECT_EQ(gen->StatsMark, 0);
}

TEST_F(StatsTest, DeletingAnotherPlayerRemovesTheirFilesAndKeepsTheLoadedName)
{
    _UserInfo* info = game.GetUserInfo();
    // The loaded player is now Bob, so deleting Ann means deleting somebody else's files.
    EngSafeStrcpy(info->Name, "Bob", sizeof(info->Name));
    Bytes empty = Header(3.0f);
    // Bob_4_Ann.sta is Bob's record against an opponent named Ann. It has to stay, as the files go
    // by the name in front.
    for (const char* f : {"Ann.sta", "Ann_12_ab_cd.sta", "Ann_3_z.sta", "Bob.sta", "Bob_4_Ann.sta"})
        Write(f, empty);
    std::string saved = Unix(PrefFolderGetSubFolder("SavedGames", 1));
    std::ofstream(saved + "/Ann.dat") << "saved";
    std::ofstream(saved + "/Bob.dat") << "saved";

    GameDeleteUserFiles(&game, info, "Ann", 0);
    // The loaded name must be the same after the call, whatever the deletion does with it on the
    // way.
    EXPECT_STREQ(info->Name, "Bob");
    EXPECT_FALSE(Exists(PathOf("Ann.sta")));
    EXPECT_FALSE(Exists(PathOf("Ann_12_ab_cd.sta")));
    EXPECT_FALSE(Exists(PathOf("Ann_3_z.sta")));
    EXPECT_FALSE(Exists(saved + "/Ann.dat"));
    EXPECT_TRUE(Exists(PathOf("Bob.sta")));
    EXPECT_TRUE(Exists(PathOf("Bob_4_Ann.sta")));
    EXPECT_TRUE(Exists(saved + "/Bob.dat"));

    // Keeping the statistics removes only the saved game; no name does nothing.
    Write("Ann.sta", empty);
    std::ofstream(saved + "/Ann.dat") << "saved";
    // The last argument keeps the statistics when it is 1; the saved game goes either way.
    GameDeleteUserFiles(&game, info, "Ann", 1);
    EXPECT_TRUE(Exists(PathOf("Ann.sta")));
    EXPECT_FALSE(Exists(saved + "/Ann.dat"));
    GameDeleteUserFiles(&game, info, "", 0);
    GameDeleteUserFiles(&game, info, nullptr, 0);
    EXPECT_TRUE(Exists(PathOf("Ann.sta")));

    // The loaded player's own statistics, unless kept.
    GameDeleteUserStats(&game, info, 1);
    EXPECT_TRUE(Exists(PathOf("Bob.sta")));
    // This call works on the loaded player, so Bob's files go, opponents included, and Ann's
    // stays.
    GameDeleteUserStats(&game, info, 0);
    EXPECT_FALSE(Exists(PathOf("Bob.sta")));
    EXPECT_FALSE(Exists(PathOf("Bob_4_Ann.sta")));
    EXPECT_TRUE(Exists(PathOf("Ann.sta")));
}
} // namespace
