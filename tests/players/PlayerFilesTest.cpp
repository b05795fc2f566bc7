// A player's files as a whole: renaming them to a set-up account's name when
// the player is saved, deleting or resetting a player, the player's photo,
// and making or updating a player from a network sign-in.
#include <gtest/gtest.h>

#include <lodepng.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Account.h"
#include "EngDebug.h"
#include "EngEncryption.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "Game.h"
#include "PrefFolder.h"
#include "Program.h"
#include "ScopedEnv.h"
#include "Stats.h"
#include "UserClass.h"
#include "UserHooks.h"
#include "UsersControl.h"

namespace
{
// Both names begin like one of Anna's files, so a match on a bare prefix would take them too. The
// tests treat them differently: a rename carries Anna_3_Bob.sta along and leaves Ann.B.usr, while
// deleting Anna leaves both.
const char* const k_others[] = {"Ann.B.usr", "Anna_3_Bob.sta"};

// Gives each test its own data folder, log and key, so player files are real files on disk and no
// test sees another's. Tests lay files down with Touch or LayDownAnna, act through UserClass or
// the User functions, then look at the folder itself through Exists and Read.
class PlayerFilesTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/cribbage-playerfiles-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        // The variable must be in place before PrefFolderSetup runs, or the folders could be
        // worked out from the real home folder.
        data_env = std::make_unique<ScopedEnv>("XDG_DATA_HOME", home.c_str());
        PrefFolderResetForTests();
        PrefFolderSetup("Cribbage Test", 0, nullptr);
        ASSERT_TRUE(EngEncryptionInit("players-key"));
        // The folder's path may hold backslashes, which stat and the file streams take on Linux as
        // part of a name and not as separators.
        users = PrefFolderGetSubFolder("Users", 1);
        for (char& c : users)
            if (c == '\\') c = '/';
    }
    void TearDown() override
    {
        // Hooks and module settings outlive a test body. The delete test's settings point at a
        // DeletedCall on its own stack, which is gone by now, so they are dropped before anything
        // else is torn down.
        UserSetHooks(nullptr);
        ModulesShutdown();
        PrefFolderResetForTests();
        DebugResetForTests();
        EXPECT_EQ(system(("rm -rf '" + home + "'").c_str()), 0);
    }
    std::string Path(const std::string& file) { return users + "/" + file; }
    // An existing file is replaced, because an output stream opened this way truncates. Tests
    // write a file's own name into it, so that its text still tells where it came from after a
    // move.
    void Touch(const std::string& file, const std::string& text = "x")
    {
        std::ofstream(Path(file), std::ios::binary) << text;
    }
    bool Exists(const std::string& file)
    {
        struct stat st;
        return stat(Path(file).c_str(), &st) == 0;
    }
    // A missing file reads as an empty string, so comparing with a non-empty text also proves that
    // the file is there.
    std::string Read(const std::string& file)
    {
        std::ifstream in(Path(file), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Anna's saved player file, her other five files marked with their
    // names, and two files of others that share the start of her name.
    void LayDownAnna()
    {
        // The maker ends with this helper, so each test has to get Anna from disk. A failed ASSERT
        // in here leaves the helper alone, and the calling test goes on.
        UserClass maker(nullptr, "Cribbage", 0, 2);
        ASSERT_TRUE(maker.CreateNewUser("Anna", "GB", 0));
        ASSERT_TRUE(maker.Save(0));
        // Each marker holds its own file name: Anna.sta contains "Anna.sta". These are not valid
        // files of their kinds, which matters to tests that load the player.
        for (const char* extension : {"png", "sta", "cha", "acc", "acr"})
            Touch(std::string("Anna.") + extension, std::string("Anna.") + extension);
        for (const char* other : k_others)
            Touch(other, other);
    }
    std::string home, users;
    std::unique_ptr<ScopedEnv> data_env;
};

// The rename is never asked for by name. The loaded player is Anna, her account is set up as Ben,
// and the save notices the difference and moves her files before the test looks at the folder.
TEST_F(PlayerFilesTest, ASaveMovesThePlayerToItsSetUpAccountsName)
{
    LayDownAnna();
    UserClass user(nullptr, "Cribbage", 0, 2);
    ASSERT_TRUE(user.LoadUser("Anna", 0, nullptr, nullptr));
    // The ".acc" laid down is no account file: the load deleted it.
    EXPECT_FALSE(Exists("Anna.acc"));
    // Put back so that the rename finds a file with this extension to move, like the other five.
    Touch("Anna.acc", "Anna.acc");
    ASSERT_TRUE(
        user.GetAccount()->SetupFromNetworkAccount(ACCOUNT_TYPE_OWN, "Ben", "", nullptr, "ben@example.org", "DE", 1));
    ASSERT_TRUE(user.Save(0));

    // The account file is checked for presence only, not for its marker text. The load of Ben
    // further down needs a real account in it, so the marker cannot still be there.
    for (const char* extension : {"usr", "png", "sta", "cha", "acc", "acr"})
    {
        EXPECT_FALSE(Exists(std::string("Anna.") + extension)) << extension;
        EXPECT_TRUE(Exists(std::string("Ben.") + extension)) << extension;
    }
    // The old marker under the new name shows that the file was moved and not written afresh.
    EXPECT_EQ(Read("Ben.sta"), "Anna.sta");
    EXPECT_EQ(Read("Ben.png"), "Anna.png");
    // Her statistics against a network opponent are hers too; another
    // player's file stays.
    EXPECT_EQ(Read("Ben_3_Bob.sta"), "Anna_3_Bob.sta");
    EXPECT_FALSE(Exists("Anna_3_Bob.sta"));
    EXPECT_EQ(Read("Ann.B.usr"), "Ann.B.usr");
    EXPECT_STREQ(user.GetInfo()->Name, "Ben");
    EXPECT_STREQ(user.GetInfo()->CountryCode, "DE");

    // A second object knows nothing of the first one's memory, so what it reports about the
    // account comes from Ben's files.
    UserClass again(nullptr, "Cribbage", 0, 2);
    ASSERT_TRUE(again.LoadUser("Ben", 0, nullptr, nullptr));
    ASSERT_TRUE(again.GetAccount()->IsSetup());
    EXPECT_STREQ(again.GetAccount()->GetUserNameA(), "Ben");
}

TEST_F(PlayerFilesTest, AnAccountNameNoPlayerMayHaveLeavesThePlayerAsSheWas)
{
    // Three ways for a name to be unfit: a slash would split the path, an underscore is what
    // separates the parts of names such as Anna_3_Bob.sta, and 25 characters do not fit a 20-byte
    // name field. Anna is laid down again for each, since loading and saving change her files.
    for (const std::string& name : {std::string("B/en"), std::string("B_en"), std::string(25, 'b')})
    {
        LayDownAnna();
        UserClass user(nullptr, "Cribbage", 0, 2);
        ASSERT_TRUE(user.LoadUser("Anna", 0, nullptr, nullptr));
        // The result is deliberately not asserted: whatever the account makes of the name, the
        // test is about the save that follows.
        user.GetAccount()->SetupFromNetworkAccount(ACCOUNT_TYPE_OWN, name.c_str(), "", nullptr, "b@example.org", "DE",
                                                   1);
        // A name that cannot be used does not fail the save. The player is stored under her old
        // name.
        EXPECT_TRUE(user.Save(0)) << name;
        EXPECT_STREQ(user.GetInfo()->Name, "Anna") << name;
        // The account says DE, yet the country stays GB: name and country are taken over together
        // or not at all.
        EXPECT_STREQ(user.GetInfo()->CountryCode, "GB") << name;
        EXPECT_TRUE(Exists("Anna.usr")) << name;
        EXPECT_EQ(Read("Anna.sta"), "Anna.sta") << name;
    }
}

// Checks that a rename is all or nothing across two folders: one file that cannot be moved must
// leave the others where they were, or put them back.
TEST_F(PlayerFilesTest, ARenameThatCannotMoveEveryFileMovesNone)
{
    LayDownAnna();
    Touch("Anna_Bob_GB_P.cmp", "match");
    // The saved game lies outside the Users folder, so undoing a half-done rename has to reach
    // this folder as well.
    std::string saved = PrefFolderGetSubFolder("SavedGames", 1);
    for (char& c : saved)
        if (c == '\\') c = '/';
    std::ofstream(saved + "/Anna.dat", std::ios::binary) << "game";
    // A stale statistics file of an earlier Ben that cannot be set aside.
    Touch("Ben.sta", "stale");
    // The old Ben.sta would be set aside under this name. A file cannot be renamed onto a
    // directory, and the file put inside keeps the directory from being removed as an empty one.
    ASSERT_EQ(mkdir(Path("Ben.sta.replaced").c_str(), 0755), 0);
    Touch("Ben.sta.replaced/keep", "x");

    EXPECT_FALSE(UserRenameUser("Anna", "Ben"));
    for (const char* extension : {"usr", "png", "sta", "cha", "acc", "acr"})
        EXPECT_TRUE(Exists(std::string("Anna.") + extension)) << extension;
    // "sta" is missing from this list because the stale Ben.sta is meant to be there. Its text is
    // checked next, to show that it is still the old file and not Anna's.
    for (const char* extension : {"usr", "png", "cha", "acc", "acr"})
        EXPECT_FALSE(Exists(std::string("Ben.") + extension)) << extension;
    EXPECT_EQ(Read("Ben.sta"), "stale");
    EXPECT_EQ(Read("Anna.sta"), "Anna.sta");
    EXPECT_EQ(Read("Anna_Bob_GB_P.cmp"), "match");
    EXPECT_EQ(Read("Anna_3_Bob.sta"), "Anna_3_Bob.sta");
    EXPECT_FALSE(Exists("Ben_Bob_GB_P.cmp"));
    std::ifstream game(saved + "/Anna.dat", std::ios::binary);
    EXPECT_TRUE(game.good());
    struct stat st;
    EXPECT_NE(stat((saved + "/Ben.dat").c_str(), &st), 0);

    // Once nothing stands in the way, everything moves, the saved game and
    // match included, and the stale file goes.
    ASSERT_EQ(system(("rm -rf '" + Path("Ben.sta.replaced") + "'").c_str()), 0);
    // The same call with the same files now succeeds, which also shows that the failed attempt
    // left nothing behind to block it.
    ASSERT_TRUE(UserRenameUser("Anna", "Ben"));
    EXPECT_EQ(Read("Ben.sta"), "Anna.sta");
    EXPECT_EQ(Read("Ben_Bob_GB_P.cmp"), "match");
    EXPECT_EQ(stat((saved + "/Ben.dat").c_str(), &st), 0);
    // A file set aside during the rename must not remain once the rename has succeeded.
    EXPECT_FALSE(Exists("Ben.sta.replaced"));
}

// What the deletion callback was told. The keep value starts at -1, which differs from the 0 and 1
// the test expects, so a callback that never ran cannot pass for one that did.
struct DeletedCall
{
    std::string name;
    int keep = -1;
    int calls = 0;
};

// The context is the DeletedCall whose address went into the settings. The name is copied into a
// string, so the record does not depend on how long the caller's pointer stays valid.
void RecordDeleted(const char* name, char keep, void* context)
{
    DeletedCall* call = (DeletedCall*)context;
    call->name = name;
    call->keep = keep;
    call->calls++;
}

const char* NoItemFile(int)
{
    return "";
}

TEST_F(PlayerFilesTest, DeletingAndResettingTouchOnlyThePlayersOwnFiles)
{
    DeletedCall call;
    // The braces value-initialise the settings, so members not set below do not hold leftover
    // stack contents.
    _ModulesSettings settings{};
    settings.PlayerDeletedCB = RecordDeleted;
    settings.PlayerDeletedContext = &call;
    ASSERT_TRUE(ModulesSetup(&settings, NoItemFile));

    LayDownAnna();
    // With 1 as the second argument only the player file goes. Her other five files stay, and the
    // callback receives the same 1.
    ASSERT_TRUE(UserDeleteUser("Anna", 1));
    EXPECT_FALSE(Exists("Anna.usr"));
    for (const char* extension : {"png", "sta", "cha", "acc", "acr"})
        EXPECT_TRUE(Exists(std::string("Anna.") + extension)) << extension;
    EXPECT_EQ(call.name, "Anna");
    EXPECT_EQ(call.keep, 1);

    // Brings back the player file removed above, so that the second deletion has a complete player
    // to work on.
    LayDownAnna();
    ASSERT_TRUE(UserDeleteUser("Anna", 0));
    for (const char* extension : {"usr", "png", "sta", "cha", "acc", "acr"})
        EXPECT_FALSE(Exists(std::string("Anna.") + extension)) << extension;
    for (const char* other : k_others)
        EXPECT_TRUE(Exists(other)) << other;
    EXPECT_EQ(call.keep, 0);
    EXPECT_EQ(call.calls, 2);

    // An unknown player is refused before the callback: the count stays at the 2 of the successful
    // deletions.
    EXPECT_FALSE(UserDeleteUser("Zoe", 0));
    EXPECT_TRUE(EngLogHasError("User <Zoe> does not exist."));
    EXPECT_EQ(call.calls, 2);
}

// "Ann" and "Ann.B" are separate players although "Ann.B.usr" starts with "Ann.", so the rename
// must match the whole name and a known extension, not just what comes before the first dot.
TEST_F(PlayerFilesTest, RenamingRefusesClashesAndLeavesOtherPlayersFiles)
{
    UserClass maker(nullptr, "Cribbage", 0, 2);
    for (const char* name : {"Ann", "Ann.B", "Dan"})
    {
        ASSERT_TRUE(maker.CreateNewUser(name, "GB", 0));
        ASSERT_TRUE(maker.Save(0));
    }
    Touch("Ann.png");

    struct
    {
        const char* from;
        const char* to;
        const char* error;
    } refused[] = {
        {"Ann", "Ann", "Names are the same."},
        {"Eve", "Cat", "Old user <Eve> does not exist."},
        {"Ann", "Dan", "New user <Dan> exists."},
    };
    // The log is not cleared between the cases. That is sound because the three messages differ,
    // so one case cannot pass on another's message.
    for (const auto& c : refused)
    {
        EXPECT_FALSE(UserRenameUser(c.from, c.to)) << c.error;
        EXPECT_TRUE(EngLogHasError(c.error)) << c.error;
    }
    EXPECT_FALSE(UserRenameUser("", "Cat"));

    // Ann was the old name in two refused calls, so this success also shows that they left her
    // files usable.
    ASSERT_TRUE(UserRenameUser("Ann", "Cat"));
    EXPECT_TRUE(Exists("Cat.usr"));
    EXPECT_TRUE(Exists("Cat.png"));
    EXPECT_FALSE(Exists("Ann.usr"));
    EXPECT_TRUE(Exists("Ann.B.usr"));
    // Moving a player onto a name that continues its own takes nothing twice.
    ASSERT_TRUE(UserRenameUser("Cat", "Cat.B"));
    EXPECT_TRUE(Exists("Cat.B.usr"));
    EXPECT_TRUE(Exists("Cat.B.png"));
    // Cat.usr becomes Cat.B.usr, which again begins with "Cat.". A scan that met it a second time
    // would turn it into Cat.B.B.usr.
    EXPECT_FALSE(Exists("Cat.B.B.usr"));
}

TEST_F(PlayerFilesTest, ThePhotoBecomesThePlayersPngAndTheAccountsAvatarKind)
{
    UserClass user(nullptr, "Cribbage", 0, 2);
    EXPECT_FALSE(user.UpdatePhotoFromFile(nullptr)); // no player
    ASSERT_TRUE(user.CreateNewUser("Anna", "GB", 0));

    // A 2 x 1 picture: one red pixel, one half-transparent blue.
    const unsigned char pixels[] = {255, 0, 0, 255, 0, 0, 255, 128};
    const std::string picture = home + "/photo.png";
    // Four bytes a pixel make 2 x 1 x 4 = 8 bytes. lodepng returns 0 for success and an error
    // number otherwise.
    ASSERT_EQ(lodepng_encode32_file(picture.c_str(), pixels, 2, 1), 0u);
    ASSERT_TRUE(user.UpdatePhotoFromFile(picture.c_str()));
    unsigned char* decoded = nullptr;
    unsigned width = 0, height = 0;
    ASSERT_EQ(lodepng_decode32_file(&decoded, &width, &height, Path("Anna.png").c_str()), 0u);
    EXPECT_EQ(width, 2u);
    EXPECT_EQ(height, 1u);
    // All eight bytes are compared, so the half-transparent pixel must keep both its colour and
    // its alpha of 128.
    EXPECT_EQ(std::vector<unsigned char>(decoded, decoded + 8), std::vector<unsigned char>(pixels, pixels + 8));
    // lodepng allocates the decoded picture and leaves it to the caller to free.
    free(decoded);
    EXPECT_STREQ(user.GetAccount()->GetDetails()->AvatarExtension, "png");

    // A file that is no picture keeps the photo there and empties the kind.
    Touch("not-a-picture.txt", "hello");
    EXPECT_TRUE(user.UpdatePhotoFromFile(Path("not-a-picture.txt").c_str()));
    EXPECT_TRUE(EngLogHasError("Could not get png data."));
    EXPECT_TRUE(Exists("Anna.png"));
    EXPECT_STREQ(user.GetAccount()->GetDetails()->AvatarExtension, "");

    // The step before emptied the kind. Without setting it again, the last check would pass even
    // if the call below did not touch it.
    user.GetAccount()->SetAvatarExtension("png");
    // An empty path is a request to remove the photo, unlike the unreadable file above, which left
    // Anna.png in place.
    EXPECT_TRUE(user.UpdatePhotoFromFile(""));
    EXPECT_FALSE(Exists("Anna.png"));
    EXPECT_STREQ(user.GetAccount()->GetDetails()->AvatarExtension, "");
}

// The sign-in's hand-over needs the running game: its player, its toolkit.
class NetworkAccountTest : public PlayerFilesTest
{
  protected:
    void SetUp() override
    {
        // The folders, the key and the fresh log come first, since the program and game built
        // below may already use them.
        PlayerFilesTest::SetUp();
        EngMainResetForTests();
        program = std::make_unique<Program>();
        game = std::make_unique<Game>(program.get(), nullptr, -1);
    }
    void TearDown() override
    {
        // The game was given a plain pointer to the program, so it has to go first. The base class
        // removes the folder last, when no object is left that could still write there.
        game.reset();
        program.reset();
        EngMainResetForTests();
        PlayerFilesTest::TearDown();
    }
    // A statistics file the game reads as one without games.
    static std::string EmptyStats()
    {
        EngUInt8 header[STATS_HEADER_SIZE];
        StatsWriteHeader(STATS_VERSION, header);
        // The length is given explicitly because the header is binary and may hold zero bytes, at
        // which a plain C string would end.
        return std::string((const char*)header, sizeof(header));
    }
    // Fixes what the tests share, country DE included, and leaves open what they vary: the new
    // name, the old name and the photo.
    bool SignIn(const char* new_name, const char* old_name, const char* photo)
    {
        return UserCreateOrUpdateUserFromNetworkAccount(game.get(), new_name, old_name, ACCOUNT_TYPE_OWN, "hash",
                                                        nullptr, "ben@example.org", "DE", photo, 1);
    }
    std::unique_ptr<Program> program;
    std::unique_ptr<Game> game;
};

TEST_F(NetworkAccountTest, ANewNameThatIsAnotherPlayersIsRefused)
{
    LayDownAnna();
    UserClass maker(nullptr, "Cribbage", 0, 2);
    ASSERT_TRUE(maker.CreateNewUser("Ben", "FR", 0));
    ASSERT_TRUE(maker.Save(0));
    // The refusal has to come before any change: the game's player stays unloaded and Anna keeps
    // her photo, although an empty photo path would remove it in a sign-in that succeeds.
    EXPECT_FALSE(SignIn("Ben", "Anna", ""));
    EXPECT_FALSE(game->GetUser()->IsLoaded());
    EXPECT_TRUE(Exists("Anna.usr"));
    EXPECT_TRUE(Exists("Anna.png"));
}

TEST_F(NetworkAccountTest, AReadablePlayerIsUpdatedAndKeepsItsStatistics)
{
    LayDownAnna();
    // Replaces the marker text with a file the game can read, so that the comparison under Ben's
    // name shows the statistics survived both the load and the rename.
    Touch("Anna.sta", EmptyStats());
    ASSERT_TRUE(SignIn("Ben", "Anna", nullptr));
    UserClass* user = game->GetUser();
    ASSERT_TRUE(user->IsLoaded());
    EXPECT_STREQ(user->GetInfo()->Name, "Ben");
    EXPECT_STREQ(user->GetInfo()->CountryCode, "DE");
    EXPECT_TRUE(user->GetAccount()->IsSetupAndVerified());
    EXPECT_EQ(Read("Ben.sta"), EmptyStats());
    EXPECT_FALSE(Exists("Anna.usr"));
    EXPECT_FALSE(Exists("Ben.png")); // no photo given: the old one removed
}

TEST_F(NetworkAccountTest, NothingReadableMakesANewPlayerInPlaceOfTheBrokenFile)
{
    Touch("Ben.usr", "broken");
    Touch("Ben.sta", EmptyStats());
    Touch("Ben.cha", "Ben.cha");
    Touch("Ben.png", "Ben.png");
    // There is no old name and Ben.usr cannot be read, so a new player is made. Ben's statistics
    // are still taken over, while the photo goes because none was given.
    ASSERT_TRUE(SignIn("Ben", "", ""));
    UserClass* user = game->GetUser();
    ASSERT_TRUE(user->IsLoaded());
    EXPECT_STREQ(user->GetInfo()->CountryCode, "DE");
    EXPECT_EQ(Read("Ben.sta"), EmptyStats());
    // The new player takes the old challenges file: this one is no
    // challenges file at all, so the loaded player's challenges drop it.
    EXPECT_FALSE(Exists("Ben.cha"));
    EXPECT_FALSE(Exists("Ben.png"));
    // A look in check-only mode by a separate object shows that the broken text was replaced by a
    // proper player file.
    UserClass peek(nullptr, nullptr, 0, 2);
    EXPECT_TRUE(peek.LoadUser("Ben", 1, nullptr, nullptr));
}
} // namespace

namespace
{
TEST_F(NetworkAccountTest, ConnectingSavesAndUnloadsThePlayerBeforeTheAccountScreens)
{
    UserClass* user = game->GetUser();
    EXPECT_FALSE(user->ConnectToOnlineAccount()); // no player
    ASSERT_TRUE(user->CreateNewUser("Anna", "GB", 0));
    // The account screens are not there to go to: logged, refused.
    EXPECT_FALSE(user->ConnectToOnlineAccount());
    EXPECT_TRUE(EngLogHasError("No account screens to set up <Anna>"));
    // The test never saves Anna itself, so her file can only come from the refused call: it saves
    // and unloads first, and finds out afterwards that there are no screens to go to.
    EXPECT_FALSE(user->IsLoaded());
    EXPECT_TRUE(Exists("Anna.usr"));
    EXPECT_FALSE(UserConnectToOnlineAccount(nullptr, "Anna"));
}
} // namespace
