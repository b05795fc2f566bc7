// The player's account: its stored records at their offsets, the enciphered
// details and ratings files and what a damaged one leaves, the rating
// entries, the sign-in and sign-out, and the checks of typed texts.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Account.h"
#include "EngBytes.h"
#include "EngDebug.h"
#include "EngEncryption.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "Game.h"
#include "Mp.h"
#include "MpSystem.h"
#include "NetworkControl.h"
#include "NetworkGame.h"
#include "PrefFolder.h"
#include "Program.h"
#include "ScopedEnv.h"
#include "UserClass.h"

namespace
{
typedef std::vector<EngUInt8> Bytes;

class AccountTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        Account_SetupGlobals(1, 1, 0, 1, 2);
        char pattern[] = "/tmp/cribbage-account-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        data_env = std::make_unique<ScopedEnv>("XDG_DATA_HOME", home.c_str());
        PrefFolderResetForTests();
        PrefFolderSetup("Cribbage Test", 0, nullptr);
        ASSERT_TRUE(EngEncryptionInit("account-key"));
        users = PrefFolderGetSubFolder("Users", 1);
        for (char& c : users)
            if (c == '\\') c = '/';
    }
    void TearDown() override
    {
        PrefFolderResetForTests();
        DebugResetForTests();
        EXPECT_EQ(system(("rm -rf '" + home + "'").c_str()), 0);
    }
    std::string Path(const std::string& file) { return users + "/" + file; }
    Bytes Read(const std::string& file)
    {
        std::ifstream in(Path(file), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void Write(const std::string& file, const Bytes& bytes)
    {
        std::ofstream(Path(file), std::ios::binary | std::ios::trunc)
            .write((const char*)bytes.data(), (std::streamsize)bytes.size());
    }
    bool Exists(const std::string& file)
    {
        struct stat st;
        return stat(Path(file).c_str(), &st) == 0;
    }
    // One enciphered block as the files hold it.
    static Bytes Block(const Bytes& plain)
    {
        void* block = EngEncryptionEncrypt(plain.data(), (EngUInt32)plain.size());
        Bytes out((EngUInt8*)block, (EngUInt8*)block + plain.size() + ENG_ENCRYPTION_IV_SIZE);
        EngFree(block, 0, "test");
        return out;
    }
    static Bytes Int(EngInt32 value)
    {
        Bytes bytes(4);
        EngBytesPutInt32(bytes.data(), 0, value);
        return bytes;
    }
    static Bytes RatingImage(const char* room, EngInt8 type, EngUInt32 game_count = 0)
    {
        _AccountRating* rating = new _AccountRating();
        strcpy(rating->RoomName, room);
        rating->GameType = type;
        Bytes image(ACCOUNT_RATING_SIZE);
        AccountRatingWrite(rating, image.data());
        EngBytesPutUInt32(image.data(), 84, game_count);
        delete rating;
        return image;
    }
    static void SignIn(Account* account)
    {
        ASSERT_TRUE(account->SetupFromNetworkAccount(ACCOUNT_TYPE_GOOGLE, "Ben", "0123456789abcdef", "12345",
                                                     "ben@example.org", "DE", 1));
    }
    std::string home, users;
    std::unique_ptr<ScopedEnv> data_env;
};

TEST_F(AccountTest, TheDetailsFileHoldsEachFieldAtItsOffset)
{
    Account account(nullptr, "Cribbage");
    SignIn(&account);
    account.GetDetails()->AvatarBlendType = -2;
    account.GetDetails()->ProgramRecorded = 1;
    account.SetAvatarExtension("png");
    // An older file open to everyone does not pass its permissions on.
    Write("Anna.acc", Bytes(3));
    ASSERT_EQ(chmod(Path("Anna.acc").c_str(), 0644), 0);
    ASSERT_TRUE(account.SaveToUserFile("Anna"));

    const Bytes file = Read("Anna.acc");
    ASSERT_EQ(file.size(), 352u);
    struct stat st;
    ASSERT_EQ(stat(Path("Anna.acc").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    Bytes plain = file;
    plain.push_back(0);
    ASSERT_TRUE(EngEncryptionDecrypt(plain.data(), ACCOUNT_DETAILS_SIZE));
    const EngUInt8* b = plain.data();
    EXPECT_EQ(EngBytesGetUInt32(b, 0), 100u);
    EXPECT_STREQ((const char*)b + 4, "Ben");
    EXPECT_STREQ((const char*)b + 24, "0123456789abcdef");
    EXPECT_STREQ((const char*)b + 73, "G_12345");
    EXPECT_EQ(b[95], 1);
    EXPECT_EQ(b[96], 1);
    EXPECT_STREQ((const char*)b + 97, "ben@example.org");
    EXPECT_STREQ((const char*)b + 197, "DE");
    EXPECT_STREQ((const char*)b + 200, "png");
    EXPECT_EQ((EngInt8)b[205], -2);
    EXPECT_EQ(b[270], ACCOUNT_TYPE_GOOGLE);
    EXPECT_EQ(b[271], 1);
    for (int i = 206; i < 270; i++)
        EXPECT_EQ(b[i], 0) << i;
    for (int i = 272; i < 336; i++)
        EXPECT_EQ(b[i], 0) << i;

    Account read(nullptr, "Cribbage");
    ASSERT_TRUE(read.LoadFromUserFileIfExists("Anna"));
    EXPECT_TRUE(read.IsSetupAndVerified());
    EXPECT_STREQ(read.GetUserNameA(), "Ben");
    EXPECT_STREQ(read.GetDetails()->Email, "ben@example.org");
    EXPECT_STREQ(read.GetDetails()->SocialId, "G_12345");
    EXPECT_EQ(read.GetAvatarBlendType(), -2);
    EXPECT_STREQ(read.GetAvatarFilename(), "Ben.png");
    EXPECT_EQ(read.GetNumRatings(), 0); // the ".acr" held no entries
}

TEST_F(AccountTest, ARatingEntryHoldsItsGamesAtTheirOffsetsAndBadCountsAreRefused)
{
    _AccountRating* rating = new _AccountRating();
    strcpy(rating->RoomName, "Lobby");
    rating->GameType = 2;
    rating->GamesPlayed = 7;
    rating->GamesWon = 4;
    rating->GamesLost = 2;
    rating->Level = 1234;
    rating->NeedsRefresh = 1;
    rating->GameCount = 2;
    rating->Games[1].PlayerCount = 3;
    strcpy(rating->Games[1].Players[2].Name, "Cat");
    rating->Games[1].Players[2].Score = -5;
    rating->Games[1].Players[2].Flagged = 1;
    rating->Games[1].Players[2].IsLocal = 1;
    rating->Games[1].Players[2].FirstUnflaggedScore = 1;
    rating->Games[1].Players[2].LastUnflaggedScore = 1;
    strcpy(rating->Games[1].Date, "2026-12-15");
    rating->Games[0].PlayerCount = 1;
    Bytes image(ACCOUNT_RATING_SIZE);
    AccountRatingWrite(rating, image.data());
    const EngUInt8* b = image.data();
    EXPECT_STREQ((const char*)b, "Lobby");
    EXPECT_EQ(b[64], 2);
    EXPECT_EQ(EngBytesGetUInt32(b, 68), 7u);
    EXPECT_EQ(EngBytesGetUInt32(b, 72), 4u);
    EXPECT_EQ(EngBytesGetUInt32(b, 76), 2u);
    EXPECT_EQ(EngBytesGetUInt16(b, 80), 1234);
    EXPECT_EQ(b[82], 1);
    EXPECT_EQ(EngBytesGetUInt32(b, 84), 2u);
    const EngUInt8* game = b + 88 + 130;
    EXPECT_EQ(game[0], 3);
    const EngUInt8* player = game + 2 + 2 * 26;
    EXPECT_STREQ((const char*)player, "Cat");
    EXPECT_EQ(EngBytesGetInt16(player, 20), -5);
    EXPECT_EQ(player[22], 1);
    EXPECT_EQ(player[23], 1);
    EXPECT_EQ(player[24], 1);
    EXPECT_EQ(player[25], 1);
    EXPECT_STREQ((const char*)game + 106, "2026-12-15");
    for (int i = 6588; i < 6652; i++)
        EXPECT_EQ(b[i], 0) << i;

    _AccountRating* read = new _AccountRating();
    ASSERT_TRUE(AccountRatingRead(image.data(), read));
    EXPECT_EQ(read->Level, 1234);
    EXPECT_EQ(read->Games[1].Players[2].Score, -5);

    struct
    {
        const char* what;
        int offset;
        int length;
        EngUInt8 value;
    } bad[] = {
        {"game count 51", 84, 1, 51},
        {"a valid game with no players", 88 + 130, 1, 0},
        {"a valid game with five players", 88 + 130, 1, 5},
        {"a room name without its end", 0, 64, 'x'},
        {"a player name without its end", 88 + 130 + 2 + 2 * 26, 20, 'x'},
        {"a date without its end", 88 + 130 + 106, 24, 'x'},
    };
    for (const auto& c : bad)
    {
        Bytes broken = image;
        memset(&broken[c.offset], c.value, c.length);
        EXPECT_FALSE(AccountRatingRead(broken.data(), read)) << c.what;
    }
    delete read;
    delete rating;
}

TEST_F(AccountTest, DamagedFilesAreDeletedAndLeaveNoAccount)
{
    Account maker(nullptr, "Cribbage");
    SignIn(&maker);
    maker.GetDetails()->Version = 0; // the save writes 100 again
    ASSERT_TRUE(maker.SaveToUserFile("Anna"));
    const Bytes good = Read("Anna.acc");

    Bytes version_99(ACCOUNT_DETAILS_SIZE);
    AccountDetailsWrite(maker.GetDetails(), version_99.data());
    EngBytesPutUInt32(version_99.data(), 0, 99);
    const Bytes cases[] = {Bytes(good.begin(), good.end() - 1), Block(version_99)};
    for (const Bytes& acc : cases)
    {
        DebugResetForTests();
        Write("Anna.acc", acc);
        Account account(nullptr, "Cribbage");
        EXPECT_FALSE(account.LoadFromUserFileIfExists("Anna"));
        EXPECT_FALSE(account.IsSetup());
        EXPECT_FALSE(Exists("Anna.acc"));
        EXPECT_TRUE(EngLogHasError("Deleting invalid account file."));
    }

    // An ".acc" without its ".acr" loads with no ratings.
    remove(Path("Anna.acr").c_str());
    Write("Anna.acc", good);
    {
        Account account(nullptr, "Cribbage");
        EXPECT_TRUE(account.LoadFromUserFileIfExists("Anna"));
        EXPECT_TRUE(account.IsSetup());
        EXPECT_EQ(account.GetNumRatings(), 0);
    }
    ASSERT_EQ(remove(Path("Anna.acc").c_str()), 0);

    // An ".acr" alone is not read.
    Write("Anna.acr", Block(Int(1000)));
    Account alone(nullptr, "Cribbage");
    EXPECT_FALSE(alone.LoadFromUserFileIfExists("Anna"));
    EXPECT_TRUE(Exists("Anna.acr"));

    struct
    {
        const char* what;
        Bytes acr;
        const char* error;
    } ratings[] = {
        {"more entries promised than held",
         []
         {
             Bytes acr = Block(Int(1000));
             for (const Bytes& part : {Block(Int(2)), Block(RatingImage("Lobby", 2))})
                 acr.insert(acr.end(), part.begin(), part.end());
             return acr;
         }(),
         "Rating 1 read problem."},
        {"another version", Block(Int(999)), "Version mismatch [999 != 1000]."},
        {"a negative count",
         []
         {
             Bytes acr = Block(Int(1000));
             Bytes count = Block(Int(-1));
             acr.insert(acr.end(), count.begin(), count.end());
             return acr;
         }(),
         "Num ratings read problem."},
        {"an entry of 51 games",
         []
         {
             Bytes acr = Block(Int(1000));
             for (const Bytes& part : {Block(Int(1)), Block(RatingImage("Lobby", 2, 51))})
                 acr.insert(acr.end(), part.begin(), part.end());
             return acr;
         }(),
         "Rating 0 read problem."},
    };
    for (const auto& c : ratings)
    {
        DebugResetForTests();
        Write("Anna.acc", good);
        Write("Anna.acr", c.acr);
        Account account(nullptr, "Cribbage");
        EXPECT_TRUE(account.LoadFromUserFileIfExists("Anna")) << c.what;
        EXPECT_TRUE(account.IsSetup()) << c.what;
        EXPECT_EQ(account.GetNumRatings(), 0) << c.what;
        EXPECT_FALSE(Exists("Anna.acr")) << c.what;
        EXPECT_TRUE(EngLogHasError(c.error)) << c.what;
    }
}

TEST_F(AccountTest, RatingsAreOnePerRoomAndTypeAndOnlySoundOnesAreSaved)
{
    Account account(nullptr, "Cribbage");
    SignIn(&account);
    ASSERT_TRUE(account.SetCurrentRoomAndGameType("Room", 1));
    ASSERT_TRUE(account.SetCurrentRoomAndGameType("Room", 1));
    EXPECT_EQ(account.GetNumRatings(), 1);
    ASSERT_TRUE(account.SetCurrentRoomAndGameType("room", 1));
    ASSERT_TRUE(account.SetCurrentRoomAndGameType("Room", 2));
    EXPECT_EQ(account.GetNumRatings(), 3);
    _AccountRating* current = account.GetCurrentRating(1);
    ASSERT_NE(current, nullptr);
    EXPECT_STREQ(current->RoomName, "Room");
    EXPECT_EQ(current->GameType, 2);
    EXPECT_EQ(current->NeedsRefresh, 1);
    EXPECT_EQ(current->GamesPlayed, 0u);
    EXPECT_FALSE(account.SetCurrentRoomAndGameType("Room", -1));
    EXPECT_EQ(account.GetCurrentRating(0), nullptr);

    int index = -2;
    _AccountRating* lower = account.GetRatingForRoomNameAndGameType("room", 1, &index, 1);
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(index, 1);
    lower->NeedsRefresh = 0;
    ASSERT_TRUE(account.NetworkGameHasBeenFinished("room", 1));
    EXPECT_EQ(lower->NeedsRefresh, 1);
    account.GetRating(0)->NeedsRefresh = -1; // marked broken: not saved

    ASSERT_TRUE(account.SaveToUserFile("Anna"));
    Account read(nullptr, "Cribbage");
    ASSERT_TRUE(read.LoadFromUserFileIfExists("Anna"));
    ASSERT_EQ(read.GetNumRatings(), 2);
    EXPECT_STREQ(read.GetRating(0)->RoomName, "room");
    EXPECT_EQ(read.GetRating(1)->GameType, 2);

    // A save that changes nothing replaces neither file (each keeps its
    // inode); a changed rating replaces the ratings alone.
    auto inode = [this](const char* file)
    {
        struct stat st;
        return stat(Path(file).c_str(), &st) == 0 ? st.st_ino : (ino_t)0;
    };
    const ino_t details = inode("Anna.acc"), ratings = inode("Anna.acr");
    ASSERT_TRUE(read.SaveToUserFile("Anna"));
    EXPECT_EQ(inode("Anna.acc"), details);
    EXPECT_EQ(inode("Anna.acr"), ratings);
    read.GetRating(1)->GamesWon++;
    ASSERT_TRUE(read.SaveToUserFile("Anna"));
    EXPECT_EQ(inode("Anna.acc"), details);
    EXPECT_NE(inode("Anna.acr"), ratings);
    Account again(nullptr, "Cribbage");
    ASSERT_TRUE(again.LoadFromUserFileIfExists("Anna"));
    EXPECT_EQ(again.GetRating(1)->GamesWon, read.GetRating(1)->GamesWon);
}

TEST_F(AccountTest, SigningInKeepsTheAvatarAndSigningOutLeavesTheRatingsAndClosesTheNetwork)
{
    EngMainResetForTests();
    {
        Program program;
        Game game(&program, nullptr, -1);
        UserClass* user = game.GetUser();
        ASSERT_TRUE(user->CreateNewUser("Anna", "GB", 0));
        Account* account = user->GetAccount();
        account->SetAvatarExtension("jpg");
        account->GetDetails()->AvatarBlendType = 3;
        SignIn(account);
        EXPECT_STREQ(account->GetDetails()->AvatarExtension, "jpg");
        EXPECT_EQ(account->GetAvatarBlendType(), 3);
        ASSERT_TRUE(account->SetCurrentRoomAndGameType("Lobby", 2));
        ASSERT_TRUE(user->SaveAccount());
        ASSERT_TRUE(Exists("Anna.acc"));
        ASSERT_TRUE(Exists("Anna.acr"));

        // A lobby control is open when the player signs out: it is closed.
        NetworkGame* network = game.GetNetworkGame();
        ASSERT_NE(network, nullptr);
        ASSERT_TRUE(network->Setup(MPS_GAME_TYPE_PRIVATE, "Back Room", 0)) << EngLogErrorRecords();
        ASSERT_NE(game.GetMp(1), nullptr);
        ASSERT_NE(game.GetMp()->GetNetworkControl(1), nullptr);

        const int ratings = account->GetNumRatings();
        account->RemoveFromComputer();
        EXPECT_EQ(game.GetMp()->GetNetworkControl(1), nullptr);
        EXPECT_EQ(game.GetMp()->GetMpPreGameControl(1), nullptr);
        EXPECT_FALSE(account->IsSetup());
        EXPECT_EQ(account->GetDetails()->Version, 0u);
        EXPECT_FALSE(Exists("Anna.acc"));
        EXPECT_TRUE(Exists("Anna.acr"));
        EXPECT_EQ(account->GetNumRatings(), ratings);
    }
    EngMainResetForTests();
}

TEST_F(AccountTest, TheAvatarsFileNameIsOnePlainFileOrNone)
{
    Account account(nullptr, "Cribbage");
    EXPECT_EQ(account.GetAvatarFilename(), nullptr); // not set up
    struct
    {
        const char* user;
        const char* extension;
        const char* name;
    } cases[] = {
        {"Ben", "png", "Ben.png"}, {"Ben", "jpeg", "Ben.jpeg"}, {"Ben", "", nullptr},   {"Ben", "p/g", nullptr},
        {"Ben", "p.g", nullptr},   {"B/en", "png", nullptr},    {"..", "png", nullptr},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(account.SetupFromNetworkAccount(ACCOUNT_TYPE_OWN, c.user, "", nullptr, "b@example.org", "DE", 1));
        account.SetAvatarExtension(c.extension);
        const char* name = account.GetAvatarFilename();
        if (c.name)
            EXPECT_STREQ(name, c.name) << c.user << "." << c.extension;
        else
            EXPECT_EQ(name, nullptr) << c.user << "." << c.extension;
    }
    EngInt8 blend = 7;
    EXPECT_EQ(Account_GetOverrideAvatarPath(&blend), nullptr);
    EXPECT_EQ(blend, 7);
    // A social identifier needs a social account kind.
    ASSERT_TRUE(account.SetupFromNetworkAccount(9, "Ben", "", "123", "b@example.org", "DE", 0));
    EXPECT_STREQ(account.GetDetails()->SocialId, "");
    EXPECT_TRUE(EngLogHasError("Unexpected account type 9."));
    EXPECT_FALSE(account.IsSetupAndVerified());
    EXPECT_FALSE(account.SetupFromNetworkAccount(ACCOUNT_TYPE_OWN, "Ben", "", nullptr, "", "DE", 1));
}

int g_fatal_calls = 0;
void RecordFatal(int)
{
    g_fatal_calls++;
}

TEST(AccountGlobalsTest, TheModuleSettingsComeBeforeAnyAccount)
{
    DebugResetForTests();
    DebugSetFatalHandlerForTests(RecordFatal);
    g_fatal_calls = 0;
    AccountStoreGlobals(nullptr);
    EXPECT_FALSE(Account_AreRatingsAvailable());
    EXPECT_FALSE(Account_AreNetGamesStored());
    EXPECT_EQ(EngLogErrorCount(), 2); // 'NSTP' twice
    {
        Account early(nullptr, "Cribbage");
        EXPECT_EQ(g_fatal_calls, 1);
        EXPECT_TRUE(EngLogHasError("Global variables not setup."));
    }
    // Rated game types must be above 0.
    DebugResetForTests();
    DebugSetFatalHandlerForTests(RecordFatal);
    Account_SetupGlobals(1, 1, 1, 1, 0);
    {
        Account none(nullptr, "Cribbage");
        EXPECT_EQ(g_fatal_calls, 2);
    }
    DebugResetForTests();
    DebugSetFatalHandlerForTests(RecordFatal);
    Account_SetupGlobals(1, 0, 1, 1, 2);
    EXPECT_FALSE(Account_AreRatingsAvailable());
    EXPECT_TRUE(Account_AreNetGamesStored());
    EXPECT_TRUE(MpSystemAreCasualGamesAvailable());
    Account_SetupGlobals(1, 1, 0, 1, 2);
    EXPECT_TRUE(Account_AreRatingsAvailable());
    EXPECT_FALSE(MpSystemAreCasualGamesAvailable());
    {
        Account made(nullptr, "Cribbage");
        EXPECT_EQ(g_fatal_calls, 2);
    }
    DebugSetFatalHandlerForTests(nullptr);
    DebugResetForTests();
}

TEST(AccountTextTest, TypedTextsAndAddresses)
{
    struct
    {
        const char* text;
        bool allowed;
    } texts[] = {
        {"a", true},   {"a b", true}, {"Ab1 c2", true}, {"", false},    {" ", false},
        {" a", false}, {"a ", false}, {"a.b", false},   {"a_b", false}, {"\xE9t\xE9", false},
    };
    for (const auto& c : texts)
        EXPECT_EQ(Account_IsTextAllowed(c.text), c.allowed) << "<" << c.text << ">";
    EXPECT_FALSE(Account_IsTextAllowed(nullptr));
    EXPECT_TRUE(Account_IsEmailValid("ben@example.org"));
    EXPECT_FALSE(Account_IsEmailValid((std::string(95, 'b') + "@example.org").c_str()));
}
} // namespace
