/*
 * Checks how Game answers loading a player, ticks, mouse and key input, shutdown and drawing, by
 * calling its entry points directly instead of running a main loop. The fixture builds a real
 * Program and Game in a temporary home folder, then swaps the game's screens for simple ones that
 * log their start. Time comes from a clock the tests move by hand, so delayed work happens on the
 * Tick after the clock has been moved. Results are read from the screen log, the saved files and
 * the records kept by the message box and the render back-end. Hooks and counters are global, so
 * SetUp and TearDown must reset them around the tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "EngDebug.h"
#include "EngEncryption.h"
#include "FileCipherKey.h"
#include "EngFile.h"
#include "EngLanguages.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngPicture.h"
#include "EngTextureDX9.h"
#include "PlatRender.h"
#include "EngMemory.h"
#include "EngWindow.h"
#include "Game.h"
#include "GameMisc.h"
#include "GenClass.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinDesktop.h"
#include "MWinScreens.h"
#include "PlatClock.h"
#include "PlatMessageBox.h"
#include "PrefFolder.h"
#include "Program.h"
#include "ProgramWindow.h"
#include "UsersControl.h"
#include "Resolution.h"
#include "Sounds.h"
#include "UserClass.h"
#include "UserInfo.h"
#include "UserScreens.h"

namespace
{
// The four characters also serve as text: the note screens log them and the tests compare them, so
// changing a code means changing the expected strings, such as "MAIN" and "ABOT".
const EngUInt32 k_main = ENG_FOURCC('M', 'A', 'I', 'N');
const EngUInt32 k_about = ENG_FOURCC('A', 'B', 'O', 'T');
const EngUInt32 k_other = ENG_FOURCC('O', 'P', 'T', 'N');
const EngUInt32 k_ads = ENG_FOURCC('G', 'A', 'D', 'S');

// A screen that only notes when it starts.
class NoteScreen : public MWinCollectionController
{
  public:
    // The list belongs to the caller and must outlive the screen, which keeps just the pointer.
    NoteScreen(EngUInt32 id, std::vector<std::string>* started) : m_id(id), m_started(started) {}
    char CreateCollection(MWin* mwin) override
    {
        // The collection is named after the screen's code, the same text StartingCB logs.
        return mwin->GetDesktop()->AddCollection(EngMainGetFourCharCodeText(m_id)) ? 1 : 0;
    }
    void ClearPointers() override {}
    void StartingCB(void*) override { m_started->push_back(EngMainGetFourCharCodeText(m_id)); }
    void TickCB() override {}
    void RenderCB(_MWinRenderStage) override {}
    char ButtonsCallback(MWinButton*, _MWinButtonCallbackInfo*) override { return 0; }

  private:
    EngUInt32 m_id;
    std::vector<std::string>* m_started;
};

// The main screens as far as these tests need them, with the player screens.
class TestScreens : public MWinScreens
{
  public:
    // The note screens share one log, so its order is the order in which they started. The player
    // screens don't write to it.
    explicit TestScreens(MWin* mwin)
        : MWinScreens(mwin, 0), users(this), main(k_main, &started), about(k_about, &started), other(k_other, &started),
          ads(k_ads, &started)
    {
        main.SetScreens(this);
        about.SetScreens(this);
        other.SetScreens(this);
        ads.SetScreens(this);
    }
    // The controllers go before the group: they leave it first.
    ~TestScreens() override { RemoveAllScreens(); }
    char CreateScreens() override
    {
        // The chain stops at the first screen that can't be added and reports the failure as 0.
        return AddScreen(k_main, &main) && AddScreen(k_about, &about) && AddScreen(k_other, &other) &&
               AddScreen(k_ads, &ads) && users.AddAllToScreens(1);
    }
    // Declared before the screens that point to it, so it is built before them and destroyed after
    // them.
    std::vector<std::string> started;
    UserScreens users;
    NoteScreen main, about, other, ads;
};

// A clock that stands still until a test moves it. A sleep returns at once but advances the time
// by its length, so sleep(250) turns 500.0 into 500.25, and it leaves a record by which a test can
// prove that nothing waited.
struct TestClock
{
    double now = 500.0;
    std::vector<int> sleeps;
    static double Now(void* context) { return ((TestClock*)context)->now; }
    static void Sleep(void* context, int ms)
    {
        TestClock* clock = (TestClock*)context;
        clock->sleeps.push_back(ms);
        clock->now += ms / 1000.0;
    }
};

// The toggle hook is a plain function without a context argument, so its count has to live in a
// global. SetUp clears it, and the Escape test clears it again before each case.
int g_toggles = 0;
void CountToggle()
{
    g_toggles++;
}
// The player-screen modules as the start sets them up: they name the files
// that replace the pictures' textures.
void SetupModules()
{
    _ModulesSettings settings{};
    settings.TitleGraphicKind = 2;
    ModulesSetup(&settings, Program_GetModulesItemFilenameCB);
}

// Filled by the order recorder, which gets the progress texts while a player's graphics load. It
// is global for the same reason as the toggle count.
std::vector<std::string> g_steps;
void RecordStep(const char* step)
{
    g_steps.push_back(step);
}

// Searches the messages of all kinds still held in the log. Reset the log first when the note must
// come from one particular call.
bool LogHasNote(const std::string& text)
{
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) return true;
    return false;
}

// Owns the program, the game and the screens through raw pointers, built in that order and deleted
// in reverse. No window exists after SetUp; a test that needs one calls OpenWindow.
class GameFrameTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/gameframe_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        // The home folder must be in place before the preference folder is set up below, or the
        // tests would write into the real user's files.
        setenv("HOME", dir.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        PrefFolderResetForTests();
        PrefFolderSetup("Brindlewood Cribbage", 0, nullptr);
        EngMainResetForTests();
        DebugResetForTests();
        ResolutionResetForTests();
        ResolutionLoadSettings();
        PlatResetMessageBoxRecord();
        ASSERT_TRUE(EngLanguagesInit("Data\\Texts", nullptr, 1));
        ASSERT_TRUE(EngLanguagesAddCommonTextsPath());
        ASSERT_TRUE(EngLanguagesInitFinished());
        PlatClockSource source = {TestClock::Now, TestClock::Sleep, &clock};
        PlatClockSetSource(&source);
        // The engine's time starts level with the test clock; At keeps the two together from here
        // on.
        eng_main_time = clock.now;
        eng_screen_width = 640;
        eng_screen_height = 480;
        eng_screen_windowed = 1;
        g_toggles = 0;
        g_steps.clear();
        GameSetFullscreenToggleForTests(CountToggle);
        program = new Program();
        game = new Game(program, nullptr, -1);
        // These tests' own screens stand in for the game's.
        game->GetMWin()->ForgetScreens(game->GetMWin()->PeekScreens());
        // Built after the game's own screens are forgotten, because both attach to the same MWin.
        screens = new TestScreens(game->GetMWin());
    }
    void TearDown() override
    {
        // The screens go first because they were attached to the game's MWin, and the game goes
        // before the program it was given.
        delete screens;
        delete game;
        delete program;
        GameSetFullscreenToggleForTests(nullptr);
        GameSetOrderRecorderForTests(nullptr);
        GameFailUserGraphicsStageForTests(-1);
        // The clock source's context points into this fixture, so it must not stay installed once
        // the fixture is gone.
        PlatClockSetSource(nullptr);
        EngLanguagesReleaseAll();
        ResolutionResetForTests();
        PrefFolderResetForTests();
        EngMainResetForTests();
        DebugResetForTests();
        ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
    }

    // The player screens started as after the device, with a last player
    // marked to be loaded at every start: the start screen loads her a tenth
    // of a second after it opens, and the menus follow.
    void StartAndLoadPlayer()
    {
        EngEncryptionInit(ProgramGetFileCipherKey());
        SetupModules();
        {
            // The player is made and saved by a temporary object whose scope ends here, so what
            // the game loads later comes from the saved file. AlwaysLoad together with LastPlayer
            // below makes the start screen load her without a click.
            UserClass anna(nullptr, nullptr, 0, 2);
            ASSERT_TRUE(anna.CreateNewUser("Anna", "GB", 0));
            anna.GetInfo()->Options.AlwaysLoad = 1;
            ASSERT_TRUE(anna.Save(1));
        }
        EngSafeStrcpy(ResolutionGetSettings()->LastPlayer, "Anna", sizeof(ResolutionGetSettings()->LastPlayer));
        game->PostDeviceInitCB();
        ASSERT_EQ(screens->GetCurrentScreen(), USER_SCREEN_USERS);
        // The first Tick runs with the clock unmoved, so the load isn't due yet. Moving on by 0.2
        // seconds passes the tenth of a second, and the next Tick loads her.
        game->Tick();
        ASSERT_FALSE(game->GetUser()->IsLoaded());
        At(clock.now + 0.2);
        game->Tick();
        ASSERT_TRUE(game->GetUser()->IsLoaded()) << EngLogErrorRecords();
    }
    void OpenWindow()
    {
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program->CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
    }
    // Sets the platform clock and the engine's time to the same moment, so a delay measured on
    // either one sees the same step. It runs nothing itself: follow it with Tick.
    void At(double seconds)
    {
        clock.now = seconds;
        eng_main_time = seconds;
    }
    _UserOptions* Options() { return game->GetUserOptions(); }

    std::string dir;
    TestClock clock;
    Program* program = nullptr;
    Game* game = nullptr;
    TestScreens* screens = nullptr;
};
} // namespace

TEST_F(GameFrameTest, ThePlayerScreenMakesAPlayerAndTheMainMenuFollows)
{
    StartAndLoadPlayer();
    EXPECT_STREQ(game->GetUser()->GetName(), "Anna");
    EXPECT_EQ(game->GetScreenMode(), GAME_MODE_MENUS);
    EXPECT_EQ(screens->GetCurrentScreen(), k_main);
    // The player screen opened first but isn't a note screen, so the log holds the main menu
    // alone.
    EXPECT_EQ(screens->started, (std::vector<std::string>{"MAIN"}));
}

TEST_F(GameFrameTest, ALoadResetsBadBatteryFieldsCountsAndShowsAboutOnce)
{
    // The flash value is accepted from 1 to 99 and the transparency from 0 to 100; the cases sit
    // on both sides of these limits. One bad value resets all four battery fields: flash 50 with
    // transparency 101 gives 0, 0, 15 and 75, although the flash itself was in range.
    struct
    {
        int flash, trans;
        bool reset;
    } cases[] = {{0, 50, true}, {100, 50, true}, {50, 101, true}, {1, 0, false}, {99, 100, false}};
    ASSERT_TRUE(game->GetUser()->CreateNewUser("Anna", "GB", 0));
    for (const auto& c : cases)
    {
        Options()->ShowBattery = 3;
        Options()->BatteryPos = 2;
        Options()->FlashBattery = (EngUInt8)c.flash;
        Options()->BatteryTrans = (EngUInt8)c.trans;
        game->AfterUserLoaded(0, 0);
        int expected[4] = {3, 2, c.flash, c.trans};
        if (c.reset)
        {
            expected[0] = expected[1] = 0;
            expected[2] = 15;
            expected[3] = 75;
        }
        EXPECT_EQ(Options()->ShowBattery, expected[0]) << c.flash << " " << c.trans;
        EXPECT_EQ(Options()->BatteryPos, expected[1]) << c.flash << " " << c.trans;
        EXPECT_EQ(Options()->FlashBattery, expected[2]) << c.flash << " " << c.trans;
        EXPECT_EQ(Options()->BatteryTrans, expected[3]) << c.flash << " " << c.trans;
    }
    EXPECT_EQ(Options()->LoadMark, 255);
    // The same player went through AfterUserLoaded once per case, hence five.
    EXPECT_EQ(Options()->LoadCount, 5u);

    game->GetUser()->Unload();
    // With the setting at 1, the about screen starts after the main menu and the setting moves to
    // 2. The second load below finds 2 and stays on the main menu.
    ResolutionGetSettings()->AboutOnce = 1;
    StartAndLoadPlayer();
    EXPECT_EQ(screens->started, (std::vector<std::string>{"MAIN", "ABOT"}));
    EXPECT_EQ(ResolutionGetSettings()->AboutOnce, 2);
    EXPECT_EQ(Options()->LoadCount, 1u); // a new player in memory

    screens->started.clear();
    game->UserIsBeingUnloaded();
    EXPECT_EQ(game->GetScreenMode(), GAME_MODE_PLAYERS);
    game->GetUser()->CreateNewUser("Anna", "GB", 0);
    game->AfterUserLoaded(0, 0);
    ASSERT_FALSE(screens->started.empty());
    EXPECT_EQ(screens->started.back(), "MAIN");
    EXPECT_EQ(screens->GetCurrentScreen(), k_main);
    EXPECT_EQ(ResolutionGetSettings()->AboutOnce, 2);
}

// The stored volume is reached in steps spread over ticks. The first is applied during the load,
// 0.3 / 1.5 = 0.2, and five more fall due a tenth of a second apart. No sleep may be recorded,
// since the menu has to appear without waiting for them.
TEST_F(GameFrameTest, TheCardVolumeStepsRunFromTheTickAndEndOnTheStoredValue)
{
    ASSERT_TRUE(game->GetUser()->CreateNewUser("Anna", "GB", 0));
    const float stored = 0.3f;
    Options()->CardSoundsVol = stored;
    screens->SetupAllScreens();
    At(600.0);
    game->AfterUserLoaded(0, 0);
    // The menu is there at once; one step has been applied.
    EXPECT_EQ(game->GetScreenMode(), GAME_MODE_MENUS);
    EXPECT_EQ(screens->GetCurrentScreen(), k_main);
    EXPECT_TRUE(clock.sleeps.empty());
    EXPECT_EQ(game->GetPendingVolumeSteps(), 5);
    EXPECT_FLOAT_EQ(game->GetSounds()->GetAppliedCardVolume(), stored / 1.5f);

    game->Tick(); // not yet due
    EXPECT_EQ(game->GetPendingVolumeSteps(), 5);
    for (int step = 1; step <= 5; step++)
    {
        // The extra millisecond puts the time clearly past the due moment, so rounding in 600.0 +
        // 0.1 * step can't leave a step undone.
        At(600.0 + 0.1 * step + 0.001);
        game->Tick();
        EXPECT_EQ(game->GetPendingVolumeSteps(), 5 - step);
    }
    float applied = game->GetSounds()->GetAppliedCardVolume();
    // Compared bit by bit: the last step must land on the stored value itself, not on a product
    // that is merely close, and the player's option must come through unchanged.
    EXPECT_EQ(memcmp(&applied, &stored, sizeof(float)), 0);
    EXPECT_EQ(memcmp(&Options()->CardSoundsVol, &stored, sizeof(float)), 0);
}

TEST_F(GameFrameTest, TheMenuButtonHidesOutsideTheCornersAndTakesThePlayerToTheMenu)
{
    ASSERT_TRUE(game->GetUser()->CreateNewUser("Anna", "GB", 0));
    game->SetScreenMode(GAME_MODE_TABLE);
    Options()->HideMenu = 1;
    // Points near the top left and bottom right corners show the button; the middle and (84.9,
    // 100) hide it. The order matters too, since the button has to come back after it was hidden.
    struct
    {
        float x, y;
        bool shown;
    } cases[] = {{50, 20, true}, {320, 240, false}, {84.9f, 100, false}, {555, 445, true}, {600, 460, true}};
    for (const auto& c : cases)
    {
        game->MouseMove(c.x, c.y);
        EXPECT_EQ(game->GetGameMisc()->IsMenuButtonShown(), c.shown) << c.x << ", " << c.y;
    }

    // A press and a release on the shown button: the release goes back to the
    // main menu.
    game->GetMWin()->Startup();
    // The screens must be created before the click below can lead to the main menu.
    screens->SetupAllScreens();
    game->MouseMove(10, 10);
    EXPECT_EQ(game->MouseButton(0, 1), 0); // no main window
    OpenWindow();
    game->MouseMove(10, 10);
    // The press is taken but the mode stays at the table; the change waits for the release.
    EXPECT_EQ(game->MouseButton(0, 1), 1);
    EXPECT_EQ(game->GetScreenMode(), GAME_MODE_TABLE);
    EXPECT_EQ(game->MouseButton(0, 0), 1);
    EXPECT_EQ(game->GetScreenMode(), GAME_MODE_MENUS);
    EXPECT_EQ(screens->GetCurrentScreen(), k_main);
    EXPECT_TRUE(screens->IsOn());

    // The same way back from another menu screen.
    screens->GotoScreen(k_other, nullptr);
    game->ReturnToMainMenu();
    EXPECT_EQ(screens->GetCurrentScreen(), k_main);
}

TEST_F(GameFrameTest, EscapeOnTheMainMenuAsksAboutLeaving)
{
    StartAndLoadPlayer();
    MWin* mwin = game->GetMWin();
    // Answer 1 leaves in both modes and 0 cancels. Answer 2 is offered in full screen and calls
    // the toggle instead of quitting. Answers aren't button numbers: "Play in a Window" is button
    // 3 but is chosen by answer 2.
    struct
    {
        const char* name;
        char windowed;
        char answer;
        bool exit;
        int toggles;
    } cases[] = {
        {"full screen, exit", 0, 1, true, 0},    {"full screen, window", 0, 2, false, 1},
        {"full screen, cancel", 0, 0, false, 0}, {"windowed, OK", 1, 1, true, 0},
        {"windowed, cancel", 1, 0, false, 0},
    };
    for (const auto& c : cases)
    {
        program->SetQuitFlag(0);
        g_toggles = 0;
        eng_screen_windowed = c.windowed;
        char used = game->KeyDown(27);
        // The key counts as used in full screen alone, although the question appears in both
        // modes.
        EXPECT_EQ(used, c.windowed ? 0 : 1) << c.name;
        ASSERT_TRUE(mwin->IsPopupOn()) << c.name;
        EXPECT_STREQ(mwin->PopupGetButton(1)->GetTextP(), "Exit Game") << c.name;
        if (!c.windowed)
        {
            EXPECT_STREQ(mwin->PopupGetButton(3)->GetTextP(), "Play in a Window") << c.name;
        }
        mwin->PopupFinish(c.answer);
        EXPECT_EQ(program->IsQuitRequested(), c.exit) << c.name;
        EXPECT_EQ(g_toggles, c.toggles) << c.name;
    }

    // A popup already shown, or another screen: nothing is asked.
    program->SetQuitFlag(0);
    mwin->PopupMessage("Hello");
    EXPECT_EQ(game->KeyDown(27), 0);
    // Answer 1 would quit if Escape had replaced the message with the exit question, so the unset
    // quit flag shows that it didn't.
    mwin->PopupFinish(1);
    EXPECT_FALSE(program->IsQuitRequested());
    screens->GotoScreen(k_other, nullptr);
    EXPECT_EQ(game->KeyDown(27), 0);
    EXPECT_FALSE(mwin->IsPopupOn());
    program->SetQuitFlag(0);
}

TEST_F(GameFrameTest, LoadingShowsProgressAndAFailingStageEndsTheProgram)
{
    GameSetOrderRecorderForTests(RecordStep);
    ASSERT_TRUE(game->GetUser()->CreateNewUser("Anna", "GB", 0));
    EXPECT_TRUE(game->LoadUserGraphics());
    ASSERT_EQ(g_steps.size(), 14u);
    // The percentages fit stage * 100 / 13, rounded, with 0 raised to 1: stage 1 gives 7.7, shown
    // as 8, and stage 6 gives 46.2, shown as 46. Adding a stage changes both these numbers and the
    // count above.
    struct
    {
        int stage;
        const char* text;
    } cases[] = {{0, "Loading Player Anna: 1%"},
                 {1, "Loading Player Anna: 8%"},
                 {6, "Loading Player Anna: 46%"},
                 {12, "Loading Player Anna: 92%"},
                 {13, "Loading Player Anna: 100%"}};
    for (const auto& c : cases)
        EXPECT_EQ(g_steps[c.stage], c.text);

    g_steps.clear();
    GameFailUserGraphicsStageForTests(3);
    EXPECT_FALSE(game->LoadUserGraphics());
    // Stages 0 to 3 were announced: the text comes before the stage's work, so the failing stage
    // is in the list and none follows it.
    EXPECT_EQ(g_steps.size(), 4u);
    EXPECT_EQ(PlatGetMessageBoxRecord()->count, 1);
    EXPECT_STREQ(PlatGetMessageBoxRecord()->text, "Internal Error 0x03");
    EXPECT_STREQ(PlatGetMessageBoxRecord()->title, "Error");
    EXPECT_EQ(eng_main_program, nullptr);
}

TEST_F(GameFrameTest, UnloadingKeepsTheChallengesFileAndShutDownIsClean)
{
    StartAndLoadPlayer();
    char path[USER_FILE_NAME_SIZE];
    ASSERT_NE(UserGetUserFileName(game->GetUser()->GetName(), path, ".cha"), nullptr);
    char system_path[4096];
    ASSERT_TRUE(EngFileMakeSystemPath(path, system_path, sizeof(system_path)));
    std::string folder(system_path);
    folder = folder.substr(0, folder.rfind('/'));
    // The file is made by hand with its folder, so the check after the unload is about a file that
    // was there beforehand.
    ASSERT_EQ(system(("mkdir -p '" + folder + "' && echo old > '" + system_path + "'").c_str()), 0);

    // The save point as the device goes: screens and toolkit first, then the
    // player; the graphics released after that find nothing left to touch.
    game->PrepareForShutdown();
    EXPECT_FALSE(game->GetUser()->IsLoaded());
    EXPECT_EQ(game->GetScreenMode(), GAME_MODE_PLAYERS);
    game->DestroyGraphics();
    struct stat info;
    EXPECT_EQ(stat(system_path, &info), 0);

    // Clears the log so that the note found below must come from this SaveUser call, made with no
    // player loaded.
    DebugResetForTests();
    game->SaveUser(1);
    EXPECT_TRUE(LogHasNote("User is not loaded."));
}

TEST_F(GameFrameTest, SleepAndShutDownSaveTheOrdinaryGameAtTheTable)
{
    StartAndLoadPlayer();
    GenClass* gen_class = game->GetGenClass();
    ASSERT_NE(gen_class, nullptr);
    game->GetGen()->GameType = GAME_TYPE_SINGLE;
    ASSERT_TRUE(gen_class->NewGame());
    const std::string path = gen_class->MakeSavedGameFilename(0);
    char system_path[4096];
    ASSERT_TRUE(EngFileMakeSystemPath(path.c_str(), system_path, sizeof(system_path)));
    struct stat info;

    // Not at the table: nothing to save.
    game->ComputerSleepingCB(1);
    // A failing stat means that no file was written. The game is saved when both conditions hold:
    // the mode is the table and the callback's argument is 1.
    EXPECT_NE(stat(system_path, &info), 0);
    game->SetScreenMode(GAME_MODE_TABLE);
    game->ComputerSleepingCB(0);
    EXPECT_NE(stat(system_path, &info), 0);
    game->ComputerSleepingCB(1);
    EXPECT_EQ(stat(system_path, &info), 0);
    // The exact size guards the saved game's layout; a change to the stored data shows up here.
    EXPECT_EQ(info.st_size, 415372);
    EXPECT_TRUE(gen_class->IsSavedGameOk(0));

    // The file is removed so that finding it again proves that the shutdown wrote it, not the
    // sleep before.
    unlink(system_path);
    game->PrepareForShutdown();
    EXPECT_EQ(stat(system_path, &info), 0);
}

TEST_F(GameFrameTest, TheMenuPictureIsDrawnInTheMenusAndTheSceneAtTheTable)
{
    OpenWindow();
    SetupModules();
    ASSERT_EQ(game->CreateGraphics(), 1) << EngLogErrorRecords();
    EngPictureSetTextureFileOverwriteCB(nullptr);
    ModulesShutdown();
    ASSERT_TRUE(game->IsMenuPictureOn());
    game->GetMWin()->Startup();
    EXPECT_TRUE(game->IsMenuPictureOn()) << "after startup";
    screens->SetupAllScreens();
    EXPECT_TRUE(game->IsMenuPictureOn()) << "after setup";
    PlatNullRenderRecord* record = PlatNullRenderGetRecord();
    // The picture's texture as the back-end knows it.
    _EngPictureTexture* picture_texture = game->GetMenuPicture()->GetTexture(0);
    ASSERT_TRUE(picture_texture && picture_texture->texture && picture_texture->texture->GetDX9());
    const PlatTextureHandle baize =
        EngTextureDX9_GetDeviceTexture(picture_texture->texture->GetDX9()->GetDeviceTextureSerial());
    ASSERT_NE(baize, (PlatTextureHandle)0);
    // The picture belongs to the player and menu modes, except on the promotion screen. That case
    // has the same mode as "menus", so it proves that the current screen counts as well as the
    // mode.
    struct
    {
        const char* name;
        EngInt8 mode;
        EngUInt32 screen; // 0: the screens are off
        bool picture;
    } cases[] = {{"players", GAME_MODE_PLAYERS, 0, true},
                 {"menus", GAME_MODE_MENUS, k_main, true},
                 {"promotion", GAME_MODE_MENUS, k_ads, false},
                 {"table", GAME_MODE_TABLE, 0, false},
                 {"deck preview", GAME_MODE_DECK_PREVIEW, 0, false}};
    for (const auto& c : cases)
    {
        if (c.screen)
            screens->StartScreen(c.screen, 1);
        else if (screens->IsOn())
            screens->End(0);
        game->SetScreenMode(c.mode);
        int clears = record->clears;
        // The record keeps growing over the frames, so the search starts at the old size and sees
        // just what this Render drew.
        size_t drawn = record->drawn_textures.size();
        game->Render();
        bool picture = false;
        for (size_t i = drawn; i < record->drawn_textures.size(); i++)
            if (record->drawn_textures[i] == baize) picture = true;
        EXPECT_EQ(picture, c.picture) << c.name << " on " << (int)game->IsMenuPictureOn() << " clears "
                                      << record->clears - clears << " log " << EngLogErrorRecords() << " drawn "
                                      << record->drawn_textures.size() - drawn << " scr "
                                      << game->GetMWin()->GetCurrentScreen();
        // A frame either draws the picture or clears the window, never both and never neither.
        EXPECT_EQ(record->clears > clears, !c.picture) << c.name;
    }
}

TEST_F(GameFrameTest, InputGoesToTheToolkitFirstThenByKind)
{
    // Mouse coordinates travel through the event's int arguments as the raw bits of a float, so
    // 100.0f must not be passed as the integer 100. The copy relies on both types having the same
    // size.
    auto bits = [](float value)
    {
        int out;
        memcpy(&out, &value, sizeof(out));
        return out;
    };
    // Without a main window nothing is taken.
    EXPECT_EQ(game->InputEvent(1, bits(100), bits(50)), 0);
    EXPECT_EQ(game->GetWindowPointer()[0], 0.0f);

    OpenWindow();
    StartAndLoadPlayer();
    // A move returns 0 here too, as it did without a window; the stored pointer is what tells the
    // two apart.
    EXPECT_EQ(game->InputEvent(1, bits(100), bits(50)), 0);
    EXPECT_EQ(game->GetWindowPointer()[0], 100.0f);
    EXPECT_EQ(game->GetWindowPointer()[1], 50.0f);
    // The layout is 640 units wide whatever the window's width: at 640 pixels, x = 100 stays 100,
    // and at 1280 it would become 50.
    EXPECT_FLOAT_EQ(game->GetLayoutPointer()[0], 100.0f * 640.0f / (float)eng_screen_width);

    // Escape on the main menu reaches the game and asks; with the question
    // shown, the toolkit takes the keys.
    eng_screen_windowed = 0;
    EXPECT_EQ(game->InputEvent(5, 27, 0), 1);
    ASSERT_TRUE(game->GetMWin()->IsPopupOn());
    EXPECT_EQ(game->InputEvent(5, 27, 0), 1);
    EXPECT_FALSE(program->IsQuitRequested());
    eng_screen_windowed = 1;
}
