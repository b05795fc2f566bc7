// The camera presets and light pages inside the whole program on the null
// device: choosing cameras by list and number keys, the sliders bound to the
// preset, the side rows' layout, the preview viewport and its drawing, and
// the light options with their effect on the scene.
#include <gtest/gtest.h>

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
            eng_key_states[(unsigned char)*k] = 2;
        cameras->TickCB();
        EXPECT_EQ(c.camera, options->CurrentCamera) << c.keys;
        EXPECT_EQ(c.camera, current->ChoiceGetSel()) << c.keys;
        for (const char* k = c.keys; *k; k++)
            EXPECT_EQ(0, eng_key_states[(unsigned char)*k]) << c.keys;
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

    // Sliders write their float and the view follows.
    Slide(Cam(CamerasCC::M_FROM_X), 12.5f);
    EXPECT_FLOAT_EQ(12.5f, options->CameraPresets[3].FromX);
    EXPECT_NEAR(12.5f, game->GetCameras()->GetTarget().x, 1e-4);
    Slide(Cam(CamerasCC::M_SIDE), 4.0f);
    EXPECT_FLOAT_EQ(4.0f, options->CameraPresets[3].Side);
    const _CameraPreset moved = options->CameraPresets[3];
    EXPECT_EQ(1, cameras->ButtonsCallback(Cam(CamerasCC::M_CENTER_FROM_X), nullptr));
    _CameraPreset centred = moved;
    centred.FromX = 0;
    EXPECT_EQ(0, memcmp(&centred, &options->CameraPresets[3], sizeof centred));
    EXPECT_NEAR(0.0f, game->GetCameras()->GetTarget().x, 1e-4);
    EXPECT_NEAR(-4.0f, game->GetCameras()->GetEye().x, 1e-4);
    EXPECT_EQ(1, cameras->ButtonsCallback(Cam(CamerasCC::M_CENTER_SIDE), nullptr));
    EXPECT_FLOAT_EQ(0.0f, options->CameraPresets[3].Side);
    EXPECT_NEAR(0.0f, game->GetCameras()->GetEye().x, 1e-4);
    EXPECT_EQ(0, cameras->ButtonsCallback(cameras->Bg(), nullptr));
}

// Whatever a slider is pushed to, the camera keeps the table's cards and
// board in its picture: at each end of every slider, for every camera, the
// slider stops where the table would leave it and shows what is used.
TEST_F(CamerasLightsTest, EverySliderAtEitherEndKeepsTheTableInView)
{
    OpenPage(k_cameras_page);
    const _GameLayoutValues* layout = game->GetLayoutValues();
    ASSERT_NE(layout, nullptr);
    const int sliders[] = {CamerasCC::M_FROM_X,   CamerasCC::M_FROM_Y, CamerasCC::M_FROM_Z, CamerasCC::M_SIDE,
                           CamerasCC::M_DISTANCE, CamerasCC::M_HEIGHT, CamerasCC::M_FOV,    CamerasCC::M_ASPECT};
    int held_back = 0;
    for (int camera = 0; camera < 10; camera++)
    {
        Pick(cameras->Current(), camera);
        _CameraPreset* preset = &options->CameraPresets[camera];
        EXPECT_TRUE(CamerasPresetShowsTable(preset, layout)) << "default of camera " << camera + 1;
        for (int member : sliders)
            for (bool far_end : {false, true})
            {
                SCOPED_TRACE("camera " + std::to_string(camera + 1) + ", slider " + std::to_string(member) +
                             (far_end ? " at its far end" : " at its near end"));
                ASSERT_EQ(1, cameras->ButtonsCallback(Cam(CamerasCC::M_RESTORE), nullptr));
                auto* slider = static_cast<MWinHorzScrollbar*>(Cam(member));
                if (!slider->IsShown()) continue;
                const float end = (float)(far_end ? slider->GetMax() : slider->GetMin());
                Slide(slider, end);
                EXPECT_TRUE(CamerasPresetShowsTable(preset, layout));
                // The view in use is the preset's, and the slider shows it.
                double eye[3];
                ASSERT_TRUE(CamerasGetPresetView(preset, eye, nullptr, nullptr));
                EXPECT_NEAR(eye[2], game->GetCameras()->GetEye().z, 1e-3);
                if (slider->GetPosFloat() != end) held_back++;
            }
    }
    // The far end of the height is one that loses the table: some are held back.
    EXPECT_GT(held_back, 0);

    // A preset that sees nothing, as an earlier run could leave it in the
    // player's file, gets its default back when the camera is used.
    _CameraPreset defaults[USER_NUM_CAMERA_PRESETS];
    CamerasSetDefaultOptions(defaults, -1);
    options->CameraPresets[1].Height = 300;
    options->CameraPresets[1].FromZ = 200;
    ASSERT_FALSE(CamerasPresetShowsTable(&options->CameraPresets[1], layout));
    Pick(cameras->Current(), 1);
    EXPECT_EQ(0, memcmp(&defaults[1], &options->CameraPresets[1], sizeof(_CameraPreset)));
    bool noted = false;
    for (int i = 0; i < DebugGetNumMessages(); i++)
        noted = noted || strstr(DebugGetMessage(i), "Camera 2 showed no table: its default is back") != nullptr;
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
