// The avatar of a player who signed in, drawn by the whole program on the
// OpenGL device (SDL's offscreen driver): on the profile right after the
// sign-in, and again after the program starts anew with the player loaded by
// itself, shown the way the player chose. The account is made at the web
// service on 127.0.0.1 with its picture. Saved as PNG when
// CRIBBAGE_SCREENSHOT_DIR is set. Also the avatar's texture as "Show All"
// loads it, which only a real device holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "Account.h"
#include "AccountAvatar.h"
#include "AccountScreens.h"
#include "CribScreens.h"
#include "CurlInterface.h"
#include "EngLogProbe.h"
#include "EngMemory.h"
#include "EngTexture.h"
#include "Game.h"
#include "ImageFixtures.h"
#include "MWin.h"
#include "MainScreen.h"
#include "PlatRender.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "Resolution.h"
#include "ScopedEnv.h"
#include "ScreenFrame.h"
#include "ToolServer.h"
#include "UserClass.h"

extern "C" void __lsan_enable() __attribute__((weak));

namespace
{
// A round face on a white ground: "Hide White" blend types clear the ground.
Bytes FacePng()
{
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++)
        {
            const int dx = x - 32, dy = y - 32;
            const bool face = dx * dx + dy * dy < 24 * 24;
            const bool eye =
                (dx + 9) * (dx + 9) + (dy + 6) * (dy + 6) < 10 || (dx - 9) * (dx - 9) + (dy + 6) * (dy + 6) < 10;
            const bool mouth = dy > 7 && dy < 11 && dx > -10 && dx < 10;
            pixels.push_back(!face ? 0xFFFFFFFFu : (eye || mouth) ? 0xFF402010u : 0xFFE8A060u);
        }
    return MakePng(64, 64, pixels);
}

// The profile's picture box.
const int avatar_x = 290, avatar_y = 45, avatar_w = 70, avatar_h = 85;

// How many pixels of the box pass the test.
int Count(const Frame& frame, bool (*test)(const unsigned char* rgb))
{
    int count = 0;
    for (int y = avatar_y; y < avatar_y + avatar_h; y++)
        for (int x = avatar_x; x < avatar_x + avatar_w; x++)
            if (test(&frame[(y * 640 + x) * 4])) count++;
    return count;
}
bool Near(const unsigned char* p, int r, int g, int b)
{
    return abs(p[0] - r) < 12 && abs(p[1] - g) < 12 && abs(p[2] - b) < 12;
}
// The face's orange as it is in the picture.
bool TrueFace(const unsigned char* p)
{
    return Near(p, 0xE8, 0xA0, 0x60);
}
// The face's orange, pure or faded over the panel.
bool AnyFace(const unsigned char* p)
{
    return p[0] > 120 && p[0] - p[2] > 60;
}
bool White(const unsigned char* p)
{
    return p[0] > 235 && p[1] > 235 && p[2] > 235;
}
// The panel's dark grey behind the picture.
bool Panel(const unsigned char* p)
{
    return Near(p, 40, 40, 40);
}

struct ProgramRun
{
    Program program;
    Game* game = nullptr;
    // The start loads the last player, "Anna" first and "Carla" once she
    // signed in.
    bool Start(void (*lay_down)())
    {
        ResetProgramModules();
        UseOpenGLRenderer();
        SetUpDisplaySettings();
        ResolutionSetLoadHookForTests(lay_down);
        if (program.Init(nullptr, (char*)"") != 1) return false;
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        if (program.CreateMainWindowAndDevice("Title", "Cribbage Class", &parms) != 1) return false;
        game = program.GetGame();
        RunFrames(program, 2);
        SkipPlayerTypeQuestion(game);
        game->GetScreens()->GetMainCC()->DestroyGraphics();
        return game->GetMWin()->GetCurrentScreen() == GAME_MAIN_SCREEN_ID;
    }
    Frame Profile(const char* name)
    {
        game->GetScreens()->GetMainCC()->AccountScreenCB(ACCOUNT_SCREEN_PROFILE);
        RunFrames(program, 30);
        return Grab(name);
    }
};
} // namespace

TEST(AccountAvatarScreenshotTest, TheSignedInPlayersPictureShowsOnTheProfileAsChosenAfterARestart)
{
    char pattern[] = "/tmp/accountavatar_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string home = pattern;
    const std::string web_folder = home + "/web";
    ASSERT_EQ(mkdir(web_folder.c_str(), 0700), 0);
    ToolServer web;
    ASSERT_TRUE(web.Start("cribbage-webservice", {"--data", web_folder, "--seconds", "300"})) << web.Error();
    if (!CurlInterface_IsCurlInitialised()) CurlInterface_InitCurl();
    Frame signed_in, hidden_white, restarted, remade, choice;
    std::string player;
    {
        ProgramHome home_env(home);
        ScopedEnv site("CRIBBAGE_WEB_SITE", ("http://127.0.0.1:" + std::to_string(web.Port())).c_str());
        FreshPrefFolder();
        {
            ProgramRun run;
            ASSERT_TRUE(run.Start([] { LayDownLastPlayer("Anna"); })) << EngLogErrorRecords();
            // The account, made elsewhere with its picture.
            ASSERT_TRUE(Account_RegisterNewUser(1, "Carla", "s3cret!x", nullptr, nullptr, "carla@example.org", "GB",
                                                nullptr, nullptr, 0));
            const std::string photo = home + "/face.png";
            const Bytes png = FacePng();
            std::ofstream(photo, std::ios::binary).write((const char*)png.data(), (std::streamsize)png.size());
            char* hash = Account_GetPasswordHashFromPassword("s3cret!x");
            const bool uploaded = Account_UploadAvatarToServer("Carla", hash, photo.c_str());
            EngFree(hash, 0, ENG_FN);
            ASSERT_TRUE(uploaded);

            // Signed in on the sign-in screen for the loaded player.
            AccLoginCC* login = run.game->GetScreens()->GetAccountScreens()->GetLoginCC();
            run.game->GetScreens()->GotoScreen(ACCOUNT_SCREEN_LOGIN, (void*)"Anna");
            strcpy(login->GetNameOrEmail(), "Carla");
            strcpy(login->GetPassword(), "s3cret!x");
            login->UpdateButtons();
            login->LoginCB();
            UserClass* user = run.game->GetUser();
            ASSERT_TRUE(user->IsLoaded()) << EngLogErrorRecords();
            player = user->GetName();
            RunFrames(run.program, 2);
            signed_in = run.Profile("avatar_signed_in");

            // The player hides the white ground of the picture.
            Account* account = user->GetAccount();
            account->GetDetails()->AvatarBlendType = 4;
            account->RecreateGraphics(account->GetAvatarBlendType());
            ASSERT_TRUE(user->Save(0));
            run.game->GetScreens()->GotoScreen(GAME_MAIN_SCREEN_ID, nullptr);
            RunFrames(run.program, 2);
            hidden_white = run.Profile("avatar_hidden_white");
            run.program.Shutdown();
        }
        // The next start loads the player by itself.
        {
            ProgramRun run;
            ASSERT_TRUE(run.Start([] { LayDownLastPlayer("Carla"); })) << EngLogErrorRecords();
            ASSERT_STREQ(run.game->GetUser()->GetName(), player.c_str());
            restarted = run.Profile("avatar_after_restart");
            // The graphics made again, as after a new device: the avatar
            // comes back the same way.
            run.program.DestroyGraphicsObjectsCB();
            ASSERT_EQ(run.program.CreateGraphicsObjectsCB(), 1) << EngLogErrorRecords();
            run.game->GetScreens()->GotoScreen(GAME_MAIN_SCREEN_ID, nullptr);
            remade = run.Profile("avatar_graphics_remade");
            // The account choice of this program shows its own title graphic.
            run.game->GetScreens()->GotoScreen(ACCOUNT_SCREEN_NEW_SELECT, (void*)"");
            RunFrames(run.program, 30);
            choice = Grab("avatar_restart_choice");
            run.program.Shutdown();
        }
    }
    PlatRenderSetKind(PLAT_RENDER_NULL);
    EngMainResetForTests();
    PrefFolderResetForTests();
    if (__lsan_enable) __lsan_enable();
    web.Stop();
    EXPECT_EQ(0, system(("rm -rf '" + home + "'").c_str()));

    EXPECT_EQ(player, "Carla");
    // Right after the sign-in: the face on its white ground, in its own colours.
    EXPECT_GT(Count(signed_in, TrueFace), 1000);
    EXPECT_GT(Count(signed_in, White), 500);
    // White hidden: the face alone over the panel, after the restart and
    // with the graphics made again too.
    const struct
    {
        const Frame* frame;
        const char* when;
    } hidden[] = {{&hidden_white, "chosen"}, {&restarted, "restarted"}, {&remade, "graphics remade"}};
    for (const auto& h : hidden)
    {
        EXPECT_GT(Count(*h.frame, AnyFace), 1000) << h.when;
        EXPECT_LT(Count(*h.frame, White), 50) << h.when;
        EXPECT_GT(Count(*h.frame, Panel), 1000) << h.when;
    }
    EXPECT_GT(Spread(choice, 180, 20, 280, 70), 20.0) << "the title graphic";
}

// "Show All" loads a JPEG opaque and lets a PNG keep its own alpha: a picture
// cut out on a clear ground stays cut out.
TEST(AccountAvatarScreenshotTest, ShowAllKeepsAPngsAlphaAndAJpegOpaque)
{
    char pattern[] = "/tmp/accountavatar_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string home = pattern;
    int png_left = -1, png_right = -1, jpeg_left = -1, jpeg_right = -1;
    {
        ProgramHome home_env(home);
        FreshPrefFolder();
        ProgramRun run;
        ASSERT_TRUE(run.Start([] { LayDownLastPlayer("Anna"); })) << EngLogErrorRecords();
        // 64 x 64, the left half clear, the right half opaque blue.
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++)
                pixels.push_back(x < 32 ? 0x00FFFFFFu : 0xFF2050C0u);
        const struct
        {
            const char* name;
            Bytes bytes;
            int *left, *right;
        } files[] = {{"cut.png", MakePng(64, 64, pixels), &png_left, &png_right},
                     {"cut.jpg", MakeJpeg(64, 64, pixels), &jpeg_left, &jpeg_right}};
        for (const auto& f : files)
        {
            const std::string path = home + "/" + f.name;
            std::ofstream(path, std::ios::binary).write((const char*)f.bytes.data(), (std::streamsize)f.bytes.size());
            EngTexture texture(nullptr, 1);
            ASSERT_TRUE(Account_LoadAvatarTextureToTexture(path.c_str(), 0, &texture)) << EngLogErrorRecords();
            _EngTextureGetPixelDataInfo info{};
            ASSERT_TRUE(texture.PrepareToGetPixelData(&info));
            unsigned char r, g, b;
            unsigned char left_alpha = 0, right_alpha = 0;
            texture.GetPixelData(&info, 16, 32, &r, &g, &b, &left_alpha);
            texture.GetPixelData(&info, 48, 32, &r, &g, &b, &right_alpha);
            texture.DoneWithPixelData(&info);
            *f.left = left_alpha;
            *f.right = right_alpha;
        }
        run.program.Shutdown();
    }
    PlatRenderSetKind(PLAT_RENDER_NULL);
    EngMainResetForTests();
    PrefFolderResetForTests();
    if (__lsan_enable) __lsan_enable();
    EXPECT_EQ(0, system(("rm -rf '" + home + "'").c_str()));

    EXPECT_EQ(png_left, 0);
    EXPECT_EQ(png_right, 255);
    EXPECT_EQ(jpeg_left, 255);
    EXPECT_EQ(jpeg_right, 255);
}
