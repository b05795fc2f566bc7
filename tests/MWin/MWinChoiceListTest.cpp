// Choices and drop-down lists: selections, notify modes, bound variables, keys,
// the mouse, the open column's layout and its timed scrolling (the engine
// clock is set by the tests).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngFrameHooks.h"
#include "MWinTestSupport.h"

namespace
{
// One callback as the recorders saw it. Both kinds of button share this record, so a test can
// check the order and number of the calls as well as their values.
struct Call
{
    std::string id;
    // For a list: 0 when the position is set while it is closed, 1 when an entry is chosen, 2 when
    // the open list closes without choosing. For a choice it is a fixed 0 and says nothing.
    int event;
    // The selected entry, counted from 0; a choice with nothing selected reports -1.
    int value;
};
std::vector<Call> g_calls;
int g_feedback2 = 0;

void RecordChoice(MWin*, _MWinButtonCallbackInfo* info, int, int)
{
    g_calls.push_back({info->button_id, 0, info->choice_selection});
}
void RecordList(MWin*, _MWinButtonCallbackInfo* info, int, int)
{
    g_calls.push_back({info->button_id, info->list_event, info->list_position});
}
// Counts feedback code 2 and ignores other codes, so the tests can compare the counter with exact
// numbers of changes and scroll steps.
void CountFeedback(int code, void*)
{
    if (code == 2) g_feedback2++;
}

const char* g_three[] = {"Easy", "Fair", "Hard"};
const char* g_fruit[] = {"Apple", "Banana", "Cherry", "Blueberry", "Date"};
// Owns the texts that Forty hands out as bare pointers. Changing the vector while a list still
// uses them could leave those pointers dangling, so it is filled in SetUp and then left alone.
std::vector<std::string> g_forty_texts;
// Supplies a list's text on demand. The index is not checked here, so it must lie within 0 to 39.
const char* Forty(int entry, MWinButton*, void*)
{
    return g_forty_texts[(size_t)entry].c_str();
}

class MWinChoiceListTest : public ::testing::Test, public MWinFixture
{
  protected:
    void SetUp() override
    {
        g_calls.clear();
        g_feedback2 = 0;
        mwin->SetFeedbackCB(CountFeedback, nullptr);
        // The engine clock is a global. A fixed start makes the scroll delays exact, and TearDown
        // puts it back to 0 so that no later test inherits it.
        eng_main_time = 100.0;
        g_forty_texts.clear();
        for (int i = 0; i < 40; i++)
            g_forty_texts.push_back("Entry " + std::to_string(i));
        MWinCollection* c = mwin->GetDesktop()->AddCollection("MAIN");
        // The window starts at the screen's origin, so a button's coordinates in the window are
        // also its screen coordinates. The pointer positions and expected layouts below rely on
        // this.
        _MWinWindowCreateInfo info = WindowInfo(0, 0, 640, 480);
        window = c->AddWindow("WIN", &info);
    }
    void TearDown() override { eng_main_time = 0.0; }

    // Three entries across 300 units give segments 100 wide, which the mouse test depends on. No
    // selection is set here, so the tests start from entry 0.
    MWinButton* Choice()
    {
        MWinButton* b = window->AddButton("CHOICE", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", "", 100, 100, 300, 20,
                                          RecordChoice, 0, 0);
        EXPECT_TRUE(b->ChoiceSetStrings(3, g_three));
        return b;
    }
    // A list of forty entries, 200 x 20 at the given height.
    MWinButton* List(float y, int selection = 0)
    {
        MWinButton* b =
            window->AddButton("LIST", MWIN_BUTTON_LIST, "MWIN_TEXBUT_DEFAULT", "", 100, y, 200, 20, RecordList, 0, 0);
        EXPECT_TRUE(b->ListSetStringsCallback(40, Forty, nullptr));
        // Selecting without a callback leaves g_calls empty, so a test sees nothing but what it
        // causes itself.
        b->ListSetPosNoCallback(selection);
        return b;
    }
    // Puts the pointer on the middle of the button, taken from its drawn area. Keys and the wheel
    // are sent after this, so that the button is the one under the pointer.
    void Over(MWinButton* b)
    {
        const _Dimension* d = b->GetDrawnAreaP();
        Move(d->x + d->w / 2, d->y + d->h / 2);
    }
    // Opens a closed list with a full click, press then release. The ASSERT returns from this
    // helper alone: a test goes on after a failed opening, though it is marked as failed.
    void Open(MWinButton* b)
    {
        Over(b);
        mwin->HandleInput(2, 0, 1);
        mwin->HandleInput(2, 0, 0);
        ASSERT_TRUE(b->ListIsOpen());
    }
    // A positive count turns the wheel away from the user, toward the first entry; a negative one
    // moves toward the last.
    char Wheel(int count) { return mwin->HandleInput(4, count, 0); }

    MWinWindow* window = nullptr;
};
} // namespace

TEST_F(MWinChoiceListTest, ChoiceSelectionsAndNotifyModes)
{
    MWinButton* b = Choice();
    EXPECT_EQ(0, b->ChoiceGetSel());
    // -1 is "nothing selected" and is reported as such.
    EXPECT_TRUE(b->ChoiceSetSel(-1, MWIN_NOTIFY_ALWAYS));
    ASSERT_EQ(1u, g_calls.size());
    EXPECT_EQ(-1, g_calls[0].value);
    // With three entries the valid selections are -1 to 2, so these are the nearest values outside
    // at either end. A refused value must leave the earlier -1 in place, as checked after the
    // loop.
    for (int bad : {-2, 3})
    {
        EXPECT_FALSE(b->ChoiceSetSel(bad, MWIN_NOTIFY_ALWAYS));
        EXPECT_TRUE(LogHas("invalid sel : " + std::to_string(bad) + " (m_id: CHOICE, entries = 3)"));
    }
    EXPECT_EQ(-1, b->ChoiceGetSel());
    g_calls.clear();
    // The silent set moves the selection from -1 to 1. The next call asks for 1 again, which is no
    // change, so neither reports.
    b->ChoiceSetSel(1, MWIN_NOTIFY_NEVER);
    b->ChoiceSetSel(1, MWIN_NOTIFY_IF_CHANGED);
    EXPECT_TRUE(g_calls.empty());
    // ALWAYS reports although 1 is already selected, and the step from 1 to 2 reports as a change,
    // which makes two calls in order.
    b->ChoiceSetSel(1, MWIN_NOTIFY_ALWAYS);
    b->ChoiceSetSel(2, MWIN_NOTIFY_IF_CHANGED);
    ASSERT_EQ(2u, g_calls.size());
    EXPECT_EQ(1, g_calls[0].value);
    EXPECT_EQ(2, g_calls[1].value);

    EXPECT_FALSE(b->ChoiceSetStrings(0, g_three));
    EXPECT_TRUE(LogHas("invalid num 0 (ID: CHOICE)"));
    EXPECT_FALSE(b->ChoiceSetStrings(2, nullptr));
    EXPECT_TRUE(LogHas("Null strings (ID: CHOICE)"));
    EXPECT_FALSE(b->ChoiceSetStringsCallback(2, nullptr, nullptr));
    EXPECT_TRUE(LogHas("Null callback entry (ID: CHOICE)"));
}

TEST_F(MWinChoiceListTest, ChoiceWritesEveryKindOfBoundVariable)
{
    MWinButton* b = Choice();
    char c = 2;
    // Registering reads the variable first: the selection becomes 2 from its value, and from then
    // on a new selection is written back to it.
    ASSERT_TRUE(b->ChoiceRegisterCharVariable(&c, MWIN_NOTIFY_NEVER));
    EXPECT_EQ(2, b->ChoiceGetSel());
    b->ChoiceSetSel(1, MWIN_NOTIFY_NEVER);
    EXPECT_EQ(1, c);
    int i = 0;
    ASSERT_TRUE(b->ChoiceRegisterIntVariable(&i, MWIN_NOTIFY_NEVER));
    EXPECT_EQ(0, b->ChoiceGetSel());
    // The second argument scales values for other uses, but a choice stores the plain index:
    // selection 2 must give 2 and not 20. The 16-bit case below likewise expects -1 and not -4.
    b->RegisterIntVariable(&i, 10);
    b->ChoiceSetSel(2, MWIN_NOTIFY_NEVER);
    EXPECT_EQ(2, i) << "the multiplier is not applied";
    short s = 0;
    b->RegisterInt16Variable(&s, 4);
    b->ChoiceSetSel(-1, MWIN_NOTIFY_NEVER);
    EXPECT_EQ(-1, s);
    // Starts at 7, which is no valid entry, so the 1 read below can only have come from the
    // selection.
    EngUInt16 u = 7;
    b->RegisterUInt16Variable(&u);
    b->ChoiceSetSel(1, MWIN_NOTIFY_NEVER);
    EXPECT_EQ(1, u);
    // "Nothing" has no unsigned value: logged, the variable keeps its own.
    b->ChoiceSetSel(-1, MWIN_NOTIFY_NEVER);
    EXPECT_EQ(1, u);
    EXPECT_TRUE(LogHas("Negative value -1 for an unsigned variable (ID: CHOICE)"));
}

TEST_F(MWinChoiceListTest, ChoiceKeysStepAndWrap)
{
    MWinButton* b = Choice();
    Over(b);
    struct Case
    {
        // Key 13 goes forward and wraps, from 2 to 0. Keys 39 and 40 go forward but stop at entry
        // 2; keys 37 and 38 go back and stop at entry 0. A key that moves nothing makes no call.
        int from, key, to;
        int calls;
    } cases[] = {
        {2, 13, 0, 1}, {0, 13, 1, 1}, {2, 39, 2, 0}, {2, 40, 2, 0}, {1, 39, 2, 1},
        {0, 37, 0, 0}, {0, 38, 0, 0}, {2, 37, 1, 1}, {1, 38, 0, 1},
    };
    for (const Case& c : cases)
    {
        b->ChoiceSetSel(c.from, MWIN_NOTIFY_NEVER);
        // Cleared after the starting selection is set, so that the count covers the key alone.
        g_calls.clear();
        EXPECT_EQ(1, Key(c.key)) << "key " << c.key << " is handled even when nothing moves";
        EXPECT_EQ(c.to, b->ChoiceGetSel()) << c.from << " key " << c.key;
        EXPECT_EQ((size_t)c.calls, g_calls.size()) << c.from << " key " << c.key;
    }
    EXPECT_EQ(0, Key(65)) << "other keys are not the choice's";
}

TEST_F(MWinChoiceListTest, ChoiceMouseFindsTheSegment)
{
    MWinButton* b = Choice(); // drawn 100..400, segments of 100
    struct Case
    {
        float x;
        // With clamping, a pointer beside the choice counts as the nearest end segment; without it
        // the answer is -1. The left edge belongs to a segment and the right edge does not: 199 is
        // in segment 0, 200 in segment 1, and 400 is already outside.
        int clamped, unclamped;
    } cases[] = {{99, 0, -1}, {100, 0, 0}, {199, 0, 0}, {200, 1, 1}, {399, 2, 2}, {400, 2, -1}, {600, 2, -1}};
    for (const Case& c : cases)
    {
        Move(c.x, 110);
        EXPECT_EQ(c.clamped, b->ChoiceGetItemFromMousePos(1)) << c.x;
        EXPECT_EQ(c.unclamped, b->ChoiceGetItemFromMousePos(0)) << c.x;
    }
    // A press selects the segment under the pointer and gives feedback when it changed.
    Move(250, 110);
    mwin->HandleInput(2, 0, 1);
    mwin->HandleInput(2, 0, 0);
    EXPECT_EQ(1, b->ChoiceGetSel());
    EXPECT_EQ(1u, g_calls.size());
    EXPECT_EQ(1, g_feedback2);
    // A second click on the same segment changes nothing, so neither the callback nor the feedback
    // may come again.
    mwin->HandleInput(2, 0, 1);
    mwin->HandleInput(2, 0, 0);
    EXPECT_EQ(1u, g_calls.size());
    EXPECT_EQ(1, g_feedback2);

    MWinButton* empty =
        window->AddButton("EMPTY", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_NONE", "", 100, 300, 100, 20, RecordChoice, 0, 0);
    // Without entries even the clamped query has no segment to fall back on. It answers -1 quietly
    // and the unclamped one logs, so the check for an empty log has to come before the second
    // query.
    EXPECT_EQ(-1, empty->ChoiceGetItemFromMousePos(1));
    EXPECT_FALSE(LogHas("Empty Choice List"));
    EXPECT_EQ(-1, empty->ChoiceGetItemFromMousePos(0));
    EXPECT_TRUE(LogHas("Empty Choice List (ID =  EMPTY)"));
}

TEST_F(MWinChoiceListTest, ChoiceSegmentStates)
{
    MWinButton* b = Choice();
    b->ChoiceSetSel(1, MWIN_NOTIFY_NEVER);
    struct Case
    {
        // An inactive choice shows state 3 throughout. When active, the selected segment is 2
        // whatever the style, and the others are 1 under the pointer with style 1 or 3, otherwise
        // 0.
        bool active, highlighted;
        char style;
        int selected, other;
    } cases[] = {
        {false, true, 1, 3, 3}, {true, false, 1, 2, 0}, {true, true, 1, 2, 1},
        {true, true, 0, 2, 0},  {true, true, 2, 2, 0},  {true, true, 3, 2, 1},
    };
    for (const Case& c : cases)
    {
        mwin->Settings().choice_highlight = c.style;
        if (c.active)
            b->Activate();
        else
            b->Deactivate();
        // Entering and leaving are sent only to an active choice, and after Activate, so that the
        // hover state is set on a button that can take it.
        if (c.highlighted && c.active)
            b->MouseEntered();
        else if (c.active)
            b->MouseLeft();
        EXPECT_EQ(c.selected, (int)b->ChoiceGetSegmentState(1)) << (int)c.style;
        EXPECT_EQ(c.other, (int)b->ChoiceGetSegmentState(0)) << (int)c.style;
        EXPECT_EQ(c.other, (int)b->ChoiceGetSegmentState(2)) << (int)c.style;
    }
}

TEST_F(MWinChoiceListTest, CheckboxBoxBesideItsCaption)
{
    // Box 12 x 12, gap 3, margin 3 in the desktop layout.
    struct Case
    {
        // Left: 100 + 3 = 103. Right: 300 - 12 - 3 = 285. Centred with no caption, the box itself
        // is centred: 200 - 6 = 194. None of these needs the width of a drawn text.
        _MWinTextAlign align;
        const char* caption;
        float x;
    } cases[] = {
        {MWIN_TEXT_ALIGN_LEFT, "Sound", 103},
        {MWIN_TEXT_ALIGN_RIGHT, "Sound", 100 + 200 - 12 - 3},
        {MWIN_TEXT_ALIGN_CENTRE, "", 100 + 100 - 6},
    };
    for (const Case& c : cases)
    {
        MWinButton* b =
            window->AddButton("BOX", MWIN_BUTTON_CHECKBOX, "MWIN_TEXBUT_NONE", c.caption, 100, 200, 200, 30);
        b->SetTextAlign(c.align);
        _Dimension box;
        ASSERT_TRUE(b->CheckboxGetBoxArea(&box));
        EXPECT_FLOAT_EQ(c.x, box.x) << (int)c.align;
        // The box is centred in the height: 200 + (30 - 12) / 2 = 209.
        EXPECT_FLOAT_EQ(209, box.y);
        EXPECT_FLOAT_EQ(12, box.w);
        // Removed so that the next case can use the same ID and place.
        window->RemoveButton(b);
    }
    // A centred caption that was never drawn has no end to stand beside yet.
    MWinButton* b = window->AddButton("BOX", MWIN_BUTTON_CHECKBOX, "MWIN_TEXBUT_NONE", "Sound", 100, 200, 200, 30);
    _Dimension box;
    EXPECT_FALSE(b->CheckboxGetBoxArea(&box));
}

TEST_F(MWinChoiceListTest, ListEntriesCaptionAndMisuse)
{
    MWinButton* b =
        window->AddButton("LIST", MWIN_BUTTON_LIST, "MWIN_TEXBUT_DEFAULT", "Pick", 100, 100, 200, 20, RecordList, 0, 0);
    EXPECT_FALSE(b->IsSetUp());
    ASSERT_TRUE(b->ListSetStrings(5, g_fruit));
    EXPECT_TRUE(b->IsSetUp());
    EXPECT_STREQ("Pick", b->GetCaption()) << "the caption waits for a position";
    EXPECT_EQ(0, b->ListGetPos());
    // The second argument asks for the callback; the refused call further down passes 0.
    EXPECT_TRUE(b->ListSetPos(2, 1));
    EXPECT_STREQ("Cherry", b->GetCaption());
    EXPECT_STREQ("Cherry", b->ListGetString());
    ASSERT_EQ(1u, g_calls.size());
    EXPECT_EQ(0, g_calls[0].event) << "closed: the event is the open flag";
    EXPECT_EQ(2, g_calls[0].value);
    // Five entries make 4 the last valid position, so 5 is the first one refused.
    EXPECT_FALSE(b->ListSetPos(5, 0));
    EXPECT_TRUE(LogHas("invalid pos : 5 (id: LIST, entries = 5)"));
    EXPECT_EQ(nullptr, b->ListGetStringAtPos(7));
    EXPECT_TRUE(LogHas("Bad pos 7 (5)"));
    char bound = 4;
    ASSERT_TRUE(b->ListRegisterCharVariable(&bound));
    EXPECT_EQ(4, b->ListGetPos());
    EXPECT_EQ(1u, g_calls.size()) << "binding selects without a callback";

    // List calls on a button of another kind must fail softly, with false or 0 and for the strings
    // a log line, rather than touch list data it does not have.
    MWinButton* push = window->AddButton("PUSH", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "", 0, 0, 20, 20);
    EXPECT_FALSE(push->ListSetStrings(5, g_fruit));
    EXPECT_TRUE(LogHas("button PUSH not a list"));
    EXPECT_EQ(0, push->ListGetPos());
    EXPECT_FALSE(push->ListRegisterCharVariable(&bound));
    EXPECT_FALSE(push->ListIsOpen());

    // Entry 4 was selected before. Replacing the entries does not wait for a new position this
    // time: the caption goes straight to the first new entry.
    ASSERT_TRUE(b->ListSetStringsCallback(40, Forty, nullptr));
    EXPECT_STREQ("Entry 0", b->GetCaption());
}

TEST_F(MWinChoiceListTest, FortyEntriesNearTheTopFillTheScreenWithAMoreRow)
{
    MWinButton* b = List(20);
    Open(b);
    _Dimension rows, above, below;
    float bar;
    b->ListGetOpenColumn(&rows, &above, &below, &bar);
    EXPECT_EQ(0, b->ListGetFirstShown());
    // The end is exclusive. From 20 to 480 there is room for 23 rows of 20; the last becomes the
    // more row, which leaves 22 entries, 0 to 21, and puts that row at 460.
    EXPECT_EQ(22, b->ListGetEndShown());
    EXPECT_FLOAT_EQ(20, rows.y);
    EXPECT_FLOAT_EQ(440, rows.h);
    EXPECT_FLOAT_EQ(0, above.h);
    EXPECT_FLOAT_EQ(460, below.y);
    EXPECT_FLOAT_EQ(480, below.y + below.h);
    EXPECT_FLOAT_EQ(20, bar) << "the selection sits level with the button";
}

TEST_F(MWinChoiceListTest, ASelectionAtTheBottomOpensLevelWithTheButton)
{
    MWinButton* b = List(440, 39);
    Open(b);
    _Dimension rows, above, below;
    float bar;
    b->ListGetOpenColumn(&rows, &above, &below, &bar);
    EXPECT_FLOAT_EQ(440, bar);
    EXPECT_FLOAT_EQ(0, above.y);
    EXPECT_FLOAT_EQ(20, above.h) << "earlier entries lie above, up to the top of the screen";
    EXPECT_FLOAT_EQ(20, rows.y);
    EXPECT_FLOAT_EQ(460, rows.y + rows.h);
    EXPECT_FLOAT_EQ(0, below.h);
    // Entry 39 lies on the button at 440. The 22 rows from 20 to 460 therefore hold entries 18 to
    // 39, and the top 20 units are left for the more row.
    EXPECT_EQ(18, b->ListGetFirstShown());
    EXPECT_EQ(40, b->ListGetEndShown());
}

TEST_F(MWinChoiceListTest, RestingOnTheMoreRowScrollsFasterAndFaster)
{
    MWinButton* b = List(20);
    Open(b);
    mwin->Tick();
    Move(200, 470); // on the more-below row
    // The more row has no entry of its own. It is highlighted as the index just past the last
    // entry shown, here 22.
    EXPECT_EQ(22, b->ListGetHighlight());
    // Each delay in milliseconds is 70 shorter than the one before, from 400 down to 50, and then
    // it stays at a floor of 5.
    const int delays[] = {400, 330, 260, 190, 120, 50, 5, 5, 5};
    double t = eng_main_time;
    int scroll = 0;
    for (int delay : delays)
    {
        // Each step is pinned from both sides: 2 ms before it is due nothing may move, and half a
        // millisecond after it exactly one row must.
        eng_main_time = t + delay / 1000.0 - 0.002;
        mwin->Tick();
        EXPECT_EQ(scroll, b->ListGetScroll()) << "too early for the step after " << delay;
        eng_main_time = t + delay / 1000.0 + 0.0005;
        mwin->Tick();
        EXPECT_EQ(++scroll, b->ListGetScroll()) << "the step after " << delay;
        EXPECT_EQ(b->ListGetEndShown(), b->ListGetHighlight()) << "the highlight stays on the more row";
        // The next delay runs from the tick that made the step, not from the moment the step was
        // due, so the expected time is taken from the clock.
        t = eng_main_time;
    }
    // One of the ten feedbacks counted does not belong to a scroll step, hence the subtraction.
    EXPECT_EQ((int)(sizeof(delays) / sizeof(delays[0])), g_feedback2 - 1) << "one feedback per step";
    // Off the more row the steps stop and the delay starts again.
    Move(200, 200);
    eng_main_time = t + 1;
    mwin->Tick();
    EXPECT_EQ(scroll, b->ListGetScroll());
}

TEST_F(MWinChoiceListTest, EscapeAndMouseLeftCloseWithoutChoosing)
{
    MWinButton* b = List(20, 3);
    Open(b);
    Key(27);
    EXPECT_FALSE(b->ListIsOpen());
    EXPECT_TRUE(g_calls.empty()) << "unmoved: no callback";

    Open(b);
    // Moves the highlight from 3 to 4 while the position stays 3. That difference is what makes
    // the closing report itself.
    Key(40);
    EXPECT_EQ(4, b->ListGetHighlight());
    g_calls.clear();
    Key(27);
    EXPECT_FALSE(b->ListIsOpen());
    ASSERT_EQ(1u, g_calls.size());
    // Event 2 carries the kept position 3, not the abandoned highlight 4, so a caller that
    // followed the highlight can go back.
    EXPECT_EQ(2, g_calls[0].event);
    EXPECT_EQ(3, g_calls[0].value);
    EXPECT_EQ(3, b->ListGetPos());

    Open(b);
    Key(38);
    g_calls.clear();
    // Unlike Escape, leaving only closes the list at once and holds its report back until Tick.
    b->MouseLeft();
    EXPECT_FALSE(b->ListIsOpen());
    EXPECT_EQ(3, b->ListGetPos());
    EXPECT_TRUE(g_calls.empty()) << "reported on the next tick";
    mwin->Tick();
    ASSERT_EQ(1u, g_calls.size());
    EXPECT_EQ(2, g_calls[0].event);
    EXPECT_EQ(3, g_calls[0].value);

    // Return chooses; a click outside the column closes without choosing.
    Open(b);
    Key(40);
    g_calls.clear();
    Key(13);
    EXPECT_EQ(4, b->ListGetPos());
    ASSERT_EQ(1u, g_calls.size());
    EXPECT_EQ(1, g_calls[0].event);
    EXPECT_EQ(4, g_calls[0].value);
    Open(b);
    Key(40);
    // The column spans 100 to 300 across, so 500 is clear of it. The highlight had moved on to 5,
    // yet position 4 must stay.
    Move(500, 200);
    EXPECT_FALSE(b->ListIsOpen()) << "moving off the column sideways closes it";
    EXPECT_EQ(4, b->ListGetPos());
}

TEST_F(MWinChoiceListTest, AClickOnARowChoosesIt)
{
    MWinButton* b = List(20, 3);
    Open(b);
    // Row of entry 3 + k lies at 20 + 20k.
    Move(150, 20 + 20 * 4 + 10);
    EXPECT_EQ(7, b->ListGetHighlight());
    EXPECT_GE(g_feedback2, 1);
    g_calls.clear();
    // The press alone chooses and closes. The release is sent at the end so that the button is not
    // left down.
    mwin->HandleInput(2, 0, 1);
    EXPECT_FALSE(b->ListIsOpen());
    EXPECT_EQ(7, b->ListGetPos());
    ASSERT_FALSE(g_calls.empty());
    EXPECT_EQ(1, g_calls.back().event);
    EXPECT_EQ(7, g_calls.back().value);
    mwin->HandleInput(2, 0, 0);
}

TEST_F(MWinChoiceListTest, WheelOnAClosedList)
{
    MWinButton* b = List(200, 0);
    Over(b);
    Wheel(1);
    EXPECT_EQ(0, b->ListGetPos());
    EXPECT_TRUE(g_calls.empty()) << "away from the user at the first entry: nothing";
    Wheel(-1);
    EXPECT_EQ(1, b->ListGetPos());
    EXPECT_FALSE(b->ListIsOpen());
    ASSERT_FALSE(g_calls.empty());
    EXPECT_EQ(1, g_calls.back().event);
    EXPECT_EQ(1, g_calls.back().value);
    // The count is the number of entries moved: 3 takes entry 1 to 4, and the 2 back below ends at
    // entry 2.
    Wheel(-3);
    EXPECT_EQ(4, b->ListGetPos());
    Wheel(2);
    EXPECT_EQ(2, b->ListGetPos());
    b->ListSetPosNoCallback(39);
    g_calls.clear();
    Wheel(-1);
    EXPECT_EQ(39, b->ListGetPos());
    EXPECT_TRUE(g_calls.empty()) << "toward the user at the last entry: nothing";
    // Open, the wheel moves the highlight only.
    Open(b);
    Wheel(2);
    // 39 - 2 = 37, starting from the position the list was opened at.
    EXPECT_EQ(37, b->ListGetHighlight());
    EXPECT_TRUE(b->ListIsOpen());
}

TEST_F(MWinChoiceListTest, KeysOnAClosedListActAndClose)
{
    // Mid-screen, so that ten rows lie open both ways: a page moves at most
    // to the edge of the open column.
    MWinButton* b = List(220, 5);
    Over(b);
    struct Case
    {
        // The cases run on from one another: 5 to 15, back to 5, then 4, then 5. With entry 15 on
        // the button at 220, eleven rows fit above it and one is the more row, so ten back is
        // entry 5.
        int key, to;
    } cases[] = {{34, 15}, {33, 5}, {38, 4}, {40, 5}};
    for (const Case& c : cases)
    {
        g_calls.clear();
        EXPECT_EQ(1, Key(c.key));
        EXPECT_FALSE(b->ListIsOpen()) << c.key;
        EXPECT_EQ(c.to, b->ListGetPos()) << c.key;
        ASSERT_FALSE(g_calls.empty()) << c.key;
        EXPECT_EQ(1, g_calls.back().event) << c.key;
        EXPECT_EQ(c.to, g_calls.back().value) << c.key;
    }
    Key(13);
    EXPECT_TRUE(b->ListIsOpen()) << "Return opens";
}

TEST_F(MWinChoiceListTest, TypingFindsTheNextEntryByItsFirstLetter)
{
    MWinButton* b =
        window->AddButton("LIST", MWIN_BUTTON_LIST, "MWIN_TEXBUT_DEFAULT", "", 100, 100, 200, 20, RecordList, 0, 0);
    ASSERT_TRUE(b->ListSetStrings(5, g_fruit));
    b->ListSetPosNoCallback(3); // Blueberry
    Open(b);
    // The search starts after the highlight. From Blueberry only Date is left, so it wraps round
    // to Banana at 1; the next B then goes on from there to 3.
    EXPECT_EQ(1, Key('B'));
    EXPECT_EQ(1, b->ListGetHighlight()) << "none after the highlight: the first from the top";
    EXPECT_EQ(1, Key('B'));
    EXPECT_EQ(3, b->ListGetHighlight());
    EXPECT_EQ(1, Key('D'));
    EXPECT_EQ(4, b->ListGetHighlight());
    // An unmatched letter is returned as not handled, and it neither moves the highlight nor
    // closes the list.
    EXPECT_EQ(0, Key('b')) << "the comparison is exact";
    EXPECT_EQ(0, Key('Z'));
    EXPECT_EQ(4, b->ListGetHighlight());
    EXPECT_TRUE(b->ListIsOpen());
}
