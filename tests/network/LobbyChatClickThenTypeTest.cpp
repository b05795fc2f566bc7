// The lobby's chat box clicked and typed into as a player on a busy machine
// does: the click and the keys behind it reach the program in one batch, and
// every character lands in the box.
#include <SDL.h>

#include <string>

#include "EngLogProbe.h"
#include "EngWindow.h"
#include "EngWindow_PC.h"
#include "Game.h"
#include "LobbyProgram.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MainScreen.h"
#include "MpScreens.h"
#include "MpSelect.h"
#include "NetworkScreen.h"
#include "WindowInput.h"

namespace
{
class LobbyChatClickThenTypeTest : public LobbyProgramTest
{
  protected:
    void SetUp() override { StartSignedIn(); }
    // A pass of the main loop: the window takes what waits in its queue,
    // then the tick and the drawing.
    void Frame()
    {
        program->GetWindow()->Tick();
        RunFrames(*program, 1);
    }
    void Push(SDL_Event event)
    {
        SDL_Window* window = EngWindowGetSDLWindow_PC(program->GetWindow());
        if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) event.key.windowID = SDL_GetWindowID(window);
        if (event.type == SDL_TEXTINPUT) event.text.windowID = SDL_GetWindowID(window);
        SDL_PushEvent(&event);
    }
};

TEST_F(LobbyChatClickThenTypeTest, AClickIntoTheChatBoxAndTheKeysBehindItArriveTogether)
{
    CribScreens* screens = game->GetScreens();
    screens->GetMainCC()->NetworkGameCB();
    ASSERT_EQ(Current(), MP_SCREEN_SELECT) << EngLogErrorRecords();
    MpSelectCC* select = screens->GetMpScreens()->GetMpSelectCC();
    select->ButtonsCallback(select->GetButton(MPSELECT_COMPETITIVE), nullptr);
    ASSERT_TRUE(FramesUntil([&] { return LoggedIn(); })) << EngLogErrorRecords();
    MWin* mwin = game->GetMWin();
    if (mwin->IsPopupOn()) mwin->PopupTurnOff();
    RunFrames(*program, 2);
    MWinButton* box = screens->GetMpScreens()->GetNetworkCC()->GetButton(NETWORK_CHAT_ENTRY);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->IsShown());
    ASSERT_FALSE(box->TextEditIsEditing());

    const _Dimension* area = box->GetDrawnAreaP();
    const int x = (int)((area->x + area->w / 2) * eng_screen_width / 640);
    const int y = (int)((area->y + area->h / 2) * eng_screen_height / 480);
    PushLeftClickAt(x, y, [this](SDL_Event event) { Push(event); });
    const std::string typed = "hello";
    for (char c : typed)
    {
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.state = SDL_PRESSED;
        key.key.keysym.sym = (SDL_Keycode)c;
        key.key.keysym.scancode = SDL_GetScancodeFromKey((SDL_Keycode)c);
        Push(key);
        SDL_Event text{};
        text.type = SDL_TEXTINPUT;
        text.text.text[0] = c;
        Push(text);
        key.type = SDL_KEYUP;
        key.key.state = SDL_RELEASED;
        Push(key);
    }
    Frame();
    EXPECT_TRUE(box->TextEditIsEditing());
    EXPECT_EQ(std::string(box->TextEditGetTextOrEmpty()), typed) << "every character in the box clicked";
}
} // namespace
