// The registration form under the window's own events, drawn by the whole
// program on the OpenGL device (SDL's offscreen driver), against the web
// service on 127.0.0.1 that checks the typed e-mail address: the player types
// an address, clicks Password once and types a password, which must land,
// masked, in the password field; the next offline player's form then shows
// none of it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "Account.h"
#include "AccountScreens.h"
#include "CribScreens.h"
#include "EngLogProbe.h"
#include "EngWindow.h"
#include "EngWindow_PC.h"
#include "Game.h"
#include "MWin.h"
#include "MWinButton.h"
#include "OpenGLMenuRun.h"
#include "ScopedEnv.h"
#include "ScreenFrame.h"
#include "ToolServer.h"
#include "UserClass.h"
#include "WindowInput.h"

namespace
{
// A hand holds a click down for about a tenth of a second: the form's ticks
// run while the button is down.
const int k_held = 6;

class AccountFormEventsTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        folder = ::testing::TempDir() + "account_form_events_" + std::to_string(getpid());
        mkdir(folder.c_str(), 0700);
        service = new ToolServer;
        started = service->Start("cribbage-webservice", {"--data", folder, "--seconds", "600"});
    }
    static void TearDownTestSuite()
    {
        delete service;
        service = nullptr;
        (void)!system(("rm -rf '" + folder + "'").c_str());
    }
    void SetUp() override
    {
        ASSERT_TRUE(started) << service->Error();
        site = std::make_unique<ScopedEnv>("CRIBBAGE_WEB_SITE", service->Url("").c_str());
        ASSERT_NO_FATAL_FAILURE(run.Start("/tmp/accountform_XXXXXX"));
        running = true;
        game = run.Get().game;
        window = run.Get().program.GetWindow();
        reg = game->GetScreens()->GetAccountScreens()->GetRegCC();
        // Two offline players of this computer.
        for (const char* name : {"Dora", "Edith"})
        {
            UserClass maker(nullptr, "Cribbage", 0, 2);
            ASSERT_TRUE(maker.CreateNewUser(name, "GB", 0));
            ASSERT_TRUE(maker.Save(0));
        }
    }
    void TearDown() override
    {
        if (running) run.End();
        EXPECT_EQ(0, RemoveTempHome(run.home));
    }

    // The window driven as the player drives it.
    WindowInput Input() { return WindowInput(run.Get().program, window); }
    void Frames(int n) { Input().Frames(n); }
    template <typename Done> bool FramesUntil(Done done, int limit = 600) { return Input().FramesUntil(done, limit); }
    void Push(SDL_Event event) { Input().Push(event); }
    void Click(MWinButton* button, int held_frames = 0) { ASSERT_TRUE(Input().Click(button, held_frames)); }
    void Type(const char* text) { Input().Type(text); }
    void Key(SDL_Keycode key) { Input().Key(key); }
    // The offline player's account form, as the players' screen's Connect
    // and the account choice's Create open it.
    void OpenForm(const char* player)
    {
        ASSERT_TRUE(UserConnectToOnlineAccount(game, player));
        Frames(2);
        ASSERT_EQ(game->GetMWin()->GetCurrentScreen(), (EngUInt32)ACCOUNT_SCREEN_NEW_SELECT);
        Click(game->GetScreens()->GetAccountScreens()->GetNewSelCC()->GetButton(ACCNEWSEL_CREATE));
        ASSERT_TRUE(FramesUntil([&] { return game->GetMWin()->GetCurrentScreen() == ACCOUNT_SCREEN_REGISTER; }));
        ASSERT_STREQ(reg->GetPlayerName(), player);
    }
    MWinButton* Edit(int member) { return reg->GetButton(member); }

    static inline std::string folder;
    static inline ToolServer* service = nullptr;
    static inline bool started = false;
    std::unique_ptr<ScopedEnv> site;
    OpenGLMenuRun run;
    bool running = false;
    Game* game = nullptr;
    EngWindow* window = nullptr;
    AccRegCC* reg = nullptr;
};
} // namespace

TEST_F(AccountFormEventsTest, AClickOnPasswordAfterTheAddressTakesThePasswordMaskedAndTheNextPlayerSeesNoneOfIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenForm("Dora"));
    // The form puts the edit into the address field by itself.
    ASSERT_TRUE(FramesUntil([&] { return Edit(ACCREG_EMAIL)->TextEditIsEditing() != 0; }));
    Type("dora@example.org");
    // One click on Password ends the address's editing; the address is
    // checked with the web service, and the password field takes the edit.
    Click(Edit(ACCREG_PASSWORD));
    ASSERT_TRUE(FramesUntil([&] { return Edit(ACCREG_PASSWORD)->TextEditIsEditing() != 0; }))
        << "step " << reg->GetFocusStep() << " user name editing " << (int)Edit(ACCREG_USER_NAME)->TextEditIsEditing()
        << EngLogErrorRecords();
    Type("s3cretpw");
    Frames(10);
    EXPECT_FALSE(Edit(ACCREG_USER_NAME)->TextEditIsEditing()) << "the edit was taken from the password";
    Key(SDLK_RETURN);
    EXPECT_STREQ(reg->GetEmail(), "dora@example.org");
    EXPECT_STREQ(reg->GetUserName(), "Dora");
    EXPECT_STREQ(Edit(ACCREG_USER_NAME)->TextEditGetTextOrEmpty(), "Dora");
    EXPECT_STREQ(reg->GetPassword(), "s3cretpw");
    // Masked: the password's row looks as it does with stars for a password.
    Frames(5);
    const Frame typed = Grab("account_form_password");
    Edit(ACCREG_PASSWORD)->TextEditSetText("********");
    Frames(5);
    const Frame stars = Grab("account_form_stars");
    EXPECT_GT(Spread(typed, 270, 190, 60, 16), 30.0) << "the password's row shows something";
    EXPECT_TRUE(SameRect(typed, stars, 262, 183, 150, 30)) << "the password is drawn as typed";

    // The player goes back; the next offline player's form offers none of it.
    reg->BackCB();
    Frames(2);
    ASSERT_NO_FATAL_FAILURE(OpenForm("Edith"));
    Frames(10);
    EXPECT_STREQ(reg->GetEmail(), "");
    EXPECT_STREQ(reg->GetUserName(), "Edith");
    EXPECT_STREQ(reg->GetPassword(), "");
    for (int member : {ACCREG_EMAIL, ACCREG_PASSWORD})
        EXPECT_STREQ(Edit(member)->TextEditGetTextOrEmpty(), "") << member;
    const Frame next = Grab("account_form_next_player");
    EXPECT_LT(Spread(next, 270, 190, 120, 16), 5.0) << "the password's row is empty";
}

// The player types the form through to the password, then clicks Create
// once, as a hand clicks: that click ends the password's editing and presses
// Create, and the account is made with the service.
TEST_F(AccountFormEventsTest, OneClickOnCreateAfterThePasswordRegisters)
{
    ASSERT_NO_FATAL_FAILURE(OpenForm("Dora"));
    ASSERT_TRUE(FramesUntil([&] { return Edit(ACCREG_EMAIL)->TextEditIsEditing() != 0; }));
    Type("dora.once@example.org");
    Key(SDLK_RETURN);
    // The address is checked with the service; the offered user name takes the edit.
    ASSERT_TRUE(FramesUntil([&] { return Edit(ACCREG_USER_NAME)->TextEditIsEditing() != 0; })) << EngLogErrorRecords();
    Key(SDLK_RETURN);
    ASSERT_TRUE(FramesUntil([&] { return Edit(ACCREG_PASSWORD)->TextEditIsEditing() != 0; })) << EngLogErrorRecords();
    Type("s3cretpw");
    Click(reg->GetButton(ACCREG_CREATE), k_held);
    EXPECT_TRUE(FramesUntil([&] { return game->GetMWin()->GetCurrentScreen() != (EngUInt32)ACCOUNT_SCREEN_REGISTER; }))
        << "one click leaves the form" << EngLogErrorRecords();
    EXPECT_EQ(Account_IsEmailAvaliable("dora.once@example.org"), 0) << "the account is made";
}

// The same on the sign-in form: one click on Sign in right after the
// password signs the player in.
TEST_F(AccountFormEventsTest, OneClickOnSignInAfterThePasswordSignsIn)
{
    ASSERT_TRUE(Account_RegisterNewUser(ACCOUNT_TYPE_OWN, "Edith", "p4ssword", nullptr, nullptr, "edith@example.org",
                                        "GB", nullptr, nullptr, 0));
    ASSERT_TRUE(UserConnectToOnlineAccount(game, "Edith"));
    Frames(2);
    ASSERT_EQ(game->GetMWin()->GetCurrentScreen(), (EngUInt32)ACCOUNT_SCREEN_NEW_SELECT);
    AccountScreens* group = game->GetScreens()->GetAccountScreens();
    Click(group->GetNewSelCC()->GetButton(ACCNEWSEL_LOGIN));
    ASSERT_TRUE(FramesUntil([&] { return game->GetMWin()->GetCurrentScreen() == ACCOUNT_SCREEN_LOGIN; }));
    AccLoginCC* login = group->GetLoginCC();
    ASSERT_TRUE(FramesUntil([&] { return login->GetButton(ACCLOGIN_NAME_OR_EMAIL)->TextEditIsEditing() != 0; }));
    Type("Edith");
    Key(SDLK_RETURN);
    ASSERT_TRUE(FramesUntil([&] { return login->GetButton(ACCLOGIN_PASSWORD)->TextEditIsEditing() != 0; }))
        << EngLogErrorRecords();
    Type("p4ssword");
    Click(login->GetButton(ACCLOGIN_LOGIN), k_held);
    EXPECT_TRUE(FramesUntil([&] { return game->GetMWin()->GetCurrentScreen() != (EngUInt32)ACCOUNT_SCREEN_LOGIN; }))
        << "one click leaves the form" << EngLogErrorRecords();
    UserClass* user = game->GetUser();
    ASSERT_TRUE(user->IsLoaded());
    EXPECT_STREQ(user->GetInfo()->Name, "Edith");
    ASSERT_NE(user->GetAccount(), nullptr);
    EXPECT_TRUE(user->GetAccount()->IsSetup()) << "signed in";
}
