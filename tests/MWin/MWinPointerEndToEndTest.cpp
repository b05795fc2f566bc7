#include <gtest/gtest.h>

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "EngMain.h"
#include "EngProgram.h"
#include "MWinController.h"
#include "MWinTestSupport.h"
#include "ProgramWindow.h"

// The whole way of a pointer: SDL events on the offscreen driver, the window's
// event handling, the program's input hook and the UI root, as the game wires
// them. A window of 800x600 pixels shows the 640x480 layout at 1.25 times.
namespace
{
std::vector<std::string> g_clicks;
void RecordClick(MWin*, _MWinButtonCallbackInfo* info, int, int)
{
    g_clicks.push_back(info->button_id);
}

// A screen's controller that notes the buttons it hears from.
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
        g_clicks.push_back(info->button_id);
        return 1;
    }
};

void PopupDone(MWin*, char result, void*)
{
    g_clicks.push_back("popup:" + std::to_string((int)result));
}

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
        for (int i = 0; i < 1000 && eng_main_window && window->ProcessOneMessage_PC() == 2; i++)
        {
        }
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

    // A layout point is 1.25 window pixels.
    void MotionToLayout(float x, float y) { Motion((int)(x * 1.25f + 0.5f), (int)(y * 1.25f + 0.5f)); }
    void ClickLayout(float x, float y)
    {
        MotionToLayout(x, y);
        LeftButton(true);
        LeftButton(false);
    }
    void ClickCentre(MWinButton* b)
    {
        const _Dimension* d = b->GetDrawnAreaP();
        ClickLayout(d->x + d->w / 2, d->y + d->h / 2);
    }
    void Wheel(int notches)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.y = notches;
        event.wheel.preciseY = (float)notches;
        event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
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

TEST_F(MWinPointerEndToEndTest, OneClickActsWhileAFieldIsInEdit)
{
    // A form under a controller: a titled window whose Back is its hide
    // button, a field and a push button beside it.
    MWinCollection* c = mwin->GetDesktop()->AddCollection("FORM");
    _MWinWindowCreateInfo info = WindowInfo(100, 200, 300, 150, 0, 1);
    info.has_hide_button = 1;
    MWinWindow* w = c->AddWindow("FORMWIN", &info);
    Recorder controller;
    w->SetController(&controller);
    MWinButton* field = w->AddButton("FIELD", MWIN_BUTTON_TEXT_EDIT, "MWIN_TEXBUT_NONE", "", 10, 10, 120, 20);
    field->TextEditSetLength(20);
    MWinButton* send = w->AddButton("SEND", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Send", 150, 10, 60, 20);
    ASSERT_NE(w->GetHideButton(), nullptr);

    enum Target
    {
        PUSH,
        BACK,
        POPUP_OK
    };
    const struct
    {
        Target target;
        const char* heard;
    } cases[] = {{PUSH, "SEND"}, {BACK, "STD_HIDE"}, {POPUP_OK, "popup:1"}};
    for (const auto& k : cases)
    {
        g_clicks.clear();
        ClickCentre(field);
        mwin->Tick();
        ASSERT_TRUE(field->TextEditIsEditing()) << k.heard;
        if (k.target == POPUP_OK)
        {
            ASSERT_TRUE(mwin->PopupMessageCB(nullptr, "Saved.", PopupDone, nullptr));
        }
        MWinButton* target = k.target == PUSH ? send : k.target == BACK ? w->GetHideButton() : mwin->PopupGetButton(1);
        ASSERT_NE(target, nullptr);
        ClickCentre(target);
        mwin->Tick();
        EXPECT_FALSE(field->TextEditIsEditing()) << k.heard;
        EXPECT_NE(std::find(g_clicks.begin(), g_clicks.end(), std::string(k.heard)), g_clicks.end())
            << k.heard << " heard only: " << ::testing::PrintToString(g_clicks);
        // The edit ended before the button acted, and without acceptance.
        EXPECT_EQ(g_clicks.front(), "FIELD") << k.heard;
    }
}

TEST_F(MWinPointerEndToEndTest, AWheelNotchMovesAFixedStepAndAClickTakesTheRowUnderThePointer)
{
    static const char* names[40] = {"r00", "r01", "r02", "r03", "r04", "r05", "r06", "r07", "r08", "r09",
                                    "r10", "r11", "r12", "r13", "r14", "r15", "r16", "r17", "r18", "r19",
                                    "r20", "r21", "r22", "r23", "r24", "r25", "r26", "r27", "r28", "r29",
                                    "r30", "r31", "r32", "r33", "r34", "r35", "r36", "r37", "r38", "r39"};
    MWinCollection* c = mwin->GetDesktop()->AddCollection("FORM");
    _MWinWindowCreateInfo info = WindowInfo(100, 150, 300, 200);
    MWinWindow* w = c->AddWindow("FORMWIN", &info);
    MWinButton* list =
        w->AddButton("LIST", MWIN_BUTTON_LIST, "MWIN_TEXBUT_NONE", "", 10, 50, 150, 20, RecordClick, 0, 0);
    ASSERT_TRUE(list->ListSetStrings(40, names));
    list->ListSetPosNoCallback(20);

    // Opened at the middle row; the pointer stays where it was clicked.
    ClickCentre(list);
    ASSERT_TRUE(list->ListIsOpen());
    const float pointer_y = mwin->GetMouseY();
    auto row_under_pointer = [&]()
    {
        _Dimension rows{};
        list->ListGetOpenColumn(&rows, nullptr, nullptr, nullptr);
        // The entries are drawn a row apart from the button's row, which shows
        // the anchor entry scrolled by the list's offset.
        const float r = list->GetDrawnAreaP()->h;
        return (int)std::floor((pointer_y - list->GetDrawnAreaP()->y) / r) + 20 + list->ListGetScroll();
    };
    EXPECT_EQ(row_under_pointer(), 20);

    Wheel(-1); // towards the user: later entries come up
    const int after_one = list->ListGetScroll();
    EXPECT_EQ(after_one, 3);
    Wheel(-1);
    EXPECT_EQ(list->ListGetScroll(), 6);
    Wheel(1);
    EXPECT_EQ(list->ListGetScroll(), 3);

    // Time passes with the pointer at rest: nothing scrolls further.
    for (int i = 0; i < 40; i++)
    {
        eng_main_time += 0.25;
        mwin->Tick();
    }
    EXPECT_EQ(list->ListGetScroll(), 3);
    EXPECT_EQ(row_under_pointer(), 23);
    // The highlight follows the rows under the resting pointer.
    _Dimension rows{};
    float bar_y = -1;
    list->ListGetOpenColumn(&rows, nullptr, nullptr, &bar_y);
    EXPECT_LE(bar_y, pointer_y);
    EXPECT_GT(bar_y + list->GetDrawnAreaP()->h, pointer_y);

    LeftButton(true);
    LeftButton(false);
    mwin->Tick();
    EXPECT_FALSE(list->ListIsOpen());
    EXPECT_EQ(list->ListGetPos(), 23);
    EXPECT_STREQ(list->ListGetString(), "r23");
}
