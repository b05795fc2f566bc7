/*
 * Drives an engine window with hand-made SDL events and checks what the program behind it
 * receives. The builders fill SDL_Event values, Send queues them and Pump has the window translate
 * them, while a HookRecorder notes input tuples in inputs and callbacks in hooks. Where a whole
 * pass of the loop matters, the tests call Tick. Time limits are crossed by moving eng_main_time
 * by hand. Resizing, full screen, shutdown and a quit requested from another thread are checked by
 * the order of the hooks and the state left behind.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "EngMisc.h"
#include "PlatInput.h"
#include "PlatMessageBox.h"
#include "WindowTestSupport.h"

namespace
{
using Tuple = std::array<int, 3>;
using Tuples = std::vector<Tuple>;

// The modifiers travel inside the event, so a test need not press them first: Alt+Enter is one
// Return event with KMOD_LALT. repeat is SDL's own held-key flag.
SDL_Event Key(SDL_Keycode sym, Uint16 mod, bool down, Uint8 repeat = 0)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat;
    event.key.keysym.sym = sym;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    event.key.keysym.mod = mod;
    return event;
}

// clicks is SDL's running count; 2 marks the second press of a double click. The at100 tuples
// further down rely on the default position.
SDL_Event Button(Uint8 button, bool down, Uint8 clicks, int x = 100, int y = 100)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = clicks;
    event.button.x = x;
    event.button.y = y;
    return event;
}

// The cast drops the fraction, so half a notch gives y = 0 while preciseY keeps 0.5. The input
// table expects 3 for one notch, -6 for two backwards and 0 for the half.
SDL_Event Wheel(float notches)
{
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = (Sint32)notches;
    event.wheel.preciseY = notches;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return event;
}

SDL_Event Text(const char* utf8)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // The event starts zeroed and the copy stops one byte short of the buffer, so even an overlong
    // text stays terminated.
    strncpy(event.text.text, utf8, sizeof(event.text.text) - 1);
    return event;
}

SDL_Event Motion(int x, int y)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

// Screen position and held buttons (an SDL mask) reported by FakeMouse once it is installed as the
// mouse source. Tests change it between polls.
PlatGlobalMouse g_mouse = {0, 0, 0};
PlatGlobalMouse FakeMouse()
{
    return g_mouse;
}

class WindowTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        EngMainResetForTests();
        program = new HookRecorder();
        eng_main_time = 1.0; // the frame starts its clock at 0
        parms = TestWindowParms(windowed);
        ASSERT_EQ(1, program->CreateMainWindowAndDevice("Test", "TestClass", &parms));
        window = program->GetWindow();
        ASSERT_NE(nullptr, window);
        // Creating the window causes events and hooks of its own. Draining the queue and then
        // clearing both lists leaves a test with just what it caused itself.
        Pump();
        program->hooks.clear();
        program->inputs.clear();
    }

    void TearDown() override
    {
        // The program goes before the globals it works with are reset. The mouse source is put
        // back here too, so a test that installs FakeMouse need not undo it.
        delete program;
        PlatSetGlobalMouseSourceForTests(nullptr);
        EngMainResetForTests();
    }

    // A return value of 2 means carry on; any other ends the loop. eng_main_window is tested
    // before each call because the window must still exist, and the limit of 1000 keeps a queue
    // that refills itself from hanging the test.
    void Pump()
    {
        for (int i = 0; i < 1000 && eng_main_window && window->ProcessOneMessage_PC() == 2; i++)
        {
        }
    }

    void Send(std::vector<SDL_Event> events)
    {
        for (SDL_Event& event : events)
        {
            // A window event names its window by ID, which is known only after creation, so it is
            // filled in here. Events made by WindowEvent therefore have to go through Send.
            if (event.type == SDL_WINDOWEVENT)
                event.window.windowID = SDL_GetWindowID(EngWindowGetSDLWindow_PC(window));
            SDL_PushEvent(&event);
        }
        Pump();
    }

    SDL_Event WindowEvent(Uint8 kind)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = kind;
        return event;
    }

    // Read by SetUp, so a derived fixture has to change it in its constructor, which runs earlier.
    int windowed = 1;
    _EngCreateWindowParms parms;
    HookRecorder* program = nullptr;
    EngWindow* window = nullptr;
};

struct InputCase
{
    const char* name;
    std::vector<SDL_Event> events;
    Tuples expected;
};

TEST_F(WindowTest, EventsBecomeTheEngineInputTuples)
{
    const Uint16 ctrl = KMOD_LCTRL | KMOD_NUM, alt = KMOD_LALT | KMOD_NUM, num = KMOD_NUM;
    // Where every button event of the table happens, sent as a move first.
    const Tuple at100 = {1, PointerBits(100), PointerBits(100)};
    // A tuple starts with its kind: 1 move, 2 button, 3 double click, 4 wheel, 5 key down, 6 key
    // up, 7 character. Buttons are 0 left, 1 right, 2 middle, followed by 1 for down or 0 for up;
    // a key down ends in its repeat flag. Return, Tab, Escape, Backspace and Ctrl with a letter
    // make their character from the key press: C, the third letter, gives 3, and the text event
    // behind it adds nothing. Text comes in as UTF-8 and leaves as one byte per character, so C3
    // A9 becomes E9.
    const InputCase cases[] = {
        {"letter", {Key(SDLK_a, num, true), Key(SDLK_a, num, false)}, {{5, 'A', 0}, {6, 'A', 0}}},
        {"digit", {Key(SDLK_7, num, true)}, {{5, '7', 0}}},
        {"arrows",
         {Key(SDLK_LEFT, num, true), Key(SDLK_UP, num, true), Key(SDLK_RIGHT, num, true), Key(SDLK_DOWN, num, true)},
         {{5, 0x25, 0}, {5, 0x26, 0}, {5, 0x27, 0}, {5, 0x28, 0}}},
        {"function keys",
         {Key(SDLK_F1, num, true), Key(SDLK_F5, num, true), Key(SDLK_F12, num, true)},
         {{5, 0x70, 0}, {5, 0x74, 0}, {5, 0x7B, 0}}},
        {"keypad",
         {Key(SDLK_KP_5, num, true), Key(SDLK_KP_5, num, false), Key(SDLK_KP_5, 0, true), Key(SDLK_KP_PLUS, num, true)},
         {{5, 0x65, 0}, {6, 0x65, 0}, {5, 0x0C, 0}, {5, 0x6B, 0}}},
        {"keypad enter", {Key(SDLK_KP_ENTER, num, true)}, {{5, 13, 0}, {7, 13, 0}}},
        {"enter", {Key(SDLK_RETURN, num, true)}, {{5, 13, 0}, {7, 13, 0}}},
        {"backspace tab escape",
         {Key(SDLK_BACKSPACE, num, true), Key(SDLK_TAB, num, true), Key(SDLK_ESCAPE, num, true)},
         {{5, 8, 0}, {7, 8, 0}, {5, 9, 0}, {7, 9, 0}, {5, 27, 0}, {7, 27, 0}}},
        {"ctrl+c",
         {Key(SDLK_LCTRL, ctrl, true), Key(SDLK_c, ctrl, true), Text("c"), Key(SDLK_LCTRL, num, false)},
         {{5, 0x11, 0}, {5, 'C', 0}, {7, 3, 0}, {6, 0x11, 0}}},
        {"ctrl+z", {Key(SDLK_z, ctrl, true)}, {{5, 'Z', 0}, {7, 26, 0}}},
        // A repeat says so, flagged by the system or not; a key pressed
        // again after its release is a new press.
        {"key repeat",
         {Key(SDLK_x, num, true), Key(SDLK_x, num, true, 1), Key(SDLK_x, num, true), Key(SDLK_x, num, false),
          Key(SDLK_x, num, true), Key(SDLK_x, num, false)},
         {{5, 'X', 0}, {5, 'X', 1}, {5, 'X', 1}, {6, 'X', 0}, {5, 'X', 0}, {6, 'X', 0}}},
        {"held return", {Key(SDLK_RETURN, num, true, 1)}, {{5, 13, 1}, {7, 13, 0}}},
        {"alt with a letter",
         {Key(SDLK_LALT, alt, true), Key(SDLK_x, alt, true), Text("x"), Key(SDLK_x, alt, false),
          Key(SDLK_LALT, num, false)},
         {}},
        {"typed text in the code page", {Text("a\xC3\xA9\xE2\x82\xAC")}, {{7, 'a', 0}, {7, 0xE9, 0}, {7, 0x80, 0}}},
        {"wheel", {Wheel(1), Wheel(-2), Wheel(0.5f)}, {{4, 3, 2}, {4, -6, 2}, {4, 0, 2}}},
        {"right and middle buttons",
         {Button(SDL_BUTTON_RIGHT, true, 1), Button(SDL_BUTTON_RIGHT, false, 1), Button(SDL_BUTTON_MIDDLE, true, 1),
          Button(SDL_BUTTON_MIDDLE, false, 1), Button(SDL_BUTTON_RIGHT, true, 2)},
         {at100, {2, 1, 1}, {2, 1, 0}, at100, {2, 2, 1}, {2, 2, 0}, at100, {2, 1, 1}}},
        {"double click",
         {Button(SDL_BUTTON_LEFT, true, 1), Button(SDL_BUTTON_LEFT, false, 1), Button(SDL_BUTTON_LEFT, true, 2),
          Button(SDL_BUTTON_LEFT, false, 2)},
         {at100, {2, 0, 1}, {2, 0, 0}, at100, {3, 0, 0}}},
        // Every press is sent as a move to its own position first, so what it
        // lands on is hovered; a release where the press was sends none.
        {"a click away from the last move",
         {Motion(10, 20), Button(SDL_BUTTON_LEFT, true, 1), Button(SDL_BUTTON_LEFT, false, 1)},
         {{1, PointerBits(10), PointerBits(20)}, at100, {2, 0, 1}, {2, 0, 0}}},
        {"mouse move",
         {Motion(10, 20), Motion(-3, 0)},
         {{1, PointerBits(10), PointerBits(20)}, {1, PointerBits(-3), 0}}},
    };
    for (const InputCase& c : cases)
    {
        // Just the record is emptied between cases; the window and its key states carry over. A
        // key left down by one case would make a later press of it a repeat.
        program->inputs.clear();
        Send(c.events);
        EXPECT_EQ(c.expected, program->inputs) << c.name;
    }
}

// The table is indexed by virtual key code and holds 2 while a key is down, 0 once it is up. Mouse
// buttons share it, and Alt is tracked here although its press sends no input tuple.
TEST_F(WindowTest, KeyStatesFollowKeysButtonsAndSystemKeys)
{
    Send({Key(SDLK_q, KMOD_NUM, true), Button(SDL_BUTTON_LEFT, true, 1), Key(SDLK_LALT, KMOD_LALT, true)});
    EXPECT_EQ(2, eng_key_states['Q']);
    EXPECT_EQ(2, eng_key_states[PLAT_VK_LBUTTON]);
    EXPECT_EQ(2, eng_key_states[PLAT_VK_MENU]);
    Send({Key(SDLK_q, KMOD_NUM, false), Button(SDL_BUTTON_LEFT, false, 1), Key(SDLK_LALT, KMOD_NUM, false)});
    EXPECT_EQ(0, eng_key_states['Q']);
    EXPECT_EQ(0, eng_key_states[PLAT_VK_LBUTTON]);
    EXPECT_EQ(0, eng_key_states[PLAT_VK_MENU]);
}

TEST_F(WindowTest, SecondReleaseOfADoubleClickIsSwallowedOnlyWithinATenthOfASecond)
{
    Send({Button(SDL_BUTTON_LEFT, true, 1), Button(SDL_BUTTON_LEFT, false, 1), Button(SDL_BUTTON_LEFT, true, 2)});
    // In the double click case above the clock stands still and the second release is dropped.
    // Here 0.2 s pass, more than the tenth, so {2, 0, 0} follows {3, 0, 0}.
    eng_main_time += 0.2;
    Send({Button(SDL_BUTTON_LEFT, false, 2)});
    const Tuple move = {1, PointerBits(100), PointerBits(100)};
    EXPECT_EQ((Tuples{move, {2, 0, 1}, {2, 0, 0}, move, {3, 0, 0}, {2, 0, 0}}), program->inputs);
}

TEST_F(WindowTest, MinimiseRestoreAndActivationCallTheirHooks)
{
    Send({WindowEvent(SDL_WINDOWEVENT_MINIMIZED)});
    EXPECT_EQ((std::vector<std::string>{"ActivatedCB(0)", "MinimisedCB(1)"}), program->hooks);
    EXPECT_TRUE(window->IsMinimised());
    program->hooks.clear();
    Send({WindowEvent(SDL_WINDOWEVENT_RESTORED)});
    EXPECT_EQ((std::vector<std::string>{"ActivatedCB(1)", "MinimisedCB(0)"}), program->hooks);
    EXPECT_FALSE(window->IsMinimised());
    program->hooks.clear();
    // An unchanged state is ignored.
    Send({WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST),
          WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)});
    EXPECT_EQ((std::vector<std::string>{"ActivatedCB(0)", "ActivatedCB(1)"}), program->hooks);
}

// A pass takes every message waiting, each in the order it came: a click and
// the line typed behind it (letters repeated, Return twice) reach the
// program in one pass, the click's release before the first key, every key's
// release after its press and before the next key. Who wants to know of a
// quick press asks the toolkit; the key-state table shows the keys as they
// are after the last message.
TEST_F(WindowTest, APassTakesEveryMessageWaitingInTheOrderItCame)
{
    const std::string line = "aa bb the quick brown fox jumps over the lazy dog and all good keys see it";
    std::vector<SDL_Event> events = {Motion(100, 100), Button(SDL_BUTTON_LEFT, true, 1),
                                     Button(SDL_BUTTON_LEFT, false, 1)};
    for (char c : line)
    {
        const SDL_Keycode sym = c;
        const char text[2] = {c, 0};
        for (SDL_Event event : {Key(sym, 0, true), Text(text), Key(sym, 0, false)})
            events.push_back(event);
    }
    // Return gets no text event: the window makes its character from the key press, hence the two
    // carriage returns expected after the line.
    for (int i = 0; i < 2; i++)
        for (SDL_Event event : {Key(SDLK_RETURN, 0, true), Key(SDLK_RETURN, 0, false)})
            events.push_back(event);
    // Queued directly, because Send would drain the queue through Pump and leave nothing for the
    // one Tick under test.
    for (SDL_Event& event : events)
        SDL_PushEvent(&event);
    window->Tick();

    std::string typed;
    int release_at = -1, first_key_at = -1, presses = 0, releases = 0;
    // alternate turns false for good when a press comes while a key is down, or a release while
    // none is.
    bool down = false, alternate = true;
    for (size_t i = 0; i < program->inputs.size(); i++)
    {
        const Tuple& input = program->inputs[i];
        if (input[0] == ENG_INPUT_CHARACTER) typed += (char)input[1];
        if (input[0] == ENG_INPUT_MOUSE_BUTTON && input[2] == 0) release_at = (int)i;
        if (input[0] == ENG_INPUT_KEY_DOWN)
        {
            if (first_key_at < 0) first_key_at = (int)i;
            alternate = alternate && !down;
            down = true;
            presses++;
        }
        if (input[0] == ENG_INPUT_KEY_UP)
        {
            alternate = alternate && down;
            down = false;
            releases++;
        }
    }
    EXPECT_EQ(typed, line + "\r\r") << "every character in one pass";
    EXPECT_EQ(presses, (int)line.size() + 2);
    EXPECT_EQ(releases, presses);
    EXPECT_TRUE(alternate) << "each key let go before the next goes down, as typed";
    // Without this check an unseen release, still at -1, would pass the comparison with the first
    // key.
    ASSERT_GE(release_at, 0);
    EXPECT_LT(release_at, first_key_at) << "the click ends before the keys behind it";
    EXPECT_EQ(eng_key_states['A'], 0);
    EXPECT_EQ(eng_key_states[PLAT_VK_RETURN], 0);
    EXPECT_EQ(eng_key_states[PLAT_VK_LBUTTON], 0);

    // A click reaches its callback through the toolkit's one message slot on
    // the next tick: a second click begins the next pass, and what was typed
    // behind it comes with it.
    program->inputs.clear();
    for (SDL_Event event :
         {Button(SDL_BUTTON_LEFT, true, 1), Button(SDL_BUTTON_LEFT, false, 1), Button(SDL_BUTTON_LEFT, true, 1),
          Button(SDL_BUTTON_LEFT, false, 1), Key(SDLK_z, 0, true), Text("z"), Key(SDLK_z, 0, false)})
        SDL_PushEvent(&event);
    auto count = [&](int kind, int b)
    {
        int n = 0;
        for (const Tuple& input : program->inputs)
            n += input[0] == kind && (b < 0 || input[2] == b) ? 1 : 0;
        return n;
    };
    window->Tick();
    EXPECT_EQ(count(ENG_INPUT_MOUSE_BUTTON, 1), 1);
    EXPECT_EQ(count(ENG_INPUT_MOUSE_BUTTON, 0), 1);
    EXPECT_EQ(count(ENG_INPUT_CHARACTER, -1), 0);
    window->Tick();
    // inputs was not cleared between the two ticks, so these are running totals over both clicks.
    EXPECT_EQ(count(ENG_INPUT_MOUSE_BUTTON, 1), 2);
    EXPECT_EQ(count(ENG_INPUT_CHARACTER, -1), 1);
}

TEST_F(WindowTest, ResizeCountsOnceTheSizeSettledAndRecreatesTheDevice)
{
    SDL_SetWindowSize(EngWindowGetSDLWindow_PC(window), 600, 800);
    Send({WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED)});
    // The clock has not moved since the size event, so this Tick keeps the old width. After
    // another 0.3 s the next one applies the new size, tearing the old device down completely
    // before creating its successor.
    window->Tick();
    EXPECT_EQ(800, eng_screen_width); // not settled yet
    eng_main_time += 0.3;
    program->hooks.clear();
    window->Tick();
    EXPECT_EQ(600, eng_screen_width);
    EXPECT_EQ(800, eng_screen_height);
    EXPECT_EQ((std::vector<std::string>{"PreDestroyGraphicsObjectsCB", "DestroyGraphicsObjectsCB",
                                        "PostDestroyDeviceCB", "PreCreateGraphicsObjectsCB", "CreateGraphicsObjectsCB",
                                        "PostCreateGraphicsObjectsCB", "DeviceCreatedCB", "DeviceCreatedCB",
                                        "LayoutChangedCB(0)"}),
              program->hooks);
}

TEST_F(WindowTest, ReleaseOutsideAfterADragSetsTheFlagWithoutAnEvent)
{
    PlatSetGlobalMouseSourceForTests(FakeMouse);
    int left, top;
    SDL_GetWindowPosition(EngWindowGetSDLWindow_PC(window), &left, &top);
    // Screen coordinates: the window's corner plus 10 agrees with Motion(10, 10).
    g_mouse = {left + 10, top + 10, SDL_BUTTON_LMASK};
    Send({Motion(10, 10), Button(SDL_BUTTON_LEFT, true, 1), WindowEvent(SDL_WINDOWEVENT_LEAVE)});
    program->inputs.clear();
    // Left of the window with the button still held, the poll turns the screen position into the
    // window's own -50, 10 and sends a move.
    g_mouse = {left - 50, top + 10, SDL_BUTTON_LMASK};
    window->PollMouse();
    EXPECT_EQ((Tuples{{1, PointerBits(-50), PointerBits(10)}}), program->inputs); // the drag keeps moving
    EXPECT_EQ(0, window->GetReleasedOutside());
    // Once the button is up, the poll clears its key state and raises the flag but sends no tuple,
    // so the record still holds the one move.
    g_mouse.buttons = 0;
    window->PollMouse();
    EXPECT_EQ(1, window->GetReleasedOutside());
    EXPECT_EQ(0, eng_key_states[PLAT_VK_LBUTTON]);
    EXPECT_EQ(1u, program->inputs.size());
}

TEST_F(WindowTest, CloseButtonEndsTheLoop)
{
    Send({WindowEvent(SDL_WINDOWEVENT_CLOSE)});
    EXPECT_TRUE(program->IsQuitRequested());
}

// TearDown deletes the program after this, so its destructor has to cope with a window that is
// already gone.
TEST_F(WindowTest, ShutDownDestroysDeviceThenWindow)
{
    program->Shutdown();
    EXPECT_EQ((std::vector<std::string>{"DeviceDestroyingCB", "PreDestroyGraphicsObjectsCB", "DestroyGraphicsObjectsCB",
                                        "PostDestroyDeviceCB", "DeviceDestroyedCB", "ShutdownCB"}),
              program->hooks);
    EXPECT_EQ(nullptr, eng_main_window);
}

class FullScreenWindowTest : public WindowTest
{
  protected:
    FullScreenWindowTest() { windowed = 0; }
};

// In full screen, losing the focus costs the device, where a windowed program just gets
// ActivatedCB. The device goes before ActivatedCB(0) and is back before ActivatedCB(1), so code
// reacting to reactivation finds it in place.
TEST_F(FullScreenWindowTest, DeactivationDropsTheDeviceAndReactivationBringsItBack)
{
    Send({WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)});
    EXPECT_FALSE(window->HasDevice());
    std::vector<std::string> lost(program->hooks.begin(), program->hooks.begin() + 4);
    EXPECT_EQ((std::vector<std::string>{"PreDestroyGraphicsObjectsCB", "DestroyGraphicsObjectsCB",
                                        "PostDestroyDeviceCB", "ActivatedCB(0)"}),
              lost);
    program->hooks.clear();
    Send({WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)});
    EXPECT_TRUE(window->HasDevice());
    ASSERT_GE(program->hooks.size(), 5u);
    EXPECT_EQ((std::vector<std::string>{"PreCreateGraphicsObjectsCB", "CreateGraphicsObjectsCB",
                                        "PostCreateGraphicsObjectsCB", "DeviceCreatedCB", "ActivatedCB(1)"}),
              std::vector<std::string>(program->hooks.begin(), program->hooks.begin() + 5));
}

TEST(WindowTitle, IsCutTo254Characters)
{
    std::string title(300, 'T');
    EngWindow window(nullptr, title.c_str());
    EXPECT_EQ(254u, strlen(window.GetTitle()));
}
} // namespace

namespace
{
TEST_F(WindowTest, AltEnterTogglesToFullScreenWithTheCreationHooks)
{
    Send({Key(SDLK_RETURN, KMOD_LALT, true)});
    EXPECT_EQ(0, eng_screen_windowed);
    EXPECT_TRUE(window->HasDevice());
    EXPECT_EQ(window, eng_main_window);
    // PreCreateWindowCB sits between the two halves: the device goes, the window is made anew,
    // then a device follows. The EngWindow object itself survives, so pointers to it stay valid,
    // and replacing its system window must not count as a request to quit.
    const std::vector<std::string> expected = {"PreDestroyGraphicsObjectsCB",
                                               "DestroyGraphicsObjectsCB",
                                               "PostDestroyDeviceCB",
                                               "PreCreateWindowCB",
                                               "PreCreateGraphicsObjectsCB",
                                               "CreateGraphicsObjectsCB",
                                               "PostCreateGraphicsObjectsCB",
                                               "DeviceCreatedCB",
                                               "DeviceCreatedCB"};
    ASSERT_GE(program->hooks.size(), expected.size());
    EXPECT_EQ(expected, std::vector<std::string>(program->hooks.begin(), program->hooks.begin() + expected.size()));
    EXPECT_FALSE(program->IsQuitRequested());
}
} // namespace

namespace
{
// A worker thread's forced exit that arrives while Alt+Enter re-creates the
// window and device.
class ForcedExitDuringToggle : public HookRecorder
{
  public:
    // Joining the thread puts the request in place before the toggle carries on, so the result
    // does not depend on timing.
    void DestroyGraphicsObjectsCB() override
    {
        HookRecorder::DestroyGraphicsObjectsCB();
        std::thread([this] { ForceExitNow("Net", "Lost", 0); }).join();
    }
};

TEST(WindowRecreation, KeepsAQuitAskedForMeanwhile)
{
    DebugResetForTests();
    EngMainResetForTests();
    // The message-box record and the pending popup outlive a test, so both are emptied first, and
    // the popup again at the end.
    PlatResetMessageBoxRecord();
    EngMiscSetPopupMessage(0, nullptr, nullptr);
    eng_main_time = 1.0;
    ForcedExitDuringToggle* program = new ForcedExitDuringToggle();
    _EngCreateWindowParms parms = TestWindowParms(1);
    ASSERT_EQ(1, program->CreateMainWindowAndDevice("Test", "TestClass", &parms));
    EngWindow* window = program->GetWindow();
    EXPECT_TRUE(window->ToggleFullscreenMode());
    EXPECT_TRUE(program->IsQuitRequested());
    // The loop ends at its next pass, and the texts show after shut-down.
    EXPECT_EQ(0, PlatGetMessageBoxRecord()->count);
    // Deleting the program shows the pending text. The derived part is destroyed first, so a hook
    // called from a base destructor no longer reaches the override above and starts no second
    // exit.
    delete program;
    EXPECT_EQ(1, PlatGetMessageBoxRecord()->count);
    EXPECT_STREQ("Lost", PlatGetMessageBoxRecord()->text);
    EngMiscSetPopupMessage(0, nullptr, nullptr);
    EngMainResetForTests();
}
} // namespace
