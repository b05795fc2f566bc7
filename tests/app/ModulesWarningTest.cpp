// The internet-access warning and its answers, and the table's adjustment
// to the screen's shape.
#include <gtest/gtest.h>

#include "EngDebug.h"
#include "EngWhichDevice.h"
#include "EngWindow.h"
#include "MWin.h"
#include "Modules.h"
#include "Resolution.h"

namespace
{
// Drives the internet-access warning through a real window manager by answering its popups with
// PopupFinish, where 1 is the first answer and 0 the other. Results are read from the shared
// resolution settings and from whether a second call warns again. The last test checks the table's
// size factors instead. Modules, settings and log are global, so they are reset around each test.
class ModulesWarningTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        ResolutionResetForTests();
        ModulesResetForTests();
        eng_screen_width = 640;
        eng_screen_height = 480;
        mwin = new MWin(nullptr);
        mwin->Startup();
        settings = ResolutionGetSettings();
        // Starts from a state that warns: of the values used here only 1, a passed test, lets the
        // call through without a popup.
        settings->InternetTest[0] = -1;
        settings->StartupWindow = 0;
    }
    void TearDown() override
    {
        delete mwin;
        ModulesResetForTests();
        ResolutionResetForTests();
        DebugResetForTests();
    }
    // True means the caller may go on; false means the warning was put up.
    bool Warn() { return ModulesShowInternetAccessWarningWithMWin(mwin, 1) != 0; }

    MWin* mwin = nullptr;
    _ResolutionSettings* settings = nullptr;
};
} // namespace

TEST_F(ModulesWarningTest, APassedTestNeedsNoWarning)
{
    settings->InternetTest[0] = 1;
    EXPECT_TRUE(Warn());
    EXPECT_FALSE(mwin->IsPopupOn());
    EXPECT_EQ(0, settings->StartupWindow);
}

TEST_F(ModulesWarningTest, OkAsksForTheTestAtTheNextStart)
{
    settings->InternetTest[0] = 0;
    EXPECT_FALSE(Warn());
    EXPECT_TRUE(mwin->IsPopupOn());
    // The new test is requested as soon as the warning shows, before any answer: the failed result
    // 0 becomes -1 and the startup window is set.
    EXPECT_EQ(-1, settings->InternetTest[0]);
    EXPECT_EQ(1, settings->StartupWindow);
    // Cleared by hand so that the next check proves the answer itself sets it again.
    settings->StartupWindow = 0;
    mwin->PopupFinish(1);
    EXPECT_EQ(1, settings->StartupWindow);
    EXPECT_EQ(-1, settings->InternetTest[0]);
    EXPECT_FALSE(Warn()); // and warns again
}

TEST_F(ModulesWarningTest, IgnoreAndYesSilenceItForTheRun)
{
    EXPECT_FALSE(Warn());
    mwin->PopupFinish(0);           // Ignore
    ASSERT_TRUE(mwin->IsPopupOn()); // are you sure?
    mwin->PopupFinish(1);
    EXPECT_TRUE(Warn());
    EXPECT_FALSE(mwin->IsPopupOn());
    // A new run warns again.
    ModulesResetForTests();
    // The silence is kept in the modules' state and not in the settings, so resetting the modules
    // is enough to bring the warning back.
    EXPECT_FALSE(Warn());
}

TEST_F(ModulesWarningTest, IgnoreAndNoActAsOk)
{
    EXPECT_FALSE(Warn());
    mwin->PopupFinish(0);
    settings->StartupWindow = 0;
    mwin->PopupFinish(0);
    EXPECT_EQ(1, settings->StartupWindow);
    EXPECT_EQ(-1, settings->InternetTest[0]);
    EXPECT_FALSE(Warn());
}

TEST_F(ModulesWarningTest, TheTableKeepsItsSizeOnTheDesktop)
{
    float first = 0, second = 0;
    Modules_GetTableAdjustForLayout(&first, &second, ENG_LAYOUT_DESKTOP);
    EXPECT_EQ(1.0f, first);
    EXPECT_EQ(1.0f, second);
    // Has to come before the next call, which logs an error for the desktop layout although it
    // still returns 1.
    EXPECT_EQ(0, DebugGetNumMessages());
    EXPECT_EQ(1.0f, Modules_GetTableAspectRatioAdjustAmount(ENG_LAYOUT_DESKTOP));
    EXPECT_GT(DebugGetNumMessages(), 0);
    bool ierr = false;
    for (int i = 0; i < DebugGetNumMessages(); i++)
        ierr |= strstr(DebugGetMessage(i), "Internal error.") != nullptr; // the IERR code
    EXPECT_TRUE(ierr);
    // A narrow phone in portrait shrinks it by its shape.
    const float aspect = eng_aspect_ratio;
    eng_aspect_ratio = 0.5f;
    // The second result may be null. With an aspect of 0.5 the factor is 0.5 / 0.73, about 0.685.
    Modules_GetTableAdjustForLayout(&first, nullptr, ENG_LAYOUT_PHONE_PORTRAIT);
    EXPECT_NEAR(0.5f / 0.73f, first, 1e-5);
    eng_aspect_ratio = aspect;
}
