// The generated screens' builder on the toolkit's real stores without a
// device: tables per layout, refused rows, the window's set-up, rebuilding.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "EngDebug.h"
#include "EngLanguages.h"
#include "EngLogProbe.h"
#include "EngWindow.h"
#include "MWin.h"
#include "MWinColour.h"
#include "MWinDesktop.h"
#include "MWinGraph.h"
#include "MWinScrollbar.h"
#include "MWinTabPanel.h"
#include "MWinWindow.h"
#include "ScreenLayouts.h"

namespace
{
// Each value is an index into the screen's button array, and M_NUM gives its size. No single table
// fills all the members: M_WIDE is in the landscape table alone, M_LAST in the normal one, and
// M_REFUSED never gets a button.
enum
{
    M_OK,
    M_REFUSED,
    M_LAST,
    M_WIDE,
    M_NUM
};

// clang-format off
#define ROW(member, id, x, y) {member, id, MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", id, x, y, 60, 20, "MWIN_FONT_DEFAULT", 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}
// clang-format on

// clang-format off
const _ScreenRow k_normal_rows[] = {
    ROW(M_OK, "Ok", 10, 10),
    // 32 characters: the toolkit refuses the ID.
    ROW(M_REFUSED, "ThisIdentifierIsMuchTooLongToUse", 10, 40),
    {M_LAST, "Last", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "Last", 10, 70, 60, 20, "MWIN_FONT_DEFAULT", 0.5f, 0.5f,
     0.5f, 1, 2, 2, 2, 1, 0.25f, 0.5f, 0.75f, 1, 1},
};
// clang-format on
const _ScreenRow k_landscape_rows[] = {
    ROW(M_OK, "Ok", 300, 10),
    ROW(M_WIDE, "Wide", 300, 40),
};
#undef ROW

// The last number is the count of rows and must be kept in step with the array: too large a count
// would read past its end.
const _ScreenTable k_normal = {0, 0, 640, 480, k_normal_rows, 3};
const _ScreenTable k_landscape = {20, 20, 600, 440, k_landscape_rows, 2};
// The braces hold one table for each of five layouts. Layouts 0 and 2 have their own; the null
// entries make the builder fall back to the first, Normal.
const _ScreenDef k_def = {"Test",
                          "MainWin",
                          0,
                          "MWIN_TEXBUT_NONE",
                          "MWIN_TEXBUT_NONE",
                          "",
                          {&k_normal, nullptr, &k_landscape, nullptr, nullptr},
                          M_NUM};

// The base class is handed the addresses of these members before they are initialised, since a
// base is constructed first. It may keep the addresses, but anything it wrote through them in its
// constructor would be reset to null by the initialisers below.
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
        // The toolkit has no device to ask for a size here, so the globals are set before it
        // starts, to the 640 x 480 that the normal table covers.
        eng_screen_width = 640;
        eng_screen_height = 480;
        mwin = new MWin(nullptr);
        mwin->Startup();
    }
    void TearDown() override
    {
        // The windows hold the screen as their controller. Deleting the toolkit here, before the
        // fixture's members are destroyed, means that no window outlives its controller.
        delete mwin;
        DebugResetForTests();
    }
    MWin* mwin = nullptr;
    TestScreen screen;
};
} // namespace

TEST_F(ScreenLayoutsTest, ARefusedRowLeavesItsMemberNullAndTheRestIsMade)
{
    // A row the toolkit refuses does not fail the build. It is logged, its member stays null, and
    // the rows after it are still made.
    ASSERT_EQ(1, screen.CreateCollection(mwin));
    MWinWindow* window = screen.GetWindow();
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(screen.GetCollection(), mwin->GetCollectionFromID("Test", 0));
    EXPECT_EQ(nullptr, screen.GetButton(M_REFUSED));
    ASSERT_NE(nullptr, screen.GetButton(M_OK));
    MWinButton* last = screen.GetButton(M_LAST);
    ASSERT_NE(nullptr, last);
    // The pointer stored through the member array must be the very button the window finds by its
    // ID, not a copy.
    EXPECT_EQ(last, window->GetButtonFromID("Last", 0));
    EXPECT_FALSE(last->IsShown());
    EXPECT_EQ(&screen, window->GetController(0));
    // The refusal is logged at two levels: once where the buttons are added and once where the
    // window is put together.
    EXPECT_TRUE(EngLogHasError("Could not add button(s) to window"));
    EXPECT_TRUE(EngLogHasError("Could not add buttons to window"));
    // The member of a table's row that the layout lacks stays null.
    EXPECT_EQ(nullptr, screen.GetButton(M_WIDE));
}

TEST_F(ScreenLayoutsTest, TheLayoutPicksItsTableAndAnyOtherIndexBuildsNormal)
{
    MWinCollection* c = mwin->GetDesktop()->AddCollection("Other");
    ASSERT_NE(nullptr, c);
    // Index 7 lies beyond the five table slots, so the builder must not use it to look up a table.
    // The x of 10 checked below is the normal table's; landscape would give 300.
    MWinWindow* w = screen.AddWindowToCollection(c, 7);
    ASSERT_NE(nullptr, w);
    EXPECT_FLOAT_EQ(10, screen.GetButton(M_OK)->GetAreaP()->x);
    EXPECT_NE(nullptr, screen.GetButton(M_LAST));
    mwin->GetDesktop()->RemoveCollection("Other");
    // Removing the collection takes its controls along but does not reset the screen's members, so
    // they are cleared before the next table is built. Otherwise a member that table lacks could
    // still hold an old pointer.
    screen.ClearPointers();

    // Layout 2 has its own table; layout 3 has none and builds Normal.
    mwin->SetScreenLayout(2);
    ASSERT_EQ(1, screen.CreateCollection(mwin));
    // Wide has a row only in the landscape table and Last only in the normal one, so this pair
    // tells which of the two was built.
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
    // Without a root the call returns 0 and logs the reason. The desktop must stay empty, so
    // nothing half-built is left behind.
    EXPECT_EQ(0, screen.CreateCollection(nullptr));
    EXPECT_TRUE(EngLogHasError("No mwinp"));
    EXPECT_EQ(nullptr, screen.GetCollection());
    EXPECT_EQ(nullptr, mwin->GetDesktop()->GetFirstCollection());
    EXPECT_EQ(nullptr, screen.AddCollectionToDesktop(nullptr, nullptr));
    EXPECT_FALSE(screen.AddButtonsToWindow(nullptr, 0));
    EXPECT_TRUE(EngLogHasError("No window"));
    // A collection that cannot be made is named.
    mwin->GetDesktop()->AddCollection("Test");
    // The name was taken by hand just above, so the screen's own collection of the same name
    // cannot be added.
    EXPECT_EQ(0, screen.CreateCollection(mwin));
    EXPECT_TRUE(EngLogHasError("Could not create collection <Test>"));
}

TEST_F(ScreenLayoutsTest, BuildingTwiceGivesFreshControls)
{
    ASSERT_EQ(1, screen.CreateCollection(mwin));
    // Unlike in the layout test, the pointers are not cleared here, so the second build itself has
    // to replace the old ones.
    mwin->GetDesktop()->RemoveCollection("Test");
    ASSERT_EQ(1, screen.CreateCollection(mwin));
    MWinWindow* window = screen.GetWindow();
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(window, mwin->GetWindowFromIDs("Test", "MainWin", 0));
    // Compared with what the window finds by ID and not with the first build's pointers: freed
    // memory can be handed out again, so an equal address would prove nothing.
    EXPECT_EQ(window->GetButtonFromID("Ok", 0), screen.GetButton(M_OK));
    EXPECT_EQ(window->GetButtonFromID("Last", 0), screen.GetButton(M_LAST));
}

namespace
{
// One member for each kind of control, then two for texts looked up by token. K_NUM is also used
// as an index just past the end.
enum
{
    K_SLIDER,
    K_COLOUR,
    K_GRAPH,
    K_TABS,
    K_TOKEN,
    K_MISSING,
    K_NUM
};

// Ends with the language token, which the shorter ROW macro above leaves to its default.
#define KIND_ROW(member, id, kind, caption, y, token)                                                                  \
    {                                                                                                                  \
        member, id, kind, "MWIN_TEXBUT_DEFAULT", caption, 10, y, 200, 30, "MWIN_FONT_DEFAULT", 1, 1, 1, 1, 1, 1, 1, 0, \
            0, 0, 0, 0, 0, token                                                                                       \
    }

// The caption SELECT differs from the token's text, CHOOSE ONE, so the test can tell which one was
// used. Test_NoSuchToken is not in the language file the fixture writes.
const _ScreenRow k_kind_rows[] = {
    KIND_ROW(K_SLIDER, "Volume", MWIN_BUTTON_HORZ_SCROLLBAR, "Volume", 10, nullptr),
    KIND_ROW(K_COLOUR, "Tint", MWIN_BUTTON_COLOUR, "Tint", 50, nullptr),
    KIND_ROW(K_GRAPH, "Graph", MWIN_BUTTON_GRAPH, "", 160, nullptr),
    KIND_ROW(K_TABS, "Tabs", MWIN_BUTTON_TAB_PANEL, "", 200, nullptr),
    KIND_ROW(K_TOKEN, "Title", MWIN_BUTTON_STATIC, "SELECT", 300, "Test_Title"),
    KIND_ROW(K_MISSING, "Note", MWIN_BUTTON_STATIC, "Plain note", 340, "Test_NoSuchToken"),
};
#undef KIND_ROW

// Filled by field name inside a lambda called on the spot, so the record can still be a constant.
// Fields not named here keep what the type's own construction gives them.
const _ScreenWindow k_back_window = []
{
    _ScreenWindow w;
    w.has_title_bar = 1;
    w.has_hide_button = 1;
    w.title = "Options";
    w.title_texbut = "MWIN_TEXBUT_DEFAULT";
    w.font = "Main";
    w.hide_caption = "Back";
    w.hide_texbut = "MWIN_TEXBUT_DEFAULT";
    w.title_a = 0.7f;
    w.title_align = 1;
    return w;
}();
// The last entry points to the window record. The tables further up have none, so this is the
// table that gives its window a title bar and a hide button.
const _ScreenTable k_kind_normal = {0, 0, 640, 480, k_kind_rows, K_NUM, &k_back_window};
const _ScreenDef k_kind_def = {"Kinds",
                               "MainWin",
                               0,
                               "MWIN_TEXBUT_NONE",
                               "MWIN_TEXBUT_NONE",
                               "",
                               {&k_kind_normal, nullptr, nullptr, nullptr, nullptr},
                               K_NUM};

class KindScreen : public ScreenLayoutController
{
  public:
    KindScreen() : ScreenLayoutController(&k_kind_def, &m_collection_p, &m_window_p, m_buttons) {}

  private:
    MWinCollection* m_collection_p = nullptr;
    MWinWindow* m_window_p = nullptr;
    MWinButton* m_buttons[K_NUM] = {};
};

class ScreenLayoutsKindsTest : public ScreenLayoutsTest
{
  protected:
    void SetUp() override
    {
        ScreenLayoutsTest::SetUp();
        // The process number keeps test runs at the same time from sharing, and deleting, one
        // folder.
        dir = ::testing::TempDir() + "screen_layout_texts_" + std::to_string(getpid());
        ASSERT_EQ(0, system(("mkdir -p '" + dir + "'").c_str()));
        // The file mixes line endings on purpose or not, and the texts must come out without them:
        // Test_Title is expected as exactly CHOOSE ONE.
        std::ofstream(dir + "/English.txt", std::ios::binary)
            << "Language=English\r\nFlagCountryCode=GB\r\nTest_Title=CHOOSE ONE\n";
        ASSERT_TRUE(EngLanguagesInit(dir.c_str(), nullptr, 1));
        ASSERT_TRUE(EngLanguagesInitFinished());
    }
    void TearDown() override
    {
        // The language texts are released before their folder and the toolkit go.
        EngLanguagesReleaseAll();
        system(("rm -rf '" + dir + "'").c_str());
        ScreenLayoutsTest::TearDown();
    }
    std::string dir;
    KindScreen kinds;
};
} // namespace

TEST_F(ScreenLayoutsKindsTest, EveryKindIsMadeAsItsOwnClassAndBindsItsVariable)
{
    ASSERT_EQ(1, kinds.CreateCollection(mwin));
    MWinHorzScrollbar* slider = kinds.GetHorzScrollbar(K_SLIDER);
    ASSERT_NE(nullptr, slider);
    slider->SetRange(0.0f, 10.0f, 1.0f, 1.0f);
    float volume = 4;
    // Binding reads the variable first: the slider takes over the 4. From then on the slider
    // writes, so moving it to 7 puts 7 into volume.
    ASSERT_TRUE(slider->RegisterFloatVariable(&volume, 1, 0));
    EXPECT_FLOAT_EQ(4, slider->GetPosFloat());
    slider->SetPos(7, 1);
    EXPECT_FLOAT_EQ(7, volume);

    MWinColour* colour = kinds.GetColourButton(K_COLOUR);
    ASSERT_NE(nullptr, colour);
    float rgb[3] = {0.2f, 0.4f, 0.6f};
    ASSERT_TRUE(colour->RegisterColourVariable(rgb));
    // The bound array has room for three floats, so the fourth value must not be written to it.
    // Red goes from 0.2 to 1 and blue from 0.6 to 0.
    ASSERT_TRUE(colour->Set(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(1, rgb[0]);
    EXPECT_FLOAT_EQ(0, rgb[2]);

    EXPECT_NE(nullptr, kinds.GetGraph(K_GRAPH));
    EXPECT_NE(nullptr, kinds.GetTabPanel(K_TABS));
    // A member is only handed out as the class it is.
    EXPECT_EQ(nullptr, kinds.GetColourButton(K_SLIDER));
    EXPECT_EQ(nullptr, kinds.GetHorzScrollbar(K_TOKEN));
    // K_NUM is one past the last member, so this getter has to check the range before it looks at
    // the control's class.
    EXPECT_EQ(nullptr, kinds.GetGraph(K_NUM));
}

TEST_F(ScreenLayoutsKindsTest, ATokenGivesItsTextAndAMissingOneLeavesTheCaption)
{
    ASSERT_EQ(1, kinds.CreateCollection(mwin));
    MWinButton* title = kinds.GetButton(K_TOKEN);
    ASSERT_NE(nullptr, title);
    EXPECT_STREQ("CHOOSE ONE", title->GetTextP());
    // The button keeps the token's name next to the text it stands for.
    EXPECT_STREQ("Test_Title", title->GetLanguageTokenName());
    MWinButton* note = kinds.GetButton(K_MISSING);
    ASSERT_NE(nullptr, note);
    // A token without a text does not blank the control or print the token's name: the row's own
    // caption is shown.
    EXPECT_STREQ("Plain note", note->GetTextP());
}

TEST_F(ScreenLayoutsKindsTest, TheWindowRecordGivesTitleBarAndHideButton)
{
    ASSERT_EQ(1, kinds.CreateCollection(mwin));
    MWinWindow* window = kinds.GetWindow();
    ASSERT_NE(nullptr, window);
    EXPECT_TRUE(window->HasTitleBar());
    EXPECT_STREQ("Options", window->GetTitleText());
    ASSERT_NE(nullptr, window->GetHideButton());
    EXPECT_STREQ("Back", window->GetHideButton()->GetTextP());
    EXPECT_EQ(&kinds, window->GetController(0));
    // Frees the name "Kinds", since a collection whose name is taken cannot be created.
    mwin->GetDesktop()->RemoveCollection("Kinds");

    // The titled page of the same screen takes the record, with the caller's
    // texts in place of the record's.
    window = kinds.AddTitledWindowCollection(mwin, "Chosen", nullptr);
    ASSERT_NE(nullptr, window);
    // The caller's title replaces the record's "Options". The null passed for the other text
    // leaves the record's "Back" on the hide button.
    EXPECT_STREQ("Chosen", window->GetTitleText());
    ASSERT_NE(nullptr, window->GetHideButton());
    EXPECT_STREQ("Back", window->GetHideButton()->GetTextP());
    EXPECT_EQ(nullptr, window->GetButtonFromID("Volume", 0)) << "the rows are the caller's";
}
