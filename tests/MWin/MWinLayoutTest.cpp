/*
 * Checks where the toolkit puts windows, title bars and buttons on a 640x480 layout, and which of
 * them receive pointer, wheel and key input. A test adds a collection to the desktop, windows to
 * the collection and buttons to the windows, then compares the resulting rectangles or feeds input
 * through the fixture. Button presses reach the tests through a callback that appends the button's
 * id to a shared list, which is emptied before each test and read only after a Tick. Bad create
 * info and refused calls are checked through the log as well as through the state they leave.
 */
#include <gtest/gtest.h>

#include <vector>

#include "MWinController.h"
#include "MWinTestSupport.h"

namespace
{
std::vector<std::string> g_calls;
// Button callback that notes only the id, so a test can tell which buttons fired and in what
// order.
void Record(MWin*, _MWinButtonCallbackInfo* info, int, int)
{
    g_calls.push_back(info->button_id);
}

class MWinLayoutTest : public ::testing::Test, public MWinFixture
{
  protected:
    // The list is a global and outlives a test, so it has to be emptied here.
    void SetUp() override { g_calls.clear(); }
    // The new collection becomes the active one. An id already in use gives nullptr, so a test
    // that needs a second screen passes another id.
    MWinCollection* Screen(const char* id = "MAIN") { return mwin->GetDesktop()->AddCollection(id); }
};
} // namespace

TEST_F(MWinLayoutTest, WindowPlacementFromCreateInfo)
{
    // The first five fields go into the create info and `area` is the rectangle expected back.
    // -9999 asks for centring: (640 - 200) / 2 = 220 across and (480 - 80) / 2 = 200 down. The
    // title bar is 30 high and sits above the window, so y 10 is pushed down to 30, while y 40
    // already leaves room for it.
    struct Case
    {
        float x, y, w, h;
        char title_bar;
        _Dimension area;
    } cases[] = {
        {-9999, 50, 200, 100, 0, {220, 50, 200, 100}}, // centred across the 640-wide layout
        {10, -9999, 100, 80, 0, {10, 200, 100, 80}},   // centred down the 480-high layout
        {10, 10, 100, 80, 1, {10, 30, 100, 80}},       // the title bar stays on the screen
        {10, 10, -5, -5, 0, {10, 10, 100, 100}},       // negative sizes become 100
        {10, 40, 0.5f, 0.5f, 1, {10, 40, 1, 1}},       // sizes below 1 become 1
    };
    MWinCollection* c = Screen();
    int n = 0;
    for (const Case& k : cases)
    {
        _MWinWindowCreateInfo info = WindowInfo(k.x, k.y, k.w, k.h, 0, k.title_bar);
        // Each window gets its own id, W0 to W4. The counter has moved on by the time a failure
        // prints it, so the first case is reported as 1.
        MWinWindow* w = c->AddWindow(("W" + std::to_string(n++)).c_str(), &info);
        ASSERT_NE(w, nullptr);
        EXPECT_FLOAT_EQ(w->Area().x, k.area.x) << n;
        EXPECT_FLOAT_EQ(w->Area().y, k.area.y) << n;
        EXPECT_FLOAT_EQ(w->Area().w, k.area.w) << n;
        EXPECT_FLOAT_EQ(w->Area().h, k.area.h) << n;
    }
}

TEST_F(MWinLayoutTest, TitleBarAndItsButtonsFollowTheLayoutWords)
{
    _MWinWindowCreateInfo info = WindowInfo(100, 100, 300, 200, 0, 1);
    info.has_hide_button = 1;
    info.has_extra_button = 1;
    strcpy(info.hide_caption, "Hide");
    MWinWindow* w = Screen()->AddWindow("WIN", &info);
    // Layout 0: title bar 30 high, title-bar buttons 50x22, 5 from the ends, hide on the left.
    EXPECT_FLOAT_EQ(w->TitleBarRect().y, -30);
    // The title bar and title text rectangles are relative to the window, hence the negative y.
    // The text leaves out 5 + 50 = 55 at each end for the two buttons.
    EXPECT_FLOAT_EQ(w->TitleBarRect().w, 300);
    EXPECT_FLOAT_EQ(w->TitleTextRect().x, 55);
    EXPECT_FLOAT_EQ(w->TitleTextRect().w, 300 - 110);
    ASSERT_NE(w->GetHideButton(), nullptr);
    ASSERT_NE(w->GetExtraButton(), nullptr);
    const _Dimension* hide = w->GetHideButton()->GetDrawnAreaP();
    const _Dimension* extra = w->GetExtraButton()->GetDrawnAreaP();
    // Drawn areas are in layout units of the whole screen: 100 + 5 = 105 across. Down, the middle
    // of the title bar is 15 above the window's top and half a button is 11, which gives 74.
    EXPECT_FLOAT_EQ(hide->x, 105);
    EXPECT_FLOAT_EQ(hide->y, 100 - 15 - 11);
    EXPECT_FLOAT_EQ(hide->w, 50);
    EXPECT_FLOAT_EQ(extra->x, 100 + 300 - 5 - 50);
    EXPECT_STREQ(w->GetHideButton()->GetCaption(), "Hide");
    EXPECT_EQ(w->GetButtonFromID("STD_HIDE", 0), w->GetHideButton());
    // A token the language files lack leaves the caption showing, frame after frame.
    strcpy(info.hide_token, "Common_NoSuchToken");
    MWinWindow* tokened = Screen("TOKEN")->AddWindow("WIN", &info);
    ASSERT_NE(tokened->GetHideButton(), nullptr);
    // The second pass shows that the failed lookup of the first one did not wipe the caption.
    for (int frame = 0; frame < 2; frame++)
    {
        tokened->UpdateHideAndExtraButtons(0, 0, 0);
        EXPECT_STREQ(tokened->GetHideButton()->GetCaption(), "Hide") << frame;
    }
    // The same create info is used again below, where the unknown token is not wanted.
    info.hide_token[0] = 0;

    // The other layouts use their own words.
    mwin->SetScreenLayout(2);
    MWinCollection* c2 = Screen("SIDE");
    MWinWindow* w2 = c2->AddWindow("WIN", &info);
    // Layout 2 has a title bar 55 high and title-bar buttons 100 wide, against 30 and 50 in layout
    // 0.
    EXPECT_FLOAT_EQ(w2->TitleBarRect().y, -55);
    EXPECT_FLOAT_EQ(w2->GetHideButton()->GetDrawnAreaP()->w, 100);
}

TEST_F(MWinLayoutTest, ContradictingCreateInfoIsLoggedAndCorrected)
{
    _MWinWindowCreateInfo info = WindowInfo(10, 40, 100, 100, 0, 1);
    // The flag takes only 0 or 1. Any caption given with a refused flag does not bring the button
    // back.
    info.has_extra_button = 2;
    strcpy(info.extra_caption, "More");
    MWinWindow* w = Screen()->AddWindow("A", &info);
    EXPECT_TRUE(LogHas("has_extra_button is 2 - setting to 0."));
    EXPECT_EQ(w->GetExtraButton(), nullptr);

    _MWinWindowCreateInfo bare = WindowInfo(10, 40, 100, 100);
    // Title-bar buttons have no place without a title bar, so the request is dropped, but the
    // window itself is still created.
    bare.has_hide_button = 1;
    MWinWindow* b = Screen("B")->AddWindow("B", &bare);
    EXPECT_TRUE(LogHas("Hide button but no title bar"));
    EXPECT_EQ(b->GetHideButton(), nullptr);
}

TEST_F(MWinLayoutTest, ButtonsOfAWindow)
{
    _MWinWindowCreateInfo info = WindowInfo(100, 100, 200, 100);
    MWinWindow* w = Screen()->AddWindow("WIN", &info);
    // The generic call only logs advice for this type and still returns a button of the type asked
    // for.
    MWinButton* graph = w->AddButton("G", MWIN_BUTTON_GRAPH, "MWIN_TEXBUT_NONE", "", 0, 0, 10, 10);
    EXPECT_TRUE(LogHas("Use individual class buttons instead"));
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->GetType(), MWIN_BUTTON_GRAPH);

    // Duplicate ids are accepted in one window. A lookup returns the button added first, and the
    // later one is found once the first has been removed.
    MWinButton* first = w->AddButton("SAME", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "1", 0, 20, 10, 10);
    MWinButton* second = w->AddButton("SAME", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "2", 0, 40, 10, 10);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(w->GetButtonFromID("SAME", 0), first);
    // Negative sizes take the layout's default button size; the drawn area follows the window.
    MWinButton* sized = w->AddButton("SIZED", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "", 5, 6, -1, -1);
    EXPECT_FLOAT_EQ(sized->GetDrawnAreaP()->x, 105);
    EXPECT_FLOAT_EQ(sized->GetDrawnAreaP()->y, 106);
    EXPECT_FLOAT_EQ(sized->GetDrawnAreaP()->w, 60);
    EXPECT_FLOAT_EQ(sized->GetDrawnAreaP()->h, 20);
    // Button positions are kept relative to the window, so moving it carries the drawn area along:
    // 200 + 5 = 205 and 50 + 6 = 56.
    w->SetPosition(200, 50);
    EXPECT_FLOAT_EQ(sized->GetDrawnAreaP()->x, 205);
    EXPECT_FLOAT_EQ(sized->GetDrawnAreaP()->y, 56);

    _MWinWindowCreateInfo other_info = WindowInfo(400, 300, 100, 100);
    MWinWindow* other = mwin->GetCollectionFromID("MAIN", 1)->AddWindow("OTHER", &other_info);
    MWinButton* foreign = other->AddButton("F", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "", 0, 0, 10, 10);
    // A window removes only its own buttons. For a foreign one it returns 0, logs both ids and
    // leaves the button in its real window.
    EXPECT_EQ(w->RemoveButton(foreign), 0);
    EXPECT_TRUE(LogHas("Button <F> not in window <WIN>"));
    EXPECT_EQ(other->GetButtonFromID("F", 0), foreign);
    EXPECT_EQ(w->RemoveButton(first), 1);
    EXPECT_EQ(w->GetButtonFromID("SAME", 0), second);
}

TEST_F(MWinLayoutTest, CenteringButtons)
{
    _MWinWindowCreateInfo info = WindowInfo(0, 100, 200, 100, 0, 1);
    MWinWindow* w = Screen()->AddWindow("WIN", &info);
    MWinButton* a = w->AddButton("A", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "", 0, 0, 20, 10);
    MWinButton* b = w->AddButton("B", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "", 40, 30, 20, 10);
    w->CenterAllButtons(1, 1);
    // The pair spans 60x40; centred in 200x100 it starts at (70, 30).
    EXPECT_FLOAT_EQ(a->GetAreaP()->x, 70);
    // This area is relative to the window, which itself starts at y 100. The title bar does not
    // shift this kind of centring: (100 - 40) / 2 = 30.
    EXPECT_FLOAT_EQ(a->GetAreaP()->y, 30);
    // The pair moves as a block, so B keeps its distance of 40 from A.
    EXPECT_FLOAT_EQ(b->GetAreaP()->x, 110);
    // No count is passed: the null pointer ends the list. The flags 0, 1 below ask for vertical
    // centring only, so the middle is 50 - 15 = 35 and a button 10 high starts at 30.
    MWinButton* group[] = {a, nullptr};
    w->CenterGroupOfButtons(group, 0, 1);
    // With a title bar the target centre is raised by half its height.
    EXPECT_FLOAT_EQ(a->GetAreaP()->y, 50 - 15 - 5);
}

TEST_F(MWinLayoutTest, AddingACollectionActivatesItAlone)
{
    MWinCollection* first = Screen("ONE");
    MWinCollection* second = Screen("TWO");
    EXPECT_FALSE(first->IsActive());
    EXPECT_TRUE(second->IsActive());
    EXPECT_EQ(mwin->GetDesktop()->GetActiveCollection(), second);
    // A taken id is refused with nullptr instead of handing back the existing collection.
    EXPECT_EQ(mwin->GetDesktop()->AddCollection("TWO"), nullptr);
    EXPECT_TRUE(LogHas("Collection already exists <TWO>"));

    // Removing the active one leaves none active until the pointer moves.
    mwin->GetDesktop()->RemoveCollection("TWO");
    EXPECT_EQ(mwin->GetDesktop()->GetActiveCollection(), nullptr);
    // Pointer movement chooses an active collection again, and only ONE is left to choose.
    Move(10, 10);
    EXPECT_EQ(mwin->GetDesktop()->GetActiveCollection(), first);
}

TEST_F(MWinLayoutTest, TheWindowAddedLastIsActiveAndOneWindowIsFoundWithoutAutoActivation)
{
    // With both settings off, merely moving the pointer is not meant to change what is active, so
    // the explicit call below has to do it.
    mwin->Settings().activate_collection_under_mouse = 0;
    mwin->Settings().activate_window_under_mouse = 0;
    MWinCollection* c = Screen();
    _MWinWindowCreateInfo info = WindowInfo(0, 0, 100, 100);
    MWinWindow* only = c->AddWindow("ONLY", &info);
    EXPECT_TRUE(only->IsActive());
    only->Deactivate();
    Move(500, 400); // nowhere near it
    // The pointer is far outside the 100x100 window, yet the call succeeds because the collection
    // has no other window to choose from.
    EXPECT_EQ(c->ActivateWindowUnderMouse(), 1);
    EXPECT_TRUE(only->IsActive());
}

TEST_F(MWinLayoutTest, AModalWindowTakesEveryPress)
{
    MWinCollection* c = Screen();
    c->SetDimBehindModal(1);
    _MWinWindowCreateInfo left = WindowInfo(0, 0, 200, 200);
    MWinWindow* plain = c->AddWindow("PLAIN", &left);
    plain->AddButton("UNDER", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "", 10, 10, 50, 20, Record, 0, 0);
    // The fifth argument makes this window modal. It does not overlap the plain one, so a blocked
    // press is due to the modal rule and not to a covered button.
    _MWinWindowCreateInfo right = WindowInfo(300, 200, 200, 100, 1);
    MWinWindow* modal = c->AddWindow("MODAL", &right);
    modal->AddButton("OK", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "", 10, 10, 50, 20, Record, 0, 0);
    EXPECT_TRUE(c->HasModalWindow());
    EXPECT_TRUE(modal->IsActive());

    Click(20, 15); // on the plain window's button
    mwin->Tick();
    EXPECT_TRUE(g_calls.empty());
    EXPECT_FALSE(plain->IsActive());
    EXPECT_TRUE(modal->IsActive());

    // The modal button is drawn from (310, 210) to (360, 230), so this press lands on it. The list
    // then holds just OK, which also shows that the earlier press was not merely delayed.
    Click(320, 215);
    mwin->Tick();
    EXPECT_EQ(g_calls, std::vector<std::string>{"OK"});

    // Hiding is enough to end the modal state; the window need not be removed.
    modal->Hide();
    EXPECT_FALSE(c->HasModalWindow());
    Click(20, 15);
    Click(20, 15);
    mwin->Tick();
    // Only the last entry is compared, so the check does not depend on how many of the two clicks
    // fire the button.
    EXPECT_EQ(g_calls.back(), "UNDER");
}

namespace
{
// A key handler that switches screens: it removes every collection.
char g_second_saw_key = 0;
// The window passed in is gone after this call and must not be touched again. The 0 says the key
// was not taken, yet the desktop must still stop.
char SwitchScreens(int, MWinWindow* window)
{
    window->GetMWin()->GetDesktop()->RemoveAllCollections();
    return 0;
}
// Leaves a trace if the key travels on to the second collection.
char SeeKey(int, MWinWindow*)
{
    g_second_saw_key = 1;
    return 1;
}
} // namespace

TEST_F(MWinLayoutTest, AKeyThatSwitchesScreensStopsTheDesktop)
{
    _MWinWindowCreateInfo info = WindowInfo(0, 0, 100, 100);
    Screen("TWO")->AddWindow("W", &info)->SetKeyCallback(SeeKey);
    // ONE is added last and is therefore the active collection. The pointer is of no use once the
    // key has been sent, since the handler deletes the collection.
    MWinCollection* first = Screen("ONE");
    first->AddWindow("W", &info)->SetKeyCallback(SwitchScreens);
    // This flag is a global that SetUp does not reset.
    g_second_saw_key = 0;
    // The handler deleted every collection: the desktop stops at once and
    // reports the key as taken, touching nothing that was freed.
    EXPECT_EQ(Key('A'), 1);
    // If the desktop had walked on after the first handler, TWO's handler would have set the flag.
    EXPECT_EQ(g_second_saw_key, 0);
    EXPECT_EQ(mwin->GetDesktop()->GetFirstCollection(), nullptr);
}

TEST_F(MWinLayoutTest, WindowScrollBarsWheelAndThumbDrag)
{
    MWinCollection* c = Screen();
    _MWinWindowCreateInfo info = WindowInfo(100, 100, 200, 100);
    MWinWindow* w = c->AddWindow("LIST", &info);
    MWinButton* row = w->AddButton("ROW", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "", 10, 10, 50, 20);
    _MWinWindowCreateInfo other_info = WindowInfo(400, 300, 100, 100);
    MWinWindow* other = c->AddWindow("OTHER", &other_info);
    MWinButton* elsewhere = other->AddButton("B", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "", 10, 10, 50, 20);

    // Both extents: only the vertical offset is in effect.
    w->SetVirtualScrollSize(300, 500);
    EXPECT_FLOAT_EQ(w->GetScrollOffsetX(), 0);
    EXPECT_FLOAT_EQ(w->GetScrollOffsetY(), 0);
    // An extent of 0 across leaves only the vertical bar for the rest of the test.
    w->SetVirtualScrollSize(0, 500);

    // A wheel notch over no highlighted button moves a fiftieth of the extent, clamped at 0.
    Move(250, 180);
    ASSERT_TRUE(w->IsActive());
    // A negative notch scrolls down: 500 / 50 = 10, so the row is drawn 10 higher, at y 100.
    mwin->HandleInput(4, -1, 0);
    EXPECT_FLOAT_EQ(w->GetScrollPosition(1), 10);
    EXPECT_FLOAT_EQ(row->GetDrawnAreaP()->y, 100 + 10 - 10);
    mwin->HandleInput(4, 1, 0);
    // The previous notch already brought the position back to 0; this one would give -10 and is
    // clamped.
    mwin->HandleInput(4, 1, 0);
    EXPECT_FLOAT_EQ(w->GetScrollPosition(1), 0);

    // The thumb (a sixth of the 100-high track) dragged 15 down scrolls 500 * 15 / (100 - 100 / 6).
    Move(285, 105);
    // The press has to land on the thumb, which at position 0 covers y 100 to about 116.7 at the
    // window's right edge; the pointer is at y 105.
    mwin->HandleInput(2, 0, 1);
    ASSERT_TRUE(w->IsDraggingScrollThumb());
    Move(285, 120);
    // The thumb can travel 100 - 16.67 = 83.33, which stands for the whole extent, so 15 / 83.33
    // of 500 is 90.
    EXPECT_NEAR(w->GetScrollPosition(1), 90, 1e-3);
    // Released away from the window, the drag still ends there: the pointer
    // reaches the other windows again.
    Move(450, 320);
    mwin->HandleInput(2, 0, 0);
    EXPECT_FALSE(w->IsDraggingScrollThumb());
    // Read after the release, because the way to y 320 may have scrolled the list further while
    // the drag was still on. From here on the position must stay put.
    const float kept = w->GetScrollPosition(1);
    Move(420, 315);
    EXPECT_FLOAT_EQ(w->GetScrollPosition(1), kept);
    EXPECT_TRUE(elsewhere->IsHighlighted());
}

TEST_F(MWinLayoutTest, TheWindowKnowsItsOwnTitleBarButtons)
{
    _MWinWindowCreateInfo info = WindowInfo(100, 100, 300, 200, 0, 1);
    info.has_hide_button = 1;
    info.has_extra_button = 1;
    MWinWindow* w = Screen()->AddWindow("WIN", &info);
    // Carries the same id as the real hide button, so comparing ids instead of pointers would take
    // it for the hide button.
    MWinButton* plain = w->AddButton("STD_HIDE", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "", 0, 0, 10, 10);
    _MWinWindowCreateInfo bare_info = WindowInfo(10, 10, 50, 50);
    MWinWindow* bare = Screen("BARE")->AddWindow("BARE", &bare_info);
    // The bare window has neither title-bar button. Asking it about nullptr must still answer 0,
    // although its own missing buttons are null too.
    struct Case
    {
        MWinWindow* window;
        MWinButton* button;
        char hide, extra;
    } cases[] = {
        {w, w->GetHideButton(), 1, 0},
        {w, w->GetExtraButton(), 0, 1},
        {w, plain, 0, 0}, // a namesake is not it
        {w, nullptr, 0, 0},
        {bare, nullptr, 0, 0},
        {bare, w->GetHideButton(), 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.hide, c.window->IsHideButton(c.button)) << c.window->GetID();
        EXPECT_EQ(c.extra, c.window->IsExtraButton(c.button)) << c.window->GetID();
    }
}

TEST_F(MWinLayoutTest, CreateInfoTextsWithoutTheirEndAreCutAtTheirSize)
{
    _MWinWindowCreateInfo info = WindowInfo(100, 100, 300, 200, 0, 1);
    info.has_hide_button = 1;
    // This list, the sizes and the kept fields below run in parallel: a field added to one must be
    // added to the others at the same place. The sizes need their own list because sizeof on these
    // pointers would give the size of a pointer.
    char* fields[] = {info.title,        info.title_texbut, info.bg_texbut,     info.font,
                      info.hide_caption, info.hide_texbut,  info.extra_caption, info.extra_texbut,
                      info.title_token,  info.hide_token,   info.extra_token};
    const size_t sizes[] = {sizeof(info.title),         sizeof(info.title_texbut), sizeof(info.bg_texbut),
                            sizeof(info.font),          sizeof(info.hide_caption), sizeof(info.hide_texbut),
                            sizeof(info.extra_caption), sizeof(info.extra_texbut), sizeof(info.title_token),
                            sizeof(info.hide_token),    sizeof(info.extra_token)};
    // Fills each text to its very last byte, leaving no terminating zero.
    for (size_t i = 0; i < sizeof(sizes) / sizeof(sizes[0]); i++)
        memset(fields[i], 'A', sizes[i]);
    info.has_extra_button = 1;
    MWinWindow* w = Screen()->AddWindow("WIN", &info);
    const _MWinWindowCreateInfo& kept = w->GetCreateInfo();
    const char* kept_fields[] = {kept.title,        kept.title_texbut, kept.bg_texbut,     kept.font,
                                 kept.hide_caption, kept.hide_texbut,  kept.extra_caption, kept.extra_texbut,
                                 kept.title_token,  kept.hide_token,   kept.extra_token};
    // One byte goes to the terminator, so a field of n bytes keeps n - 1 characters. The limit
    // lies beyond the field, so a copy without its terminator gives a longer length and fails,
    // while the scan stays bounded.
    for (size_t i = 0; i < sizeof(sizes) / sizeof(sizes[0]); i++)
        EXPECT_EQ(sizes[i] - 1, strnlen(kept_fields[i], sizes[i] + 64)) << "field " << i;
    EXPECT_EQ(std::string(255, 'A'), w->GetTitleText());
}

TEST_F(MWinLayoutTest, AScreenLayoutOutsideTheFiveIsRefused)
{
    // Starts from a layout other than 0, so that a refusal can be told from a fall back to the
    // first layout.
    mwin->SetScreenLayout(2);
    // The valid layouts are 0 to 4; -1 and 5 are the nearest values outside.
    for (int layout : {-1, 5, 1000})
    {
        mwin->SetScreenLayout(layout);
        EXPECT_TRUE(LogHas("Invalid screen layout " + std::to_string(layout)));
        EXPECT_EQ(2, mwin->GetCurrentLayout());
        // Without an argument the call gives the current layout's words, which must still be those
        // of layout 2.
        EXPECT_EQ(mwin->GetScreenLayout(2), mwin->GetScreenLayout());
    }
}

TEST_F(MWinLayoutTest, WindowsFollowTheWindowModulesLayoutScale)
{
    // The window module keeps the layout scale; a window scaled by it stays
    // centred where the unscaled one would be.
    eng_layout_scale_x = 2;
    eng_layout_scale_y = 0.5f;
    // The scale is set before the window is added. The unscaled window has its centre at (200,
    // 150).
    _MWinWindowCreateInfo info = WindowInfo(100, 100, 200, 100);
    MWinWindow* w = Screen()->AddWindow("WIN", &info);
    // Copied while the scale is in force. The scales are globals, so they go back to 1 before the
    // checks and do not reach later tests.
    const _Dimension area = w->Area();
    eng_layout_scale_x = eng_layout_scale_y = 1;
    // The width is 200 * 2 = 400 and the height 100 * 0.5 = 50. Around the centre (200, 150) that
    // puts the corner at 200 - 200 = 0 and 150 - 25 = 125.
    EXPECT_FLOAT_EQ(400, area.w);
    EXPECT_FLOAT_EQ(50, area.h);
    EXPECT_FLOAT_EQ(0, area.x);
    EXPECT_FLOAT_EQ(125, area.y);
}
