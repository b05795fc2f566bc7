// The account choice and sign-in screens drawn by the whole program on the
// OpenGL device (SDL's offscreen driver) and read back. Saved as PNG when
// CRIBBAGE_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "Account.h"
#include "AccountScreens.h"
#include "EngMemory.h"
#include "EngMiscDate.h"
#include "ImageFixtures.h"
#include "MWinTabPanel.h"
#include "MainMenuStart.h"
#include "OpenGLMenuRun.h"
#include "ScopedEnv.h"
#include "UserClass.h"
#include "CribScreens.h"
#include "EngLogProbe.h"
#include "Game.h"
#include "MWin.h"
#include "MWinButton.h"
#include "PlatRender.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "ScreenFrame.h"

namespace
{
// What a player has typed into a form's field: its bound text and its caption.
void Fill(ScreenLayoutController* form, int member, char* field, const char* text)
{
    strcpy(field, text);
    if (MWinButton* edit = form->GetButton(member)) edit->TextEditSetText(text);
}
} // namespace

// The choice, then each form with a password, drawn twice: with a password
// typed and with stars typed as the password. A masked password's row looks
// the same both times; the other rows show what was typed.
TEST(AccountScreenshotTest, TheChoiceAndEachFormWithStarsInThePassword)
{
    Frame choice;
    EngUInt32 choice_screen = 0;
    struct Form
    {
        const char* name;
        EngUInt32 screen;
        // The password's row and the row above it, as drawn.
        int x, password_y, w, above_y;
    } forms[] = {{"sign_in", ACCOUNT_SCREEN_LOGIN, 270, 258, 220, 218},
                 {"register", ACCOUNT_SCREEN_REGISTER, 262, 183, 150, 143}};
    struct Drawn
    {
        EngUInt32 shown = 0;
        Frame typed, stars;
    } drawn[2];
    OpenGLMenuRun run;
    ASSERT_NO_FATAL_FAILURE(run.Start("/tmp/accountshot_XXXXXX"));
    {
        auto [program, game, mwin] = run.Get();
        CribScreens* screens = game->GetScreens();
        screens->GotoScreen(ACCOUNT_SCREEN_NEW_SELECT, (void*)"");
        RunFrames(program, 30);
        choice_screen = mwin->GetCurrentScreen();
        choice = Grab("account_choice");

        AccLoginCC* sign_in = screens->GetAccountScreens()->GetLoginCC();
        AccRegCC* reg = screens->GetAccountScreens()->GetRegCC();
        for (int f = 0; f < 2; f++)
        {
            const Form& form = forms[f];
            Drawn& shot = drawn[f];
            const bool login = form.screen == ACCOUNT_SCREEN_LOGIN;
            ScreenLayoutController* controller = login ? (ScreenLayoutController*)sign_in : reg;
            // The form's own player's entries, kept from a first visit, so
            // that no field is being edited when it is drawn.
            screens->GotoScreen(form.screen, (void*)"");
            if (login)
                strcpy(sign_in->GetNameOrEmail(), "ben@example.org");
            else
            {
                strcpy(reg->GetEmail(), "carla@example.org");
                strcpy(reg->GetUserName(), "Carla");
            }
            screens->GotoScreen(ACCOUNT_SCREEN_NEW_SELECT, (void*)"");
            RunFrames(program, 5);
            screens->GotoScreen(form.screen, (void*)"");
            const int member = login ? (int)ACCLOGIN_PASSWORD : (int)ACCREG_PASSWORD;
            char* password = login ? sign_in->GetPassword() : reg->GetPassword();
            Fill(controller, member, password, "secret");
            if (!login) reg->UpdateButtons();
            RunFrames(program, 30);
            shot.shown = mwin->GetCurrentScreen();
            shot.typed = Grab((std::string("account_") + form.name).c_str());
            Fill(controller, member, password, "******");
            RunFrames(program, 30);
            shot.stars = Grab((std::string("account_") + form.name + "_stars").c_str());
        }
    }
    run.End();
    EXPECT_EQ(0, RemoveTempHome(run.home));

    EXPECT_EQ(choice_screen, (EngUInt32)ACCOUNT_SCREEN_NEW_SELECT);
    // The title plate, then the three buttons offered (the social ones are
    // not) and Back carry lettering; the space of the hidden ones stays plain.
    EXPECT_GT(Spread(choice, 180, 20, 280, 70), 20.0);
    for (int y : {170, 220, 370})
        EXPECT_GT(Spread(choice, 245, y + 5, 150, 25), 50.0) << y;
    EXPECT_LT(Spread(choice, 245, 275, 150, 25), 5.0);
    EXPECT_GT(Spread(choice, 540, 435, 80, 25), 50.0);

    const Frame& login = drawn[0].typed;
    // Rows lie 30 lower: the typed address, the stars, the Sign in button.
    EXPECT_GT(Spread(login, 280, 225, 200, 20), 50.0);
    EXPECT_GT(Spread(login, 280, 265, 60, 20), 50.0);
    EXPECT_GT(Spread(login, 275, 318, 90, 24), 50.0);
    for (int f = 0; f < 2; f++)
    {
        const Form& form = forms[f];
        const Drawn& shot = drawn[f];
        EXPECT_EQ(shot.shown, form.screen) << form.name;
        // The password's row shows stars whatever was typed; the row above
        // shows what was typed there.
        EXPECT_GT(Spread(shot.typed, form.x + 8, form.password_y + 7, 50, 16), 30.0) << form.name;
        EXPECT_TRUE(SameRect(shot.typed, shot.stars, form.x, form.password_y, form.w, 30))
            << form.name << ": the password is drawn as typed";
        EXPECT_TRUE(SameRect(shot.typed, shot.stars, form.x, form.above_y, form.w, 30)) << form.name;
    }
}

// A player with a set-up account and a photo: the registration, the account
// changes showing the photo, and the profile with recent games coloured by
// their results.
TEST(AccountScreenshotTest, RegistrationChangesAndTheProfileWithRecentGames)
{
    const std::string home = MakeTempHome("/tmp/accountshot_XXXXXX");
    ASSERT_FALSE(home.empty());
    Frame registration, change, profile_frame;
    EngUInt32 change_screen = 0, profile_screen = 0;
    int game_rows = 0;
    {
        ProgramHome home_env(home);
        // Nothing leaves this machine: the account server is a closed port.
        ScopedEnv site("CRIBBAGE_WEB_SITE", "http://127.0.0.1:1");
        PrepareOpenGLProgram();
        Program program;
        Game* game = nullptr;
        ASSERT_NO_FATAL_FAILURE(StartToMainMenu(program, &game, 2));
        MWin* mwin = game->GetMWin();
        game->GetScreens()->GetMainCC()->DestroyGraphics();
        AccountScreens* group = game->GetScreens()->GetAccountScreens();

        // A round face on a clear ground, as a PNG photo.
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++)
            {
                const int dx = x - 32, dy = y - 30;
                const bool face = dx * dx + dy * dy < 22 * 22;
                const bool eye =
                    (dx + 8) * (dx + 8) + (dy + 5) * (dy + 5) < 9 || (dx - 8) * (dx - 8) + (dy + 5) * (dy + 5) < 9;
                const bool mouth = dy > 6 && dy < 10 && dx > -9 && dx < 9;
                pixels.push_back(!face ? 0xFF2A5A8Au : (eye || mouth) ? 0xFF402010u : 0xFFF0C080u);
            }
        const Bytes png = MakePng(64, 64, pixels);
        const std::string photo = home + "/face.png";
        std::ofstream(photo, std::ios::binary).write((const char*)png.data(), (std::streamsize)png.size());
        UserClass* user = game->GetUser();
        Account* account = user->GetAccount();
        char* hash = Account_GetPasswordHashFromPassword("s3cret");
        ASSERT_TRUE(
            account->SetupFromNetworkAccount(ACCOUNT_TYPE_OWN, "Anna", hash, nullptr, "anna@example.org", "GB", 1));
        EngFree(hash, 0, ENG_FN);
        ASSERT_TRUE(user->UpdatePhotoFromFile(photo.c_str())) << EngLogErrorRecords();

        // A new account being typed in.
        AccRegCC* reg = group->GetRegCC();
        game->GetScreens()->GotoScreen(ACCOUNT_SCREEN_REGISTER, (void*)"Carla");
        Fill(reg, ACCREG_EMAIL, reg->GetEmail(), "carla@example.org");
        Fill(reg, ACCREG_USER_NAME, reg->GetUserName(), "Carla");
        Fill(reg, ACCREG_PASSWORD, reg->GetPassword(), "secret");
        reg->UpdateButtons();
        RunFrames(program, 30);
        registration = Grab("account_register");
        reg->BackCB();

        game->GetScreens()->GotoScreen(ACCOUNT_SCREEN_REGISTER, (void*)ACCREG_CHANGE_PARAMETER);
        RunFrames(program, 30);
        change_screen = mwin->GetCurrentScreen();
        change = Grab("account_change");
        reg->BackCB();

        // Three recent games: won, placed, lost.
        ASSERT_TRUE(account->SetCurrentRoomAndGameType("", 2));
        _AccountRating* rating = account->GetCurrentRating(1);
        _EngMiscDate today;
        EngMiscGetTodaysDate(&today);
        rating->Level = 1520;
        rating->GamesPlayed = 12;
        rating->GamesWon = 7;
        rating->GamesLost = 4;
        rating->GameCount = 3;
        const char* dates[] = {"-06-22", "-03-05", "2019-11-30"};
        const char* others[] = {"Bertram", "Clementine", "Dmitri"};
        const EngInt16 scores[][2] = {{121, 98}, {117, 121}, {88, 121}};
        for (int g = 0; g < 3; g++)
        {
            _AccountNetGame& played = rating->Games[g];
            snprintf(played.Date, sizeof(played.Date), "%s",
                     g < 2 ? (std::to_string(today.year) + dates[g]).c_str() : dates[g]);
            played.PlayerCount = 2;
            strcpy(played.Players[0].Name, "Anna");
            strcpy(played.Players[1].Name, others[g]);
            played.Players[0].IsLocal = 1;
            for (int p = 0; p < 2; p++)
            {
                played.Players[p].Score = scores[g][p];
                const bool won = scores[g][p] == 121;
                played.Players[p].FirstUnflaggedScore = won;
                played.Players[p].LastUnflaggedScore = !won && g == 2;
            }
        }
        game->GetScreens()->GotoScreen(ACCOUNT_SCREEN_PROFILE, nullptr);
        RunFrames(program, 30);
        profile_screen = mwin->GetCurrentScreen();
        MWinTabPanel* games = group->GetProfileCC()->GetTabPanel(ACCPRO_GAMES);
        game_rows = games ? games->GetNumRows() : -1;
        profile_frame = Grab("account_profile");
        program.Shutdown();
    }
    EndOpenGLProgram();
    EXPECT_EQ(0, RemoveTempHome(home));

    // The typed address and name, the stars, and Create; the change buttons
    // are not offered.
    EXPECT_GT(Spread(registration, 270, 110, 130, 20), 50.0);
    EXPECT_GT(Spread(registration, 270, 150, 100, 20), 50.0);
    EXPECT_GT(Spread(registration, 270, 190, 60, 20), 30.0);
    EXPECT_GT(Spread(registration, 280, 410, 80, 20), 50.0);
    EXPECT_LT(Spread(registration, 425, 113, 50, 15), 5.0);

    // Change mode: the photo in the preview and the three Change buttons.
    EXPECT_EQ(change_screen, (EngUInt32)ACCOUNT_SCREEN_REGISTER);
    EXPECT_GT(Spread(change, 275, 280, 75, 90), 40.0);
    for (int y : {113, 152, 192})
        EXPECT_GT(Spread(change, 425, y, 50, 15), 30.0) << y;

    // The profile: details, level rows and three game rows.
    EXPECT_EQ(profile_screen, (EngUInt32)ACCOUNT_SCREEN_PROFILE);
    EXPECT_EQ(game_rows, 3);
    EXPECT_GT(Spread(profile_frame, 100, 80, 170, 60), 40.0);
    EXPECT_GT(Spread(profile_frame, 400, 85, 210, 100), 40.0);
    EXPECT_GT(Spread(profile_frame, 20, 275, 580, 60), 40.0);
}
