// The options and the deck designer drawn by the whole program on the OpenGL
// device (SDL's offscreen driver) in a 1280 x 800 window, the size of the
// README's pictures: each comes up from the menu and fills the wide picture
// from its left edge to its right, not only the middle the 4:3 screens
// measure. Saved as PNG when CRIBBAGE_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CribScreens.h"
#include "DecksManage.h"
#include "DecksScreen.h"
#include "EngLogProbe.h"
#include "OpenGLProgramSession.h"
#include "UserInfo.h"

extern "C" void __lsan_enable() __attribute__((weak));

namespace
{
const int frame_w = 1280, frame_h = 800;

// How much a column band's pixels vary: buttons and texts vary, a plain fill
// or nothing drawn does not.
double Spread(const std::vector<unsigned char>& frame, int x, int w)
{
    double sum = 0, squares = 0;
    const double count = (double)w * frame_h;
    for (int y = 0; y < frame_h; y++)
        for (int i = x; i < x + w; i++)
        {
            const unsigned char* p = &frame[((size_t)y * frame_w + i) * 4];
            const double level = (p[0] + p[1] + p[2]) / 3.0;
            sum += level;
            squares += level * level;
        }
    const double mean = sum / count;
    return squares / count - mean * mean;
}
} // namespace

TEST(WideScreensScreenshotTest, TheOptionsAndTheDeckDesignerFillAWideWindow)
{
    EngUInt32 options_screen = 0, designer_screen = 0;
    std::vector<unsigned char> options, designer;
    {
        OpenGLProgramSession session;
        ASSERT_TRUE(session.Start(frame_w, frame_h)) << session.failure << EngLogErrorRecords();
        Game* game = session.game;
        game->GetUserOptions()->OptionsPage = 1;
        MainCC* menu = game->GetScreens()->GetMainCC();
        menu->ButtonsCallback(menu->GetButton(MAIN_OPTIONS), nullptr);
        session.Frames(60);
        options_screen = game->GetMWin()->GetCurrentScreen();
        options = session.Shoot("wide_options");

        ASSERT_EQ(DeckGenCreateNewDeck(game, "Mine"), 1);
        DecksRefreshDeckList(game);
        game->GetUserOptions()->DeckOptions.Deck = (EngInt16)DecksFindDeckByName(game, "Mine");
        game->GetUserOptions()->DecksFlag2 = 4;
        game->GetScreens()->GotoScreen(DECKGEN_SCREEN_ID, nullptr);
        session.Frames(60);
        designer_screen = game->GetMWin()->GetCurrentScreen();
        designer = session.Shoot("wide_deck_designer");
        session.Close();
    }
    if (__lsan_enable) __lsan_enable();

    EXPECT_EQ(options_screen, (EngUInt32)CRIB_SCREEN_OPTIONS);
    EXPECT_EQ(designer_screen, (EngUInt32)DECKGEN_SCREEN_ID);
    // Each sixth of the picture, the outer ones too, holds something drawn.
    for (int part = 0; part < 6; part++)
    {
        SCOPED_TRACE(part);
        EXPECT_GT(Spread(options, part * frame_w / 6, frame_w / 6), 20.0);
        EXPECT_GT(Spread(designer, part * frame_w / 6, frame_w / 6), 20.0);
    }
}
