// The display system page of the options in the whole program on the null
// device, over mode lists of the test's making: what "Change" offers, which
// lists follow the choice, the request handed to the program window and the
// page's restart after the change.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CribScreens.h"
#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngResModes.h"
#include "EngWindow.h"
#include "Game.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinWindow.h"
#include "MainScreen.h"
#include "ModulesScreens.h"
#include "OptionsScreen.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "Resolution.h"
#include "UserInfoRecords.h"

namespace
{
// Listed best first: 0 1920 x 1080, 1 1280 x 1024, 2 1024 x 768 (all 32-bit),
// 3 800 x 600 x 16. The null device offers anti-aliasing Off, 2, 4 and 8.
// clang-format off
const _DXUTDisplayMode k_modes[] = {
    {1024, 768, 32, 60}, {1280, 1024, 32, 60}, {800, 600, 16, 60}, {1920, 1080, 32, 60}};
const _DXUTDisplayMode k_desktop = {1920, 1080, 32, 60};
bool g_no_modes = false;
bool g_no_aa_at_1024 = false;

EngResModes* TestModes()
{
    if (g_no_modes) return new EngResModes(nullptr, 0, nullptr);
    EngResModes* modes = new EngResModes(k_modes, 4, &k_desktop);
    if (g_no_aa_at_1024) modes->GetMode(2)->num_aa = 0;
    return modes;
}

class SystemPageTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        g_no_modes = g_no_aa_at_1024 = false;
        SystemSetModeListMaker(TestModes);
        ResetProgramModules();
        SetUpDisplaySettings();
        setenv("USER", "Anna", 1);
        program = std::make_unique<Program>();
        ASSERT_EQ(program->Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program->CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        game = program->GetGame();
        RunFrames(*program, 1);
        ASSERT_EQ(game->GetMWin()->GetCurrentScreen(), GAME_MAIN_SCREEN_ID);
        SkipPlayerTypeQuestion(game);
        screens = game->GetScreens();
        page = screens->GetModulesScreens()->GetSystemCC();
        ResolutionGetSettings()->FullWidth = 1280;
        ResolutionGetSettings()->FullHeight = 1024;
        ResolutionGetSettings()->FullBits = 32;
    }
    void TearDown() override
    {
        program->Shutdown();
        program.reset();
        SystemSetModeListMaker(nullptr);
        eng_screen_windowed = 1;
        EngMainResetForTests();
        DebugResetForTests();
    }
    // The device as full screen at a size, as a change would have left it.
    static void FullScreenDevice(int w, int h, int bits)
    {
        eng_screen_windowed = 0;
        eng_screen_width = w;
        eng_screen_height = h;
        eng_screen_bit_depth = bits;
    }
    void Open()
    {
        OptionsCC* cc = screens->GetOptionsCC();
        cc->SetupMenuTypes();
        game->GetUserOptions()->OptionsPage = (EngUInt8)cc->GetMenuType(OPTIONS_PAGE_SYSTEM);
        screens->GetMainCC()->ButtonsCallback(screens->GetMainCC()->GetButton(MAIN_OPTIONS), nullptr);
        RunFrames(*program, 2);
        ASSERT_EQ((EngUInt32)CRIB_SCREEN_OPTIONS, screens->GetCurrentScreen());
        ASSERT_NE(nullptr, page->Mode());
    }
    // A pick in a list or the choice as the toolkit reports it.
    void Pick(MWinButton* button, int entry, EngUInt8 from_open_list = 1)
    {
        ASSERT_NE(nullptr, button);
        if (button == page->Mode())
            button->ChoiceSetSel(entry, MWIN_NOTIFY_NEVER);
        else
            button->ListSetPosNoCallback(entry);
        _MWinButtonCallbackInfo info{};
        info.list_event = from_open_list;
        EXPECT_EQ(1, screens->GetOptionsCC()->ButtonsCallback(button, &info));
    }
    void Press(MWinButton* button)
    {
        ASSERT_NE(nullptr, button);
        EXPECT_EQ(1, screens->GetOptionsCC()->ButtonsCallback(button, nullptr));
    }
    static std::string Text(MWinButton* button) { return button->GetTextP() ? button->GetTextP() : ""; }
    std::string ModeShown()
    {
        return SystemControlGetModeListStringsCB(page->Mode()->ChoiceGetSel(), page->Mode(), page);
    }
    void ExpectFreqEmpty()
    {
        EXPECT_EQ("", Text(page->Freq()));
        EXPECT_FALSE(page->Freq()->IsActive());
    }

    std::unique_ptr<Program> program;
    Game* game = nullptr;
    CribScreens* screens = nullptr;
    SystemCC* page = nullptr;
};
// clang-format on
} // namespace

TEST_F(SystemPageTest, WindowedStartOffersChangeOnlyForFullScreen)
{
    Open();
    EXPECT_STREQ("Display Mode", page->GetButton(SystemCC::M_MODE_TEXT)->GetTextP());
    EXPECT_STREQ("Anti-aliasing", page->GetButton(SystemCC::M_AA_TEXT)->GetTextP());
    EXPECT_EQ("Windowed", ModeShown());
    EXPECT_FALSE(page->Change()->IsActive());
    EXPECT_FALSE(page->Res()->IsActive());
    // The resolution list sits on the saved full-screen size.
    EXPECT_EQ(1, page->Res()->ListGetPos());
    EXPECT_STREQ("1280 x 1024 x 32", page->Res()->GetTextP());
    EXPECT_TRUE(page->Aa()->IsActive());
    EXPECT_EQ(4, page->Aa()->PanelGetNumEntries());
    ExpectFreqEmpty();

    // Another resolution while windowed stays windowed: nothing to change.
    Pick(page->Res(), 2);
    EXPECT_FALSE(page->Change()->IsActive());
    Pick(page->Mode(), 0);
    EXPECT_TRUE(page->Res()->IsActive());
    EXPECT_EQ(2, page->Res()->ListGetPos());
    EXPECT_TRUE(page->Change()->IsActive());
    ExpectFreqEmpty();
    Pick(page->Mode(), 1);
    EXPECT_FALSE(page->Res()->IsActive());
    EXPECT_EQ(2, page->Res()->ListGetPos());
    EXPECT_FALSE(page->Change()->IsActive());
    ExpectFreqEmpty();
}

TEST_F(SystemPageTest, FullScreenStartOffersChangeForAnotherResolutionOrAWindow)
{
    FullScreenDevice(1280, 1024, 32);
    Open();
    EXPECT_EQ("Full Screen", ModeShown());
    EXPECT_TRUE(page->Res()->IsActive());
    EXPECT_EQ(1, page->Res()->ListGetPos());
    EXPECT_FALSE(page->Change()->IsActive());
    Pick(page->Res(), 0);
    EXPECT_TRUE(page->Change()->IsActive());
    Pick(page->Res(), 1);
    EXPECT_FALSE(page->Change()->IsActive());
    Pick(page->Mode(), 1);
    EXPECT_FALSE(page->Res()->IsActive());
    EXPECT_TRUE(page->Change()->IsActive());
    Pick(page->Mode(), 0);
    EXPECT_TRUE(page->Res()->IsActive());
    EXPECT_EQ(1, page->Res()->ListGetPos());
    EXPECT_FALSE(page->Change()->IsActive());
    ExpectFreqEmpty();
}

TEST_F(SystemPageTest, AntiAliasingFollowsTheModeAndOnlyAPickFromTheOpenListChoosesIt)
{
    g_no_aa_at_1024 = true;
    FullScreenDevice(1280, 1024, 32);
    Open();
    EXPECT_STREQ("Off", page->Aa()->GetTextP());
    // Moving through the shut list chooses nothing.
    Pick(page->Aa(), 2, 0);
    EXPECT_FALSE(page->Change()->IsActive());
    Pick(page->Aa(), 2);
    EXPECT_TRUE(page->Change()->IsActive());
    EXPECT_EQ(2, page->Aa()->ListGetPos());
    // A mode without anti-aliasing: the list empties and the level goes back to the first.
    Pick(page->Res(), 2);
    EXPECT_EQ("", Text(page->Aa()));
    EXPECT_FALSE(page->Aa()->IsActive());
    EXPECT_EQ(0, page->Aa()->PanelGetNumEntries());
    ExpectFreqEmpty();
    Pick(page->Res(), 1);
    EXPECT_TRUE(page->Aa()->IsActive());
    EXPECT_EQ(0, page->Aa()->ListGetPos());
    EXPECT_FALSE(page->Change()->IsActive());
}

TEST_F(SystemPageTest, ChangeHandsTheWindowTheRequestAndTheOptionsStay)
{
    const struct
    {
        bool full_screen_now;
        int mode, res, aa;
        _EngWindowResChangeSettings expected;
    } cases[] = {
        // Windowed to full screen at 1280 x 1024 x 32 with 4 samples.
        {false, 0, 1, 2, {1, 0, 1280, 1024, 32, 40, 50, 0, 0, 4, 0}},
        // Full screen to the saved window, anti-aliasing as it was.
        {true, 1, 0, 0, {1, 1, 800, 600, 24, 40, 50, 0, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.full_screen_now);
        TearDown();
        SetUp();
        if (c.full_screen_now) FullScreenDevice(1920, 1080, 32);
        Open();
        _ResolutionSettings* s = ResolutionGetSettings();
        s->WindowX = 40;
        s->WindowY = 50;
        s->WindowWidth = 800;
        s->WindowHeight = 600;
        s->WindowBits = 24;
        Pick(page->Mode(), c.mode);
        if (c.mode == 0) Pick(page->Res(), c.res);
        if (c.aa) Pick(page->Aa(), c.aa);
        ASSERT_TRUE(page->Change()->IsActive());
        Press(page->Change());
        _EngWindowResChangeSettings r{};
        ASSERT_TRUE(eng_main_window->GetPendingResolutionChange(&r));
        const _EngWindowResChangeSettings& e = c.expected;
        EXPECT_EQ(e.valid, r.valid);
        EXPECT_EQ(e.windowed, r.windowed);
        EXPECT_EQ(e.width, r.width);
        EXPECT_EQ(e.height, r.height);
        EXPECT_EQ(e.bit_depth, r.bit_depth);
        EXPECT_EQ(e.x, r.x);
        EXPECT_EQ(e.y, r.y);
        EXPECT_EQ(0, r.refresh_rate);
        EXPECT_EQ(0, r.extra);
        EXPECT_EQ(e.aa_type, r.aa_type);
        EXPECT_EQ(e.aa_quality, r.aa_quality);
        // The player stays on the options, where the page waits for the new
        // device with nothing more to change.
        EXPECT_FALSE(page->Change()->IsActive());
        RunFrames(*program, 1);
        EXPECT_EQ((EngUInt32)CRIB_SCREEN_OPTIONS, screens->GetCurrentScreen());
        EXPECT_NE(nullptr, page->Mode());
    }
}

TEST_F(SystemPageTest, WithoutModesThePageSaysSoAndChangeDoesNothing)
{
    g_no_modes = true;
    FullScreenDevice(1280, 1024, 32);
    Open();
    EXPECT_TRUE(EngLogHasError("No modes."));
    EXPECT_EQ(nullptr, page->GetModes());
    EXPECT_EQ(0, page->Res()->PanelGetNumEntries());
    Press(page->Change());
    EXPECT_FALSE(eng_main_window->GetPendingResolutionChange(nullptr));
    EXPECT_EQ((EngUInt32)CRIB_SCREEN_OPTIONS, screens->GetCurrentScreen());
}

TEST_F(SystemPageTest, TheDoneChangeRestartsThePageOnlyWhileItShows)
{
    Open();
    ASSERT_EQ("Windowed", ModeShown());
    // The window made the device full screen: the page shows it.
    FullScreenDevice(1920, 1080, 32);
    SystemControlResChangeDoneCB(page);
    EXPECT_EQ("Full Screen", ModeShown());
    EXPECT_EQ(0, page->Res()->ListGetPos());
    EXPECT_FALSE(page->Change()->IsActive());
    // Once the page is left, a late report starts nothing.
    page->BackCB();
    RunFrames(*program, 1);
    ASSERT_EQ((EngUInt32)CRIB_SCREEN_MAIN, screens->GetCurrentScreen());
    SystemControlResChangeDoneCB(page);
    EXPECT_EQ(nullptr, page->GetModes());
}
