#include <gtest/gtest.h>

#include <SDL.h>
#include <string>
#include <vector>

#include "EngMain.h"
#include "EngProgram.h"
#include "MWinTestSupport.h"
#include "ProgramWindow.h"

// The whole way of a pointer: SDL events on the offscreen driver, the window's
// event handling, the program's input hook and the UI root, as the game wires
// them. A window of 800x600 pixels shows the 640x480 layout at 1.25 times.
namespace
{
std::vector<std::string> g_clicks;
void RecordClick(MWin*, _MWinButtonCallbackInfo* info, int, int) { g_clicks.push_back(info->button_id); }

class UIProgram : public EngProgram
{
public:
    MWin* mwin = nullptr;
    char InputEventCB(int type, int a, int b) override { return mwin ? mwin->HandleInput(type, a, b) : 0; }
};

class MWinPointerEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DebugResetForTests();
        EngMainResetForTests();
        g_clicks.clear();
        program = new UIProgram();
        _EngCreateWindowParms parms = WindowedParms(800, 600);
        ASSERT_EQ(1, program->CreateMainWindowAndDevice("Test", "TestClass", &parms));
        window = program->GetWindow();
        Pump();
        ASSERT_EQ(800, eng_screen_width);
        mwin = new MWin(nullptr);
        mwin->Startup();
        program->mwin = mwin;
        // A window at (100, 100) with a button drawn at (110, 110) 60x20 in layout units.
        MWinCollection* c = mwin->GetDesktop()->AddCollection("MAIN");
        _MWinWindowCreateInfo info = WindowInfo(100, 100, 200, 100);
        MWinWindow* w = c->AddWindow("WIN", &info);
        button = w->AddButton("OK", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "OK", 10, 10, 60, 20, RecordClick, 0, 0);
    }

    void TearDown() override
    {
        program->mwin = nullptr;
        delete mwin;
        delete program;
        EngMainResetForTests();
        DebugResetForTests();
    }

    void Pump()
    {
        for (int i = 0; i < 1000 && eng_main_window && window->ProcessOneMessage_PC() == 2; i++) {}
    }

    void Push(SDL_Event event)
    {
        SDL_PushEvent(&event);
        Pump();
    }
    void Motion(int x, int y)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = x;
        event.motion.y = y;
        pointer_x = x;
        pointer_y = y;
        Push(event);
    }
    void LeftButton(bool down)
    {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        // A real button event carries the pointer's place, and the window acts on it.
        event.button.x = pointer_x;
        event.button.y = pointer_y;
        Push(event);
    }

    int pointer_x = 0, pointer_y = 0;
    UIProgram* program = nullptr;
    EngWindow* window = nullptr;
    MWin* mwin = nullptr;
    MWinButton* button = nullptr;
};
} // namespace

TEST_F(MWinPointerEndToEndTest, MotionHoversAndAClickIsDelivered)
{
    Motion(175, 150); // layout (140, 120): on the button
    EXPECT_FLOAT_EQ(140.0f, mwin->GetMouseX());
    EXPECT_FLOAT_EQ(120.0f, mwin->GetMouseY());
    EXPECT_TRUE(button->IsHighlighted());

    LeftButton(true);
    LeftButton(false);
    EXPECT_TRUE(g_clicks.empty()); // delivered on the next tick
    EXPECT_EQ(1, mwin->Tick());
    EXPECT_EQ(std::vector<std::string>{"OK"}, g_clicks);

    Motion(500, 500); // layout (400, 400): off the button
    EXPECT_FALSE(button->IsHighlighted());
    LeftButton(true);
    LeftButton(false);
    EXPECT_EQ(0, mwin->Tick());
    EXPECT_EQ(1u, g_clicks.size());
}
