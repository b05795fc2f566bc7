// The options' System page and the log viewer drawn by the whole program on
// the OpenGL device (SDL's offscreen driver) and read back. Saved as PNG when
// CRIBBAGE_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "CribScreens.h"
#include "EngDebug.h"
#include "EngMain.h"
#include "EngResModes.h"
#include "EngWindow.h"
#include "Game.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MainScreen.h"
#include "ModulesScreens.h"
#include "OptionsScreen.h"
#include "PlatRender.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "ScreenFrame.h"
#include "TextContrast.h"
#include "UserInfoRecords.h"

// Starts the whole program in a 640 x 480 window for each test, opens one screen, and measures the
// frame read back from the device. The fixture resets the shared modules, picks the renderer and
// installs a fixed display mode list before it builds the Program, and undoes these in TearDown.
// One test sends the options to their System page through the main menu's callback; the other
// points the log at a file it wrote and opens the viewer. Both run a few frames between a change
// and the grab, so the picture shows the new state.
extern "C" void __lsan_enable() __attribute__((weak));

namespace
{
EngResModes* DisplayModes()
{
    // Static, so the pointers handed to the list outlive this call. The 6 passed below must match
    // the number of rows here.
    static const _DXUTDisplayMode modes[] = {{1920, 1080, 32, 60}, {1600, 900, 32, 60}, {1280, 1024, 32, 60},
                                             {1280, 720, 32, 60},  {1024, 768, 32, 60}, {800, 600, 32, 60}};
    static const _DXUTDisplayMode desktop = {1920, 1080, 32, 60};
    return new EngResModes(modes, 6, &desktop);
}

class SystemLogScreenshotTest : public ::testing::Test
{
  protected:
    // A failed ASSERT leaves SetUp early, yet gtest still runs TearDown. The Program is therefore
    // created before the first ASSERT, so TearDown has an object to shut down.
    void SetUp() override
    {
        ResetProgramModules();
        UseOpenGLRenderer();
        SetUpDisplaySettings();
        setenv("USER", "Anna", 1);
        SystemSetModeListMaker(DisplayModes);
        program = new Program();
        ASSERT_EQ(program->Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program->CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        game = program->GetGame();
        RunFrames(*program, 2);
        ASSERT_EQ(game->GetMWin()->GetCurrentScreen(), GAME_MAIN_SCREEN_ID);
        SkipPlayerTypeQuestion(game);
        screens = game->GetScreens();
    }
    void TearDown() override
    {
        program->Shutdown();
        delete program;
        SystemSetModeListMaker(nullptr);
        PlatRenderSetKind(PLAT_RENDER_NULL);
        EngMainResetForTests();
        DebugResetForTests();
        // A weak symbol is null when no leak checker is linked in, hence the test before the call.
        if (__lsan_enable) __lsan_enable();
    }
    Program* program = nullptr;
    Game* game = nullptr;
    CribScreens* screens = nullptr;
};
} // namespace

TEST_F(SystemLogScreenshotTest, TheSystemPageShowsTheDisplayChoices)
{
    OptionsCC* options = screens->GetOptionsCC();
    // Must come before GetMenuType, whose answer is stored as the page the options open on.
    options->SetupMenuTypes();
    game->GetUserOptions()->OptionsPage = (EngUInt8)options->GetMenuType(OPTIONS_PAGE_SYSTEM);
    screens->GetMainCC()->ButtonsCallback(screens->GetMainCC()->GetButton(MAIN_OPTIONS), nullptr);
    RunFrames(*program, 2);
    ASSERT_EQ((EngUInt32)CRIB_SCREEN_OPTIONS, screens->GetCurrentScreen());
    SystemCC* page = screens->GetModulesScreens()->GetSystemCC();
    // The player has chosen full screen at another size.
    page->Mode()->ChoiceSetSel(0, MWIN_NOTIFY_NEVER);
    page->Res()->ListSetPosNoCallback(2);
    // Both picks above were made without notifying the page, so it has to be told to bring its
    // buttons into line with them.
    page->UpdateButtons();
    RunFrames(*program, 3);
    const Frame frame = Grab("options_system");
    const _Dimension* bg = page->Bg()->GetAreaP();
    const _Dimension* res = page->Res()->GetAreaP();
    // The rows carry their texts over the panel.
    EXPECT_GT(Spread(frame, (int)res->x + 10, (int)res->y + 3, (int)res->w - 20, (int)res->h - 6), 20.0);
    EXPECT_GT(Spread(frame, (int)bg->x + 10, (int)bg->y + 10, 130, (int)bg->h - 20), 10.0);
}

TEST_F(SystemLogScreenshotTest, TheLogViewerShowsTheLogWithMarkedLines)
{
    char folder[] = "/tmp/cribbage-logshot-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string path = std::string(folder) + "/LogFile.txt";
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    const char* const notes[] = {"Loaded player Anna",
                                 "Board set \"Green Felt\" loaded",
                                 "Cards generated (512)",
                                 "Dealt: 5H 5C JD 6S 4H QC",
                                 "Crib: 5C QC",
                                 "Play: 6S 9D 4H | count 19",
                                 "Score: fifteen two, fifteen four and a pair is six"};
    // Seven notes repeat over 60 lines: i = 59 gives "[09:08:53] Dealt: ...", from 7 + 59 / 30,
    // 413 % 60 and notes[3]. The seconds wrap within a minute, so the stamps don't run in order.
    for (int i = 0; i < 60; i++)
        fprintf(file, "[09:%02d:%02d] %s\r\n", 7 + i / 30, (i * 7) % 60, notes[i % 7]);
    fclose(file);
    // The log is switched before the viewer opens, so that it shows these lines.
    ASSERT_TRUE(DebugSetLogFilename(path.c_str(), 0));
    screens->GotoScreen(CRIB_SCREEN_LOG, nullptr);
    RunFrames(*program, 2);
    ASSERT_EQ((EngUInt32)CRIB_SCREEN_LOG, screens->GetCurrentScreen());
    LogCC* viewer = screens->GetModulesScreens()->GetLogCC();
    MWinButton* log = viewer->Log();
    const int last = viewer->GetNumLines() - 1;
    // Counted back from the end: two neighbours, then one past an unmarked line.
    for (int entry : {last - 4, last - 3, last - 1})
        log->PanelSetPos(entry, 0, 1);
    RunFrames(*program, 3);
    const Frame frame = Grab("log_viewer");
    // The frame is already in memory, so the file can go; rmdir needs the folder empty.
    unlink(path.c_str());
    rmdir(folder);
    const _Dimension* a = log->GetAreaP();
    EXPECT_GT(Spread(frame, (int)a->x + 10, (int)a->y + 10, (int)a->w - 40, (int)a->h - 20), 20.0);
    // A line of the log, inside its row, reads clearly.
    EXPECT_GE(TextContrast(frame, 14, 89, 280, 10), 4.5);
}
