/*
 * Opens each kind of MWin popup over a recording screen, drives it with simulated clicks, keys and
 * direct callback calls, and checks what is reported and what is left afterwards. The callbacks
 * write to file-level vectors, which SetUp clears, because they are plain functions with no access
 * to the test object. A click or key takes effect only on the next Tick, so the tests run a tick
 * before they look at results. Popup parts are looked up by slot number through PopupGetButton.
 * The timed popup is tested on a substitute clock, so no real time has to pass.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "MWinPopup.h"
#include "MWinTestSupport.h"
#include "PlatClock.h"

namespace
{
// One call of a popup's finish callback, as it looked from inside that call.
struct Finished
{
    int result;
    // Sampled while the callback runs, so false here means the popup was closed before it
    // reported, not merely soon after.
    bool popup_was_on;
    void* user;
};
std::vector<Finished> g_finished;
// Optional hook that RecordFinish runs, letting a test act from inside the callback, for instance
// to open the next popup there.
std::function<void(MWin*)> g_on_finish;

// Stores the report first and runs the hook second, so a popup opened by the hook can only add its
// report after this one.
void RecordFinish(MWin* mwin, char result, void* user)
{
    g_finished.push_back({result, mwin->IsPopupOn(), user});
    if (g_on_finish) g_on_finish(mwin);
}

std::vector<int> g_selected;
void RecordSelect(MWin*, int entry, void*)
{
    g_selected.push_back(entry);
}
const char* EntryText(int, MWinButton*, void*)
{
    return "entry";
}

// IDs of buttons behind the popup that received a click. Tests expect it to stay empty while a
// popup is shown.
std::vector<std::string> g_screen_clicks;
void ScreenClick(MWin*, _MWinButtonCallbackInfo* info, int, int)
{
    g_screen_clicks.push_back(info->button_id);
}

// Gives each test a full-size screen window under the popups, so that a click that leaks through a
// popup leaves a record.
class MWinPopupTest : public ::testing::Test, public MWinFixture
{
  protected:
    void SetUp() override
    {
        g_finished.clear();
        g_on_finish = nullptr;
        g_selected.clear();
        g_screen_clicks.clear();
        // The setting is made through a free function, not on one MWin, so it is reset both here
        // and in TearDown. Otherwise a test that stops early could make creations fail in the next
        // one.
        MWinPopupFailCreationForTests(0);
        // A screen behind the popups, with a button where the popups lie.
        MWinCollection* c = mwin->GetDesktop()->AddCollection("SCREEN");
        _MWinWindowCreateInfo info = WindowInfo(0, 0, 640, 480);
        screen_window = c->AddWindow("WIN", &info);
        // The button covers the whole 640 by 480 window, so a click at any point the popup lets
        // through ends up in g_screen_clicks.
        screen_window->AddButton("UNDER", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Under", 0, 0, 640, 480, ScreenClick, 0,
                                 0);
        Move(320, 240);
    }
    void TearDown() override { MWinPopupFailCreationForTests(0); }

    // Clicks the middle of a popup button and runs the tick that delivers it.
    void Press(int which)
    {
        // The slot is empty when this popup has no such button. The assertion then ends only this
        // helper and the calling test goes on, so callers still check the reports themselves.
        MWinButton* b = mwin->PopupGetButton(which);
        ASSERT_NE(b, nullptr) << which;
        const _Dimension* d = b->GetDrawnAreaP();
        Click(d->x + d->w / 2, d->y + d->h / 2);
        mwin->Tick();
    }

    // Kept so that tests can check that the window loses its active state to a popup and gets it
    // back.
    MWinWindow* screen_window = nullptr;
};

// Slots for PopupGetButton, not positions on the screen. A yes/no popup keeps its No in the CANCEL
// slot. Only yes/no/cancel uses the NO slot, and there No stands between Yes and Cancel although
// its number is the highest. Slots 4 (panel) and 5 (text field) are written as plain numbers where
// they are used.
enum
{
    MSG = 0,
    OK = 1,
    CANCEL = 2,
    NO = 3
};
} // namespace

// Opens a popup for each row of the table, presses one button and expects exactly one report, with
// the right result and user pointer, from a popup that is already gone.
TEST_F(MWinPopupTest, EveryButtonOfEveryKindReportsItsResultAfterClosing)
{
    int selection = 0;
    // PopupPanel takes the address of a pointer to the selection, so both this pointer and the int
    // behind it have to outlive the popup.
    int* selection_p = &selection;
    char buffer[32] = "name";
    // Openers by name, so that several rows of the case table can share one kind of popup. Each
    // takes the user pointer that its report must hand back.
    std::vector<std::pair<std::string, std::function<bool(void*)>>> kinds = {
        {"message", [&](void* u) { return mwin->PopupMessageCB("T", "M", RecordFinish, u); }},
        {"error", [&](void* u) { return mwin->PopupErrorCB(nullptr, "M", RecordFinish, u); }},
        {"ok/cancel", [&](void* u) { return mwin->PopupOkCancel("T", "M", RecordFinish, u); }},
        {"yes/no", [&](void* u) { return mwin->PopupYesNo("T", "M", RecordFinish, u); }},
        {"yes/no/cancel", [&](void* u) { return mwin->PopupYesNoCancel("T", "M", RecordFinish, u); }},
        {"text", [&](void* u) { return mwin->PopupGetText("T", "M", buffer, sizeof(buffer), RecordFinish, u); }},
        {"panel",
         [&](void* u) {
             return mwin->PopupPanel("T", "M", 5, 3, 200, 100, EntryText, 1, &selection_p, RecordSelect, RecordFinish,
                                     u);
         }},
        {"panel without OK",
         [&](void* u) {
             return mwin->PopupPanel("T", "M", 5, 3, 200, 100, EntryText, 0, &selection_p, RecordSelect, RecordFinish,
                                     u);
         }},
    };
    // The result follows the slot, not the caption: OK gives 1, CANCEL gives 0 and NO gives 2. So
    // "No" reports 0 in a yes/no popup, where it sits in the CANCEL slot, but 2 in yes/no/cancel.
    struct Case
    {
        const char* kind;
        int button;
        int result;
        const char* caption;
    } cases[] = {
        {"message", OK, 1, "OK"},
        {"error", OK, 1, "OK"},
        {"ok/cancel", OK, 1, "OK"},
        {"ok/cancel", CANCEL, 0, "Cancel"},
        {"yes/no", OK, 1, "Yes"},
        {"yes/no", CANCEL, 0, "No"},
        {"yes/no/cancel", OK, 1, "Yes"},
        {"yes/no/cancel", NO, 2, "No"},
        {"yes/no/cancel", CANCEL, 0, "Cancel"},
        {"text", OK, 1, "OK"},
        {"text", CANCEL, 0, "Cancel"},
        {"panel", OK, 1, "OK"},
        {"panel", CANCEL, 0, "Cancel"},
        {"panel without OK", CANCEL, 0, "Cancel"},
    };
    // Only its address matters: it shows that the callback gets back the very pointer given at
    // opening.
    int user = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.kind) + " " + c.caption);
        g_finished.clear();
        // Stays false when a row names a kind that is not in the table, so a misspelt name fails
        // at the assertion below instead of testing nothing.
        bool opened = false;
        for (auto& k : kinds)
            if (k.first == c.kind) opened = k.second(&user);
        ASSERT_TRUE(opened);
        EXPECT_TRUE(mwin->IsPopupOn());
        EXPECT_EQ(std::string(mwin->PopupGetButton(c.button)->GetCaption()), c.caption);
        // The text popup's field edits from the start; one click on a
        // button still ends that edit and acts.
        if (std::string(c.kind) == "text")
        {
            EXPECT_NE(mwin->GetEditingTextEdit(), nullptr);
        }
        Press(c.button);
        ASSERT_EQ(g_finished.size(), 1u);
        EXPECT_EQ(g_finished[0].result, c.result);
        EXPECT_FALSE(g_finished[0].popup_was_on);
        EXPECT_EQ(g_finished[0].user, &user);
        EXPECT_FALSE(mwin->IsPopupOn());
        // The popup's collection must be removed, not just hidden. A leftover would still be found
        // under this ID.
        EXPECT_EQ(mwin->GetCollectionFromID("MWIN_POPUP", 0), nullptr);
    }
    // Checked once after all the rows: every press landed on a popup button that lies over UNDER,
    // and none of them got through.
    EXPECT_TRUE(g_screen_clicks.empty());
}

// Key 13 is Enter and 27 is Escape. A message's lone OK answers both, ok/cancel has a button for
// each, yes/no/cancel answers Escape, and yes/no answers neither, so the user has to choose.
TEST_F(MWinPopupTest, EnterAndEscapeReachTheDefaultAndEscapeButtons)
{
    struct Case
    {
        std::function<bool()> open;
        int key;
        std::vector<int> results; // empty: the key does nothing
    } cases[] = {
        {[&] { return mwin->PopupMessageCB("T", "M", RecordFinish, nullptr); }, 27, {1}},
        {[&] { return mwin->PopupMessageCB("T", "M", RecordFinish, nullptr); }, 13, {1}},
        {[&] { return mwin->PopupOkCancel("T", "M", RecordFinish, nullptr); }, 13, {1}},
        {[&] { return mwin->PopupOkCancel("T", "M", RecordFinish, nullptr); }, 27, {0}},
        {[&] { return mwin->PopupYesNoCancel("T", "M", RecordFinish, nullptr); }, 27, {0}},
        {[&] { return mwin->PopupYesNo("T", "M", RecordFinish, nullptr); }, 27, {}},
        {[&] { return mwin->PopupYesNo("T", "M", RecordFinish, nullptr); }, 13, {}},
    };
    // The cases have no names, so the trace shows their index in the table.
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(n++);
        g_finished.clear();
        ASSERT_TRUE(c.open());
        Key(c.key);
        mwin->Tick();
        // Collecting the results in a vector lets one comparison cover both outcomes: {1} demands
        // exactly one report, {} demands none.
        std::vector<int> results;
        for (const Finished& f : g_finished)
            results.push_back(f.result);
        EXPECT_EQ(results, c.results);
        EXPECT_EQ(mwin->IsPopupOn(), c.results.empty());
        // Closes the popup that an ignored key left open, since the next case could not open its
        // own otherwise. When the key has already closed it, the call changes nothing.
        mwin->PopupTurnOff();
    }
    EXPECT_TRUE(g_screen_clicks.empty());
}

// Only one popup can be shown. A second request is refused and logged, not queued, and the first
// stays as it was. A caller that wants another popup can open it from the first one's callback.
TEST_F(MWinPopupTest, ASecondPopupWaitsForTheFirst)
{
    ASSERT_TRUE(mwin->PopupYesNo("First", "One", RecordFinish, nullptr));
    EXPECT_FALSE(mwin->PopupMessage("Second"));
    EXPECT_TRUE(LogHas("Popup already on"));
    EXPECT_EQ(std::string(mwin->PopupGetWindow()->GetTitleText()), "First");

    // The first popup is closed before its callback runs, so the callback opens the second.
    g_on_finish = [](MWin* m)
    {
        g_on_finish = nullptr;
        EXPECT_TRUE(m->PopupMessageCB("Second", "Two", RecordFinish, nullptr));
    };
    Press(OK);
    ASSERT_TRUE(mwin->IsPopupOn());
    EXPECT_EQ(std::string(mwin->PopupGetWindow()->GetTitleText()), "Second");
    // Closing the first popup takes the dimming away, so the second, opened from within the
    // callback, has to have put it on again.
    EXPECT_TRUE(mwin->GetDesktop()->IsDimmed());
    Press(OK);
    ASSERT_EQ(g_finished.size(), 2u);
    EXPECT_FALSE(mwin->IsPopupOn());
}

// Follows everything a popup borrows from the screen (active collection, active window, dimming
// and the activation setting) and checks that each is given back.
TEST_F(MWinPopupTest, ThePopupTakesTheScreenAndGivesItBack)
{
    // A precondition: the setting has to start at 1, or the change to 0 and back checked below
    // would prove nothing.
    ASSERT_EQ(mwin->Settings().activate_collection_under_mouse, 1);
    MWinCollection* screen = mwin->GetCollectionFromID("SCREEN", 0);
    ASSERT_TRUE(screen->IsActive());
    ASSERT_TRUE(screen_window->IsActive());

    ASSERT_TRUE(mwin->PopupOkCancel("T", "M", RecordFinish, nullptr));
    EXPECT_FALSE(screen->IsActive());
    EXPECT_FALSE(screen_window->IsActive());
    EXPECT_TRUE(mwin->GetDesktop()->IsDimmed());
    EXPECT_EQ(mwin->Settings().activate_collection_under_mouse, 0);
    // A click beside the popup's buttons reaches nothing behind it.
    Click(5, 5);
    mwin->Tick();
    EXPECT_TRUE(g_screen_clicks.empty());

    EXPECT_TRUE(mwin->PopupTurnOff());
    EXPECT_TRUE(g_finished.empty()); // turning off never reports
    EXPECT_TRUE(screen->IsActive());
    EXPECT_TRUE(screen_window->IsActive());
    EXPECT_FALSE(mwin->GetDesktop()->IsDimmed());
    EXPECT_EQ(mwin->Settings().activate_collection_under_mouse, 1);
    // The return value tells whether there was a popup to close: true above, false now that none
    // is shown.
    EXPECT_FALSE(mwin->PopupTurnOff());
    // The same click as before now reaches UNDER, so it was the popup that stopped it earlier and
    // not the chosen point.
    Click(5, 5);
    mwin->Tick();
    EXPECT_EQ(g_screen_clicks, std::vector<std::string>{"UNDER"});

    // Removing every collection, and shutting down, take a shown popup away too.
    ASSERT_TRUE(mwin->PopupMessage("M"));
    mwin->GetDesktop()->RemoveAllCollections();
    EXPECT_FALSE(mwin->IsPopupOn());
    EXPECT_TRUE(LogHas("Popup was on - turning it off"));
    ASSERT_TRUE(mwin->PopupMessage("M"));
    mwin->Shutdown();
    EXPECT_FALSE(mwin->IsPopupOn());
    EXPECT_FALSE(mwin->PopupMessage("M"));
    EXPECT_TRUE(LogHas("MWin is not on"));
}

// Makes the nth creation of the popup's layout fail, for each n from 1 to 4, and expects the call
// to return false with the screen as it was before and no report sent.
TEST_F(MWinPopupTest, APopupWhoseLayoutFailsLeavesNothingBehind)
{
    for (int nth = 1; nth <= 4; nth++) // the collection, the window, the message, the first button
    {
        SCOPED_TRACE(nth);
        MWinPopupFailCreationForTests(nth);
        EXPECT_FALSE(mwin->PopupYesNo("T", "M", RecordFinish, nullptr));
        // Switched off before the checks, so that it cannot affect anything created later in this
        // round.
        MWinPopupFailCreationForTests(0);
        EXPECT_FALSE(mwin->IsPopupOn());
        EXPECT_EQ(mwin->GetCollectionFromID("MWIN_POPUP", 0), nullptr);
        EXPECT_FALSE(mwin->GetDesktop()->IsDimmed());
        EXPECT_TRUE(mwin->GetCollectionFromID("SCREEN", 0)->IsActive());
        EXPECT_TRUE(screen_window->IsActive());
    }
    EXPECT_TRUE(g_finished.empty());
    // The screen still takes clicks and the next popup opens.
    Click(5, 5);
    mwin->Tick();
    EXPECT_EQ(g_screen_clicks.size(), 1u);
    EXPECT_TRUE(mwin->PopupYesNo("T", "M", RecordFinish, nullptr));
}

TEST_F(MWinPopupTest, ButtonRowLayout)
{
    // Without texts: a margin of 5 and only the window.
    ASSERT_TRUE(mwin->PopupNoButtons(nullptr, nullptr));
    // Without a message text its slot stays empty, so code that reads the message button has to
    // allow for null.
    EXPECT_EQ(mwin->PopupGetButton(MSG), nullptr);
    EXPECT_FALSE(mwin->PopupGetWindow()->HasTitleBar());
    // The 50 is the default minimum width and the 5 is the margin of a popup without texts.
    EXPECT_FLOAT_EQ(mwin->PopupGetWindow()->GivenArea().w, 50 + 5 + 20);
    mwin->PopupTurnOff();

    // Three buttons: OK (Yes), No, Cancel from the left, centred in the window.
    ASSERT_TRUE(mwin->PopupYesNoCancel("T", "M", RecordFinish, nullptr));
    MWinWindow* w = mwin->PopupGetWindow();
    const _Dimension* yes = mwin->PopupGetButton(OK)->GetAreaP();
    const _Dimension* no = mwin->PopupGetButton(NO)->GetAreaP();
    const _Dimension* cancel = mwin->PopupGetButton(CANCEL)->GetAreaP();
    EXPECT_LT(yes->x, no->x);
    EXPECT_LT(no->x, cancel->x);
    EXPECT_FLOAT_EQ(no->x - (yes->x + yes->w), 6);
    // The row is centred when the space left of Yes equals the space right of Cancel, so that left
    // edge plus right edge gives the window width. In a window 200 wide, Yes starting at 14 means
    // Cancel ends at 186.
    EXPECT_NEAR(yes->x + (cancel->x + cancel->w) - w->GivenArea().w, 0, 1e-3);
    for (const _Dimension* d : {yes, no, cancel})
    {
        // The limits are nine tenths of the default button size of 60 by 30: at least 54 wide,
        // with a little room for rounding, and 27 high. The lower edge lies 10 above the window's
        // bottom.
        EXPECT_GE(d->w, 0.9f * 60 - 1e-3);
        EXPECT_FLOAT_EQ(d->h, 27);
        EXPECT_FLOAT_EQ(d->y + d->h, w->GivenArea().h - 10);
    }
    // Cancel is the escape button, nothing is the default one.
    EXPECT_EQ(w->GetEscapeButton(), mwin->PopupGetButton(CANCEL));
    EXPECT_EQ(w->GetDefaultButton(), nullptr);
    mwin->PopupTurnOff();

    // A panel popup without OK: its lone Cancel is centred and both default and escape button.
    int selection = 0;
    int* selection_p = &selection;
    ASSERT_TRUE(mwin->PopupPanel("T", nullptr, 5, 3, 300, 100, EntryText, 0, &selection_p, nullptr, nullptr, nullptr));
    w = mwin->PopupGetWindow();
    const _Dimension* lone = mwin->PopupGetButton(CANCEL)->GetAreaP();
    EXPECT_NEAR(lone->x + lone->w / 2, w->GivenArea().w / 2, 1e-3);
    EXPECT_EQ(w->GetEscapeButton(), mwin->PopupGetButton(CANCEL));
    EXPECT_EQ(w->GetDefaultButton(), mwin->PopupGetButton(CANCEL));
    // The window grows with its content: a panel 300 wide needs at least 310, far more than the
    // default minimum of 50.
    EXPECT_GE(w->GivenArea().w, 300 + 10);
    EXPECT_FLOAT_EQ(mwin->PopupGetSizes().min_width[1], 50); // restored after the layout
    mwin->PopupTurnOff();
}

// Captions and error colour are set ahead of a popup and used up by it, so the one after that must
// show the standard look again.
TEST_F(MWinPopupTest, CustomCaptionsAndErrorColourServeTheNextPopupOnly)
{
    // The captions are given in the order they appear on the screen, Yes, No, Cancel, so the
    // second one goes to the NO slot and the third to CANCEL.
    mwin->PopupSetButtonTextsWithExtra("Keep", "Drop", "Back");
    mwin->PopupSetErrorColour();
    ASSERT_TRUE(mwin->PopupYesNoCancel("T", "M", RecordFinish, nullptr));
    EXPECT_EQ(std::string(mwin->PopupGetButton(OK)->GetCaption()), "Keep");
    EXPECT_EQ(std::string(mwin->PopupGetButton(NO)->GetCaption()), "Drop");
    EXPECT_EQ(std::string(mwin->PopupGetButton(CANCEL)->GetCaption()), "Back");
    mwin->PopupTurnOff();
    ASSERT_TRUE(mwin->PopupYesNoCancel("T", "M", RecordFinish, nullptr));
    EXPECT_EQ(std::string(mwin->PopupGetButton(OK)->GetCaption()), "Yes");
    EXPECT_EQ(std::string(mwin->PopupGetButton(NO)->GetCaption()), "No");
    EXPECT_EQ(std::string(mwin->PopupGetButton(CANCEL)->GetCaption()), "Cancel");
    mwin->PopupTurnOff();

    // The error title without languages.
    ASSERT_TRUE(mwin->PopupErrorCB(nullptr, "Bad", nullptr, nullptr));
    EXPECT_EQ(std::string(mwin->PopupGetWindow()->GetTitleText()), "Error");
    mwin->PopupTurnOff();

    // The message takes the error colour in the next popup only; an error
    // popup refused because another one shows leaves no colour behind.
    auto message_colour = [&] { return mwin->PopupGetButton(MSG)->GetTextColour(); };
    mwin->PopupSetErrorColour();
    ASSERT_TRUE(mwin->PopupMessage("M"));
    EXPECT_FLOAT_EQ(message_colour().g, 0.2824f);
    EXPECT_FLOAT_EQ(message_colour().a, 0.9f);
    EXPECT_FALSE(mwin->PopupError("Refused"));
    EXPECT_FALSE(mwin->PopupErrorCB("T", "Refused", nullptr, nullptr));
    mwin->PopupTurnOff();
    ASSERT_TRUE(mwin->PopupMessage("M"));
    EXPECT_FLOAT_EQ(message_colour().r, 0);
    EXPECT_FLOAT_EQ(message_colour().a, 1);
    mwin->PopupTurnOff();
}

// Calls the popup's own text and panel callbacks directly with hand-filled info, which tests each
// event value without typing or clicking.
TEST_F(MWinPopupTest, TextEntryAndPanelEvents)
{
    // A missing buffer or a zero length is refused before anything is built, so no popup is left
    // open.
    EXPECT_FALSE(mwin->PopupGetText("T", "M", nullptr, 10, RecordFinish, nullptr));
    EXPECT_TRUE(LogHas("No text var."));
    char buffer[16] = "abc";
    EXPECT_FALSE(mwin->PopupGetText("T", "M", buffer, 0, RecordFinish, nullptr));
    EXPECT_TRUE(LogHas("No max len."));
    EXPECT_FALSE(mwin->IsPopupOn());

    // Accepting the text presses OK on the next tick; other endings do nothing.
    ASSERT_TRUE(mwin->PopupGetText("T", "M", buffer, sizeof(buffer), RecordFinish, nullptr));
    // Slot 5 holds the text field, which starts with the buffer's present content.
    MWinButton* edit = mwin->PopupGetButton(5);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(std::string(edit->GetCaption()), "abc");
    _MWinButtonCallbackInfo info;
    edit->FillCallbackInfo(&info);
    info.text_edit_result = 2;
    MWinPopupTextEditCB(mwin, &info, 0, 0);
    mwin->Tick();
    EXPECT_TRUE(mwin->IsPopupOn());
    info.text_edit_result = 1;
    MWinPopupTextEditCB(mwin, &info, 0, 0);
    // The callback only presses OK, and the press is delivered by the tick. That is why there is
    // no report yet here and exactly one after Tick.
    EXPECT_TRUE(g_finished.empty());
    mwin->Tick();
    ASSERT_EQ(g_finished.size(), 1u);
    EXPECT_EQ(g_finished[0].result, 1);

    // Panel: a null selection variable is refused; a selection reports the entry;
    // activation presses OK only when there is one.
    int selection = 2;
    // The address passed to PopupPanel is valid, but the pointer stored there is null, and that is
    // what gets refused.
    int* selection_p = nullptr;
    EXPECT_FALSE(
        mwin->PopupPanel("T", "M", 5, 3, 200, 100, EntryText, 1, &selection_p, RecordSelect, RecordFinish, nullptr));
    EXPECT_TRUE(LogHas("No panel sel val"));
    selection_p = &selection;
    // The same two events run with and without an OK button: first a selection of entry 3, then an
    // activation. With OK the activation ends the popup with one report. Without it nothing is
    // reported and the popup stays until PopupTurnOff.
    for (char with_ok : {1, 0})
    {
        SCOPED_TRACE((int)with_ok);
        g_finished.clear();
        g_selected.clear();
        ASSERT_TRUE(mwin->PopupPanel("T", "M", 5, 3, 200, 100, EntryText, with_ok, &selection_p, RecordSelect,
                                     RecordFinish, nullptr));
        MWinButton* panel = mwin->PopupGetButton(4);
        ASSERT_NE(panel, nullptr);
        panel->FillCallbackInfo(&info);
        info.panel_event = 0;
        info.panel_position = 3;
        MWinPopupPanelCB(mwin, &info, 0, 0);
        EXPECT_EQ(g_selected, std::vector<int>{3});
        info.panel_event = 1;
        MWinPopupPanelCB(mwin, &info, 0, 0);
        mwin->Tick();
        EXPECT_EQ(g_finished.size(), with_ok ? 1u : 0u);
        EXPECT_EQ(mwin->IsPopupOn(), !with_ok);
        mwin->PopupTurnOff();
    }
}

TEST_F(MWinPopupTest, SizeSettings)
{
    // Held by reference, so each check below sees the current sizes without fetching them again.
    const _MWinPopupSizes& s = mwin->PopupGetSizes();
    EXPECT_FLOAT_EQ(s.button_width[0], 60);
    mwin->PopupSetWideButtons();
    EXPECT_FLOAT_EQ(s.button_width[0], 90);
    EXPECT_FLOAT_EQ(s.button_width[1], 90);
    mwin->PopupResetButtonWidths();
    EXPECT_FLOAT_EQ(s.button_width[1], 60);

    // In these calls -1 keeps a value and -2 restores the default. So the maximum width stays 600
    // here, and the next call turns 100, 80 and 40 back into 50, 60 and 30.
    mwin->PopupSetSizesBoth(100, -1, 80, 40);
    EXPECT_FLOAT_EQ(s.min_width[0], 100);
    EXPECT_FLOAT_EQ(s.max_width[1], 600);
    EXPECT_FLOAT_EQ(s.button_width[1], 80);
    EXPECT_FLOAT_EQ(s.button_height[0], 40);
    mwin->PopupSetSizesBoth(-2, -2, -2, -2);
    EXPECT_FLOAT_EQ(s.min_width[0], 50);
    EXPECT_FLOAT_EQ(s.button_width[0], 60);
    EXPECT_FLOAT_EQ(s.button_height[1], 30);

    // On a desktop computer -2 restores the phone values, and the widths the tablet's.
    mwin->PopupSetSizes(-2, -2, -2, -2, -2, -2, -2, -2);
    EXPECT_FLOAT_EQ(s.min_width[0], 500);
    EXPECT_FLOAT_EQ(s.min_width[1], 400);
    EXPECT_FLOAT_EQ(s.max_width[0], 630);
    EXPECT_FLOAT_EQ(s.button_height[1], 50);
    EXPECT_FLOAT_EQ(s.button_width[0], 110);
    EXPECT_FLOAT_EQ(s.button_width[1], 90);
    // A change of screen layout brings the defaults back.
    mwin->SetScreenLayout(0);
    EXPECT_FLOAT_EQ(s.min_width[0], 50);

    // Style: colours come as red, blue, green; negative values and -1 keep.
    mwin->PopupSetStyle(nullptr, nullptr, nullptr, "BTN", nullptr, 0.1f, 0.3f, 0.2f, -1, -1, 2, -1, -1, -1, -1, -1, -1,
                        -1);
    const _MWinPopupStyle& st = mwin->PopupGetStyle();
    // A null name keeps the present one: only the button texture changes, while the background
    // keeps its default.
    EXPECT_STREQ(st.button_texbut, "BTN");
    EXPECT_STREQ(st.bg_texbut, "MWIN_TEXBUT_DEFAULT");
    EXPECT_FLOAT_EQ(st.text_colour[0], 0.1f);
    EXPECT_FLOAT_EQ(st.text_colour[1], 0.2f);
    EXPECT_FLOAT_EQ(st.text_colour[2], 0.3f);
    EXPECT_FLOAT_EQ(st.text_colour[3], 1);
    EXPECT_FLOAT_EQ(st.text_scale[0], 1);
    EXPECT_FLOAT_EQ(st.text_scale[1], 2);
    EXPECT_EQ(st.title_align, 0);
}

namespace
{
// A clock that moves a little at every reading and by the time slept, and
// notes how the popup looks each time it is read.
struct WatchingClock
{
    // Has to be set before the clock is installed, because every reading goes through it.
    MWin* mwin = nullptr;
    double now = 50.0;
    bool faded = false; // a colour multiplier was seen on the message
    // Starts at opaque and can only fall, so it ends as the most transparent moment seen.
    float lowest_alpha = 1;
    bool dim_seen = false;
    static double Now(void* context)
    {
        WatchingClock* c = (WatchingClock*)context;
        // Time moves on at every reading, so a loop that polls the clock without sleeping still
        // comes to its end.
        c->now += 0.004;
        // The slot is empty before the popup is built and after it is closed, so only readings
        // taken while it exists count.
        if (MWinButton* msg = c->mwin->PopupGetButton(0))
        {
            if (msg->GetColourMode() != 0) c->faded = true;
            c->lowest_alpha = std::min(c->lowest_alpha, msg->GetColourMultiplier().a);
            if (c->mwin->GetDesktop()->IsDimmed()) c->dim_seen = true;
        }
        return c->now;
    }
    // Returns at once and only moves the time on, from milliseconds to seconds: 250 adds 0.25.
    static void Sleep(void* context, int ms) { ((WatchingClock*)context)->now += ms / 1000.0; }
};
} // namespace

TEST_F(MWinPopupTest, ATimedPopupFadesOnlyWhenAskedAndLongerThanItsFades)
{
    // Fading needs both the flag and enough time: 0.15 and 0.2 seconds do not fade even when asked
    // to, 0.5 without the flag does not either, and 0.5 with it does.
    struct Case
    {
        double seconds;
        char fade;
        bool fades;
    } cases[] = {{0.2, 1, false}, {0.15, 1, false}, {0.5, 0, false}, {0.5, 1, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.seconds) + " fade " + std::to_string((int)c.fade));
        WatchingClock clock;
        clock.mwin = mwin;
        PlatClockSource source = {WatchingClock::Now, WatchingClock::Sleep, &clock};
        PlatClockSetSource(&source);
        const double start = clock.now;
        const bool shown = mwin->PopupShowForTime("T", "M", c.seconds, c.fade);
        // Put back straight after the call and before any check, because the source and its clock
        // are locals of this round and must not be read once it ends.
        PlatClockSetSource(nullptr);
        EXPECT_TRUE(shown);
        EXPECT_FALSE(mwin->IsPopupOn());
        // PopupShowForTime returns only when the popup is gone again. The time passed, made up of
        // readings and sleeps, must cover at least the time asked for.
        EXPECT_GE(clock.now - start, c.seconds);
        EXPECT_EQ(clock.faded, c.fades);
        // A fading popup starts from transparent and is shown without dimming.
        EXPECT_EQ(clock.lowest_alpha < 0.1f, c.fades);
        EXPECT_EQ(clock.dim_seen, !c.fades);
    }
}
