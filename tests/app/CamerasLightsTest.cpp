// The camera presets and light pages inside the whole program on the null
// device: choosing cameras by list and number keys, the sliders bound to the
// preset, the side rows' layout, the preview viewport and its drawing, and
// the light options with their effect on the scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Cameras.h"
#include "CamerasScreen.h"
#include "CribScreens.h"
#include "EngDebug.h"
#include "EngDevice.h"
#include "EngMain.h"
#include "EngWindow.h"
#include "GameLayoutValues.h"
#include "Game.h"
#include "LightsScreen.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinColour.h"
#include "MWinScrollbar.h"
#include "MWinWindow.h"
#include "MainMenuStart.h"
#include "MainScreen.h"
#include "PlatRender.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "TableFrame.h"
#include "UserClass.h"
#include "UserInfoRecords.h"

namespace
{
class CamerasLightsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ResetProgramModules();
        SetUpDisplaySettings();
        setenv("USER", "Anna", 1);
        program = std::make_unique<Program>();
        ASSERT_NO_FATAL_FAILURE(StartToMainMenu(*program, &game, 1));
        screens = game->GetScreens();
        options = game->GetUserOptions();
        cameras = screens->GetModulesScreens()->GetCamerasCC();
        lights = screens->GetModulesScreens()->GetLightsCC();
    }
    void TearDown() override
    {
        program->Shutdown();
        program.reset();
        EngMainResetForTests();
        DebugResetForTests();
    }
    // The options on a page, from the menu or over the table.
    void OpenPage(int page, bool table = false)
    {
        options->OptionsPage = (EngUInt8)page;
        if (table)
        {
            screens->End(1);
            game->SetScreenMode(GAME_MODE_TABLE);
            screens->StartScreen(CRIB_SCREEN_OPTIONS, 1);
        }
        else
            screens->GetMainCC()->ButtonsCallback(screens->GetMainCC()->GetButton(MAIN_OPTIONS), nullptr);
        RunFrames(*program, 2);
        ASSERT_EQ((EngUInt32)CRIB_SCREEN_OPTIONS, screens->GetCurrentScreen());
    }
    MWinButton* Cam(int member) { return cameras->GetButton(member); }
    MWinButton* Light(int member) { return lights->GetButton(member); }
    // The player drags a slider or picks a choice entry, as the toolkit reports it.
    static void Slide(MWinButton* slider, float value)
    {
        static_cast<MWinHorzScrollbar*>(slider)->SetPos(value, MWIN_NOTIFY_ALWAYS);
    }
    static void Pick(MWinButton* choice, int entry) { choice->ChoiceSetSel(entry, MWIN_NOTIFY_ALWAYS); }
    static _Dimension Area(MWinButton* b) { return *b->GetAreaP(); }

    std::unique_ptr<Program> program;
    Game* game = nullptr;
    CribScreens* screens = nullptr;
    _UserOptions* options = nullptr;
    CamerasCC* cameras = nullptr;
    LightsCC* lights = nullptr;
};

const int k_cameras_page = 5, k_lights_page = 6;
} // namespace

TEST_F(CamerasLightsTest, TheListAndTheNumberKeysChooseTheCamera)
{
    OpenPage(k_cameras_page);
    MWinButton* current = cameras->Current();
    ASSERT_NE(nullptr, current);
    ASSERT_EQ(10, current->PanelGetNumEntries());
    EXPECT_STREQ("1", current->PanelGetEntryString(0));
    EXPECT_STREQ("10", current->PanelGetEntryString(9));
    EXPECT_STREQ("-", CamerasControlGetCameraListStringsCB(10, nullptr, nullptr));
    EXPECT_STREQ("-", CamerasControlGetCameraListStringsCB(-1, nullptr, nullptr));

    Pick(current, 9);
    EXPECT_EQ(9, options->CurrentCamera);
    Pick(current, 2);
    const struct
    {
        const char* keys;
        int camera;
    } cases[] = {{"0", 9}, {"37", 6}, {"73", 6}, {"1", 0}, {"90", 9}};
    for (const auto& c : cases)
    {
        for (const char* k = c.keys; *k; k++)
            game->GetMWin()->KeyEventGoesNowhere(ENG_INPUT_KEY_DOWN, (unsigned char)*k, 0);
        cameras->TickCB();
        EXPECT_EQ(c.camera, options->CurrentCamera) << c.keys;
        EXPECT_EQ(c.camera, current->ChoiceGetSel()) << c.keys;
        for (const char* k = c.keys; *k; k++)
            EXPECT_FALSE(game->GetMWin()->TakeKeyPress((unsigned char)*k)) << c.keys << ": each press is taken once";
    }
    // The view is the chosen preset's.
    double eye[3];
    ASSERT_TRUE(CamerasGetPresetView(&options->CameraPresets[9], eye, nullptr, nullptr));
    EXPECT_NEAR(eye[2], game->GetCameras()->GetEye().z, 1e-3);
    // A camera held outside the list is taken back to the first before it is used.
    options->CurrentCamera = 37;
    cameras->UpdateButtons();
    EXPECT_EQ(0, options->CurrentCamera);
}

TEST_F(CamerasLightsTest, RestoreAndCentreChangeOnlyWhatTheySay)
{
    OpenPage(k_cameras_page);
    _CameraPreset defaults[USER_NUM_CAMERA_PRESETS];
    CamerasSetDefaultOptions(defaults, -1);
    for (int n = 0; n < 10; n++)
        options->CameraPresets[n].Height += 7 + n;
    _CameraPreset before[USER_NUM_CAMERA_PRESETS];
    memcpy(before, options->CameraPresets, sizeof before);
    Pick(cameras->Current(), 3);
    EXPECT_EQ(1, cameras->ButtonsCallback(Cam(CamerasCC::M_RESTORE), nullptr));
    for (int n = 0; n < USER_NUM_CAMERA_PRESETS; n++)
        EXPECT_EQ(0, memcmp(n == 3 ? &defaults[3] : &before[n], &options->CameraPresets[n], sizeof(_CameraPreset)))
            << n;
    // The slider shows the restored height.
    EXPECT_NEAR(defaults[3].Height, static_cast<MWinHorzScrollbar*>(Cam(CamerasCC::M_HEIGHT))->GetPos(), 1e-3);

    // Sliders write their float and the view follows (within the few units
    // either way that keep the table usable).
    Slide(Cam(CamerasCC::M_FROM_X), 1.5f);
    EXPECT_FLOAT_EQ(1.5f, options->CameraPresets[3].FromX);
    EXPECT_NEAR(1.5f, game->GetCameras()->GetTarget().x, 1e-4);
    Slide(Cam(CamerasCC::M_SIDE), 2.0f);
    EXPECT_FLOAT_EQ(2.0f, options->CameraPresets[3].Side);
    const _CameraPreset moved = options->CameraPresets[3];
    EXPECT_EQ(1, cameras->ButtonsCallback(Cam(CamerasCC::M_CENTER_FROM_X), nullptr));
    _CameraPreset centred = moved;
    centred.FromX = 0;
    EXPECT_EQ(0, memcmp(&centred, &options->CameraPresets[3], sizeof centred));
    EXPECT_NEAR(0.0f, game->GetCameras()->GetTarget().x, 1e-4);
    EXPECT_NEAR(-2.0f, game->GetCameras()->GetEye().x, 1e-4);
    EXPECT_EQ(1, cameras->ButtonsCallback(Cam(CamerasCC::M_CENTER_SIDE), nullptr));
    EXPECT_FLOAT_EQ(0.0f, options->CameraPresets[3].Side);
    EXPECT_NEAR(0.0f, game->GetCameras()->GetEye().x, 1e-4);
    EXPECT_EQ(0, cameras->ButtonsCallback(cameras->Bg(), nullptr));
}

namespace
{
// The table as the renderer draws it through the camera in use, worked out
// from the device's own view and projection matrices.
struct TablePicture
{
    // The farthest any corner of a card place or of the board lies from the
    // picture's middle (1 at its edges), and whether all lie between the near
    // and far planes.
    double farthest = 0;
    bool in_depth = true;
    // How high any of those corners on the cloth lies on the picture (1 at its
    // top edge).
    double highest = -1;
    // How much of the picture's width the cloth spans (1 all of it).
    double cloth_width = 0;
    std::string Describe() const
    {
        return "farthest corner " + std::to_string(farthest) + ", highest " + std::to_string(highest) +
               (in_depth ? "" : ", out of depth") + ", cloth width " + std::to_string(cloth_width);
    }
};

// A point of the scene as the device projects it.
std::array<double, 4> Project(const PlatMatrix& view, const PlatMatrix& projection, double x, double y, double z)
{
    return SceneProjected(view, projection, x, y, z);
}

TablePicture ThePicture(const _GameLayoutValues* layout, float card_w, float card_h, float deck_height)
{
    EngDeviceDX9* dx9 = eng_main_device->GetDX9();
    const PlatMatrix view = dx9->GetViewMatrix(), projection = dx9->GetProjectionMatrix();
    TablePicture picture;
    auto corner = [&](double x, double y, double z)
    {
        const std::array<double, 4> c = Project(view, projection, x, y, z);
        picture.in_depth = picture.in_depth && c[3] > 0 && c[2] >= 0 && c[2] <= 1;
        picture.farthest = std::max(picture.farthest, std::max(std::fabs(c[0]), std::fabs(c[1])));
        if (z == 0) picture.highest = std::max(picture.highest, c[1]);
    };
    const _GamePoint places[] = {layout->Hand[0], layout->Hand[1], layout->Crib[0], layout->Crib[1],
                                 layout->Deck[0], layout->Deck[1], layout->Run};
    for (const _GamePoint& place : places)
        for (double z : {0.0f, &place == &places[4] || &place == &places[5] ? deck_height : 0.0f})
            for (int i = 0; i < 4; i++)
                corner(place.x + (i & 1 ? 0.5 : -0.5) * card_w, place.y + (i & 2 ? 0.5 : -0.5) * card_h, z);
    // The board picture's top edge lies at the far end of the table.
    const _GameRect& b = layout->Board;
    for (int i = 0; i < 4; i++)
        corner(b.x + (i & 1 ? b.w : 0), -b.y - (i & 2 ? b.h : 0), 0);

    // The cloth row by row: each row cut where it passes the near plane, put
    // on the picture and cut at the picture's sides and its top and bottom.
    const double half = 30.9, near_w = 10.0;
    double low = 2, high = -2;
    for (double y = -half; y <= half; y += 0.1)
    {
        std::array<double, 4> a = Project(view, projection, -half, y, 0);
        std::array<double, 4> e = Project(view, projection, half, y, 0);
        if (a[3] < near_w && e[3] < near_w) continue;
        // Along the row in the scene, the depth w changes evenly.
        double t0 = 0, t1 = 1;
        if (a[3] < near_w) t0 = (near_w - a[3]) / (e[3] - a[3]);
        if (e[3] < near_w) t1 = (near_w - a[3]) / (e[3] - a[3]);
        a = Project(view, projection, -half + 2 * half * t0, y, 0);
        e = Project(view, projection, -half + 2 * half * t1, y, 0);
        // On the picture the row is straight: keep its part inside.
        double s0 = 0, s1 = 1;
        bool inside = true;
        for (int axis = 0; axis < 2 && inside; axis++)
        {
            const double from = a[axis], d = e[axis] - a[axis];
            for (double edge : {-1.0, 1.0})
            {
                if (d == 0)
                {
                    if (from * edge > 1) inside = false;
                    continue;
                }
                const double s = (edge - from) / d;
                if ((d > 0) == (edge > 0))
                    s1 = std::min(s1, s);
                else
                    s0 = std::max(s0, s);
            }
        }
        if (!inside || s0 > s1) continue;
        for (double s : {s0, s1})
        {
            const double x = a[0] + (e[0] - a[0]) * s;
            low = std::min(low, x);
            high = std::max(high, x);
        }
    }
    picture.cloth_width = high > low ? (high - low) / 2 : 0;
    return picture;
}

// The window shapes the test looks through: 4:3, 16:10 and 16:9.
const int k_shapes[][2] = {{1024, 768}, {1280, 800}, {1280, 720}};
} // namespace

// A camera slider at either end leaves the table usable: the card places and
// the board all inside the picture, below the status bar across its top, and
// the cloth at least half its width, on each window shape, and the slider
// shows the value the camera uses.
TEST_F(CamerasLightsTest, EverySliderAtEitherEndLeavesTheTableUsable)
{
    OpenPage(k_cameras_page);
    const _GameLayoutValues* layout = game->GetLayoutValues();
    ASSERT_NE(layout, nullptr);
    const int saved_w = eng_screen_width, saved_h = eng_screen_height;
    const float card_w = 5.8f, card_h = 8.12f, deck_height = 52 * 0.05f;
    // The status bar's lower edge on the picture: the overlay is 480 high.
    const double below_bar = 1.0 - 2.0 * layout->StatusBarHeight / 480.0;
    auto check_picture = [&](const std::string& what)
    {
        for (const auto& shape : k_shapes)
        {
            eng_screen_width = shape[0];
            eng_screen_height = shape[1];
            game->GetCameras()->SetCamera(-1);
            const TablePicture picture = ThePicture(layout, card_w, card_h, deck_height);
            const std::string where = what + " on " + std::to_string(shape[0]) + " x " + std::to_string(shape[1]);
            EXPECT_TRUE(picture.in_depth) << where << ": " << picture.Describe();
            EXPECT_LE(picture.farthest, 1.0) << where << ": " << picture.Describe();
            EXPECT_LE(picture.highest, below_bar) << where << ": " << picture.Describe();
            EXPECT_GE(picture.cloth_width, 0.5) << where << ": " << picture.Describe();
        }
        eng_screen_width = saved_w;
        eng_screen_height = saved_h;
    };
    const struct
    {
        int member;
        const char* name;
        int value;
    } sliders[] = {{CamerasCC::M_FROM_X, "Look From X", 0}, {CamerasCC::M_FROM_Y, "Look From Y", 1},
                   {CamerasCC::M_FROM_Z, "Look From Z", 2}, {CamerasCC::M_SIDE, "Side", 3},
                   {CamerasCC::M_DISTANCE, "Distance", 4},  {CamerasCC::M_HEIGHT, "Height", 5},
                   {CamerasCC::M_FOV, "Field of View", 6},  {CamerasCC::M_ASPECT, "Aspect", 7}};
    for (int camera = 0; camera < 10; camera++)
    {
        Pick(cameras->Current(), camera);
        ASSERT_EQ(1, cameras->ButtonsCallback(Cam(CamerasCC::M_RESTORE), nullptr));
        check_picture("camera " + std::to_string(camera + 1) + " as built in");
        for (const auto& s : sliders)
            for (bool far_end : {false, true})
            {
                ASSERT_EQ(1, cameras->ButtonsCallback(Cam(CamerasCC::M_RESTORE), nullptr));
                auto* slider = static_cast<MWinHorzScrollbar*>(Cam(s.member));
                if (!slider->IsShown()) continue;
                const float end = (float)(far_end ? slider->GetMax() : slider->GetMin());
                Slide(slider, end);
                const std::string what = "camera " + std::to_string(camera + 1) + ", " + s.name +
                                         (far_end ? " at its far end " : " at its near end ") + std::to_string(end);
                // What the slider shows is what the camera uses.
                EXPECT_EQ(end, *CamerasPresetValue(&options->CameraPresets[camera], s.value)) << what;
                check_picture(what);
            }
    }
    CamerasSetDefaultOptions(options->CameraPresets, -1);
}

// A preset kept in the player's file that leaves the table unusable comes
// back, when the player is loaded, to the first usable one on the way to its
// default; a usable one is kept as it was.
TEST_F(CamerasLightsTest, AStoredUnusablePresetIsBroughtBackWhenThePlayerLoads)
{
    const _GameLayoutValues* layout = game->GetLayoutValues();
    _CameraPreset defaults[USER_NUM_CAMERA_PRESETS];
    CamerasSetDefaultOptions(defaults, -1);
    CamerasSetDefaultOptions(options->CameraPresets, -1);
    // Camera 2 looked at from far too high; camera 4 a little higher than built in.
    options->CameraPresets[1].Height = 300;
    options->CameraPresets[1].FromY = 70;
    options->CameraPresets[3].Height += 5;
    const _CameraPreset stored_2 = options->CameraPresets[1], stored_4 = options->CameraPresets[3];
    ASSERT_FALSE(CamerasPresetIsUsable(&stored_2, layout));
    ASSERT_TRUE(CamerasPresetIsUsable(&stored_4, layout));
    UserClass* user = game->GetUser();
    ASSERT_TRUE(user->Save(0));
    ASSERT_TRUE(user->LoadUser("Anna", 0, nullptr, nullptr));
    options = game->GetUserOptions();

    EXPECT_EQ(0, memcmp(&stored_4, &options->CameraPresets[3], sizeof(_CameraPreset)));
    const _CameraPreset& back = options->CameraPresets[1];
    EXPECT_TRUE(CamerasPresetIsUsable(&back, layout));
    // On the way from the default to what was stored, and nearer than the default.
    EXPECT_GT(back.Height, defaults[1].Height);
    EXPECT_LT(back.Height, stored_2.Height);
    EXPECT_GT(back.FromY, defaults[1].FromY);
    EXPECT_LT(back.FromY, stored_2.FromY);
    EXPECT_NEAR((back.Height - defaults[1].Height) / (stored_2.Height - defaults[1].Height),
                (back.FromY - defaults[1].FromY) / (stored_2.FromY - defaults[1].FromY), 1e-3);
    EXPECT_EQ(back.Fov, defaults[1].Fov);
    // Through it the renderer draws a usable table.
    options->CurrentCamera = 1;
    game->GetCameras()->SetCamera(-1);
    const TablePicture picture = ThePicture(layout, 5.8f, 8.12f, 52 * 0.05f);
    EXPECT_TRUE(picture.in_depth) << picture.Describe();
    EXPECT_LE(picture.farthest, 1.0) << picture.Describe();
    EXPECT_GE(picture.cloth_width, 0.5) << picture.Describe();
    bool noted = false;
    for (int i = 0; i < DebugGetNumMessages(); i++)
        noted = noted || strstr(DebugGetMessage(i), "Camera 2 left the table unusable") != nullptr;
    EXPECT_TRUE(noted);
}

TEST_F(CamerasLightsTest, TheSideRowsAreLaidOutOnlyWhenOffered)
{
    OpenPage(k_cameras_page);
    ASSERT_TRUE(cameras->IsSideEnabled());
    // The page sits where the options screen moved it; the rows keep their
    // places relative to its background.
    const struct
    {
        int member;
        float x, y, w, h;
    } expected[] = {{CamerasCC::M_FROM_X, 25, 175, 210, 22},   {CamerasCC::M_CENTER_FROM_X, 240, 176, 65, 20},
                    {CamerasCC::M_FROM_Y, 25, 200, 210, 22},   {CamerasCC::M_FROM_Z, 25, 225, 210, 22},
                    {CamerasCC::M_DISTANCE, 25, 259, 210, 22}, {CamerasCC::M_HEIGHT, 25, 284, 210, 22},
                    {CamerasCC::M_SIDE, 25, 309, 210, 22},     {CamerasCC::M_CENTER_SIDE, 240, 310, 65, 20},
                    {CamerasCC::M_FOV, 25, 343, 210, 22},      {CamerasCC::M_ASPECT, 25, 368, 210, 22}};
    for (int run = 0; run < 2; run++)
    {
        const _Dimension bg = Area(cameras->Bg());
        for (const auto& e : expected)
        {
            const _Dimension a = Area(Cam(e.member));
            EXPECT_FLOAT_EQ(e.x, a.x - bg.x + 15) << run << " " << Cam(e.member)->GetID();
            EXPECT_FLOAT_EQ(e.y, a.y - bg.y + 105) << run << " " << Cam(e.member)->GetID();
            EXPECT_FLOAT_EQ(e.w, a.w) << Cam(e.member)->GetID();
            EXPECT_FLOAT_EQ(e.h, a.h) << Cam(e.member)->GetID();
        }
        EXPECT_TRUE(Cam(CamerasCC::M_SIDE)->IsShown());
        EXPECT_FALSE(Cam(CamerasCC::M_FOV_DEFAULT)->IsShown());
        EXPECT_FALSE(Cam(CamerasCC::M_ASPECT_DEFAULT)->IsShown());
        Pick(cameras->Current(), 4 + run);
    }

    // Without the side flag the side rows stay hidden and unbound.
    cameras->SetSideEnabled(false);
    screens->GoBack();
    RunFrames(*program, 2);
    OpenPage(k_cameras_page);
    EXPECT_FALSE(Cam(CamerasCC::M_SIDE)->IsShown());
    EXPECT_FALSE(Cam(CamerasCC::M_CENTER_SIDE)->IsShown());
    EXPECT_FALSE(Cam(CamerasCC::M_FOV_DEFAULT)->IsShown());
    EXPECT_FALSE(Cam(CamerasCC::M_ASPECT_DEFAULT)->IsShown());
    const float side = options->CameraPresets[options->CurrentCamera].Side;
    Slide(Cam(CamerasCC::M_SIDE), 33.0f);
    EXPECT_FLOAT_EQ(side, options->CameraPresets[options->CurrentCamera].Side);
    // The table's rows keep their places: Distance under FromZ as drawn.
    EXPECT_FLOAT_EQ(280 - 245, Area(Cam(CamerasCC::M_DISTANCE)).y - Area(Cam(CamerasCC::M_FROM_Z)).y);
}

TEST(CamerasPreviewViewportTest, TheFrameScalesToTheScreenAndIntoALetterBox)
{
    const _EngViewport full = {0, 0, 1024, 768, 0, 1};
    const _EngViewport boxed = {0, 96, 1024, 576, 0, 1};
    const struct
    {
        _Dimension frame;
        int sw, sh;
        const _EngViewport* current;
        _EngViewport expected;
    } cases[] = {
        {{330, 105, 290, 270}, 1024, 768, &full, {534, 174, 451, 419, 0, 1}},
        {{330, 105, 290, 270}, 1024, 768, &boxed, {534, 226, 451, 314, 0, 1}},
        {{330, 105, 290, 270}, 640, 480, nullptr, {334, 109, 282, 262, 0, 1}},
        // Fractions are cut before scaling.
        {{330.9f, 105.6f, 290.5f, 270.9f}, 640, 480, nullptr, {334, 109, 282, 262, 0, 1}},
    };
    for (const auto& c : cases)
    {
        _EngViewport out = {};
        CamerasPreviewViewportFromFrame(&c.frame, c.sw, c.sh, c.current, &out);
        EXPECT_EQ(c.expected.x, out.x);
        EXPECT_EQ(c.expected.y, out.y);
        EXPECT_EQ(c.expected.width, out.width);
        EXPECT_EQ(c.expected.height, out.height);
        EXPECT_FLOAT_EQ(0.0f, out.min_z);
        EXPECT_FLOAT_EQ(1.0f, out.max_z);
    }
}

TEST_F(CamerasLightsTest, InTheMenusThePreviewDrawsTheUnlitBoardInItsFrame)
{
    for (int page : {k_cameras_page, k_lights_page})
    {
        OpenPage(page);
        MWinButton* frame = page == k_cameras_page ? cameras->RenderBg() : lights->RenderBg();
        ASSERT_TRUE(frame->IsShown());
        const _Dimension* d = frame->GetDrawnAreaP();
        const _EngViewport& v = cameras->GetPreviewViewport();
        EXPECT_EQ((int)(d->x + 4), v.x) << page;
        EXPECT_EQ((int)(d->y + 4), v.y) << page;
        EXPECT_EQ((int)(d->w - 8), v.width) << page;

        eng_main_device->TurnOnLighting();
        PlatNullRenderGetRecord()->calls.clear();
        screens->GetOptionsCC()->RenderCB(MWIN_RENDER_BEFORE_POPUPS);
        const std::vector<std::string>& calls = PlatNullRenderGetRecord()->calls;
        const std::string preview = "SetViewport " + std::to_string(v.x) + " " + std::to_string(v.y) + " " +
                                    std::to_string(v.width) + " " + std::to_string(v.height);
        std::vector<std::string> order;
        int draws = 0;
        for (const std::string& call : calls)
            if (call.rfind("SetViewport", 0) == 0 || call.rfind("SetLighting", 0) == 0)
                order.push_back(call);
            else if (call.rfind("DrawPrimitive", 0) == 0)
                draws++;
        EXPECT_EQ((std::vector<std::string>{preview, "SetLighting 0", "SetLighting 1", "SetViewport 0 0 640 480"}),
                  order)
            << page;
        EXPECT_GT(draws, 0) << "the board was not drawn";
        // The other stages draw nothing.
        PlatNullRenderGetRecord()->calls.clear();
        screens->GetOptionsCC()->RenderCB(MWIN_RENDER_BEFORE_COLLECTIONS);
        EXPECT_EQ(0, PlatNullRenderCountCalls("SetViewport"));
        screens->GoBack();
        RunFrames(*program, 2);
    }
}

TEST_F(CamerasLightsTest, AtTheTableThePreviewFrameIsHiddenAndNothingIsDrawn)
{
    for (int page : {k_cameras_page, k_lights_page})
    {
        OpenPage(page, true);
        MWinButton* frame = page == k_cameras_page ? cameras->RenderBg() : lights->RenderBg();
        MWinButton* bg = page == k_cameras_page ? cameras->Bg() : lights->Bg();
        EXPECT_FALSE(frame->IsShown()) << page;
        EXPECT_FLOAT_EQ(bg->GetAreaP()->w, frame->GetAreaP()->w) << page;
        PlatNullRenderGetRecord()->calls.clear();
        screens->GetOptionsCC()->RenderCB(MWIN_RENDER_BEFORE_POPUPS);
        cameras->RenderCB(MWIN_RENDER_BEFORE_POPUPS);
        EXPECT_EQ(0, PlatNullRenderCountCalls("SetViewport")) << page;
        EXPECT_EQ(0, PlatNullRenderCountCalls("DrawPrimitive")) << page;
        screens->GetOptionsCC()->BackCB(1);
        RunFrames(*program, 2);
        game->SetScreenMode(GAME_MODE_MENUS);
    }
}

TEST_F(CamerasLightsTest, TheLightColourFollowsItsSetUntilThePlayerDragsItsOwn)
{
    _LightOptions& light = options->LightOptions;
    light.Height = 22;
    OpenPage(k_lights_page);
    MWinColour* colour = static_cast<MWinColour*>(Light(LightsCC::M_CUSTOM_COLOUR));
    ASSERT_EQ(5, Light(LightsCC::M_COLOUR_SET)->PanelGetNumEntries());
    EXPECT_STREQ("Rose", Light(LightsCC::M_COLOUR_SET)->PanelGetEntryString(3));
    EXPECT_STREQ("One Point Light", Light(LightsCC::M_SYSTEM)->PanelGetEntryString(1));
    EXPECT_STREQ("I", Light(LightsCC::M_POS_SET)->PanelGetEntryString(8));

    Pick(Light(LightsCC::M_COLOUR_SET), 1);
    EXPECT_EQ(1, light.ColourSet);
    float shown[3];
    colour->GetColour(shown);
    const float warm[3] = {0.9f, 0.8946f, 0.8109f};
    for (int i = 0; i < 3; i++)
    {
        EXPECT_FLOAT_EQ(warm[i], light.CustomColour[i]);
        EXPECT_NEAR(warm[i], shown[i], 1e-4);
    }
    colour->Set(0.2f, 0.4f, 0.6f, MWIN_NOTIFY_ALWAYS);
    EXPECT_EQ(4, light.ColourSet);
    EXPECT_EQ(4, Light(LightsCC::M_COLOUR_SET)->ChoiceGetSel());
    EXPECT_NEAR(0.2f, light.CustomColour[0], 1e-4);
    EXPECT_NEAR(0.6f, light.CustomColour[2], 1e-4);
    Pick(Light(LightsCC::M_COLOUR_SET), 0);
    for (int i = 0; i < 3; i++)
        EXPECT_FLOAT_EQ(1.0f, light.CustomColour[i]);

    // A directional light greys the point light's rows, which keep their values.
    Pick(Light(LightsCC::M_SYSTEM), 0);
    EXPECT_EQ(0, light.System);
    for (int member : {LightsCC::M_POS_SET_TEXT, LightsCC::M_POS_SET, LightsCC::M_HEIGHT_TEXT, LightsCC::M_HEIGHT})
    {
        EXPECT_TRUE(Light(member)->IsShown()) << member;
        EXPECT_FALSE(Light(member)->IsActive()) << member;
    }
    EXPECT_EQ(light.PosSet, Light(LightsCC::M_POS_SET)->ChoiceGetSel());
    Pick(Light(LightsCC::M_SYSTEM), 1);
    EXPECT_TRUE(Light(LightsCC::M_HEIGHT)->IsActive());
    EXPECT_NEAR(22, static_cast<MWinHorzScrollbar*>(Light(LightsCC::M_HEIGHT))->GetPos(), 1e-4);
}

TEST_F(CamerasLightsTest, AtTheTableALightChangeLightsTheSceneAtOnceAndInTheMenusIsOnlyStored)
{
    _LightOptions& light = options->LightOptions;
    light.System = 1;
    light.Height = 15;
    OpenPage(k_lights_page);
    PlatNullRenderGetRecord()->calls.clear();
    Pick(Light(LightsCC::M_POS_SET), 2);
    EXPECT_EQ(2, light.PosSet);
    EXPECT_EQ(0, PlatNullRenderCountCalls("SetLight "));
    screens->GoBack();
    RunFrames(*program, 2);

    OpenPage(k_lights_page, true);
    Pick(Light(LightsCC::M_POS_SET), 2);
    Slide(Light(LightsCC::M_HEIGHT), 31.0f);
    EXPECT_FLOAT_EQ(31.0f, light.Height);
    const PlatNullRenderRecord* record = PlatNullRenderGetRecord();
    ASSERT_TRUE(record->light_on[0]);
    EXPECT_EQ(PLAT_LIGHT_POINT, record->lights[0].type);
    EXPECT_FLOAT_EQ(0.0f, record->lights[0].position[0]);
    EXPECT_FLOAT_EQ(-20.0f, record->lights[0].position[1]);
    // The device's z runs the other way.
    EXPECT_FLOAT_EQ(-31.0f, record->lights[0].position[2]);
    Slide(Light(LightsCC::M_AMBIENT_LEVEL), 0.5f);
    EXPECT_FLOAT_EQ(0.5f, light.AmbientLevel);
    EXPECT_EQ(0x007F7F7Fu, record->ambient & 0x00FFFFFFu);
    Pick(Light(LightsCC::M_SYSTEM), 0);
    EXPECT_EQ(PLAT_LIGHT_DIRECTIONAL, record->lights[0].type);
}
