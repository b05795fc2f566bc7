/*
 * Drives the screen manager through starting, changing, going back, reloading and ending, and
 * compares the calls it makes with an expected list. The TestCC controllers, the TestScreens hooks
 * and the fade sink all append to one Log, so the order between them is checked as well. Time
 * comes from g_clock, which moves when FrameProgram renders a frame, making the number of fade
 * steps predictable. Each test begins with three screens registered and none started. Clicks wait
 * in the root's queue until the screens' Tick() has run the current controller's TickCB.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "EngMain.h"
#include "EngMemory.h"
#include "EngProgram.h"
#include "MWinController.h"
#include "MWinScreens.h"
#include "MWinTestSupport.h"
#include "PlatClock.h"

namespace
{
using Log = std::vector<std::string>;

const EngUInt32 k_main = ENG_FOURCC('M', 'A', 'I', 'N');
const EngUInt32 k_opts = ENG_FOURCC('O', 'P', 'T', 'S');
const EngUInt32 k_play = ENG_FOURCC('P', 'L', 'A', 'Y');

// The same text serves as log prefix and as collection ID, which is why tests can look up a
// screen's collection as "MAIN" or "OPTS".
std::string Name(EngUInt32 id)
{
    return EngMainGetFourCharCodeText(id);
}

// A clock that moves only when a frame is drawn, by a fixed frame time.
struct FrameClock
{
    double now = 100.0;
    // A power of two is exact in binary, so adding up frames brings in no rounding error.
    double frame = 1.0 / 32.0; // 0.15 s of fade = 4.8 frames -> 4 steps of 0.25
    // Now and Sleep are static because the clock source takes plain function pointers; the object
    // travels in context.
    static double Now(void* context) { return ((FrameClock*)context)->now; }
    static void Sleep(void* context, int ms) { ((FrameClock*)context)->now += ms / 1000.0; }
};
FrameClock g_clock;

// Rendering does nothing but let one frame time pass. Without it the clock would stand still
// during a fade.
class FrameProgram : public EngProgram
{
  public:
    void RenderCB() override { g_clock.now += g_clock.frame; }
};

// One screen: a collection named after it with a window and a "GO" button;
// every call it receives is written to the shared log.
class TestCC : public MWinCollectionController
{
  public:
    TestCC(EngUInt32 id, Log* log) : m_id(id), m_log(log) {}

    // Runs on each entry to the screen, not once per test: leaving a screen removes its
    // collection, so the window and button are built anew and the pointers refreshed.
    char CreateCollection(MWin* mwin) override
    {
        Note("CreateCollection");
        m_collection = mwin->GetDesktop()->AddCollection(Name(m_id).c_str());
        _MWinWindowCreateInfo info = WindowInfo(100, 100, 200, 100);
        m_window = m_collection->AddWindow("MainWin", &info);
        // The button is added without a callback of its own; its clicks reach ButtonsCallback
        // through the window's controller.
        m_window->SetController(this);
        m_go = m_window->AddButton("GO", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Go", 10, 10, 60, 20);
        return 1;
    }
    // Called on leaving the screen. The pointers must be forgotten because the objects behind them
    // are about to be removed.
    void ClearPointers() override
    {
        // A call that comes while nothing is held leaves no log entry, so the expected lists show
        // only real departures.
        if (m_collection) Note("ClearPointers");
        m_collection = nullptr;
        m_window = nullptr;
        m_go = nullptr;
    }
    void StartingCB(void* parameter) override
    {
        // The parameter is read as a C string, so tests must pass a string or null.
        Note(std::string("StartingCB(") + (parameter ? (const char*)parameter : "null") + ")");
    }
    void TickCB() override
    {
        Note("TickCB");
        // The action may end the screens or go to another one, which clears this controller's
        // pointers, so nothing here may use them after it.
        if (tick_action) tick_action();
    }
    void RenderCB(_MWinRenderStage stage) override { Note("RenderCB(" + std::to_string((int)stage) + ")"); }
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*) override
    {
        Note(std::string("ButtonsCallback(") + button->GetID() + ")");
        // GotoScreen removes the button's collection before it returns. The button's ID is
        // therefore logged first, and neither button nor m_go is used afterwards.
        if (button == m_go && go_to) m_screens->GotoScreen(go_to, (void*)"from button");
        return 1;
    }

    // 0 means the button changes no screen.
    EngUInt32 go_to = 0;
    std::function<void()> tick_action;
    MWinButton* m_go = nullptr;

  private:
    void Note(const std::string& what) { m_log->push_back(Name(m_id) + ":" + what); }

    EngUInt32 m_id;
    Log* m_log;
    MWinCollection* m_collection = nullptr;
    MWinWindow* m_window = nullptr;
};

class TestScreens : public MWinScreens
{
  public:
    TestScreens(MWin* mwin, char fade, Log* log, std::vector<TestCC*> controllers)
        : MWinScreens(mwin, fade), m_log(log), m_controllers(controllers)
    {
    }
    char CreateScreens() override
    {
        // The controllers need this link before a click, since ButtonsCallback changes screen
        // through it. They belong to the fixture, and their order must be main, options, play to
        // match the indexes below.
        for (TestCC* c : m_controllers)
            c->SetScreens(this);
        return AddScreen(k_main, m_controllers[0]) && AddScreen(k_opts, m_controllers[1]) &&
               AddScreen(k_play, m_controllers[2]);
    }
    void PreStartScreenCB() override { m_log->push_back("PreStartScreenCB"); }
    void PreChangingScreenCB() override { m_log->push_back("PreChangingScreenCB"); }
    void PostChangingScreenCB(EngUInt32 screen) override
    {
        m_log->push_back("PostChangingScreenCB(" + Name(screen) + ")");
    }
    void ScreensEndedCB() override { m_log->push_back("ScreensEndedCB"); }

  private:
    Log* m_log;
    std::vector<TestCC*> m_controllers;
};

// Two decimals are enough to tell the 0.25 steps apart and keep the entries comparable as text.
void RecordFade(float level, void* context)
{
    char text[32];
    snprintf(text, sizeof(text), "fade(%.2f)", level);
    ((Log*)context)->push_back(text);
}

class MWinScreensTest : public ::testing::Test, public MWinFixture
{
  protected:
    void SetUp() override
    {
        EngMainResetForTests();
        // Assigned in place, so the address given to the clock source stays the same. It also
        // undoes a frame time changed by an earlier test, such as 0.2.
        g_clock = FrameClock();
        PlatClockSource source = {FrameClock::Now, FrameClock::Sleep, &g_clock};
        PlatClockSetSource(&source);
        program = new FrameProgram();
        // The sink is set on the class, not on an object, so it outlasts this test unless TearDown
        // removes it; it would then point at a destroyed log.
        MWinScreens::SetFadeFrameSinkForTests(RecordFade, &log);
        screens = new TestScreens(mwin, 1, &log, {&main_cc, &opts_cc, &play_cc});
        ASSERT_EQ(screens->SetupAllScreens(), 1);
    }
    void TearDown() override
    {
        // The screens go first, while the program and the clock are still in place.
        delete screens;
        MWinScreens::SetFadeFrameSinkForTests(nullptr, nullptr);
        delete program;
        PlatClockSetSource(nullptr);
        EngMainResetForTests();
    }

    // Level 0 is fully visible and 1 fully faded. Each fade draws five frames: one at the starting
    // level, then four steps of 0.25, because 0.15 s at 1/32 s per frame is 4.8, cut to 4.
    Log Fades(const char* direction)
    {
        if (std::string(direction) == "out")
            return {"fade(0.00)", "fade(0.25)", "fade(0.50)", "fade(0.75)", "fade(1.00)"};
        return {"fade(1.00)", "fade(0.75)", "fade(0.50)", "fade(0.25)", "fade(0.00)"};
    }
    static Log Join(std::initializer_list<Log> parts)
    {
        Log all;
        for (const Log& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    }

    // Declared before the controllers, which keep its address: members are destroyed in reverse
    // order, so the log outlives them.
    Log log;
    TestCC main_cc{k_main, &log}, opts_cc{k_opts, &log}, play_cc{k_play, &log};
    FrameProgram* program = nullptr;
    TestScreens* screens = nullptr;
};
} // namespace

TEST_F(MWinScreensTest, StartAndGotoCallEverythingInOrderBetweenTheFades)
{
    screens->StartScreen(k_main, 0);
    // No ClearPointers entry here, as there was no screen to leave. The change below has one, and
    // it comes before anything of the new screen is created.
    EXPECT_EQ(log, Join({Fades("out"),
                         {"PreStartScreenCB", "PreChangingScreenCB", "MAIN:CreateCollection", "MAIN:StartingCB(null)",
                          "PostChangingScreenCB(MAIN)"},
                         Fades("in")}));
    EXPECT_TRUE(screens->IsOn());
    EXPECT_EQ(screens->GetCurrentScreen(), k_main);

    log.clear();
    const double before = g_clock.now;
    screens->GotoScreen(k_opts, (void*)"p");
    EXPECT_EQ(log, Join({Fades("out"),
                         {"MAIN:ClearPointers", "PreChangingScreenCB", "OPTS:CreateCollection", "OPTS:StartingCB(p)",
                          "PostChangingScreenCB(OPTS)"},
                         Fades("in")}));
    // Ten frames of 1/32 s: the change took about 0.3 s of the clock.
    EXPECT_NEAR(g_clock.now - before, 10.0 / 32.0, 1e-9);
    // The old screen's collection went before the new one was built.
    EXPECT_EQ(mwin->GetCollectionFromID("MAIN", 0), nullptr);
    // The new collection exists by the end, and the screen just left has become the previous one.
    EXPECT_NE(mwin->GetCollectionFromID("OPTS", 0), nullptr);
    EXPECT_EQ(screens->GetPreviousScreen(), k_main);
}

TEST_F(MWinScreensTest, SlowFramesAndNoFadeDrawNoExtraFrames)
{
    g_clock.frame = 0.2; // longer than the whole fade: zero steps after the measuring frame
    screens->StartScreen(k_main, 0);
    log.clear();
    screens->GotoScreen(k_opts, nullptr);
    EXPECT_EQ(log.front(), "fade(0.00)");
    EXPECT_EQ(log.back(), "fade(1.00)");
    // 0.15 / 0.2 = 0.75 is cut to zero steps, so each fade draws only its first frame: 0.00 going
    // out and 1.00 coming in.
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& s) { return s.rfind("fade", 0) == 0; }), 2);

    screens->SetFade(0);
    log.clear();
    const double before = g_clock.now;
    screens->GotoScreen(k_play, nullptr);
    EXPECT_EQ(log, (Log{"OPTS:ClearPointers", "PreChangingScreenCB", "PLAY:CreateCollection", "PLAY:StartingCB(null)",
                        "PostChangingScreenCB(PLAY)"}));
    // Exact equality of doubles is right here: with fading off no frame is drawn, so the clock is
    // not touched at all.
    EXPECT_EQ(g_clock.now, before);
}

TEST_F(MWinScreensTest, GoBackAcrossThreeScreens)
{
    screens->SetFade(0);
    screens->StartScreen(k_main, 0);
    screens->GotoScreen(k_opts, nullptr);
    screens->GotoScreen(k_play, nullptr);
    EXPECT_EQ(screens->GetPreviousScreen(), k_opts);

    log.clear();
    screens->GoBack();
    EXPECT_EQ(log, (Log{"PLAY:ClearPointers", "PreChangingScreenCB", "OPTS:CreateCollection", "OPTS:StartingCB(null)",
                        "PostChangingScreenCB(OPTS)"}));
    EXPECT_EQ(screens->GetCurrentScreen(), k_opts);
    // Going back keeps the back link: the next step back reaches the first screen.
    EXPECT_EQ(screens->GetPreviousScreen(), k_main);
    screens->GoBack();
    EXPECT_EQ(screens->GetCurrentScreen(), k_main);
    // 0 stands for no previous screen.
    EXPECT_EQ(screens->GetPreviousScreen(), 0u);

    // The first screen has nowhere to go back to: it stays, with a log line.
    log.clear();
    // Drops earlier messages, so the line found below must come from this GoBack.
    DebugResetMessages();
    screens->GoBack();
    // The brackets are empty because the screen looked up is ID 0, which has no text.
    EXPECT_TRUE(LogHas("Screen [] not found."));
    EXPECT_EQ(screens->GetCurrentScreen(), k_main);
    // The failed lookup comes before any leaving: without a ClearPointers entry, MAIN keeps its
    // collection and stays usable.
    EXPECT_TRUE(log.empty());
    EXPECT_NE(mwin->GetCollectionFromID("MAIN", 0), nullptr);
}

TEST_F(MWinScreensTest, UnknownDuplicateAndSameScreen)
{
    screens->SetFade(0);
    screens->StartScreen(k_main, 0);
    log.clear();
    // An unknown ID is refused while the current screen is still intact, so a mistaken call does
    // not leave the program without a screen.
    screens->GotoScreen(ENG_FOURCC('N', 'O', 'P', 'E'), nullptr);
    EXPECT_TRUE(LogHas("Screen [NOPE] not found."));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(screens->GetCurrentScreen(), k_main);

    // The second registration is refused even with a different controller. The MAIN entries below
    // show that the first controller is still the one in use.
    EXPECT_EQ(screens->AddScreen(k_main, &opts_cc), 0);
    EXPECT_TRUE(LogHas("Screen [MAIN] already exists."));

    // Going to the current screen leaves and starts it again; it becomes its own way back.
    screens->GotoScreen(k_main, nullptr);
    EXPECT_EQ(log, (Log{"MAIN:ClearPointers", "PreChangingScreenCB", "MAIN:CreateCollection", "MAIN:StartingCB(null)",
                        "PostChangingScreenCB(MAIN)"}));
    EXPECT_EQ(screens->GetPreviousScreen(), k_main);

    log.clear();
    screens->ReloadCurrentScreen();
    EXPECT_EQ(log, (Log{"MAIN:ClearPointers", "PreChangingScreenCB", "MAIN:CreateCollection", "MAIN:StartingCB(null)",
                        "PostChangingScreenCB(MAIN)"}));
}

TEST_F(MWinScreensTest, TickAndRenderReachTheCurrentControllerOnly)
{
    screens->SetFade(0);
    // Before a screen is started Tick() returns 0 and reaches no controller.
    EXPECT_EQ(screens->Tick(), 0);
    screens->StartScreen(k_main, 0);
    log.clear();
    EXPECT_EQ(screens->Tick(), 1);
    for (int stage = 0; stage < 3; stage++)
        screens->Render((_MWinRenderStage)stage);
    EXPECT_EQ(log, (Log{"MAIN:TickCB", "MAIN:RenderCB(0)", "MAIN:RenderCB(1)", "MAIN:RenderCB(2)"}));

    // A controller that ends the screens in its tick: the root is not ticked after it.
    main_cc.tick_action = [this] { screens->End(0); };
    log.clear();
    // End() runs inside TickCB, so Tick() has to notice afterwards that the screens are off, and
    // returns 0.
    EXPECT_EQ(screens->Tick(), 0);
    EXPECT_EQ(log, (Log{"MAIN:TickCB", "MAIN:ClearPointers", "ScreensEndedCB"}));
    EXPECT_FALSE(screens->IsOn());
    EXPECT_EQ(mwin->GetDesktop()->GetFirstCollection(), nullptr);
    // End(0) takes the collections away but leaves the root itself running.
    EXPECT_TRUE(mwin->IsOn());
}

TEST_F(MWinScreensTest, EndStopsTheRootOnlyWhenTheScreensStartedIt)
{
    screens->SetFade(0);
    // A start_root of -1 starts the root only if it is off, and a stop_root of -1 stops it only if
    // the screens started it; 0 and 1 decide outright. In row 2 the root is off, so the screens
    // start it and stop it again. In row 4 it was already on, so it stays on. Row 5 stops a root
    // that the screens did not start.
    struct Case
    {
        char root_on_before;
        char start_root;
        char stop_root;
        char root_on_after;
    } cases[] = {
        {0, 1, -1, 0}, {0, -1, -1, 0}, {1, 0, -1, 1}, {1, -1, -1, 1}, {1, 0, 1, 0}, {1, 1, 0, 1},
    };
    for (const Case& c : cases)
    {
        // Brings the root to the state the row begins with, whatever the row before left. Row 5
        // leaves it off, for example, and row 6 needs it on.
        if (mwin->IsOn() && !c.root_on_before) mwin->Shutdown();
        if (!mwin->IsOn() && c.root_on_before) mwin->Startup();
        screens->StartScreen(k_main, c.start_root);
        ASSERT_TRUE(screens->IsOn()) << (int)c.start_root;
        screens->End(c.stop_root);
        EXPECT_EQ(mwin->IsOn(), c.root_on_after)
            << (int)c.root_on_before << " " << (int)c.start_root << " " << (int)c.stop_root;
        EXPECT_EQ(screens->GetRegistry()->IsOn(), 0);
    }
}

TEST_F(MWinScreensTest, ClickReachesTheControllerAndTheTickMayChangeScreen)
{
    screens->SetFade(0);
    screens->StartScreen(k_main, 0);
    Click(120, 115); // the GO button of the main screen
    // Drops the entries from starting the screen; the click itself is still waiting in the queue.
    log.clear();
    EXPECT_EQ(screens->Tick(), 1);
    EXPECT_EQ(log, (Log{"MAIN:TickCB", "MAIN:ButtonsCallback(GO)"}));

    main_cc.tick_action = [this] { screens->GotoScreen(k_play, (void*)"from tick"); };
    log.clear();
    // Still 1, because a screen is running after the change. The new screen gets no TickCB in this
    // same tick; its first comes with the next one.
    EXPECT_EQ(screens->Tick(), 1);
    EXPECT_EQ(log, (Log{"MAIN:TickCB", "MAIN:ClearPointers", "PreChangingScreenCB", "PLAY:CreateCollection",
                        "PLAY:StartingCB(from tick)", "PostChangingScreenCB(PLAY)"}));
    EXPECT_EQ(screens->GetCurrentScreen(), k_play);
    EXPECT_EQ(mwin->GetCollectionFromID("MAIN", 0), nullptr);
}

TEST_F(MWinScreensTest, AButtonWhoseCallbackChangesScreenIsNotTouchedAfterwards)
{
    // The main menu's buttons change screen from their callback: the button,
    // its window and collection are gone when the callback returns.
    for (char fade : {0, 1})
    {
        // Both settings matter: with fading on, frames are drawn while the button's callback is
        // still on the stack.
        screens->SetFade(fade);
        screens->StartScreen(k_main, 0);
        main_cc.go_to = k_opts;
        Click(120, 115);
        log.clear();
        EXPECT_EQ(screens->Tick(), 1);
        EXPECT_EQ(log.front(), "MAIN:TickCB");
        EXPECT_EQ(log.at(1), "MAIN:ButtonsCallback(GO)");
        // Searched for rather than compared as a whole list, since the fade entries are there in
        // only one of the two passes.
        EXPECT_NE(std::find(log.begin(), log.end(), "OPTS:StartingCB(from button)"), log.end());
        EXPECT_EQ(screens->GetCurrentScreen(), k_opts);
        EXPECT_EQ(mwin->GetCollectionFromID("MAIN", 0), nullptr);
        // The click's message must be gone as well, or a later tick would try to deliver it to a
        // button that no longer exists.
        EXPECT_EQ(mwin->GetNumQueuedMessages(), 0);
        main_cc.go_to = 0;
        // Ends the screens so that the next pass can start them again; the root stays on.
        screens->End(0);
    }
}

namespace
{
// Not touched by the fixture, so the test that uses it empties it first.
std::vector<int> g_popup_results;
void RecordPopup(MWin*, char result, void*)
{
    g_popup_results.push_back(result);
}
} // namespace

TEST_F(MWinScreensTest, ScreenChangeClosesAShownPopupWithoutItsCallback)
{
    screens->SetFade(0);
    screens->StartScreen(k_main, 0);
    g_popup_results.clear();
    ASSERT_TRUE(mwin->PopupYesNo("Leave?", "Really", RecordPopup, nullptr));
    screens->GotoScreen(k_opts, nullptr);
    EXPECT_TRUE(LogHas("Called when a popup was on. Turning popup off..."));
    EXPECT_FALSE(mwin->IsPopupOn());
    EXPECT_EQ(mwin->GetCollectionFromID("MWIN_POPUP", 0), nullptr);
    EXPECT_FALSE(mwin->GetDesktop()->IsDimmed());
    // Closing by a screen change is not an answer, so neither yes nor no is reported to the
    // callback.
    EXPECT_TRUE(g_popup_results.empty());
    EXPECT_EQ(screens->GetCurrentScreen(), k_opts);
    // The new screen takes input again.
    Click(120, 115);
    log.clear();
    // The options screen has its GO button at the same place as the main screen, so the same click
    // position works. Its go_to is 0, so the screen stays.
    screens->Tick();
    EXPECT_EQ(log, (Log{"OPTS:TickCB", "OPTS:ButtonsCallback(GO)"}));
}

TEST_F(MWinScreensTest, TheRootForwardsGotoScreenToItsScreens)
{
    screens->SetFade(0);
    screens->StartScreen(k_main, 0);
    log.clear();
    // The test never hands the screens to the root; the link comes from building TestScreens with
    // mwin. The calls that follow match those of a direct GotoScreen, parameter included.
    mwin->GotoScreen(k_play, (void*)"root");
    EXPECT_EQ(log, (Log{"MAIN:ClearPointers", "PreChangingScreenCB", "PLAY:CreateCollection", "PLAY:StartingCB(root)",
                        "PostChangingScreenCB(PLAY)"}));
    EXPECT_EQ(k_play, mwin->GetCurrentScreen());
}
