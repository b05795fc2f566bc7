// A click into a box and the keys typed behind it, reaching the program in
// one batch as they do on a busy machine: the click moves the focus before
// the next key is handled, so every character lands in the box clicked and
// none in the box left, for each kind of box a player types into.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AccountScreens.h"
#include "CardsScreens.h"
#include "CribScreens.h"
#include "DecksScreen.h"
#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngWindow.h"
#include "EngWindow_PC.h"
#include "Game.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinDesktop.h"
#include "MWinScreens.h"
#include "MWinWindow.h"
#include "ModulesScreens.h"
#include "MpScreens.h"
#include "OptionsScreen.h"
#include "PlatInput.h"
#include "Program.h"
#include "WindowInput.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "UserScreens.h"

namespace
{
// Where the system's pointer is: where the test's last click went, as a
// hand leaves it.
PlatGlobalMouse g_pointer = {0, 0, 0};
PlatGlobalMouse Pointer()
{
    return g_pointer;
}

class ClickThenTypeTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ResetProgramModules();
        SetUpDisplaySettings();
        char pattern[] = "/tmp/click_type_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        program_home.reset(new ProgramHome(home));
        FreshPrefFolder();
        program = std::make_unique<Program>();
        ASSERT_EQ(program->Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(1024, 768);
        ASSERT_EQ(program->CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        window = program->GetWindow();
        game = program->GetGame();
        ASSERT_NE(game, nullptr);
        StartOwnClockAt(10.0);
        PlatSetGlobalMouseSourceForTests(Pointer);
        Frames(2);
        ASSERT_EQ(game->GetMWin()->GetCurrentScreen(), GAME_MAIN_SCREEN_ID) << EngLogErrorRecords();
        SkipPlayerTypeQuestion(game);
        Frames(2);
    }
    void TearDown() override
    {
        if (program) program->Shutdown();
        program.reset();
        PlatSetGlobalMouseSourceForTests(nullptr);
        EngMainResetForTests();
        PrefFolderResetForTests();
        DebugResetForTests();
        program_home.reset();
        EXPECT_EQ(system(("rm -rf '" + home + "'").c_str()), 0);
    }
    // A pass of the main loop: the window takes what waits in its queue, as
    // the loop's pump does, then the tick and the drawing.
    void Frames(int n)
    {
        for (int i = 0; i < n; i++)
        {
            eng_main_time += eng_frame_time;
            window->Tick();
            program->TickCB();
            program->RenderCB();
        }
    }
    void Push(SDL_Event event)
    {
        if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP)
            event.key.windowID = SDL_GetWindowID(EngWindowGetSDLWindow_PC(window));
        SDL_PushEvent(&event);
    }
    // The pointer moved to the middle of the box, pressed and released there.
    void PushClick(MWinButton* box)
    {
        const _Dimension* area = box->GetDrawnAreaP();
        const int x = (int)((area->x + area->w / 2) * eng_screen_width / 640);
        const int y = (int)((area->y + area->h / 2) * eng_screen_height / 480);
        int left = 0, top = 0;
        SDL_GetWindowPosition(EngWindowGetSDLWindow_PC(window), &left, &top);
        g_pointer = {left + x, top + y, 0};
        PushLeftClickAt(x, y, [this](SDL_Event event) { Push(event); });
    }
    // A key as a keyboard gives it: down, the character it types (if any),
    // up.
    void PushKey(SDL_Keycode sym, char typed_char)
    {
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.state = SDL_PRESSED;
        key.key.keysym.sym = sym;
        key.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
        Push(key);
        if (typed_char)
        {
            SDL_Event typed{};
            typed.type = SDL_TEXTINPUT;
            typed.text.windowID = SDL_GetWindowID(EngWindowGetSDLWindow_PC(window));
            typed.text.text[0] = typed_char;
            Push(typed);
        }
        key.type = SDL_KEYUP;
        key.key.state = SDL_RELEASED;
        Push(key);
    }
    void PushTyped(const std::string& text)
    {
        for (char c : text)
            PushKey((SDL_Keycode)c, c);
    }
    // The boxes a player can type into now, on top first: the shown text
    // edits of the active collections' shown windows.
    std::vector<MWinButton*> Boxes()
    {
        std::vector<MWinButton*> boxes;
        MWin* mwin = game->GetMWin();
        auto collect = [&](MWinCollection* c)
        {
            for (MWinWindow* w = c->GetFirstWindow(); w; w = w->GetNext())
            {
                if (!w->IsShown()) continue;
                for (MWinGroup* g = w->GetFirstGroup(); g; g = g->GetNext())
                    for (MWinButton* b = g->GetFirstButton(); b; b = b->GetNext())
                        if (b->GetType() == MWIN_BUTTON_TEXT_EDIT && b->IsShown() && b->IsActive() && b->IsSetUp())
                            boxes.push_back(b);
            }
        };
        // A popup takes the keys while it is up.
        if (mwin->IsPopupOn())
            collect(mwin->GetPopupCollection());
        else
            for (MWinCollection* c = mwin->GetDesktop()->GetFirstCollection(); c; c = c->GetNext())
                if (c->IsActive()) collect(c);
        return boxes;
    }
    // A shown button of the active collections, by its ID.
    MWinButton* FindButton(const char* id)
    {
        for (MWinCollection* c = game->GetMWin()->GetDesktop()->GetFirstCollection(); c; c = c->GetNext())
            for (MWinWindow* w = c->IsActive() ? c->GetFirstWindow() : nullptr; w; w = w->GetNext())
                for (MWinGroup* g = w->GetFirstGroup(); g; g = g->GetNext())
                    for (MWinButton* b = g->GetFirstButton(); b; b = b->GetNext())
                        if (b->IsShown() && strcmp(b->GetID(), id) == 0) return b;
        return nullptr;
    }
    static std::string Text(MWinButton* box) { return box->TextEditGetTextOrEmpty(); }

    std::string home;
    std::unique_ptr<ProgramHome> program_home;
    std::unique_ptr<Program> program;
    EngWindow* window = nullptr;
    Game* game = nullptr;
};

// For each kind of box: the first box is clicked and typed into a frame at a
// time; then a click into the next box and five characters behind it arrive
// in one batch and are handled in one pass. They are all the next box's.
TEST_F(ClickThenTypeTest, EveryCharacterTypedBehindAClickLandsInTheBoxClicked)
{
    // The deck's name is asked in a popup over the options' deck page.
    const auto new_deck = [this]
    {
        game->GetUserOptions()->OptionsPage = 2;
        game->GetMWin()->GetScreens()->GotoScreen(OPTIONS_SCREEN_ID, nullptr);
        Frames(2);
        PushClick(game->GetScreens()->GetCardsScreens()->GetDecksCC()->GetButton(DECKS_NEW));
        Frames(2);
    };
    // The player's and the board set's names are asked in a popup that a
    // button of their screen opens.
    const auto popup_of = [this](EngUInt32 screen, const char* button_id)
    {
        return [this, screen, button_id]
        {
            game->GetMWin()->GetScreens()->GotoScreen(screen, nullptr);
            Frames(2);
            MWinButton* button = FindButton(button_id);
            ASSERT_NE(button, nullptr);
            PushClick(button);
            Frames(2);
        };
    };
    // The registration form opens its boxes one by one, each once the one
    // before it holds something: a player's first go fills them.
    const auto registration = [this]
    {
        game->GetMWin()->GetScreens()->GotoScreen(ACCOUNT_SCREEN_REGISTER, nullptr);
        Frames(3);
        if (game->GetMWin()->IsPopupOn()) game->GetMWin()->PopupTurnOff();
        for (const char* id : {"Email", "UserName", "Password"})
        {
            MWinButton* box = FindButton(id);
            ASSERT_NE(box, nullptr) << id;
            ASSERT_TRUE(box->IsActive()) << id;
            PushClick(box);
            Frames(2);
            for (char c : std::string("ab@cd.ef"))
            {
                PushKey((SDL_Keycode)c, c);
                Frames(1);
            }
            PushKey(SDLK_RETURN, 0);
            Frames(3);
        }
    };
    const struct
    {
        const char* kind;
        EngUInt32 screen;
        std::function<void()> open;
        size_t boxes;
    } cases[] = {
        {"the player's name", USER_SCREEN_NEW, popup_of(USER_SCREEN_NEW, "Name"), 1},
        {"the registration form", ACCOUNT_SCREEN_REGISTER, registration, 3},
        {"the direct game's address and port", MP_SCREEN_DIRECT_CLIENT, nullptr, 2},
        {"the network options", MP_SCREEN_OPTIONS, nullptr, 1},
        {"the board set's name", MODULES_SCREEN_SETS, popup_of(MODULES_SCREEN_SETS, "Create"), 1},
        {"the new deck's name", OPTIONS_SCREEN_ID, new_deck, 1},
    };
    // What a player may type into each: five digits fit a text, a number,
    // a port and an e-mail box; an address takes its dots (and is checked
    // when the box is left).
    const auto typed_for = [](MWinButton* box)
    { return std::string(strcmp(box->GetID(), "Ip") ? "23456" : "10.1.2.3"); };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        MWin* mwin = game->GetMWin();
        if (mwin->IsPopupOn()) mwin->PopupTurnOff();
        if (c.open)
            c.open();
        else
        {
            mwin->GetScreens()->GotoScreen(c.screen, nullptr);
            Frames(3);
            // A popup that asks for nothing typed is answered.
            if (mwin->IsPopupOn() && Boxes().empty()) mwin->PopupTurnOff();
            Frames(1);
        }
        ASSERT_EQ(mwin->GetCurrentScreen(), c.screen) << EngLogErrorRecords();
        const std::vector<MWinButton*> boxes = Boxes();
        ASSERT_EQ(boxes.size(), c.boxes);
        for (size_t i = 0; i < boxes.size(); i++)
        {
            MWinButton* left = i > 0 ? boxes[i - 1] : nullptr;
            MWinButton* clicked = boxes[i];
            // First the click alone, a pass apart, to see what each box holds
            // once the focus moved (the box left may hand its text on, and
            // the screen may fill the other boxes anew).
            if (left)
            {
                PushClick(left);
                Frames(2);
                ASSERT_TRUE(left->TextEditIsEditing());
            }
            PushClick(clicked);
            Frames(2);
            ASSERT_TRUE(clicked->TextEditIsEditing());
            const std::string start = Text(clicked);
            if (left)
            {
                PushClick(left);
                Frames(2);
            }
            const std::string left_before = left ? Text(left) : "";
            // Then the click and the keys behind it in one batch: End and
            // five Backspaces make room, then five characters.
            PushClick(clicked);
            PushKey(SDLK_END, 0);
            for (int k = 0; k < 5; k++)
                PushKey(SDLK_BACKSPACE, 0);
            const std::string typed = typed_for(clicked);
            PushTyped(typed);
            Frames(1);
            std::string expected = start.substr(0, start.size() > 5 ? start.size() - 5 : 0) + typed;
            expected.resize(std::min(expected.size(), (size_t)clicked->TextEditGetLength()));
            EXPECT_EQ(Text(clicked), expected) << "box " << i << " " << clicked->GetID();
            // The box left may be filled anew by its screen, but with none
            // of the characters typed.
            const std::string left_after = left ? Text(left) : "";
            for (char c : typed)
                EXPECT_LE(std::count(left_after.begin(), left_after.end(), c),
                          std::count(left_before.begin(), left_before.end(), c))
                    << "box " << i - 1 << " holds " << left_after;
        }
    }
}
} // namespace
