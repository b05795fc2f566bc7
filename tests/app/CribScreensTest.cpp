// The program's screen registry inside a game without a device: the IDs,
// the registration, the current screen after set-up and the pointers after
// screen changes.
#include <gtest/gtest.h>

#include <string>

#include "CribScreens.h"
#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "Game.h"
#include "MWin.h"
#include "MWinDesktop.h"
#include "Program.h"

namespace
{
int g_fatal_calls = 0;
void RecordFatal(int)
{
    g_fatal_calls++;
}

class CribScreensTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        EngMainResetForTests();
        DebugResetForTests();
        DebugSetFatalHandlerForTests(RecordFatal);
        g_fatal_calls = 0;
        game = new Game(&program, nullptr, -1);
        screens = game->GetScreens();
    }
    void TearDown() override
    {
        delete game;
        EXPECT_EQ(0, g_fatal_calls);
        DebugSetFatalHandlerForTests(nullptr);
        EngMainResetForTests();
        DebugResetForTests();
    }

    Program program;
    Game* game = nullptr;
    CribScreens* screens = nullptr;
};

// A registry one of whose controllers could not be made.
class ScreensWithoutPause : public CribScreens
{
  public:
    ScreensWithoutPause(Game* game, MWin* mwin) : CribScreens(game, mwin)
    {
        delete m_pause;
        m_pause = nullptr;
    }
};
} // namespace

TEST(CribScreenIds, FirstCharacterIsTheHighestByte)
{
    EXPECT_EQ(0x4D41494Eu, (EngUInt32)CRIB_SCREEN_MAIN);
    EXPECT_EQ(0x47414453u, (EngUInt32)CRIB_SCREEN_ADS);
}

TEST_F(CribScreensTest, SetUpLeavesThePlayerScreenCurrentAndNothingStarted)
{
    ASSERT_NE(nullptr, screens);
    EXPECT_EQ(game->GetMWin()->PeekScreens(), screens);
    ASSERT_EQ(1, screens->SetupAllScreens()) << EngLogErrorRecords();
    EXPECT_EQ(49, screens->GetRegistry()->GetNumScreens());
    // The player screens are five with the country screen; the option pages' group adds the log viewer and
    // the features showcase, the deck designer's group the decks, editor, print and publishing screens, the account
    // group its seven, network play's group its five, the challenges' group its two, the tournaments' group its four.
    EXPECT_NE(nullptr, screens->GetRegistry()->GetScreenFromID(CRIB_SCREEN_LOG, nullptr));
    EXPECT_NE(nullptr, screens->GetRegistry()->GetScreenFromID(PRINT_SCREEN_ID, nullptr));
    EXPECT_NE(nullptr, screens->GetRegistry()->GetScreenFromID(PUBLISH_SCREEN_ID, nullptr));
    EXPECT_NE(nullptr, screens->GetRegistry()->GetScreenFromID(DECKS_SCREEN_ID, nullptr));
    EXPECT_NE(nullptr, screens->GetRegistry()->GetScreenFromID(CRIB_SCREEN_FEATURES, nullptr));
    EXPECT_NE(nullptr, screens->GetRegistry()->GetScreenFromID(MP_SCREEN_SELECT, nullptr));
    EXPECT_NE(nullptr, screens->GetRegistry()->GetScreenFromID(TOUR_LEAGUE_SETUP_SCREEN_ID, nullptr));
    EXPECT_EQ((EngUInt32)USER_SCREEN_USERS, screens->GetCurrentScreen());
    EXPECT_FALSE(screens->IsOn());
    // Nothing was built.
    EXPECT_EQ(nullptr, game->GetMWin()->GetDesktop()->GetFirstCollection());
}

TEST_F(CribScreensTest, AFailedRegistrationIsLoggedAndTheOthersStay)
{
    delete game;
    game = nullptr;
    Game other(&program, nullptr, -1);
    // The game's own registry steps aside for one without its pause screen.
    MWin* mwin = other.GetMWin();
    mwin->ForgetScreens(other.GetScreens());
    ScreensWithoutPause broken(&other, mwin);
    DebugResetForTests();
    EXPECT_EQ(0, broken.SetupAllScreens());
    EXPECT_TRUE(EngLogHasError("Could not setup program's screens"));
    EXPECT_TRUE(EngLogHasError("No controller for screen <PAUS>"));
    EXPECT_EQ(48, broken.GetRegistry()->GetNumScreens());
}

TEST_F(CribScreensTest, NoControllerKeepsPointersIntoARemovedCollection)
{
    ASSERT_EQ(1, screens->SetupAllScreens());
    screens->StartScreen(CRIB_SCREEN_MAIN, 1);
    ASSERT_EQ((EngUInt32)CRIB_SCREEN_MAIN, screens->GetCurrentScreen());
    EXPECT_NE(nullptr, screens->GetMainCC()->GetCollection());

    screens->GotoScreen(CRIB_SCREEN_OPTIONS, nullptr);
    EXPECT_EQ(nullptr, screens->GetMainCC()->GetCollection());
    EXPECT_EQ(nullptr, screens->GetMainCC()->GetWindow());
    ASSERT_NE(nullptr, screens->GetOptionsCC()->GetCollection());
    EXPECT_EQ(screens->GetOptionsCC()->GetCollection(), game->GetMWin()->GetCollectionFromID("Options", 0));

    // Leaving the options for the table: the screens end, every pointer goes.
    screens->End(1);
    EXPECT_EQ(nullptr, screens->GetOptionsCC()->GetCollection());
    EXPECT_EQ(nullptr, screens->GetDisplayCC()->GetCollection());
    EXPECT_EQ(nullptr, game->GetMWin()->GetDesktop()->GetFirstCollection());
}

namespace
{
// Counts the registry's change hooks.
class CountingScreens : public CribScreens
{
  public:
    using CribScreens::CribScreens;
    void PreChangingScreenCB() override
    {
        pre_changing++;
        CribScreens::PreChangingScreenCB();
    }
    void PostChangingScreenCB(EngUInt32 screen) override
    {
        post_changing++;
        CribScreens::PostChangingScreenCB(screen);
    }
    void ScreensEndedCB() override
    {
        ended++;
        CribScreens::ScreensEndedCB();
    }
    int pre_changing = 0, post_changing = 0, ended = 0;
};
} // namespace

TEST_F(CribScreensTest, LeavingTheOptionsForTheTableEndsTheScreensOnly)
{
    MWin* mwin = game->GetMWin();
    mwin->ForgetScreens(screens);
    {
        CountingScreens counting(game, mwin);
        ASSERT_EQ(1, counting.SetupAllScreens());
        counting.StartScreen(CRIB_SCREEN_OPTIONS, 1);
        ASSERT_NE(nullptr, counting.GetOptionsCC()->GetCollection());
        counting.pre_changing = counting.post_changing = counting.ended = 0;
        counting.End(1);
        EXPECT_EQ(1, counting.ended);
        EXPECT_EQ(0, counting.pre_changing);
        EXPECT_EQ(0, counting.post_changing);
        EXPECT_EQ(nullptr, counting.GetOptionsCC()->GetCollection());
        EXPECT_EQ(nullptr, counting.GetDisplayCC()->GetWindow());
    }
}

namespace
{
// The option screens' group without its display system controller.
class ModulesWithoutSystem : public ModulesScreens
{
  public:
    explicit ModulesWithoutSystem(MWinScreens* screens) : ModulesScreens(screens)
    {
        delete m_system;
        m_system = nullptr;
    }
};
} // namespace

TEST_F(CribScreensTest, TheOptionScreensGroupTriesEveryRegistrationAndSkipsAMissingController)
{
    {
        ModulesScreens group(screens);
        // 'mSYS' is taken: the screens after it are registered all the same.
        ASSERT_EQ(1, screens->AddScreen(MODULES_SCREEN_SYSTEM, group.GetLogCC()));
        EXPECT_FALSE(group.AddAllToScreens());
        EXPECT_TRUE(EngLogHasError("Screen [mSYS] already exists."));
        const struct
        {
            EngUInt32 id;
            MWinCollectionController* controller;
        } later[] = {{MODULES_SCREEN_LIGHTS, group.GetLightsCC()},
                     {MODULES_SCREEN_SETS, group.GetSetsCC()},
                     {MODULES_SCREEN_LOG, group.GetLogCC()},
                     {MODULES_SCREEN_FEATURES, group.GetFeaturesCC()}};
        for (const auto& screen : later)
        {
            _EngScreen* entry = screens->GetRegistry()->GetScreenFromID(screen.id, nullptr);
            ASSERT_NE(nullptr, entry) << std::hex << screen.id;
            EXPECT_EQ(screen.controller, entry->controller);
        }
        screens->GetRegistry()->RemoveAllScreens();
    }
    ModulesWithoutSystem group(screens);
    EXPECT_FALSE(group.AddAllToScreens());
    group.ClearAllPointers();
    EXPECT_NE(nullptr, screens->GetRegistry()->GetScreenFromID(MODULES_SCREEN_FEATURES, nullptr));
    screens->GetRegistry()->RemoveAllScreens();
}
