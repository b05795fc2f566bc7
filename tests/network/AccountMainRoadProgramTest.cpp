// The way a new player takes into network play, through the whole program:
// the menu's Network Game asks for an account, the account choice leads to
// the sign-in, the signed-in player comes back to the menu, and Network Game
// then reaches the lobby. The web service and the lobby server run on
// 127.0.0.1; the account is registered and confirmed at the service first,
// through the mail it writes.
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "Account.h"
#include "AccountAvatar.h"
#include "AccountRecord.h"
#include "AccountScreens.h"
#include "EngMemory.h"
#include "EngWindow.h"
#include "ImageFixtures.h"
#include "LobbyProgram.h"
#include "MWinButton.h"
#include "MainScreen.h"
#include "MpScreens.h"
#include "MpSelect.h"
#include "PrefFolder.h"
#include "ServiceMail.h"
#include "UserClass.h"

namespace
{
class AccountMainRoadProgramTest : public LobbyProgramTest
{
  protected:
    void SetUp() override
    {
        web_folder = home.dir + "/web";
        ASSERT_EQ(mkdir(web_folder.c_str(), 0700), 0);
        ASSERT_TRUE(web.Start("cribbage-webservice", {"--data", web_folder, "--seconds", "300"})) << web.Error();
        web_site.reset(new ScopedEnv("CRIBBAGE_WEB_SITE", ("http://127.0.0.1:" + std::to_string(web.Port())).c_str()));
        StartProgram();
    }
    void TearDown() override
    {
        LobbyProgramTest::TearDown();
        web.Stop();
        web_site.reset();
    }
    // An account made at the service as another computer would, with a
    // picture, and confirmed through its mailed link.
    void RegisterAndConfirm(const char* name, const char* password, const char* email)
    {
        ASSERT_TRUE(Account_RegisterNewUser(1, name, password, nullptr, nullptr, email, "GB", nullptr, nullptr, 0))
            << EngLogErrorRecords();
        const std::string photo = home.dir + "/photo.png";
        const Bytes png = MakePng(8, 8, std::vector<uint32_t>(64, 0xFF3366CC));
        std::ofstream(photo, std::ios::binary).write((const char*)png.data(), (std::streamsize)png.size());
        char* hash = Account_GetPasswordHashFromPassword(password);
        const bool uploaded = Account_UploadAvatarToServer(name, hash, photo.c_str());
        EngFree(hash, 0, ENG_FN);
        ASSERT_TRUE(uploaded) << EngLogErrorRecords();
        const std::string link = TakeMailedLink(web_folder, email);
        ASSERT_FALSE(link.empty());
        ASSERT_EQ(OpenServiceLink(web.Port(), link), 200);
    }
    // Keys as the window passes them on, Enter last.
    void Type(const char* text)
    {
        for (const char* c = text; *c; c++)
            program->InputEventCB(ENG_INPUT_CHARACTER, (unsigned char)*c, 0);
        program->InputEventCB(ENG_INPUT_KEY_DOWN, 13, 0);
    }
    bool Exists(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }

    std::string web_folder;
    ToolServer web;
    std::unique_ptr<ScopedEnv> web_site;
};
} // namespace

TEST_F(AccountMainRoadProgramTest, AFreshPlayerSignsInThroughTheAccountScreensAndReachesTheLobby)
{
    RegisterAndConfirm("Annabel", "s3cret4x", "annabel@example.org");
    UserClass* user = game->GetUser();
    ASSERT_TRUE(user->IsLoaded());
    ASSERT_STREQ(user->GetName(), "Anna");
    ASSERT_FALSE(user->GetAccount()->IsSetup());
    CribScreens* screens = game->GetScreens();
    MWin* mwin = game->GetMWin();
    _MWinButtonCallbackInfo info{};

    // Network Game without an account: the question, and OK leads to the choice.
    MainCC* menu = screens->GetMainCC();
    menu->NetworkGameCB();
    ASSERT_TRUE(mwin->IsPopupOn());
    mwin->PopupFinish(1);
    ASSERT_EQ(Current(), (EngUInt32)ACCOUNT_SCREEN_NEW_SELECT) << EngLogErrorRecords();
    AccountScreens* accounts = screens->GetAccountScreens();
    AccNewSelCC* choice = accounts->GetNewSelCC();
    EXPECT_STREQ(choice->GetPlayerName(), "Anna");
    RunFrames(*program, 2);

    // Sign in, with the account's e-mail address.
    ASSERT_EQ(1, choice->ButtonsCallback(choice->GetButton(ACCNEWSEL_LOGIN), &info));
    ASSERT_EQ(Current(), (EngUInt32)ACCOUNT_SCREEN_LOGIN);
    AccLoginCC* login = accounts->GetLoginCC();
    EXPECT_STREQ(login->GetPlayerName(), "Anna");
    // Typed key by key: the screen leads from the name to the password and on
    // to the Sign in button, checking each as its editing ends.
    ASSERT_TRUE(FramesUntil([&] { return login->GetFocusStep() == 2; }));
    EXPECT_TRUE(login->GetButton(ACCLOGIN_NAME_OR_EMAIL)->TextEditIsEditing());
    EXPECT_FALSE(login->GetButton(ACCLOGIN_PASSWORD)->IsActive());
    Type("annabel@example.org");
    ASSERT_TRUE(FramesUntil([&] { return login->GetFocusStep() == 5; })) << login->GetFocusStep();
    EXPECT_STREQ(login->GetNameOrEmail(), "annabel@example.org");
    EXPECT_TRUE(login->GetButton(ACCLOGIN_PASSWORD)->TextEditIsEditing());
    Type("s3cret4x");
    ASSERT_TRUE(FramesUntil([&] { return login->GetFocusStep() == 8; })) << login->GetFocusStep();
    ASSERT_TRUE(login->GetButton(ACCLOGIN_LOGIN)->IsActive());
    ASSERT_EQ(1, login->ButtonsCallback(login->GetButton(ACCLOGIN_LOGIN), &info));

    // The player is the account's now, with its picture, back at the menu.
    ASSERT_TRUE(user->IsLoaded()) << EngLogErrorRecords();
    EXPECT_STREQ(user->GetName(), "Annabel");
    Account* account = user->GetAccount();
    ASSERT_TRUE(account->IsSetup());
    EXPECT_EQ(account->GetDetails()->Verified, 1);
    EXPECT_STREQ(account->GetDetails()->Email, "annabel@example.org");
    EXPECT_STREQ(account->GetDetails()->AvatarExtension, "png");
    std::string users = PrefFolderGetSubFolder("Users", 0);
    for (char& c : users)
        if (c == '\\') c = '/';
    users += "/";
    EXPECT_TRUE(Exists(users + "Annabel.acc")) << users;
    EXPECT_TRUE(Exists(users + "Annabel.png"));
    EXPECT_FALSE(Exists(users + "Anna.usr"));
    RunFrames(*program, 2);
    ASSERT_EQ(Current(), (EngUInt32)CRIB_SCREEN_MAIN);
    if (mwin->IsPopupOn()) mwin->PopupTurnOff();

    // Network Game, Competitive: the lobby's Network screen, logged in.
    menu->NetworkGameCB();
    ASSERT_EQ(Current(), MP_SCREEN_SELECT) << EngLogErrorRecords();
    MpSelectCC* select = screens->GetMpScreens()->GetMpSelectCC();
    select->ButtonsCallback(select->GetButton(MPSELECT_COMPETITIVE), nullptr);
    EXPECT_EQ(Current(), MP_SCREEN_NETWORK);
    ASSERT_TRUE(FramesUntil([&] { return LoggedIn(); })) << EngLogErrorRecords();
    EXPECT_EQ(Current(), MP_SCREEN_NETWORK);

    // No password in the log, typed or hashed on the way.
    std::string log;
    for (int i = 0; i < DebugGetNumMessages(); i++)
        log += std::string(DebugGetMessage(i)) + "\n";
    EXPECT_EQ(log.find("s3cret4x"), std::string::npos);
}
