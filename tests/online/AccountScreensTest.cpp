// The account screens group and its choice and sign-in screens inside a game
// without a device: registration, what each screen keeps of its parameter,
// the checks of typed names and passwords, and a whole sign-in against the
// web service that leaves a loaded player with its account.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "Account.h"
#include "AccountAvatar.h"
#include "AccountScreens.h"
#include "CribScreens.h"
#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngFile.h"
#include "EngLogProbe.h"
#include "EngMemory.h"
#include "Game.h"
#include "HeadlessGame.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MainScreen.h"
#include "PopupTexts.h"
#include "PrefFolder.h"
#include "ScopedEnv.h"
#include "ToolServer.h"
#include "UserClass.h"
#include "Various.h"

namespace
{
// The fixture joins the test case to a game without a window. SetUp makes the home folder, then
// the game, then fetches the group under test; TearDown ends that game, so each test starts from
// its own.
class AccountScreensTest : public ::testing::Test, public HeadlessGame
{
  protected:
    void SetUp() override
    {
        // A fatal assertion inside a helper returns just from the helper. The wrapper checks for
        // that and leaves SetUp as well, so nothing below runs on a half-made home.
        ASSERT_NO_FATAL_FAILURE(MakeHome("cribbage-accscreens", "accounts-key"));
        users = PrefFolderGetSubFolder("Users", 1);
        // On a POSIX system a backslash is an ordinary character in a file name, so the path needs
        // forward slashes before stat can follow it.
        for (char& c : users)
            if (c == '\\') c = '/';
        ASSERT_NO_FATAL_FAILURE(MakeGame());
        // The main menu as it starts, its first-run question still open.
        screens->StartScreen(CRIB_SCREEN_MAIN, 1);
        group = screens->GetAccountScreens();
        ASSERT_NE(group, nullptr);
    }
    void TearDown() override { EndGame(); }
    // Takes a system path, with forward slashes. A folder counts as well as a file, and a stat
    // that fails for whatever reason reads as absent.
    bool Exists(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }
    // A button the screen does not have counts as not shown, so a false result covers both a
    // hidden and a missing button.
    bool Shown(ScreenLayoutController* screen, int member)
    {
        MWinButton* button = screen->GetButton(member);
        return button && button->IsShown();
    }
    // Asks whether the button can be pressed, which is separate from its being shown; a missing
    // button again gives false.
    bool Active(ScreenLayoutController* screen, int member)
    {
        MWinButton* button = screen->GetButton(member);
        return button && button->IsActive();
    }

    // The folder of the player files, such as Anna.usr and Ben.acc, without a slash at its end.
    std::string users;
    // Borrowed from the game's screens and not deleted here; use it just between SetUp and
    // EndGame.
    AccountScreens* group = nullptr;
};

TEST_F(AccountScreensTest, AllSevenAreRegisteredEvenAfterOneFails)
{
    const EngUInt32 ids[] = {ACCOUNT_SCREEN_NEW_SELECT, ACCOUNT_SCREEN_REGISTER, ACCOUNT_SCREEN_LOGIN,
                             ACCOUNT_SCREEN_FACEBOOK,   ACCOUNT_SCREEN_GOOGLE,   ACCOUNT_SCREEN_PROFILE,
                             ACCOUNT_SCREEN_RANKINGS};
    for (EngUInt32 id : ids)
        EXPECT_NE(nullptr, screens->GetRegistry()->GetScreenFromID(id, nullptr)) << std::hex << id;
    // Pins the identifier to its number, so a change to the constant fails here even though the
    // lookups above would still agree with each other.
    EXPECT_EQ(0x614E534Cu, (EngUInt32)ACCOUNT_SCREEN_NEW_SELECT);

    // A second group on a registry of its own whose first identifier is
    // taken: the other six are still registered, and it says so.
    mwin->ForgetScreens(screens);
    {
        MWinScreens* other = new MWinScreens(mwin, 0);
        AccNewSelCC squatter;
        // The squatter takes the first identifier before the second group is built, so that
        // exactly one of the group's seven registrations collides.
        ASSERT_TRUE(squatter.AddToScreens(other, ACCOUNT_SCREEN_NEW_SELECT));
        AccountScreens second(other);
        EXPECT_FALSE(second.AddAllToScreens(other));
        // All seven lookups succeed although one registration failed: six entries come from the
        // second group and the first one from the squatter.
        for (EngUInt32 id : ids)
            EXPECT_NE(nullptr, other->GetRegistry()->GetScreenFromID(id, nullptr)) << std::hex << id;
        // Comparing controller addresses tells whose entry it is. The sign-in belongs to the
        // second group, while the taken identifier still leads to the squatter, so a refused
        // registration does not replace the earlier one.
        EXPECT_EQ(other->GetRegistry()->GetScreenFromID(ACCOUNT_SCREEN_LOGIN, nullptr)->controller,
                  second.GetLoginCC());
        EXPECT_EQ(other->GetRegistry()->GetScreenFromID(ACCOUNT_SCREEN_NEW_SELECT, nullptr)->controller, &squatter);
        // Deleted by hand while the second group and the squatter still exist, so the registry
        // does not outlive the controllers it refers to. Those two are destroyed at the closing
        // brace.
        delete other;
    }
    // SetScreens takes the address of a pointer, hence the local copy. The window gets the game's
    // own screens back before TearDown ends the game.
    MWinScreens* own = screens;
    mwin->SetScreens(&own);
}

TEST_F(AccountScreensTest, TheChoiceKeepsOrForgetsThePlayerToConnect)
{
    AccNewSelCC* choice = group->GetNewSelCC();
    // The screen parameter is an untyped pointer, so the text is cast. It has 25 characters, more
    // than the screen keeps.
    screens->GotoScreen(ACCOUNT_SCREEN_NEW_SELECT, (void*)"A name of twenty-five cha");
    ASSERT_EQ((EngUInt32)ACCOUNT_SCREEN_NEW_SELECT, screens->GetCurrentScreen());
    // The first 19 of the 25 characters remain: the name is cut, not refused.
    EXPECT_STREQ(choice->GetPlayerName(), "A name of twenty-fi");
    // With a player waiting to be connected, the button for a new offline player is hidden, while
    // creating an account and signing in stay on offer.
    EXPECT_FALSE(Shown(choice, ACCNEWSEL_CREATE_LOCAL));
    EXPECT_TRUE(Shown(choice, ACCNEWSEL_CREATE));
    EXPECT_TRUE(Shown(choice, ACCNEWSEL_LOGIN));
    EXPECT_FALSE(Shown(choice, ACCNEWSEL_LOGIN_FACEBOOK));

    // Null keeps the name; "" forgets it and offers the offline player again.
    screens->GotoScreen(ACCOUNT_SCREEN_LOGIN, nullptr);
    // The detour through the sign-in makes this a real return to the screen, so the name must
    // survive leaving as well as a null parameter.
    screens->GotoScreen(ACCOUNT_SCREEN_NEW_SELECT, nullptr);
    EXPECT_STREQ(choice->GetPlayerName(), "A name of twenty-fi");
    EXPECT_FALSE(Shown(choice, ACCNEWSEL_CREATE_LOCAL));
    screens->GotoScreen(ACCOUNT_SCREEN_NEW_SELECT, (void*)"");
    EXPECT_STREQ(choice->GetPlayerName(), "");
    EXPECT_TRUE(Shown(choice, ACCNEWSEL_CREATE_LOCAL));

    // Sign in passes the name on; Back with no player loaded leads to the players.
    screens->GotoScreen(ACCOUNT_SCREEN_NEW_SELECT, (void*)"Anna");
    // The tests call the button callback directly with an empty info record in place of a mouse
    // click.
    _MWinButtonCallbackInfo info{};
    EXPECT_EQ(1, choice->ButtonsCallback(choice->GetButton(ACCNEWSEL_LOGIN), &info));
    EXPECT_EQ((EngUInt32)ACCOUNT_SCREEN_LOGIN, screens->GetCurrentScreen());
    EXPECT_STREQ(group->GetLoginCC()->GetPlayerName(), "Anna");
    screens->GotoScreen(ACCOUNT_SCREEN_NEW_SELECT, nullptr);
    EXPECT_EQ(1, choice->ButtonsCallback(choice->GetButton(ACCNEWSEL_BACK), &info));
    EXPECT_EQ((EngUInt32)ACCOUNT_SCREEN_USERS, screens->GetCurrentScreen());
}

TEST_F(AccountScreensTest, TheSignInTakesAnAddressOrAPlayerChecksWhatIsTypedAndForgotOpensItsPage)
{
    AccLoginCC* login = group->GetLoginCC();
    // A parameter that is an address fills the typed field and leaves the player name empty; a
    // plain name such as Anna does the reverse.
    screens->GotoScreen(ACCOUNT_SCREEN_LOGIN, (void*)"ben@example.org");
    EXPECT_STREQ(login->GetNameOrEmail(), "ben@example.org");
    EXPECT_STREQ(login->GetPlayerName(), "");
    // Another player's sign-in offers nothing typed for the last one.
    screens->GotoScreen(ACCOUNT_SCREEN_LOGIN, (void*)"Anna");
    EXPECT_STREQ(login->GetNameOrEmail(), "");
    EXPECT_STREQ(login->GetPlayerName(), "Anna");

    // Password and Login wait for the fields before them.
    login->GetNameOrEmail()[0] = 0;
    login->GetPassword()[0] = 0;
    // Both fields were emptied by hand, and null brings no new text, so the screen opens with the
    // focus on its first step.
    screens->GotoScreen(ACCOUNT_SCREEN_LOGIN, nullptr);
    EXPECT_EQ(1, login->GetFocusStep());
    EXPECT_FALSE(Active(login, ACCLOGIN_PASSWORD));
    EXPECT_FALSE(Active(login, ACCLOGIN_LOGIN));
    // GetNameOrEmail returns the screen's own buffer, so writing to it stands for typing. No edit
    // event follows, so UpdateButtons has to be called before the button states are read.
    strcpy(login->GetNameOrEmail(), "Ben");
    login->UpdateButtons();
    EXPECT_TRUE(Active(login, ACCLOGIN_PASSWORD));
    EXPECT_FALSE(Active(login, ACCLOGIN_LOGIN));
    strcpy(login->GetPassword(), "p4ss");
    login->UpdateButtons();
    EXPECT_TRUE(Active(login, ACCLOGIN_LOGIN));

    // Two characters are too few and three are enough. A text with an @ is judged as an address,
    // so a@b gets the email message although its length would do for a name. A leading space or an
    // underscore makes a name invalid.
    const struct
    {
        const char* text;
        const char* problem;
    } names[] = {{"ab", "Username is too short."}, {"abc", nullptr},
                 {" abc", "Invalid username."},    {"a@b", "The email entered is not valid."},
                 {"ben@example.org", nullptr},     {"a_b", "Invalid username."}};
    for (const auto& n : names)
    {
        const char* problem = AccLoginCC_NameOrEmailProblem(n.text);
        // Null from the check means the text is accepted. Both sides turn null into an empty
        // string, so the comparison handles accepted and refused texts alike.
        EXPECT_STREQ(problem ? problem : "", n.problem ? n.problem : "") << n.text;
    }
    // Three characters are too few and four are enough; p@ss! has five and is refused for its
    // characters instead.
    const struct
    {
        const char* text;
        const char* problem;
    } passwords[] = {{"abc", "Password too short."}, {"abcd", nullptr}, {"p@ss!", "Invalid password."}};
    for (const auto& p : passwords)
    {
        const char* problem = AccLoginCC_PasswordProblem(p.text);
        EXPECT_STREQ(problem ? problem : "", p.problem ? p.problem : "") << p.text;
    }
    // Through the screen the problem is shown for a moment.
    strcpy(login->GetNameOrEmail(), "ab");
    EXPECT_FALSE(login->CheckNameOrEmail());

    // Forgot opens the web site's page for a lost password, in a window at once.
    static std::string opened;
    // The lambda captures nothing, which lets it serve as a plain function pointer; it can still
    // reach the opened string because that is static. It notes the address and reports success, so
    // no browser starts.
    VariousSetOpenerForTests(
        [](const char* url, double)
        {
            opened = url;
            return true;
        });
    {
        // The site address is replaced just for this block. Nothing has to listen there, since the
        // opener merely records the address.
        ScopedEnv site("CRIBBAGE_WEB_SITE", "http://127.0.0.1:1");
        _MWinButtonCallbackInfo info{};
        EXPECT_EQ(1, login->ButtonsCallback(login->GetButton(ACCLOGIN_FORGOT), &info));
    }
    // The opener is global to the process, so it is taken out again before the next test can meet
    // it.
    VariousSetOpenerForTests(nullptr);
    VariousResetForTests();
    EXPECT_EQ(opened, "http://127.0.0.1:1/network/forgot.html");
}

TEST_F(AccountScreensTest, TheMenusNetworkGameAsksForAnAccountAndLeadsToTheChoice)
{
    UserClass* user = game->GetUser();
    ASSERT_TRUE(user->CreateNewUser("Anna", "GB", 0));
    ASSERT_TRUE(user->IsLoaded());
    MainCC* menu = screens->GetMainCC();
    // An open popup has to go first, so that the texts read below come from the network game's
    // question.
    if (mwin->IsPopupOn()) mwin->PopupTurnOff(); // the first run's question
    menu->NetworkGameCB();
    EXPECT_NE(PopupButtonTexts(mwin).find("You need to connect your player to an online account first."),
              std::string::npos);
    mwin->PopupTurnOff();
    // Turning the popup off gives no answer, so the test hands the button number to the callback
    // itself: 0 for Cancel, then 1 to go on.
    menu->AfterConnectPopupCB(0); // Cancel: nothing changes
    EXPECT_TRUE(user->IsLoaded());
    menu->AfterConnectPopupCB(1);
    EXPECT_EQ((EngUInt32)ACCOUNT_SCREEN_NEW_SELECT, screens->GetCurrentScreen());
    // The choice holds the name although the player is unloaded by now, and the player's file
    // stays on disk. The player is put aside to be connected, not deleted.
    EXPECT_STREQ(group->GetNewSelCC()->GetPlayerName(), "Anna");
    EXPECT_FALSE(user->IsLoaded());
    EXPECT_TRUE(Exists(users + "/Anna.usr"));
    EXPECT_FALSE(Shown(group->GetNewSelCC(), ACCNEWSEL_CREATE_LOCAL));
}

// The sign-in against the web service.
class AccountSignInTest : public AccountScreensTest
{
  protected:
    void SetUp() override
    {
        // The base comes first because it makes the home folder and the game that the rest builds
        // on.
        AccountScreensTest::SetUp();
        CurlInterface_InitCurl();
        // A writable array, because mkdtemp replaces the six X characters in place; a string
        // literal could not be changed.
        char pattern[] = "/tmp/cribbage-accweb-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        web_folder = pattern;
        ASSERT_TRUE(server.Start("cribbage-webservice", {"--data", web_folder, "--seconds", "300"})) << server.Error();
        // Set after the server has started, because its port is not known earlier. The pointer
        // lets the variable be created this late and still last until the fixture is destroyed.
        site = std::make_unique<ScopedEnv>("CRIBBAGE_WEB_SITE",
                                           ("http://127.0.0.1:" + std::to_string(server.Port())).c_str());
        // The tests below rely on this account: its name, password, address and country are what a
        // successful sign-in must bring back.
        ASSERT_TRUE(Account_RegisterNewUser(1, "Ben", "p4ssword", nullptr, nullptr, "ben@example.org", "DE", nullptr,
                                            nullptr, 0));
    }
    void TearDown() override
    {
        // The server stops before its data folder is removed, so it cannot write there during the
        // removal. The removal is checked with EXPECT, so a failure still lets the base end the
        // game.
        server.Stop();
        EXPECT_EQ(system(("rm -rf '" + web_folder + "'").c_str()), 0);
        AccountScreensTest::TearDown();
    }
    // Uploads a file as the avatar of the account made in SetUp. The service gets the password's
    // hash, which the caller must release with EngFree; the result is kept first so that the hash
    // is freed on success and failure alike.
    bool UploadAsBen(const std::string& photo)
    {
        char* hash = Account_GetPasswordHashFromPassword("p4ssword");
        const bool ok = Account_UploadAvatarToServer("Ben", hash, photo.c_str());
        EngFree(hash, 0, ENG_FN);
        return ok;
    }
    std::string web_folder;
    ToolServer server;
    std::unique_ptr<ScopedEnv> site;
};

TEST_F(AccountSignInTest, SigningInLoadsThePlayerWithItsAccountAndItsAvatar)
{
    // An avatar at the service, as a registration with a photo leaves it.
    const std::string photo = home + "/photo.bmp";
    {
        // A 2 x 2 bitmap, 24 bits.
        const unsigned char bmp[] = {'B', 'M', 70,   0,    0, 0, 0,    0,    0, 0, 54, 0, 0,   0,   40,  0,   0,  0,
                                     2,   0,   0,    0,    2, 0, 0,    0,    1, 0, 24, 0, 0,   0,   0,   0,   16, 0,
                                     0,   0,   0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0,  0, 0,   0,   0,   0,   0,  0,
                                     0,   0,   255,  0,    0, 0, 255,  0,    0, 0, 0,  0, 255, 255, 255, 255, 0,  0};
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the upload reads it.
        std::ofstream(photo, std::ios::binary).write((const char*)bmp, sizeof(bmp));
    }
    ASSERT_TRUE(UploadAsBen(photo));
    char extension[ACCOUNT_AVATAR_EXTENSION_SIZE] = "";
    char* hash = Account_GetPasswordHashFromPassword("p4ssword");
    ASSERT_TRUE(Account_GetUserInfoFromServer("Ben", nullptr, nullptr, nullptr, extension, hash));
    EngFree(hash, 0, ENG_FN);
    // The file sent was a .bmp, yet the service reports png, so the extension of the stored avatar
    // need not be that of the source file.
    EXPECT_STREQ(extension, "png");

    AccLoginCC* login = group->GetLoginCC();
    screens->GotoScreen(ACCOUNT_SCREEN_LOGIN, nullptr);
    strcpy(login->GetNameOrEmail(), "Ben");
    strcpy(login->GetPassword(), "p4ssword");
    login->UpdateButtons();
    // Runs the whole sign-in as the Login button would. It has finished on return, so the checks
    // can follow directly.
    login->LoginCB();
    UserClass* user = game->GetUser();
    ASSERT_TRUE(user->IsLoaded()) << EngLogErrorRecords();
    EXPECT_STREQ(user->GetInfo()->Name, "Ben");
    Account* account = user->GetAccount();
    ASSERT_NE(account, nullptr);
    EXPECT_TRUE(account->IsSetup());
    EXPECT_STREQ(account->GetDetails()->Email, "ben@example.org");
    EXPECT_STREQ(account->GetCountryCode(), "DE");
    EXPECT_EQ(account->GetDetails()->Verified, 0);
    EXPECT_TRUE(Exists(users + "/Ben.acc"));
    // The avatar is fetched to a temporary file that carries the service's extension, here png; it
    // must be gone once the sign-in is over.
    EXPECT_FALSE(Exists(std::string(PrefFolderGetMainFolderWithFileAppended("AvatarTemp.png"))));
    // Joins the debug messages into one text, so that a single search can show that the typed
    // password was not logged.
    const std::string log = []
    {
        std::string all;
        for (int i = 0; i < DebugGetNumMessages(); i++)
            all += std::string(DebugGetMessage(i)) + "\n";
        return all;
    }();
    EXPECT_EQ(log.find("p4ssword"), std::string::npos);
}

TEST_F(AccountSignInTest, AFailedPlayerSetUpStillRemovesThePicture)
{
    const std::string photo = home + "/photo.txt";
    std::ofstream(photo) << "not a picture";
    // The service takes the text file too, and its extension decides the temporary name checked
    // below, AvatarTemp.txt.
    ASSERT_TRUE(UploadAsBen(photo));
    // A player of the account's name exists, and the sign-in is for another one.
    UserClass maker(nullptr, "Cribbage", 0, 2);
    ASSERT_TRUE(maker.CreateNewUser("Ben", "FR", 0));
    ASSERT_TRUE(maker.Save(0));
    // The name and password are right, so the failure comes from setting up the player and not
    // from the service. By then the picture may already be on disk, which is why its removal is
    // checked.
    EXPECT_FALSE(
        AccLoginCC_Login(game.get(), mwin, "Anna", ACCOUNT_TYPE_OWN, "Ben", "p4ssword", nullptr, nullptr, 1, 0));
    EXPECT_FALSE(Exists(std::string(PrefFolderGetMainFolderWithFileAppended("AvatarTemp.txt"))));
    EXPECT_FALSE(game->GetUser()->IsLoaded());
    // And a wrong password: the request's own popup, no player change.
    AccLoginCC* login = group->GetLoginCC();
    screens->GotoScreen(ACCOUNT_SCREEN_LOGIN, nullptr);
    strcpy(login->GetNameOrEmail(), "Ben");
    // Five letters pass the screen's own check, which wants at least four, so the refusal has to
    // come from the service.
    strcpy(login->GetPassword(), "wrong");
    login->LoginCB();
    EXPECT_NE(PopupButtonTexts(mwin).find("The password entered was not correct."), std::string::npos);
    EXPECT_FALSE(game->GetUser()->IsLoaded());
}
// The social sites stood in by fetchers that write the file they are given
// and note what they were asked. The sites send JPEG pictures.
std::string g_asked, g_fetched_path;
// Stands for a finished download. The engine's path is turned into a system path first, and false
// is returned if that fails. The path is noted so that the test can later see whether the copy was
// deleted.
bool WriteFetchedPicture(const char* path)
{
    char system_path[1024];
    if (!EngFileMakeSystemPath(path, system_path, sizeof(system_path))) return false;
    std::ofstream(system_path, std::ios::binary) << "a picture from the site";
    g_fetched_path = system_path;
    return true;
}
// Notes the identifier and the size, for example "F_4242 256x256", so the test can compare the
// whole request as one text.
bool FakeFacebook(const char* id, int width, int height, const char* path)
{
    g_asked = std::string(id) + " " + std::to_string(width) + "x" + std::to_string(height);
    return WriteFetchedPicture(path);
}
// Here the path comes before the size, and one number gives the size of the picture, so the note
// ends in "256".
bool FakeGoogle(const char* address, const char* path, int size)
{
    g_asked = std::string(address) + " " + std::to_string(size);
    return WriteFetchedPicture(path);
}

TEST_F(AccountSignInTest, ASocialRegistrationUploadsTheSitesPictureAndDropsItsCopy)
{
    const AccountPictureFetchers fetchers{FakeFacebook, FakeGoogle};
    Account_SetPictureFetchers(&fetchers);
    struct Uninstall
    {
        // A failed ASSERT returns from the test at once; the destructor still takes the fetchers
        // out. It runs before the fetchers table is destroyed, since that was declared earlier.
        ~Uninstall() { Account_SetPictureFetchers(nullptr); }
    } uninstall;
    const struct
    {
        int type;
        const char *name, *social, *address, *asked;
    } cases[] = {
        {ACCOUNT_TYPE_FACEBOOK, "Dee", "F_4242", nullptr, "F_4242 256x256"},
        {ACCOUNT_TYPE_GOOGLE, "Eve", "G_77", "https://pictures.example/eve", "https://pictures.example/eve 256"}};
    for (const auto& c : cases)
    {
        // Cleared for each case, so that what the first site left behind cannot satisfy the checks
        // of the second.
        g_asked.clear();
        g_fetched_path.clear();
        const std::string email = std::string(c.name) + "@example.org";
        ASSERT_TRUE(Account_RegisterNewUser(c.type, c.name, nullptr, c.social, c.address, email.c_str(), "GB", nullptr,
                                            mwin, 0))
            << EngLogErrorRecords();
        EXPECT_EQ(g_asked, c.asked);
        EXPECT_FALSE(g_fetched_path.empty());
        EXPECT_FALSE(Exists(g_fetched_path)) << "the fetched copy is deleted: " << g_fetched_path;
        char extension[ACCOUNT_AVATAR_EXTENSION_SIZE] = "";
        // A social account has no password; its social identifier goes where Ben's password hash
        // went.
        ASSERT_TRUE(Account_GetUserInfoFromServer(c.name, nullptr, nullptr, nullptr, extension, c.social));
        EXPECT_STREQ(extension, "jpg") << c.name;
    }
    // Without a way to the site the account stands all the same, with no picture.
    Account_SetPictureFetchers(nullptr);
    ASSERT_TRUE(Account_RegisterNewUser(ACCOUNT_TYPE_FACEBOOK, "Fay", nullptr, "F_99", nullptr, "fay@example.org", "GB",
                                        nullptr, mwin, 0));
    // Starts as "x", so the empty text expected below shows that the call itself cleared it.
    char extension[ACCOUNT_AVATAR_EXTENSION_SIZE] = "x";
    ASSERT_TRUE(Account_GetUserInfoFromServer("Fay", nullptr, nullptr, nullptr, extension, "F_99"));
    EXPECT_STREQ(extension, "");
    // An account with a password has no site to fetch a picture from, so the call returns false
    // and logs the type's number, 1.
    EXPECT_FALSE(Account_UpdateAvatarIfNeeded(ACCOUNT_TYPE_OWN, "Fay", "F_99", nullptr, mwin, 0));
    EXPECT_TRUE(EngLogHasError("Bad account type 1."));
}
} // namespace
