// Panels: selection with and without "nothing", marks with Ctrl and Shift, the
// scrollbar's layout and thumb, pages and displayed ranges, entry colours,
// keys, the wheel and double clicks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "MWinTestSupport.h"

namespace
{
// Builds panel buttons in a 640 x 480 window, feeds them mouse and key input or direct calls, and
// checks position, marks, scroll and geometry. Three shared vectors link the parts: g_texts
// supplies the entries through Entry, g_calls collects what RecordPanel is told, and g_rows
// collects the entries CountRow is asked to draw. SetUp resets them before each test, but a test
// with several steps must clear g_calls or g_rows itself between steps. Many expected numbers rest
// on the default geometry of Panel: top left at (100, 100), 200 wide and rows of 20.
struct Call
{
    int event, position, source;
};
std::vector<Call> g_calls;
void RecordPanel(MWin*, _MWinButtonCallbackInfo* info, int, int)
{
    g_calls.push_back({info->panel_event, info->panel_position, info->panel_source});
}
std::vector<std::string> g_texts;
// Hands out a pointer into g_texts without a range check, so a panel may have at most 1000
// entries, and the strings must not change while the pointer is in use.
const char* Entry(int entry, MWinButton*, void*)
{
    return g_texts[(size_t)entry].c_str();
}
std::vector<int> g_rows;
// Stands in for the drawing of a row and only notes the entry, so a test can see which rows a
// render visits and in what order.
void CountRow(MWinButton*, const _Dimension*, _MWinTextureState, int entry, int)
{
    g_rows.push_back(entry);
}

class MWinPanelTest : public ::testing::Test, public MWinFixture
{
  protected:
    void SetUp() override
    {
        g_calls.clear();
        g_rows.clear();
        g_texts.clear();
        for (int i = 0; i < 1000; i++)
            g_texts.push_back("Player " + std::to_string(i));
        // These become the only entries that start with B, all others being "Player n", so typing
        // B has exactly two places to go: 2 and 7.
        g_texts[7] = "Bob";
        g_texts[2] = "Bea";
        // The key states are global. They are zeroed here and again in TearDown so that a Ctrl or
        // Shift held by one test does not reach the next.
        memset(eng_key_states, 0, sizeof(eng_key_states));
        MWinCollection* c = mwin->GetDesktop()->AddCollection("MAIN");
        _MWinWindowCreateInfo info = WindowInfo(0, 0, 640, 480);
        window = c->AddWindow("WIN", &info);
    }
    void TearDown() override { memset(eng_key_states, 0, sizeof(eng_key_states)); }

    // 200 x 100 at (100, 100): rows of 20 with five to a page.
    MWinButton* Panel(int count, int per_page = 5, float h = 100)
    {
        MWinButton* p = window->AddButton("PANEL", MWIN_BUTTON_PANEL, "MWIN_TEXBUT_DEFAULT", "", 100, 100, 200, h,
                                          RecordPanel, 0, 0);
        EXPECT_TRUE(p->PanelSetStringsCallback(count, per_page, Entry, nullptr));
        return p;
    }
    // Takes a row of the displayed page, not an entry: scrolled to 35, row 2 selects entry 37. It
    // aims at the middle of the row, so row 3 of an unscrolled panel is clicked at y = 100 + 20 *
    // 3.5 = 170, and x = 150 stays left of the scrollbar.
    void ClickRow(MWinButton* p, int row)
    {
        Click(150, p->GetDrawnAreaP()->y + p->PanelGetRowHeight() * ((float)row + 0.5f));
    }
    std::vector<int> Marked(MWinButton* p)
    {
        std::vector<int> marked;
        for (int n = 0; n < p->PanelGetNumSelected(); n++)
            marked.push_back(p->PanelGetNthSelected(n));
        return marked;
    }

    MWinWindow* window = nullptr;
};
} // namespace

TEST_F(MWinPanelTest, NoSelectionWhenAllowed)
{
    MWinButton* p =
        window->AddButton("PANEL", MWIN_BUTTON_PANEL, "MWIN_TEXBUT_DEFAULT", "", 100, 100, 200, 100, RecordPanel, 0, 0);
    // Called before the panel is filled, which is why this test does not use Panel: the fill
    // itself must leave the position at -1 instead of 0.
    p->PanelAllowNoSelection();
    ASSERT_TRUE(p->PanelSetStringsCallback(8, 5, Entry, nullptr));
    EXPECT_EQ(-1, p->PanelGetPos());
    for (int i = 0; i < 8; i++)
        EXPECT_FALSE(p->PanelIsMarked(i));
    // Moves off -1 first, so that the next call has to change the position to pass.
    p->PanelSetPos(3, 0, 0);
    p->PanelSetPos(-5, 0, 0);
    EXPECT_EQ(-1, p->PanelGetPos());
    // Past the end the position is held to the last entry, 8 - 1 = 7.
    p->PanelSetPos(50, 0, 0);
    EXPECT_EQ(7, p->PanelGetPos());

    MWinButton* plain = Panel(8);
    EXPECT_EQ(0, plain->PanelGetPos());
    // Without the permission a negative position is held to the first entry instead of clearing
    // the selection.
    plain->PanelSetPos(-5, 0, 0);
    EXPECT_EQ(0, plain->PanelGetPos());
    EXPECT_FALSE(plain->PanelSetStrings(-1, 5, nullptr));
    EXPECT_TRUE(LogHas("invalid num entries -1 (ID: PANEL)"));
    MWinButton* push = window->AddButton("PUSH", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "", 0, 0, 20, 20);
    EXPECT_FALSE(push->PanelSetPos(1, 0, 0));
    EXPECT_TRUE(LogHas("Button is not a panel"));
}

TEST_F(MWinPanelTest, ClicksWithCtrlAndShiftMarkEntries)
{
    MWinButton* p = Panel(10);
    ASSERT_TRUE(p->PanelSetMultiSelect(1, 0));
    Move(150, 150);
    struct Step
    {
        int row;
        bool ctrl, shift;
        // The steps build on each other and cannot be reordered. Ctrl on row 1 unmarks it but
        // leaves it the current entry, so Shift on row 4 marks from 1 to 4, although only 3 was
        // marked before. The last plain click drops all marks but its own.
        std::vector<int> marked;
    } steps[] = {
        {1, false, false, {1}},         {3, true, false, {1, 3}}, {1, true, false, {3}},
        {4, false, true, {1, 2, 3, 4}}, {2, false, false, {2}},
    };
    for (const Step& s : steps)
    {
        eng_key_states[17] = s.ctrl ? 2 : 0;
        eng_key_states[16] = s.shift ? 2 : 0;
        g_calls.clear();
        ClickRow(p, s.row);
        EXPECT_EQ(s.marked, Marked(p)) << "row " << s.row;
        EXPECT_EQ(s.row, p->PanelGetPos());
        // Press and release together must report once, with event 0 for a selection.
        ASSERT_EQ(1u, g_calls.size());
        EXPECT_EQ(0, g_calls[0].event);
        EXPECT_EQ(s.row, g_calls[0].position);
        EXPECT_EQ(1, g_calls[0].source) << "the mouse";
    }
    // Shift with Down extends the range by one per press.
    eng_key_states[17] = 0;
    // The last click left row 2 current and marked, so it is the fixed end of the range: the first
    // press gives 2 to 3, the second 2 to 4.
    eng_key_states[16] = 2;
    Key(40);
    EXPECT_EQ((std::vector<int>{2, 3}), Marked(p));
    Key(40);
    EXPECT_EQ((std::vector<int>{2, 3, 4}), Marked(p));
    EXPECT_EQ(2, g_calls.back().source);
    // With Shift up, the same kind of key moves from 4 to 3 and replaces the range with a single
    // mark.
    eng_key_states[16] = 0;
    Key(38);
    EXPECT_EQ((std::vector<int>{3}), Marked(p));
    // The toggle flag toggles without Ctrl.
    p->PanelSetMultiSelect(1, 1);
    // 5 is marked, 6 is added and the second 5 takes its mark away. The mark left on 3 by the keys
    // must be gone as well for 6 to stand alone.
    p->PanelSetPos(5, 0, 0);
    p->PanelSetPos(6, 0, 0);
    p->PanelSetPos(5, 0, 0);
    EXPECT_EQ((std::vector<int>{6}), Marked(p));
}

TEST_F(MWinPanelTest, ScrollbarOnlyWhenTheEntriesDoNotFit)
{
    MWinButton* few = Panel(3);
    EXPECT_FALSE(few->PanelHasScrollbar());
    EXPECT_FLOAT_EQ(200, few->PanelGetRowsWidth());
    few->PanelSetEntryRenderCallback(CountRow, 0);
    few->Render();
    // The page has room for five rows, but the callback must not be asked for entries 3 and 4,
    // which do not exist.
    EXPECT_EQ((std::vector<int>{0, 1, 2}), g_rows) << "only rows with entries";
    // Both panels would lie on the same area under the same ID, so the first one goes before the
    // second is made.
    window->RemoveButton(few);

    MWinButton* p = Panel(40);
    ASSERT_TRUE(p->PanelHasScrollbar());
    _Dimension track, thumb;
    p->PanelGetScrollbar(&track, &thumb);
    // Scrollbar 15 wide, thumb 12, end margins 3: a track of 94.
    EXPECT_FLOAT_EQ(285, track.x);
    EXPECT_FLOAT_EQ(185, p->PanelGetRowsWidth());
    EXPECT_FLOAT_EQ(103, thumb.y);
    // The thumb takes the share of the track that a page takes of the entries: 5 of 40 on 94 is
    // 11.75.
    EXPECT_FLOAT_EQ(5 * 94.0f / 40, thumb.h);
    EXPECT_FLOAT_EQ(12, thumb.w);
    p->PanelSetEntryRenderCallback(CountRow, 0);
    // Still holds the rows of the first panel.
    g_rows.clear();
    p->Render();
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5}), g_rows) << "a page and the row that peeks in";
}

TEST_F(MWinPanelTest, DraggingTheThumbAndPagingBesideIt)
{
    MWinButton* p = Panel(40);
    _Dimension track, thumb;
    p->PanelGetScrollbar(&track, &thumb);
    const float x = track.x + track.w / 2;
    Move(x, thumb.y + thumb.h / 2);
    // Input type 2 is the left button, with 1 for the press and 0 for the release. The press lands
    // on the thumb's middle, so it starts a drag and captures input until the release.
    mwin->HandleInput(2, 0, 1);
    EXPECT_TRUE(p->IsCapturingInput());
    Move(x, 400); // far below the track
    mwin->HandleInput(2, 0, 0);
    // The highest scroll position is entries less a page, 40 - 5 = 35, however far the pointer
    // goes.
    EXPECT_FLOAT_EQ(35, p->PanelGetScrollPos()) << "the bottom of the track is the last page";
    EXPECT_FALSE(p->IsCapturingInput());
    p->PanelGetScrollbar(&track, &thumb);
    // The panel ends at 200 and the end margin is 3, so the thumb stops at 197.
    EXPECT_FLOAT_EQ(197, thumb.y + thumb.h);
    EXPECT_TRUE(g_calls.empty()) << "scrolling selects nothing";
    // A press above the thumb pages back.
    Move(x, 105);
    mwin->HandleInput(2, 0, 1);
    mwin->HandleInput(2, 0, 0);
    EXPECT_FLOAT_EQ(30, p->PanelGetScrollPos());
    // The wheel scrolls by entries.
    Move(150, 150);
    mwin->HandleInput(4, 2, 0);
    EXPECT_FLOAT_EQ(28, p->PanelGetScrollPos());
    // A positive wheel value scrolls towards the start and a negative one towards the end: 28 + 20
    // would be 48 and is held to 35.
    mwin->HandleInput(4, -20, 0);
    EXPECT_FLOAT_EQ(35, p->PanelGetScrollPos());
    // A release in the rows selects by the scrolled position.
    ClickRow(p, 2);
    EXPECT_EQ(37, p->PanelGetPos());
}

TEST_F(MWinPanelTest, ATrackNoLongerThanItsThumbIsNotDivided)
{
    struct Case
    {
        float height;
        // The track is the height less two margins of 3. The cases give a track of 14 with a thumb
        // just as long, a track of 14 with a longer thumb, and a track of 0. In the first the
        // distance the thumb can travel is exactly zero, where a division would yield NaN or
        // infinity.
        float minimum_thumb;
    } cases[] = {{20, 14}, {20, 30}, {6, 3}};
    for (const Case& c : cases)
    {
        mwin->GetScreenLayout()->WordPtr(29)->f = c.minimum_thumb;
        MWinButton* p = Panel(1000, 0, c.height);
        p->PanelUpdateNumPerPageVar(-1);
        ASSERT_TRUE(p->PanelHasScrollbar()) << c.height;
        _Dimension track, thumb;
        p->PanelGetScrollbar(&track, &thumb);
        Move(track.x + track.w / 2, thumb.y + thumb.h / 2);
        mwin->HandleInput(2, 0, 1);
        Move(track.x + track.w / 2, 300);
        mwin->HandleInput(2, 0, 0);
        EXPECT_FALSE(std::isnan(p->PanelGetScrollPos())) << c.height;
        EXPECT_FLOAT_EQ(0, p->PanelGetScrollPos()) << "no room to drag in: the list stays";
        // Clears the place for the next case, whose panel has the same ID and position.
        window->RemoveButton(p);
    }
}

TEST_F(MWinPanelTest, RowsPerPageFollowTheArea)
{
    MWinButton* p = Panel(20, 3);
    EXPECT_EQ(3, p->PanelGetNumPerPage());
    // Fixed or not, a new area gives whole rows of the default height.
    p->SetArea(100, 100, 200, 130);
    // 130 / 20 is 6.5, and only whole rows count; the fixed 3 is given up.
    EXPECT_EQ(6, p->PanelGetNumPerPage());
    p->PanelUpdateNumPerPageVar(-2);
    // Rows are now 20 * 0.66 = 13.2 high: 130 / 13.2 is 9.8, so 9 rows, and after the next SetArea
    // 60 / 13.2 is 4.5, so 4.
    EXPECT_EQ(9, p->PanelGetNumPerPage()) << "rows of 0.66 the height";
    p->SetArea(100, 100, 200, 60);
    EXPECT_EQ(4, p->PanelGetNumPerPage());
}

TEST_F(MWinPanelTest, DisplayedRangeAndScrollingToTheCurrentEntry)
{
    MWinButton* p = Panel(12);
    struct Case
    {
        int current;
        float scroll;
        int first, end;
    } cases[] = {{0, 0, 0, 5}, {4, 2, 2, 7}, {6, 4, 4, 9}, {11, 7, 7, 12}, {1, 0, 0, 5}};
    for (const Case& c : cases)
    {
        p->PanelSetPos(c.current, 0, 0);
        p->PanelScrollToPos();
        EXPECT_FLOAT_EQ(c.scroll, p->PanelGetScrollPos()) << c.current;
        int first = -1, end = -1;
        ASSERT_TRUE(p->PanelGetDisplayedRange(&first, &end));
        EXPECT_EQ(c.first, first) << c.current;
        EXPECT_EQ(c.end, end) << c.current;
        EXPECT_EQ(c.end - c.first, p->PanelGetNumDisplayed());
        _Dimension area;
        ASSERT_TRUE(p->PanelGetEntryDimension(c.current, &area));
        EXPECT_FLOAT_EQ(100 + 20 * (c.current - c.first), area.y);
        // The end entry is the first one off the page, so it has no area; in the case of entry 11
        // it is also past the last entry.
        EXPECT_FALSE(p->PanelGetEntryDimension(c.end, &area));
    }
    // Setting the scroll takes only positions within the entries.
    p->PanelSetScrollPos(3);
    EXPECT_FLOAT_EQ(3, p->PanelGetScrollPos());
    // 12 is the number of entries and therefore refused, leaving 3. The 10 that follows is a valid
    // entry, so it is accepted but held to 7.
    p->PanelSetScrollPos(12);
    EXPECT_FLOAT_EQ(3, p->PanelGetScrollPos());
    p->PanelSetScrollPos(10);
    EXPECT_FLOAT_EQ(7, p->PanelGetScrollPos());
    // Moving the current entry off the page scrolls it into view.
    p->PanelSetPos(1, 0, 0);
    EXPECT_FLOAT_EQ(1, p->PanelGetScrollPos());
    // The page shows 1 to 5, so 9 lies below it. The list scrolls just far enough to make 9 the
    // last row, 9 - 4 = 5, and does not centre it as PanelScrollToPos does.
    p->PanelSetPos(9, 0, 0);
    EXPECT_FLOAT_EQ(5, p->PanelGetScrollPos());
}

TEST_F(MWinPanelTest, EntryColoursFollowARefill)
{
    MWinButton* p = Panel(10);
    const _ColourRGBA red = {1, 0, 0, 1};
    ASSERT_TRUE(p->PanelSetEntryColour(5, &red));
    ASSERT_TRUE(p->PanelSetStringsCallback(200, 5, Entry, nullptr));
    const _ColourRGBA green = {0, 1, -1, -1};
    // Entry 150 did not exist when the first colour was set on ten entries, so the colours must
    // have grown with the refill.
    ASSERT_TRUE(p->PanelSetEntryColour(150, &green));
    // Brings the entry onto the page, so that the render covers a row with its own colour.
    p->PanelSetPos(150, 0, 0);
    p->Render();
    EXPECT_FALSE(p->PanelSetEntryColour(200, &red));
    EXPECT_TRUE(LogHas("Invalid entry num 200 (200)"));
    p->PanelClear();
    EXPECT_EQ(0, p->PanelGetNumEntries());
    ASSERT_TRUE(p->PanelSetStringsCallback(300, 5, Entry, nullptr));
    // The last index of a list larger than any before it, set after a clear.
    ASSERT_TRUE(p->PanelSetEntryColour(299, &red));
    p->PanelSetPos(299, 0, 0);
    p->Render();
}

TEST_F(MWinPanelTest, KeysDoubleClicksAndTyping)
{
    MWinButton* p = Panel(12);
    Move(150, 150);
    struct Case
    {
        // A target of -1 means the key is taken but nothing is reported. Keys 34 and 33 page by
        // five, 40 and 38 step by one, and 13 activates the current entry, event 1, without
        // moving. B goes from 0 to "Bea" at 2, on to "Bob" at 7, and then round to 2 again.
        int key, from, to, event, source;
    } cases[] = {{34, 0, 5, 0, 2}, {34, 11, -1, 0, 0}, {33, 8, 3, 0, 2},  {40, 3, 4, 0, 2}, {38, 4, 3, 0, 2},
                 {13, 3, 3, 1, 0}, {'B', 0, 2, 0, 0},  {'B', 2, 7, 0, 0}, {'B', 7, 2, 0, 0}};
    for (const Case& c : cases)
    {
        p->PanelSetPos(c.from, 0, 0);
        // Cleared after the position is set, so that the count below covers the key alone.
        g_calls.clear();
        EXPECT_EQ(1, Key(c.key)) << c.key;
        if (c.to < 0)
        {
            EXPECT_TRUE(g_calls.empty()) << "Page Down on the last entry";
            continue;
        }
        EXPECT_EQ(c.to, p->PanelGetPos()) << c.key << " from " << c.from;
        ASSERT_EQ(1u, g_calls.size()) << c.key;
        EXPECT_EQ(c.event, g_calls[0].event) << c.key;
        EXPECT_EQ(c.source, g_calls[0].source) << c.key;
    }
    EXPECT_EQ(0, Key('Z')) << "no entry starts with Z";
    p->PanelSetMultiSelect(1, 0);
    EXPECT_EQ(0, Key('B')) << "typing does not search a multi-select panel";

    g_calls.clear();
    // ClickRow counts displayed rows, so position 1 below holds only while the list is scrolled to
    // its top.
    ClickRow(p, 1);
    // Input type 3 is the double click. It adds a second call after the selection made by the
    // click.
    mwin->HandleInput(3, 0, 0);
    ASSERT_EQ(2u, g_calls.size());
    EXPECT_EQ(1, g_calls[1].event) << "a double click activates";
    EXPECT_EQ(1, g_calls[1].position);
    EXPECT_EQ(2, g_calls[1].source);
}

TEST_F(MWinPanelTest, BoundVariables)
{
    MWinButton* p = Panel(12);
    int selection = 4;
    // Registering reads the variable at once, so the position becomes 4 without an update call.
    p->PanelRegisterIntVariable(&selection, 0);
    EXPECT_EQ(4, p->PanelGetPos());
    p->PanelSetPos(6, 1, 0);
    EXPECT_EQ(6, selection);
    short small = 2;
    p->PanelRegisterInt16Variable(&small, 0);
    EXPECT_EQ(2, p->PanelGetPos());
    small = 9;
    // The value was changed after registering, so the panel must have kept the address. The
    // variable therefore has to live as long as the panel may use it.
    p->PanelUpdateFromRegisteredVariable(0);
    EXPECT_EQ(9, p->PanelGetPos());
    EngUInt16 unsigned_one = 3;
    p->RegisterUInt16Variable(&unsigned_one);
    p->PanelAllowNoSelection();
    p->PanelSetPos(-1, 0, 0);
    EXPECT_EQ(3, unsigned_one) << "nothing selected is not written as 65535";
    EXPECT_STREQ("Player 3", p->PanelGetEntryString(3));
    // g_texts does hold "Player 12", so the empty string comes from the panel's own limit of 12
    // entries and not from Entry.
    EXPECT_STREQ("", p->PanelGetEntryString(12));
}
