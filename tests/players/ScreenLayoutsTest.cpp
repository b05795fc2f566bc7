// The generated screens' builder on the toolkit's real stores without a
// device: tables per layout, refused rows, the window's set-up, rebuilding.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngWindow.h"
#include "MWin.h"
#include "MWinDesktop.h"
#include "MWinWindow.h"
#include "ScreenLayouts.h"

namespace
{
enum
{
    M_OK,
    M_REFUSED,
    M_LAST,
    M_WIDE,
    M_NUM
};

#define ROW(member, id, x, y) {member, id, MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", id, x, y, 60, 20, "MWIN_FONT_DEFAULT", 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}

const _ScreenRow k_normal_rows[] = {
    ROW(M_OK, "Ok", 10, 10),
    // 32 characters: the toolkit refuses the ID.
    ROW(M_REFUSED, "ThisIdentifierIsMuchTooLongToUse", 10, 40),
    {M_LAST, "Last", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "Last", 10, 70, 60, 20, "MWIN_FONT_DEFAULT", 0.5f, 0.5f,
     0.5f, 1, 2, 2, 2, 1, 0.25f, 0.5f, 0.75f, 1, 1},
};
const _ScreenRow k_landscape_rows[] = {
    ROW(M_OK, "Ok", 300, 10),
    ROW(M_WIDE, "Wide", 300, 40),
};
#undef ROW

const _ScreenTable k_normal = {0, 0, 640, 480, k_normal_rows, 3};
const _ScreenTable k_landscape = {20, 20, 600, 440, k_landscape_rows, 2};
const _ScreenDef k_def = {"Test", "MainWin", 0, "MWIN_TEXBUT_NONE", "MWIN_TEXBUT_NONE", "",
                          {&k_normal, nullptr, &k_landscape, nullptr, nullptr}, M_NUM};

class TestScreen : public ScreenLayoutController
{
  public:
    TestScreen() : ScreenLayoutController(&k_def, &m_collection_p, &m_window_p, m_buttons) {}

  private:
    MWinCollection* m_collection_p = nullptr;
    MWinWindow* m_window_p = nullptr;
    MWinButton* m_buttons[M_NUM] = {};
};

class ScreenLayoutsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        eng_screen_width = 640;
        eng_screen_height = 480;
        mwin = new MWin(nullptr);
        mwin->Startup();
    }
    void TearDown() override
    {
        delete mwin;
        DebugResetForTests();
    }
    MWin* mwin = nullptr;
    TestScreen screen;
};
} // namespace

TEST_F(ScreenLayoutsTest, ARefusedRowLeavesItsMemberNullAndTheRestIsMade)
{
    ASSERT_EQ(1, screen.CreateCollection(mwin));
    MWinWindow* window = screen.GetWindow();
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(screen.GetCollection(), mwin->GetCollectionFromID("Test", 0));
    EXPECT_EQ(nullptr, screen.GetButton(M_REFUSED));
    ASSERT_NE(nullptr, screen.GetButton(M_OK));
    MWinButton* last = screen.GetButton(M_LAST);
    ASSERT_NE(nullptr, last);
    EXPECT_EQ(last, window->GetButtonFromID("Last", 0));
    EXPECT_FALSE(last->IsShown());
    EXPECT_EQ(&screen, window->GetController(0));
    EXPECT_TRUE(EngLogHasError("Could not add button(s) to window"));
    EXPECT_TRUE(EngLogHasError("Could not add buttons to window"));
    // The member of a table's row that the layout lacks stays null.
    EXPECT_EQ(nullptr, screen.GetButton(M_WIDE));
}

TEST_F(ScreenLayoutsTest, TheLayoutPicksItsTableAndAnyOtherIndexBuildsNormal)
{
    MWinCollection* c = mwin->GetDesktop()->AddCollection("Other");
    ASSERT_NE(nullptr, c);
    MWinWindow* w = screen.AddWindowToCollection(c, 7);
    ASSERT_NE(nullptr, w);
    EXPECT_FLOAT_EQ(10, screen.GetButton(M_OK)->GetAreaP()->x);
    EXPECT_NE(nullptr, screen.GetButton(M_LAST));
    mwin->GetDesktop()->RemoveCollection("Other");
    screen.ClearPointers();

    // Layout 2 has its own table; layout 3 has none and builds Normal.
    mwin->SetScreenLayout(2);
    ASSERT_EQ(1, screen.CreateCollection(mwin));
    EXPECT_NE(nullptr, screen.GetButton(M_WIDE));
    EXPECT_EQ(nullptr, screen.GetButton(M_LAST));
    mwin->GetDesktop()->RemoveCollection("Test");
    screen.ClearPointers();
    mwin->SetScreenLayout(3);
    ASSERT_EQ(1, screen.CreateCollection(mwin));
    EXPECT_NE(nullptr, screen.GetButton(M_LAST));
    EXPECT_EQ(nullptr, screen.GetButton(M_WIDE));
}

TEST_F(ScreenLayoutsTest, NoRootBuildsNothing)
{
    EXPECT_EQ(0, screen.CreateCollection(nullptr));
    EXPECT_TRUE(EngLogHasError("No mwinp"));
    EXPECT_EQ(nullptr, screen.GetCollection());
    EXPECT_EQ(nullptr, mwin->GetDesktop()->GetFirstCollection());
    EXPECT_EQ(nullptr, screen.AddCollectionToDesktop(nullptr, nullptr));
    EXPECT_FALSE(screen.AddButtonsToWindow(nullptr, 0));
    EXPECT_TRUE(EngLogHasError("No window"));
    // A collection that cannot be made is named.
    mwin->GetDesktop()->AddCollection("Test");
    EXPECT_EQ(0, screen.CreateCollection(mwin));
    EXPECT_TRUE(EngLogHasError("Could not create collection <Test>"));
}

TEST_F(ScreenLayoutsTest, BuildingTwiceGivesFreshControls)
{
    ASSERT_EQ(1, screen.CreateCollection(mwin));
    mwin->GetDesktop()->RemoveCollection("Test");
    ASSERT_EQ(1, screen.CreateCollection(mwin));
    MWinWindow* window = screen.GetWindow();
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(window, mwin->GetWindowFromIDs("Test", "MainWin", 0));
    EXPECT_EQ(window->GetButtonFromID("Ok", 0), screen.GetButton(M_OK));
    EXPECT_EQ(window->GetButtonFromID("Last", 0), screen.GetButton(M_LAST));
}
