// Scrollbars and frames on a UI root without a device: ranges, positions and
// their callbacks, the thumb under the mouse, value texts, bound variables,
// the wheel and the keys; frames that take no clicks and no focus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MWinFrameButton.h"
#include "MWinScrollbar.h"
#include "MWinTestSupport.h"

namespace
{
// Drives scrollbars and frames by mouse, wheel, keys and setters, and compares what they report
// with expected values. Record turns each button callback into a Call at the end of g_calls, while
// key and feedback callbacks fill the other globals, since plain functions cannot reach the
// fixture. SetUp empties all three, and a test with several phases clears g_calls between them.
// Calls compare their positions exactly, so whole lists are checked only with values such as 50
// and 100 that come out exact; others use EXPECT_NEAR.
struct Call
{
    std::string id;
    int dragging;
    double position;
    bool operator==(const Call& o) const { return id == o.id && dragging == o.dragging && position == o.position; }
};
std::vector<Call> g_calls;
int g_feedback_wheel = 0;
std::vector<int> g_keys;

void Record(MWin*, _MWinButtonCallbackInfo* info, int, int)
{
    // The id is copied into a string, so the entry does not depend on the info after the callback
    // returns.
    g_calls.push_back({info->button_id, info->scrollbar_dragging, info->scrollbar_position});
}

// Lets a failed comparison print the calls in readable form, such as H/1/50.
std::ostream& operator<<(std::ostream& out, const Call& c)
{
    return out << c.id << "/" << c.dragging << "/" << c.position;
}

class MWinScrollbarTest : public ::testing::Test, public MWinFixture
{
  protected:
    void SetUp() override
    {
        g_calls.clear();
        g_keys.clear();
        g_feedback_wheel = 0;
        MWinCollection* c = mwin->GetDesktop()->AddCollection("MAIN");
        _MWinWindowCreateInfo info = WindowInfo(100, 100, 300, 200);
        window = c->AddWindow("WIN", &info);
    }

    // Drawn at (110, 110), 200 x 20: the track starts at 113 and is 170 long
    // (thumb 24 wide, end margins 3).
    MWinHorzScrollbar* Horz(const char* caption = "")
    {
        MWinHorzScrollbar* s = window->AddHorzScrollbar("H", "MWIN_TEXBUT_NONE", caption, 10, 10, 200, 20);
        s->SetCallback(Record, 0, 0);
        s->SetRange(0.0, 100.0, 10.0, 1.0);
        return s;
    }
    // Drawn at (350, 110), 20 x 150.
    MWinVertScrollbar* Vert()
    {
        MWinGroup* group = window->GetFirstGroup();
        MWinVertScrollbar* s = new MWinVertScrollbar(mwin, "V", group, "MWIN_TEXBUT_NONE", "", 250, 10, 20, 150);
        group->CompleteAddButton(s);
        s->SetCallback(Record, 0, 0);
        s->SetRange(0.0, 100.0, 10.0, 1.0);
        return s;
    }
    // Takes 1 for down and 0 for up. No position is passed, so the pointer has to be placed with
    // Move first.
    char Press(char down) { return mwin->HandleInput(2, 0, down); }

    MWinWindow* window = nullptr;
};
} // namespace

TEST_F(MWinScrollbarTest, RangesStepsAndPositions)
{
    // Made without Horz, which would already have set a range and so hidden the state before the
    // first one.
    MWinHorzScrollbar* s = window->AddHorzScrollbar("H", "MWIN_TEXBUT_NONE", "", 10, 10, 200, 20);
    EXPECT_FALSE(s->IsSetUp());
    s->SetRange(0.0, 1.0, 0.0, 0.0);
    EXPECT_TRUE(s->IsSetUp());
    // Steps given as 0 are derived from the range: a tenth and a hundredth of its length of 1.
    EXPECT_DOUBLE_EQ(0.1, s->GetBigStep());
    EXPECT_DOUBLE_EQ(0.01, s->GetSmallStep());
    EXPECT_EQ(0, s->GetPos());
    s->SetRange(5.0, 1.0, 1.0, 1.0); // min above max: ignored
    EXPECT_EQ(1, s->GetMax());
    s->SetRangeInt(0, 100, 10, 1);
    s->SetCallback(Record, 0, 0);

    struct Case
    {
        double set;
        char notify;
        double position;
        // The running total of callbacks, not the number for this case, so the order of the cases
        // matters.
        size_t calls;
    } cases[] = {
        {150, MWIN_NOTIFY_ALWAYS, 100, 1}, // clamped, reported
        {100, MWIN_NOTIFY_ALWAYS, 100, 2}, // unchanged, reported again
        {100, MWIN_NOTIFY_IF_CHANGED, 100, 2}, {-5, MWIN_NOTIFY_NEVER, 0, 2}, {40, MWIN_NOTIFY_IF_CHANGED, 40, 3},
    };
    for (const Case& c : cases)
    {
        s->SetPosDouble(c.set, 0, 0, c.notify);
        EXPECT_EQ(c.position, s->GetPos()) << c.set;
        ASSERT_EQ(c.calls, g_calls.size()) << c.set;
    }
    EXPECT_EQ((Call{"H", 0, 100}), g_calls[1]);

    // A button that is no longer a scrollbar answers -1 and refuses positions.
    s->SetType(MWIN_BUTTON_PUSH);
    s->SetPos(10, MWIN_NOTIFY_NEVER);
    EXPECT_TRUE(LogHas("Not a scrollbar [H]"));
    EXPECT_EQ(-1, s->GetPos());
}

TEST_F(MWinScrollbarTest, TheKeyTableOfBothKindsAndItsEnds)
{
    MWinHorzScrollbar* h = Horz();
    MWinVertScrollbar* v = Vert();
    h->MouseEntered();
    v->MouseEntered();
    // Keys 33 and 34 take a big step on both kinds. The other four depend on the direction: 37 and
    // 39 are small steps on the horizontal bar and big ones on the vertical, and 38 and 40 the
    // reverse. At the ends a big step is clamped, 95 + 10 giving 100, while a small one that would
    // pass the end is dropped, 99.5 staying 99.5. The key counts as handled even then.
    struct Case
    {
        MWinScrollbar* bar;
        int key;
        double from, to;
    } cases[] = {
        {h, 33, 50, 40},  {h, 34, 50, 60},   {h, 37, 50, 49},     {h, 39, 50, 51}, {h, 38, 50, 40},
        {h, 40, 50, 60},  {v, 33, 50, 40},   {v, 34, 50, 60},     {v, 37, 50, 40}, {v, 39, 50, 60},
        {v, 38, 50, 49},  {v, 40, 50, 51},   {h, 39, 99.5, 99.5}, // a small step may not pass the end
        {h, 34, 95, 100}, {h, 37, 0.5, 0.5}, {v, 33, 5, 0},
    };
    for (const Case& c : cases)
    {
        c.bar->SetPosDouble(c.from, 0, 0, MWIN_NOTIFY_NEVER);
        EXPECT_EQ(1, c.bar->HandleKeyDown(c.key));
        EXPECT_DOUBLE_EQ(c.to, c.bar->GetPos()) << c.bar->GetID() << " key " << c.key << " from " << c.from;
    }
    // Other keys go to the key callback.
    h->SetKeyCallback(
        [](int key, MWinButton*) -> char
        {
            g_keys.push_back(key);
            return 1;
        });
    EXPECT_EQ(1, h->HandleKeyDown(65));
    EXPECT_EQ(std::vector<int>{65}, g_keys);
}

TEST_F(MWinScrollbarTest, DraggingReportsWhileMovingAndOnceAfter)
{
    MWinHorzScrollbar* s = Horz();
    // The thumb at 0 covers 113..137; grabbing it off-centre keeps the offset.
    Move(130, 120);
    ASSERT_TRUE(s->IsMouseOverThumb());
    Press(1);
    EXPECT_TRUE(s->IsDragging());
    EXPECT_TRUE(s->IsCapturingInput());
    Move(215, 120); // the centre to 210: (210 - 12 - 113) / 170 of the range
    Move(400, 120); // beyond the end
    Press(0);
    EXPECT_FALSE(s->IsDragging());
    // Two reports during the drag and one with dragging 0 on release, which repeats the final
    // position.
    EXPECT_EQ((std::vector<Call>{{"H", 1, 50}, {"H", 1, 100}, {"H", 0, 100}}), g_calls);

    // Grabbed and let go without a move: nothing.
    g_calls.clear();
    Move(290, 120);
    ASSERT_TRUE(s->IsMouseOverThumb());
    Press(1);
    Press(0);
    EXPECT_TRUE(g_calls.empty());

    // Beside the thumb: one big step towards the pointer.
    Move(150, 120);
    Press(1);
    Press(0);
    EXPECT_EQ(90, s->GetPos());
    // A double click acts as a press.
    EXPECT_EQ(1, s->HandleDoubleClick(0));
    EXPECT_EQ(80, s->GetPos());

    // The vertical one runs along y: its thumb at 0 covers 113..137.
    MWinVertScrollbar* v = Vert();
    g_calls.clear();
    Move(360, 125);
    ASSERT_TRUE(v->IsMouseOverThumb());
    Press(1);
    // Grabbed at its exact centre, the thumb moves by the full 51 of its 120 track: 0.425 of the
    // range, or 42.5.
    Move(360, 125 + 51); // (51 / (150 - 24 - 6)) of the range
    EXPECT_EQ(1, v->IsCapturingInput());
    // Leaving ends the drag with the last callback.
    v->MouseLeft();
    ASSERT_EQ(2u, g_calls.size());
    EXPECT_NEAR(42.5, g_calls[0].position, 1e-9);
    EXPECT_EQ(0, g_calls[1].dragging);
}

TEST_F(MWinScrollbarTest, TheLogarithmicThumb)
{
    MWinHorzScrollbar* s = Horz();
    s->UseLogScale(1, 1);
    s->SetPos(50, MWIN_NOTIFY_NEVER);
    const _Dimension thumb = s->GetThumbArea();
    // The share p of the range is drawn at ln(1 + p * (e - 1)), which keeps 0 at 0 and 1 at 1. For
    // p = 0.5 that is ln(1.859) = 0.620, so the thumb starts near 218 and not at the linear 198.
    EXPECT_NEAR(0.620, (thumb.x - 113) / 170, 0.001); // ln(1 + 0.859)
    // The mouse position stands for the thumb's centre, hence the half width; the way back has to
    // undo the logarithm.
    EXPECT_NEAR(50, s->PositionFromMouse(thumb.x + thumb.w / 2), 1e-3);
    s->SetPos(0, MWIN_NOTIFY_NEVER);
    EXPECT_FLOAT_EQ(113, s->GetThumbArea().x);
    s->SetPos(100, MWIN_NOTIFY_NEVER);
    EXPECT_NEAR(113 + 170, s->GetThumbArea().x, 1e-3);
    EXPECT_FALSE(LogHas("Not implemented."));
    s->UseLogScale(1, 10);
    EXPECT_TRUE(LogHas("Not implemented."));
}

TEST_F(MWinScrollbarTest, ValueTexts)
{
    struct Case
    {
        const char* caption;
        char keep, brackets;
        int places;
        const char* text;
    } cases[] = {
        {"Volume", 1, 1, 1, "Volume [50.0]"}, {"Volume", 1, 0, 1, "Volume 50.0"},
        {"Volume", 0, 0, 1, "50.0"},          {"", 1, 1, 1, "50.0"},
        {"Speed", 1, 0, 0, "Speed 50"},       {"Speed", 1, 0, 4, "Speed 50.0000"},
    };
    for (const Case& c : cases)
    {
        MWinHorzScrollbar* s = Horz(c.caption);
        s->SetRange(0.0, 1.0, 0.0, 0.0);
        s->SetPos(0.5f, MWIN_NOTIFY_NEVER);
        s->SetAutoTextFloat(1, c.places, c.keep, 100, c.brackets);
        EXPECT_STREQ(c.text, s->GetCaption()) << c.caption << " " << c.places;
        // Every bar from Horz has the id H and the same place, so each is removed before the next
        // is made.
        window->RemoveButton(s);
    }
    // The text follows the position, keeping the caption's own start.
    MWinHorzScrollbar* s = Horz("Volume");
    // A multiplier of 0 leaves the value unscaled: 12.5 is shown as 12.50, not as 0.00.
    s->SetAutoTextFloat(1, 2, 1, 0, 0);
    s->SetPos(12.5f, MWIN_NOTIFY_NEVER);
    EXPECT_STREQ("Volume 12.50", s->GetCaption());
    s->SetAutoTextFloat(1, 7, 0, 1, 0);
    EXPECT_TRUE(LogHas("Decimal places=7 not supported"));
    // Far more digits than the caption's length plus 32.
    s->SetRange(0.0, 1e40, 0.0, 0.0);
    // 1e40 is beyond the range of a float, so it is set as a double.
    s->SetPosDouble(1e40, 0, 0, MWIN_NOTIFY_NEVER);
    s->SetAutoTextFloat(1, 4, 0, 1, 0);
    // 41 digits, the point and 4 decimals make 46 characters, more than the 6 + 32 of "Volume".
    EXPECT_EQ(46u, std::string(s->GetCaption()).size());
    s->SetAutoTextFloat(0, 0, 0, 0, 0);
    s->SetPos(0, MWIN_NOTIFY_NEVER);
    EXPECT_EQ(46u, std::string(s->GetCaption()).size()); // off: the text stays as it was
}

TEST_F(MWinScrollbarTest, BoundVariables)
{
    MWinHorzScrollbar* s = Horz();
    // Wider than a char can hold, so the limits seen below come from the variable and not from the
    // range.
    s->SetRange(-300.0, 300.0, 0.0, 0.0);
    char c = 20;
    s->RegisterCharVariable(&c, MWIN_NOTIFY_NEVER);
    // Registering takes the position from the variable at once.
    EXPECT_EQ(20, s->GetPos());
    struct Case
    {
        double position;
        int value;
    } cases[] = {{200, 127}, {-200, -127}, {12.6, 13}, {-12.5, -13}};
    for (const Case& k : cases)
    {
        s->SetPosDouble(k.position, 0, 0, MWIN_NOTIFY_NEVER);
        EXPECT_EQ(k.value, c) << k.position;
    }

    float f = 0.25f;
    s->RegisterFloatVariable(&f, 100, MWIN_NOTIFY_NEVER);
    EXPECT_EQ(25, s->GetPos());
    s->SetPos(50, MWIN_NOTIFY_NEVER);
    EXPECT_FLOAT_EQ(0.5f, f);
    // Changing the variable alone does not move the bar; the update call reads it, and -1 * 100
    // gives -100.
    f = -1;
    s->UpdateFromRegisteredVariable(MWIN_NOTIFY_NEVER);
    EXPECT_EQ(-100, s->GetPos());

    int i = 7;
    s->RegisterIntVariable(&i, 10);
    s->UpdateFromRegisteredVariable(MWIN_NOTIFY_NEVER);
    EXPECT_EQ(70, s->GetPos());
    s->SetPosDouble(33.6, 0, 0, MWIN_NOTIFY_NEVER);
    EXPECT_EQ(34, i); // rounded, not divided by the multiplier
}

TEST_F(MWinScrollbarTest, TheWheelStepsTowardsTheEnds)
{
    MWinHorzScrollbar* s = Horz();
    mwin->SetFeedbackCB([](int code, void*) { g_feedback_wheel += code == 1; }, nullptr);
    s->SetPos(50, MWIN_NOTIFY_NEVER);
    EXPECT_EQ(0, s->HandleMouseWheel(2)); // not highlighted
    s->MouseEntered();
    // A positive wheel value lowers the position, by one small step per unit: 50 - 2 = 48, then 48
    // + 3 = 51.
    EXPECT_EQ(1, s->HandleMouseWheel(2));
    EXPECT_EQ(48, s->GetPos());
    EXPECT_EQ(1, s->HandleMouseWheel(-3));
    EXPECT_EQ(51, s->GetPos());
    EXPECT_EQ(2, g_feedback_wheel);
    s->SetPos(100, MWIN_NOTIFY_NEVER);
    // At the maximum the wheel is still handled, but the feedback count stays at 2.
    EXPECT_EQ(1, s->HandleMouseWheel(-1));
    EXPECT_EQ(2, g_feedback_wheel); // nothing changed
}

TEST_F(MWinScrollbarTest, FramesTakeNoClicksNoFocusButTheirKeys)
{
    MWinFrameButton* frame = window->AddFrameButton("F", "MWIN_TEXBUT_NONE", "Options", 0, 0, 300, 100);
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ(MWIN_BUTTON_FRAME, frame->GetType());
    frame->SetCallback(Record, 0, 0);
    MWinButton* push = window->AddButton("P", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "p", 10, 120, 60, 20, Record, 0, 0);
    // Inside the frame, which covers y 100 to 200, and clear of the push button at y 220 to 240.
    Click(200, 150);
    mwin->Tick();
    EXPECT_TRUE(g_calls.empty());
    EXPECT_FALSE(frame->CanTakeFocus());
    // The push button is the only stop in either direction, so the frame is passed over both ways.
    EXPECT_EQ(push, window->NextFocus(false));
    EXPECT_EQ(push, window->NextFocus(true));

    frame->SetKeyCallback(
        [](int key, MWinButton*) -> char
        {
            g_keys.push_back(key);
            return 1;
        });
    // Highlights the frame, so that the key sent through the UI root reaches its callback.
    Move(200, 150);
    ASSERT_TRUE(frame->IsHighlighted());
    EXPECT_EQ(1, Key(27));
    EXPECT_EQ(std::vector<int>{27}, g_keys);
    EXPECT_FALSE(frame->IsCapturingInput());
}
