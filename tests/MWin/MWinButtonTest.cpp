/*
 * Drives buttons with simulated mouse and key input and checks the callbacks, log lines, focus
 * order, texts and colours that follow. Push-button clicks are looked for after the UI's Tick,
 * while a checkbox calls back inside the press and a hide button reaches its controller inside the
 * mouse release. The callbacks are plain functions, so they report through file-wide variables
 * that SetUp resets or points at the current UI before a test. Some callbacks remove the whole
 * screen while it is still dispatching input; button and window pointers taken before that must
 * not be used afterwards.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "EngLanguages.h"
#include "EngTexture.h"
#include "MWinController.h"
#include "MWinTestSupport.h"

namespace
{
// One shared log in order of arrival. The separator tells the source: "OK:3" is a click with its
// user value, "BOX=1" a checkbox with its new state, "GO!" a screen change, "K#65" a button key
// and "window#65" a window key.
std::vector<std::string> g_calls;
int g_feedback = 0;
// Borrowed from the fixture in SetUp; callbacks without a usable pointer to the test reach the UI
// through it.
MWin* g_mwin = nullptr;

void Record(MWin*, _MWinButtonCallbackInfo* info, int user, int)
{
    g_calls.push_back(std::string(info->button_id) + ":" + std::to_string(user));
}

void RecordCheck(MWin*, _MWinButtonCallbackInfo* info, int, int)
{
    g_calls.push_back(std::string(info->button_id) + "=" + std::to_string(info->checkbox_state));
}

// Counts code 0 alone; other feedback codes are ignored.
void CountFeedback(int code, void*)
{
    if (code == 0) g_feedback++;
}

// A controller that notes which buttons reached it and can remove the screen in mid-callback. It
// keeps no pointers into the UI, so ClearPointers has nothing to do.
class Recorder : public MWinCollectionController
{
  public:
    char CreateCollection(MWin*) override { return 1; }
    void ClearPointers() override {}
    void StartingCB(void*) override {}
    void TickCB() override {}
    void RenderCB(_MWinRenderStage) override {}
    char ButtonsCallback(MWinButton*, _MWinButtonCallbackInfo* info) override
    {
        // The identifier is copied into a string before the screen goes, so the record does not
        // depend on the button's lifetime.
        calls.push_back(info->button_id);
        if (remove_screen) g_mwin->GetDesktop()->RemoveAllCollections();
        return 1;
    }
    std::vector<std::string> calls;
    bool remove_screen = false;
};

// Callbacks that change the screen: every collection goes, and a new screen
// with the same identifiers takes its place.
void BuildReplacement();
// Records first, then removes the collections, the clicked button's among them. On return the
// caller's button no longer exists, though an "OK" button of the same name does.
void ChangeScreen(MWin*, _MWinButtonCallbackInfo* info, int, int)
{
    g_calls.push_back(std::string(info->button_id) + "!");
    g_mwin->GetDesktop()->RemoveAllCollections();
    BuildReplacement();
}

// Returns 0 although the screen has gone. The dispatch test then expects Key to report 1 and the
// old window's key callback to stay silent.
char ChangeScreenOnKey(int key, MWinButton* button)
{
    g_calls.push_back(std::string(button->GetID()) + "#" + std::to_string(key));
    g_mwin->GetDesktop()->RemoveAllCollections();
    BuildReplacement();
    return 0;
}

char WindowKey(int key, MWinWindow*)
{
    g_calls.push_back("window#" + std::to_string(key));
    return 0;
}

// The new OK button sits where the tests put their first one, so a click at (120, 115) hits
// either. Its user value 2 tells them apart: "OK:1" is the old button, "OK:2" the new one.
void BuildReplacement()
{
    MWinCollection* c = g_mwin->GetDesktop()->AddCollection("MAIN");
    _MWinWindowCreateInfo info = WindowInfo(100, 100, 200, 100);
    MWinWindow* w = c->AddWindow("WIN", &info);
    w->AddButton("OK", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "OK", 10, 10, 60, 20, Record, 2, 0);
}

class MWinButtonTest : public ::testing::Test, public MWinFixture
{
  protected:
    void SetUp() override
    {
        g_calls.clear();
        g_feedback = 0;
        g_mwin = mwin;
        // The key states are global, so they are cleared before and after: a key set as held by
        // one test would change how the next one reads Tab.
        memset(eng_key_states, 0, sizeof(eng_key_states));
    }
    void TearDown() override
    {
        memset(eng_key_states, 0, sizeof(eng_key_states));
        // Loaded texts are global too, and the language test needs to start with none.
        EngLanguagesReleaseAll();
    }

    // A window at (100, 100), 200 x 100; its buttons are drawn 100 further
    // right and down than their design positions.
    MWinWindow* Window(const char* collection_id = "MAIN", char hide_button = 0)
    {
        MWinCollection* c = mwin->GetDesktop()->AddCollection(collection_id);
        _MWinWindowCreateInfo info = WindowInfo(100, 100, 200, 100, 0, hide_button);
        info.has_hide_button = hide_button;
        return c->AddWindow("WIN", &info);
    }
    // The identifier doubles as the caption, and Record logs it with the user value. Having a
    // callback also makes the button a stop for Tab.
    MWinButton* Push(MWinWindow* w, const char* id, float x, float y, int user = 0)
    {
        return w->AddButton(id, MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", id, x, y, 60, 20, Record, user, 0);
    }
    char Press(char pressed) { return mwin->HandleInput(2, 0, pressed); }
    // Aims by the drawn area, which is in screen coordinates, and so leaves the button highlighted
    // if nothing lies over it. The button must still exist.
    void Centre(MWinButton* b)
    {
        const _Dimension* d = b->GetDrawnAreaP();
        Move(d->x + d->w / 2, d->y + d->h / 2);
    }
};
} // namespace

TEST_F(MWinButtonTest, HitTestTakesTheLeftAndTopEdgesButNotTheRightAndBottom)
{
    MWinButton* b = Push(Window(), "OK", 10, 10); // drawn at 110, 110, 60 x 20
    // The drawn area runs from 110 up to but not including 170 across, and 110 to 130 down. So
    // 169.9 and 129.9 are inside while 170 and 130 are not, and two adjoining buttons share no
    // point.
    struct Case
    {
        float x, y;
        bool over;
    } cases[] = {
        {110, 110, true},  {169.9f, 129.9f, true}, {170, 120, false},
        {140, 130, false}, {109.9f, 120, false},   {140, 109.9f, false},
    };
    for (const Case& c : cases)
    {
        Move(c.x, c.y);
        EXPECT_EQ(b->IsHighlighted() != 0, c.over) << c.x << ", " << c.y;
        EXPECT_EQ(b->GetTextureState(), c.over ? MWIN_TEXSTATE_HIGHLIGHTED : MWIN_TEXSTATE_NORMAL);
    }
}

TEST_F(MWinButtonTest, OfTwoOverlappingButtonsTheOneAddedLaterTakesHoverAndClick)
{
    MWinWindow* w = Window();
    MWinButton* under = Push(w, "UNDER", 10, 10);
    MWinButton* over = Push(w, "OVER", 30, 10);
    // UNDER is drawn from 110 to 170 and OVER from 130 to 190, so x = 150 lies in both.
    Click(150, 120);
    EXPECT_FALSE(under->IsHighlighted());
    EXPECT_TRUE(over->IsHighlighted());
    mwin->Tick();
    EXPECT_EQ(g_calls, std::vector<std::string>{"OVER:0"});
}

TEST_F(MWinButtonTest, APressThatLeavesTheButtonRaisesNothing)
{
    MWinButton* b = Push(Window(), "OK", 10, 10);
    Move(120, 115);
    Press(1);
    EXPECT_EQ(b->GetTextureState(), MWIN_TEXSTATE_PRESSED);
    // Still inside the window, which ends at (300, 200), but off the button: the pressed look goes
    // at once, and the release here does not count as a click.
    Move(250, 180);
    EXPECT_EQ(b->GetTextureState(), MWIN_TEXSTATE_NORMAL);
    Press(0);
    mwin->Tick();
    EXPECT_TRUE(g_calls.empty());
    b->Deactivate();
    EXPECT_EQ(b->GetTextureState(), MWIN_TEXSTATE_DISABLED);
}

TEST_F(MWinButtonTest, ReturnAndSpaceOnAHighlightedPushButtonClickIt)
{
    MWinButton* b = Push(Window(), "OK", 10, 10, 3);
    for (int key : {13, 32})
    {
        g_calls.clear();
        // Return and Space act on the highlighted button, so the pointer is placed on it before
        // each key.
        Centre(b);
        EXPECT_EQ(Key(key), 1);
        // The key is taken but the callback has not run yet; the Tick below delivers it.
        EXPECT_TRUE(g_calls.empty());
        mwin->Tick();
        EXPECT_EQ(g_calls, std::vector<std::string>{"OK:3"}) << key;
    }
}

TEST_F(MWinButtonTest, CheckboxNotifyModesAndBoundVariables)
{
    MWinWindow* w = Window();
    MWinButton* box =
        w->AddButton("BOX", MWIN_BUTTON_CHECKBOX, "MWIN_TEXBUT_NONE", "Sound", 10, 40, 120, 20, RecordCheck, 0, 0);
    char bound = 0;
    ASSERT_TRUE(box->RegisterCharVariable(&bound));
    // Notify 0 never calls back, 1 does so even for 1 -> 1, and 2 only when the state differs, so
    // 1 -> 1 is silent but 1 -> 0 is not.
    struct Case
    {
        int from, to;
        char notify;
        bool raised;
    } cases[] = {
        {0, 1, 0, false}, {0, 1, 1, true},  {0, 1, 2, true}, {1, 1, 0, false},
        {1, 1, 1, true},  {1, 1, 2, false}, {1, 0, 2, true},
    };
    for (const Case& c : cases)
    {
        // Sets the starting state without a callback. It writes the bound variable as well, which
        // is why that is spoilt with 9 afterwards: the value read later must come from the call
        // being tested.
        box->CheckboxSet(c.from, MWIN_NOTIFY_NEVER);
        g_calls.clear();
        bound = 9;
        EXPECT_TRUE(box->CheckboxSet(c.to, c.notify));
        EXPECT_EQ(box->CheckboxGet(), c.to);
        EXPECT_EQ(bound, c.to) << "written on every change, whatever the notify mode";
        EXPECT_EQ(g_calls.size(), c.raised ? 1u : 0u) << c.from << "->" << c.to << " notify " << (int)c.notify;
        if (c.raised)
        {
            EXPECT_EQ(g_calls[0], "BOX=" + std::to_string(c.to));
        }
    }
    // A state other than 0 or 1 is refused and the box keeps the 0 the last case left.
    EXPECT_FALSE(box->CheckboxSet(2, MWIN_NOTIFY_ALWAYS));
    EXPECT_TRUE(LogHas("Invalid check parameter: 2"));
    EXPECT_EQ(box->CheckboxGet(), 0);

    // An int variable gets 0 or 1 whatever its multiplier, and is read when bound.
    int number = 1;
    // The box was 0 and takes the 1 from the variable on registration. Had the multiplier applied,
    // the 1 would not have been the value to compare with.
    ASSERT_TRUE(box->RegisterIntVariable(&number, 5));
    EXPECT_EQ(box->CheckboxGet(), 1);
    box->CheckboxSet(0, MWIN_NOTIFY_NEVER);
    EXPECT_EQ(number, 0);
    // A multiplier of 0 is refused even though a checkbox makes no use of the multiplier.
    EXPECT_FALSE(box->RegisterIntVariable(&number, 0));
    EXPECT_TRUE(LogHas("ID: BOX - 0 val passed as mult"));
}

TEST_F(MWinButtonTest, CheckboxTogglesOnThePressAndOnADoubleClick)
{
    MWinButton* box = Window()->AddButton("BOX", MWIN_BUTTON_CHECKBOX, "MWIN_TEXBUT_NONE", "Sound", 10, 40, 120, 20,
                                          RecordCheck, 0, 0);
    // The box is drawn from 110 to 230 across and 140 to 160 down, so this point is on it.
    Move(150, 150);
    Press(1);
    // No Tick has run: the checkbox toggles and calls back within the press. The release and Tick
    // that follow add no second call.
    EXPECT_EQ(g_calls, std::vector<std::string>{"BOX=1"});
    Press(0);
    mwin->Tick();
    EXPECT_EQ(g_calls.size(), 1u);
    // Input 3 is the double click, and it toggles by itself without a press before it.
    mwin->HandleInput(3, 0, 0);
    EXPECT_EQ(box->CheckboxGet(), 0);
    EXPECT_EQ(g_calls.back(), "BOX=0");
}

TEST_F(MWinButtonTest, TabWalksTheFocusableButtonsInOrderAndWraps)
{
    // The buttons are held in the order A, S, N, B, H, C. Tab passes over S as static, N for want
    // of a callback and H as hidden, which leaves A, B, C.
    MWinWindow* w = Window();
    MWinButton* a = Push(w, "A", 0, 0);
    w->AddButton("S", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "label", 0, 25, 60, 20);
    w->AddButton("N", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "no callback", 0, 50, 60, 20);
    MWinButton* b = Push(w, "B", 70, 0);
    Push(w, "H", 70, 25)->Hide();
    MWinButton* c = Push(w, "C", 70, 50);

    Move(5, 5); // outside the window: nothing highlighted
    // Forward from after A skips S and N and finds B; backward from before C skips H and finds B
    // as well.
    EXPECT_EQ(w->NextFocus(false), b) << "the search starts after the first button";
    EXPECT_EQ(w->NextFocus(true), b) << "backward it starts before the last button";
    // The wrap shows in the outer rows: forward from C gives A, and backward from A gives C.
    struct Step
    {
        MWinButton* from;
        MWinButton* forward;
        MWinButton* backward;
    } steps[] = {{a, b, c}, {b, c, a}, {c, a, b}};
    for (const Step& s : steps)
    {
        Centre(s.from);
        ASSERT_TRUE(s.from->IsHighlighted());
        EXPECT_EQ(w->NextFocus(false), s.forward) << s.from->GetID();
        EXPECT_EQ(w->NextFocus(true), s.backward) << s.from->GetID();
    }
    Centre(a);
    EXPECT_EQ(Key(9), 1);
}

TEST_F(MWinButtonTest, TabWithoutAFocusableButtonIsBoundedAndNotTaken)
{
    MWinWindow* w = Window();
    w->AddButton("S", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "label", 0, 0, 60, 20);
    w->AddButton("N", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "no callback", 0, 50, 60, 20);
    Move(150, 150);
    // Neither button can take the focus, so a search that wraps must stop after a full round; the
    // key then comes back as not taken.
    EXPECT_EQ(Key(9), 0);
    EXPECT_TRUE(LogHas("Could not get next button"));
    // Key 16 is Shift; while it is held, Tab searches backward, as the different log line shows.
    eng_key_states[16] = 2;
    EXPECT_EQ(Key(9), 0);
    EXPECT_TRUE(LogHas("Coult not get prev button"));
}

TEST_F(MWinButtonTest, EscapeAndEnterReachTheEscapeAndDefaultButtons)
{
    MWinWindow* w = Window();
    MWinButton* escape = Push(w, "ESC", 0, 0, 1);
    MWinButton* fallback = Push(w, "DEF", 70, 0, 2);
    MWinButton* ok = Push(w, "OK", 0, 50, 3);
    // Escape and default are roles the window keeps for particular buttons, so their keys work
    // without a highlight.
    ASSERT_TRUE(escape->SetEscapeButtonForParentWindow());
    ASSERT_TRUE(fallback->SetDefaultButtonForParentWindow());
    // A point in the window but on none of the three buttons, so the highlighted button cannot be
    // what answers the keys.
    Move(250, 180);
    EXPECT_EQ(Key(27), 1);
    mwin->Tick();
    EXPECT_EQ(Key(13), 1);
    mwin->Tick();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"ESC:1", "DEF:2"}));

    // A hidden default button fires nothing; the highlighted button gets Return.
    g_calls.clear();
    fallback->Hide();
    Centre(ok);
    EXPECT_EQ(Key(13), 1);
    mwin->Tick();
    EXPECT_EQ(g_calls, std::vector<std::string>{"OK:3"});
}

TEST_F(MWinButtonTest, EscapeFallsBackToTheHideButtonWhichReachesTheController)
{
    MWinWindow* w = Window("MAIN", 1);
    Recorder controller;
    w->SetController(&controller);
    MWinButton* hide = w->GetHideButton();
    ASSERT_NE(hide, nullptr);
    Move(150, 150);
    // No button was given the escape role, so Escape goes to the window's hide button, which the
    // controller knows as STD_HIDE.
    EXPECT_EQ(Key(27), 1);
    mwin->Tick();
    EXPECT_EQ(controller.calls, std::vector<std::string>{"STD_HIDE"});

    // A release away from the hide button after pressing on it fires nothing.
    controller.calls.clear();
    Centre(hide);
    Press(1);
    Move(150, 150);
    Press(0);
    mwin->Tick();
    EXPECT_TRUE(controller.calls.empty());
    // A release on it does, at once.
    Centre(hide);
    Press(1);
    Press(0);
    EXPECT_EQ(controller.calls, std::vector<std::string>{"STD_HIDE"});
}

TEST_F(MWinButtonTest, ControllerWindowsRefuseCheckedCallbacks)
{
    MWinWindow* w = Window();
    Recorder controller;
    w->SetController(&controller);
    MWinButton* b = w->AddButton("OK", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "OK", 10, 10, 60, 20);
    // The last argument asks for the check that refuses a callback on a window with a controller.
    // Passing 0, as below, skips it and the callback is set.
    EXPECT_FALSE(b->SetCallback(Record, 1, 0, 1));
    EXPECT_TRUE(LogHas("Use controller"));
    // The controller alone counts as a callback, although the button's own was just refused.
    EXPECT_TRUE(b->HasCallback());
    EXPECT_TRUE(b->SetCallback(Record, 1, 0, 0));
    Click(120, 115);
    mwin->Tick();
    EXPECT_EQ(controller.calls, std::vector<std::string>{"OK"}) << "the controller comes first";
}

TEST_F(MWinButtonTest, FeedbackFollowsAClickOnlyWhileTheButtonLives)
{
    mwin->SetFeedbackCB(CountFeedback, nullptr);
    MWinWindow* w = Window();
    Push(w, "OK", 10, 10, 1);
    MWinButton* change =
        w->AddButton("GO", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Go", 100, 10, 60, 20, ChangeScreen, 0, 0);
    // OK is drawn from 110 to 170 and GO from 200 to 260, so this click reaches OK alone.
    Click(120, 115);
    mwin->Tick();
    EXPECT_EQ(g_feedback, 1);
    Centre(change);
    Press(1);
    Press(0);
    // ChangeScreen runs in this Tick and takes the GO button with it, so the pointer named change
    // is dead from here on. Feedback is raised after the callback, and only if the button is still
    // there, hence the count stays at 1.
    mwin->Tick();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"OK:1", "GO!"}));
    EXPECT_EQ(g_feedback, 1) << "the button went with its screen";
    // The new screen works.
    Click(120, 115);
    mwin->Tick();
    EXPECT_EQ(g_calls.back(), "OK:2");
}

TEST_F(MWinButtonTest, CallbacksThatChangeTheScreenDuringDispatchTouchNothingFreed)
{
    // A checkbox calls back inside the press itself.
    MWinWindow* w = Window();
    w->AddButton("BOX", MWIN_BUTTON_CHECKBOX, "MWIN_TEXBUT_NONE", "x", 10, 40, 120, 20, ChangeScreen, 0, 0);
    Move(150, 150);
    // The press is still reported as taken although the checkbox and its window went during the
    // call.
    EXPECT_EQ(Press(1), 1);
    EXPECT_EQ(g_calls, std::vector<std::string>{"BOX!"});
    // This release arrives at the replacement screen, which never saw the press.
    Press(0);

    // A key callback inside the window's search for a taker; the window's own
    // key callback belongs to the window that went.
    mwin->GetDesktop()->RemoveAllCollections();
    g_calls.clear();
    w = Window();
    w->SetKeyCallback(WindowKey);
    Push(w, "UNDER", 10, 10);
    // Added last in the same place as UNDER, so K is the one highlighted and asked first.
    MWinButton* b = Push(w, "K", 10, 10);
    b->SetKeyCallback(ChangeScreenOnKey);
    Move(120, 115);
    ASSERT_TRUE(b->IsHighlighted());
    EXPECT_EQ(Key('A'), 1);
    // Exactly one entry: after K's callback the search stops, and "window#65" from the removed
    // window does not follow.
    EXPECT_EQ(g_calls, std::vector<std::string>{"K#65"});

    // The controller hears the hide button at once and removes its screen.
    mwin->GetDesktop()->RemoveAllCollections();
    w = Window("MAIN", 1);
    Recorder controller;
    controller.remove_screen = true;
    w->SetController(&controller);
    Centre(w->GetHideButton());
    Press(1);
    // The release removes the screen from inside the controller. Nothing replaces it this time, so
    // the desktop ends up without collections.
    EXPECT_EQ(Press(0), 1);
    EXPECT_EQ(controller.calls, std::vector<std::string>{"STD_HIDE"});
    EXPECT_EQ(mwin->GetDesktop()->GetFirstCollection(), nullptr);
}

TEST_F(MWinButtonTest, DrawingCropsOnlyWhatIsOnScreenAndHasALook)
{
    // Static, since the lambda below becomes a plain function pointer and cannot capture; cleared
    // in case the test is repeated.
    static std::vector<std::string> drawn;
    drawn.clear();
    auto note = [](MWinButton* b, const _Dimension*, _MWinTextureState, int, int)
    { drawn.push_back(std::string(b->GetID()) + (b->IsCropOn() ? "+crop" : "")); };
    MWinWindow* w = Window();
    w->AddButton("PUSH", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "p", 10, 10, 60, 20)->SetRenderCallback(note, 0, 0);
    w->AddButton("LABEL", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "l", 10, 40, 60, 20)->SetRenderCallback(note, 0, 0);
    MWinButton* off = w->AddButton("OFF", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "o", 0, 0, 60, 20);
    off->SetRenderCallback(note, 0, 0);
    // The window's 100 plus -170 gives -70, and a width of 60 ends at -10, wholly left of the
    // screen.
    off->SetPosition(-170, 10); // drawn from -70 to -10
    EXPECT_FALSE(off->IsDrawable());
    MWinButton* faded = w->AddButton("FADED", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "f", 10, 70, 60, 20);
    faded->SetRenderCallback(note, 0, 0);
    faded->SetAlpha(0);
    for (MWinButton* b = w->GetFirstButton(); b; b = b->GetNext())
    {
        b->Render();
        // Cropping must be off again after each Render, even one that drew nothing, or the next
        // button would be clipped to the wrong area.
        EXPECT_FALSE(b->IsCropOn()) << b->GetID();
    }
    // OFF and FADED never reach their callbacks. LABEL is drawn uncropped because it is static and
    // has no picture.
    EXPECT_EQ(drawn, (std::vector<std::string>{"PUSH+crop", "LABEL"}));

    // The visible rectangle is the drawn area clipped to the window.
    MWinButton* edge = Push(w, "EDGE", 180, 90); // drawn 280..340 x 190..210
    // The window ends at (300, 200), so 300 - 280 leaves a width of 20 and 200 - 190 a height of
    // 10.
    const _Dimension* v = edge->GetVisibleAreaP();
    EXPECT_FLOAT_EQ(v->x, 280);
    EXPECT_FLOAT_EQ(v->w, 20);
    EXPECT_FLOAT_EQ(v->h, 10);
}

TEST_F(MWinButtonTest, TextsAreCopiedCountedAndChecked)
{
    MWinButton* b = Push(Window(), "OK", 10, 10);
    EXPECT_EQ(b->GetTextAllocCount(), 1);
    std::string long_text(600, 'x');
    EXPECT_TRUE(b->SetText(long_text.c_str()));
    // The length only earns a warning; the text is kept whole, as the comparison below shows.
    EXPECT_TRUE(LogHas("String too long"));
    EXPECT_EQ(std::string(b->GetTextP()), long_text);
    EXPECT_TRUE(b->SetSecondText("second"));
    EXPECT_TRUE(b->HasText2());
    EXPECT_EQ(b->GetTextAllocCount(), 2);
    // An empty second text removes the allocation instead of keeping an empty string, so the count
    // drops from 2 to 1 and the pointer becomes null.
    EXPECT_TRUE(b->SetSecondText(""));
    EXPECT_FALSE(b->HasText2());
    EXPECT_EQ(b->GetTextAllocCount(), 1);
    EXPECT_EQ(b->GetTextP2(), nullptr);
    EXPECT_TRUE(LogHas("No text present. Ensure call HasText2() first."));
    EXPECT_FALSE(b->HasText(2));
    EXPECT_TRUE(LogHas("Invalid text number 2"));
    EXPECT_FALSE(b->AllocAndSetText(2, "x"));
    EXPECT_TRUE(LogHas("Invalid text num"));
    EXPECT_TRUE(b->SetTextF("%d of %s", 3, "five"));
    EXPECT_STREQ(b->GetTextP(), "3 of five");
}

TEST_F(MWinButtonTest, LanguageTokensGiveTheCaptionAndSecondLine)
{
    // The process number keeps test runs at the same time out of each other's folder.
    const std::string dir = ::testing::TempDir() + "mwin_button_texts_" + std::to_string(getpid());
    ASSERT_EQ(0, system(("mkdir -p '" + dir + "'").c_str()));
    {
        // Binary mode writes the line ends exactly as given, a mix of CR LF and plain LF. The
        // inner block closes the file before the texts are loaded.
        std::ofstream out(dir + "/English.txt", std::ios::binary);
        out << "Language=English\r\nFlagCountryCode=GB\r\nPlay=Play\nTwo=Top#Bottom\n";
    }
    MWinButton* b = Push(Window(), "OK", 10, 10);
    EXPECT_FALSE(b->SetLanguageToken("Play")) << "no texts loaded yet";
    ASSERT_TRUE(EngLanguagesInit(dir.c_str(), nullptr, 1));
    ASSERT_TRUE(EngLanguagesInitFinished());
    // The # in "Top#Bottom" splits the entry into caption and second line. The next token has
    // none, so it must also clear the second line left over from this one.
    EXPECT_TRUE(b->SetLanguageToken("Two"));
    EXPECT_STREQ(b->GetTextP(), "Top");
    EXPECT_STREQ(b->GetTextP2(), "Bottom");
    EXPECT_TRUE(b->SetLanguageToken("Play"));
    EXPECT_STREQ(b->GetTextP(), "Play");
    EXPECT_FALSE(b->HasText2());
    EXPECT_TRUE(b->UpdateLanguageToken());
    // A plain text ends token mode, and the unknown token further down does not bring it back.
    b->SetText("plain");
    EXPECT_FALSE(b->IsTokenMode());
    EXPECT_STREQ(b->GetTextP(), "plain");
    EXPECT_FALSE(b->SetLanguageToken("Missing"));
    EXPECT_FALSE(b->IsTokenMode());
    system(("rm -rf '" + dir + "'").c_str());
}

TEST_F(MWinButtonTest, FontsColoursAndColourModes)
{
    MWinButton* b = Push(Window(), "OK", 10, 10);
    EXPECT_FALSE(b->SetFont(""));
    EXPECT_TRUE(LogHas("Font id is empty"));
    EXPECT_EQ(b->GetFontNum(), MWIN_FONT_NUM_DEFAULT);
    EXPECT_FALSE(b->SetFont("NOPE"));
    EXPECT_TRUE(LogHas("User font <NOPE> not found"));
    EXPECT_TRUE(b->SetFont("MWIN_FONT_NONE"));
    EXPECT_EQ(b->GetFontNum(), MWIN_FONT_NUM_NONE);

    b->SetTextColour(0.2f, 0.3f, 0.4f, 1);
    // A negative component leaves that one as it was, so this changes the alpha alone.
    b->SetTextColour(-1, -1, -1, 0.5f);
    const _ColourRGBA& c = b->GetTextColour();
    EXPECT_FLOAT_EQ(c.r, 0.2f);
    EXPECT_FLOAT_EQ(c.b, 0.4f);
    EXPECT_FLOAT_EQ(c.a, 0.5f);

    // Mode 0 means no multiplier is in effect, and an alpha of 1 leaves it so; 0.5 switches to
    // mode 1. The order of calls decides the rest: a text colour set later gives mode 2, and
    // SetColour after that returns to 1.
    EXPECT_EQ(b->GetColourMode(), 0);
    b->SetAlpha(1);
    EXPECT_EQ(b->GetColourMode(), 0);
    b->SetAlpha(0.5f);
    EXPECT_EQ(b->GetColourMode(), 1);
    b->SetTextColour(0, 0, 0, 1);
    EXPECT_EQ(b->GetColourMode(), 2) << "a text colour set after the multiplier keeps its own";
    b->SetColour(1, 1, 1, 0);
    EXPECT_EQ(b->GetColourMode(), 1);
    EXPECT_FALSE(b->BeginRender()) << "fully transparent";
}

TEST_F(MWinButtonTest, SetTypeRefusesUnknownKinds)
{
    MWinButton* b = Push(Window(), "OK", 10, 10);
    EXPECT_FALSE(b->SetType((_MWinButtonType)17));
    EXPECT_TRUE(LogHas("Invalid Type 17"));
    // A refused type is not ignored: the button is left with -1, not its former kind, until a
    // valid type is set.
    EXPECT_EQ((int)b->GetType(), -1);
    EXPECT_TRUE(b->SetType(MWIN_BUTTON_STATIC));
}

TEST_F(MWinButtonTest, ACustomBackgroundFromNoTextureGivesTheOwnBackgroundBack)
{
    MWinButton* b = Push(Window(), "OK", 10, 10);
    EngTexture picture("picture", 0);
    ASSERT_TRUE(b->SetCustomTexButFromTexture(&picture));
    EXPECT_EQ(1, b->HasCustomTexBut());
    // Null removes the custom background. It also ends the button's use of the local texture
    // before that goes out of scope.
    EXPECT_TRUE(b->SetCustomTexButFromTexture(nullptr));
    EXPECT_EQ(0, b->HasCustomTexBut());
    EXPECT_EQ(0, b->HasCustomTexBut()) << "and a second removal is harmless";
    EXPECT_TRUE(b->SetCustomTexButFromTexture(nullptr));
}
