// The registration form under the window's own events, drawn by the whole
// program on the OpenGL device (SDL's offscreen driver), when the account
// service cannot help: with no service reachable the form says so and its
// fields take the player's clicks and letters; an offline player's own name
// that the service would refuse is refused on the form, saying why, and no
// request leaves.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <memory>
#include <string>

#include "AccountScreens.h"
#include "CribScreens.h"
#include "EngFrameHooks.h"
#include "EngLogProbe.h"
#include "EngWindow.h"
#include "EngWindow_PC.h"
#include "Game.h"
#include "LocalWebServer.h"
#include "MWin.h"
#include "MWinButton.h"
#include "OpenGLMenuRun.h"
#include "PopupTexts.h"
#include "ScopedEnv.h"
#include "ScreenFrame.h"
#include "UserClass.h"
#include "WindowInput.h"

namespace
{
// Every popup text drawn, each followed by "|": a popup shown for a time is
// drawn by the frames it renders itself.
std::string g_seen;
MWin* g_mwin = nullptr;
EngFrameHooks g_program_hooks;
void RecordingFrame(char render, char statistics)
{
    if (g_program_hooks.render_frame) g_program_hooks.render_frame(render, statistics);
    g_seen += PopupButtonTexts(g_mwin);
}

class AccountFormOfflineTest : public ::testing::Test
{
  protected:
    void StartProgram(const std::string& site_address)
    {
        site = std::make_unique<ScopedEnv>("CRIBBAGE_WEB_SITE", site_address.c_str());
        ASSERT_NO_FATAL_FAILURE(run.Start("/tmp/accountoffline_XXXXXX"));
        running = true;
        game = run.Get().game;
        window = run.Get().program.GetWindow();
        reg = game->GetScreens()->GetAccountScreens()->GetRegCC();
        g_mwin = game->GetMWin();
        g_seen.clear();
        g_program_hooks = EngFrameGetHooks();
        EngFrameHooks hooks = g_program_hooks;
        hooks.render_frame = RecordingFrame;
        EngFrameSetHooks(&hooks);
        hooked = true;
    }
    void TearDown() override
    {
        if (hooked) EngFrameSetHooks(&g_program_hooks);
        g_mwin = nullptr;
        if (running) run.End();
        if (running)
        {
            EXPECT_EQ(0, RemoveTempHome(run.home));
        }
    }
    void MakePlayer(const char* name)
    {
        UserClass maker(nullptr, "Cribbage", 0, 2);
        ASSERT_TRUE(maker.CreateNewUser(name, "GB", 0));
        ASSERT_TRUE(maker.Save(0));
    }

    // The window driven as the player drives it.
    WindowInput Input() { return WindowInput(run.Get().program, window); }
    void Frames(int n) { Input().Frames(n); }
    template <typename Done> bool FramesUntil(Done done, int limit = 600) { return Input().FramesUntil(done, limit); }
    void Push(SDL_Event event) { Input().Push(event); }
    void Click(MWinButton* button) { ASSERT_TRUE(Input().Click(button)); }
    void Type(const char* text) { Input().Type(text); }
    void Return() { Input().Key(SDLK_RETURN); }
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
    // The form as the player meets it, for the failures' messages.
    std::string State()
    {
        std::string s = "step " + std::to_string(reg->GetFocusStep());
        for (int m : {ACCREG_EMAIL, ACCREG_USER_NAME, ACCREG_PASSWORD, ACCREG_COUNTRY, ACCREG_CREATE})
            s += std::string(" [") + Edit(m)->GetID() + (Edit(m)->IsActive() ? " active" : " inactive") +
                 (Edit(m)->TextEditIsEditing() ? " editing]" : "]");
        return s + " seen: " + g_seen;
    }
    // The player types the address and clicks Password, which ends the
    // address's editing and has it checked with the service.
    void EnterAddressAndClickPassword(const char* address)
    {
        ASSERT_TRUE(FramesUntil([&] { return Edit(ACCREG_EMAIL)->TextEditIsEditing() != 0; }));
        Type(address);
        Click(Edit(ACCREG_PASSWORD));
        ASSERT_TRUE(FramesUntil([&] { return reg->GetFocusStep() != 3 && !g_mwin->IsPopupOn(); })) << State();
    }

    std::unique_ptr<ScopedEnv> site;
    OpenGLMenuRun run;
    bool running = false, hooked = false;
    Game* game = nullptr;
    EngWindow* window = nullptr;
    AccRegCC* reg = nullptr;
};
} // namespace

const char* const k_out_of_reach = "A problem occurred trying to connect to the server.";

TEST_F(AccountFormOfflineTest, WithNoServiceTheFormSaysSoAndItsOpenFieldsTakeClicksAndLetters)
{
    LocalSilentPort refused(false);
    ASSERT_NO_FATAL_FAILURE(StartProgram(refused.Url("")));
    ASSERT_NO_FATAL_FAILURE(MakePlayer("Dora"));
    ASSERT_NO_FATAL_FAILURE(OpenForm("Dora"));
    ASSERT_NO_FATAL_FAILURE(EnterAddressAndClickPassword("dora@example.org"));
    EXPECT_NE(g_seen.find(k_out_of_reach), std::string::npos) << State();
    Grab("account_form_offline");
    // The address and the offered name are there: the user name and the
    // password fields are open, and they take the player's click and letters.
    EXPECT_TRUE(Edit(ACCREG_USER_NAME)->IsActive()) << State();
    ASSERT_TRUE(Edit(ACCREG_PASSWORD)->IsActive()) << State();
    Click(Edit(ACCREG_PASSWORD));
    ASSERT_TRUE(FramesUntil([&] { return Edit(ACCREG_PASSWORD)->TextEditIsEditing() != 0; })) << State();
    Type("s3cretpw");
    // Ended with Return, the password is kept and opens the country and Create.
    Return();
    EXPECT_STREQ(reg->GetPassword(), "s3cretpw");
    ASSERT_TRUE(FramesUntil([&] { return Edit(ACCREG_CREATE)->IsActive() && !g_mwin->IsPopupOn(); })) << State();
    EXPECT_TRUE(Edit(ACCREG_COUNTRY)->IsActive()) << State();
}

TEST_F(AccountFormOfflineTest, AnOfflineNameTheServiceWouldRefuseIsRefusedOnTheFormSayingWhyAndNothingIsSent)
{
    // A stand-in for the account script: it finds every address free and
    // counts the requests that carry a user name.
    std::atomic<int> requests{0}, named{0};
    LocalWebServer script;
    script.server.Get("/cgi-bin/network/AccountsLogin.cgi",
                      [&](const httplib::Request& request, httplib::Response& response)
                      {
                          requests++;
                          if (request.has_param("un")) named++;
                          response.set_content("Y", "text/plain");
                      });
    ASSERT_TRUE(script.Start());
    ASSERT_NO_FATAL_FAILURE(StartProgram(script.Url("")));
    // A name the game takes: J, o with a stroke, rgen.
    const char* name = "J\xF8rgen";
    ASSERT_TRUE(UserIsNameValid(name, 20, nullptr));
    ASSERT_NO_FATAL_FAILURE(MakePlayer(name));
    ASSERT_NO_FATAL_FAILURE(OpenForm(name));
    ASSERT_STREQ(reg->GetUserName(), name) << "the player's own name is offered";
    // The click on Password skips the offered name's check.
    ASSERT_NO_FATAL_FAILURE(EnterAddressAndClickPassword("jorgen@example.org"));
    ASSERT_EQ(requests.load(), 1) << "the address was checked " << State();
    ASSERT_TRUE(FramesUntil([&] { return Edit(ACCREG_PASSWORD)->TextEditIsEditing() != 0; })) << State();
    Type("s3cretpw");
    Return();
    ASSERT_TRUE(FramesUntil([&] { return Edit(ACCREG_CREATE)->IsActive() && !g_mwin->IsPopupOn(); })) << State();
    Click(Edit(ACCREG_CREATE));
    ASSERT_TRUE(FramesUntil([&] { return g_mwin->IsPopupOn(); })) << State();
    Frames(5);
    const std::string shown = PopupButtonTexts(g_mwin);
    EXPECT_NE(shown.find("Invalid username."), std::string::npos) << shown;
    EXPECT_NE(shown.find("only the letters A to Z, digits and blanks"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\"\xF8\" is not allowed."), std::string::npos) << shown;
    Grab("account_form_refused_name");
    EXPECT_EQ(named.load(), 0) << "a request with the name left";
    EXPECT_EQ(requests.load(), 1);
}
